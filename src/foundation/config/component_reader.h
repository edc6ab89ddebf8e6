#pragma once
// Bounded cursor over the bytes of a component stream. Every read checks the remaining
// bytes first, so a truncated or crafted stream throws ComponentStreamError instead of
// reading past the end or allocating more than the stream holds. Nested lists and
// collections are limited in depth.

#include "foundation/config/value_tag.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <stdexcept>

namespace vx {

class ComponentStreamError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class ComponentReader {
public:
    static constexpr int kMaxDepth = 32;

    explicit ComponentReader(QByteArrayView data) : data_(data) {}

    qsizetype position() const { return pos_; }
    qsizetype remaining() const { return data_.size() - pos_; }
    // The bytes read since `from` (an earlier position()).
    QByteArrayView readSince(qsizetype from) const { return data_.sliced(from, pos_ - from); }

    std::uint8_t peekByte() const;
    std::uint8_t readByte();
    QByteArray readBytes(qint64 count);
    std::int16_t readInt16();
    std::int32_t readInt32();
    std::int64_t readInt64();
    // A 32-bit length or count in front of `unitSize`-byte units; it must fit the rest.
    qint64 readLength(int unitSize = 1);

    // Short string: one length byte, then UTF-8 bytes (names, identifiers, set members).
    QString readShortString();

    ValueTag readTag();
    ValueTag peekTag() const;
    bool atListEnd() const { return peekByte() == 0; }

    // Payloads after a tag that was already read. Each throws when the tag is of another
    // kind; callers check the kind first.
    qint64 readIntegerPayload(ValueTag tag);
    double readFloatPayload(ValueTag tag);  // floating and integer tags
    QString readTextPayload(ValueTag tag);
    QStringList readSetPayload();
    QByteArray readBinaryPayload();

    // A tagged integer (ReadInteger): tag and payload.
    qint64 readIntegerValue();

    // Skips a value whose tag was already read, nested lists and collections included.
    void skipValue(ValueTag tag);

    // Counts one level of nesting for the lifetime of the guard.
    class DepthGuard {
    public:
        explicit DepthGuard(ComponentReader& r);
        ~DepthGuard() { --r_.depth_; }
        DepthGuard(const DepthGuard&) = delete;
        DepthGuard& operator=(const DepthGuard&) = delete;

    private:
        ComponentReader& r_;
    };

private:
    void need(qint64 count) const;
    void skipPropertyList();

    QByteArrayView data_;
    qsizetype pos_ = 0;
    int depth_ = 0;
};

}  // namespace vx
