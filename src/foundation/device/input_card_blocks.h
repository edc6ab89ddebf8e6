#pragma once
// Configuration blocks of input cards: channel properties, remote-desktop settings, card
// blocks written as hexadecimal text (a type byte, a 16-bit length low byte first, the data),
// and the paged read-back of a decoder card's record. Records of the wrong size are refused
// rather than read past their end.

#include <QByteArray>
#include <QByteArrayView>
#include <array>
#include <optional>

namespace vx {

class ControllerChannel;

// Remote-desktop input settings.
struct VncParams {
    std::array<quint8, 5> bytes{};
    qint32 value1 = 0;
    qint32 value2 = 0;
};

// The controller's reply wait for the remote-desktop settings.
inline constexpr int kVNCParamsTimeoutMs = 2000;

// "<wdc3,b0,b1,b2,b3,b4,value1,value2>".
std::optional<QByteArray> vncParamsFrame(const VncParams& params);

class InputCardBlocks {
public:
    static constexpr int kInputParamsBytes = 13;
    static constexpr int kBlock312Bytes = 312;
    static constexpr int kDecoderSourceBytes = 165;
    static constexpr int kBlock41Bytes = 41;
    static constexpr int kCardRecordBytes = 714;
    // The read-back buffer of the card record.
    static constexpr int kReadBufferBytes = 8197;

    explicit InputCardBlocks(ControllerChannel& channel) : ch_(channel) {}

    // The first 13 bytes of the channel's property record.
    int writeInputParams(QByteArrayView record);
    int writeVNCParams(const VncParams& params);
    // "<wipc,channel,length+3,hex>" with the block's type, length and data; -1 for data
    // longer than 65535 bytes.
    int writeInputCardBlock(int channel, int type, QByteArrayView data);
    int writeInputCardBlock312(int channel, QByteArrayView record);
    int switchDecoderSource(int channel, int subChannel, QByteArrayView record);
    int writeInputCardBlock41(int channel, QByteArrayView record);
    int writeInputCardArray(int channel, QByteArrayView bytes);
    // Reads the decoder card record (714 bytes) page by page, with progress. 0 when read
    // (older layouts converted), -2 when refused or the data is no record, -1 when the link
    // was not taken.
    int readInputCardParams(int channel, QByteArray& record);

private:
    ControllerChannel& ch_;
};

// The frames writeInputParams, writeInputCardBlock and writeInputCardBlock41 queue, for a
// caller that follows the frame's outcome; nothing for data that cannot be written.
std::optional<QByteArray> inputParamsFrame(QByteArrayView record);
std::optional<QByteArray> inputCardBlockFrame(int channel, int type, QByteArrayView data);
std::optional<QByteArray> inputCardBlock41Frame(int channel, QByteArrayView record);

// The hexadecimal text of a card block: type, length (low byte first), data; upper case.
QByteArray cardBlockHex(int type, QByteArrayView data);

// The 714-byte record from card data read back: the older layout (a 32-byte header and
// 165-byte source records, at least 692 bytes) or the current one (starting with the 16-bit
// value 272, at least 714 bytes). Nothing for any other data.
std::optional<QByteArray> cardRecordFromData(QByteArrayView data);

}  // namespace vx
