#pragma once
// An HTTP/1.1 server for listeners outside callers reach, bounded in every way a caller
// could use against the console:
//
// - The request line and headers are read first (HttpRequestParser); `admit` decides from
//   them, before any byte of the body is read, whether the request is taken. A refusal is
//   answered at once and the connection closed without reading the body.
// - A body longer than limits.maxBodyBytes is answered 413, from its Content-Length before
//   it is read (or as soon as a chunked body grows beyond it).
// - At most limits.maxConnections connections at once and limits.maxPerAddress from one
//   address; a connection beyond these, or while the process has no more than
//   limits.descriptorReserve descriptors free (descriptor_reserve.h), is answered 503 with
//   "Retry-After" and closed.
// - A connection idle for limits.idleMs is closed; so is one whose head has not arrived
//   within limits.headDeadlineMs or whose body arrives slower than
//   limits.minBodyBytesPerSecond (after limits.rateGraceMs).
// - `handler` runs on a pool of worker threads (one per connection at most), never on the
//   thread of the sockets, so a slow handler holds only its own connection. It may block
//   for a bounded time; it answers 503 with "Retry-After" itself when it cannot take a call
//   (busyAnswer() writes one).
//
// The sockets live on a thread of their own. start() and stop() are called from one thread
// (the window's); stop() waits for the handlers still running, so a handler that waits on
// that thread must be woken first (see the remote control's bridge).

#include "foundation/net/http_request_parser.h"

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>
#include <QThread>
#include <functional>
#include <optional>

namespace vx::net {

struct HttpAnswer {
    int status = 200;
    QByteArray contentType = "text/plain; charset=utf-8";
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    bool close = false;  // close the connection after this answer
};

struct HttpServerLimits {
    qint64 maxBodyBytes = 1 << 20;
    int maxConnections = 64;
    int maxPerAddress = 8;
    int idleMs = 15000;
    int headDeadlineMs = 10000;
    qint64 minBodyBytesPerSecond = 4096;
    int rateGraceMs = 5000;
    int retryAfterSeconds = 2;
    int descriptorReserve = 128;
    // A refused connection's request is read and dropped this long, so the refusal reaches
    // the caller instead of a reset.
    int refusalDrainMs = 1000;
    HttpParserLimits parser;
};

// What a 503 answer carries: the status, "Retry-After" and a short text.
HttpAnswer busyAnswer(int retryAfterSeconds, const QByteArray& text = "Busy, retry later.\n");

class BoundedHttpServer : public QObject {
    Q_OBJECT
public:
    // Runs on the sockets' thread with the complete head; an answer refuses the request.
    using Admit = std::function<std::optional<HttpAnswer>(const HttpHead&)>;
    // Runs on a worker thread with the complete request.
    using Handler = std::function<HttpAnswer(const HttpRequest&)>;

    BoundedHttpServer(Admit admit, Handler handler, HttpServerLimits limits = {},
                      QObject* parent = nullptr);
    ~BoundedHttpServer() override;

    struct Start {
        bool ok = false;
        quint16 port = 0;  // the port listened on (port 0 asks the system for one)
        QString error;     // why not: the address and port asked for, and the reason
    };
    // (Re)starts on every address with one port; when one address cannot be opened nothing
    // listens.
    Start start(const QList<QHostAddress>& addresses, quint16 port);
    void stop();
    bool isRunning() const { return running_; }
    quint16 port() const { return port_; }
    const QList<QHostAddress>& addresses() const { return addresses_; }
    const HttpServerLimits& limits() const { return limits_; }

    // Counts for tests and the benchmark (read from any thread).
    struct Counts {
        int open = 0;             // connections being served now
        qint64 accepted = 0;
        qint64 refusedBusy = 0;   // answered 503 at the door
        qint64 closedIdle = 0;    // idle, slow head or slow body
        qint64 refusedEarly = 0;  // refused from the head (admit, 413, parse errors)
    };
    Counts counts() const;

private:
    class Core;
    HttpServerLimits limits_;
    QThread thread_;
    Core* core_ = nullptr;  // lives on thread_
    bool running_ = false;
    quint16 port_ = 0;
    QList<QHostAddress> addresses_;
};

}  // namespace vx::net
