/*
 * Carries messenger commands between a UDP socket and the rest of the program. An arriving
 * datagram passes from the drain to onDatagram(), which checks the sender, decodes the text and
 * emits the command signal; sendCommand() goes from parameter list to encoded bytes to one write.
 * Both directions use socket_, either the messenger's own socket or an attached one, so listen()
 * must run after each change of socket_ to point the drain at it.
 */
#include "foundation/net/net_messenger.h"

#include <QNetworkDatagram>
#include <QUdpSocket>

namespace vx {
namespace {

QString dottedText(const QHostAddress& a) {
    bool isV4 = false;
    const quint32 v4 = a.toIPv4Address(&isV4);
    return isV4 ? QHostAddress(v4).toString() : a.toString();
}

}  // namespace

NetMessenger::NetMessenger(QObject* parent)
    : QObject(parent), own_(new QUdpSocket(this)), socket_(own_) {
    listen();
}

void NetMessenger::attach(QUdpSocket* socket) {
    if (!socket || socket == socket_)
        return;
    socket_ = socket;
    // Back to its own (unbound) socket when the other one goes.
    connect(socket_, &QObject::destroyed, this, [this] {
        socket_ = own_;
        listen();
    });
    listen();
}

void NetMessenger::listen() {
    drain_.attach(socket_, kMaxMessengerDatagram,
                  [this](const QNetworkDatagram& d) { onDatagram(d); });
}

NetMessenger::~NetMessenger() = default;

bool NetMessenger::bind(const QHostAddress& address, quint16 port) {
    // Qt binds only an unconnected socket, so a bound one is closed first, an attached one
    // included.
    if (socket_->state() != QAbstractSocket::UnconnectedState)
        socket_->close();
    return socket_->bind(address, port, QAbstractSocket::DefaultForPlatform);
}

quint16 NetMessenger::bindFirst(const QHostAddress& address, const QList<quint16>& ports) {
    for (quint16 port : ports) {
        // The port is read back from the socket because an entry of 0 lets the system choose one.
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
    // remoteHost has to be a literal address: no name lookup is made, so a host name gives a null
    // address and the send returns false.
    const QHostAddress target =
        broadcast ? QHostAddress(QHostAddress::Broadcast) : QHostAddress(remoteHost);
    if (target.isNull() || (!broadcast && remotePort == 0))
        return false;
    return socket_->writeDatagram(*datagram, target, remotePort) == datagram->size();
}

bool NetMessenger::reply(const QString& address, quint16 port, const QString& command) {
    // The new remote end stays set, so later unicast sends go there too.
    remoteHost = address;
    remotePort = port;
    return sendCommand(command);
}

void NetMessenger::onDatagram(const QNetworkDatagram& datagram) {
    // The sender is checked first, so a refused datagram is never inflated.
    if (!allow_.allows(datagram.senderAddress()))
        return;
    const std::optional<MessengerMessage> message = decodeMessengerDatagram(datagram.data());
    if (!message)
        return;
    Q_EMIT command(dottedText(datagram.senderAddress()), quint16(datagram.senderPort()),
                   message->command, message->params);
}

}  // namespace vx
