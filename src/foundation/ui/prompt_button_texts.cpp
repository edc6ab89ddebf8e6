/*
 * Maps one prompt button to its label through a text key and an English text, where "&" marks the
 * letter Qt uses as the button's shortcut.
 */
#include "foundation/ui/prompt_button_texts.h"

#include "foundation/lang/resource_texts.h"
#include "foundation/lang/text_table.h"

namespace vx {

QString promptButtonText(PromptButton button) {
    switch (button) {
        case PromptButton::Ok:
            return registeredOrBuiltInEnglish("SBtnOk", "OK");
        case PromptButton::Cancel:
            return registeredOrBuiltInEnglish("SBtnCancel", "Cancel");
        case PromptButton::Yes:
            return registeredOrBuiltInEnglish("SBtnYes", "&Yes");
        case PromptButton::No:
            return registeredOrBuiltInEnglish("SBtnNo", "&No");
        case PromptButton::Retry:
            return registeredOrBuiltInEnglish("SBtnRetry", "&Retry");
        case PromptButton::Ignore:
            return registeredOrBuiltInEnglish("SBtnIgnore", "&Ignore");
        case PromptButton::Abort:
            return registeredOrBuiltInEnglish("SBtnAbort", "&Abort");
        case PromptButton::None:
            break;
    }
    // Reached for None and for values that are no single button, such as Yes and No combined (4 |
    // 8 = 12): the label is empty.
    return {};
}

}  // namespace vx
