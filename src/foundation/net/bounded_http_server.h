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
//   address, and never more than the listener's share of the descriptors free when it
//   started (listenerPlaces, descriptor_reserve.h). A listener told its allowed callers
//   (setKnownCallers) keeps a small pool of those places for every other address, so
//   strangers never take an allowed caller's place; in every pool, once it is nearly full an
//   address that already holds a few connections gets no more (poolTakes). A connection
//   beyond these is answered 503 with "Retry-After" and closed; what it still sends is read
//   for a short while and at most kDrainBytes. Beyond the refusals that may drain at once
//   (ListenerPlaces::draining) a connection is closed at once, unanswered.
// - While the process has no more than limits.descriptorReserve descriptors free no
//   connection is taken at all: they wait in the system's queue until descriptors come free.
// - A connection idle for limits.idleMs is closed; so is one whose head has not arrived
//   within limits.headDeadlineMs or whose body arrives slower than
//   limits.minBodyBytesPerSecond (after limits.rateGraceMs).
// - A check too slow for the sockets' threads (a salted access key) is handed to a handler
//   thread by the screen (Admission::slowCheck) before any byte of the body is read; at most
//   limits.maxSlowChecks run at once, a head beyond them is answered 503.
// - A `quick` answer (set with setQuick) runs on the sockets' thread with the complete
//   request and answers it there when it can without waiting (reads from a snapshot).
// - `handler` runs on a pool of at most limits.handlerThreads worker threads, never on the
//   threads of the sockets, so a slow handler holds only its own connection. It may block
//   for a bounded time; it answers 503 with "Retry-After" itself when it cannot take a call
//   (busyAnswer() writes one).
//
// The sockets live on limits.socketThreads threads of their own (connections are shared out
// as they are accepted). start() and stop() are called from one thread (the window's);
// stop() waits for the handlers still running, so a handler that waits on that thread must
// be woken first (see the remote control's bridge).

#include "foundation/net/descriptor_reserve.h"
#include "foundation/net/http_request_parser.h"

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>
#include <QThread>
#include <functional>
#include <memory>
#include <vector>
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
    int descriptorReserve = kDescriptorReserve;
    // A refused connection's request is read and dropped this long, so the refusal reaches
    // the caller instead of a reset.
    int refusalDrainMs = 1000;
    int handlerThreads = 64;  // threads that run `handler` (and slow checks)
    int socketThreads = 1;    // threads that hold the sockets
    int maxSlowChecks = 4;    // slow checks running at once
    HttpParserLimits parser;
};

// What a 503 answer carries: the status, "Retry-After" and a short text.
HttpAnswer busyAnswer(int retryAfterSeconds, const QByteArray& text = "Busy, retry later.\n");

// What a screen decides from a request's head.
struct Admission {
    std::optional<HttpAnswer> refusal;  // refused now
    // Else, when set: run on a handler thread before the body is read; an answer refuses.
    std::function<std::optional<HttpAnswer>()> slowCheck;
};

class BoundedHttpServer : public QObject {
    Q_OBJECT
public:
    // Runs on a sockets' thread with the complete head; an answer refuses the request.
    using Admit = std::function<std::optional<HttpAnswer>(const HttpHead&)>;
    // The same with a check to run off the sockets' threads.
    using Screen = std::function<Admission(const HttpHead&)>;
    // Runs on a worker thread with the complete request.
    using Handler = std::function<HttpAnswer(const HttpRequest&)>;
    // Runs on a sockets' thread with the complete request; nullopt hands it to `handler`.
    using Quick = std::function<std::optional<HttpAnswer>(const HttpRequest&)>;

    BoundedHttpServer(Admit admit, Handler handler, HttpServerLimits limits = {},
                      QObject* parent = nullptr);
    BoundedHttpServer(Screen screen, Handler handler, HttpServerLimits limits = {},
                      QObject* parent = nullptr);
    // Before start().
    void setQuick(Quick quick);
    // The callers on the listener's allow list, while stopped; an empty function: none (every
    // caller takes the one pool). Runs on the sockets' threads with a connection's peer.
    void setKnownCallers(std::function<bool(const QHostAddress&)> known);
    // The places it runs with (from the descriptors free when it started).
    ListenerPlaces places() const;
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
        int strangers = 0;        // of them, in the strangers' pool
        qint64 accepted = 0;
        qint64 refusedBusy = 0;   // answered 503 at the door
        qint64 closedIdle = 0;    // idle, slow head or slow body
        qint64 refusedEarly = 0;  // refused from the head (admit, 413, parse errors)
        qint64 acceptPauses = 0;  // times a listener stopped taking connections (descriptors)
    };
    Counts counts() const;

private:
    class Core;
    class Shared;
    class Acceptor;
    HttpServerLimits limits_;
    std::shared_ptr<Shared> shared_;
    std::vector<std::unique_ptr<QThread>> threads_;
    std::vector<Core*> cores_;  // cores_[i] lives on threads_[i]; the first also accepts
    bool running_ = false;
    quint16 port_ = 0;
    QList<QHostAddress> addresses_;
};

}  // namespace vx::net
