/*
 * Compares the console's registered texts with language files and writes new files from them. The
 * registered names whose built-in text needs translating form the entry list; that list is then
 * checked against a parsed file for gaps, or merged with the text of a shipped file into a new
 * one. Keys are compared in lower case, as LanguageFile does.
 */
#include "foundation/lang/text_inventory.h"

#include "foundation/lang/resource_texts.h"

#include <QHash>
#include <QSet>

namespace vx {
namespace {

// One "key=value" line of a language file, value as written (with "<BR>").
struct ShippedLine {
    QString key;
    QString value;
};

std::vector<ShippedLine> shippedLines(const QString& text) {
    std::vector<ShippedLine> lines;
    for (QStringView line : QStringView(text).split(u'\n')) {
        if (line.endsWith(u'\r'))
            line.chop(1);
        const qsizetype eq = line.indexOf(u'=');
        // Header lines are left out because buildLanguageFile() writes its own ID and name.
        if (eq <= 0 || line.startsWith(u'!'))
            continue;
        lines.push_back({line.left(eq).trimmed().toString(), line.mid(eq + 1).toString()});
    }
    return lines;
}

QString asLineValue(QString text) {
    // The pair goes first: otherwise "a\r\nb" would become "a<BR><BR>b" instead of "a<BR>b".
    text.replace(QStringLiteral("\r\n"), QStringLiteral("<BR>"));
    text.replace(u'\n', QStringLiteral("<BR>"));
    text.replace(u'\r', QStringLiteral("<BR>"));
    return text;
}

}  // namespace

bool needsTranslation(const QString& text) {
    for (const QChar c : text) {
        // Characters up to 0xFF are Latin-1, so "OK" or "100%" needs no translation, while a
        // single Chinese character makes the whole text count.
        if (c.unicode() > 0xFF)
            return true;
    }
    return false;
}

std::vector<TextEntry> registeredTextEntries() {
    std::vector<TextEntry> out;
    ResourceTexts& texts = resourceTexts();
    for (const QString& name : texts.names()) {
        const QString builtin = texts.builtin(name);
        if (needsTranslation(builtin))
            out.push_back({name, builtin});
    }
    return out;
}

QStringList missingTexts(std::span<const TextEntry> entries, const LanguageFile& file) {
    QStringList out;
    QSet<QString> seen;
    for (const TextEntry& e : entries) {
        const QString lower = e.key.toLower();
        // A key with an empty value counts as missing, and a key listed twice is reported once.
        if (seen.contains(lower) || !file.value(e.key).isEmpty())
            continue;
        seen.insert(lower);
        out << QStringLiteral("%1 (%2)").arg(e.key, e.chinese);
    }
    return out;
}

// Entries come first, in their own order, with the shipped value or else, if allowed, the built-in
// text. Shipped lines no entry has used follow, so no shipped key is lost.
QByteArray buildLanguageFile(int languageId, const QString& languageName,
                             std::span<const TextEntry> entries, const QString& shippedText,
                             bool builtinFallback) {
    const std::vector<ShippedLine> shipped = shippedLines(shippedText);
    QHash<QString, QString> values;
    for (const ShippedLine& l : shipped) {
        if (!values.contains(l.key.toLower()))
            values.insert(l.key.toLower(), l.value);
    }
    // The ID has to open the file, since LanguageFile::parse() refuses a text that starts
    // otherwise.
    QString out = QStringLiteral("!LanguageID=%1\n!LanguageName=%2\n").arg(languageId).arg(languageName);
    QSet<QString> written;
    const auto write = [&](const QString& key, const QString& value) {
        out += key + u'=' + value + u'\n';
        written.insert(key.toLower());
    };
    for (const TextEntry& e : entries) {
        const QString lower = e.key.toLower();
        if (written.contains(lower))
            continue;
        // Shipped values are already in file form and go out unchanged; only built-in texts need
        // their line breaks turned into "<BR>".
        if (const auto it = values.constFind(lower); it != values.cend() && !it->isEmpty())
            write(e.key, *it);
        else if (builtinFallback && !e.chinese.isEmpty())
            write(e.key, asLineValue(e.chinese));
    }
    for (const ShippedLine& l : shipped) {
        if (!written.contains(l.key.toLower()))
            write(l.key, l.value);
    }
    return out.toUtf8();
}

}  // namespace vx
