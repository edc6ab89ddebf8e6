#pragma once
// The screen-capture messenger's socket: receives datagrams of name=value commands
// (messenger_codec.h) and sends them, unicast to a remote host and port or as a broadcast.
// Datagrams larger than kMaxMessengerDatagram, from senders the allow-list refuses, or that
// do not decode are dropped without a word. The socket is read until it is empty on every
// notification (datagram_drain.h): a flood slows the messenger, it never silences it.

#include "foundation/net/datagram_drain.h"
#include "foundation/net/messenger_codec.h"
#include "foundation/net/sender_allow_list.h"

#include <QHostAddress>
#include <QObject>
#include <QString>
#include <QStringList>

class QUdpSocket;

namespace vx {

class NetMessenger : public QObject {
    Q_OBJECT
public:
    explicit NetMessenger(QObject* parent = nullptr);
    ~NetMessenger() override;

    // Works on `socket` (not owned; bound by its owner) instead of its own from now on.
    void attach(QUdpSocket* socket);

    // Binds the socket (broadcast allowed); false when it does not listen on that port.
    bool bind(const QHostAddress& address, quint16 port);
    // The first of `ports` that binds; 0 when none does (the socket stays unbound).
    quint16 bindFirst(const QHostAddress& address, const QList<quint16>& ports);
    bool isListening() const;
    quint16 localPort() const;
    void close();
    QString errorString() const;

    void setAllowList(SenderAllowList list) { allow_ = std::move(list); }

    // Where unicast sends go.
    QString remoteHost;
    quint16 remotePort = 0;

    // Sends a command with its parameters (names[i] = values[i]); false when the message is
    // refused (see messengerList, encodeMessengerDatagram) or the datagram was not sent.
    bool sendCommand(const QString& command, const QStringList& names = {},
                     const QStringList& values = {}, bool broadcast = false);
    // Sets the remote end to the sender of a command and answers it.
    bool reply(const QString& address, quint16 port, const QString& command);

Q_SIGNALS:
    // One received command; `params` still holds the "__Command__" line.
    void command(const QString& address, quint16 port, const QString& command,
                 const vx::NameValueList& params);

private:
    void listen();
    void onDatagram(const QNetworkDatagram& datagram);

    QUdpSocket* own_;
    QUdpSocket* socket_;
    DatagramDrain drain_;
    SenderAllowList allow_;
};

}  // namespace vx
