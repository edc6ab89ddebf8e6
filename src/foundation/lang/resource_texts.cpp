/*
 * Keeps one process-wide table of named texts behind a read-write lock, so threads can read it
 * together and wait only while it changes. ResourceTexts holds no data itself; its methods work on
 * the single Store. Registration appends entries, applying a language fills in their translations,
 * and a lookup picks one of the two or the caller's fallback. Names match without regard to letter
 * case.
 */
#include "foundation/lang/resource_texts.h"

#include "foundation/lang/const_names.h"

#include <QHash>
#include <QReadWriteLock>
#include <vector>

namespace vx {
namespace {

struct Entry {
    QString name;
    QString builtin;
    QString translated;  // empty: not translated
};

struct Store {
    QReadWriteLock lock;
    bool languageApplied = false;
    std::vector<Entry> entries;
    // Positions rather than pointers, because the vector may move its entries as it grows. Entries
    // are only ever appended, so a stored position stays right.
    QHash<QString, size_t> index;  // lower-case name -> entry
};

Store& store() {
    static Store s;
    return s;
}

}  // namespace

void ResourceTexts::registerTexts(std::span<const RegisteredText> texts) {
    Store& s = store();
    QWriteLocker lock(&s.lock);
    for (const RegisteredText& t : texts) {
        const QString name = QString::fromLatin1(t.name);
        const QString key = name.toLower();
        // Skipping a known name also keeps the translation it already has, so a list can be
        // registered twice.
        if (s.index.contains(key))
            continue;
        s.index.insert(key, s.entries.size());
        // A null built-in text is stored as an empty one, which makes text() give the caller's
        // fallback.
        s.entries.push_back({name, t.builtin ? QString::fromUtf16(t.builtin) : QString(), {}});
    }
}

bool ResourceTexts::isRegistered(const QString& name) const {
    Store& s = store();
    QReadLocker lock(&s.lock);
    return s.index.contains(name.toLower());
}

QStringList ResourceTexts::names() const {
    Store& s = store();
    QReadLocker lock(&s.lock);
    QStringList out;
    out.reserve(static_cast<qsizetype>(s.entries.size()));
    for (const Entry& e : s.entries)
        out.append(e.name);
    return out;
}

QString ResourceTexts::text(const QString& name, const QString& fallback) const {
    Store& s = store();
    QReadLocker lock(&s.lock);
    const auto it = s.index.constFind(name.toLower());
    if (it == s.index.cend())
        return fallback;
    const Entry& e = s.entries[*it];
    if (!e.translated.isEmpty())
        return e.translated;
    return e.builtin.isEmpty() ? fallback : e.builtin;
}

QString ResourceTexts::builtin(const QString& name) const {
    Store& s = store();
    QReadLocker lock(&s.lock);
    const auto it = s.index.constFind(name.toLower());
    return it == s.index.cend() ? QString() : s.entries[*it].builtin;
}

void ResourceTexts::translate(const std::function<QString(const QString&)>& lookup) {
    // Look the names up without holding the lock, then store.
    const QStringList all = names();
    // The lock is not recursive: a lookup that read a registered text while this thread held the
    // write lock would block forever.
    std::vector<std::pair<QString, QString>> found;
    for (const QString& name : all) {
        QString t = lookup(name);
        if (!t.isEmpty())
            found.emplace_back(name.toLower(), std::move(t));
    }
    Store& s = store();
    QWriteLocker lock(&s.lock);
    // Set even when the lookup gave no text at all, so it tells that a language was applied, not
    // that a text changed.
    s.languageApplied = true;
    for (auto& [key, t] : found) {
        const auto it = s.index.constFind(key);
        if (it != s.index.cend())
            s.entries[*it].translated = std::move(t);
    }
}

void ResourceTexts::reset() {
    Store& s = store();
    QWriteLocker lock(&s.lock);
    s.languageApplied = false;
    for (Entry& e : s.entries)
        e.translated.clear();
}

bool ResourceTexts::languageApplied() const {
    Store& s = store();
    QReadLocker lock(&s.lock);
    return s.languageApplied;
}

ResourceTexts& resourceTexts() {
    static ResourceTexts texts;
    // Initialising this static runs the registration once, and other threads calling meanwhile
    // wait for it, so nobody gets the table before the console's lists are in.
    static const bool registered = [] {
        // The order of the console's start: device texts, own texts, component texts.
        texts.registerTexts(deviceConstNames());
        texts.registerTexts(constNames());
        texts.registerTexts(packConstNames());
        return true;
    }();
    (void)registered;
    return texts;
}

QString resText(const char* name, const QString& fallback) {
    return resourceTexts().text(QString::fromLatin1(name), fallback);
}

}  // namespace vx
