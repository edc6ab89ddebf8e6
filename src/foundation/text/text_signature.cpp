/*
 * Picks the decoder from the leading signature and decodes only the bytes after it, so a signature
 * alone gives an empty text rather than nullopt.
 */
#include "foundation/text/text_signature.h"

#include <QStringDecoder>

namespace vx {

std::optional<QString> decodeSignedText(const QByteArray& bytes) {
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        return QString::fromUtf8(bytes.mid(3));
    }
    if (bytes.startsWith("\xFF\xFE")) {
        QStringDecoder d(QStringDecoder::Utf16LE);
        return QString(d.decode(bytes.mid(2)));
    }
    if (bytes.startsWith("\xFE\xFF")) {
        QStringDecoder d(QStringDecoder::Utf16BE);
        return QString(d.decode(bytes.mid(2)));
    }
    return std::nullopt;
}

}  // namespace vx
