/*
 * Parses INI text into ordered sections and entries, answers typed lookups, takes changes and
 * renders the content back to bytes or a file. Loading runs from bytes through decodeText and
 * setText into sections_; saving runs from text() through GBK encoding to an atomic write.
 * sectionIndex_ holds positions into sections_ and a section's keyIndex holds positions into its
 * entries, so code that removes elements must bring these indexes back in step. load() also
 * remembers the path of a file it could not read, and save() checks that path before it writes.
 */
#include "foundation/ini/ini_file.h"

#include "foundation/app/debug_log.h"
#include "foundation/app/file_io.h"
#include "foundation/app/refused_files.h"
#include "foundation/delphi/number_text.h"
#include "foundation/text/gbk_codec.h"
#include "foundation/text/text_signature.h"

#include <QFileInfo>

#include <cstdint>

namespace vx {
namespace {

// Has to agree with Name's equality: small sections are searched with this and indexed ones
// through Name, so a difference would make a lookup depend on the section's size.
bool sameName(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Calls `line` with every line of `text` as the stored files' writers split text: CR LF, a
// lone CR or a lone LF ends a line.
template <typename Fn>
void forEachLine(QStringView text, Fn line) {
    const QChar* const data = text.data();
    const qsizetype size = text.size();
    qsizetype start = 0;
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = data[i].unicode();
        if (c != u'\r' && c != u'\n')
            continue;
        line(QStringView(data + start, i - start));
        // CR LF counts as one break: "a\r\nb" gives "a" and "b" with no empty line between them.
        if (c == u'\r' && i + 1 < size && data[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    // Text after the last break is still a line, while a text ending in a break gives no extra
    // empty one.
    if (start < size)
        line(QStringView(data + start, size - start));
}

}  // namespace

size_t caseInsensitiveHash(QStringView text, size_t seed) noexcept {
    // FNV-1a over the case-folded code points.
    std::uint64_t h = 0xcbf29ce484222325ULL ^ seed;
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        char32_t c = text[i].unicode();
        if (c < 0x80) {
            if (c >= u'A' && c <= u'Z')
                c += 0x20;
        } else {
            // A surrogate pair is folded as one code point. Its halves have no case of their own,
            // so hashing them singly would give two names that compare equal different hashes, and
            // the index would miss one of them.
            if (QChar::isHighSurrogate(c) && i + 1 < size && text[i + 1].isLowSurrogate()) {
                c = QChar::surrogateToUcs4(static_cast<char16_t>(c), text[i + 1].unicode());
                ++i;
            }
            c = QChar::toCaseFolded(c);
        }
        h = (h ^ c) * 0x100000001b3ULL;
    }
    // The upper half is mixed in because a 32-bit size_t keeps only the lower half.
    return static_cast<size_t>(h ^ (h >> 32));
}

// Adds at the end and keeps the key index in step: the 13th entry makes reindexKeys build the
// whole index, and later ones only add themselves.
void IniFile::Section::append(Entry entry) {
    entries.push_back(std::move(entry));
    if (keyIndexed) {
        const Entry& e = entries.back();
        // Lines without "=" stay out of the index, just as the linear search in findKey passes
        // over them. A repeated key keeps its first position, so both ways of searching give the
        // same entry.
        if (e.hasEquals) {
            Name name{e.key};
            if (keyIndex.find(name) == keyIndex.end())
                keyIndex.insert(std::move(name), static_cast<qsizetype>(entries.size()) - 1);
        }
    } else if (static_cast<qsizetype>(entries.size()) > kKeyIndexMin) {
        reindexKeys();
    }
}

// Starts from nothing because a removal shifts the positions of the entries behind it. With 12
// entries or fewer the index stays empty and the flag off, which sends findKey back to the linear
// search.
void IniFile::Section::reindexKeys() {
    keyIndex.clear();
    keyIndexed = static_cast<qsizetype>(entries.size()) > kKeyIndexMin;
    if (!keyIndexed)
        return;
    keyIndex.reserve(static_cast<qsizetype>(entries.size()));
    for (qsizetype i = 0; i < static_cast<qsizetype>(entries.size()); ++i) {
        const Entry& e = entries[static_cast<std::size_t>(i)];
        if (!e.hasEquals)
            continue;
        Name name{e.key};
        if (keyIndex.find(name) == keyIndex.end())
            keyIndex.insert(std::move(name), i);
    }
}

// Gives the first "key=value" entry of that name, so of two lines "a=1" and "a=2" the lookup sees
// "a=1". A line without "=" is never found.
qsizetype IniFile::Section::findKey(const QString& key) const {
    if (keyIndexed) {
        const auto it = keyIndex.find(Name{key});
        return it == keyIndex.end() ? -1 : *it;
    }
    for (qsizetype i = 0; i < static_cast<qsizetype>(entries.size()); ++i) {
        const Entry& e = entries[static_cast<std::size_t>(i)];
        if (e.hasEquals && sameName(e.key, key))
            return i;
    }
    return -1;
}

QString IniFile::decodeText(const QByteArray& bytes) {
    if (auto signed_ = decodeSignedText(bytes))
        return *signed_;
    return gbk::decode(bytes);
}

void IniFile::setText(const QString& text) {
    clear();
    // Points into sections_, which may move its elements when it grows. It stays valid because
    // only ensureSection grows the vector during parsing, and its result is taken over at once.
    Section* current = nullptr;
    forEachLine(text, [&](QStringView line) {
        const QStringView s = line.trimmed();
        // Comment and blank lines are not stored, so a load followed by a save drops them.
        if (s.isEmpty() || s.startsWith(u';'))
            return;
        // A header that comes up again, in whatever case, continues the section already there: its
        // entries go behind the earlier ones and the first spelling of the name stays.
        if (s.startsWith(u'[') && s.endsWith(u']')) {
            current = &ensureSection(s.mid(1, s.size() - 2).trimmed().toString());
            return;
        }
        // Lines ahead of the first header belong to no section and are dropped.
        if (!current)
            return;
        // Only the first "=" divides the line: "a=b=c" gives the key "a" and the value "b=c".
        const qsizetype eq = s.indexOf(u'=');
        Entry e;
        if (eq >= 0) {
            e.key = s.left(eq).trimmed().toString();
            e.value = s.mid(eq + 1).trimmed().toString();
        } else {
            e.key = s.toString();
            e.hasEquals = false;
        }
        current->append(std::move(e));
    });
}

QString IniFile::text() const {
    // Sizes the text beforehand so that it is built without reallocation: 6 is two brackets and
    // two CR LF pairs for a section, 3 is "=" and CR LF for an entry.
    qsizetype size = 0;
    for (const Section& sec : sections_) {
        size += sec.name.size() + 6;
        for (const Entry& e : sec.entries)
            size += e.key.size() + e.value.size() + 3;
    }
    QString out;
    out.reserve(size);
    for (const Section& sec : sections_) {
        out += u'[';
        out += sec.name;
        out += u"]\r\n";
        for (const Entry& e : sec.entries) {
            out += e.key;
            if (e.hasEquals) {
                out += u'=';
                out += e.value;
            }
            out += u"\r\n";
        }
        out += u"\r\n";
    }
    return out;
}

void IniFile::setBytes(const QByteArray& bytes) {
    setText(decodeText(bytes));
}

// Encodes as GBK whatever encoding the content was read in, so a file loaded with a UTF-8
// signature changes its encoding when saved.
QByteArray IniFile::bytes() const {
    return gbk::encode(text());
}

bool isSettingsText(QByteArrayView bytes, bool emptyIsText) {
    if (bytes.isEmpty())
        return emptyIsText;
    // Checked after decoding, since the raw bytes of UTF-16 hold zeros for plain Latin letters and
    // would look like control characters.
    const QString text = IniFile::decodeText(bytes.toByteArray());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x20 && u != u'\t' && u != u'\r' && u != u'\n' && u != 0x1A)
            return false;
    }
    return true;
}

// The content is cleared before anything is read, so each way of failing leaves an empty INI and
// not that of an earlier load.
bool IniFile::load(const QString& path, qint64 maxBytes) {
    clear();
    unreadPath_.clear();
    const SettingsFileRead file = readSettingsFile(path, maxBytes);
    if (file.status == SettingsFileRead::Status::Unreadable) {
        // Held for this run: no save replaces it until a load reads it (the operator is told).
        noteUnreadFile(path, file.why);
        // Kept absolute so that save() recognises the file when one call names it by a relative
        // path and the other by its full one.
        unreadPath_ = QFileInfo(path).absoluteFilePath();
        return false;
    }
    noteFileRead(path);
    if (!file.ok()) {
        // A file that stays in place unread must not be replaced by what little is known.
        if (QFileInfo::exists(path))
            unreadPath_ = QFileInfo(path).absoluteFilePath();
        return false;
    }
    // Junk in a settings file's place is damaged: set aside whole and told, never read.
    if (!isSettingsText(file.bytes, true)) {
        debugLog(QStringLiteral("Ini"), QStringLiteral("%1 is no settings text; not read").arg(path));
        refusedFileNotices().add({path, keepDamagedFileAside(path), maxBytes});
        return false;
    }
    setBytes(file.bytes);
    return true;
}

bool IniFile::save(const QString& path, FileAccess access) const {
    // Only the path of the failed load is blocked; saving the same content under another path goes
    // ahead.
    if (!unreadPath_.isEmpty() && QFileInfo(path).absoluteFilePath() == unreadPath_) {
        if (const std::optional<UnreadReason> why = unreadFileHeld(path))
            tellSaveRefused(path, *why);
        else
            debugLog(QStringLiteral("Ini"),
                     QStringLiteral("%1 could not be read; it is not written over").arg(path));
        return false;
    }
    return writeFileAtomic(path, bytes(), access);
}

// Both go together, as the index would otherwise point at sections that are gone. unreadPath_ is
// left alone: clearing or parsing new text does not lift the block in save(), only another load()
// does.
void IniFile::clear() {
    sections_.clear();
    sectionIndex_.clear();
}

// The pointer holds only until a section is added or erased, since either may move the elements of
// sections_.
const IniFile::Section* IniFile::findSection(const QString& name) const {
    const auto it = sectionIndex_.find(Name{name});
    return it == sectionIndex_.end() ? nullptr : &sections_[static_cast<std::size_t>(*it)];
}

IniFile::Section* IniFile::findSection(const QString& name) {
    const auto it = sectionIndex_.find(Name{name});
    return it == sectionIndex_.end() ? nullptr : &sections_[static_cast<std::size_t>(*it)];
}

// Returns the section of that name or adds an empty one at the end. The reference is subject to
// the same limit as the pointers from findSection.
IniFile::Section& IniFile::ensureSection(const QString& name) {
    if (Section* s = findSection(name))
        return *s;
    // The size before push_back is the position the new section is about to take.
    sectionIndex_.insert(Name{name}, static_cast<qsizetype>(sections_.size()));
    sections_.push_back(Section{name, {}, {}, false});
    return sections_.back();
}

const IniFile::Entry* IniFile::findEntry(const QString& section, const QString& key) const {
    const Section* s = findSection(section);
    if (!s)
        return nullptr;
    const qsizetype i = s->findKey(key);
    return i < 0 ? nullptr : &s->entries[static_cast<std::size_t>(i)];
}

QStringList IniFile::sections() const {
    QStringList out;
    for (const Section& s : sections_)
        out << s.name;
    return out;
}

bool IniFile::sectionExists(const QString& section) const {
    return findSection(section);
}

// Lists lines without "=" and repeated keys as well, so a name from this list is not always one
// that valueExists finds.
QStringList IniFile::keys(const QString& section) const {
    QStringList out;
    if (const Section* s = findSection(section)) {
        for (const Entry& e : s->entries)
            out << e.key;
    }
    return out;
}

QStringList IniFile::sectionValues(const QString& section) const {
    QStringList out;
    if (const Section* s = findSection(section)) {
        for (const Entry& e : s->entries)
            out << (e.hasEquals ? e.key + u'=' + e.value : e.key);
    }
    return out;
}

bool IniFile::valueExists(const QString& section, const QString& key) const {
    return findEntry(section, key) != nullptr;
}

// The default is for a missing key only: a line "key=" gives the empty string.
QString IniFile::readString(const QString& section, const QString& key, const QString& def) const {
    const Entry* e = findEntry(section, key);
    return e ? e->value : def;
}

int IniFile::readInteger(const QString& section, const QString& key, int def) const {
    const Entry* e = findEntry(section, key);
    return e ? strToIntDef(e->value, def) : def;
}

qint64 IniFile::readInt64(const QString& section, const QString& key, qint64 def) const {
    const Entry* e = findEntry(section, key);
    return e ? strToInt64Def(e->value, def) : def;
}

// The default travels through readInteger as 1 or 0, so it comes back for a missing key and for
// text that is no number. "2" and "-1" both read as true.
bool IniFile::readBool(const QString& section, const QString& key, bool def) const {
    return readInteger(section, key, def ? 1 : 0) != 0;
}

double IniFile::readFloat(const QString& section, const QString& key, double def) const {
    const Entry* e = findEntry(section, key);
    return e ? strToFloatDef(e->value, def) : def;
}

void IniFile::writeString(const QString& section, const QString& key, const QString& rawValue) {
    // A line break inside a value would start a new line of the file (a forged key or
    // section); it is stored as a blank instead.
    QString value = rawValue;
    // Each character is replaced on its own, so a CR LF pair becomes two blanks.
    value.replace(u'\r', u' ').replace(u'\n', u' ');
    Section& s = ensureSection(section);
    const qsizetype i = s.findKey(key);
    // Changing a value moves no entry, so the key index stays right. With a repeated key only the
    // first line changes, the one that lookups return.
    if (i >= 0)
        s.entries[static_cast<std::size_t>(i)].value = value;
    else
        s.append(Entry{key, value, true});
}

void IniFile::writeInteger(const QString& section, const QString& key, qint64 value) {
    writeString(section, key, QString::number(value));
}

void IniFile::writeBool(const QString& section, const QString& key, bool value) {
    writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void IniFile::writeFloat(const QString& section, const QString& key, double value) {
    writeString(section, key, floatToStr(value));
}

// Later sections move down one place, so their indexed positions must follow: erasing position 1
// of four turns 2 and 3 into 1 and 2.
void IniFile::eraseSection(const QString& section) {
    const auto it = sectionIndex_.find(Name{section});
    if (it == sectionIndex_.end())
        return;
    // Copied out first, because erasing from the hash makes the iterator invalid.
    const qsizetype pos = *it;
    sectionIndex_.erase(it);
    sections_.erase(sections_.begin() + pos);
    for (qsizetype& p : sectionIndex_) {
        if (p > pos)
            --p;
    }
}

void IniFile::deleteKey(const QString& section, const QString& key) {
    Section* s = findSection(section);
    if (!s || s->findKey(key) < 0)
        return;
    // Removes every entry of that name, not just the first; a repeated one left behind would
    // otherwise become the key's value. Lines without "=" stay.
    std::erase_if(s->entries, [&](const Entry& e) { return e.hasEquals && sameName(e.key, key); });
    s->reindexKeys();
}

void IniFile::setSectionValues(const QString& section, const QStringList& lines) {
    Section& s = ensureSection(section);
    // The index is emptied and switched off along with the entries, or append() would find old
    // positions in it and skip the new ones. append() builds it again once the section is large
    // enough.
    s.entries.clear();
    s.keyIndex.clear();
    s.keyIndexed = false;
    for (const QString& line : lines) {
        const qsizetype eq = line.indexOf(u'=');
        if (eq >= 0) {
            s.append(Entry{line.left(eq).trimmed(), line.mid(eq + 1).trimmed(), true});
        } else if (!line.trimmed().isEmpty()) {
            s.append(Entry{line.trimmed(), QString(), false});
        }
    }
}

}  // namespace vx
