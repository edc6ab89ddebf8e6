#include "foundation/net/bounded_http_server.h"

#include "foundation/net/descriptor_reserve.h"

#include <QElapsedTimer>
#include <QHash>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThreadPool>
#include <QTimer>
#include <atomic>
#include <memory>
#include <mutex>
#include <unordered_map>

#include <sys/socket.h>
#include <unistd.h>

namespace vx::net {
namespace {

constexpr qint64 kReadChunk = 64 * 1024;
constexpr int kTickMs = 200;
// Refused connections still being drained (each is closed once the caller has read its
// answer, or after limits.refusalDrainMs); beyond these a refused connection is closed at
// once.
constexpr int kMaxDraining = 4096;
// Connections the system queues for the server before it takes them (a burst of callers
// that connect at once waits there, not in a retry of its connection).
constexpr int kListenBacklog = 4096;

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

}  // namespace

HttpAnswer busyAnswer(int retryAfterSeconds, const QByteArray& text) {
    HttpAnswer a;
    a.status = 503;
    a.headers.append({"Retry-After", QByteArray::number(std::max(1, retryAfterSeconds))});
    a.body = text;
    return a;
}

// What the sockets' threads share: the limits, the callers' functions, the connection
// counts and the handler threads.
class BoundedHttpServer::Shared {
public:
    Shared(Screen s, Handler h, const HttpServerLimits& l)
        : screen(std::move(s)), handler(std::move(h)), limits(l) {
        pool.setMaxThreadCount(std::max(1, std::min(limits.handlerThreads, limits.maxConnections)));
        pool.setExpiryTimeout(10000);
    }

    // Takes a place for a connection from `addr`; false when the limits are reached.
    bool take(const QByteArray& addr) {
        if (!descriptorsAboveReserve(limits.descriptorReserve))
            return false;
        std::lock_guard lock(mutex);
        if (open.load() >= limits.maxConnections || perAddress.value(addr) >= limits.maxPerAddress)
            return false;
        ++perAddress[addr];
        open.fetch_add(1);
        claimDescriptor();
        return true;
    }
    void give(const QByteArray& addr) {
        std::lock_guard lock(mutex);
        open.fetch_sub(1);
        auto it = perAddress.find(addr);
        if (it != perAddress.end() && --it.value() <= 0)
            perAddress.erase(it);
    }
    void clear() {
        std::lock_guard lock(mutex);
        perAddress.clear();
        open.store(0);
    }

    Screen screen;
    Handler handler;
    Quick quick;
    HttpServerLimits limits;
    QThreadPool pool;
    std::mutex mutex;
    QHash<QByteArray, int> perAddress;
    std::atomic<int> open{0};
    std::atomic<int> draining{0};
    std::atomic<int> slowChecks{0};
    std::atomic<qint64> accepted{0};
    std::atomic<qint64> refusedBusy{0};
    std::atomic<qint64> closedIdle{0};
    std::atomic<qint64> refusedEarly{0};
};

class BoundedHttpServer::Core : public QObject {
public:
    explicit Core(std::shared_ptr<Shared> shared)
        : shared_(std::move(shared)), limits_(shared_->limits) {}
    ~Core() override { stop(); }

    // On the first core only: listens, and shares each new connection out to `cores`.
    Start listen(const QList<QHostAddress>& addresses, quint16 port, const std::vector<Core*>& cores);
    // On every core.
    void begin() {
        if (!tick_) {
            tick_ = new QTimer(this);
            tick_->setInterval(kTickMs);
            connect(tick_, &QTimer::timeout, this, [this] { onTick(); });
        }
        tick_->start();
        if (!clock_.isValid())
            clock_.start();
    }

    void stop() {
        listeners_.clear();
        if (tick_)
            tick_->stop();
        const auto all = std::exchange(conns_, {});
        for (const auto& [id, c] : all) {
            if (c->socket) {
                c->socket->disconnect(this);
                c->socket->abort();
                c->socket->deleteLater();
            }
            if (c->phase == Phase::Draining)
                shared_->draining.fetch_sub(1);
        }
    }

    // Takes a connection the acceptor handed over (on this core's thread).
    void adopt(qintptr descriptor) {
        auto* socket = new QTcpSocket;
        if (!socket->setSocketDescriptor(descriptor)) {
            delete socket;
            ::close(int(descriptor));
            return;
        }
        socket->setReadBufferSize(kReadChunk);  // what is not read stays with the system
        if (!clock_.isValid())
            clock_.start();
        const QByteArray addr = peerAddressKey(socket->peerAddress());
        auto c = std::make_shared<Conn>(limits_.parser);
        c->id = ++nextId_;
        c->socket = socket;
        c->addr = addr;
        c->lastByteMs = now();
        conns_.emplace(c->id, c);
        const quint64 id = c->id;
        connect(socket, &QTcpSocket::readyRead, this, [this, id] { onReadable(id); });
        connect(socket, &QTcpSocket::bytesWritten, this, [this, id] { onWritten(id); });
        connect(socket, &QTcpSocket::disconnected, this, [this, id] { drop(id); });
        connect(socket, &QTcpSocket::errorOccurred, this, [this, id] { drop(id); });
        if (!shared_->take(addr)) {
            ++shared_->refusedBusy;
            if (shared_->draining.load() >= kMaxDraining) {
                drop(id);
                return;
            }
            refuse(*c, busyAnswer(limits_.retryAfterSeconds));
            return;
        }
        ++shared_->accepted;
        c->counted = true;
        if (socket->bytesAvailable() > 0)
            onReadable(id);
    }

private:
    enum class Phase { Reading, Checking, Handling, Writing, Draining };
    struct Conn {
        quint64 id = 0;
        QTcpSocket* socket = nullptr;
        QByteArray addr;
        bool counted = false;  // holds a place of the connection limits
        bool dead = false;     // closed; erased from conns_ by a queued call
        Phase phase = Phase::Reading;
        HttpRequestParser parser;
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

    // A connection still open; the object stays valid until the queued erase of a closed one,
    // so a socket signal that closes it in the middle of a write leaves no dangling caller.
    Conn* find(quint64 id) {
        const auto it = conns_.find(id);
        return it == conns_.end() || it->second->dead ? nullptr : it->second.get();
    }

    void release(Conn& c) {
        if (!c.counted)
            return;
        c.counted = false;
        shared_->give(c.addr);
    }

    void drop(quint64 id) {
        const auto it = conns_.find(id);
        if (it == conns_.end() || it->second->dead)
            return;
        Conn& c = *it->second;
        c.dead = true;
        release(c);
        if (c.phase == Phase::Draining)
            shared_->draining.fetch_sub(1);
        if (c.socket) {
            c.socket->disconnect(this);
            c.socket->abort();
            c.socket->deleteLater();
            c.socket = nullptr;
        }
        QMetaObject::invokeMethod(this, [this, id] { conns_.erase(id); }, Qt::QueuedConnection);
    }

    // Answers and closes; what the caller still sends is read and dropped for a short while.
    void refuse(Conn& c, HttpAnswer answer) {
        release(c);
        c.closeAfterWrite = true;
        c.phase = Phase::Writing;
        c.socket->write(answerBytes(answer, false, c.headRequest, c.version));
        if (!c.dead)
            c.socket->flush();
        if (!c.dead && c.socket->bytesToWrite() == 0)
            onWritten(c.id);
    }

    void startDrain(Conn& c) {
        c.phase = Phase::Draining;
        shared_->draining.fetch_add(1);
        c.drainUntilMs = now() + limits_.refusalDrainMs;
        ::shutdown(int(c.socket->socketDescriptor()), SHUT_WR);
        c.socket->readAll();
    }

    void onWritten(quint64 id) {
        Conn* c = find(id);
        if (!c || c->phase != Phase::Writing || c->socket->bytesToWrite() > 0)
            return;
        c->lastByteMs = now();
        if (c->closeAfterWrite) {
            release(*c);
            startDrain(*c);
            return;
        }
        c->phase = Phase::Reading;
        c->parser.reset();
        c->requestStartMs = -1;
        c->bodyStartMs = -1;
        c->headRequest = false;
        c->version = "HTTP/1.1";
        if (c->socket->bytesAvailable() > 0)
            onReadable(id);
    }

    void onReadable(quint64 id) {
        Conn* c = find(id);
        if (!c)
            return;
        if (c->phase == Phase::Draining) {
            c->socket->readAll();  // dropped
            return;
        }
        if (c->phase != Phase::Reading)
            return;  // read on once the answer is out (or the slow check is done)
        // Bytes the parser did not take (pipelined requests) stay in the socket's buffer.
        while (c->phase == Phase::Reading && c->socket->bytesAvailable() > 0) {
            // Only what is there: a peek of the whole chunk size would allocate (and touch)
            // 64 KiB for every small request.
            const QByteArray chunk =
                c->socket->peek(std::min<qint64>(c->socket->bytesAvailable(), kReadChunk));
            if (chunk.isEmpty())
                break;
            c->lastByteMs = now();
            if (c->requestStartMs < 0)
                c->requestStartMs = c->lastByteMs;
            const qsizetype taken = c->parser.feed(chunk);
            c->socket->skip(taken);
            if (!step(*c) || c->dead)
                return;
            if (taken == 0 && c->phase == Phase::Reading && !c->parser.headComplete())
                break;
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
            head.peer = c.socket->peerAddress();
            head.localAddress = c.socket->localAddress();
            head.localPort = c.socket->localPort();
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
                    QMetaObject::invokeMethod(
                        this, [this, id, refusal = std::move(refusal)] { checked(id, refusal); },
                        Qt::QueuedConnection);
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
                c.socket->write("HTTP/1.1 100 Continue\r\n\r\n");
        }
        if (c.parser.complete())
            dispatch(c);
        return true;
    }

    void checked(quint64 id, const std::optional<HttpAnswer>& refusal) {
        Conn* c = find(id);
        if (!c || c->phase != Phase::Checking)
            return;
        c->lastByteMs = now();
        if (refusal) {
            ++shared_->refusedEarly;
            refuse(*c, *refusal);
            return;
        }
        c->phase = Phase::Reading;
        if (!admitted(*c) || c->dead)
            return;
        if (c->phase == Phase::Reading && c->socket->bytesAvailable() > 0)
            onReadable(id);
    }

    void dispatch(Conn& c) {
        c.phase = Phase::Handling;
        HttpRequest request = c.parser.takeRequest();
        request.peer = c.socket->peerAddress();
        request.localAddress = c.socket->localAddress();
        request.localPort = c.socket->localPort();
        const quint64 id = c.id;
        if (shared_->quick) {
            if (std::optional<HttpAnswer> answer = shared_->quick(request)) {
                const bool keepAlive = request.keepAlive() && !answer->close;
                deliver(id, answerBytes(*answer, keepAlive, request.method == "HEAD", request.version),
                        keepAlive);
                return;
            }
        }
        shared_->pool.start([this, id, shared = shared_, request = std::move(request)] {
            HttpAnswer answer = shared->handler ? shared->handler(request) : HttpAnswer{404};
            const bool keepAlive = request.keepAlive() && !answer.close;
            const bool head = request.method == "HEAD";
            QMetaObject::invokeMethod(
                this,
                [this, id, keepAlive, bytes = answerBytes(answer, keepAlive, head, request.version)] {
                    deliver(id, bytes, keepAlive);
                },
                Qt::QueuedConnection);
        });
    }

    void deliver(quint64 id, const QByteArray& bytes, bool keepAlive) {
        Conn* c = find(id);
        if (!c || c->phase != Phase::Handling)
            return;
        c->phase = Phase::Writing;
        c->closeAfterWrite = !keepAlive;
        c->lastByteMs = now();
        c->socket->write(bytes);
        if (!c->dead)
            c->socket->flush();
        if (!c->dead && c->socket->bytesToWrite() == 0)
            onWritten(id);
    }

    void onTick() {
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
                drop(id);  // between requests: closed without a word
                continue;
            }
            HttpAnswer a;
            a.status = 408;
            a.body = "The request came too slowly.\n";
            refuse(*c, a);
        }
        for (quint64 id : gone)
            drop(id);
    }

    std::shared_ptr<Shared> shared_;
    const HttpServerLimits limits_;
    std::vector<std::unique_ptr<QTcpServer>> listeners_;
    std::unordered_map<quint64, std::shared_ptr<Conn>> conns_;
    QTimer* tick_ = nullptr;
    QElapsedTimer clock_;
    quint64 nextId_ = 0;
};

// Takes connections from the system as they come and shares them out to the cores (each
// new one to the next core), without reading from them.
class BoundedHttpServer::Acceptor : public QTcpServer {
public:
    explicit Acceptor(std::vector<Core*> cores) : cores_(std::move(cores)) {}

protected:
    void incomingConnection(qintptr descriptor) override {
        Core* core = cores_[next_++ % cores_.size()];
        if (core->thread() == QThread::currentThread()) {
            core->adopt(descriptor);
            return;
        }
        QMetaObject::invokeMethod(core, [core, descriptor] { core->adopt(descriptor); },
                                  Qt::QueuedConnection);
    }

private:
    std::vector<Core*> cores_;
    size_t next_ = 0;
};

BoundedHttpServer::Start BoundedHttpServer::Core::listen(const QList<QHostAddress>& addresses,
                                                         quint16 port,
                                                         const std::vector<Core*>& cores) {
    Start result;
    result.port = port;
    for (const QHostAddress& address : addresses) {
        auto server = std::make_unique<Acceptor>(cores);
        server->setListenBacklogSize(kListenBacklog);
        if (!server->listen(address, result.port)) {
            result.error = (address.protocol() == QAbstractSocket::IPv6Protocol
                                ? u'[' + address.toString() + u']'
                                : address.toString()) +
                           u':' + QString::number(port) + QStringLiteral(": ") +
                           server->errorString();
            listeners_.clear();
            result.port = port;
            return result;
        }
        result.port = server->serverPort();  // the first decides a port the system chose
        listeners_.push_back(std::move(server));
    }
    result.ok = true;
    return result;
}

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
        auto thread = std::make_unique<QThread>();
        auto* core = new Core(shared_);
        core->moveToThread(thread.get());
        thread->setObjectName(QStringLiteral("HttpSockets%1").arg(i));
        thread->start();
        cores_.push_back(core);
        threads_.push_back(std::move(thread));
    }
}

BoundedHttpServer::~BoundedHttpServer() {
    stop();
    for (size_t i = 0; i < threads_.size(); ++i) {
        threads_[i]->quit();
        threads_[i]->wait();
        delete cores_[i];  // its thread has ended; nothing else refers to it
    }
}

void BoundedHttpServer::setQuick(Quick quick) {
    shared_->quick = std::move(quick);
}

BoundedHttpServer::Start BoundedHttpServer::start(const QList<QHostAddress>& addresses,
                                                  quint16 port) {
    stop();
    raiseDescriptorLimit();
    Start result;
    for (Core* core : cores_)
        QMetaObject::invokeMethod(core, [core] { core->begin(); }, Qt::BlockingQueuedConnection);
    Core* first = cores_.front();
    QMetaObject::invokeMethod(
        first, [&] { result = first->listen(addresses, port, cores_); },
        Qt::BlockingQueuedConnection);
    if (!result.ok)
        stop();
    running_ = result.ok;
    port_ = result.ok ? result.port : port;
    addresses_ = result.ok ? addresses : QList<QHostAddress>{};
    return result;
}

void BoundedHttpServer::stop() {
    // The listeners first, so that no connection is handed to a core already stopped.
    for (Core* core : cores_)
        QMetaObject::invokeMethod(core, [core] { core->stop(); }, Qt::BlockingQueuedConnection);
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
    return c;
}

}  // namespace vx::net
