#pragma once
// The texts of the controller setup dialogs (output timing, wall combination, output map,
// test patterns, input adjustment, display control), registered with the language manager
// under their names with the built-in Chinese text and the English text the language files
// carry.

#include "foundation/lang/text_table.h"

#include <QString>
#include <span>

namespace vx::ctrlset {

using CtrlText = TranslatedText;

// Every text of these dialogs, in registration order.
std::span<const CtrlText> ctrlsetTexts();

// The current language's text of a name of ctrlsetTexts() (registered on first use).
QString text(const char* name);

}  // namespace vx::ctrlset
