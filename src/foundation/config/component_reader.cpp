/*
 * Decodes a component stream through one forward cursor, pos_, over bytes the reader only views,
 * so the buffer must outlive it. Primitive reads check the remaining length before touching the
 * data, and the payload methods are built on them. A caller takes a tag with readTag() and hands
 * it to the payload method of that kind, or to skipValue(), which calls itself and
 * skipPropertyList() for nested values. After an error pos_ is not moved back over the parts
 * already consumed.
 */
#include "foundation/config/component_reader.h"

#include "foundation/delphi/extended_float.h"
#include "foundation/text/gbk_codec.h"

#include <QStringDecoder>
#include <QtEndian>
#include <cstring>

namespace vx {

// The check comes before the increment because a constructor that throws gets no destructor call,
// so nothing would lower depth_ again. With a limit of 32, the 33rd nested guard throws.
ComponentReader::DepthGuard::DepthGuard(ComponentReader& r) : r_(r) {
    if (r_.depth_ >= kMaxDepth)
        throw ComponentStreamError("component stream nested too deeply");
    ++r_.depth_;
}

void ComponentReader::need(qint64 count) const {
    // Compares count with what is left instead of adding it to pos_, so a huge count cannot
    // overflow the sum.
    if (count < 0 || count > remaining())
        throw ComponentStreamError("component stream ends early");
}

std::uint8_t ComponentReader::peekByte() const {
    need(1);
    return static_cast<std::uint8_t>(data_[pos_]);
}

std::uint8_t ComponentReader::readByte() {
    const std::uint8_t b = peekByte();
    ++pos_;
    return b;
}

QByteArray ComponentReader::readBytes(qint64 count) {
    need(count);
    // A deep copy, so the result stays valid when the viewed buffer is gone.
    QByteArray out(data_.data() + pos_, static_cast<qsizetype>(count));
    pos_ += static_cast<qsizetype>(count);
    return out;
}

std::int16_t ComponentReader::readInt16() {
    need(2);
    const auto v = qFromLittleEndian<std::int16_t>(data_.data() + pos_);
    pos_ += 2;
    return v;
}

std::int32_t ComponentReader::readInt32() {
    need(4);
    const auto v = qFromLittleEndian<std::int32_t>(data_.data() + pos_);
    pos_ += 4;
    return v;
}

std::int64_t ComponentReader::readInt64() {
    need(8);
    const auto v = qFromLittleEndian<std::int64_t>(data_.data() + pos_);
    pos_ += 8;
    return v;
}

qint64 ComponentReader::readLength(int unitSize) {
    const qint64 n = readInt32();
    // remaining() is measured after the four length bytes. The division rounds down: with 7 bytes
    // left and 2-byte units, a count of 3 passes and 4 throws.
    if (n < 0 || n > remaining() / unitSize)
        throw ComponentStreamError("length beyond the end of the component stream");
    return n;
}

QString ComponentReader::readShortString() {
    // The length counts UTF-8 bytes, not characters, and is at most 255.
    const int n = readByte();
    need(n);
    const QString s = QString::fromUtf8(data_.data() + pos_, n);
    pos_ += n;
    return s;
}

ValueTag ComponentReader::peekTag() const {
    const std::uint8_t b = peekByte();
    if (b > kLastValueTag)
        throw ComponentStreamError("unknown value tag");
    return static_cast<ValueTag>(b);
}

// The tag is range-checked before the cursor moves, so on an unknown tag pos_ still points at it.
ValueTag ComponentReader::readTag() {
    const ValueTag t = peekTag();
    ++pos_;
    return t;
}

qint64 ComponentReader::readIntegerPayload(ValueTag tag) {
    switch (tag) {
        case ValueTag::vaInt8:
            // The cast to a signed byte comes before widening: 0xFF reads as -1, not 255.
            return static_cast<std::int8_t>(readByte());
        case ValueTag::vaInt16:
            return readInt16();
        case ValueTag::vaInt32:
            return readInt32();
        case ValueTag::vaInt64:
            return readInt64();
        default:
            throw ComponentStreamError("integer value expected");
    }
}

double ComponentReader::readFloatPayload(ValueTag tag) {
    switch (tag) {
        case ValueTag::vaExtended: {
            // The converter gets a bare pointer without a length, so the ten bytes are checked
            // here.
            need(10);
            const double v =
                extendedToDouble(reinterpret_cast<const std::uint8_t*>(data_.data() + pos_));
            pos_ += 10;
            return v;
        }
        case ValueTag::vaSingle: {
            // readInt32() has already settled the byte order; memcpy then takes the same bits as a
            // float, so 0x3F800000 gives 1.0.
            const std::uint32_t bits = static_cast<std::uint32_t>(readInt32());
            float f;
            std::memcpy(&f, &bits, sizeof f);
            return f;
        }
        case ValueTag::vaDouble:
        case ValueTag::vaDate: {
            const std::uint64_t bits = static_cast<std::uint64_t>(readInt64());
            double d;
            std::memcpy(&d, &bits, sizeof d);
            return d;
        }
        case ValueTag::vaCurrency:
            // Stored as an integer count of ten-thousandths: 12345 gives 1.2345.
            return static_cast<double>(readInt64()) / 10000.0;
        default:
            // Whole numbers are accepted where a float is wanted. 64-bit values beyond 2^53 may be
            // rounded.
            if (isIntegerTag(tag))
                return static_cast<double>(readIntegerPayload(tag));
            throw ComponentStreamError("number expected");
    }
}

QString ComponentReader::readTextPayload(ValueTag tag) {
    switch (tag) {
        case ValueTag::vaString: {
            const int n = readByte();
            // Bytes from 0x80 up are read as GBK, here and for vaLString; UTF-8 text has its own
            // tag.
            return gbk::decode(readBytes(n));
        }
        case ValueTag::vaLString:
            return gbk::decode(readBytes(readLength()));
        case ValueTag::vaUTF8String:
            return QString::fromUtf8(readBytes(readLength()));
        case ValueTag::vaWString: {
            // The length counts UTF-16 code units, so 3 means six bytes follow.
            const qint64 units = readLength(2);
            QString s(static_cast<qsizetype>(units), Qt::Uninitialized);
            for (qint64 i = 0; i < units; ++i)
                s[static_cast<qsizetype>(i)] = QChar(static_cast<char16_t>(readInt16()));
            return s;
        }
        default:
            throw ComponentStreamError("text expected");
    }
}

QStringList ComponentReader::readSetPayload() {
    QStringList members;
    for (;;) {
        QString name = readShortString();
        // A zero length byte ends the set, so an empty name can never be a member.
        if (name.isEmpty())
            return members;
        members << std::move(name);
    }
}

QByteArray ComponentReader::readBinaryPayload() {
    return readBytes(readLength());
}

qint64 ComponentReader::readIntegerValue() {
    return readIntegerPayload(readTag());
}

// Recurses through skipValue() but takes no depth guard itself; the caller holds one for the item.
void ComponentReader::skipPropertyList() {
    // Property records up to the list end; used inside skipped collection items.
    while (!atListEnd()) {
        readShortString();
        skipValue(readTag());
    }
    readByte();
}

void ComponentReader::skipValue(ValueTag tag) {
    switch (tag) {
        case ValueTag::vaNull:
        case ValueTag::vaFalse:
        case ValueTag::vaTrue:
        case ValueTag::vaNil:
            return;
        case ValueTag::vaList: {
            DepthGuard guard(*this);
            while (!atListEnd())
                skipValue(readTag());
            // atListEnd() only peeks, so the zero byte that ends the list is consumed here.
            readByte();
            return;
        }
        case ValueTag::vaInt8:
        case ValueTag::vaInt16:
        case ValueTag::vaInt32:
        case ValueTag::vaInt64:
            readIntegerPayload(tag);
            return;
        case ValueTag::vaExtended:
        case ValueTag::vaSingle:
        case ValueTag::vaCurrency:
        case ValueTag::vaDate:
        case ValueTag::vaDouble:
            readFloatPayload(tag);
            return;
        case ValueTag::vaString:
            // The extra 1 is the length byte itself, which is still unread: a length of 5 needs 6
            // bytes and moves the cursor by 6.
            need(peekByte() + 1);
            pos_ += peekByte() + 1;
            return;
        case ValueTag::vaIdent:
            readShortString();
            return;
        case ValueTag::vaSet:
            while (!readShortString().isEmpty()) {
            }
            return;
        case ValueTag::vaBinary:
        case ValueTag::vaLString:
        case ValueTag::vaUTF8String:
            // readLength() moves pos_ past the length field and checks that the payload fits. The
            // right side of += is evaluated first (since C++17), so the payload length is added to
            // the position already moved.
            pos_ += static_cast<qsizetype>(readLength());
            return;
        case ValueTag::vaWString:
            pos_ += static_cast<qsizetype>(readLength(2) * 2);
            return;
        case ValueTag::vaCollection: {
            DepthGuard guard(*this);
            while (!atListEnd()) {
                // An item may have an integer in front of its property list; it is read and
                // dropped.
                if (isIntegerTag(peekTag()))
                    readIntegerValue();
                if (readTag() != ValueTag::vaList)
                    throw ComponentStreamError("collection item expected");
                // The item counts as a second level besides its collection, so from depth 0, 16
                // collections nested through their items use up all 32 levels.
                DepthGuard itemGuard(*this);
                skipPropertyList();
            }
            readByte();
            return;
        }
    }
    // Each case above returns or throws, so only a tag without a case gets here.
    throw ComponentStreamError("unknown value tag");
}

}  // namespace vx
