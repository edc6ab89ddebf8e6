/*
 * Finds the data root, turns names into paths below it, and decides whether a path still ends
 * there once links are followed. The root is looked up afresh on each call: the override under its
 * mutex, then the environment, then the program's folder. Building a path checks no containment;
 * that is a separate question put to staysInsideDataRoot.
 */
#include "foundation/app/data_root.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QStringList>

#include <cerrno>
#include <sys/stat.h>

namespace vx {
namespace {

QMutex gMutex;
QString gOverride;

}  // namespace

QString dataRoot() {
    {
        QMutexLocker lock(&gMutex);
        if (!gOverride.isEmpty())
            return gOverride;
    }
    const QString env = qEnvironmentVariable("VX_DATA_ROOT");
    if (!env.isEmpty())
        return QDir(env).absolutePath();
    // applicationDirPath needs the application object, so a call made before it exists falls back
    // to the working folder.
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    return QDir::currentPath();
}

void setDataRoot(const QString& folder) {
    QMutexLocker lock(&gMutex);
    gOverride = folder.isEmpty() ? QString() : QDir(folder).absolutePath();
}

QString resolveCaseInsensitive(const QString& base, const QString& relative) {
    QString rel = relative;
    rel.replace(u'\\', u'/');
    const QStringList parts = rel.split(u'/', Qt::SkipEmptyParts);
    QString current = base;
    bool existing = QFileInfo(current).isDir();
    for (const QString& part : parts) {
        QString chosen = part;
        if (existing) {
            const QString exact = current + u'/' + part;
            // An exact match wins over one that differs only in case; the folder is listed only
            // when there is none.
            if (!QFileInfo::exists(exact)) {
                const QStringList entries =
                    QDir(current).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
                for (const QString& e : entries) {
                    if (e.compare(part, Qt::CaseInsensitive) == 0) {
                        chosen = e;
                        break;
                    }
                }
            }
        }
        current += u'/' + chosen;
        // After the first component that is missing or not a folder, the rest is appended as
        // written: with only Config there, config/New/a.ini becomes Config/New/a.ini.
        existing = existing && QFileInfo(current).isDir();
    }
    return current;
}

QString appFile(const QString& relative) {
    return resolveCaseInsensitive(dataRoot(), relative);
}

QString configFile(const QString& name) {
    return appFile(QStringLiteral("Config/") + name);
}

bool staysInsideDataRoot(const QString& path) {
    return staysInsideDataRoot(path, dataRoot());
}

bool staysInsideDataRoot(const QString& path, const QString& root) {
    if (root.isEmpty() || path.isEmpty())
        return true;
    const QString cleanRoot = QDir::cleanPath(QDir(root).absolutePath());
    const QString cleanPath = QDir::cleanPath(QDir(cleanRoot).absoluteFilePath(path));
    // The added slash keeps /data2 from counting as below /data.
    auto below = [](const QString& p, const QString& folder) {
        return p == folder || p.startsWith(folder.endsWith(u'/') ? folder : folder + u'/');
    };
    if (!below(cleanPath, cleanRoot))
        return true;
    const QString realRoot = QFileInfo(cleanRoot).canonicalFilePath();
    if (realRoot.isEmpty())
        return true;  // no root yet: what is made is made inside it
    // The deepest existing entry (a link counts, whatever it leads to).
    QString deepest = cleanPath;
    // Climbs from the path towards the root until lstat finds an entry. An error other than a
    // missing name counts as leaving the root, since the links there cannot be judged.
    for (int guard = 0; guard < 4096; ++guard) {
        struct stat st {};
        if (::lstat(QFile::encodeName(deepest).constData(), &st) == 0)
            break;
        if (errno != ENOENT && errno != ENOTDIR)
            return false;
        const QString parent = QFileInfo(deepest).absolutePath();
        if (parent == deepest || !below(parent, cleanRoot))
            return true;
        deepest = parent;
    }
    // A link to nothing stops the climb because lstat sees the link itself; here it resolves to an
    // empty path and fails.
    const QString real = QFileInfo(deepest).canonicalFilePath();
    return !real.isEmpty() && below(real, realRoot);
}

bool isBareName(const QString& name) {
    if (name.isEmpty() || name.size() > 255 || name == u"." || name == u"..")
        return false;
    for (QChar c : name) {
        if (c.unicode() < 0x20 || c == u'/' || c == u'\\' || c == u':' || c.unicode() == 0x7F) {
            return false;
        }
    }
    return true;
}

}  // namespace vx
