/*
 * Keeps one version text for the whole process behind a mutex, which callers read as a copy and
 * replace by hand or from a file.
 */
#include "foundation/lang/app_version.h"

#include "foundation/app/data_root.h"
#include "foundation/app/file_io.h"
#include "foundation/delphi/trim_text.h"
#include "foundation/text/gbk_codec.h"

#include <QFile>
#include <QMutex>

namespace vx {
namespace {

QMutex gAppVersionMutex;
QString gVersion = QStringLiteral("5.00");

}  // namespace

QString appVersion() {
    QMutexLocker lock(&gAppVersionMutex);
    return gVersion;
}

void setAppVersion(const QString& version) {
    QMutexLocker lock(&gAppVersionMutex);
    gVersion = version;
}

void loadAppVersion() {
    const QString path = configFile(QStringLiteral("Version.ver"));
    if (!QFile::exists(path))
        return;
    // Read before the lock is taken, so that other threads asking for the version do not wait for
    // the disk.
    const auto bytes = readWholeFile(path, 1024 * 1024);
    QString text;
    if (bytes) {
        // Lines joined by line breaks, as the file holds them.
        text = gbk::decode(*bytes);
        // CR LF is reduced to LF first; otherwise the next step would turn it into CR CR LF.
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        text.replace(u'\n', QStringLiteral("\r\n"));
    }
    QMutexLocker lock(&gAppVersionMutex);
    gVersion = bytes ? delphiTrim(text) : QString();
}

}  // namespace vx
