#include "foundation/ui/prompt_button_texts.h"

#include "foundation/lang/resource_texts.h"

namespace vx {

QString promptButtonText(PromptButton button) {
    switch (button) {
        case PromptButton::Ok:
            return resText("SBtnOk");
        case PromptButton::Cancel:
            return resText("SBtnCancel");
        case PromptButton::Yes:
            return resText("SBtnYes");
        case PromptButton::No:
            return resText("SBtnNo");
        case PromptButton::Retry:
            return resText("SBtnRetry");
        case PromptButton::Ignore:
            return resText("SBtnIgnore");
        case PromptButton::Abort:
            return resText("SBtnAbort");
        case PromptButton::None:
            break;
    }
    return {};
}

}  // namespace vx
