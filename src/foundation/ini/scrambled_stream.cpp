/*
 * Packs settings content into the scrambled container and unpacks it. Encoding compresses first
 * and maps the bytes afterwards, so decoding undoes the map before it inflates. readScrambledFile
 * puts the file handling around decryptStream: damaged content is moved aside, logged, reported
 * and marked Refused. decryptFileToStream is the same read with the status dropped.
 */
#include "foundation/ini/scrambled_stream.h"

#include "foundation/app/debug_log.h"
#include "foundation/app/file_io.h"
#include "foundation/app/refused_files.h"
#include "foundation/config/code_map.h"
#include "foundation/ini/ini_file.h"
#include "foundation/util/zlib_stream.h"

#include <QtEndian>

namespace vx {

std::optional<QByteArray> encryptStream(QByteArrayView source) {
    // Matches the default limit of decryptStream, which would refuse anything larger.
    if (source.size() > kMaxScrambledContent)
        return std::nullopt;
    const auto compressed = zlibCompress(source, 9);
    if (!compressed)
        return std::nullopt;
    QByteArray out(4, Qt::Uninitialized);
    // The byte order is fixed, so the mark is 0C D2 8A 36 on every host. It stays outside the code
    // map because isEncryptedStream compares it unmapped.
    qToLittleEndian(kScrambledMagic, out.data());
    out.append(settingsCodeMap().encode(*compressed));
    return out;
}

bool encryptStreamToFile(QByteArrayView source, const QString& fileName) {
    const auto container = encryptStream(source);
    return container && writeFileAtomic(fileName, *container, FileAccess::OwnerOnly);
}

bool isEncryptedStream(QByteArrayView stream) {
    // The size test comes first to keep the four-byte read within the data; a bare mark with
    // nothing behind it counts as plain.
    return stream.size() > 4 && qFromLittleEndian<std::uint32_t>(stream.data()) == kScrambledMagic;
}

std::optional<QByteArray> decryptStream(QByteArrayView source, bool allowPlain,
                                        qint64 maxContent) {
    if (!isEncryptedStream(source)) {
        if (allowPlain && source.size() <= maxContent)
            return source.toByteArray();
        return std::nullopt;
    }
    return zlibInflate(settingsCodeMap().decode(source.sliced(4)), maxContent);
}

ScrambledFileRead readScrambledFile(const QString& fileName, bool allowPlain, qint64 maxBytes) {
    ScrambledFileRead r;
    const SettingsFileRead file = readSettingsFile(fileName, maxBytes);
    r.status = file.status;
    r.keptAs = file.keptAs;
    r.why = file.why;
    if (!file.ok())
        return r;
    // `maxBytes` bounds the file and also the inflated content, so a small container that unpacks
    // to more than that is refused too.
    r.content = decryptStream(file.bytes, allowPlain, maxBytes);
    const bool encrypted = isEncryptedStream(file.bytes);
    // A plain file must be text: an empty one (the console never writes one; a write cut
    // short leaves it) or one holding binary bytes (junk, or a container cut within its
    // mark) is damaged as an undecodable container is.
    if (r.content && !encrypted && !isSettingsText(*r.content, false)) {
        r.content.reset();
        debugLog(QStringLiteral("File"),
                 QStringLiteral("%1 is neither a scrambled file nor settings text; not read")
                     .arg(fileName));
        r.keptAs = keepDamagedFileAside(fileName);
        refusedFileNotices().add({fileName, r.keptAs, maxBytes});
        r.status = SettingsFileRead::Status::Refused;
        return r;
    }
    if (!r.content && encrypted) {
        // Read whole, and the container does not decode: damaged, never written over.
        debugLog(QStringLiteral("File"),
                 QStringLiteral("%1 is a scrambled file that does not decode; not read").arg(fileName));
        r.keptAs = keepDamagedFileAside(fileName);
        refusedFileNotices().add({fileName, r.keptAs, maxBytes});
        r.status = SettingsFileRead::Status::Refused;
    }
    // Plain content met without `allowPlain` passes both checks above: the status stays Ok, the
    // content is nullopt and the file remains in place. Callers must therefore test the content as
    // well.
    return r;
}

std::optional<QByteArray> decryptFileToStream(const QString& fileName, bool allowPlain,
                                              qint64 maxBytes) {
    return readScrambledFile(fileName, allowPlain, maxBytes).content;
}

}  // namespace vx
