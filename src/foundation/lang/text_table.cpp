/*
 * Looks up a name in a feature's table and picks the language of its text. An applied language
 * wins; until there is one, the built-in flag decides between the table's English and its Chinese.
 */
#include "foundation/lang/text_table.h"

#include "foundation/lang/current_language.h"
#include "foundation/lang/lang_mgr.h"
#include "foundation/lang/resource_texts.h"

#include <atomic>
#include <vector>

namespace vx {
namespace {

std::atomic<bool> gBuiltInEnglish{false};

}  // namespace

void setBuiltInTextLanguage(int lcid) {
    gBuiltInEnglish = !isChineseLanguage(lcid);
}

QString tableText(std::span<const TranslatedText> table, std::once_flag& registered,
                  const char* name) {
    // Registration has to come before the resText calls below. Each table needs its own flag: a
    // second table passed with a used flag would not be registered.
    std::call_once(registered, [table] {
        std::vector<RegisteredText> texts;
        texts.reserve(table.size());
        for (const TranslatedText& t : table)
            texts.push_back({t.name, t.chinese});
        registerLanguageTexts(texts);
    });
    for (const TranslatedText& t : table) {
        if (qstrcmp(t.name, name) != 0)
            continue;
        // A row whose English is null goes on to the next return with its Chinese text.
        if (gBuiltInEnglish && t.english && !resourceTexts().languageApplied())
            return QString::fromUtf8(t.english);
        return resText(name, QString::fromUtf16(t.chinese));
    }
    return resText(name);
}

QString registeredOrBuiltInEnglish(const char* name, const char* english) {
    if (gBuiltInEnglish && !resourceTexts().languageApplied())
        return QString::fromUtf8(english);
    return resText(name);
}

}  // namespace vx
