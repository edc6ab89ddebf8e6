#include "foundation/ini/scrambled_stream.h"

#include "foundation/app/debug_log.h"
#include "foundation/app/file_io.h"
#include "foundation/config/code_map.h"
#include "foundation/util/zlib_stream.h"

#include <QFileInfo>
#include <QtEndian>

namespace vx {

std::optional<QByteArray> encryptStream(QByteArrayView source) {
    if (source.size() > kMaxScrambledContent)
        return std::nullopt;
    const auto compressed = zlibCompress(source, 9);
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
    return zlibInflate(settingsCodeMap().decode(source.sliced(4)), kMaxScrambledContent);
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
