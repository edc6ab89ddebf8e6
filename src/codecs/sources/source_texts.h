#pragma once
// The texts of the decoder source import and export, the platform fetch and the source editor
// with its dialogs: registered with the language manager under their names (the keys of the
// language files), each with its built-in Chinese text and the English text the language
// files carry.

#include <QString>
#include <span>

namespace vx::codecs {

struct SourceText {
    const char* name;
    const char16_t* chinese;
    const char* english;
};

// Every text, in registration order.
std::span<const SourceText> decSourceTexts();
// The current language's text of a name of decSourceTexts() (registered on first use).
QString srcText(const char* name);

}  // namespace vx::codecs
