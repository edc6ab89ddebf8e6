/*
 * Carries work from worker threads to the thread that owns the bridge, and decides from a
 * request's head whether it is meant for this server. MainThreadBridge queues a call, and the
 * caller blocks on a condition variable until the call has run, time is up or the bridge is
 * cancelled. LaterOutcome covers exchanges that end after such a call has returned. HttpService
 * joins the bridge to the bounded server and fixes their order: cancel the waits, stop the server,
 * and reopen the bridge before listening again.
 */
#include "remote/remote_http.h"

namespace vx::remote {

// --- MainThreadBridge -------------------------------------------------------------------------

struct MainThreadBridge::Pending {
    // Set under the bridge's mutex just before the work runs; from then on the caller can no
    // longer withdraw it.
    bool started = false;
    // Set by a caller that gave up; a call still in the queue sees it and returns without running
    // the work.
    bool abandoned = false;
    bool done = false;
    HttpReply reply;
};

MainThreadBridge::MainThreadBridge(QObject* parent) : QObject(parent) {}

MainThreadBridge::~MainThreadBridge() {
    cancelAll();
}

// Must be called from a thread other than the bridge's own: that thread would block here and could
// not take up the queued call.
std::optional<HttpReply> MainThreadBridge::run(std::function<HttpReply()> work,
                                               std::chrono::milliseconds wait,
                                               std::chrono::milliseconds grace) {
    // Shared by caller and queued call, since either may end first; a late result is then written
    // to memory that still exists.
    auto pending = std::make_shared<Pending>();
    quint64 ticket = 0;
    {
        std::lock_guard lock(mutex_);
        if (cancelled_)
            return std::nullopt;
        ticket = ++nextTicket_;
        waiting_.emplace(ticket, Clock::now());
    }
    // Queued on this object: should it be destroyed first, the call is dropped with it.
    QMetaObject::invokeMethod(
        this,
        [this, pending, ticket, work = std::move(work)] {
            {
                std::lock_guard lock(mutex_);
                waiting_.erase(ticket);
                // Callers that wait for a stalled thread look again.
                wake_.notify_all();
                if (pending->abandoned || cancelled_)
                    return;
                pending->started = true;
            }
            // Runs without the lock, so other callers can queue, time out or be cancelled during
            // long work.
            HttpReply reply = work();
            std::lock_guard lock(mutex_);
            pending->reply = std::move(reply);
            pending->done = true;
            wake_.notify_all();
        },
        Qt::QueuedConnection);
    std::unique_lock lock(mutex_);
    const auto finished = [&] { return pending->done || cancelled_; };
    // False means the time ran out with neither a result nor a cancel. Work not yet begun is
    // withdrawn here; work already begun falls through to the grace wait.
    if (!wake_.wait_for(lock, wait, finished) && !pending->started) {
        pending->abandoned = true;
        waiting_.erase(ticket);
        wake_.notify_all();
        return std::nullopt;
    }
    if (!pending->done && !cancelled_)
        wake_.wait_for(lock, grace, finished);
    // A result that is ready is returned even if the bridge was cancelled meanwhile.
    if (!pending->done) {
        // Needed after a cancel too: once reopen() clears cancelled_, only this flag keeps a call
        // still in the queue from running.
        pending->abandoned = true;
        waiting_.erase(ticket);
        return std::nullopt;
    }
    return std::move(pending->reply);
}

bool MainThreadBridge::stalled(std::chrono::milliseconds limit) const {
    std::lock_guard lock(mutex_);
    return stalledLocked(limit);
}

// Returns false as soon as the oldest waiting work is within the limit or nothing waits; a
// cancelled bridge counts as stalled, so callers don't queue on it.
bool MainThreadBridge::stillStalled(std::chrono::milliseconds limit,
                                    std::chrono::milliseconds wait) {
    std::unique_lock lock(mutex_);
    // Work is begun (or given up) only with a notification: the age of the oldest waiting
    // work only grows meanwhile.
    return !wake_.wait_for(lock, wait, [&] { return cancelled_ || !stalledLocked(limit); }) ||
           cancelled_;
}

bool MainThreadBridge::stalledLocked(std::chrono::milliseconds limit) const {
    if (waiting_.empty())
        return false;
    // Tickets grow with time: the first is the oldest.
    return Clock::now() - waiting_.begin()->second > limit;
}

// Work that has begun is not interrupted; only its caller stops waiting.
void MainThreadBridge::cancelAll() {
    std::lock_guard lock(mutex_);
    cancelled_ = true;
    waiting_.clear();
    wake_.notify_all();
}

void MainThreadBridge::reopen() {
    std::lock_guard lock(mutex_);
    cancelled_ = false;
}

// --- LaterOutcome -----------------------------------------------------------------------------

LaterOutcome::LaterOutcome() : state_(std::make_shared<State>()) {}

std::function<void(bool)> LaterOutcome::completion() const {
    // Captures the shared state rather than this object, which may be gone when the completion
    // runs.
    return [state = state_](bool outcome) {
        std::lock_guard lock(state->mutex);
        if (state->outcome)
            return;
        state->outcome = outcome;
        state->wake.notify_all();
    };
}

std::function<void(bool, const QString&)> LaterOutcome::completionWithReason() const {
    return [state = state_](bool outcome, const QString& reason) {
        std::lock_guard lock(state->mutex);
        if (state->outcome)
            return;
        state->outcome = outcome;
        // Stored under the same lock as the outcome, so a woken waiter finds both.
        state->reason = reason;
        state->wake.notify_all();
    };
}

QString LaterOutcome::reason() const {
    std::lock_guard lock(state_->mutex);
    return state_->reason;
}

// An outcome that came before the call is returned at once, because the condition is tested before
// sleeping.
std::optional<bool> LaterOutcome::wait(std::chrono::milliseconds limit) const {
    std::unique_lock lock(state_->mutex);
    state_->wake.wait_for(lock, limit, [this] { return state_->outcome.has_value(); });
    return state_->outcome;
}

// --- HttpService ------------------------------------------------------------------------------

HttpService::HttpService(Screen screen, Handler handler, net::HttpServerLimits limits,
                         QObject* parent, Quick quick)
    : QObject(parent) {
    bridge_ = new MainThreadBridge(this);
    server_ = std::make_unique<net::BoundedHttpServer>(std::move(screen), std::move(handler), limits);
    if (quick)
        server_->setQuick(std::move(quick));
}

HttpService::~HttpService() {
    stop();
}

// The bridge stays cancelled after stop(), so without reopen() every later run() would return
// nullopt.
HttpService::Start HttpService::start(const QList<QHostAddress>& addresses, quint16 port) {
    stop();
    bridge_->reopen();
    const Start result = server_->start(addresses, port);
    lastError_ = result.error;
    return result;
}

void HttpService::stop() {
    // Waits still running end first: a handler may be waiting on this thread.
    bridge_->cancelAll();
    server_->stop();
}

// --- Request checks ----------------------------------------------------------------------------

namespace {

// The host part of a "Host" value ("[::1]:80" -> "::1", "a:80" -> "a").
QString hostPart(const QByteArray& value) {
    const QString v = QString::fromLatin1(value.trimmed()).toLower();
    if (v.startsWith(u'[')) {
        const qsizetype close = v.indexOf(u']');
        // For "[::1]:80" the bracket closes at 4, giving the 3 characters "::1". An unclosed
        // bracket gives an empty host, which hostNamesServer() refuses.
        return close < 0 ? QString() : v.mid(1, close - 1);
    }
    const qsizetype colon = v.indexOf(u':');
    // Cuts a port only at a single colon; an unbracketed "fe80::1" has several and stays whole.
    if (colon >= 0 && v.indexOf(u':', colon + 1) < 0)
        return v.left(colon);
    return v;
}

bool isEveryAddress(const QHostAddress& a) {
    return a.isEqual(QHostAddress(QHostAddress::AnyIPv4), QHostAddress::TolerantConversion) ||
           a.isEqual(QHostAddress(QHostAddress::AnyIPv6), QHostAddress::TolerantConversion) ||
           a == QHostAddress(QHostAddress::Any);
}

}  // namespace

bool hostNamesServer(const HttpHead& head, const QList<QHostAddress>& listening,
                     const QString& ownName) {
    if (!head.hasHeader("Host"))
        return head.version == "HTTP/1.0";
    QString host = hostPart(head.header("Host"));
    if (host.endsWith(u'.'))
        host.chop(1);  // a fully qualified name's root
    if (host == QLatin1String("localhost"))
        return true;
    if (!ownName.isEmpty() && host.compare(ownName, Qt::CaseInsensitive) == 0)
        return true;  // the computer's own name, as a browser on the local network writes it
    // Only parses a literal address and looks up no name; any other text gives a null address.
    const QHostAddress named(host);
    // A name other than these is not ours (a rebound name); an address that stands for
    // every address (0.0.0.0, ::) names no server.
    if (named.isNull() || isEveryAddress(named))
        return false;
    if (named.isEqual(head.localAddress, QHostAddress::TolerantConversion))
        return true;
    for (const QHostAddress& a : listening) {
        if (!isEveryAddress(a) && named.isEqual(a, QHostAddress::TolerantConversion))
            return true;
    }
    return false;
}

bool foreignOrigin(const HttpHead& head) {
    if (!head.hasHeader("Origin"))
        return false;
    const QByteArray origin = head.header("Origin").trimmed();
    const QByteArray own = "http://" + head.header("Host").trimmed();
    return origin.compare(own, Qt::CaseInsensitive) != 0;
}

}  // namespace vx::remote
