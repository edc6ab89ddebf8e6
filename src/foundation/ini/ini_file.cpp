#include "foundation/ini/ini_file.h"

#include "foundation/app/file_io.h"
#include "foundation/delphi/number_text.h"
#include "foundation/text/gbk_codec.h"
#include "foundation/text/text_signature.h"

#include <QFile>

namespace vx {
namespace {

bool sameName(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Lines as the stored files' writers split text: CR LF, a lone CR or a lone LF ends a
// line.
QStringList splitLines(const QString& text) {
    const QStringView rest(text);
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < rest.size(); ++i) {
        const QChar c = rest[i];
        if (c != u'\r' && c != u'\n')
            continue;
        lines.append(rest.mid(start, i - start).toString());
        if (c == u'\r' && i + 1 < rest.size() && rest[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < rest.size())
        lines.append(rest.mid(start).toString());
    return lines;
}

}  // namespace

QString IniFile::decodeText(const QByteArray& bytes) {
    if (auto signed_ = decodeSignedText(bytes))
        return *signed_;
    return gbk::decode(bytes);
}

void IniFile::setText(const QString& text) {
    sections_.clear();
    Section* current = nullptr;
    for (const QString& line : splitLines(text)) {
        const QString s = line.trimmed();
        if (s.isEmpty() || s.startsWith(u';'))
            continue;
        if (s.startsWith(u'[') && s.endsWith(u']')) {
            current = &ensureSection(s.mid(1, s.size() - 2).trimmed());
            continue;
        }
        if (!current)
            continue;
        const qsizetype eq = s.indexOf(u'=');
        Entry e;
        if (eq >= 0) {
            e.key = s.left(eq).trimmed();
            e.value = s.mid(eq + 1).trimmed();
        } else {
            e.key = s;
            e.hasEquals = false;
        }
        current->entries.push_back(std::move(e));
    }
}

QString IniFile::text() const {
    QString out;
    for (const Section& sec : sections_) {
        out += u'[' + sec.name + u"]\r\n";
        for (const Entry& e : sec.entries) {
            out += e.hasEquals ? e.key + u'=' + e.value : e.key;
            out += u"\r\n";
        }
        out += u"\r\n";
    }
    return out;
}

void IniFile::setBytes(const QByteArray& bytes) {
    setText(decodeText(bytes));
}

QByteArray IniFile::bytes() const {
    return gbk::encode(text());
}

bool IniFile::load(const QString& path) {
    clear();
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    setBytes(f.readAll());
    return true;
}

bool IniFile::save(const QString& path) const {
    return writeFileAtomic(path, bytes());
}

void IniFile::clear() {
    sections_.clear();
}

const IniFile::Section* IniFile::findSection(const QString& name) const {
    for (const Section& s : sections_) {
        if (sameName(s.name, name))
            return &s;
    }
    return nullptr;
}

IniFile::Section* IniFile::findSection(const QString& name) {
    for (Section& s : sections_) {
        if (sameName(s.name, name))
            return &s;
    }
    return nullptr;
}

IniFile::Section& IniFile::ensureSection(const QString& name) {
    if (Section* s = findSection(name))
        return *s;
    sections_.push_back(Section{name, {}});
    return sections_.back();
}

const IniFile::Entry* IniFile::findEntry(const QString& section, const QString& key) const {
    const Section* s = findSection(section);
    if (!s)
        return nullptr;
    for (const Entry& e : s->entries) {
        if (e.hasEquals && sameName(e.key, key))
            return &e;
    }
    return nullptr;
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
    value.replace(u'\r', u' ').replace(u'\n', u' ');
    Section& s = ensureSection(section);
    for (Entry& e : s.entries) {
        if (e.hasEquals && sameName(e.key, key)) {
            e.value = value;
            return;
        }
    }
    s.entries.push_back(Entry{key, value, true});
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

void IniFile::eraseSection(const QString& section) {
    std::erase_if(sections_, [&](const Section& s) { return sameName(s.name, section); });
}

void IniFile::deleteKey(const QString& section, const QString& key) {
    if (Section* s = findSection(section)) {
        std::erase_if(s->entries,
                      [&](const Entry& e) { return e.hasEquals && sameName(e.key, key); });
    }
}

void IniFile::setSectionValues(const QString& section, const QStringList& lines) {
    Section& s = ensureSection(section);
    s.entries.clear();
    for (const QString& line : lines) {
        const qsizetype eq = line.indexOf(u'=');
        if (eq >= 0) {
            s.entries.push_back(Entry{line.left(eq).trimmed(), line.mid(eq + 1).trimmed(), true});
        } else if (!line.trimmed().isEmpty()) {
            s.entries.push_back(Entry{line.trimmed(), QString(), false});
        }
    }
}

}  // namespace vx
