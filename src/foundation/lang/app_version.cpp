#include "foundation/lang/app_version.h"

#include "foundation/app/data_root.h"
#include "foundation/app/file_io.h"
#include "foundation/text/gbk_codec.h"

#include <QFile>
#include <QMutex>

namespace vx {
namespace {

QMutex gMutex;
QString gVersion = QStringLiteral("5.00");

QString trimControls(const QString& text) {
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && text[start].unicode() <= 0x20)
        ++start;
    while (end > start && text[end - 1].unicode() <= 0x20)
        --end;
    return text.mid(start, end - start);
}

}  // namespace

QString appVersion() {
    QMutexLocker lock(&gMutex);
    return gVersion;
}

void setAppVersion(const QString& version) {
    QMutexLocker lock(&gMutex);
    gVersion = version;
}

void loadAppVersion() {
    const QString path = configFile(QStringLiteral("Version.ver"));
    if (!QFile::exists(path))
        return;
    const auto bytes = readWholeFile(path, 1024 * 1024);
    QString text;
    if (bytes) {
        // Lines joined by line breaks, as the file holds them.
        text = gbk::decode(*bytes);
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        text.replace(u'\n', QStringLiteral("\r\n"));
    }
    QMutexLocker lock(&gMutex);
    gVersion = bytes ? trimControls(text) : QString();
}

}  // namespace vx
