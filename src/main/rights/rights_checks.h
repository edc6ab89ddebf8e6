#pragma once
// The checks every handler that changes the wall or the settings runs itself, whichever way
// it was reached (ribbon button, menu, shortcut, hot key): a refused user gets the error box
// "你的权限不够，只有管理员才可以进行本项操作！" and the handler stops.

#include "foundation/users/user_mgr.h"

#include <QString>

class QWidget;

namespace vx {

enum class Right {
    Admin,          // administrators only
    NotNormalUser,  // administrators and super users
};

// True when the current user holds the right; otherwise shows the error box and answers
// false.
bool checkRight(Right right, const UserMgr& users, QWidget* parent = nullptr);
// The same for the process-wide users.
bool checkRight(Right right, QWidget* parent = nullptr);

}  // namespace vx
