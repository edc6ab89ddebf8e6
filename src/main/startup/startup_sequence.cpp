#include "main/startup/startup_sequence.h"

#include "foundation/config/oem_config.h"
#include "foundation/lang/resource_texts.h"
#include "foundation/ui/prompt.h"
#include "foundation/users/user_mgr.h"
#include "main/startup/app_title.h"
#include "main/startup/auto_login.h"

namespace vx {

QString autoRunOkText() {
    return resText("sAutoRunCMDSucc");
}
QString autoRunFailText() {
    return resText("sAutoRunCMDFail");
}
QString noAutoRunOkText() {
    return resText("sNAutoRunCMDSucc");
}
QString noAutoRunFailText() {
    return resText("sNAutoRunCMDFail");
}
QString editionInvalidText() {
    return resText("SDataFileLost");
}

StartupResult runStartupChecks(const StartupSwitches& switches, const OEMConfig& edition,
                               UserMgr& users, const StartupSteps& steps) {
    StartupResult result;
    if (switches.autoRun) {
        const bool ok = steps.setAutoRun && steps.setAutoRun(true, switches.autoRunArgs);
        showInformation(ok ? autoRunOkText() : autoRunFailText());
    }
    if (switches.noAutoRun) {
        const bool ok = steps.setAutoRun && steps.setAutoRun(false, QString());
        showInformation(ok ? noAutoRunOkText() : noAutoRunFailText());
    }

    if (!edition.valid) {
        showError(editionInvalidText());
        result.outcome = StartupOutcome::InvalidEdition;
        return result;
    }
    if (switches.autoImport || switches.oemCfgData) {
        if (switches.autoImport) {
            if (steps.importEditionBackup)
                steps.importEditionBackup();
        } else if (steps.exportOemCfgData) {
            steps.exportOemCfgData();
        }
        result.outcome = StartupOutcome::ToolModeDone;
        return result;
    }

    result.title = editionTitle(edition);

    const bool autoLoggedIn = switches.noLogin && loginAutomatically(users, steps.autoLoginUser);
    if (!autoLoggedIn && !(steps.showLogin && steps.showLogin())) {
        result.outcome = StartupOutcome::LoginCancelled;
        return result;
    }
    result.outcome = StartupOutcome::RunConsole;
    return result;
}

}  // namespace vx
