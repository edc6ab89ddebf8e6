#pragma once
// One language file ("Veltrix.txt" in a folder below "Lang"). The file may be stored plain or
// scrambled; this is its plain text: the first line begins with "!LanguageID", then one
// "name=value" entry per line, split at the first "="; "<BR>" in any letter case in a value
// stands for a line break. Header entries start with "!": "!LanguageID" (decimal LCID; 0 or
// missing: not a language), "!LanguageName", "!TranslationAuthor", "!TranslationAuthorEmail",
// "!TranslationDefaultFont".
//
// Encoding: a UTF-8 or UTF-16 signature is honoured; without one the text is UTF-8 when it
// is valid UTF-8, else the system code page (GBK). Keys compare without regard to case.

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>

namespace vx {

class LanguageFile {
public:
    // nullopt when the bytes are not a language file.
    static std::optional<LanguageFile> parse(const QByteArray& plain);

    int id() const { return id_; }
    QString name() const { return header(QStringLiteral("!LanguageName")); }
    QString author() const { return header(QStringLiteral("!TranslationAuthor")); }
    QString authorEmail() const { return header(QStringLiteral("!TranslationAuthorEmail")); }
    // "Name,Size[,Charset]" as the file gives it; empty when none.
    QString defaultFont() const { return header(QStringLiteral("!TranslationDefaultFont")); }

    // The value of a key; empty when the file has none.
    QString value(const QString& key) const { return entries_.value(key.toLower()); }
    bool contains(const QString& key) const { return entries_.contains(key.toLower()); }
    qsizetype size() const { return entries_.size(); }
    // Every key, in lower case (headers included).
    QStringList keys() const { return entries_.keys(); }

private:
    QString header(const QString& key) const { return entries_.value(key.toLower()); }

    int id_ = 0;
    QHash<QString, QString> entries_;  // lower-case key -> value
};

// Decodes language file bytes by the rules above.
QString decodeLanguageText(const QByteArray& bytes);

}  // namespace vx
