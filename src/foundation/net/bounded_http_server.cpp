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

namespace vx::net {
namespace {

constexpr qint64 kReadChunk = 64 * 1024;
constexpr int kTickMs = 200;
// Refused connections still being drained (each is closed once the caller has read its
// answer, or after limits.refusalDrainMs); beyond these a refused connection is closed at
// once.
constexpr int kMaxDraining = 4096;
// Connections the system queues for the server before it takes them.
constexpr int kListenBacklog = 1024;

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

class BoundedHttpServer::Core : public QObject {
public:
    Core(Admit admit, Handler handler, const HttpServerLimits& limits)
        : admit_(std::move(admit)), handler_(std::move(handler)), limits_(limits) {
        pool_.setMaxThreadCount(std::max(1, limits_.maxConnections));
        pool_.setExpiryTimeout(10000);
    }
    ~Core() override { stop(); }

    Start start(const QList<QHostAddress>& addresses, quint16 port) {
        stop();
        Start result;
        result.port = port;
        for (const QHostAddress& address : addresses) {
            auto server = std::make_unique<QTcpServer>();
            server->setMaxPendingConnections(limits_.maxConnections);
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
            QTcpServer* s = server.get();
            connect(s, &QTcpServer::newConnection, this, [this, s] { acceptFrom(s); });
            listeners_.push_back(std::move(server));
        }
        if (!tick_) {
            tick_ = new QTimer(this);
            tick_->setInterval(kTickMs);
            connect(tick_, &QTimer::timeout, this, [this] { onTick(); });
        }
        tick_->start();
        clock_.start();
        result.ok = true;
        return result;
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
        }
        perAddress_.clear();
        open_.store(0);
        // Handlers still running finish here; their answers find no connection.
        pool_.waitForDone();
    }

    Counts counts() const {
        Counts c;
        c.open = open_.load();
        c.accepted = accepted_.load();
        c.refusedBusy = refusedBusy_.load();
        c.closedIdle = closedIdle_.load();
        c.refusedEarly = refusedEarly_.load();
        return c;
    }

private:
    enum class Phase { Reading, Handling, Writing, Draining };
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

    void acceptFrom(QTcpServer* server) {
        while (QTcpSocket* socket = server->nextPendingConnection()) {
            socket->setParent(nullptr);
            socket->setReadBufferSize(kReadChunk);  // what is not read stays with the system
            const QByteArray addr = peerAddressKey(socket->peerAddress());
            const bool full = open_.load() >= limits_.maxConnections ||
                              perAddress_.value(addr) >= limits_.maxPerAddress ||
                              !descriptorsAboveReserve(limits_.descriptorReserve);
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
            if (full) {
                ++refusedBusy_;
                if (draining_ >= kMaxDraining) {
                    drop(id);
                    continue;
                }
                refuse(*c, busyAnswer(limits_.retryAfterSeconds));
                continue;
            }
            ++accepted_;
            c->counted = true;
            ++perAddress_[addr];
            open_.fetch_add(1);
            if (socket->bytesAvailable() > 0)
                onReadable(id);
        }
    }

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
        open_.fetch_sub(1);
        auto it = perAddress_.find(c.addr);
        if (it != perAddress_.end() && --it.value() <= 0)
            perAddress_.erase(it);
    }

    void drop(quint64 id) {
        const auto it = conns_.find(id);
        if (it == conns_.end() || it->second->dead)
            return;
        Conn& c = *it->second;
        c.dead = true;
        release(c);
        if (c.phase == Phase::Draining)
            --draining_;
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
        ++draining_;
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
            return;  // read on once the answer is out
        // Bytes the parser did not take (pipelined requests) stay in the socket's buffer.
        while (c->phase == Phase::Reading && c->socket->bytesAvailable() > 0) {
            const QByteArray chunk = c->socket->peek(kReadChunk);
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
            ++refusedEarly_;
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
            if (std::optional<HttpAnswer> refusal = admit_ ? admit_(head) : std::nullopt) {
                ++refusedEarly_;
                refuse(c, *refusal);
                return false;
            }
            c.parser.continueWithBody(limits_.maxBodyBytes);
            if (c.parser.failed())
                return step(c);
            if (c.parser.state() == HttpRequestParser::State::Body) {
                c.bodyStartMs = now();
                if (head.header("Expect").compare("100-continue", Qt::CaseInsensitive) == 0)
                    c.socket->write("HTTP/1.1 100 Continue\r\n\r\n");
            }
        }
        if (c.parser.complete())
            dispatch(c);
        return true;
    }

    void dispatch(Conn& c) {
        c.phase = Phase::Handling;
        HttpRequest request = c.parser.takeRequest();
        request.peer = c.socket->peerAddress();
        request.localAddress = c.socket->localAddress();
        request.localPort = c.socket->localPort();
        const quint64 id = c.id;
        pool_.start([this, id, request = std::move(request)] {
            HttpAnswer answer = handler_ ? handler_(request) : HttpAnswer{404};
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
                case Phase::Handling:
                    break;
            }
        }
        for (quint64 id : idle) {
            ++closedIdle_;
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

    Admit admit_;
    Handler handler_;
    HttpServerLimits limits_;
    QThreadPool pool_;
    std::vector<std::unique_ptr<QTcpServer>> listeners_;
    std::unordered_map<quint64, std::shared_ptr<Conn>> conns_;
    QHash<QByteArray, int> perAddress_;
    QTimer* tick_ = nullptr;
    QElapsedTimer clock_;
    quint64 nextId_ = 0;
    int draining_ = 0;
    std::atomic<int> open_{0};
    std::atomic<qint64> accepted_{0};
    std::atomic<qint64> refusedBusy_{0};
    std::atomic<qint64> closedIdle_{0};
    std::atomic<qint64> refusedEarly_{0};
};

BoundedHttpServer::BoundedHttpServer(Admit admit, Handler handler, HttpServerLimits limits,
                                     QObject* parent)
    : QObject(parent), limits_(limits) {
    core_ = new Core(std::move(admit), std::move(handler), limits_);
    core_->moveToThread(&thread_);
    thread_.setObjectName(QStringLiteral("HttpListener"));
    thread_.start();
}

BoundedHttpServer::~BoundedHttpServer() {
    stop();
    thread_.quit();
    thread_.wait();
    delete core_;  // its thread has ended; nothing else refers to it
}

BoundedHttpServer::Start BoundedHttpServer::start(const QList<QHostAddress>& addresses,
                                                  quint16 port) {
    raiseDescriptorLimit();
    Start result;
    QMetaObject::invokeMethod(
        core_, [&] { result = core_->start(addresses, port); }, Qt::BlockingQueuedConnection);
    running_ = result.ok;
    port_ = result.ok ? result.port : port;
    addresses_ = result.ok ? addresses : QList<QHostAddress>{};
    return result;
}

void BoundedHttpServer::stop() {
    QMetaObject::invokeMethod(core_, [this] { core_->stop(); }, Qt::BlockingQueuedConnection);
    running_ = false;
}

BoundedHttpServer::Counts BoundedHttpServer::counts() const {
    return core_->counts();
}

}  // namespace vx::net
