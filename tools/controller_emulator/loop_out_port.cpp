/*
 * Listens on one port number over UDP and TCP and treats each datagram or TCP read as one message.
 * A message passes through the core's whenRunning, is recorded and logged, and is then looked up
 * with loopOutAnswer. An answer, if there is one, goes back through answerAfterDelay to the peer
 * it came from. Since both the hand-over to the core and the delay can postpone work, the
 * callbacks check that their target still exists.
 */
#include "controller_emulator/loop_out_port.h"

#include <QNetworkDatagram>
#include <QPointer>
#include <QTimer>
#include <QTcpSocket>

namespace vx::emu {

LoopOutPort::LoopOutPort(EmulatorCore& core, QObject* parent)
    : QObject(parent), core_(core), udp_(this), server_(this) {
    connect(&udp_, &QUdpSocket::readyRead, this, &LoopOutPort::readDatagrams);
    connect(&server_, &QTcpServer::newConnection, this, &LoopOutPort::accept);
}

bool LoopOutPort::open(const QHostAddress& address, quint16 port, QString* error) {
    // With port 0 the TCP server picks the number and UDP follows; a number UDP cannot
    // take is given back and another one tried.
    for (int attempt = 0; attempt < 20; ++attempt) {
        if (!server_.listen(address, port))
            break;
        // Binds to the number the server really got, since port may be 0.
        if (udp_.bind(address, server_.serverPort()))
            return true;
        // Frees the number before the next attempt. A fixed port would only give the same result
        // again, so just port 0 is retried.
        server_.close();
        if (port != 0)
            break;
    }
    if (error)
        *error = QStringLiteral("forward port %1:%2: %3 %4")
                     .arg(address.toString())
                     .arg(port)
                     .arg(server_.errorString(), udp_.errorString());
    return false;
}

void LoopOutPort::readDatagrams() {
    while (udp_.hasPendingDatagrams()) {
        const QNetworkDatagram datagram = udp_.receiveDatagram();
        if (!datagram.isValid())
            continue;
        // The guarded pointer covers a callback that runs after this object is gone.
        core_.whenRunning([self = QPointer(this), datagram] {
            if (self)
                self->readDatagram(datagram);
        });
    }
}

void LoopOutPort::readDatagram(const QNetworkDatagram& datagram) {
    const QString peer = QHostAddress(datagram.senderAddress().toIPv4Address()).toString() +
                         u':' + QString::number(datagram.senderPort());
    core_.recordLoopOut(QStringLiteral("udp"), datagram.data());
    core_.logFrame(u"rx", u"forward-udp", peer, datagram.data());
    if (const auto answer = core_.loopOutAnswer(datagram.data())) {
        // The address and port are copied because the answer may leave after the datagram has gone
        // out of scope.
        answerAfterDelay([this, peer, answer = *answer, to = datagram.senderAddress(),
                          port = quint16(datagram.senderPort())] {
            core_.logFrame(u"tx", u"forward-udp", peer, answer);
            udp_.writeDatagram(answer, to, port);
        });
    }
}

void LoopOutPort::accept() {
    // One newConnection signal may stand for several waiting connections, so the queue is emptied.
    while (QTcpSocket* socket = server_.nextPendingConnection()) {
        socket->setParent(this);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
            const QByteArray bytes = socket->readAll();
            core_.whenRunning([this, socket = QPointer(socket), bytes] {
                // This check protects the plain this pointer as well: sockets are children of the
                // port and go when it goes.
                if (!socket)
                    return;
                const QString peer = socket->peerAddress().toString() + u':' +
                                     QString::number(socket->peerPort());
                core_.recordLoopOut(QStringLiteral("tcp"), bytes);
                core_.logFrame(u"rx", u"forward-tcp", peer, bytes);
                if (const auto answer = core_.loopOutAnswer(bytes)) {
                    answerAfterDelay([this, peer, answer = *answer, socket] {
                        // The peer may have disconnected during the delay, and deleteLater then
                        // clears the pointer.
                        if (!socket)
                            return;
                        core_.logFrame(u"tx", u"forward-tcp", peer, answer);
                        socket->write(answer);
                    });
                }
            });
        });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
}

void LoopOutPort::answerAfterDelay(std::function<void()> write) {
    // With this as the timer's context, a pending write is dropped when the port is destroyed.
    // Without a delay the write runs before this call returns.
    if (core_.loopOutDelayMs() > 0)
        QTimer::singleShot(core_.loopOutDelayMs(), this, std::move(write));
    else
        write();
}

}  // namespace vx::emu
