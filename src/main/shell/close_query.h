#pragma once
// Whether the main window may close. With the "Silent" switch it closes without a question.
// A restricted user must type the current account's password ("请输入密码:", masked); the
// password is checked on a thread of the pool (the hash is slow by design), so the answer
// comes later: the window may close only when the accounts accept it, and Cancel keeps it
// open. Every other user answers "您确定要关闭程序吗？" (Yes by default). All prompts go
// through the prompt service.

#include <functional>

class QObject;
class QWidget;

namespace vx {

class UserMgr;

enum class CloseAnswer {
    Close,     // the window may close now
    Stay,      // it stays open
    Checking,  // a typed password is being checked: `checked` gets the answer later
};

// `checked` is called (on `context`'s thread) only for Checking, and not at all when
// `context` is destroyed first.
CloseAnswer mayCloseMainWindow(bool silent, bool restrictedUser, UserMgr& users, QObject* context,
                               std::function<void(bool mayClose)> checked,
                               QWidget* parent = nullptr);

}  // namespace vx
