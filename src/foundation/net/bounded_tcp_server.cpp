/*
 * Admits each new connection against the free descriptors, the total cap and the per-address cap,
 * then times it until it ends. An admitted socket is counted, given a watch as its child and
 * queued as a pending connection; protocol code finds the watch through the socket and reports the
 * progress of each request to it. The watch aborts a stalled socket, and the resulting
 * disconnected signal leads back to the server, which gives the place up.
 */
#include "foundation/net/bounded_tcp_server.h"

#include "foundation/net/descriptor_reserve.h"

#include <QTcpSocket>

#include <unistd.h>

namespace vx::net {
namespace {

// An IPv4 peer can reach a dual-stack listener in IPv4-mapped IPv6 form; reducing that to plain
// IPv4 text makes both forms share one per-address count.
QString addressKey(const QHostAddress& a) {
    bool ok = false;
    const QHostAddress v4(a.toIPv4Address(&ok));
    return ok ? v4.toString() : a.toString();
}

}  // namespace

ConnectionWatch::ConnectionWatch(QTcpSocket* socket, const ConnectionLimits& limits)
    : QObject(socket), socket_(socket), limits_(limits) {
    idle_.setSingleShot(true);
    rate_.setSingleShot(true);
    connect(&idle_, &QTimer::timeout, this, &ConnectionWatch::onIdle);
    connect(&rate_, &QTimer::timeout, this, &ConnectionWatch::checkRate);
    // Every byte the peer takes of what is written to it counts as activity; an answer
    // that is all taken leaves nothing to watch until the protocol awaits the next request.
    connect(socket_, &QTcpSocket::bytesWritten, this, [this] {
        // While a request arrives only received() restarts the idle timer, so a peer that takes
        // old output but sends nothing still times out.
        if (phase_ == Phase::Receiving)
            return;
        if (phase_ == Phase::Awaiting || socket_->bytesToWrite() > 0)
            idle_.start(limits_.idleTimeoutMs);
        else
            idle_.stop();
    });
    connect(socket_, &QTcpSocket::disconnected, this, [this] {
        idle_.stop();
        rate_.stop();
    });
    awaitRequest();
}

ConnectionWatch* ConnectionWatch::of(QTcpSocket* socket) {
    return socket ? socket->findChild<ConnectionWatch*>(QString(), Qt::FindDirectChildrenOnly)
                  : nullptr;
}

void ConnectionWatch::awaitRequest() {
    phase_ = Phase::Awaiting;
    requestBytes_ = 0;
    rate_.stop();
    idle_.start(limits_.idleTimeoutMs);
}

void ConnectionWatch::received(qint64 bytes) {
    // Later calls for the same request leave the grace timer and clock alone, so trickled bytes
    // cannot postpone the rate check.
    if (phase_ != Phase::Receiving) {
        phase_ = Phase::Receiving;
        requestBytes_ = 0;
        requestClock_.start();
        rate_.start(limits_.rateGraceMs);
    }
    requestBytes_ += bytes;
    idle_.start(limits_.idleTimeoutMs);
}

void ConnectionWatch::requestComplete() {
    phase_ = Phase::Answering;
    rate_.stop();
    if (socket_->bytesToWrite() > 0)
        idle_.start(limits_.idleTimeoutMs);
    else
        idle_.stop();
}

void ConnectionWatch::onIdle() {
    // With nothing left to write the wait is for the answer being made, not for the peer.
    if (phase_ == Phase::Answering && socket_->bytesToWrite() == 0)
        return;
    close(false);
}

void ConnectionWatch::checkRate() {
    if (phase_ != Phase::Receiving)
        return;
    const qint64 ms = qMax<qint64>(1, requestClock_.elapsed());
    // Cross-multiplied to avoid rounding: at 64 bytes a second, 5000 ms need 320 bytes, so 319
    // closes and 320 passes.
    if (requestBytes_ * 1000 < qint64(limits_.minBytesPerSecond) * ms) {
        close(true);
        return;
    }
    // The clock is not reset, so a fast start makes up for a slower stretch later.
    rate_.start(1000);
}

void ConnectionWatch::close(bool tooSlow) {
    idle_.stop();
    rate_.stop();
    if (socket_->state() == QAbstractSocket::UnconnectedState)
        return;
    // Emitted before the abort, while receivers can still ask the socket for its peer.
    Q_EMIT closing(tooSlow);
    socket_->abort();
}

namespace {
// How often a listener resting for want of descriptors looks again.
constexpr int kResumeCheckMs = 200;
}  // namespace

BoundedTcpServer::BoundedTcpServer(const ConnectionLimits& limits, QObject* parent)
    : QTcpServer(parent), limits_(limits) {
    raiseDescriptorLimit();
    // Computed after the limit is raised, since the share follows from the descriptors free under
    // it.
    places_ = listenerPlaces(limits_.maxConnections, limits_.maxPerAddress,
                             limits_.descriptorReserve);
    resume_.setSingleShot(true);
    connect(&resume_, &QTimer::timeout, this, &BoundedTcpServer::resumeWhenFree);
}

void BoundedTcpServer::resumeWhenFree() {
    if (descriptorsAboveReserve(limits_.descriptorReserve))
        resumeAccepting();
    else
        resume_.start(kResumeCheckMs);
}

BoundedTcpServer::~BoundedTcpServer() {
    // The sockets still open may outlive the server (their sessions own them).
    for (auto it = open_.cbegin(); it != open_.cend(); ++it)
        it.key()->disconnect(this);
}

void BoundedTcpServer::incomingConnection(qintptr descriptor) {
    if (!descriptorsAboveReserve(limits_.descriptorReserve)) {
        // Accepting rests; the connections after this one wait in the system's queue.
        ::close(int(descriptor));
        pauseAccepting();
        if (!resume_.isActive())
            resume_.start(kResumeCheckMs);
        ++refused_;
        Q_EMIT connectionRefused(QHostAddress(), QStringLiteral("descriptors"));
        return;
    }
    auto* socket = new QTcpSocket(this);
    // On failure the socket has not taken the descriptor over, so it is closed by hand.
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        ::close(int(descriptor));
        return;
    }
    const QString address = addressKey(socket->peerAddress());
    // The counts exclude the newcomer: with 8 places per address, the ninth connection is refused.
    const bool tooMany = open_.size() >= places_.connections;
    const bool tooManyHere = perAddress_.value(address) >= places_.perAddress;
    if (tooMany || tooManyHere) {
        ++refused_;
        Q_EMIT connectionRefused(socket->peerAddress(), tooMany ? QStringLiteral("connections")
                                                                : QStringLiteral("address"));
        socket->abort();
        socket->deleteLater();
        return;
    }
    open_.insert(socket, address);
    ++perAddress_[address];
    listenerDescriptor(+1);
    new ConnectionWatch(socket, limits_);
    connect(socket, &QTcpSocket::disconnected, this, [this, socket] { release(socket); });
    // Covers a socket deleted without a disconnected signal; when both arrive, the second finds no
    // entry and changes nothing.
    connect(socket, &QObject::destroyed, this, &BoundedTcpServer::release);
    addPendingConnection(socket);
}

void BoundedTcpServer::release(QObject* socket) {
    // The pointer serves only as a key, because on destroyed the QTcpSocket part is already gone.
    const auto it = open_.find(socket);
    if (it == open_.end())
        return;
    const QString address = it.value();
    open_.erase(it);
    listenerDescriptor(-1);
    // Entries at zero are removed, so the table holds only addresses with open connections.
    if (--perAddress_[address] <= 0)
        perAddress_.remove(address);
}

}  // namespace vx::net
