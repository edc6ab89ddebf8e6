#pragma once
// One command exchange with a media server over TCP: connect, write the whole frame, read
// exact byte counts, close. Every wait has its time-out; any failure closes the socket and
// keeps its reason. Blocking; runs on any thread. A stop flag, when given, ends the waits early
// (a worker that is going away).

#include <QByteArray>
#include <QString>
#include <atomic>
#include <memory>

class QTcpSocket;

namespace vx::codecs {

class TcpExchange {
public:
    TcpExchange(const QString& host, int port, int timeoutMs,
                const std::atomic<bool>* stop = nullptr);
    ~TcpExchange();
    TcpExchange(const TcpExchange&) = delete;
    TcpExchange& operator=(const TcpExchange&) = delete;

    bool connectAndWrite(const QByteArray& frame);
    // Exactly n bytes, or nothing (then failed() and error() say why).
    QByteArray readExact(qint64 n);
    bool failed() const { return failed_; }
    QString error() const { return error_; }

private:
    bool fail(const QString& why);
    // Until the connection is made, refused, out of time or stopped; false (failed) unless
    // made.
    bool waitConnected();
    bool stopped() const;
    // Waits in short slices for `ready`, at most `ms`; false on time-out, stop or a socket
    // that left the connected state.
    template <typename Ready>
    bool waitFor(int ms, Ready ready);

    QString host_;
    int port_;
    int timeoutMs_;
    const std::atomic<bool>* stop_;
    std::unique_ptr<QTcpSocket> socket_;
    bool failed_ = false;
    QString error_;
};

// How an exchange with a media server ends without its answer, in the current language.
enum class LinkFailure { ConnectTimedOut, WriteTimedOut, ReadTimedOut, ClosedByPeer };
QString linkFailureText(LinkFailure failure);

// A 32-bit big-endian number at offset `at`.
quint32 bigEndian32(const QByteArray& data, int at);
// A text written one byte per character (the low byte of each), cut to `width` and padded
// with zero bytes to it.
QByteArray fixedLowBytes(const QString& text, int width);

}  // namespace vx::codecs
