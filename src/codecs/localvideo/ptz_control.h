#pragma once
// Camera control: pan, tilt, zoom, focus and iris from the PTZ buttons and from a Pelco-D
// joystick keyboard, sent to a camera plug-in's player, to a stream media server, or as the
// GB28181 block of the wall controller's input card; and the queue that hands joystick actions
// on at a steady pace.
//
// Button tags: 1 up-left, 2 up, 3 up-right, 4 left, 5 right, 6 down-left, 7 down,
// 8 down-right, 9 stop, 10 zoom out, 11 focus far, 12 iris close, 13 zoom in, 14 focus near,
// 15 iris open. A release stops the move (lens buttons stop their own lens motion).
// Joystick codes: 1 iris close, 2 iris open, 3 focus near, 4 focus far, 5 zoom out, 6 zoom in,
// 7 down, 8 up, 9 left, 10 right, 11 down-left, 12 up-left, 13 down-right, 14 up-right.

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>
#include <optional>

namespace vx {
class IxDevice;
class IxPluginsSrv;
}  // namespace vx

namespace vx::codecs {

struct CameraLogin;

inline constexpr int kPtzButtonCount = 15;
inline constexpr int kPtzStopTag = 9;
// The speed range of the stream media server and of the controller's camera block.
inline constexpr int kDevicePtzMinSpeed = 1;
inline constexpr int kDevicePtzMaxSpeed = 8;
// The Pelco-D pan and tilt speed range.
inline constexpr int kPelcoMaxSpeed = 0x3F;

// `value` of the range [fromMin, fromMax] placed at the same share of [toMin, toMax], rounded
// and kept inside it.
int scaleSpeed(int value, int fromMin, int fromMax, int toMin, int toMax);
// A joystick speed (0..63; above is full speed) in the camera's range; 0 gives the minimum.
int joystickSpeed(int pelcoSpeed, int minSpeed, int maxSpeed);

// Runs a button's press or release on a player; false for an unknown tag or a release of the
// stop button (nothing is sent).
bool runPtzButton(IxDevice& device, int tag, bool press, int speed);
// Runs a joystick action on a player; false for an unknown code.
bool runJoystickCode(IxDevice& device, int code, bool release, int speed);

// The stream media server's command byte: the tag on press (the stop button 9 + 128), the
// tag + 128 on release; nullopt for an unknown tag.
std::optional<int> strmPtzCode(int tag, bool press);
// The 3 bytes of the controller's camera block (input card block type 8): sub-channel, action
// (the tag on press, 9 on release), speed; empty for an unknown tag.
QByteArray gbPtzBlock(int subChannel, int tag, bool press, int speed);
inline constexpr int kGbPtzBlockType = 8;

// A joystick action for the camera of a wall window.
struct JoystickAction {
    int windowId = 0;  // the wall window's id (the keyboard's camera address)
    int code = 0;
    int speed = 0;
    bool release = false;
    bool operator==(const JoystickAction&) const = default;
};

// Holds the newest joystick action and hands it on at the timer's pace: an action arriving
// while one waits replaces it; the timer starts with the first action and stops at a tick
// that finds nothing waiting, so actions arriving faster than the interval still run (the
// newest one at every tick) and an idle joystick costs no ticks.
class JoystickQueue : public QObject {
    Q_OBJECT
public:
    static constexpr int kIntervalMs = 100;

    explicit JoystickQueue(std::function<void(const JoystickAction&)> run,
                           QObject* parent = nullptr);

    void post(const JoystickAction& action);
    bool hasPending() const { return pending_.has_value(); }
    bool isTicking() const { return timer_.isActive(); }
    // One tick (the timer's work).
    void tick();

private:
    std::function<void(const JoystickAction&)> run_;
    std::optional<JoystickAction> pending_;
    QTimer timer_;
};

// The plug-in player of a camera for joystick use: in the first plug-in named `sdkName`, the
// first player with the camera's address and port; else a new one (login handle -1). Null
// when no plug-in has that name.
IxDevice* findOrCreatePlayer(IxPluginsSrv& plugins, const QString& sdkName,
                             const QString& address, const QString& port);

// Runs a joystick action on the camera's plug-in player, logging in first when the player
// has no session (or a session 0 of "DHNetSDK"). A failed login removes the player again.
// Empty on success; otherwise why nothing was sent.
QString runJoystickOnCamera(IxPluginsSrv& plugins, const CameraLogin& camera,
                            const JoystickAction& action);

}  // namespace vx::codecs
