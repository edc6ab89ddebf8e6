/*
 * Reads the head of a firmware file, decides whether it may be sent, and places a copy in the
 * folder that is served. The two checks share readFirmwareHead: one works on bytes in memory, the
 * other opens a file and also compares its box kind. publishFirmware does not run these checks
 * itself, so a caller runs checkFirmwareFile first. Its result then supplies the name, size and
 * CRC an upgrade request carries.
 */
#include "extender/firmware.h"

#include "extender/extender_texts.h"
#include "foundation/app/data_root.h"
#include "foundation/app/debug_log.h"
#include "foundation/app/file_io.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>
#include <zlib.h>

namespace vx::extender {
namespace {

// A file that ends before the field gives a short or empty text, since mid() stops at the end of
// the data. NUL padding counts as a control character and is trimmed.
QString headText(const QByteArray& data, int offset) {
    QString text;
    for (const char c : data.mid(offset, 32))
        text.append(QChar(uchar(c)));
    // Blanks and control characters off both ends.
    qsizetype from = 0, to = text.size();
    while (from < to && text.at(from).unicode() <= 32)
        ++from;
    while (to > from && text.at(to - 1).unicode() <= 32)
        --to;
    return text.mid(from, to - from);
}

}  // namespace

FirmwareHead readFirmwareHead(const QByteArray& data) {
    FirmwareHead h;
    if (data.size() < 4)
        return h;
    const quint32 magic = qFromLittleEndian<quint32>(data.constData());
    // 0x20005000 AND the mask gives 0x20000000 and passes; 0x20020000 keeps its bit 17 and is
    // refused.
    if ((magic & 0x2FFE0000u) != 0x20000000u)
        return h;
    h.valid = true;
    h.version = headText(data, 1024);
    h.deviceKind = headText(data, 1056);
    return h;
}

bool isOfferableFirmware(const QByteArray& data) {
    return data.size() <= kMaxFirmwareSize && readFirmwareHead(data).valid;
}

// Size is tested before reading, so an oversized file is never loaded; `head` must not be null.
FirmwareCheck checkFirmwareFile(const QString& path, const QString& kind, FirmwareHead* head) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return FirmwareCheck::Unreadable;
    if (f.size() > kMaxFirmwareSize)
        return FirmwareCheck::TooLarge;
    *head = readFirmwareHead(f.readAll());
    if (!head->valid)
        return FirmwareCheck::NotFirmware;
    if (head->deviceKind.toUpper() != kind.toUpper())
        return FirmwareCheck::WrongKind;
    return FirmwareCheck::Ok;
}

QString crc32Hex(const QByteArray& data) {
    const uLong crc = ::crc32(0L, reinterpret_cast<const Bytef*>(data.constData()), uInt(data.size()));
    return QStringLiteral("%1").arg(quint32(crc), 8, 16, QChar(u'0')).toUpper();
}

// Callers go by `path`: after a size mismatch it is empty although size and crc are filled.
PublishedFirmware publishFirmware(const QString& file, const QString& folder, const QDate& today) {
    PublishedFirmware out;
    const QFileInfo source(file);
    out.name = source.fileName();
    if (!isBareName(out.name) || !QDir().mkpath(folder)) {
        out.error = kmText("sFileCopyErr");
        return out;
    }
    // Clean-up first, in this thread: it can never remove the copy made below.
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info(path);
        debugLog(QStringLiteral("tftp"), QStringLiteral("Old File ::: %1 %2")
                                             .arg(path, info.lastModified().toString(Qt::ISODate)));
        // Skipping the name also keeps the source alive when it already lies in this folder.
        if (info.lastModified().date() >= today || info.fileName() == out.name)
            continue;
        debugLog(QStringLiteral("tftp"), QStringLiteral("delete Old File ::: ") + path);
        if (!QFile::remove(path))
            debugLog(QStringLiteral("tftp"), QStringLiteral("Old File delete fail."));
    }
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly)) {
        out.error = kmText("sFileCopyErr");
        return out;
    }
    const QByteArray data = in.readAll();
    const QString target = QDir(folder).filePath(out.name);
    if (!writeFileAtomic(target, data)) {
        out.error = kmText("sFileCopyErr");
        return out;
    }
    out.path = target;
    out.size = QFileInfo(target).size();
    out.crc = crc32Hex(data);
    // The size is read back from the disk, the CRC comes from the bytes in memory.
    if (out.size != data.size()) {
        out.path.clear();
        out.error = kmText("sFileCopyErr");
    }
    return out;
}

QString upgradeDateText(const QDate& date) {
    return date.toString(QStringLiteral("yyMMdd"));
}

}  // namespace vx::extender
