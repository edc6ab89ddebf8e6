/*
 * Builds the byte frames of a stream media server's commands and runs each one over a TcpExchange
 * made for that call, so no socket outlives a method. The helper's methods hand their frames to
 * statusExchange when a status byte is awaited and to sendOnly when nothing is read back, while
 * queryChannelInfo reads a length-prefixed answer itself. A failure leaves its reason in
 * lastError_, which a later success does not clear. The channel block reaches the caller raw, and
 * parseStrmChannelInfo turns it into fields.
 */
#include "codecs/media/strm_media_server.h"

#include "codecs/boxes/box_texts.h"
#include "codecs/media/tcp_exchange.h"

namespace vx::codecs {
namespace {

QByteArray header(quint8 cls, quint8 command, quint32 length) {
    QByteArray f(8, '\0');
    f[0] = char(0xFF);
    f[1] = char(0x05);
    f[2] = char(cls);
    f[3] = char(command);
    f[4] = char(length >> 24);
    f[5] = char(length >> 16);
    f[6] = char(length >> 8);
    f[7] = char(length);
    return f;
}

QByteArray withBytes(quint8 cls, quint8 command, std::initializer_list<int> payload) {
    QByteArray f = header(cls, command, quint32(payload.size()));
    for (int b : payload)
        f.append(char(b));
    return f;
}

// The quint8 casts keep bytes from 0x80 up from being sign-extended: bytes 80 07 give 0x0780,
// 1920. The caller must know that at + 1 lies inside the array.
int le16(const QByteArray& d, int at) {
    return quint8(d.at(at)) | (quint8(d.at(at + 1)) << 8);
}

}  // namespace

// 0 and 1 both give 0, 5 gives 4, and 8 or more gives 7; a negative value passes through
// unchanged.
int strmChannelIndex(int serverOutput) {
    const int index = serverOutput > 0 ? serverOutput - 1 : serverOutput;
    return std::min(index, 7);
}

QByteArray openStreamFrame(const OpenStreamRequest& r) {
    // The payload is zero-filled first so that each field can be written at its fixed offset: 8
    // bytes of header, 8 of numbers, then 64 + 16 + 16 of text make 112.
    QByteArray f = header(0x00, 0x00, 104);
    f.append(QByteArray(104, '\0'));
    // Numbers go out high byte first here, unlike the low-first fields of the channel block: port
    // 8000 becomes 1F 40.
    f[8] = char(r.factoryId >> 8);
    f[9] = char(r.factoryId);
    f[10] = char(r.channel);
    f[11] = char(r.window);
    f[12] = char(r.sourceChannel);
    f[13] = char(r.sourceSubChannel);
    f[14] = char(r.sdkPort >> 8);
    f[15] = char(r.sdkPort);
    // fixedLowBytes returns exactly the width asked for, so each replace keeps the later offsets
    // where they are. A text that fills its width has no zero after it.
    f.replace(16, 64, fixedLowBytes(r.address, 64));
    f.replace(80, 16, fixedLowBytes(r.userName, 16));
    f.replace(96, 16, fixedLowBytes(r.password, 16));
    return f;
}

QByteArray channelModeFrame(int channel, int mode) {
    return withBytes(0x00, 0x02, {channel, mode});
}

QByteArray ptzFrame(int channel, int window, int code, int speed) {
    return withBytes(0x00, 0x10, {channel, window, code, speed});
}

QByteArray playbackFrame(int channel, int window, int action) {
    return withBytes(0x00, 0x20, {channel, window, action, 0});
}

QByteArray channelQueryFrame(int channelNumber) {
    // Callers count channels from 1 and the frame counts from 0.
    return withBytes(0x01, 0x02, {channelNumber - 1});
}

StrmChannelInfo parseStrmChannelInfo(const QByteArray& block) {
    StrmChannelInfo info;
    // A short block gives the default values, so the fixed offsets below stay in range.
    if (block.size() < kStrmChannelBlockSize)
        return info;
    info.mode = le16(block, 2);
    info.width = le16(block, 4);
    info.height = le16(block, 6);
    for (int k = 0; k < 9; ++k) {
        // A window record is 56 bytes, 48 of address and four 16-bit fields. The last one (k = 8)
        // starts at 456 and ends at 512, the block size.
        const int at = 8 + 56 * k;
        StrmChannelWindow& w = info.windows[size_t(k)];
        const QByteArray ip = block.mid(at, 48);
        const qsizetype end = ip.indexOf('\0');
        w.sourceIp = QString::fromLatin1(end < 0 ? ip : ip.left(end));
        w.channel = le16(block, at + 48);
        w.subChannel = le16(block, at + 50);
        w.port = le16(block, at + 52);
        w.inUse = le16(block, at + 54) == 1;
    }
    return info;
}

int StrmMediaServerHelper::statusExchange(const QByteArray& frame) {
    TcpExchange x(host, port, timeoutMs, stop);
    QByteArray answer;
    const bool written = x.connectAndWrite(frame);
    // Eight bytes of header and the status byte after them; the header is not looked at.
    if (written)
        answer = x.readExact(9);
    if (x.failed()) {
        lastError_ = x.error();
        const bool stopped = stop && stop->load();
        // A stop counts as a local failure even when the frame was already written.
        return written && !stopped ? kUnanswered : kLocalFailure;
    }
    // Read as signed, so 0xFF is -1 and no status can reach kUnanswered.
    return qint8(answer.at(8));
}

bool StrmMediaServerHelper::sendOnly(const QByteArray& frame) {
    TcpExchange x(host, port, timeoutMs, stop);
    if (!x.connectAndWrite(frame)) {
        lastError_ = x.error();
        return false;
    }
    return true;
}

int StrmMediaServerHelper::openStream(const OpenStreamRequest& request) {
    return statusExchange(openStreamFrame(request));
}

void StrmMediaServerHelper::setChannelMode(int channel, int mode) {
    sendOnly(channelModeFrame(channel, mode));
}

void StrmMediaServerHelper::ptzControl(int channel, int window, int code, int speed) {
    sendOnly(ptzFrame(channel, window, code, speed));
}

int StrmMediaServerHelper::playbackControl(int channel, int window, int action) {
    return statusExchange(playbackFrame(channel, window, action));
}

bool StrmMediaServerHelper::queryChannelInfo(int channelNumber, QByteArray& block) {
    TcpExchange x(host, port, timeoutMs, stop);
    if (!x.connectAndWrite(channelQueryFrame(channelNumber))) {
        lastError_ = x.error();
        return false;
    }
    const QByteArray head = x.readExact(8);
    if (x.failed()) {
        lastError_ = x.error();
        return false;
    }
    // The length covers the two bytes skipped below and the block, hence the lower bound of 514.
    const quint32 length = bigEndian32(head, 4);
    // The length comes from the peer: bounded before anything is read on its word.
    if (length < 2 + kStrmChannelBlockSize || length > kMaxChannelAnswer) {
        lastError_ = boxText("SStrmChannelAnswerSize", {qint64(length)});
        return false;
    }
    x.readExact(2);
    const QByteArray body = x.readExact(length - 2);
    // One test covers both reads, as readExact returns at once after a failure.
    if (x.failed()) {
        lastError_ = x.error();
        return false;
    }
    block = body.left(kStrmChannelBlockSize);
    return true;
}

}  // namespace vx::codecs
