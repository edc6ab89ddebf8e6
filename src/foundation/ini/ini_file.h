#pragma once
// In-memory INI file as the stored settings files use it: sections and keys keep their order
// and compare without regard to case, section names may hold backslashes ("InputSrc\0\2"), no
// escaping, blanks around keys and values trimmed, ";" lines ignored. Text form is CR LF
// lines, one empty line after each section. Section names and the keys of large sections are
// found through hash indexes, so reading, looking up and writing stay linear in the file. The byte
// form is the system code page (GBK) without signature; a UTF-8 or UTF-16 signature is honoured
// when reading.
//
// Typed readers: an integer is any StrToInt text ("$1F" is hex), a
// Boolean is an integer that is not 0, a value that is no number gives the default.

#include "foundation/app/file_io.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>
#include <vector>

namespace vx {

// Hash of a text that is equal for texts that QString::compare with Qt::CaseInsensitive finds
// equal.
size_t caseInsensitiveHash(QStringView text, size_t seed = 0) noexcept;

// Settings text: text in an encoding the INI reader takes (GBK, or UTF-8 or UTF-16 with their
// signature) holding no control character but tabs, line ends and the end-of-file mark of old
// editors. `emptyIsText`: whether no bytes at all count (a plain file of no settings).
bool isSettingsText(QByteArrayView bytes, bool emptyIsText);

class IniFile {
public:
    IniFile() = default;

    // Parsing replaces the whole content.
    void setText(const QString& text);
    QString text() const;
    void setBytes(const QByteArray& bytes);
    QByteArray bytes() const;

    // Plain INI files on disk. load() of a missing file gives false and an empty INI; so does
    // a file larger than `maxBytes`, and one that is no text (junk, binary bytes), which are
    // moved aside and reported (readSettingsFile, isSettingsText).
    // save() writes through a temporary file so a failure leaves the old file whole; it
    // refuses to write over a file that the last load() found but could not read.
    bool load(const QString& path, qint64 maxBytes = kMaxSettingsFileBytes);
    bool save(const QString& path, FileAccess access = FileAccess::Default) const;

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

    // Sections with more entries than this find their keys through an index; smaller ones
    // are searched in order, which is quicker for them.
    static constexpr qsizetype kKeyIndexMin = 12;

private:
    // A name compared and hashed without regard to case (code point by code point, as
    // QString::compare with Qt::CaseInsensitive compares).
    struct Name {
        QString text;
        friend bool operator==(const Name& a, const Name& b) {
            return a.text.compare(b.text, Qt::CaseInsensitive) == 0;
        }
        friend size_t qHash(const Name& n, size_t seed) noexcept {
            return caseInsensitiveHash(n.text, seed);
        }
    };
    using NameIndex = QHash<Name, qsizetype>;

    struct Entry {
        QString key;
        QString value;
        bool hasEquals = true;  // a line without "=" is kept as it stood
    };
    struct Section {
        QString name;
        std::vector<Entry> entries;
        // Key -> position of its first "key=value" entry; kept while keyIndexed.
        NameIndex keyIndex;
        bool keyIndexed = false;

        void append(Entry entry);
        // Builds or drops the key index after entries were removed or replaced.
        void reindexKeys();
        qsizetype findKey(const QString& key) const;  // -1 when missing
    };

    const Section* findSection(const QString& name) const;
    Section* findSection(const QString& name);
    Section& ensureSection(const QString& name);
    const Entry* findEntry(const QString& section, const QString& key) const;

    std::vector<Section> sections_;
    NameIndex sectionIndex_;  // name -> position in sections_
    QString unreadPath_;      // absolute path of a file load() found but could not read
};

}  // namespace vx
