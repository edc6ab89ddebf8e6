#pragma once
// In-memory INI file with the original's semantics: sections and keys keep their order and
// compare without regard to case, section names may hold backslashes ("InputSrc\0\2"), no
// escaping, blanks around keys and values trimmed, ";" lines ignored. Text form is CR LF
// lines, one empty line after each section. The byte form is the system code page (GBK)
// without signature; a UTF-8 or UTF-16 signature is honoured when reading.
//
// Typed readers follow the original: an integer is any StrToInt text ("$1F" is hex), a
// Boolean is an integer that is not 0, a value that is no number gives the default.

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <vector>

namespace vx {

class IniFile {
public:
    IniFile() = default;

    // Parsing replaces the whole content.
    void setText(const QString& text);
    QString text() const;
    void setBytes(const QByteArray& bytes);
    QByteArray bytes() const;

    // Plain INI files on disk. load() of a missing file gives false and an empty INI;
    // save() writes through a temporary file so a failure leaves the old file whole.
    bool load(const QString& path);
    bool save(const QString& path) const;

    void clear();
    bool isEmpty() const { return sections_.empty(); }

    QStringList sections() const;
    bool sectionExists(const QString& section) const;
    QStringList keys(const QString& section) const;
    // "key=value" lines of a section (ReadSectionValues).
    QStringList sectionValues(const QString& section) const;
    bool valueExists(const QString& section, const QString& key) const;

    QString readString(const QString& section, const QString& key, const QString& def = {}) const;
    int readInteger(const QString& section, const QString& key, int def) const;
    qint64 readInt64(const QString& section, const QString& key, qint64 def) const;
    bool readBool(const QString& section, const QString& key, bool def) const;
    double readFloat(const QString& section, const QString& key, double def) const;

    void writeString(const QString& section, const QString& key, const QString& value);
    void writeInteger(const QString& section, const QString& key, qint64 value);
    void writeBool(const QString& section, const QString& key, bool value);  // "1" / "0"
    void writeFloat(const QString& section, const QString& key, double value);

    void eraseSection(const QString& section);
    void deleteKey(const QString& section, const QString& key);
    // Replaces the section's lines with "key=value" lines, as a string list assigned whole.
    void setSectionValues(const QString& section, const QStringList& lines);

    // Decodes bytes of an INI file: signature honoured, else the system code page.
    static QString decodeText(const QByteArray& bytes);

private:
    struct Entry {
        QString key;
        QString value;
        bool hasEquals = true;  // a line without "=" is kept as it stood
    };
    struct Section {
        QString name;
        std::vector<Entry> entries;
    };

    const Section* findSection(const QString& name) const;
    Section* findSection(const QString& name);
    Section& ensureSection(const QString& name);
    const Entry* findEntry(const QString& section, const QString& key) const;

    std::vector<Section> sections_;
};

}  // namespace vx
