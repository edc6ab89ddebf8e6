/*
 * Drives a QTcpSocket by blocking waits, without an event loop: connectAndWrite creates the
 * socket, waits for the connection and flushes the frame, and readExact then collects an exact
 * number of bytes. Most waits are cut into slices so that the stop flag is looked at in between. A
 * failure goes through fail(), which keeps the reason, aborts the socket and makes later reads
 * return empty, so a caller may chain reads and test failed() once. The time-out applies to the
 * connect, the write and each read separately, not to their sum.
 */
#include "codecs/media/tcp_exchange.h"

#include "foundation/lang/resource_texts.h"

#include <QElapsedTimer>
#include <QTcpSocket>

#include <algorithm>

#include <poll.h>

namespace vx::codecs {

namespace {

// Roughly the longest time a raised stop flag goes unnoticed in a sliced wait, in milliseconds.
constexpr int kTcpSliceMs = 50;

}  // namespace

TcpExchange::TcpExchange(const QString& host, int port, int timeoutMs,
                         const std::atomic<bool>* stop)
    : host_(host), port_(port), timeoutMs_(timeoutMs), stop_(stop) {}

// `ready` gets the length of one slice and tells whether its event came. With 120 ms to go and no
// event the slices are about 50, 50 and 20 ms, so the last one does not overrun the limit.
template <typename Ready>
bool TcpExchange::waitFor(int ms, Ready ready) {
    QElapsedTimer t;
    t.start();
    for (;;) {
        if (stop_ && stop_->load())
            return false;
        const qint64 left = ms - t.elapsed();
        if (left <= 0)
            return false;
        if (ready(int(std::min<qint64>(kTcpSliceMs, left))))
            return true;
        // A refused or lost connection answers every further wait at once.
        if (socket_->state() == QAbstractSocket::UnconnectedState)
            return false;
    }
}

TcpExchange::~TcpExchange() {
    // abort() closes at once and drops unsent bytes, so destruction does not block.
    if (socket_)
        socket_->abort();
}

bool TcpExchange::stopped() const {
    return stop_ && stop_->load();
}

// Returns false so that a caller can fail and return in one statement. The reason is taken before
// abort().
bool TcpExchange::fail(const QString& why) {
    failed_ = true;
    error_ = why;
    if (socket_)
        socket_->abort();
    return false;
}

bool TcpExchange::waitConnected() {
    QElapsedTimer t;
    t.start();
    for (;;) {
        const QAbstractSocket::SocketState state = socket_->state();
        if (state == QAbstractSocket::ConnectedState)
            return true;
        // Refused or unreachable: the socket's error says why.
        if (state == QAbstractSocket::UnconnectedState)
            return fail(socket_->errorString());
        if (stopped())
            return fail(QStringLiteral("Stopped"));
        const qint64 left = timeoutMs_ - t.elapsed();
        if (left <= 0)
            return fail(linkFailureText(LinkFailure::ConnectTimedOut));
        const qintptr fd = socket_->socketDescriptor();
        // There is no descriptor to poll until the name is resolved. The stop flag is not seen
        // during this wait; the state is judged again at the top of the loop.
        if (fd < 0) {
            // A host name is looked up first, in one wait.
            socket_->waitForConnected(int(left));
            continue;
        }
        // A wait of the socket's own that runs out gives the attempt up (a peer slow to take
        // the connection would never get the frame): the descriptor is watched in slices
        // until the handshake ended, and only then does the socket take the outcome.
        pollfd watch{int(fd), POLLOUT, 0};
        // A connecting socket turns writable when the attempt ends, well or badly. A result of 0
        // means the slice ran out, and the loop checks the stop flag and the time again.
        if (::poll(&watch, 1, int(std::min<qint64>(kTcpSliceMs, left))) > 0)
            socket_->waitForConnected(int(left));
    }
}

bool TcpExchange::connectAndWrite(const QByteArray& frame) {
    socket_ = std::make_unique<QTcpSocket>();
    socket_->connectToHost(host_, quint16(port_));
    if (!waitConnected())
        return false;
    // write() only queues the bytes; the loop below pushes them out.
    if (socket_->write(frame) != frame.size())
        return fail(socket_->errorString());
    QElapsedTimer t;
    t.start();
    while (socket_->bytesToWrite() > 0) {
        const int left = timeoutMs_ - int(t.elapsed());
        if (left <= 0 ||
            !waitFor(left, [this](int ms) { return socket_->waitForBytesWritten(ms); }))
            return fail(stopped() ? QStringLiteral("Stopped") : socket_->errorString());
    }
    return true;
}

QByteArray TcpExchange::readExact(qint64 n) {
    if (failed_ || !socket_)
        return {};
    QByteArray out;
    QElapsedTimer t;
    t.start();
    while (out.size() < n) {
        // Bytes already received are taken before any wait, so data that came in just before the
        // peer closed still counts. Reading only what is missing leaves the rest for the next
        // call.
        if (socket_->bytesAvailable() > 0) {
            out += socket_->read(n - out.size());
            continue;
        }
        const int left = timeoutMs_ - int(t.elapsed());
        if (left <= 0) {
            fail(linkFailureText(LinkFailure::ReadTimedOut));
            return {};
        }
        // A wait can report failure although bytes have arrived; the next turn then picks them up.
        if (!waitFor(left, [this](int ms) { return socket_->waitForReadyRead(ms); }) &&
            socket_->bytesAvailable() == 0) {
            // The stop is tested first because it may coincide with either socket state. A socket
            // still connected ran out of time; otherwise the peer closed it.
            fail(stopped() ? QStringLiteral("Stopped")
                 : socket_->state() == QAbstractSocket::ConnectedState
                     ? linkFailureText(LinkFailure::ReadTimedOut)
                     : linkFailureText(LinkFailure::ClosedByPeer));
            return {};
        }
    }
    return out;
}

QString linkFailureText(LinkFailure failure) {
    switch (failure) {
        case LinkFailure::ConnectTimedOut:
            return resText("sLinkConnectTimedOut");
        case LinkFailure::WriteTimedOut:
            return resText("sLinkWriteTimedOut");
        case LinkFailure::ReadTimedOut:
            return resText("sLinkReadTimedOut");
        case LinkFailure::ClosedByPeer:
            return resText("sLinkClosedByPeer");
    }
    return {};
}

// Each byte is made unsigned before it is widened: 00 00 02 02 gives 514. Four bytes from `at` on
// must exist.
quint32 bigEndian32(const QByteArray& d, int at) {
    return (quint32(quint8(d.at(at))) << 24) | (quint32(quint8(d.at(at + 1))) << 16) |
           (quint32(quint8(d.at(at + 2))) << 8) | quint32(quint8(d.at(at + 3)));
}

// A character above U+00FF loses its high byte: U+4E2D is written as 2D.
QByteArray fixedLowBytes(const QString& text, int width) {
    QByteArray out(width, '\0');
    for (int i = 0; i < width && i < text.size(); ++i)
        out[i] = char(text.at(i).unicode() & 0xff);
    return out;
}

}  // namespace vx::codecs
