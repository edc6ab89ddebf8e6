/*
 * Converts between strings and the bytes of fixed-size text fields. Writing encodes the text and
 * cuts it to the field's limit; reading takes what stands before the first NUL and decodes it. The
 * GBK writer and the GBK reader that takes a limit share one prefix scan, so both cut at the same
 * place.
 */
#include "foundation/text/fixed_text.h"

#include "foundation/text/gbk_codec.h"

namespace vx {

namespace {

// How many leading bytes of GBK text are whole characters within maxBytes.
qsizetype wholeGbkPrefix(QByteArrayView bytes, qsizetype maxBytes) {
    qsizetype end = 0;
    while (end < bytes.size()) {
        const auto b = static_cast<unsigned char>(bytes[end]);
        // A byte from 0x81 to 0xFE takes the next one with it: two double-byte characters with
        // maxBytes 3 give 2, not 3. Such a byte at the very end counts alone.
        const qsizetype len = (b >= 0x81 && b <= 0xFE && end + 1 < bytes.size()) ? 2 : 1;
        if (end + len > maxBytes)
            break;
        end += len;
    }
    return end;
}

QByteArrayView beforeNul(QByteArrayView field) {
    const qsizetype nul = field.indexOf('\0');
    return nul < 0 ? field : field.first(nul);
}

}  // namespace

QByteArray gbkFieldBytes(QStringView text, qsizetype maxBytes) {
    QByteArray bytes = gbk::encode(text);
    bytes.truncate(wholeGbkPrefix(bytes, maxBytes));
    return bytes;
}

QString gbkFieldText(QByteArrayView field) {
    return gbk::decode(beforeNul(field));
}

QString gbkFieldText(QByteArrayView field, qsizetype maxBytes) {
    const QByteArrayView text = beforeNul(field);
    return gbk::decode(text.first(wholeGbkPrefix(text, maxBytes)));
}

QByteArray utf16FieldBytes(QStringView text, qsizetype maxUnits) {
    qsizetype units = std::min(text.size(), maxUnits);
    // A high surrogate kept last would lose its partner, so one surrogate pair with maxUnits 1
    // gives no bytes.
    if (units > 0 && units < text.size() && text[units - 1].isHighSurrogate())
        --units;
    QByteArray out;
    out.reserve(units * 2);
    for (qsizetype i = 0; i < units; ++i) {
        const char16_t u = text[i].unicode();
        out += static_cast<char>(u & 0xFF);
        out += static_cast<char>(u >> 8);
    }
    return out;
}

QString utf16FieldText(QByteArrayView field) {
    QString out;
    for (qsizetype i = 0; i + 1 < field.size(); i += 2) {
        const char16_t u = static_cast<char16_t>(static_cast<unsigned char>(field[i]) |
                                                 (static_cast<unsigned char>(field[i + 1]) << 8));
        if (u == 0)
            break;
        out += QChar(u);
    }
    return out;
}

}  // namespace vx
