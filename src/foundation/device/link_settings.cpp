/*
 * Answers what link settings hold for a device index, either from values kept in memory or from
 * the console's global settings objects. The console variant asks those objects anew at each call,
 * so a changed setting shows at the next read. An index outside a method's range gives a default
 * value or an empty name instead of reaching an array.
 */
#include "foundation/device/link_settings.h"

#include "foundation/config/hot_standby_config.h"
#include "foundation/config/oem_config.h"
#include "foundation/settings/ini_setting.h"

namespace vx {

StaticLinkSettings::StaticLinkSettings() {
    for (int i = 0; i < kDeviceCount; ++i)
        names[i] = QStringLiteral("Device%1").arg(i);
}

MatrixSet StaticLinkSettings::device(int index) const {
    return index >= 0 && index < kDeviceCount ? devices[index] : MatrixSet();
}

WallLinkSettings StaticLinkSettings::wall(int index) const {
    return isWallDevice(index) ? walls[index] : WallLinkSettings();
}

QString StaticLinkSettings::displayName(int index) const {
    return index >= 0 && index < kDeviceCount ? names[index] : QString();
}

// Index 17 is the joystick, hence the gap between the ranges: 14 gives {2, 0}, 19 gives {0, 2}.
std::optional<WallConfigRef> largeConfigOfDevice(int index) {
    if (index >= 12 && index <= 16)
        return WallConfigRef{index - 12, 0};
    if (index >= 18 && index <= 20)
        return WallConfigRef{0, index - 17};
    return std::nullopt;
}

CtlSet ConsoleLinkSettings::controller() const {
    return getIniSetting().ctlSet;
}

MatrixSet ConsoleLinkSettings::device(int index) const {
    if (!isComTypeIndex(index))
        return MatrixSet();
    return getIniSetting().matrixSet[size_t(index)];
}

WallLinkSettings ConsoleLinkSettings::wall(int index) const {
    const std::optional<WallConfigRef> ref = largeConfigOfDevice(index);
    if (!ref)
        return WallLinkSettings();
    // Without a configuration object the defaults stay: controller mode, no ports, 9600 baud.
    WallLinkSettings w;
    w.exists = largeConfigExists(ref->linkKind, ref->groupIndex);
    if (const LargeConfig* config = getLargeConfig(ref->linkKind, ref->groupIndex)) {
        w.connMode = config->connMode;
        w.comPorts = config->comPorts();
        w.baundRate = config->baundRate;
    }
    return w;
}

StandbyLinkSettings ConsoleLinkSettings::standby() const {
    const HotStandbyConfig& c = getHotStandbyConfig();
    // Filled by position: the order must follow the members of StandbyLinkSettings, as two swapped
    // addresses or states would still compile.
    return StandbyLinkSettings{c.enabled,     c.masterIP,    c.slaveIP,
                               c.runDeviceNo, c.masterState, c.slaveState};
}

EditionLinkFlags ConsoleLinkSettings::edition() const {
    const OEMConfig& oem = getOEMConfig();
    return EditionLinkFlags{oem.channelVersion, oem.supportLargeScr, oem.isBrenholt()};
}

QString ConsoleLinkSettings::displayName(int index) const {
    return isComTypeIndex(index) ? comTypeToStr(static_cast<ComType>(index)) : QString();
}

}  // namespace vx
