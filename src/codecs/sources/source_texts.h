#pragma once
// The texts of the decoder source import and export, the platform fetch and the source editor
// with its dialogs: registered with the language manager under their names (the keys of the
// language files), each with its built-in Chinese text and the English text the language
// files carry.

#include "foundation/lang/text_table.h"

#include <QString>
#include <span>

namespace vx::codecs {

using SourceText = TranslatedText;

// Every text, in registration order.
std::span<const SourceText> decSourceTexts();
// The current language's text of a name of decSourceTexts() (registered on first use).
QString srcText(const char* name);

}  // namespace vx::codecs
