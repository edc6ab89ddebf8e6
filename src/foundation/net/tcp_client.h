#pragma once
// The console's own TCP client for the controller link: connects without waiting (the outcome
// comes later, at the latest after a short bound), sends buffers (bytes sent before a
// connection stands wait for it) and delivers received data through dataReceived(), queued in
// arrival order. It lives on the thread that created it (the user interface thread), never
// waits on it, and reports only through signals.

#include <QByteArray>
#include <QByteArrayView>
#include <QObject>
#include <QString>
#include <deque>
#include <functional>
#include <optional>

class QHostAddress;
class QTcpSocket;
class QTimer;

namespace vx {

class CnTCP : public QObject {
    Q_OBJECT
public:
    static constexpr int kConnectWaitMs = 500;
    static constexpr quint32 kDefaultRecvBufSize = 4096;
    static constexpr quint32 kDefaultSocketBufSize = 262144;
    static constexpr int kNoError = -1;

    explicit CnTCP(QObject* parent = nullptr);
    ~CnTCP() override;

    QString remoteHost() const { return remoteHost_; }
    void setRemoteHost(const QString& host) { remoteHost_ = host; }
    // Only the low 16 bits are used.
    int remotePort() const { return remotePort_; }
    void setRemotePort(int port) { remotePort_ = port; }
    // Bytes read per receive.
    quint32 recvBufSize() const { return recvBufSize_; }
    void setRecvBufSize(quint32 size) { recvBufSize_ = size; }
    // Socket buffer sizes, set after connecting and at once while connected.
    quint32 udpSendBufSize() const { return udpSendBufSize_; }
    void setUdpSendBufSize(quint32 size);
    quint32 udpRecvBufSize() const { return udpRecvBufSize_; }
    void setUdpRecvBufSize(quint32 size);

    bool isActive() const { return active_; }
    // The last failed socket operation's QAbstractSocket::SocketError, kNoError before any.
    int lastError() const { return lastError_; }

    // Drops any connection and starts connecting to remoteHost:remotePort (a name is looked up
    // by the socket, never here); `done(active)` runs later on this object's thread once
    // connected, refused, or after kConnectWaitMs. A later connectLater ends a pending one
    // with done(false), also later; destroying the client drops it.
    void connectLater(std::function<void(bool)> done);
    bool connecting() const { return bool(connectDone_); }
    // Sends the bytes without waiting: connected, the bytes are written
    // now (the outcome is returned). Not connected, or when the write fails, the bytes wait
    // (in order, at most kMaxWaitingBytes) for a connection started here (connectLater),
    // true is returned, and they are written once it stands; when it cannot be made they
    // are dropped and sendFailed tells how many bytes were lost. False when the bytes
    // cannot wait (over the bound).
    static constexpr qsizetype kMaxWaitingBytes = 1024 * 1024;
    bool sendBufferLater(QByteArrayView data);
    // Bytes waiting for a connection (sendBufferLater).
    qsizetype waitingBytes() const { return waitingBytes_; }
    // Reads what the connection holds now, without waiting, and delivers it as
    // dataReceived.
    void readPending();
    // Drops the connection at once (a pending connect ends too); nothing is told of it.
    void dropConnection();

Q_SIGNALS:
    // Received bytes (at most recvBufSize per signal) with the configured peer's host text
    // (at most 128 characters) and port. A handler may pump events; data arriving meanwhile
    // is delivered after it returns, in order. A handler must not delete the client
    // directly (use deleteLater()).
    void dataReceived(const QByteArray& data, const QString& fromIP, int port);
    // Bytes handed to sendBufferLater were dropped: no connection could be made (lastError
    // tells why).
    void sendFailed(qsizetype bytes);
    // A connection stands now (connectLater succeeded).
    void connectionMade();
    // The peer closed the connection or it broke (a connection dropped by connectLater is
    // not told).
    void connectionLost();

private:
    struct Record {
        QByteArray data;
        QString fromIP;
        int port = 0;
    };

    void applyBufferSizes();
    bool writeAll(QByteArrayView data);
    void readAvailable();
    void dispatch();
    void onReadyRead();
    void onDisconnected();
    void onConnected();
    void onConnectFailed(int error);
    // Ends a pending connectLater: its completion runs later with `active`.
    void endConnectLater(bool active);

    QString remoteHost_;
    int remotePort_ = 0;
    quint32 recvBufSize_ = kDefaultRecvBufSize;
    quint32 udpSendBufSize_ = kDefaultSocketBufSize;
    quint32 udpRecvBufSize_ = kDefaultSocketBufSize;
    bool active_ = false;
    int lastError_ = kNoError;
    QTcpSocket* socket_ = nullptr;  // child
    std::deque<Record> queue_;
    bool dispatching_ = false;
    std::function<void(bool)> connectDone_;  // a pending connectLater
    std::deque<QByteArray> waiting_;         // sendBufferLater's bytes waiting to connect
    qsizetype waitingBytes_ = 0;
    void flushWaiting(bool connected);
    QTimer* connectDeadline_ = nullptr;       // child
};

}  // namespace vx
