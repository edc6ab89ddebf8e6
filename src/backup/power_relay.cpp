/*
 * Builds the relay's 8-byte frames, reads its replies and runs exchanges over one TCP connection.
 * exchange() queues a frame, and startNext() sends it once no other is current. Incoming bytes
 * gather in received_ until the line stays quiet for settleMs, then the reply is judged and
 * finishCurrent() hands over the outcome and schedules the next frame. A connection must be up
 * before exchange() is called, since frames are not held back for one still being made.
 */
#include "backup/power_relay.h"

#include "backup/backup_texts.h"

#include "foundation/app/debug_log.h"
#include "foundation/monitor/monitor_data_list.h"
#include "foundation/net/socket_drop.h"

#include <QTcpSocket>

namespace vx::backup {
namespace {

QByteArray frame(quint8 address, quint8 port, quint8 command) {
    const char bytes[8] = {'C', 'S', 'T', char(address), 0, char(port), char(command), char(0xAA)};
    // The length is given because byte 4 is zero and would end a C string; relayStateFrame(5)
    // gives 43 53 54 05 00 00 FA AA.
    return QByteArray(bytes, 8);
}

}  // namespace

QByteArray relayAddressFrame() {
    return frame(0, 0, 0xFB);
}

QByteArray relayStateFrame(quint8 address) {
    return frame(address, 0, 0xFA);
}

std::optional<QByteArray> relayPortFrame(quint8 address, int port, bool on) {
    if (port < 1 || port > kRelayPorts)
        return std::nullopt;
    return frame(address, quint8(port), on ? 0xF0 : 0xF1);
}

bool relayReplyOk(const QByteArray& reply) {
    return reply.contains("OK");
}

std::optional<quint8> relayAddressOf(const QByteArray& reply) {
    // Address 0 counts as no address; relayAddressFrame() itself sends 0 in that place.
    if (!relayReplyOk(reply) || reply.size() < 4 || quint8(reply[3]) == 0)
        return std::nullopt;
    return quint8(reply[3]);
}

std::optional<std::array<bool, kRelayPorts>> relayStatesOf(const QByteArray& reply) {
    if (!relayReplyOk(reply) || reply.size() < 5)
        return std::nullopt;
    std::array<bool, kRelayPorts> on{};
    // Bit 0 is port 1: a byte of 0x05 sets on[0] and on[2], so ports 1 and 3 are on.
    for (int i = 0; i < kRelayPorts; ++i)
        on[size_t(i)] = (quint8(reply[4]) >> i) & 1;
    return on;
}

RelayClient::RelayClient(QObject* parent) : QObject(parent) {
    timeout_.setSingleShot(true);
    settle_.setSingleShot(true);
    // One timer bounds both the connection attempt and the wait for a reply; connecting_ tells
    // which of them ran out.
    connect(&timeout_, &QTimer::timeout, this, [this] {
        if (connecting_) {
            connecting_ = false;
            const QString error = textf("SHsRelayNoConnection", {target()});
            close();
            Q_EMIT connectFailed(error);
            return;
        }
        finishCurrent({false, received_, text("SHsRelayNoReply")});
    });
    connect(&settle_, &QTimer::timeout, this, [this] {
        addMonitorData(QStringLiteral("<-") + text("SHsRelayMonitorName"), target(), received_);
        const bool ok = relayReplyOk(received_);
        finishCurrent({ok, received_, ok ? QString() : text("SHsRelayBadReply")});
    });
}

RelayClient::~RelayClient() {
    // Emptied before close(), which would otherwise run the waiting callbacks while the client is
    // being destroyed.
    queue_.clear();
    current_.reset();
    close();
}

QString RelayClient::target() const {
    return host_ + u':' + QString::number(port_);
}

void RelayClient::connectTo(const QString& host, quint16 port) {
    // Comes before host_ and port_ change, so exchanges still waiting for the old relay fail first
    // and never reach the new one.
    close();
    host_ = host;
    port_ = port;
    socket_ = new QTcpSocket(this);
    connecting_ = true;
    connect(socket_, &QTcpSocket::connected, this, [this] {
        connecting_ = false;
        timeout_.stop();
        Q_EMIT connected();
    });
    connect(socket_, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError) {
        if (connecting_) {
            connecting_ = false;
            timeout_.stop();
            // Told in the console's language; the system's own words go to the log.
            debugLog(QStringLiteral("PowerRelay"), target() + QStringLiteral(": ") + socket_->errorString());
            const QString error = textf("SHsRelayNoConnection", {target()});
            close();
            Q_EMIT connectFailed(error);
            return;
        }
        if (current_) {
            if (socket_)
                debugLog(QStringLiteral("PowerRelay"), target() + QStringLiteral(": ") + socket_->errorString());
            finishCurrent({false, received_, text("SHsRelayConnectionLost")});
        }
    });
    connect(socket_, &QTcpSocket::readyRead, this, [this] {
        if (!current_) {
            socket_->readAll();  // nobody asked
            return;
        }
        received_ += socket_->readAll();
        if (received_.size() > 256)
            received_.truncate(256);
        // Each piece restarts the quiet period, so a reply split across reads is judged whole;
        // timeout_ keeps running and bounds the total wait.
        settle_.start(settleMs);
    });
    timeout_.start(timeoutMs);
    socket_->connectToHost(host, port);
}

bool RelayClient::isConnected() const {
    return socket_ && socket_->state() == QAbstractSocket::ConnectedState;
}

void RelayClient::close() {
    timeout_.stop();
    settle_.stop();
    if (!socket_)
        return;
    dropSocket(socket_, this);
    // What was waiting cannot be answered now.
    if (current_)
        finishCurrent({false, {}, text("SHsRelayConnectionLost")});
    while (!queue_.isEmpty()) {
        Pending p = queue_.dequeue();
        if (p.done)
            p.done({false, {}, text("SHsRelayConnectionLost")});
    }
}

void RelayClient::exchange(const QByteArray& frame, std::function<void(const RelayReply&)> done) {
    queue_.enqueue({frame, std::move(done)});
    if (!current_)
        startNext();
}

void RelayClient::startNext() {
    if (current_ || queue_.isEmpty())
        return;
    // Made current before the connection check so finishCurrent() can report it; without a
    // connection, `done` may thus run before exchange() returns.
    current_ = queue_.dequeue();
    if (!isConnected()) {
        finishCurrent({false, {}, text("SHsRelayConnectionLost")});
        return;
    }
    received_.clear();
    addMonitorData(QStringLiteral("->") + text("SHsRelayMonitorName"), target(), current_->frame);
    socket_->write(current_->frame);
    timeout_.start(timeoutMs);
}

void RelayClient::finishCurrent(RelayReply reply) {
    timeout_.stop();
    settle_.stop();
    if (!current_)
        return;
    Pending p = std::move(*current_);
    // Cleared before the callback, so a `done` that calls exchange() can start the next queued
    // frame at once.
    current_.reset();
    if (p.done)
        p.done(reply);
    // Deferred so that a long queue failing without a connection does not nest calls; if `done`
    // already started an exchange, startNext() just returns.
    QTimer::singleShot(0, this, &RelayClient::startNext);
}

}  // namespace vx::backup
