/*
 * Clears process-wide state between tests, writes an edition file for them and swaps environment
 * variables for a scope.
 */
#include "main/support/process_state.h"

#include "main/cells/chl_flags.h"

#include "foundation/config/hot_standby_config.h"
#include "foundation/settings/device_paths.h"
#include "foundation/settings/ini_setting.h"
#include "foundation/settings/large_config.h"
#include "foundation/users/user_mgr.h"
#include "testsupport/temp_data_root.h"

namespace vx::test {

void freeProcessState() {
    setCurrentDeviceId(QString());
    freeOEMConfig();
    freeIniSetting();
    freeLargeConfigs();
    freeHotStandbyConfig();
    freeUserMgr();
    freeChlFlagMgr();
}

void writeEdition(const TempDataRoot& root, const std::function<void(OEMConfig&)>& edit) {
    OEMConfig edition;
    edition.valid = true;
    if (edit)
        edit(edition);
    edition.saveToFile(root.file(QStringLiteral("Config/Version.edt")));
    // An edition loaded before this write would otherwise stay in use.
    freeOEMConfig();
}

// had_ is kept beside old_ because qgetenv returns an empty array both for an unset variable and
// for an empty one. name_ keeps just the pointer, so the text must outlive the object.
ScopedEnv::ScopedEnv(const char* name, const QByteArray& value)
    : name_(name), had_(qEnvironmentVariableIsSet(name)), old_(qgetenv(name)) {
    qputenv(name_, value);
}

ScopedEnv::~ScopedEnv() {
    if (had_)
        qputenv(name_, old_);
    else
        qunsetenv(name_);
}

}  // namespace vx::test
