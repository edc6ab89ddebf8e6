#include "codecs/localvideo/snapshot_names.h"

#include <QDir>
#include <QFileInfo>

namespace vx::codecs {

QString fileNamePart(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            continue;
        switch (c.unicode()) {
            case '/': case '\\': case ':': case '*': case '?': case '"': case '<': case '>':
            case '|':
                continue;
            default:
                out += c;
        }
    }
    while (out.startsWith(QLatin1Char('.')))
        out.remove(0, 1);
    return out;
}

QString silentSnapshotFile(const QString& folder, const QString& address, int channel,
                           const QDateTime& when, int captureMode) {
    if (folder.isEmpty())
        return {};
    QString ext;
    if (captureMode == 0)
        ext = QStringLiteral(".BMP");
    else if (captureMode == 1)
        ext = QStringLiteral(".JPG");
    else
        return {};
    QString dir = QDir::fromNativeSeparators(folder);
    if (!dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    return dir + QStringLiteral("IPC_") + fileNamePart(address) + QStringLiteral("_Channel_") +
           QString::number(channel) + QLatin1Char('_') +
           when.toString(QStringLiteral("yyyyMMddhhmmss")) + ext;
}

SnapshotTarget snapshotTargetForFilter(const QString& chosen, int filterIndex) {
    if (chosen.isEmpty() || (filterIndex != 1 && filterIndex != 2))
        return {};
    const QFileInfo info(chosen);
    const QString ext = filterIndex == 1 ? QStringLiteral(".BMP") : QStringLiteral(".JPG");
    QString base = info.completeBaseName();
    if (base.isEmpty())
        base = info.fileName();
    return {info.dir().filePath(base + ext), filterIndex - 1};
}

}  // namespace vx::codecs
