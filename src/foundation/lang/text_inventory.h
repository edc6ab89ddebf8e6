#pragma once
// The inventory of the texts the console shows, and the language files made from it.
//
// Every text the console shows that follows the language is one entry: its language-file key
// (a registered text's name, or a form key "TFrmLogin.btnOK.Caption") and its built-in Chinese
// text. The language files shipped with the console ("lang/<Language>/Veltrix.txt" in the
// source tree) must hold every entry; a prepared data root's language files are written from
// the inventory and the shipped files.

#include "foundation/lang/language_file.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <span>
#include <vector>

namespace vx {

struct TextEntry {
    QString key;
    QString chinese;  // the built-in text
};

// True for a text that needs a translation: one holding a character outside Latin-1.
bool needsTranslation(const QString& text);

// The registered texts whose built-in text needs a translation, in registration order.
std::vector<TextEntry> registeredTextEntries();

// "<key> (<Chinese text>)" for each entry the language file lacks or holds empty; entries
// whose key appears twice are reported once.
QStringList missingTexts(std::span<const TextEntry> entries, const LanguageFile& file);

// A language file: the header, one line per entry (its value from `shipped`; when `shipped`
// lacks it, the built-in text if `builtinFallback`, else no line), then every other entry of
// the shipped text in its order. Line breaks in values are written as "<BR>". UTF-8.
QByteArray buildLanguageFile(int languageId, const QString& languageName,
                             std::span<const TextEntry> entries, const QString& shippedText,
                             bool builtinFallback);

}  // namespace vx
