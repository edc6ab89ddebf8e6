/*
 * Answers a binary request protocol on two TCP ports from one state that the owner can read and
 * replace. Bytes collect per socket in pending_, onData cuts them into frames by the length in the
 * header, and answer() logs each frame, updates state_ and builds the reply. Both ports run
 * through the same code, so either one accepts every command. The mutex guards state_ and the log.
 */
#include "media_server_emulator/media_server_emulator.h"

#include <QTcpServer>
#include <QTcpSocket>

namespace vx::mediaemu {
namespace {

// High byte first. The cast to quint8 keeps bytes from 0x80 up from being sign-extended into the
// higher bits. The caller makes sure that four bytes are there.
quint32 be32(const QByteArray& d, int at) {
    return (quint32(quint8(d.at(at))) << 24) | (quint32(quint8(d.at(at + 1))) << 16) |
           (quint32(quint8(d.at(at + 2))) << 8) | quint32(quint8(d.at(at + 3)));
}

// The length counts only the bytes after these eight, high byte first: a one-byte body has length
// 1 and makes nine bytes in all.
QByteArray header(quint8 a, quint8 b, quint8 cls, quint8 cmd, quint32 length) {
    QByteArray h(8, '\0');
    h[0] = char(a);
    h[1] = char(b);
    h[2] = char(cls);
    h[3] = char(cmd);
    h[4] = char(length >> 24);
    h[5] = char(length >> 16);
    h[6] = char(length >> 8);
    h[7] = char(length);
    return h;
}

// Low byte first, the reverse of the header: 1920 (0x0780) is stored as 80 07.
void le16(QByteArray& d, int at, int v) {
    d[at] = char(v & 0xff);
    d[at + 1] = char((v >> 8) & 0xff);
}

// Bytes a frame holds in all, once its header is in; 0 while the header is incomplete.
qint64 frameSize(const QByteArray& buffer) {
    if (buffer.size() < 8)
        return 0;
    // Added in 64 bits, so the largest length field cannot wrap round to a small size.
    return 8 + qint64(be32(buffer, 4));
}

}  // namespace

MediaServerEmulator::MediaServerEmulator(QObject* parent) : QObject(parent) {}

MediaServerEmulator::~MediaServerEmulator() = default;

bool MediaServerEmulator::listen(const QHostAddress& address, quint16 commandPort,
                                 quint16 mcuPort) {
    command_ = new QTcpServer(this);
    mcu_ = new QTcpServer(this);
    for (QTcpServer* s : {command_, mcu_})
        connect(s, &QTcpServer::newConnection, this, [this, s] { onConnection(s); });
    // Must come before listen(), which is when the backlog takes effect.
    command_->setListenBacklogSize(listenBacklog);
    // When the command port fails, the MCU port is not tried.
    return command_->listen(address, commandPort) && mcu_->listen(address, mcuPort);
}

// Affects the command port only, and does nothing before listen(). While paused the port stays
// open, so new connections wait in the system's backlog.
void MediaServerEmulator::setAccepting(bool accepting) {
    if (!command_)
        return;
    if (accepting)
        command_->resumeAccepting();
    else
        command_->pauseAccepting();
}

quint16 MediaServerEmulator::commandPort() const {
    return command_ ? command_->serverPort() : 0;
}

quint16 MediaServerEmulator::mcuPort() const {
    return mcu_ ? mcu_->serverPort() : 0;
}

MediaServerState MediaServerEmulator::state() const {
    QMutexLocker lock(&mutex_);
    return state_;
}

void MediaServerEmulator::setState(const MediaServerState& state) {
    QMutexLocker lock(&mutex_);
    state_ = state;
}

QStringList MediaServerEmulator::log() const {
    QMutexLocker lock(&mutex_);
    return log_;
}

void MediaServerEmulator::onConnection(QTcpServer* server) {
    // One signal can stand for several waiting connections, so the queue is emptied each time.
    while (QTcpSocket* s = server->nextPendingConnection()) {
        connect(s, &QTcpSocket::readyRead, this, [this, s] { onData(s); });
        connect(s, &QTcpSocket::disconnected, this, [this, s] {
            // The buffer goes with its socket; a later socket at the same address would otherwise
            // start with the old bytes.
            pending_.erase(s);
            s->deleteLater();
        });
    }
}

// A frame may come in pieces or with others behind it. What is incomplete stays in the buffer
// until more bytes arrive.
void MediaServerEmulator::onData(QTcpSocket* socket) {
    QByteArray& buffer = pending_[socket];
    buffer += socket->readAll();
    for (;;) {
        const qint64 size = frameSize(buffer);
        // A body of 4088 bytes just fits into 4096. Above that the whole buffer is dropped at
        // once, without waiting for the announced bytes, and the connection stays open.
        if (size == 0 || buffer.size() < size || size > 4096) {
            if (size > 4096)
                buffer.clear();  // no command is that long
            return;
        }
        const QByteArray frame = buffer.left(size);
        buffer.remove(0, size);
        const QByteArray reply = answer(frame);
        if (!reply.isEmpty())
            socket->write(reply);
    }
}

// Reads state_ without locking, so it must be called with the mutex held, as answer() does.
QByteArray MediaServerEmulator::channelBlock(int channelIndex) const {
    // 8 bytes of head and 56 for each window: nine windows take 8 + 9 * 56 = 512, which fills the
    // block exactly.
    QByteArray block(512, '\0');
    // Clamped to the eight channels, so index 9 reads channel 7.
    const int mode = state_.channelModes[size_t(std::clamp(channelIndex, 0, 7))];
    le16(block, 2, mode);
    le16(block, 4, 1920);
    le16(block, 6, 1080);
    const int windows = mode == 2 ? 4 : mode == 3 ? 9 : (mode == 4 || mode == 5) ? 2 : 1;
    const auto output = state_.opened.find(std::clamp(channelIndex, 0, 7));
    for (int k = 0; k < windows; ++k) {
        const int at = 8 + 56 * k;
        const OpenedStream* s = nullptr;
        if (output != state_.opened.end()) {
            const auto w = output->second.find(k);
            s = w != output->second.end() ? &w->second : nullptr;
        }
        if (s) {
            // Replaces as many bytes as it inserts, at most 48, so the block keeps its size and a
            // shorter address keeps zeros behind it.
            block.replace(at, std::min<int>(48, int(s->address.size())), s->address.left(48));
            le16(block, at + 48, s->channel);
            le16(block, at + 50, s->subChannel);
            le16(block, at + 52, s->sdkPort);
            le16(block, at + 54, 1);
            continue;
        }
        // A window with no opened stream gets made-up values that differ by window: the address
        // ends in 10 + k and the channel is k + 1.
        const QByteArray ip = QByteArrayLiteral("192.168.10.") + QByteArray::number(10 + k);
        block.replace(at, ip.size(), ip);
        le16(block, at + 48, k + 1);
        le16(block, at + 50, 0);
        le16(block, at + 52, 554);
        le16(block, at + 54, k == 0 ? 1 : 0);
    }
    return block;
}

// Takes a whole frame, at least the eight header bytes, so the reads at 1 to 3 are in range; each
// longer command checks its own size.
QByteArray MediaServerEmulator::answer(const QByteArray& frame) {
    QMutexLocker lock(&mutex_);
    log_ << QStringLiteral("<- ") + QString::fromLatin1(frame.toHex(' '));
    QByteArray reply;
    const quint8 family = quint8(frame.at(1));
    const quint8 cls = quint8(frame.at(2));
    const quint8 cmd = quint8(frame.at(3));
    // The frame is already logged here, but it changes no state.
    if (state_.silent)
        return {};
    if (family == 0x05 && cls == 0x00 && (cmd == 0x00 || cmd == 0x20)) {
        if (cmd == 0x00 && frame.size() >= 80) {
            // Noted even when the status makes the open fail; the stream itself is stored only
            // with status 0.
            state_.lastOpenAddress = frame.mid(16, 64);
            if (state_.status == 0) {
                OpenedStream& s = state_.opened[std::clamp(int(quint8(frame.at(10))), 0, 7)]
                                               [std::clamp(int(quint8(frame.at(11))), 0, 8)];
                const QByteArray address = frame.mid(16, 64);
                // The field is 64 bytes; the address ends at its first NUL or fills it all.
                s.address = address.left(address.indexOf('\0') < 0 ? 64 : address.indexOf('\0'));
                s.sdkPort = (quint8(frame.at(14)) << 8) | quint8(frame.at(15));
                s.channel = quint8(frame.at(12));
                s.subChannel = quint8(frame.at(13));
            }
        }
        reply = header(0xFF, 0x05, 0x00, cmd, 1);
        reply.append(char(state_.status));
    } else if (family == 0x05 && cls == 0x00 && cmd == 0x02 && frame.size() >= 10) {
        // Sets the mode without a reply; it shows in the next channel block.
        state_.channelModes[size_t(std::clamp(int(quint8(frame.at(8))), 0, 7))] =
            quint8(frame.at(9));
    } else if (family == 0x05 && cls == 0x01 && cmd == 0x02 && frame.size() >= 9) {
        const QByteArray block = channelBlock(quint8(frame.at(8)));
        // The normal length is 2 + 512 = 514. hugeLength changes only the announced number, while
        // the bytes sent stay the same.
        reply = header(0xFF, 0x05, 0x01, 0x02,
                       state_.hugeLength ? 0x7FFFFFFFu : quint32(2 + block.size()));
        reply.append(QByteArray(2, '\0'));
        reply.append(block);
    } else if (family == 0x04 && cmd == 0x12) {
        QByteArray body;
        // The count comes first, high byte first, then 16 bytes for each entry, so three entries
        // make 50. An empty list is sent as a header with length 0 and no count.
        body.append(char(state_.mcus.size() >> 8));
        body.append(char(state_.mcus.size()));
        for (const QByteArray& m : state_.mcus)
            body.append(m.leftJustified(16, '\0', true));
        reply = header(
            0xFF, 0x04, 0x00, 0x12,
            state_.hugeLength ? 0x7FFFFFFFu : quint32(state_.mcus.isEmpty() ? 0 : body.size()));
        if (!state_.mcus.isEmpty())
            reply.append(body);
    } else if (family == 0x04 && cmd == 0x13 && frame.size() >= 24) {
        state_.mcus.append(frame.mid(8, 16));
    } else if (family == 0x04 && cmd == 0x14 && frame.size() >= 24) {
        // Removes every equal entry, as adding does not look for duplicates. All 16 bytes are
        // compared, padding included.
        state_.mcus.removeAll(frame.mid(8, 16));
    }
    if (!reply.isEmpty())
        log_ << QStringLiteral("-> ") + QString::fromLatin1(reply.toHex(' '));
    return reply;
}

}  // namespace vx::mediaemu
