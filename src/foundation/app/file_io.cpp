#include "foundation/app/file_io.h"

#include "foundation/app/debug_log.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace vx {

bool writeFileAtomic(const QString& path, const QByteArray& data) {
    const QFileInfo info(path);
    if (!QDir().mkpath(info.absolutePath()))
        return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(data) != data.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

std::optional<QByteArray> readWholeFile(const QString& path, qint64 maxBytes) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    if (f.size() > maxBytes)
        return std::nullopt;
    QByteArray data = f.read(maxBytes + 1);
    if (data.size() > maxBytes)
        return std::nullopt;
    return data;
}

QString keepDamagedFileAside(const QString& path) {
    if (!QFile::exists(path))
        return {};
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmss"));
    QString target = path + QStringLiteral(".damaged-") + stamp;
    for (int i = 1; QFile::exists(target) && i < 100; ++i) {
        target = path + QStringLiteral(".damaged-") + stamp + u'-' + QString::number(i);
    }
    if (!QFile::rename(path, target)) {
        debugLog(QStringLiteral("File"),
                 QStringLiteral("cannot move damaged file %1 aside").arg(path));
        return {};
    }
    debugLog(QStringLiteral("File"),
             QStringLiteral("damaged file %1 kept as %2").arg(path, target));
    return target;
}

}  // namespace vx
