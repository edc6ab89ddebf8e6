#pragma once
// The texts the extender tool shows, registered with the language manager under their names
// (the keys of the language files), with the built-in Chinese text and the English text the
// language files carry.

#include "foundation/lang/resource_texts.h"
#include "foundation/lang/text_table.h"

#include <QString>
#include <span>

namespace vx::extender {

using ExtenderText = TranslatedText;

// Every text of the tool, in registration order.
std::span<const ExtenderText> extenderTexts();
// The same as registered texts (names and Chinese texts).
std::span<const RegisteredText> extenderRegisteredTexts();

// The current language's text of a name of extenderTexts() (registered on first use).
QString kmText(const char* name);

}  // namespace vx::extender
