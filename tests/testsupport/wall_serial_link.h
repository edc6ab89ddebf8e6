#pragma once
// The device manager with the display-wall link on a serial port (a pseudo-terminal of the
// panel emulator), opened as the console opens it.

#include "foundation/device/device_magr.h"
#include "foundation/device/link_settings.h"

#include <QString>
#include <memory>

namespace vx::test {

// Resets the device manager to one whose display-wall link is the serial port `port` and
// opens it; false with the reason in `error` when the port does not open.
inline bool openWallOnSerial(const QString& port, QString* error) {
    auto links = std::make_shared<StaticLinkSettings>();
    links->editionFlags.supportLargeScr = true;
    WallLinkSettings& wall = links->walls[toIndex(ComType::ctLargeScr)];
    wall.exists = true;
    wall.connMode = ConnMode::cmCOM;
    wall.comPorts = {port};
    wall.baundRate = 115200;
    DeviceMagr::Options options;
    options.settings = links;
    options.deviceSocketBasePort = 0;
    DeviceMagr& magr = resetDeviceMagr(std::move(options));
    magr.setActive(true);
    return magr.openComPorts(error);
}

// Back to a device manager without links.
inline void closeWallOnSerial() {
    DeviceMagr::Options fresh;
    fresh.deviceSocketBasePort = 0;
    resetDeviceMagr(std::move(fresh));
}

}  // namespace vx::test
