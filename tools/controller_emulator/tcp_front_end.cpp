#include "controller_emulator/tcp_front_end.h"

namespace vx::emu {

TcpFrontEnd::TcpFrontEnd(EmulatorCore& core, QObject* parent)
    : QObject(parent), core_(core), server_(this) {
    connect(&server_, &QTcpServer::newConnection, this, &TcpFrontEnd::accept);
}

bool TcpFrontEnd::listen(const QHostAddress& address, quint16 port, QString* error) {
    if (server_.listen(address, port))
        return true;
    if (error)
        *error = QStringLiteral("TCP %1:%2: %3")
                     .arg(address.toString())
                     .arg(port)
                     .arg(server_.errorString());
    return false;
}

void TcpFrontEnd::sendToPeers(const QByteArray& bytes) {
    for (auto& [socket, connection] : connections_)
        connection->writer->sendNow(bytes);
}

void TcpFrontEnd::accept() {
    while (QTcpSocket* socket = server_.nextPendingConnection()) {
        socket->setParent(this);
        auto connection = std::make_unique<Connection>();
        QPointer<QTcpSocket> guard(socket);
        connection->peer =
            socket->peerAddress().toString() + u':' + QString::number(socket->peerPort());
        connection->writer = new ReplyWriter(
            [this, guard, peer = connection->peer](const QByteArray& bytes) {
                if (guard && guard->state() == QAbstractSocket::ConnectedState) {
                    core_.logFrame(u"tx", u"tcp", peer, bytes);
                    guard->write(bytes);
                }
            },
            socket);
        connections_.emplace(socket, std::move(connection));
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            connections_.erase(socket);
            socket->deleteLater();
        });
    }
}

void TcpFrontEnd::read(QTcpSocket* socket) {
    auto it = connections_.find(socket);
    if (it == connections_.end())
        return;
    Connection& c = *it->second;
    const auto parts = c.splitter.feed(socket->readAll());
    for (const QByteArray& body : parts.frames) {
        core_.logFrame(u"rx", u"tcp", c.peer, QByteArray('<' + body + '>'));
        const ReplyPlan plan = core_.handleFrame(body, Transport::Tcp);
        if (plan.strangerEveryMs < 0)  // no stranger can answer on this connection
            c.writer->send(plan);
    }
}

}  // namespace vx::emu
