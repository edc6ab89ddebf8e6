#pragma once
// A TCP server for callers from outside the console that cannot take the console's
// resources away:
// - at most `maxConnections` connections at once and `maxPerAddress` from one address, and
//   never more than the listener's share of the descriptors free when it was made
//   (listenerPlaces, descriptor_reserve.h); a connection beyond them is closed at once;
// - while no more than `descriptorReserve` file descriptors are free it stops accepting (the
//   system keeps the connections queued) until descriptors come free, so no number of outside
//   connections can make the console's own files and device links fail to open;
// - every accepted socket carries a ConnectionWatch that closes it when it is idle too long or
//   sends its request slower than a minimum rate.
// The server and its sockets may live on any thread. For HTTP use BoundedHttpServer; this one
// is for line protocols (the TCP data sync).

#include "foundation/net/descriptor_reserve.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QString>
#include <QTcpServer>
#include <QTimer>

class QTcpSocket;

namespace vx::net {

struct ConnectionLimits {
    int maxConnections = 64;
    int maxPerAddress = 8;
    // No byte for this long while a request is awaited or arriving, or no byte taken by the
    // peer for this long while an answer is being written: the connection is closed.
    int idleTimeoutMs = 15000;
    // A request that is still arriving after `rateGraceMs` must have come at this many bytes
    // a second on average, else the connection is closed.
    int minBytesPerSecond = 64;
    int rateGraceMs = 5000;
    // Descriptors kept free for the console's own files and links.
    int descriptorReserve = kDescriptorReserve;
};

// The pace rules of one accepted connection; a child of its socket. The protocol tells it
// what the connection is doing; a watch that is never told anything closes the connection
// once it has been idle for the idle time.
class ConnectionWatch : public QObject {
    Q_OBJECT
public:
    ConnectionWatch(QTcpSocket* socket, const ConnectionLimits& limits);

    // The watch of a socket the bounded server accepted; nullptr for other sockets.
    static ConnectionWatch* of(QTcpSocket* socket);

    // Waiting for the peer's (next) request: the idle rule runs.
    void awaitRequest();
    // `bytes` of the current request arrived (the first call starts the request's clock).
    void received(qint64 bytes);
    // The request is whole; the answer is being made and written: only a peer that takes
    // none of a pending answer for the idle time is closed.
    void requestComplete();

Q_SIGNALS:
    // Emitted just before the watch closes the connection; `tooSlow` when the rate rule did.
    void closing(bool tooSlow);

private:
    enum class Phase { Awaiting, Receiving, Answering };
    void onIdle();
    void checkRate();
    void close(bool tooSlow);

    QTcpSocket* socket_;
    ConnectionLimits limits_;
    Phase phase_ = Phase::Awaiting;
    QTimer idle_;
    QTimer rate_;
    QElapsedTimer requestClock_;
    qint64 requestBytes_ = 0;
};

class BoundedTcpServer : public QTcpServer {
    Q_OBJECT
public:
    explicit BoundedTcpServer(const ConnectionLimits& limits = {}, QObject* parent = nullptr);
    ~BoundedTcpServer() override;

    const ConnectionLimits& limits() const { return limits_; }
    // The places it runs with (from the descriptors free when it was made).
    const ListenerPlaces& places() const { return places_; }
    int connectionCount() const { return int(open_.size()); }
    int refusedCount() const { return refused_; }

Q_SIGNALS:
    // A connection was refused: "connections", "address" or "descriptors".
    void connectionRefused(const QHostAddress& peer, const QString& reason);

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    void release(QObject* socket);

    void resumeWhenFree();

    ConnectionLimits limits_;
    ListenerPlaces places_;
    QTimer resume_;  // while accepting rests for want of descriptors
    QHash<QObject*, QString> open_;     // accepted socket -> its address
    QHash<QString, int> perAddress_;
    int refused_ = 0;
};

}  // namespace vx::net
