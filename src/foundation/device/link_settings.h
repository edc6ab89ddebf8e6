#pragma once
// What the device manager reads of the settings to choose a link, at every send and read
// (never cached). The settings objects of the console fill these views; tests fill them
// directly. Device indices are the ordinals of the link kinds: 0 the wall controller, 1..11
// the matrix switchers, 12..16 and 18..20 display walls, 17 the joystick, 21 the power
// sequencer.

#include <QString>
#include <QStringList>

namespace vx {

inline constexpr int kDeviceCount = 22;
inline constexpr int kCtrlDevice = 0;
inline constexpr int kFirstMatrixDevice = 1;
inline constexpr int kLastMatrixDevice = 11;  // the audio matrix
inline constexpr int kJoystickDevice = 17;
inline constexpr int kTimeSchedulerDevice = 21;

inline constexpr bool isMatrixDevice(int d) {
    return d >= kFirstMatrixDevice && d <= kLastMatrixDevice;
}
// Matrices that may need a log-in: every matrix kind but the audio matrix.
inline constexpr bool isLoginMatrixDevice(int d) {
    return d >= kFirstMatrixDevice && d < kLastMatrixDevice;
}
inline constexpr bool isWallDevice(int d) {
    return (d >= 12 && d <= 16) || (d >= 18 && d <= 20);
}

// The console's link to the wall controller.
struct ControllerLinkSettings {
    bool netSelect = true;   // on the network rather than a serial port
    bool netUseTcp = false;  // TCP rather than UDP
    QString netIp;
    int localPort = 5000;
    int remotePort = 5000;
    int forwardPort = 5001;
    bool comSelect = false;
    QString comName = QStringLiteral("COM1");
    int comBaund = 9600;
};

// How one matrix switcher (or the joystick) is linked.
struct DeviceLinkSettings {
    // Link kinds of a device.
    enum Kind : int { ViaCtrl0 = 0, ViaCtrl = 1, Serial = 2, Tcp = 3, Udp = 4 };

    bool valid = false;
    int devAddr = 1;
    int comType = ViaCtrl;
    QString comName = QStringLiteral("COM1");
    int comBaund = 9600;
    int stopBits = 0;    // 0 one, 1 one and a half, 2 two
    int dataBits = 3;    // 0..3 for 5..8 data bits
    int parityBits = 0;  // 0 none, 1 odd, 2 even, 3 mark, 4 space
    QString remoteIp;
    int remotePort = 5001;
    int delay = 0;  // reply wait in ms; 0 or less: the driver's own
    QString user;
    QString pass;
    int portStart = 0;
    bool tcpLongConn = false;
};

// How a display wall is linked.
struct WallLinkSettings {
    enum class ConnMode { cmCtrl, cmUDP, cmCOM, cmTCP };

    bool exists = false;  // a configuration exists for the wall
    ConnMode connMode = ConnMode::cmCtrl;
    QStringList comPorts;
    int baundRate = 9600;
};

// The hot-standby pair of controllers.
struct StandbyLinkSettings {
    bool enabled = false;
    QString masterIp;
    QString slaveIp;
    int runDeviceNo = 1;
    bool masterState = true;
    bool slaveState = true;
};

// Edition switches the link depends on.
struct EditionLinkFlags {
    bool channelVersion = false;  // an edition without wall controller
    bool supportLargeScr = true;
    bool isBrenholt = false;  // the OEM command word variants
};

class LinkSettingsSource {
public:
    virtual ~LinkSettingsSource() = default;
    virtual ControllerLinkSettings controller() const = 0;
    // Matrix kinds 1..11 and the joystick (17); other indices give the defaults.
    virtual DeviceLinkSettings device(int index) const = 0;
    // Display walls (12..16, 18..20); other indices give a wall that does not exist.
    virtual WallLinkSettings wall(int index) const = 0;
    virtual StandbyLinkSettings standby() const = 0;
    virtual EditionLinkFlags edition() const = 0;
    // The display name of a link kind, as the monitor records show it.
    virtual QString displayName(int index) const = 0;
};

// Settings held in memory: the defaults until a test or the caller changes them.
class StaticLinkSettings : public LinkSettingsSource {
public:
    StaticLinkSettings();
    ControllerLinkSettings controller() const override { return ctl; }
    DeviceLinkSettings device(int index) const override;
    WallLinkSettings wall(int index) const override;
    StandbyLinkSettings standby() const override { return standbyLink; }
    EditionLinkFlags edition() const override { return editionFlags; }
    QString displayName(int index) const override;

    ControllerLinkSettings ctl;
    DeviceLinkSettings devices[kDeviceCount];
    WallLinkSettings walls[kDeviceCount];
    StandbyLinkSettings standbyLink;
    EditionLinkFlags editionFlags;
    QString names[kDeviceCount];
};

}  // namespace vx
