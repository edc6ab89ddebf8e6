#include "foundation/app/data_root.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QStringList>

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
