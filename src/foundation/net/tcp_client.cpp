/*
 * Drives one socket from its signals and a single-shot deadline timer. A connect is pending
 * exactly while connectDone_ holds a callback, and its end goes through endConnectLater, which
 * hands the result to a later event loop turn. Outgoing bytes that cannot be written now sit in
 * waiting_ until that turn writes or drops them. Incoming bytes pass from readAvailable into
 * queue_, and dispatch emits them. active_ gates both directions and becomes true only in
 * onConnected.
 */
#include "foundation/net/tcp_client.h"

#include <QHostAddress>
#include <QMetaMethod>
#include <QPointer>
#include <QScopeGuard>
#include <QTcpSocket>
#include <QTimer>

#include <utility>

namespace vx {
namespace {

constexpr qsizetype kMaxFromIPLength = 128;

}  // namespace

CnTCP::CnTCP(QObject* parent)
    : QObject(parent), socket_(new QTcpSocket(this)), connectDeadline_(new QTimer(this)) {
    QObject::connect(socket_, &QTcpSocket::readyRead, this, &CnTCP::onReadyRead);
    QObject::connect(socket_, &QTcpSocket::disconnected, this, &CnTCP::onDisconnected);
    QObject::connect(socket_, &QTcpSocket::connected, this, &CnTCP::onConnected);
    // This signal can also fire on a standing connection; onConnectFailed then returns because
    // connectDone_ is empty, and the break is handled by onDisconnected.
    QObject::connect(socket_, &QTcpSocket::errorOccurred, this,
                     [this](QAbstractSocket::SocketError e) { onConnectFailed(int(e)); });
    connectDeadline_->setSingleShot(true);
    QObject::connect(connectDeadline_, &QTimer::timeout, this,
                     [this] { onConnectFailed(int(QAbstractSocket::SocketTimeoutError)); });
}

CnTCP::~CnTCP() {
    // Must precede abort(), which can emit disconnected and would otherwise call onDisconnected on
    // an object being destroyed.
    QObject::disconnect(socket_, nullptr, this, nullptr);
    socket_->abort();
}

void CnTCP::setUdpSendBufSize(quint32 size) {
    udpSendBufSize_ = size;
    if (active_)
        applyBufferSizes();
}

void CnTCP::setUdpRecvBufSize(quint32 size) {
    udpRecvBufSize_ = size;
    if (active_)
        applyBufferSizes();
}

void CnTCP::applyBufferSizes() {
    socket_->setSocketOption(QAbstractSocket::SendBufferSizeSocketOption,
                             static_cast<qint64>(udpSendBufSize_));
    socket_->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption,
                             static_cast<qint64>(udpRecvBufSize_));
}

void CnTCP::connectLater(std::function<void(bool)> done) {
    // Ends the earlier connect before connectDone_ is overwritten, so its callback is still run.
    endConnectLater(false);
    // Cleared before abort(), so onDisconnected returns early and no connectionLost is emitted for
    // a connection replaced on purpose.
    active_ = false;
    socket_->abort();
    connectDone_ = std::move(done);
    // An address connects at once; a name is looked up by the socket, not here.
    QHostAddress direct;
    const bool isAddress =
        direct.setAddress(remoteHost_) && direct.protocol() == QAbstractSocket::IPv4Protocol;
    if (!isAddress && remoteHost_.trimmed().isEmpty()) {
        lastError_ = QAbstractSocket::HostNotFoundError;
        endConnectLater(false);
        return;
    }
    connectDeadline_->start(kConnectWaitMs);
    // Keeps the low 16 bits: 65616 becomes 80.
    const quint16 port = static_cast<quint16>(remotePort_ & 0xFFFF);
    if (isAddress)
        socket_->connectToHost(direct, port);
    else
        socket_->connectToHost(remoteHost_, port, QIODevice::ReadWrite,
                               QAbstractSocket::IPv4Protocol);
}

void CnTCP::onConnected() {
    if (!connectDone_)
        return;  // no connect under way (one that was ended)
    applyBufferSizes();
    active_ = true;
    endConnectLater(true);
    Q_EMIT connectionMade();
}

void CnTCP::onConnectFailed(int error) {
    if (!connectDone_)
        return;
    lastError_ = error;
    socket_->abort();
    endConnectLater(false);
}

// The exchange empties connectDone_ at once, so a new connect may start before the queued lambda
// runs. The lambda therefore reads active_ afresh for the flush, while done gets the outcome
// captured here. With this object as the timer's context, destroying it cancels the call.
void CnTCP::endConnectLater(bool active) {
    connectDeadline_->stop();
    if (!connectDone_)
        return;
    // Bytes waiting for a connection (sendBufferLater) go first, or are dropped with it.
    QTimer::singleShot(0, this, [this, done = std::exchange(connectDone_, nullptr), active] {
        // A newer connect still under way takes them when it ends.
        if (!waiting_.empty() && !connecting())
            flushWaiting(active_);
        done(active);
    });
}

bool CnTCP::writeAll(QByteArrayView data) {
    if (socket_->state() != QAbstractSocket::ConnectedState)
        return false;
    if (socket_->write(data.data(), data.size()) != data.size())
        return false;
    socket_->flush();
    // Checked again because flush() may be what finds the connection broken.
    return socket_->state() == QAbstractSocket::ConnectedState;
}

bool CnTCP::sendBufferLater(QByteArrayView data) {
    // Writes directly only when nothing older waits, so new bytes cannot overtake queued ones.
    if (active_ && waiting_.empty() && writeAll(data))
        return true;
    // The bound itself is allowed: with 1,048,000 bytes waiting, 576 more fit and 577 are refused.
    if (waitingBytes_ + data.size() > kMaxWaitingBytes)
        return false;
    waiting_.emplace_back(data.toByteArray());
    waitingBytes_ += data.size();
    if (!connecting())
        connectLater([](bool) {});  // the waiting bytes go when any connect ends
    return true;
}

void CnTCP::flushWaiting(bool connected) {
    if (connected) {
        while (!waiting_.empty()) {
            if (!writeAll(waiting_.front()))
                break;
            // A buffer is counted off only after its write succeeded. With 100, 200 and 300 bytes
            // waiting and the second write failing, 500 are reported lost.
            waitingBytes_ -= waiting_.front().size();
            waiting_.pop_front();
        }
        if (waiting_.empty())
            return;
        lastError_ = socket_->error();
    }
    // Count and queue are emptied before the signal, so a handler that sends again starts from a
    // consistent state.
    const qsizetype lost = std::exchange(waitingBytes_, 0);
    waiting_.clear();
    Q_EMIT sendFailed(lost);
}

void CnTCP::dropConnection() {
    endConnectLater(false);
    active_ = false;
    socket_->abort();
}

void CnTCP::readPending() {
    if (!active_)
        return;
    socket_->waitForReadyRead(0);  // a poll: takes what the system holds, never waits
    readAvailable();
    dispatch();
}

void CnTCP::readAvailable() {
    if (recvBufSize_ == 0)
        return;
    // Without a receiver the bytes are still read, then discarded, so they do not pile up in the
    // socket.
    const bool wanted = isSignalConnected(QMetaMethod::fromSignal(&CnTCP::dataReceived));
    while (socket_->bytesAvailable() > 0) {
        // With a size of 4096, 10000 available bytes become records of 4096, 4096 and 1808.
        QByteArray chunk = socket_->read(static_cast<qint64>(recvBufSize_));
        if (chunk.isEmpty())
            break;
        if (wanted) {
            queue_.push_back(
                Record{std::move(chunk), remoteHost_.left(kMaxFromIPLength), remotePort_ & 0xFFFF});
        }
    }
}

void CnTCP::dispatch() {
    // A handler that pumps events can re-enter here; the nested call leaves its records to the
    // outer loop.
    if (dispatching_)
        return;
    dispatching_ = true;
    auto clearFlag = qScopeGuard([this] { dispatching_ = false; });
    for (;;) {
        // Data that came in while a handler ran is picked up here, so it is delivered by
        // this dispatch in arrival order.
        if (queue_.empty() && active_)
            readAvailable();
        if (queue_.empty())
            break;
        // Taken off the queue before the signal, because a handler may cause more records to be
        // appended.
        Record record = std::move(queue_.front());
        queue_.pop_front();
        Q_EMIT dataReceived(record.data, record.fromIP, record.port);
    }
}

void CnTCP::onReadyRead() {
    if (!active_)
        return;
    readAvailable();
    dispatch();
}

void CnTCP::onDisconnected() {
    if (!active_)
        return;
    // Bytes the peer sent before closing are still delivered.
    readAvailable();
    // active_ is still true here, since dispatch refills the queue only while it is set.
    dispatch();
    active_ = false;
    socket_->abort();
    Q_EMIT connectionLost();
}

}  // namespace vx
