/*
 * Answers whether a user holds a right and shows the error box on refusal, so callers need only
 * stop on false.
 */
#include "main/rights/rights_checks.h"

#include "foundation/lang/resource_texts.h"
#include "foundation/ui/prompt.h"
#include "foundation/users/user_mgr.h"

namespace vx {

bool checkRight(Right right, const UserMgr& users, QWidget* parent) {
    const bool held = right == Right::Admin ? users.isAdmin() : !users.isNormalUser();
    if (!held)
        showError(rightsErrorText(), parent);
    return held;
}

bool checkRight(Right right, QWidget* parent) {
    return checkRight(right, userMgr(), parent);
}

}  // namespace vx
