/*
 * Switches the per-device data to the current device folder, reopening the data file before the
 * optional loads.
 */
#include "main/connection/device_data.h"

#include "foundation/app/data_root.h"
#include "foundation/settings/device_paths.h"
#include "foundation/settings/ini_setting.h"
#include "foundation/settings/large_config.h"
#include "main/connection/connection_host.h"
#include "main/connection/connection_options.h"

namespace vx {

QString deviceDataFileName() {
    // The folder is looked up on each call, so the path follows a change of controller.
    return resolveCaseInsensitive(getDeviceConfigPath(), QStringLiteral("Config.ini"));
}

void openDeviceData(ConnectionHost& host, const ConnectionOptions& options) {
    host.reopenDeviceData();
    if (options.supportInputSrc)
        host.loadInputSources();
    if (options.supportProject)
        host.initPlans();
    // Both caches go before the reload below, so that it cannot pick up the previous controller's
    // settings.
    freeIniSetting();
    freeLargeConfigs();
    host.reloadDeviceFolderData();
}

}  // namespace vx
