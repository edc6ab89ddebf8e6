#include "main/shell/close_query.h"

#include "foundation/lang/resource_texts.h"
#include "foundation/ui/prompt.h"
#include "foundation/users/user_mgr.h"

namespace vx {

bool mayCloseMainWindow(bool silent, bool restrictedUser, UserMgr& users, QWidget* parent) {
    if (silent)
        return true;
    if (restrictedUser) {
        TextPromptRequest r;
        r.caption = promptCaption(PromptKind::Information);
        r.label = resText("SInputPassword");
        r.masked = true;
        r.parent = parent;
        const std::optional<QString> password = askText(r);
        if (!password)
            return false;
        return users.checkUser(users.CurrentUser, *password);
    }
    return askYesNo(resText("SQuitConfirm", QStringLiteral("您确定要关闭程序吗？")), true, parent);
}

}  // namespace vx
