#pragma once
// Small scripted peers for link tests: a UDP peer and a TCP server on 127.0.0.x with
// ephemeral ports, and a pseudo-terminal pair for serial links. A peer answers each frame it
// receives through a script function; every wait is bounded.

#include <QByteArray>
#include <QByteArrayList>
#include <QHostAddress>
#include <QObject>
#include <QString>
#include <functional>

class QSocketNotifier;
class QTcpServer;
class QTcpSocket;
class QUdpSocket;

namespace vx::test {

// Answers for one received frame: each entry is written as one datagram (or one write).
using PeerScript = std::function<QByteArrayList(const QByteArray& frame)>;

// Answers "<word,OK>" to every frame "<word,...>".
QByteArrayList answerOk(const QByteArray& frame);

// Runs the event loop until the condition holds or the time is up.
bool waitFor(const std::function<bool()>& condition, int timeoutMs = 30000);

class UdpPeer : public QObject {
    Q_OBJECT
public:
    explicit UdpPeer(PeerScript script = answerOk,
                     const QHostAddress& address = QHostAddress::LocalHost, quint16 port = 0);
    quint16 port() const;
    void setScript(PeerScript script) { script_ = std::move(script); }
    // Sends a datagram to the last sender.
    void sendToLast(const QByteArray& data);

    QByteArrayList received;

private:
    QUdpSocket* socket_;
    PeerScript script_;
    QHostAddress lastAddress_;
    quint16 lastPort_ = 0;
};

class TcpPeer : public QObject {
    Q_OBJECT
public:
    explicit TcpPeer(PeerScript script = answerOk);
    quint16 port() const;
    void setScript(PeerScript script) { script_ = std::move(script); }
    // Bytes received on all connections, cut at ">".
    QByteArrayList received;
    int connections = 0;

private:
    QTcpServer* server_;
    PeerScript script_;
    QByteArray pending_;
};

// A pseudo-terminal: the device side is a path a serial port can open; the test speaks on
// the other side.
class PtyPeer : public QObject {
    Q_OBJECT
public:
    explicit PtyPeer(PeerScript script = answerOk);
    ~PtyPeer() override;
    QString devicePath() const { return devicePath_; }
    bool isOpen() const { return master_ >= 0; }
    void setScript(PeerScript script) { script_ = std::move(script); }
    void write(const QByteArray& bytes);

    // Raw bytes received, and frames cut at ">".
    QByteArray bytes;
    QByteArrayList received;

private:
    void onReadable();

    int master_ = -1;
    int slave_ = -1;
    QString devicePath_;
    QSocketNotifier* notifier_ = nullptr;
    PeerScript script_;
    QByteArray pending_;
};

}  // namespace vx::test
