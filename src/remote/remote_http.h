#pragma once
// The HTTP side of the remote control: a bounded server (foundation/net/bounded_http_server.h)
// that decides from each request's head whether to read it, hands the complete request to a
// handler on a worker thread, and the bridge by which a handler runs work on the window's
// thread and waits for it a bounded time.
//
// The server listens on every given address with one port; when one address cannot be
// opened nothing listens and start() says why (the address and port asked for). stop() ends
// waits still running (their callers are answered "unavailable") before the server stops,
// so the window's thread never waits on a handler that waits on it.

#include "foundation/net/bounded_http_server.h"

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

namespace vx::remote {

using HttpRequestData = net::HttpRequest;
using HttpHead = net::HttpHead;
using HttpReply = net::HttpAnswer;

// Runs functions on the thread of the object it is made on (the window's thread) for
// callers on other threads.
class MainThreadBridge : public QObject {
    Q_OBJECT
public:
    explicit MainThreadBridge(QObject* parent = nullptr);
    ~MainThreadBridge() override;

    // Queues `work` and waits for its result at most `wait`. nullopt when the wait ran out
    // before the work began (it then never runs) or the bridge was cancelled. Work that has
    // begun is waited for up to `grace` more.
    std::optional<HttpReply> run(std::function<HttpReply()> work, std::chrono::milliseconds wait,
                                 std::chrono::milliseconds grace = std::chrono::seconds(30));
    // Whether work queued earlier has waited longer than `limit` without being begun (the
    // window's thread is held, e.g. by a device exchange).
    bool stalled(std::chrono::milliseconds limit) const;
    // Whether work queued earlier is still stalled (above) after waiting at most `wait` for
    // the window's thread to take it up.
    bool stillStalled(std::chrono::milliseconds limit, std::chrono::milliseconds wait);
    // Ends every wait now and refuses later ones (before the server is stopped).
    void cancelAll();
    void reopen();

private:
    struct Pending;
    using Clock = std::chrono::steady_clock;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    bool stalledLocked(std::chrono::milliseconds limit) const;
    bool cancelled_ = false;
    quint64 nextTicket_ = 0;
    std::map<quint64, Clock::time_point> waiting_;  // queued, not begun, by ticket
};

// The outcome of an exchange the window's thread started, for a worker that waits for it.
// The completion may run after the waiter gave up (or is gone): it then only stores the
// outcome in the shared state.
class LaterOutcome {
public:
    LaterOutcome();
    // The completion to hand to the window's thread (the first call counts).
    std::function<void(bool)> completion() const;
    // The same with the reason of a failure, for the caller to read (reason()).
    std::function<void(bool, const QString&)> completionWithReason() const;
    // Waits on the calling (worker) thread at most `limit`; nullopt when the outcome did not
    // come in time.
    std::optional<bool> wait(std::chrono::milliseconds limit) const;
    // The reason that came with the outcome (after wait()).
    QString reason() const;

private:
    struct State {
        std::mutex mutex;
        std::condition_variable wake;
        std::optional<bool> outcome;
        QString reason;
    };
    std::shared_ptr<State> state_;
};

class HttpService : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<HttpReply(const HttpRequestData&)>;
    using Screen = net::BoundedHttpServer::Screen;
    using Quick = net::BoundedHttpServer::Quick;
    using Start = net::BoundedHttpServer::Start;

    // `screen` runs on a sockets' thread with each request's head (a slow check it names
    // runs on a worker thread before the body is read), `handler` on a worker thread with the
    // complete request, `quick` (when given) on a sockets' thread with the complete request.
    HttpService(Screen screen, Handler handler, net::HttpServerLimits limits = {},
                QObject* parent = nullptr, Quick quick = {});
    ~HttpService() override;

    // (Re)starts on the addresses and port.
    Start start(const QList<QHostAddress>& addresses, quint16 port);
    void stop();
    bool isRunning() const { return server_->isRunning(); }
    quint16 port() const { return server_->port(); }
    const QString& lastError() const { return lastError_; }
    // For handlers that run work on the window's thread.
    MainThreadBridge& bridge() { return *bridge_; }
    net::BoundedHttpServer& server() { return *server_; }

private:
    MainThreadBridge* bridge_ = nullptr;
    std::unique_ptr<net::BoundedHttpServer> server_;
    QString lastError_;
};

// Whether the request's "Host" names this server: "localhost", the computer's own name
// (`ownName`, when given), or an address it listens on or the connection came in on, never
// 0.0.0.0 or ::. A request without one (HTTP/1.0) passes.
bool hostNamesServer(const HttpHead& head, const QList<QHostAddress>& listening,
                     const QString& ownName = {});
// Whether the request carries an "Origin" other than this server's own ("http://" and the
// request's "Host").
bool foreignOrigin(const HttpHead& head);

}  // namespace vx::remote
