#pragma once
// Reads the datagrams of a UDP socket for a listener, so that a flood may slow the listener
// but never silences it.
//
// The socket announces datagrams (readyRead) and expects them read: a Qt 6.4 UDP socket whose
// announcement is answered without a read switches its notification off at the next datagram
// and announces nothing again. That happens when the datagrams were read elsewhere meanwhile
// (a read outside the announcement, a bounded read continued later), or when a handler runs a
// nested event loop. So the drain
//   - reads until the socket is empty on every announcement, handing each datagram on, and
//     reads once more after the last handler, so no announcement made during a handler stays
//     unanswered;
//   - answers an announcement that finds nothing with a read all the same;
//   - works in turns of at most kTurnMs: when a turn's time is up it keeps the datagram it
//     just read and goes on in the next turn of the event loop, so the window keeps painting;
//   - drops datagrams larger than the listener's limit unread, and a read that fails, and
//     goes on reading.

#include <QElapsedTimer>
#include <QNetworkDatagram>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QUdpSocket>
#include <functional>
#include <optional>

namespace vx {

class DatagramDrain : public QObject {
    Q_OBJECT
public:
    static constexpr int kTurnMs = 8;

    using Handler = std::function<void(const QNetworkDatagram&)>;

    explicit DatagramDrain(QObject* parent = nullptr);

    // Reads `socket` (not owned; it may go first) from now on, handing each datagram of at
    // most `maxDatagram` bytes to `handler`. What the socket holds already is read in the next
    // turn of the event loop.
    void attach(QUdpSocket* socket, qint64 maxDatagram, Handler handler);
    void detach();
    QUdpSocket* socket() const { return socket_.data(); }

    // Datagrams dropped unread (too large, or failed to read) since attach.
    int droppedCount() const { return dropped_; }

    // Reads what the socket holds now (also from a wait of the owner's).
    void drain() { drainTurn(false); }

private:
    void drainTurn(bool announced);
    // One read: the datagram, or nothing (none there, too large, or failed).
    std::optional<QNetworkDatagram> readOne();

    QPointer<QUdpSocket> socket_;
    qint64 maxDatagram_ = 0;
    Handler handler_;
    std::optional<QNetworkDatagram> held_;  // read when a turn's time was up
    QTimer nextTurn_;
    int dropped_ = 0;
};

}  // namespace vx
