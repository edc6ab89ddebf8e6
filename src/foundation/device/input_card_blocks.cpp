/*
 * Builds and queues the frames that write card blocks and input settings, and reads a card's
 * record back in pages. Block writers check the length, turn type, length and data into
 * hexadecimal text with cardBlockHex and queue a wipc frame, while the free frame functions build
 * frames without queueing them. The read side gathers pages into one buffer and lets
 * cardRecordFromData bring either layout to 714 bytes. The 16-bit mark at the front of a record
 * ties the halves together: a converted record carries 257, and the 41-byte writers then send the
 * older, shorter block.
 */
#include "foundation/device/input_card_blocks.h"

#include "foundation/device/blocking_read.h"
#include "foundation/text/hex_digits.h"

#include <QtEndian>

namespace vx {

namespace {

constexpr qsizetype kOldHeaderBytes = 32;
constexpr qsizetype kOldSourceBytes = 165;
constexpr qsizetype kOldLayoutBytes = 692;  // the header and four source records
constexpr quint16 kOldLayoutMark = 257;
constexpr quint16 kCurrentLayoutMark = 272;

}  // namespace

QByteArray cardBlockHex(int type, QByteArrayView data) {
    QByteArray block;
    block += char(type);
    // The length goes low byte first, so 312 bytes of data give 38 01 in the text. Only 16 bits
    // fit, which is why the wipc functions refuse data above 65535 before coming here.
    block += char(data.size() & 0xFF);
    block += char((data.size() >> 8) & 0xFF);
    block += data.toByteArray();
    return block.toHex().toUpper();
}

std::optional<QByteArray> cardRecordFromData(QByteArrayView data) {
    const qsizetype n = data.size();
    // Size alone picks the older layout, before the mark is looked at: 692 passes as 32 + 4 * 165,
    // while 714 does not, since 714 - 32 leaves a remainder of 22.
    if (n >= kOldLayoutBytes && (n - kOldHeaderBytes) % kOldSourceBytes == 0) {
        // The zero fill matters: the copies below do not reach bytes 14 to 17 and 25 to 40, so
        // those stay 0 in a converted record.
        QByteArray r(InputCardBlocks::kCardRecordBytes, '\0');
        qToLittleEndian<quint16>(kOldLayoutMark, r.data());
        auto copy = [&](qsizetype from, qsizetype to, qsizetype count) {
            std::copy_n(data.data() + from, count, r.data() + to);
        };
        copy(0, 2, 4);
        copy(4, 6, 4);
        copy(8, 10, 4);
        copy(12, 18, 1);
        copy(13, 19, 3);
        copy(13, 22, 3);
        copy(19, 41, 13);
        // Four source records make 660 bytes, and 54 + 660 ends exactly at 714. Longer data, such
        // as 857 bytes with five records, loses what follows the fourth.
        copy(32, 54, 660);
        return r;
    }
    if (n >= 2 && qFromLittleEndian<quint16>(data.data()) == kCurrentLayoutMark) {
        if (n < InputCardBlocks::kCardRecordBytes)
            return std::nullopt;  // a short record is no record
        return data.first(InputCardBlocks::kCardRecordBytes).toByteArray();
    }
    return std::nullopt;
}

namespace {

FrameBuilder inputParamsBuilder(QByteArrayView record) {
    FrameBuilder b(u"wdc2");
    // Only the first 13 bytes go out, so a longer record is accepted. Both callers check the
    // minimum first, because this loop does not.
    for (int i = 0; i < InputCardBlocks::kInputParamsBytes; ++i)
        b.add(quint8(record[i]));
    return b;
}

}  // namespace

int InputCardBlocks::writeInputParams(QByteArrayView record) {
    if (record.size() < kInputParamsBytes)
        return -1;
    return queueFrame(ch_, inputParamsBuilder(record), 2000);
}

std::optional<QByteArray> inputParamsFrame(QByteArrayView record) {
    if (record.size() < InputCardBlocks::kInputParamsBytes)
        return std::nullopt;
    return inputParamsBuilder(record).build();
}

std::optional<QByteArray> vncParamsFrame(const VncParams& p) {
    FrameBuilder b(u"wdc3");
    for (quint8 v : p.bytes)
        b.add(v);
    b.add(p.value1).add(p.value2);
    return b.build();
}

int InputCardBlocks::writeVNCParams(const VncParams& p) {
    const std::optional<QByteArray> frame = vncParamsFrame(p);
    return frame ? ch_.queueCommand(*frame, kVNCParamsTimeoutMs) : -1;
}

std::optional<QByteArray> inputCardBlockFrame(int channel, int type, QByteArrayView data) {
    if (data.size() > 0xFFFF)
        return std::nullopt;
    // The length field counts bytes, not hexadecimal digits, and includes the type and the two
    // length bytes: 19 bytes of data give 22 here and 44 characters of text.
    return FrameBuilder(u"wipc")
        .add(channel)
        .add(data.size() + 3)
        .addText(QString::fromLatin1(cardBlockHex(type, data)))
        .build();
}

std::optional<QByteArray> inputCardBlock41Frame(int channel, QByteArrayView record) {
    if (record.size() != InputCardBlocks::kBlock41Bytes)
        return std::nullopt;
    // A record marked 257 holds in bytes 2 to 13 what cardRecordFromData took from the first 12
    // bytes of the older header. Those 12 and 7 zeros go out as a 19-byte block, without the mark.
    if (qFromLittleEndian<quint16>(record.data()) == kOldLayoutMark) {
        QByteArray block = record.sliced(2, 12).toByteArray();
        block += QByteArray(7, '\0');
        return inputCardBlockFrame(channel, 1, block);
    }
    return inputCardBlockFrame(channel, 1, record);
}

int InputCardBlocks::writeInputCardBlock(int channel, int type, QByteArrayView data) {
    if (data.size() > 0xFFFF)
        return -1;
    return queueFrame(ch_,
                      FrameBuilder(u"wipc")
                          .add(channel)
                          .add(data.size() + 3)
                          .addText(QString::fromLatin1(cardBlockHex(type, data))),
                      2000);
}

int InputCardBlocks::writeInputCardBlock312(int channel, QByteArrayView record) {
    if (record.size() != kBlock312Bytes)
        return -1;
    return writeInputCardBlock(channel, 3, record);
}

int InputCardBlocks::switchDecoderSource(int channel, int subChannel, QByteArrayView record) {
    if (record.size() != kDecoderSourceBytes)
        return -1;
    // Sub-channel 0 shares block type 3 with the 312-byte write, and the length tells them apart.
    // Others get a type of their own, for example 18 for sub-channel 2.
    return writeInputCardBlock(channel, subChannel != 0 ? 16 + subChannel : 3, record);
}

int InputCardBlocks::writeInputCardBlock41(int channel, QByteArrayView record) {
    if (record.size() != kBlock41Bytes)
        return -1;
    if (qFromLittleEndian<quint16>(record.data()) == kOldLayoutMark) {
        QByteArray block = record.sliced(2, 12).toByteArray();
        block += QByteArray(7, '\0');
        return writeInputCardBlock(channel, 1, block);
    }
    return writeInputCardBlock(channel, 1, record);
}

int InputCardBlocks::writeInputCardArray(int channel, QByteArrayView bytes) {
    return writeInputCardBlock(channel, 8, bytes);
}

int InputCardBlocks::readInputCardParams(int channel, QByteArray& record) {
    // The caller's record is cleared before anything can fail, so after an error it holds 714
    // zeros and not its earlier content.
    record = QByteArray(kCardRecordBytes, '\0');
    const std::optional<QByteArray> frame = FrameBuilder(u"ripc").add(channel).build();
    ExclusiveSession session(ch_, true, kLinkWaitMs);
    if (!frame || !session || !ch_.sendToController(*frame))
        return -1;
    QByteArray data;
    for (;;) {
        // A timeout or an unusable line only leaves the loop; the conversion below then judges
        // whatever has arrived, and data too short for either layout ends as -2.
        const std::optional<QByteArray> line = ch_.readControllerLine(10000);
        if (!line)
            break;
        if (isErrLine(*line))
            return -2;
        const ReplyFields f(*line);
        // For channel 0 a plain OK counts as success without data, and the record stays zeroed.
        if (channel == 0 && f.text(2).compare(u"OK", Qt::CaseInsensitive) == 0)
            return 0;
        if (f.count() < 5)
            break;
        const int total = f.number(2);
        const int page = f.number(3);
        const int n = f.number(4);
        const QString hex = f.text(5);
        if (!f.intact())
            return -2;  // a damaged page: the block is not read
        // A block has fewer pages than bytes; page numbers run 1..total.
        if (n < 0 || hex.size() != 2 * qsizetype(n) || total < 0 || total > kReadBufferBytes ||
            page < 0 || page > total)
            break;
        if (data.size() + n > kReadBufferBytes)
            return -2;                                       // more than the card has to say
        data += hexPairsToBytes(hex.toLatin1(), char(255));  // a pair that is not hex reads as 255
        // A total of 0 passes the range check above, so the division needs this guard. Page 3 of 4
        // reports 75.
        if (total > 0)
            ch_.reportProgress(page * 100 / total);
        if (page == total) {
            ch_.readControllerLine(2000);  // the closing line
            break;
        }
    }
    const std::optional<QByteArray> converted = cardRecordFromData(data);
    if (!converted)
        return -2;
    record = *converted;
    return 0;
}

}  // namespace vx
