#pragma once
// The texts of the controller setup dialogs (output timing, wall combination, output map,
// test patterns, input adjustment, display control), registered with the language manager
// under their names with the built-in Chinese text and the English text the language files
// carry.

#include <QString>
#include <span>

namespace vx::ctrlset {

struct CtrlText {
    const char* name;
    const char16_t* chinese;
    const char* english;
};

// Every text of these dialogs, in registration order.
std::span<const CtrlText> ctrlsetTexts();

// The current language's text of a name of ctrlsetTexts() (registered on first use).
QString text(const char* name);

}  // namespace vx::ctrlset
