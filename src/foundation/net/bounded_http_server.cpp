#include "foundation/net/bounded_http_server.h"

#include "foundation/net/descriptor_reserve.h"

#include <QElapsedTimer>
#include <QHash>
#include <QThreadPool>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <future>
#include <memory>
#include <mutex>
#include <unordered_map>

#include <arpa/inet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

// The sockets are served by loops of our own (Linux epoll on non-blocking sockets), one per
// sockets' thread: the cost of a wake is that of the sockets that have something to say, not
// of every socket the thread holds.

namespace vx::net {
namespace {

constexpr qint64 kReadChunk = 64 * 1024;
// Bytes read from one connection in one turn of its loop (the rest waits for the next turn).
constexpr qint64 kHttpReadPerTurn = 4 * kReadChunk;
constexpr int kTickMs = 200;
// What a refused connection still sends is read and dropped, so that the refusal reaches the
// caller instead of a reset: at most this much (a socket buffer's worth), then it is closed.
// How many refused connections drain at once follows from the descriptors (ListenerPlaces);
// beyond them a refused connection is closed at once.
constexpr qint64 kDrainBytes = 64 * 1024;
// Connections the system queues for the server before it takes them (a burst of callers
// that connect at once waits there, not in a retry of its connection).
constexpr int kListenBacklog = 4096;
// Connections one loop takes from a listener in one turn.
constexpr int kHttpAcceptPerTurn = 32;
constexpr int kHttpEventsPerTurn = 256;
// Keys of the loop's own descriptors in the epoll set (a connection's key is its number).
constexpr quint64 kHttpWakeKey = ~quint64(0);
constexpr quint64 kHttpListenerKey = quint64(1) << 62;

// The answer in the request's HTTP version ("HTTP/1.0" to an HTTP/1.0 request).
QByteArray answerBytes(const HttpAnswer& a, bool keepAlive, bool head,
                       const QByteArray& version = "HTTP/1.1") {
    QByteArray out = (version == "HTTP/1.0" ? QByteArray("HTTP/1.0 ") : QByteArray("HTTP/1.1 ")) +
                     QByteArray::number(a.status) + ' ' + httpReasonPhrase(a.status) + "\r\n";
    if (!a.contentType.isEmpty())
        out += "Content-Type: " + a.contentType + "\r\n";
    out += "Content-Length: " + QByteArray::number(a.body.size()) + "\r\n";
    for (const auto& [key, value] : a.headers)
        out += key + ": " + value + "\r\n";
    out += keepAlive ? "Connection: keep-alive\r\n\r\n" : "Connection: close\r\n\r\n";
    if (!head)
        out += a.body;
    return out;
}

QByteArray peerAddressKey(const QHostAddress& a) {
    bool ok = false;
    const quint32 v4 = a.toIPv4Address(&ok);  // ::ffff:a.b.c.d counts as a.b.c.d
    if (ok)
        return QByteArray::number(v4);
    const Q_IPV6ADDR v6 = a.toIPv6Address();
    return QByteArray(reinterpret_cast<const char*>(v6.c), 16);
}

QString httpBindFailure(int error) {
    switch (error) {
        case EADDRINUSE:
            return QStringLiteral("The bound address is already in use");
        case EADDRNOTAVAIL:
            return QStringLiteral("The address is not available");
        case EACCES:
        case EPERM:
            return QStringLiteral("The address is protected");
        default:
            return QString::fromLocal8Bit(std::strerror(error));
    }
}

// A listening socket (non-blocking) on `address` and `port`; -1 and `why` when it cannot be
// opened. QHostAddress::Any listens on IPv6 and IPv4 both; an IPv6 address on IPv6 only.
int httpListenSocket(const QHostAddress& address, quint16 port, QString& why) {
    sockaddr_storage where{};
    socklen_t size = 0;
    int family = AF_INET6;
    bool dual = false;
    switch (address.protocol()) {
        case QAbstractSocket::IPv4Protocol: {
            auto* in = reinterpret_cast<sockaddr_in*>(&where);
            in->sin_family = AF_INET;
            in->sin_port = htons(port);
            in->sin_addr.s_addr = htonl(address.toIPv4Address());
            size = sizeof(sockaddr_in);
            family = AF_INET;
            break;
        }
        case QAbstractSocket::IPv6Protocol:
        case QAbstractSocket::AnyIPProtocol: {
            auto* in6 = reinterpret_cast<sockaddr_in6*>(&where);
            in6->sin6_family = AF_INET6;
            in6->sin6_port = htons(port);
            dual = address.protocol() == QAbstractSocket::AnyIPProtocol;
            if (dual) {
                in6->sin6_addr = in6addr_any;
            } else {
                const Q_IPV6ADDR v6 = address.toIPv6Address();
                std::memcpy(&in6->sin6_addr, v6.c, 16);
                const QString scope = address.scopeId();
                if (!scope.isEmpty()) {
                    bool numeric = false;
                    const uint index = scope.toUInt(&numeric);
                    in6->sin6_scope_id = numeric ? index : if_nametoindex(scope.toLatin1().constData());
                }
            }
            size = sizeof(sockaddr_in6);
            break;
        }
        default:
            why = QStringLiteral("Unsupported address");
            return -1;
    }
    int fd = ::socket(family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0 && dual && (errno == EAFNOSUPPORT || errno == EPROTONOSUPPORT)) {
        // No IPv6 on this machine: every IPv4 address.
        where = {};
        auto* in = reinterpret_cast<sockaddr_in*>(&where);
        in->sin_family = AF_INET;
        in->sin_port = htons(port);
        in->sin_addr.s_addr = htonl(INADDR_ANY);
        size = sizeof(sockaddr_in);
        family = AF_INET;
        dual = false;
        fd = ::socket(family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    }
    if (fd < 0) {
        why = QString::fromLocal8Bit(std::strerror(errno));
        return -1;
    }
    const int yes = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    if (family == AF_INET6) {
        const int v6only = dual ? 0 : 1;
        ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &v6only, sizeof v6only);
    }
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&where), size) != 0 ||
        ::listen(fd, kListenBacklog) != 0) {
        why = httpBindFailure(errno);
        ::close(fd);
        return -1;
    }
    return fd;
}

quint16 httpSocketPort(const sockaddr_storage& s) {
    if (s.ss_family == AF_INET)
        return ntohs(reinterpret_cast<const sockaddr_in*>(&s)->sin_port);
    if (s.ss_family == AF_INET6)
        return ntohs(reinterpret_cast<const sockaddr_in6*>(&s)->sin6_port);
    return 0;
}

}  // namespace

HttpAnswer busyAnswer(int retryAfterSeconds, const QByteArray& text) {
    HttpAnswer a;
    a.status = 503;
    a.headers.append({"Retry-After", QByteArray::number(std::max(1, retryAfterSeconds))});
    a.body = text;
    return a;
}

// What the sockets' threads share: the limits, the callers' functions, the connection
// counts, the listening sockets and the handler threads.
class BoundedHttpServer::Shared {
public:
    Shared(Screen s, Handler h, const HttpServerLimits& l)
        : screen(std::move(s)), handler(std::move(h)), limits(l) {
        pool.setMaxThreadCount(std::max(1, std::min(limits.handlerThreads, limits.maxConnections)));
        // Handler threads are kept once made (see makeHandlers).
        pool.setExpiryTimeout(-1);
    }

    // Makes every handler thread now, without waiting for them: making a thread while a burst
    // of callers is served holds the sockets' threads (and every thread of the process that
    // maps memory) for milliseconds each. Each task holds its thread until all have one, so
    // that none is reused for the next; bounded by 2 s.
    void makeHandlers() {
        const int count = pool.maxThreadCount() - pool.activeThreadCount();
        if (count <= 1)
            return;
        struct Gate {
            std::mutex m;
            std::condition_variable cv;
            int arrived = 0;
        };
        auto gate = std::make_shared<Gate>();
        for (int i = 0; i < count; ++i) {
            pool.start([gate, count] {
                std::unique_lock lock(gate->m);
                if (++gate->arrived >= count)
                    gate->cv.notify_all();
                else
                    gate->cv.wait_for(lock, std::chrono::seconds(2),
                                      [&] { return gate->arrived >= count; });
            });
        }
    }

    // The places from the descriptors free now (at start).
    void place() {
        std::lock_guard lock(mutex);
        places = listenerPlaces(limits.maxConnections, limits.maxPerAddress,
                                limits.descriptorReserve);
        const bool split = bool(known);
        pools[0].cap = split ? std::max(1, places.connections - places.strangers) : places.connections;
        pools[0].perAddressCap = std::min(places.perAddress, pools[0].cap);
        pools[1].cap = split ? places.strangers : 0;
        pools[1].perAddressCap = places.strangersPerAddress;
        heldCap.store(places.connections + places.draining + kHttpAcceptPerTurn);
    }
    // Whether a caller from `peer` takes the strangers' pool.
    bool isStranger(const QHostAddress& peer) const { return known && !known(peer); }
    // Takes a place for a connection from `addr` in its pool; false when the pool is full
    // for it.
    bool take(const QByteArray& addr, bool stranger) {
        std::lock_guard lock(mutex);
        Pool& pool = pools[stranger ? 1 : 0];
        const int fromAddress = pool.perAddress.value(addr);
        if (!poolTakes(pool.open, pool.cap, fromAddress, pool.perAddressCap))
            return false;
        ++pool.perAddress[addr];
        ++pool.open;
        open.fetch_add(1);
        if (stranger)
            strangers.fetch_add(1);
        return true;
    }
    void give(const QByteArray& addr, bool stranger) {
        std::lock_guard lock(mutex);
        Pool& pool = pools[stranger ? 1 : 0];
        --pool.open;
        open.fetch_sub(1);
        if (stranger)
            strangers.fetch_sub(1);
        auto it = pool.perAddress.find(addr);
        if (it != pool.perAddress.end() && --it.value() <= 0)
            pool.perAddress.erase(it);
    }
    void clear() {
        std::lock_guard lock(mutex);
        for (Pool& pool : pools) {
            pool.perAddress.clear();
            pool.open = 0;
        }
        open.store(0);
        strangers.store(0);
    }
    int drainingCap() {
        std::lock_guard lock(mutex);
        return places.draining;
    }

    Screen screen;
    Handler handler;
    Quick quick;
    HttpServerLimits limits;
    QThreadPool pool;
    std::vector<int> listeners;  // listening sockets (the window's thread opens and closes them)
    std::atomic<size_t> nextCore{0};  // the loop that serves the next connection taken
    // Callers on the listener's allow list (none: every caller takes the one pool); set
    // while stopped.
    std::function<bool(const QHostAddress&)> known;
    std::mutex mutex;  // guards what follows up to `open`
    struct Pool {
        int cap = 0;
        int perAddressCap = 0;
        int open = 0;
        QHash<QByteArray, int> perAddress;
    };
    Pool pools[2];  // [0] callers on the allow list (or every caller), [1] strangers
    ListenerPlaces places;
    std::atomic<int> open{0};
    std::atomic<int> strangers{0};
    std::atomic<int> held{0};     // descriptors of connections taken and not yet closed
    std::atomic<int> heldCap{0};  // the most it holds
    std::atomic<qint64> acceptPauses{0};
    std::atomic<int> draining{0};
    std::atomic<int> slowChecks{0};
    std::atomic<qint64> accepted{0};
    std::atomic<qint64> refusedBusy{0};
    std::atomic<qint64> closedIdle{0};
    std::atomic<qint64> refusedEarly{0};
};

// One sockets' thread: an epoll loop over the listening sockets (each loop takes connections
// from them as they come) and the connections it took. Everything but post() runs on the
// loop's thread.
class BoundedHttpServer::Core {
public:
    explicit Core(std::shared_ptr<Shared> shared)
        : shared_(std::move(shared)), limits_(shared_->limits) {
        epoll_ = ::epoll_create1(EPOLL_CLOEXEC);
        wake_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
        if (epoll_ >= 0 && wake_ >= 0) {
            epoll_event e{};
            e.events = EPOLLIN;
            e.data.u64 = kHttpWakeKey;
            ::epoll_ctl(epoll_, EPOLL_CTL_ADD, wake_, &e);
        }
        clock_.start();
    }
    ~Core() {
        closeAll();
        if (wake_ >= 0)
            ::close(wake_);
        if (epoll_ >= 0)
            ::close(epoll_);
    }
    Core(const Core&) = delete;
    Core& operator=(const Core&) = delete;

    bool ready() const { return epoll_ >= 0 && wake_ >= 0; }

    // The loop; returns once quit() has been posted.
    void run() {
        if (!ready())
            return;
        epoll_event events[kHttpEventsPerTurn];
        qint64 nextTick = now() + kTickMs;
        while (!quit_) {
            const int timeout = resume_.empty() ? int(std::max<qint64>(0, nextTick - now())) : 0;
            const int n = ::epoll_wait(epoll_, events, kHttpEventsPerTurn, timeout);
            for (int i = 0; i < n; ++i) {
                const quint64 key = events[i].data.u64;
                if (key == kHttpWakeKey)
                    runTasks();
                else if (key & kHttpListenerKey)
                    acceptFrom(int(key & ~kHttpListenerKey));
                else
                    onEvent(key, events[i].events);
            }
            resumeWaiting();
            if (now() >= nextTick) {
                onTick();
                nextTick = now() + kTickMs;
            }
            sweep();
        }
    }

    // Runs `task` on the loop's thread (from any thread).
    void post(std::function<void()> task) {
        bool first = false;
        {
            std::lock_guard lock(tasksMutex_);
            first = tasks_.empty();
            tasks_.push_back(std::move(task));
        }
        if (first) {
            const quint64 one = 1;
            [[maybe_unused]] const ssize_t n = ::write(wake_, &one, sizeof one);
        }
    }
    // Runs `task` on the loop's thread and waits for it (not from the loop's thread).
    void call(const std::function<void()>& task) {
        if (!ready()) {
            task();
            return;
        }
        std::promise<void> done;
        std::future<void> finished = done.get_future();
        post([&] {
            task();
            done.set_value();
        });
        finished.wait();
    }
    void quit() {
        post([this] { quit_ = true; });
    }

    // Serves connections from now on; those it takes from listeners are shared out to
    // `cores` (each new one to the next loop, so that a burst is served on all of them).
    void begin(const std::vector<Core*>& cores) {
        cores_ = cores;
        serving_ = true;
    }
    // Takes connections from `listeners` (after every loop began).
    void listen(const std::vector<int>& listeners) {
        listeners_ = listeners;
        for (int fd : listeners_)
            watchListener(fd);
    }
    // Stops taking connections and closes every connection.
    void stop() {
        for (int fd : listeners_)
            ::epoll_ctl(epoll_, EPOLL_CTL_DEL, fd, nullptr);
        listeners_.clear();
        paused_.clear();
        serving_ = false;
        closeAll();
    }

private:
    enum class Phase { Reading, Checking, Handling, Writing, Draining };
    struct Conn {
        quint64 id = 0;
        int fd = -1;
        QByteArray addr;
        QHostAddress peer;
        QHostAddress local;
        quint16 localPort = 0;
        bool counted = false;  // holds a place of the connection limits
        bool stranger = false; // its place is in the strangers' pool
        qint64 drained = 0;    // bytes read and dropped after a refusal
        bool dead = false;     // closed; erased from conns_ at the end of the loop's turn
        Phase phase = Phase::Reading;
        quint32 events = 0;    // what the epoll set watches for
        HttpRequestParser parser;
        QByteArray in;         // read and not yet taken by the parser (a pipelined request)
        QByteArray out;        // being written
        qsizetype outAt = 0;
        qint64 lastByteMs = 0;
        qint64 requestStartMs = -1;  // first byte of the request now being read
        qint64 bodyStartMs = -1;
        qint64 drainUntilMs = 0;
        bool closeAfterWrite = false;
        bool headRequest = false;
        QByteArray version = "HTTP/1.1";  // of the request being answered
        explicit Conn(const HttpParserLimits& l) : parser(l) {}
    };

    qint64 now() const { return clock_.elapsed(); }

    void runTasks() {
        quint64 count = 0;
        [[maybe_unused]] const ssize_t n = ::read(wake_, &count, sizeof count);
        std::vector<std::function<void()>> tasks;
        {
            std::lock_guard lock(tasksMutex_);
            tasks.swap(tasks_);
        }
        for (auto& task : tasks)
            task();
    }

    void watchListener(int fd) {
        epoll_event e{};
        e.events = EPOLLIN | EPOLLEXCLUSIVE;  // one loop is woken for a new connection
        e.data.u64 = kHttpListenerKey | quint64(fd);
        if (::epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &e) != 0 && errno == EINVAL) {
            e.events = EPOLLIN;
            ::epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &e);
        }
    }

    // The listener rests until the next tick (the system keeps its connections queued).
    void pauseListener(int listener) {
        ::epoll_ctl(epoll_, EPOLL_CTL_DEL, listener, nullptr);
        paused_.push_back(listener);
        ++shared_->acceptPauses;
    }

    void acceptFrom(int listener) {
        for (int i = 0; i < kHttpAcceptPerTurn; ++i) {
            // No connection is taken while the descriptors left are the reserve.
            if (!descriptorsAboveReserve(limits_.descriptorReserve)) {
                pauseListener(listener);
                return;
            }
            sockaddr_storage from{};
            socklen_t size = sizeof from;
            const int fd = ::accept4(listener, reinterpret_cast<sockaddr*>(&from), &size,
                                     SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (fd >= 0) {
                listenerDescriptor(+1);
                // Beyond what the listener may hold (its places, the refusals draining and
                // those on their way to a loop), a connection is closed at once, unanswered;
                // not one from a caller on the allow list, whose pool strangers cannot fill.
                if (shared_->held.fetch_add(1) >= shared_->heldCap.load() &&
                    (!shared_->known ||
                     shared_->isStranger(QHostAddress(reinterpret_cast<const sockaddr*>(&from))))) {
                    closeDescriptor(fd);
                    ++shared_->refusedBusy;
                    continue;
                }
                Core* core = cores_.empty() ? this
                                            : cores_[shared_->nextCore.fetch_add(1) % cores_.size()];
                if (core == this)
                    adopt(fd, from);
                else
                    core->post([core, fd, from] { core->adopt(fd, from); });
                continue;
            }
            if (errno == EINTR || errno == ECONNABORTED || errno == EPROTO)
                continue;
            if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM)
                pauseListener(listener);  // no descriptor for it
            return;
        }
    }

    void adopt(int fd, const sockaddr_storage& from) {
        if (!serving_) {
            closeDescriptor(fd);  // handed over while this loop stopped
            return;
        }
        auto conn = std::make_unique<Conn>(limits_.parser);
        Conn& c = *conn;
        c.id = ++nextId_;
        c.fd = fd;
        c.peer = QHostAddress(reinterpret_cast<const sockaddr*>(&from));
        sockaddr_storage local{};
        socklen_t size = sizeof local;
        if (::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &size) == 0) {
            c.local = QHostAddress(reinterpret_cast<const sockaddr*>(&local));
            c.localPort = httpSocketPort(local);
        }
        c.addr = peerAddressKey(c.peer);
        c.lastByteMs = now();
        c.events = EPOLLIN | EPOLLRDHUP;
        epoll_event e{};
        e.events = c.events;
        e.data.u64 = c.id;
        if (::epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &e) != 0) {
            closeDescriptor(fd);
            return;
        }
        conns_.emplace(c.id, std::move(conn));
        c.stranger = shared_->isStranger(c.peer);
        if (!shared_->take(c.addr, c.stranger)) {
            ++shared_->refusedBusy;
            if (shared_->draining.load() >= shared_->drainingCap()) {
                drop(c);
                return;
            }
            refuse(c, busyAnswer(limits_.retryAfterSeconds));
            watch(c);
            return;
        }
        ++shared_->accepted;
        c.counted = true;
        // The request usually came with the connection.
        onReadable(c);
        watch(c);
    }

    void closeDescriptor(int fd) {
        ::close(fd);
        listenerDescriptor(-1);
        shared_->held.fetch_sub(1);
    }

    // A connection still open; the object stays valid until the end of the loop's turn.
    Conn* find(quint64 id) {
        const auto it = conns_.find(id);
        return it == conns_.end() || it->second->dead ? nullptr : it->second.get();
    }

    // What the epoll set watches for, from the connection's phase.
    void watch(Conn& c) {
        if (c.dead)
            return;
        quint32 want = 0;
        if (c.phase == Phase::Reading || c.phase == Phase::Draining)
            want = EPOLLIN | EPOLLRDHUP;
        if (c.outAt < c.out.size())
            want |= EPOLLOUT;
        if (want == c.events)
            return;
        epoll_event e{};
        e.events = want;
        e.data.u64 = c.id;
        if (::epoll_ctl(epoll_, EPOLL_CTL_MOD, c.fd, &e) != 0) {
            drop(c);
            return;
        }
        c.events = want;
    }

    void release(Conn& c) {
        if (!c.counted)
            return;
        c.counted = false;
        shared_->give(c.addr, c.stranger);
    }

    void drop(Conn& c) {
        if (c.dead)
            return;
        c.dead = true;
        release(c);
        if (c.phase == Phase::Draining)
            shared_->draining.fetch_sub(1);
        ::epoll_ctl(epoll_, EPOLL_CTL_DEL, c.fd, nullptr);
        closeDescriptor(c.fd);
        c.fd = -1;
        c.in.clear();
        c.out.clear();
        dead_.push_back(c.id);
    }

    void closeAll() {
        for (auto& [id, c] : conns_) {
            if (c->dead)
                continue;
            c->dead = true;
            if (c->phase == Phase::Draining)
                shared_->draining.fetch_sub(1);
            if (epoll_ >= 0)
                ::epoll_ctl(epoll_, EPOLL_CTL_DEL, c->fd, nullptr);
            closeDescriptor(c->fd);
        }
        conns_.clear();
        dead_.clear();
        resume_.clear();
    }

    void sweep() {
        for (quint64 id : dead_)
            conns_.erase(id);
        dead_.clear();
    }

    void onEvent(quint64 id, quint32 events) {
        Conn* c = find(id);
        if (!c)
            return;
        if (events & EPOLLERR) {
            drop(*c);
            return;
        }
        if (events & EPOLLOUT) {
            flush(*c);
            if (c->dead)
                return;
        }
        if (events & (EPOLLIN | EPOLLRDHUP | EPOLLHUP)) {
            if (c->phase == Phase::Reading || c->phase == Phase::Draining)
                onReadable(*c);
            else if (events & EPOLLHUP)
                drop(*c);  // gone while its request is checked, handled or answered
        }
        watch(*c);
    }

    // Connections back to reading with a pipelined request already read.
    void resumeWaiting() {
        std::vector<quint64> ids;
        ids.swap(resume_);
        for (quint64 id : ids) {
            if (Conn* c = find(id); c && c->phase == Phase::Reading && !c->in.isEmpty()) {
                onReadable(*c);
                watch(*c);
            }
        }
    }

    // Answers and closes; what the caller still sends is read and dropped for a short while.
    void refuse(Conn& c, const HttpAnswer& answer) {
        release(c);
        c.closeAfterWrite = true;
        c.phase = Phase::Writing;
        send(c, answerBytes(answer, false, c.headRequest, c.version));
    }

    // Queues `bytes` and writes what the system takes now.
    void send(Conn& c, const QByteArray& bytes) {
        if (c.outAt >= c.out.size()) {
            c.out = bytes;
            c.outAt = 0;
        } else {
            c.out += bytes;
        }
        flush(c);
    }

    void flush(Conn& c) {
        while (!c.dead && c.outAt < c.out.size()) {
            const ssize_t n = ::send(c.fd, c.out.constData() + c.outAt, size_t(c.out.size() - c.outAt),
                                     MSG_NOSIGNAL);
            if (n > 0) {
                c.outAt += n;
                c.lastByteMs = now();
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                return;
            drop(c);
            return;
        }
        if (c.dead)
            return;
        c.out.clear();
        c.outAt = 0;
        if (c.phase == Phase::Writing)
            onWritten(c);
    }

    void onWritten(Conn& c) {
        c.lastByteMs = now();
        if (c.closeAfterWrite) {
            release(c);
            startDrain(c);
            return;
        }
        c.phase = Phase::Reading;
        c.parser.reset();
        c.requestStartMs = -1;
        c.bodyStartMs = -1;
        c.headRequest = false;
        c.version = "HTTP/1.1";
        if (!c.in.isEmpty())
            resume_.push_back(c.id);  // read in the loop's next turn, not from within this one
    }

    void startDrain(Conn& c) {
        c.phase = Phase::Draining;
        shared_->draining.fetch_add(1);
        c.drainUntilMs = now() + limits_.refusalDrainMs;
        c.in.clear();
        ::shutdown(c.fd, SHUT_WR);
        onReadable(c);
    }

    // Feeds `size` bytes to the parser while the connection reads; what it does not take
    // (a pipelined request behind one being answered) is kept in c.in.
    void feed(Conn& c, const char* p, qsizetype size) {
        while (size > 0 && !c.dead && c.phase == Phase::Reading) {
            if (c.requestStartMs < 0)
                c.requestStartMs = now();
            const qsizetype taken = c.parser.feed(p, size);
            p += taken;
            size -= taken;
            if (!step(c) || c.dead)
                return;
            if (taken == 0 && c.phase == Phase::Reading && !c.parser.headComplete())
                break;
        }
        if (size > 0 && !c.dead)
            c.in.append(p, size);
    }

    void onReadable(Conn& c) {
        if (c.dead)
            return;
        if (c.phase == Phase::Draining) {
            for (qint64 got = 0; got < kHttpReadPerTurn;) {
                const ssize_t n = ::recv(c.fd, buffer_, sizeof buffer_, 0);  // dropped
                if (n > 0) {
                    got += n;
                    c.drained += n;
                    if (c.drained > kDrainBytes) {
                        drop(c);  // a caller that keeps sending is not read any further
                        return;
                    }
                    continue;
                }
                if (n < 0 && errno == EINTR)
                    continue;
                if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK))
                    drop(c);  // the caller closed (or is gone): done
                return;
            }
            return;
        }
        if (c.phase != Phase::Reading)
            return;  // read on once the answer is out (or the slow check is done)
        if (!c.in.isEmpty()) {
            const QByteArray held = std::exchange(c.in, {});
            feed(c, held.constData(), held.size());
            if (c.dead || c.phase != Phase::Reading || !c.in.isEmpty())
                return;
        }
        for (qint64 got = 0; got < kHttpReadPerTurn;) {
            const ssize_t n = ::recv(c.fd, buffer_, sizeof buffer_, 0);
            if (n > 0) {
                got += n;
                c.lastByteMs = now();
                feed(c, buffer_, n);
                if (c.dead || c.phase != Phase::Reading || !c.in.isEmpty())
                    return;
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                return;
            drop(c);  // closed by the caller, or reset
            return;
        }
    }

    // Moves the request on after the parser took bytes; false when the connection went.
    bool step(Conn& c) {
        if (c.parser.failed()) {
            ++shared_->refusedEarly;
            HttpAnswer a;
            a.status = c.parser.failStatus();
            a.body = c.parser.failReason().toUtf8() + '\n';
            refuse(c, a);
            return false;
        }
        if (c.parser.headComplete()) {
            HttpHead head = c.parser.head();
            head.peer = c.peer;
            head.localAddress = c.local;
            head.localPort = c.localPort;
            c.headRequest = head.method == "HEAD";
            c.version = head.version;
            Admission admission = shared_->screen ? shared_->screen(head) : Admission{};
            if (admission.refusal) {
                ++shared_->refusedEarly;
                refuse(c, *admission.refusal);
                return false;
            }
            if (admission.slowCheck) {
                if (shared_->slowChecks.fetch_add(1) >= limits_.maxSlowChecks) {
                    shared_->slowChecks.fetch_sub(1);
                    ++shared_->refusedBusy;
                    refuse(c, busyAnswer(limits_.retryAfterSeconds));
                    return false;
                }
                c.phase = Phase::Checking;
                const quint64 id = c.id;
                shared_->pool.start([this, id, shared = shared_, check = std::move(admission.slowCheck)] {
                    std::optional<HttpAnswer> refusal = check();
                    shared->slowChecks.fetch_sub(1);
                    post([this, id, refusal = std::move(refusal)] { checked(id, refusal); });
                });
                return true;
            }
            return admitted(c);
        }
        if (c.parser.complete())
            dispatch(c);
        return true;
    }

    // The head passed: the body is read (when there is one).
    bool admitted(Conn& c) {
        c.parser.continueWithBody(limits_.maxBodyBytes);
        if (c.parser.failed())
            return step(c);
        if (c.parser.state() == HttpRequestParser::State::Body) {
            c.bodyStartMs = now();
            if (c.parser.head().header("Expect").compare("100-continue", Qt::CaseInsensitive) == 0)
                send(c, "HTTP/1.1 100 Continue\r\n\r\n");
        }
        if (!c.dead && c.parser.complete())
            dispatch(c);
        return !c.dead;
    }

    void checked(quint64 id, const std::optional<HttpAnswer>& refusal) {
        Conn* c = find(id);
        if (!c || c->phase != Phase::Checking)
            return;
        c->lastByteMs = now();
        if (refusal) {
            ++shared_->refusedEarly;
            refuse(*c, *refusal);
        } else {
            c->phase = Phase::Reading;
            if (admitted(*c) && c->phase == Phase::Reading)
                onReadable(*c);
        }
        watch(*c);
    }

    void dispatch(Conn& c) {
        c.phase = Phase::Handling;
        HttpRequest request = c.parser.takeRequest();
        request.peer = c.peer;
        request.localAddress = c.local;
        request.localPort = c.localPort;
        const quint64 id = c.id;
        if (shared_->quick) {
            if (std::optional<HttpAnswer> answer = shared_->quick(request)) {
                const bool keepAlive = request.keepAlive() && !answer->close;
                deliverTo(c, answerBytes(*answer, keepAlive, request.method == "HEAD", request.version),
                          keepAlive);
                return;
            }
        }
        shared_->pool.start([this, id, shared = shared_, request = std::move(request)] {
            HttpAnswer answer;
            if (shared->handler)
                answer = shared->handler(request);
            else
                answer.status = 404;
            const bool keepAlive = request.keepAlive() && !answer.close;
            const bool head = request.method == "HEAD";
            post([this, id, keepAlive, bytes = answerBytes(answer, keepAlive, head, request.version)] {
                if (Conn* c = find(id)) {
                    deliverTo(*c, bytes, keepAlive);
                    watch(*c);
                }
            });
        });
    }

    void deliverTo(Conn& c, const QByteArray& bytes, bool keepAlive) {
        if (c.phase != Phase::Handling)
            return;
        c.phase = Phase::Writing;
        c.closeAfterWrite = !keepAlive;
        c.lastByteMs = now();
        send(c, bytes);
    }

    void onTick() {
        if (!paused_.empty() && descriptorsAboveReserve(limits_.descriptorReserve)) {
            for (int fd : std::exchange(paused_, {}))
                watchListener(fd);
        }
        const qint64 t = now();
        std::vector<quint64> idle;
        std::vector<quint64> gone;
        for (const auto& [id, c] : conns_) {
            if (c->dead)
                continue;
            switch (c->phase) {
                case Phase::Reading: {
                    const bool quiet = t - c->lastByteMs > limits_.idleMs;
                    const bool slowHead = c->requestStartMs >= 0 && !c->parser.headComplete() &&
                                          c->parser.state() == HttpRequestParser::State::Head &&
                                          t - c->requestStartMs > limits_.headDeadlineMs;
                    bool slowBody = false;
                    if (c->bodyStartMs >= 0 && t - c->bodyStartMs > limits_.rateGraceMs) {
                        const qint64 wanted =
                            limits_.minBodyBytesPerSecond * (t - c->bodyStartMs) / 1000;
                        slowBody = c->parser.bodyBytes() < wanted;
                    }
                    if (quiet || slowHead || slowBody)
                        idle.push_back(id);
                    break;
                }
                case Phase::Writing:
                    if (t - c->lastByteMs > limits_.idleMs)
                        gone.push_back(id);  // the caller does not read its answer
                    break;
                case Phase::Draining:
                    if (t > c->drainUntilMs)
                        gone.push_back(id);
                    break;
                case Phase::Checking:
                case Phase::Handling:
                    break;
            }
        }
        for (quint64 id : idle) {
            ++shared_->closedIdle;
            Conn* c = find(id);
            if (!c)
                continue;
            if (c->requestStartMs < 0) {
                drop(*c);  // between requests: closed without a word
                continue;
            }
            HttpAnswer a;
            a.status = 408;
            a.body = "The request came too slowly.\n";
            refuse(*c, a);
            watch(*c);
        }
        for (quint64 id : gone) {
            if (Conn* c = find(id))
                drop(*c);
        }
    }

    std::shared_ptr<Shared> shared_;
    const HttpServerLimits limits_;
    int epoll_ = -1;
    int wake_ = -1;
    bool quit_ = false;
    std::mutex tasksMutex_;
    std::vector<std::function<void()>> tasks_;
    std::vector<int> listeners_;
    std::vector<Core*> cores_;  // every loop of the server, this one too
    bool serving_ = false;
    std::vector<int> paused_;  // listeners resting after the process ran out of descriptors
    std::unordered_map<quint64, std::unique_ptr<Conn>> conns_;
    std::vector<quint64> dead_;
    std::vector<quint64> resume_;
    QElapsedTimer clock_;
    quint64 nextId_ = 0;
    char buffer_[kReadChunk];
};

BoundedHttpServer::BoundedHttpServer(Admit admit, Handler handler, HttpServerLimits limits,
                                     QObject* parent)
    : BoundedHttpServer(
          Screen([admit = std::move(admit)](const HttpHead& head) {
              Admission a;
              if (admit)
                  a.refusal = admit(head);
              return a;
          }),
          std::move(handler), limits, parent) {}

BoundedHttpServer::BoundedHttpServer(Screen screen, Handler handler, HttpServerLimits limits,
                                     QObject* parent)
    : QObject(parent), limits_(limits) {
    shared_ = std::make_shared<Shared>(std::move(screen), std::move(handler), limits_);
    const int count = std::clamp(limits_.socketThreads, 1, 16);
    for (int i = 0; i < count; ++i) {
        auto* core = new Core(shared_);
        std::unique_ptr<QThread> thread(QThread::create([core] { core->run(); }));
        thread->setObjectName(QStringLiteral("HttpSockets%1").arg(i));
        thread->start();
        cores_.push_back(core);
        threads_.push_back(std::move(thread));
    }
}

BoundedHttpServer::~BoundedHttpServer() {
    stop();
    for (size_t i = 0; i < threads_.size(); ++i) {
        cores_[i]->quit();
        threads_[i]->wait();
        delete cores_[i];  // its thread has ended; nothing else refers to it
    }
}

void BoundedHttpServer::setQuick(Quick quick) {
    shared_->quick = std::move(quick);
}

void BoundedHttpServer::setKnownCallers(std::function<bool(const QHostAddress&)> known) {
    std::lock_guard lock(shared_->mutex);
    shared_->known = std::move(known);
}

ListenerPlaces BoundedHttpServer::places() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->places;
}

BoundedHttpServer::Start BoundedHttpServer::start(const QList<QHostAddress>& addresses,
                                                  quint16 port) {
    stop();
    raiseDescriptorLimit();
    Start result;
    result.port = port;
    for (Core* core : cores_) {
        if (!core->ready()) {
            result.error = QStringLiteral("The sockets' loop could not be made");
            addresses_.clear();
            return result;
        }
    }
    std::vector<int> listeners;
    quint16 chosen = port;
    for (const QHostAddress& address : addresses) {
        QString why;
        const int fd = httpListenSocket(address, chosen, why);
        if (fd < 0) {
            for (int open : listeners)
                ::close(open);
            result.error = (address.protocol() == QAbstractSocket::IPv6Protocol
                                ? u'[' + address.toString() + u']'
                                : address.toString()) +
                           u':' + QString::number(port) + QStringLiteral(": ") + why;
            port_ = port;
            addresses_.clear();
            return result;
        }
        if (listeners.empty()) {
            // The first decides a port the system chose.
            sockaddr_storage bound{};
            socklen_t size = sizeof bound;
            if (::getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &size) == 0)
                chosen = httpSocketPort(bound);
        }
        listeners.push_back(fd);
    }
    shared_->listeners = listeners;
    shared_->place();
    for (Core* core : cores_)
        core->call([core, this] { core->begin(cores_); });
    for (Core* core : cores_)
        core->call([core, &listeners] { core->listen(listeners); });
    shared_->makeHandlers();
    result.ok = true;
    result.port = chosen;
    running_ = true;
    port_ = chosen;
    addresses_ = addresses;
    return result;
}

void BoundedHttpServer::stop() {
    // The loops first, so that no connection is taken from a listener about to be closed.
    for (Core* core : cores_)
        core->call([core] { core->stop(); });
    for (int fd : std::exchange(shared_->listeners, {}))
        ::close(fd);
    shared_->clear();
    // Handlers still running finish here; their answers find no connection.
    shared_->pool.waitForDone();
    running_ = false;
}

BoundedHttpServer::Counts BoundedHttpServer::counts() const {
    Counts c;
    c.open = shared_->open.load();
    c.accepted = shared_->accepted.load();
    c.refusedBusy = shared_->refusedBusy.load();
    c.closedIdle = shared_->closedIdle.load();
    c.refusedEarly = shared_->refusedEarly.load();
    c.strangers = shared_->strangers.load();
    c.acceptPauses = shared_->acceptPauses.load();
    return c;
}

}  // namespace vx::net
