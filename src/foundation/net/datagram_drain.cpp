#include "foundation/net/datagram_drain.h"

#include <utility>

namespace vx {

DatagramDrain::DatagramDrain(QObject* parent) : QObject(parent) {
    nextTurn_.setSingleShot(true);
    nextTurn_.setInterval(0);
    connect(&nextTurn_, &QTimer::timeout, this, [this] { drainTurn(false); });
}

void DatagramDrain::attach(QUdpSocket* socket, qint64 maxDatagram, Handler handler) {
    detach();
    socket_ = socket;
    maxDatagram_ = maxDatagram;
    handler_ = std::move(handler);
    dropped_ = 0;
    if (!socket_)
        return;
    connect(socket_.data(), &QUdpSocket::readyRead, this, [this] { drainTurn(true); });
    // Datagrams announced before anyone listened are answered by this turn's reads.
    nextTurn_.start();
}

void DatagramDrain::detach() {
    nextTurn_.stop();
    held_.reset();
    if (socket_)
        disconnect(socket_.data(), nullptr, this, nullptr);
    socket_.clear();
    handler_ = {};
}

std::optional<QNetworkDatagram> DatagramDrain::readOne() {
    const qint64 size = socket_->pendingDatagramSize();
    if (size > maxDatagram_) {
        socket_->readDatagram(nullptr, 0);  // drops it
        ++dropped_;
        return std::nullopt;
    }
    // With a size given, this reads even when nothing seems to be there, and every read
    // switches the socket's notification on again. The buffer is as large as the size
    // given and keeps that size, so a datagram whose size is known is read into its own.
    QNetworkDatagram datagram = socket_->receiveDatagram(size >= 0 ? size : maxDatagram_);
    if (!datagram.isValid()) {
        if (size >= 0)
            ++dropped_;
        return std::nullopt;
    }
    if (size < 0) {
        // Read into the listener's whole limit: what is handed on holds only its bytes.
        const QByteArray data = datagram.data();
        datagram.setData(QByteArray(data.constData(), data.size()));
    }
    return datagram;
}

void DatagramDrain::drainTurn(bool announced) {
    if (!socket_ || socket_->state() != QAbstractSocket::BoundState)
        return;  // gone or closed (a turn may come after)
    QElapsedTimer turn;
    turn.start();
    bool mustRead = announced;
    for (;;) {
        if (held_) {
            const QNetworkDatagram d = *std::exchange(held_, std::nullopt);
            // A copy: the handler may attach this drain elsewhere meanwhile.
            if (const Handler handler = handler_)
                handler(d);
            mustRead = true;  // whatever the handler's own event loop announced
            continue;         // a nested turn may have read one meanwhile
        }
        if (!socket_ || socket_->state() != QAbstractSocket::BoundState)
            return;
        if (!socket_->hasPendingDatagrams() && !mustRead)
            return;
        mustRead = false;
        held_ = readOne();
        // The last thing this turn does to the socket is a read.
        if (turn.elapsed() >= kTurnMs) {
            nextTurn_.start();
            return;
        }
    }
}

}  // namespace vx
