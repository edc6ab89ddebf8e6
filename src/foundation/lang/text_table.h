#pragma once
// A feature's table of texts: each registered with the language manager under its name (the
// key of the language files), with the built-in Chinese text and the English text the
// language files carry.

#include <QString>
#include <mutex>
#include <span>

namespace vx {

struct TranslatedText {
    const char* name;
    const char16_t* chinese;
    const char* english;
};

// The current language's text of a name of `table`; the table's names are registered with
// the language manager on the first call that passes its `registered` flag.
QString tableText(std::span<const TranslatedText> table, std::once_flag& registered,
                  const char* name);

}  // namespace vx
