#pragma once
// The main window's local live view and camera control, composed: the split video window
// shown in place of the wall tabs in the local view ("本地直播"), the pane rules of the codecs
// library's local video view, the PTZ and playback panels of their navigation groups, and the
// joystick's actions. Where a PTZ command goes (a pane's camera, a stream media server, the
// controller's camera block) is decided here from the main window's state; what is sent is
// the codecs library's business.

#include <QHash>
#include <QObject>
#include <functional>
#include <memory>

namespace vx {
namespace codecs {
class LocalVideoView;
class PlaybackPanel;
class PtzPanel;
class JoystickQueue;
class WallCameraControl;
struct JoystickAction;
}  // namespace codecs

class DeviceMagr;
class MainWindow;
class MZVideoWindow;
class WallOperations;
class WindowDecoders;
class WindowPeriphery;
struct JoystickFrame;

class WindowLocalVideo : public QObject {
    Q_OBJECT
public:
    WindowLocalVideo(MainWindow& window, DeviceMagr& magr, MZVideoWindow& video,
                     WallOperations& wallOps, WindowDecoders& decoders,
                     WindowPeriphery& periphery);
    ~WindowLocalVideo() override;

    // 0 the wall view, 1 the local view.
    void setMainWorkMode(int mode);
    int mainWorkMode() const { return mode_; }
    codecs::LocalVideoView& view() { return *view_; }
    codecs::PtzPanel* ptzPanel() const { return ptz_; }
    codecs::PlaybackPanel* playbackPanel() const { return playback_; }

    // How long a camera command's outcome stays on the status bar (tests shorten it).
    static constexpr int kPtzTextMs = 10000;
    // The controller's wait for a camera command to a GB28181 input.
    static constexpr int kGbPtzTimeoutMs = 2000;
    void setPtzTextHold(int ms) { ptzTextMs_ = ms; }

    // The handlers of the panels (public for tests). A release goes where its press went,
    // whatever was selected or shown in between; a release without a press sends nothing.
    void ptzButton(int tag, bool press);
    void playbackAction(int action);
    void joystickFrame(const JoystickFrame& frame);
    void runJoystick(const codecs::JoystickAction& action);

private:
    void placePanels();
    void wirePanes();
    void setStatus(const QString& text);
    // Sends a press to the camera the selection shows; what sends its release there (none
    // when the press went nowhere).
    std::function<void()> pressPtz(int tag, int speed);
    // A camera command's outcome on the status bar, taken away after kPtzTextMs.
    void tellPtz(const QString& text);

    MainWindow& window_;
    DeviceMagr& magr_;
    MZVideoWindow& video_;
    WallOperations& wallOps_;
    WindowDecoders& decoders_;
    std::unique_ptr<codecs::LocalVideoView> view_;
    std::unique_ptr<codecs::WallCameraControl> wallControl_;
    std::unique_ptr<codecs::JoystickQueue> joystick_;
    codecs::PtzPanel* ptz_ = nullptr;            // child of its navigation group
    codecs::PlaybackPanel* playback_ = nullptr;  // child of its navigation group
    // Per button held: what sends its release.
    QHash<int, std::function<void()>> held_;
    int mode_ = 0;
    QString ptzText_;  // the last camera command outcome told
    int ptzTextMs_ = kPtzTextMs;
    bool wallBarsShown_[2] = {true, true};  // the scale and progress bars before the local view
};

}  // namespace vx
