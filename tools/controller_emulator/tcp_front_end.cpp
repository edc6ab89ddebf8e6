/*
 * Serves the emulator core over TCP, with one Connection per socket that keeps unfinished input
 * between reads. Received bytes wait for whenRunning, pass through that connection's splitter, and
 * each complete frame goes to the core, whose plan the connection's writer sends. Callbacks can
 * run after a socket has gone, so they hold guarded pointers and check them first.
 */
#include "controller_emulator/tcp_front_end.h"

namespace vx::emu {

TcpFrontEnd::TcpFrontEnd(EmulatorCore& core, QObject* parent)
    : QObject(parent), core_(core), port_(this) {
    port_.connected = [this](QTcpSocket* socket, const QString& peer) {
        auto connection = std::make_unique<Connection>();
        QPointer<QTcpSocket> guard(socket);
        connection->peer = peer;
        connection->writer = new ReplyWriter(
            [this, guard, peer](const QByteArray& bytes) {
                if (guard && guard->state() == QAbstractSocket::ConnectedState) {
                    core_.logFrame(u"tx", u"tcp", peer, bytes);
                    guard->write(bytes);
                }
            },
            socket);
        connections_.emplace(socket, std::move(connection));
    };
    port_.received = [this](QTcpSocket* socket, const QByteArray& bytes) {
        // The callback may run later than the read, so bytes is a copy and both pointers are
        // checked again.
        core_.whenRunning([self = QPointer(this), socket = QPointer(socket), bytes] {
            if (self && socket)
                self->read(socket, bytes);
        });
    };
    port_.closed = [this](QTcpSocket* socket) { connections_.erase(socket); };
}

bool TcpFrontEnd::listen(const QHostAddress& address, quint16 port, QString* error) {
    return port_.listen(address, port, error);
}

void TcpFrontEnd::sendToPeers(const QByteArray& bytes) {
    for (auto& [socket, connection] : connections_)
        connection->writer->sendNow(bytes);
}

void TcpFrontEnd::read(QTcpSocket* socket, const QByteArray& bytes) {
    // A connection that closed in the meantime has no entry, and its bytes are dropped.
    auto it = connections_.find(socket);
    if (it == connections_.end())
        return;
    Connection& c = *it->second;
    const auto parts = c.splitter.feed(bytes);
    for (const QByteArray& body : parts.frames) {
        // The splitter yields bodies without their angle brackets; they are put back for the log
        // only.
        core_.logFrame(u"rx", u"tcp", c.peer, QByteArray('<' + body + '>'));
        const ReplyPlan plan = core_.handleFrame(body, Transport::Tcp);
        if (plan.strangerEveryMs < 0)  // no stranger can answer on this connection
            c.writer->send(plan);
    }
}

}  // namespace vx::emu
