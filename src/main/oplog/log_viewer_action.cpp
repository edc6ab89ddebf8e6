/*
 * Checks for administrator rights, then hands the opener the current retention and a callback that
 * stores a new one.
 */
#include "main/oplog/log_viewer_action.h"

#include "foundation/lang/resource_texts.h"
#include "foundation/oplog/loginfo_view.h"
#include "foundation/ui/prompt.h"
#include "foundation/users/user_mgr.h"
#include "main/oplog/operation_log.h"

namespace vx {

LogViewerOpener defaultLogViewerOpener(QWidget* parent) {
    return [parent](int retention, std::function<void(int)> apply) {
        showLoginfoView(retention, std::move(apply), parent);
    };
}

bool openLogViewer(OperationLog& log, const UserMgr& users, const LogViewerOpener& opener) {
    if (!users.isAdmin()) {
        showError(resText("SOpNeedMgr"));
        return false;
    }
    // The callback holds a reference to the log, so the log must outlive the viewer it is given
    // to.
    if (opener)
        opener(log.retention(), [&log](int choice) { log.setLogRetention(choice); });
    return true;
}

}  // namespace vx
