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
// the language manager on the first call that passes its `registered` flag. While no language
// was applied, the text of the built-in language (below).
QString tableText(std::span<const TranslatedText> table, std::once_flag& registered,
                  const char* name);

// The language of the tables' texts while no language is applied: Chinese (the built-in
// texts) unless another LCID is set, for which a table's English text is shown. The console
// sets it at its start to the start-up language, so what it tells before it has read its data
// root's languages, or when it cannot read them, is in the operator's language.
void setBuiltInTextLanguage(int lcid);

// A text registered elsewhere (`name`), in the current language; while no language was
// applied and the built-in language is not Chinese, `english`. For the words around every
// text (a box's caption and buttons), so they follow the text before the languages are read.
QString registeredOrBuiltInEnglish(const char* name, const char* english);

}  // namespace vx
