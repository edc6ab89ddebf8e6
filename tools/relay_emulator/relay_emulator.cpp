/*
 * Splits incoming TCP bytes into 8-byte frames, lets RelayState decide on a reply, and logs both
 * directions. The port states belong to the emulator, not to a connection, so clients see each
 * other's switching, while partial frames are buffered per socket.
 */
#include "relay_emulator/relay_emulator.h"

#include "emulator_links/emulator_links.h"

#include <QTcpSocket>

namespace vx::emu {

// Port 1 is the lowest bit: with port 1 off and the others on the byte is 0xFE.
quint8 RelayState::stateByte() const {
    quint8 b = 0;
    for (int i = 0; i < 8; ++i)
        if (on[size_t(i)])
            b |= quint8(1u << i);
    return b;
}

QByteArray RelayState::handle(const QByteArray& f) {
    if (f.size() != 8 || !f.startsWith("CST") || quint8(f[7]) != 0xAA)
        return {};
    const quint8 cmd = quint8(f[6]);
    const quint8 addr = quint8(f[3]);
    const int port = quint8(f[5]);
    // FB asks for the address, so it is answered whatever address the frame carries.
    if (cmd != 0xFB && addr != address)
        return {};
    if ((cmd == 0xF0 || cmd == 0xF1) && (port < 1 || port > 8))
        return {};
    // Switching comes before the fault checks, so a silent relay still changes its ports.
    if (cmd == 0xF0 || cmd == 0xF1)
        on[size_t(port - 1)] = cmd == 0xF0;
    else if (cmd != 0xFA && cmd != 0xFB)
        return {};
    if (faults.silent)
        return {};
    const QByteArray ok = faults.lowerCaseOk ? "ok" : "OK";
    if (faults.shortReplies)
        return ok;
    // Address 1 with all ports on answers 43 53 54 01 FF 4F 4B AA.
    QByteArray r("CST");
    r.append(char(address)).append(char(stateByte())).append(ok).append(char(0xAA));
    return r;
}

RelayEmulator::RelayEmulator(QObject* parent) : QObject(parent) {}

RelayEmulator::~RelayEmulator() = default;

bool RelayEmulator::start(const QHostAddress& address, quint16 port, QString* error) {
    tcp_ = new emulinks::TcpPort(this);
    // The handlers below take their own copy of this lambda, since they run after start() has
    // returned.
    auto say = [this](const QString& line) {
        log << line;
        if (onLog)
            onLog(line);
    };
    tcp_->connected = [say](QTcpSocket*, const QString& peer) { say(QStringLiteral("connect ") + peer); };
    tcp_->closed = [this, say](QTcpSocket* s) {
        buffers_.remove(s);
        say(QStringLiteral("disconnect"));
    };
    tcp_->received = [this, say](QTcpSocket* s, const QByteArray& bytes) {
        QByteArray& buffer = buffers_[s];
        buffer += bytes;
        // TCP keeps no frame borders: 12 bytes give one frame and leave 4 waiting for the next
        // read.
        while (buffer.size() >= 8) {
            const QByteArray frame = buffer.left(8);
            buffer.remove(0, 8);
            say(QStringLiteral("<- ") + QString::fromLatin1(frame.toHex()));
            const QByteArray reply = state_.handle(frame);
            if (reply.isEmpty()) {
                say(QStringLiteral("   (no reply)"));
                continue;
            }
            s->write(reply);
            say(QStringLiteral("-> ") + QString::fromLatin1(reply.toHex()) +
                QStringLiteral(" ports ") + QString::number(state_.stateByte(), 2).rightJustified(8, u'0'));
        }
    };
    return tcp_->listen(address, port, error);
}

quint16 RelayEmulator::port() const {
    return tcp_ ? tcp_->port() : 0;
}

}  // namespace vx::emu
