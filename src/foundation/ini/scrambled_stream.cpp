#include "foundation/ini/scrambled_stream.h"

#include "foundation/app/debug_log.h"
#include "foundation/app/file_io.h"
#include "foundation/config/code_map.h"

#include <zlib.h>
#include <QFileInfo>
#include <QtEndian>

namespace vx {
namespace {

std::optional<QByteArray> compress(QByteArrayView source) {
    uLongf size = compressBound(static_cast<uLong>(source.size()));
    QByteArray out(static_cast<qsizetype>(size), Qt::Uninitialized);
    const int rc = compress2(reinterpret_cast<Bytef*>(out.data()), &size,
                             reinterpret_cast<const Bytef*>(source.data()),
                             static_cast<uLong>(source.size()), Z_BEST_COMPRESSION);
    if (rc != Z_OK)
        return std::nullopt;
    out.truncate(static_cast<qsizetype>(size));
    return out;
}

// Inflates one complete zlib stream; a stream without its end (truncated) fails.
std::optional<QByteArray> inflateAll(QByteArrayView compressed) {
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK)
        return std::nullopt;
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
    zs.avail_in = static_cast<uInt>(compressed.size());
    QByteArray out;
    char chunk[4096];
    int rc = Z_OK;
    while (rc == Z_OK) {
        zs.next_out = reinterpret_cast<Bytef*>(chunk);
        zs.avail_out = sizeof chunk;
        rc = inflate(&zs, Z_NO_FLUSH);
        const qsizetype produced = static_cast<qsizetype>(sizeof chunk - zs.avail_out);
        if (out.size() + produced > kMaxScrambledContent) {
            rc = Z_MEM_ERROR;
            break;
        }
        out.append(chunk, produced);
        // Z_BUF_ERROR with fresh output space: the input ended before the stream's end.
    }
    inflateEnd(&zs);
    if (rc != Z_STREAM_END)
        return std::nullopt;
    return out;
}

}  // namespace

std::optional<QByteArray> encryptStream(QByteArrayView source) {
    if (source.size() > kMaxScrambledContent)
        return std::nullopt;
    const auto compressed = compress(source);
    if (!compressed)
        return std::nullopt;
    QByteArray out(4, Qt::Uninitialized);
    qToLittleEndian(kScrambledMagic, out.data());
    out.append(settingsCodeMap().encode(*compressed));
    return out;
}

bool encryptStreamToFile(QByteArrayView source, const QString& fileName) {
    const auto container = encryptStream(source);
    return container && writeFileAtomic(fileName, *container);
}

bool isEncryptedStream(QByteArrayView stream) {
    return stream.size() > 4 && qFromLittleEndian<std::uint32_t>(stream.data()) == kScrambledMagic;
}

std::optional<QByteArray> decryptStream(QByteArrayView source, bool allowPlain) {
    if (!isEncryptedStream(source)) {
        if (allowPlain)
            return source.toByteArray();
        return std::nullopt;
    }
    return inflateAll(settingsCodeMap().decode(source.sliced(4)));
}

std::optional<QByteArray> decryptFileToStream(const QString& fileName, bool allowPlain) {
    const auto bytes = readWholeFile(fileName, kMaxScrambledFile);
    if (!bytes) {
        const QFileInfo info(fileName);
        if (info.isFile() && info.size() > kMaxScrambledFile) {
            debugLog(QStringLiteral("Scrambled"),
                     QStringLiteral("%1 is too large to be a settings file; moving it aside")
                         .arg(fileName));
            keepDamagedFileAside(fileName);
        }
        return std::nullopt;
    }
    auto content = decryptStream(*bytes, allowPlain);
    if (!content && isEncryptedStream(*bytes)) {
        debugLog(QStringLiteral("Scrambled"),
                 QStringLiteral("%1 does not decode; moving it aside").arg(fileName));
        keepDamagedFileAside(fileName);
    }
    return content;
}

}  // namespace vx
