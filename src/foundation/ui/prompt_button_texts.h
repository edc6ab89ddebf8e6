#pragma once
// The labels of message-box buttons in the current language: the registered texts "SBtnOk",
// "SBtnCancel", "SBtnYes", ... ("确定", "取消", "是(&Y)" built in). The message-box prompt
// service labels its buttons with these.

#include "foundation/ui/prompt.h"

#include <QString>

namespace vx {

QString promptButtonText(PromptButton button);

}  // namespace vx
