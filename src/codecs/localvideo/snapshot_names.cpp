/*
 * Makes picture file names, one kind for silent snapshots and one for the save dialog's choice.
 * silentSnapshotFile passes the address through fileNamePart, so that it stays a single name
 * inside the folder. The functions work out names without writing to the disk, and answer an
 * unsupported mode or filter with an empty name.
 */
#include "codecs/localvideo/snapshot_names.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

namespace vx::codecs {

QString fileNamePart(const QString& text) {
    // A character a file name cannot hold separates the parts around it: each run of them
    // becomes one "_", so "rtsp://10.0.0.5:554/live" keeps its parts apart.
    QString out;
    out.reserve(text.size());
    bool separated = false;
    for (const QChar c : text) {
        bool unsafe = c.unicode() < 0x20 || c.unicode() == 0x7F;
        switch (c.unicode()) {
            case '/': case '\\': case ':': case '*': case '?': case '"': case '<': case '>':
            case '|':
                unsafe = true;
                break;
            default:
                break;
        }
        if (unsafe) {
            separated = !out.isEmpty();
            continue;
        }
        if (separated)
            out += QLatin1Char('_');
        separated = false;
        out += c;
    }
    // Both are stripped in one loop because they can alternate: ".:a" is "._a" by now and ends as
    // "a".
    while (out.startsWith(QLatin1Char('.')) || out.startsWith(QLatin1Char('_')))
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
    // A stream's URL names the picture without its user and password.
    QString source = address;
    if (address.contains(QLatin1String("://"))) {
        QUrl url(address);
        if (url.isValid() && !url.userInfo().isEmpty()) {
            url.setUserInfo(QString());
            source = url.toString();
        }
    }
    // The time stops at seconds, so two pictures of one channel within the same second get the
    // same name.
    return dir + QStringLiteral("IPC_") + fileNamePart(source) + QStringLiteral("_Channel_") +
           QString::number(channel) + QLatin1Char('_') +
           when.toString(QStringLiteral("yyyyMMddhhmmss")) + ext;
}

SnapshotTarget snapshotTargetForFilter(const QString& chosen, int filterIndex) {
    if (chosen.isEmpty() || (filterIndex != 1 && filterIndex != 2))
        return {};
    const QFileInfo info(chosen);
    const QString ext = filterIndex == 1 ? QStringLiteral(".BMP") : QStringLiteral(".JPG");
    // Only the last extension is replaced: "gate.east.png" with filter 2 gives "gate.east.JPG" and
    // mode 1. A name like ".png" has an empty base and is kept whole.
    QString base = info.completeBaseName();
    if (base.isEmpty())
        base = info.fileName();
    return {info.dir().filePath(base + ext), filterIndex - 1};
}

}  // namespace vx::codecs
