#pragma once
// Whether the main window may close. With the "Silent" switch it closes without a question.
// A restricted user must type the current account's password ("请输入密码:", masked); the
// window closes only when the accounts accept it, and Cancel keeps it open. Every other user
// answers "您确定要关闭程序吗？" (Yes by default). All prompts go through the prompt service.

class QWidget;

namespace vx {

class UserMgr;

bool mayCloseMainWindow(bool silent, bool restrictedUser, UserMgr& users,
                        QWidget* parent = nullptr);

}  // namespace vx
