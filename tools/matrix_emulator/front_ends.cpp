/*
 * Connects three kinds of port, UDP, TCP and pseudo-terminal, to one MatrixEmulatorCore. Each
 * front end passes the bytes it receives to answerBytes() with a Framer, a label for the log and a
 * function that writes back. answerBytes() cuts the bytes into frames, has the core handle each
 * one and sends the answer, late or in two pieces if the core's fault settings say so. The front
 * ends differ in how long a Framer lives: one datagram, one connection, or the life of the object.
 */
#include "matrix_emulator/front_ends.h"

#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

namespace vx::matrixemu {

// The context bounds the life of the replies: once it is destroyed, waiting frames and timers are
// dropped. The core is held by reference and must outlive them.
void answerBytes(MatrixEmulatorCore& core, Framer& framer, const QByteArray& bytes,
                 const QString& via, const std::function<void(const QByteArray&)>& write,
                 QObject* context) {
    const Framer::Result parts = framer.feed(bytes);
    if (!parts.noise.isEmpty())
        core.logLine(
            QStringLiteral("%1 <- noise %2").arg(via, QString::fromLatin1(parts.noise.toHex(' '))));
    for (const QByteArray& frame : parts.frames) {
        // The work may run after this call has returned, so the frame, the label and the write
        // function are captured as copies.
        core.whenRunning([&core, frame, via, write, context = QPointer<QObject>(context)] {
            if (!context)
                return;  // its connection went while the matrix was stopped
            const QByteArray answer = core.handleFrame(frame, via);
            if (answer.isEmpty())
                return;
            // The split setting is copied now, so changing it does not affect an answer already
            // waiting for its delay.
            const auto send = [answer, write, split = core.faults.splitReplies, context] {
                if (!split || answer.size() < 2) {
                    write(answer);
                    return;
                }
                // 7 bytes go out as 3 and, 20 ms later, 4, which makes the client join the pieces
                // itself.
                write(answer.left(answer.size() / 2));
                const QByteArray rest = answer.mid(answer.size() / 2);
                QTimer::singleShot(20, context, [write, rest] { write(rest); });
            };
            if (core.faults.delayMs > 0)
                QTimer::singleShot(core.faults.delayMs, context, send);
            else
                send();
        });
    }
}

// --- UDP -------------------------------------------------------------------------------------

UdpFrontEnd::UdpFrontEnd(MatrixEmulatorCore& core, QObject* parent)
    : QObject(parent), core_(core), port_(this) {
    port_.received = [this](const QByteArray& data, const QHostAddress& from, quint16 fromPort) {
        read(data, from, fromPort);
    };
}

void UdpFrontEnd::read(const QByteArray& data, const QHostAddress& to, quint16 toPort) {
    Framer framer;  // a datagram holds whole frames
    QPointer<emulinks::UdpPort> port(&port_);
    answerBytes(
        core_, framer, data, QStringLiteral("udp %1:%2").arg(to.toString()).arg(toPort),
        [port, to, toPort](const QByteArray& bytes) {
            // A delayed answer can come due after the port is gone, hence the guarded pointer.
            if (port)
                port->send(bytes, to, toPort);
        },
        this);
    // The framer ends with this call, so a frame cut short is logged here and never joined to the
    // next datagram.
    const QByteArray rest = framer.flush();
    if (!rest.isEmpty())
        core_.logLine(
            QStringLiteral("udp <- incomplete %1").arg(QString::fromLatin1(rest.toHex(' '))));
}

// --- TCP -------------------------------------------------------------------------------------

TcpFrontEnd::TcpFrontEnd(MatrixEmulatorCore& core, QObject* parent)
    : QObject(parent), core_(core), port_(this) {
    port_.connected = [this](QTcpSocket* socket, const QString& peer) {
        auto c = std::make_unique<Connection>();
        c->via = QStringLiteral("tcp ") + peer;
        core_.logLine(c->via + QStringLiteral(" connected"));
        connections_.emplace(socket, std::move(c));
    };
    port_.received = [this](QTcpSocket* socket, const QByteArray& bytes) {
        auto it = connections_.find(socket);
        if (it == connections_.end())
            return;
        // The socket can be deleted, or still exist but be closing, when a late answer is due; the
        // write function tests both.
        QPointer<QTcpSocket> guard(socket);
        answerBytes(
            core_, it->second->framer, bytes, it->second->via,
            [guard](const QByteArray& answer) {
                if (guard && guard->state() == QAbstractSocket::ConnectedState)
                    guard->write(answer);
            },
            socket);
    };
    // Drops the connection's framer together with any half-received frame.
    port_.closed = [this](QTcpSocket* socket) { connections_.erase(socket); };
}

// --- Pseudo-terminal -------------------------------------------------------------------------

PtyFrontEnd::PtyFrontEnd(MatrixEmulatorCore& core, QObject* parent)
    : QObject(parent), core_(core), port_(this) {
    // The framer is a member because the terminal delivers a plain byte stream: a frame split over
    // two reads is completed by the second.
    port_.received = [this](const QByteArray& bytes) {
        answerBytes(
            core_, framer_, bytes, QStringLiteral("pty"),
            [this](const QByteArray& answer) { port_.write(answer); }, this);
    };
}

}  // namespace vx::matrixemu
