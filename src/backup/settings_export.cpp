/*
 * Turns a settings store into registry editor text and reads such text back into a store. Both
 * directions build the same base key from kRoot and the caller's regKey, map the store's '/'
 * groups to '\' subkeys, and rely on unquote undoing what quoted does. Import walks the lines
 * once, and the last section header decides where the values after it go.
 */
#include "backup/settings_export.h"

#include <QSettings>
#include <QStringDecoder>
#include <QStringList>

namespace vx::backup {
namespace {

const QString kRoot = QStringLiteral("HKEY_CURRENT_USER\\");

// Backslashes are doubled before quotes are escaped; in the other order the backslash put before a
// quote would be doubled too. The name a"b\c comes out as "a\"b\\c".
QString quoted(const QString& s) {
    QString out = s;
    out.replace(u'\\', QStringLiteral("\\\\")).replace(u'"', QStringLiteral("\\\""));
    return u'"' + out + u'"';
}

// The text of a quoted registry string starting at `pos` (just after the opening quote);
// `pos` ends after the closing quote. Nothing when the quote is not closed.
std::optional<QString> unquote(const QString& line, qsizetype& pos) {
    QString out;
    while (pos < line.size()) {
        const QChar c = line[pos++];
        // The character after a backslash is taken as it is, which undoes quoted. A backslash at
        // the very end has nothing to escape, and the string counts as unclosed.
        if (c == u'\\' && pos < line.size()) {
            out += line[pos++];
            continue;
        }
        if (c == u'"')
            return out;
        out += c;
    }
    return std::nullopt;
}

QString decodeFile(const QByteArray& file) {
    if (file.startsWith("\xFF\xFE")) {
        QStringDecoder d(QStringDecoder::Utf16LE);
        return d(file.mid(2));
    }
    return QString::fromUtf8(file);
}

}  // namespace

QByteArray exportSettingsText(const QSettings& store, const QString& regKey) {
    QString text = QStringLiteral("Windows Registry Editor Version 5.00\r\n\r\n");
    const QString base = kRoot + regKey;
    QStringList keys = store.allKeys();
    keys.sort(Qt::CaseInsensitive);
    QString currentSection;
    bool first = true;
    for (const QString& key : keys) {
        const qsizetype slash = key.lastIndexOf(u'/');
        const QString group = slash < 0 ? QString() : key.left(slash);
        // Without a slash the index is -1, so mid(0) gives the whole key, and the value belongs to
        // the base section.
        const QString name = key.mid(slash + 1);
        QString section = base;
        if (!group.isEmpty())
            section += u'\\' + QString(group).replace(u'/', u'\\');
        // A section can come up again: the keys a/b, a/b/c and a/d give a, a\b and a, and the
        // header is then repeated.
        if (first || section != currentSection) {
            if (!first)
                text += QStringLiteral("\r\n");
            text += u'[' + section + QStringLiteral("]\r\n");
            currentSection = section;
            first = false;
        }
        text += quoted(name) + u'=' + quoted(store.value(key).toString()) + QStringLiteral("\r\n");
    }
    QByteArray out("\xFF\xFE", 2);
    out.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    return out;
}

SettingsImport importSettingsText(const QByteArray& file, const QString& regKey,
                                  QSettings& store) {
    SettingsImport r;
    const QString base = kRoot + regKey;
    const QStringList lines = decodeFile(file).split(u'\n');
    std::optional<QString> group;  // nothing: outside the console's key
    for (QString line : lines) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(u';') ||
            line.startsWith(QStringLiteral("Windows Registry Editor")))
            continue;
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            const QString section = line.mid(1, line.size() - 2);
            // Forgotten at every header, so values under a foreign or refused section are not
            // stored under the section before it.
            group.reset();
            if (section.compare(base, Qt::CaseInsensitive) == 0) {
                group = QString();
            } else if (section.startsWith(base + u'\\', Qt::CaseInsensitive)) {
                const QString rest = section.mid(base.size() + 1);
                const QStringList parts = rest.split(u'\\');
                bool clean = true;
                // A '/' inside a part would add a group level in the store, so such a section is
                // refused, as are empty, "." and ".." parts.
                for (const QString& p : parts)
                    clean = clean && !p.isEmpty() && p != u"." && p != u".." && !p.contains(u'/');
                if (clean)
                    group = parts.join(u'/');
            }
            continue;
        }
        if (!group || !line.startsWith(u'"')) {
            ++r.ignored;
            continue;
        }
        qsizetype pos = 1;
        const std::optional<QString> name = unquote(line, pos);
        if (!name || name->isEmpty() || name->contains(u'/') || pos >= line.size() ||
            line[pos] != u'=' || pos + 1 >= line.size() || line[pos + 1] != u'"') {
            ++r.ignored;
            continue;
        }
        // For "Top"="10" unquote leaves pos at 5, the equals sign; adding 2 puts it at 7, just
        // after the value's opening quote.
        pos += 2;
        const std::optional<QString> value = unquote(line, pos);
        if (!value) {
            ++r.ignored;
            continue;
        }
        store.setValue(group->isEmpty() ? *name : *group + u'/' + *name, *value);
        ++r.imported;
    }
    store.sync();
    return r;
}

}  // namespace vx::backup
