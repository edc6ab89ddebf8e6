#include "foundation/net/net_messenger.h"

#include <QNetworkDatagram>
#include <QUdpSocket>

namespace vx {
namespace {

// Datagrams handled per wake-up at most; the rest wait for the next turn of the loop.
constexpr int kMaxDatagramsPerRead = 256;

QString dottedText(const QHostAddress& a) {
    bool isV4 = false;
    const quint32 v4 = a.toIPv4Address(&isV4);
    return isV4 ? QHostAddress(v4).toString() : a.toString();
}

}  // namespace

NetMessenger::NetMessenger(QObject* parent)
    : QObject(parent), own_(new QUdpSocket(this)), socket_(own_) {
    connect(socket_, &QUdpSocket::readyRead, this, &NetMessenger::readPending);
}

void NetMessenger::attach(QUdpSocket* socket) {
    if (!socket || socket == socket_)
        return;
    disconnect(socket_, &QUdpSocket::readyRead, this, &NetMessenger::readPending);
    socket_ = socket;
    connect(socket_, &QUdpSocket::readyRead, this, &NetMessenger::readPending);
    // Back to its own (unbound) socket when the other one goes.
    connect(socket_, &QObject::destroyed, this, [this] { socket_ = own_; });
    // A socket that announced datagrams nobody read announces no more until one is read.
    if (isListening() && socket_->hasPendingDatagrams())
        QMetaObject::invokeMethod(this, &NetMessenger::readPending, Qt::QueuedConnection);
}

NetMessenger::~NetMessenger() = default;

bool NetMessenger::bind(const QHostAddress& address, quint16 port) {
    if (socket_->state() != QAbstractSocket::UnconnectedState)
        socket_->close();
    return socket_->bind(address, port, QAbstractSocket::DefaultForPlatform);
}

quint16 NetMessenger::bindFirst(const QHostAddress& address, const QList<quint16>& ports) {
    for (quint16 port : ports) {
        if (bind(address, port))
            return socket_->localPort();
    }
    return 0;
}

bool NetMessenger::isListening() const {
    return socket_->state() == QAbstractSocket::BoundState;
}

quint16 NetMessenger::localPort() const {
    return isListening() ? socket_->localPort() : 0;
}

void NetMessenger::close() {
    socket_->close();
}

QString NetMessenger::errorString() const {
    return socket_->errorString();
}

bool NetMessenger::sendCommand(const QString& command, const QStringList& names,
                               const QStringList& values, bool broadcast) {
    const std::optional<NameValueList> list = messengerList(command, names, values);
    if (!list)
        return false;
    const std::optional<QByteArray> datagram = encodeMessengerDatagram(*list);
    if (!datagram)
        return false;
    const QHostAddress target =
        broadcast ? QHostAddress(QHostAddress::Broadcast) : QHostAddress(remoteHost);
    if (target.isNull() || (!broadcast && remotePort == 0))
        return false;
    return socket_->writeDatagram(*datagram, target, remotePort) == datagram->size();
}

bool NetMessenger::reply(const QString& address, quint16 port, const QString& command) {
    remoteHost = address;
    remotePort = port;
    return sendCommand(command);
}

void NetMessenger::readPending() {
    if (!isListening())
        return;  // closed (a queued read may come after)
    for (int n = 0; n < kMaxDatagramsPerRead && socket_->hasPendingDatagrams(); ++n) {
        const qint64 size = socket_->pendingDatagramSize();
        if (size < 0 || size > kMaxMessengerDatagram) {
            socket_->readDatagram(nullptr, 0);  // drops it
            continue;
        }
        const QNetworkDatagram datagram = socket_->receiveDatagram(kMaxMessengerDatagram);
        if (!datagram.isValid() || !allow_.allows(datagram.senderAddress()))
            continue;
        const std::optional<MessengerMessage> message = decodeMessengerDatagram(datagram.data());
        if (!message)
            continue;
        Q_EMIT command(dottedText(datagram.senderAddress()), quint16(datagram.senderPort()),
                       message->command, message->params);
    }
    if (socket_->hasPendingDatagrams())
        QMetaObject::invokeMethod(this, &NetMessenger::readPending, Qt::QueuedConnection);
}

}  // namespace vx
