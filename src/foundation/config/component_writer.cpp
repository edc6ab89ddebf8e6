/*
 * Appends tagged values to one growing byte buffer in the forms ComponentReader decodes.
 * Multi-byte numbers are converted to little-endian first, whatever the host's order. Nothing
 * checks the sequence of calls: the caller must put names, values and list ends in stream order,
 * then take the buffer.
 */
#include "foundation/config/component_writer.h"

#include "foundation/delphi/extended_float.h"

#include <QtEndian>
#include <limits>

namespace vx {

void ComponentWriter::writeInt32(std::int32_t v) {
    char buf[4];
    qToLittleEndian(v, buf);
    out_.append(buf, 4);
}

void ComponentWriter::writeShortString(QStringView text) {
    QByteArray utf8 = text.toUtf8();
    if (utf8.size() > 255) {
        // Cut at a character boundary, so the text stays valid UTF-8.
        qsizetype n = 255;
        // utf8[n] is the first byte to be dropped; while it is a continuation byte, the cut would
        // split a character. A three-byte character starting at index 254 moves n from 255 to 254,
        // so 254 bytes are kept.
        while (n > 0 && (static_cast<unsigned char>(utf8[n]) & 0xC0) == 0x80)
            --n;
        utf8.truncate(n);
    }
    writeByte(static_cast<std::uint8_t>(utf8.size()));
    out_.append(utf8);
}

void ComponentWriter::writeInteger(qint64 value) {
    // The ranges are tried from the narrowest up: 127 takes vaInt8, 128 takes vaInt16 and 40000
    // takes vaInt32.
    if (value >= -128 && value <= 127) {
        writeTag(ValueTag::vaInt8);
        writeByte(static_cast<std::uint8_t>(static_cast<std::int8_t>(value)));
    } else if (value >= -32768 && value <= 32767) {
        writeTag(ValueTag::vaInt16);
        char buf[2];
        qToLittleEndian(static_cast<std::int16_t>(value), buf);
        out_.append(buf, 2);
    } else if (value >= std::numeric_limits<std::int32_t>::min() &&
               value <= std::numeric_limits<std::int32_t>::max()) {
        writeTag(ValueTag::vaInt32);
        writeInt32(static_cast<std::int32_t>(value));
    } else {
        writeTag(ValueTag::vaInt64);
        char buf[8];
        qToLittleEndian(static_cast<std::int64_t>(value), buf);
        out_.append(buf, 8);
    }
}

void ComponentWriter::writeExtended(double value) {
    writeTag(ValueTag::vaExtended);
    const Extended80 e = doubleToExtended(value);
    out_.append(reinterpret_cast<const char*>(e.data()), static_cast<qsizetype>(e.size()));
}

void ComponentWriter::writeText(QStringView text) {
    // The UTF-8 form when it is shorter than twice the UTF-16 code units: 7-bit text as
    // vaString (up to 255 bytes) or vaLString, other text as vaUTF8String. Else UTF-16.
    // Empty text is an empty vaString.
    const QByteArray utf8 = text.toUtf8();
    // Empty text needs its own test because 0 < 0 is false. One three-byte character against a
    // single code unit gives 3 < 2, so it goes out as UTF-16; with three ASCII letters in front it
    // is 6 < 8 and stays UTF-8.
    if (text.isEmpty() || utf8.size() < 2 * text.size()) {
        bool sevenBit = true;
        for (char c : utf8) {
            if (static_cast<unsigned char>(c) >= 0x80) {
                sevenBit = false;
                break;
            }
        }
        if (sevenBit && utf8.size() <= 255) {
            writeTag(ValueTag::vaString);
            writeByte(static_cast<std::uint8_t>(utf8.size()));
        } else {
            // 7-bit text gets here only when it is too long for a one-byte length; other text gets
            // here at any length.
            writeTag(sevenBit ? ValueTag::vaLString : ValueTag::vaUTF8String);
            writeInt32(static_cast<std::int32_t>(utf8.size()));
        }
        out_.append(utf8);
        return;
    }
    writeTag(ValueTag::vaWString);
    // Counts code units, not bytes, to match readLength(2) in the reader.
    writeInt32(static_cast<std::int32_t>(text.size()));
    for (QChar c : text) {
        char buf[2];
        qToLittleEndian(c.unicode(), buf);
        out_.append(buf, 2);
    }
}

void ComponentWriter::writeIdent(QStringView name) {
    writeTag(ValueTag::vaIdent);
    writeShortString(name);
}

void ComponentWriter::writeSet(const QStringList& members) {
    writeTag(ValueTag::vaSet);
    // An empty member would write a zero length byte, which the reader takes as the end of the
    // set.
    for (const QString& m : members)
        writeShortString(m);
    writeByte(0);
}

void ComponentWriter::writeBinary(QByteArrayView data) {
    writeTag(ValueTag::vaBinary);
    // The length field is a signed 32-bit number, so data must stay below 2 GiB.
    writeInt32(static_cast<std::int32_t>(data.size()));
    out_.append(data);
}

}  // namespace vx
