#include "foundation/device/link_settings.h"

namespace vx {

StaticLinkSettings::StaticLinkSettings() {
    for (int i = 0; i < kDeviceCount; ++i)
        names[i] = QStringLiteral("Device%1").arg(i);
}

DeviceLinkSettings StaticLinkSettings::device(int index) const {
    return index >= 0 && index < kDeviceCount ? devices[index] : DeviceLinkSettings();
}

WallLinkSettings StaticLinkSettings::wall(int index) const {
    return isWallDevice(index) ? walls[index] : WallLinkSettings();
}

QString StaticLinkSettings::displayName(int index) const {
    return index >= 0 && index < kDeviceCount ? names[index] : QString();
}

}  // namespace vx
