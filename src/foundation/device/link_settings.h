#pragma once
// What the device manager reads of the settings to choose a link, at every send and read
// (never cached): the controller link and the device entries of the global settings, and
// views of the display-wall links, the hot-standby pair and the edition. The console's
// settings objects fill them (ConsoleLinkSettings); tests fill them directly. Device indices are
// the ordinals of the link kinds: 0 the wall controller, 1..11 the matrix switchers, 12..16
// and 18..20 display walls, 17 the joystick, 21 the power sequencer.

#include "foundation/settings/com_type.h"
#include "foundation/settings/large_config.h"
#include "foundation/settings/link_settings.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace vx {

inline constexpr int kDeviceCount = kComTypeCount;
inline constexpr int kCtrlDevice = toIndex(ComType::ctCtrl);
inline constexpr int kFirstMatrixDevice = 1;
inline constexpr int kLastMatrixDevice = 11;  // the audio matrix
inline constexpr int kJoystickDevice = toIndex(ComType::ctJoystick);
inline constexpr int kTimeSchedulerDevice = toIndex(ComType::ctTimeScheduler);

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
// The wall group (0..3) of a display wall's link: the five walls around group 0, the main
// walls of groups 1..3; -1 for other links.
inline constexpr int wallGroupOfWallDevice(int d) {
    if (d >= 12 && d <= 16)
        return 0;
    if (d >= 18 && d <= 20)
        return d - 17;
    return -1;
}

// How a display wall is linked.
struct WallLinkSettings {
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

    // The address of the controller in service (1 the master, any other the slave), and of
    // the other one.
    const QString& inService() const { return runDeviceNo == 1 ? masterIp : slaveIp; }
    const QString& outOfService() const { return runDeviceNo == 1 ? slaveIp : masterIp; }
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
    virtual CtlSet controller() const = 0;
    // Matrix kinds 1..11 and the joystick (17); other indices give the defaults.
    virtual MatrixSet device(int index) const = 0;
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
    CtlSet controller() const override { return ctl; }
    MatrixSet device(int index) const override;
    WallLinkSettings wall(int index) const override;
    StandbyLinkSettings standby() const override { return standbyLink; }
    EditionLinkFlags edition() const override { return editionFlags; }
    QString displayName(int index) const override;

    CtlSet ctl;
    MatrixSet devices[kDeviceCount];
    WallLinkSettings walls[kDeviceCount];
    StandbyLinkSettings standbyLink;
    EditionLinkFlags editionFlags;
    QString names[kDeviceCount];
};

// The console's own settings: the global settings object, the display-wall link files, the
// hot-standby configuration and the edition configuration.
class ConsoleLinkSettings : public LinkSettingsSource {
public:
    CtlSet controller() const override;
    MatrixSet device(int index) const override;
    WallLinkSettings wall(int index) const override;
    StandbyLinkSettings standby() const override;
    EditionLinkFlags edition() const override;
    QString displayName(int index) const override;
};

// The display-wall link configuration of a device index: 12..16 the walls of group 0 by
// position, 18..20 the main walls of groups 1..3; none for any other index.
struct WallConfigRef {
    int linkKind = 0;
    int groupIndex = 0;
};
std::optional<WallConfigRef> largeConfigOfDevice(int index);

}  // namespace vx
