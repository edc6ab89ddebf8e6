#pragma once
// Builds the bytes of a component stream: tags, short strings and values in the forms the
// stream's writer chooses (the smallest integer tag, the text tag by content, 80-bit floats).

#include "foundation/config/value_tag.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QStringView>

namespace vx {

class ComponentWriter {
public:
    const QByteArray& bytes() const { return out_; }
    QByteArray takeBytes() { return std::move(out_); }

    void writeRaw(QByteArrayView data) { out_.append(data); }
    void writeByte(std::uint8_t b) { out_.append(static_cast<char>(b)); }
    void writeInt32(std::int32_t v);
    void writeTag(ValueTag tag) { writeByte(static_cast<std::uint8_t>(tag)); }
    // One length byte and up to 255 bytes of UTF-8 (longer text is cut at a character).
    void writeShortString(QStringView text);

    void writeListEnd() { writeTag(ValueTag::vaNull); }

    // vaInt8, vaInt16, vaInt32 or vaInt64, the smallest that holds the value.
    void writeInteger(qint64 value);
    void writeBoolean(bool value) { writeTag(value ? ValueTag::vaTrue : ValueTag::vaFalse); }
    void writeExtended(double value);
    // vaString, vaLString, vaUTF8String or vaWString by content (see the .cpp).
    void writeText(QStringView text);
    void writeIdent(QStringView name);
    void writeSet(const QStringList& members);
    void writeBinary(QByteArrayView data);

private:
    QByteArray out_;
};

}  // namespace vx
