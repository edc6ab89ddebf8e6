/*
 * A ladder of three cases, the first match deciding: silent closes at once, a restricted user must
 * type a password, everyone else answers yes or no. Only the password case leaves the answer to
 * the callback.
 */
#include "main/shell/close_query.h"

#include "foundation/lang/resource_texts.h"
#include "foundation/ui/prompt.h"
#include "foundation/users/user_mgr.h"

namespace vx {

CloseAnswer mayCloseMainWindow(bool silent, bool restrictedUser, UserMgr& users, QObject* context,
                               std::function<void(bool)> checked, QWidget* parent) {
    if (silent)
        return CloseAnswer::Close;
    if (restrictedUser) {
        TextPromptRequest r;
        r.caption = promptCaption(PromptKind::Information);
        r.label = resText("SInputPassword");
        r.masked = true;
        r.parent = parent;
        const std::optional<QString> password = askText(r);
        // No value means Cancel. An empty text that was confirmed is still a value and goes on to
        // the check.
        if (!password)
            return CloseAnswer::Stay;
        users.checkUserOffWindow(users.CurrentUser, *password, context, std::move(checked));
        return CloseAnswer::Checking;
    }
    return askYesNo(resText("SQuitConfirm", QStringLiteral("您确定要关闭程序吗？")), true, parent)
               ? CloseAnswer::Close
               : CloseAnswer::Stay;
}

}  // namespace vx
