#include "remote/remote_http.h"

#include <QAbstractHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>

namespace vx::remote {

QByteArray HttpRequestData::header(const QByteArray& name) const {
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

// --- MainThreadBridge -------------------------------------------------------------------------

struct MainThreadBridge::Pending {
    bool started = false;
    bool abandoned = false;
    bool done = false;
    HttpReply reply;
};

MainThreadBridge::MainThreadBridge(QObject* parent) : QObject(parent) {}

MainThreadBridge::~MainThreadBridge() {
    cancelAll();
}

std::optional<HttpReply> MainThreadBridge::run(std::function<HttpReply()> work,
                                               std::chrono::milliseconds wait,
                                               std::chrono::milliseconds grace) {
    auto pending = std::make_shared<Pending>();
    {
        std::lock_guard lock(mutex_);
        if (cancelled_)
            return std::nullopt;
    }
    // Queued on this object: should it be destroyed first, the call is dropped with it.
    QMetaObject::invokeMethod(
        this,
        [this, pending, work = std::move(work)] {
            {
                std::lock_guard lock(mutex_);
                if (pending->abandoned || cancelled_)
                    return;
                pending->started = true;
            }
            HttpReply reply = work();
            std::lock_guard lock(mutex_);
            pending->reply = std::move(reply);
            pending->done = true;
            wake_.notify_all();
        },
        Qt::QueuedConnection);
    std::unique_lock lock(mutex_);
    const auto finished = [&] { return pending->done || cancelled_; };
    if (!wake_.wait_for(lock, wait, finished) && !pending->started) {
        pending->abandoned = true;
        return std::nullopt;
    }
    if (!pending->done && !cancelled_)
        wake_.wait_for(lock, grace, finished);
    if (!pending->done) {
        pending->abandoned = true;
        return std::nullopt;
    }
    return std::move(pending->reply);
}

void MainThreadBridge::cancelAll() {
    std::lock_guard lock(mutex_);
    cancelled_ = true;
    wake_.notify_all();
}

void MainThreadBridge::reopen() {
    std::lock_guard lock(mutex_);
    cancelled_ = false;
}

// --- The server on its thread -----------------------------------------------------------------

namespace detail {

class HandlerServer final : public QAbstractHttpServer {
public:
    explicit HandlerServer(const HttpService::Handler& handler) : handler_(handler) {}

protected:
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override {
        HttpRequestData data;
        data.method = methodName(request.method());
        data.path = request.url().path();
        data.query = request.query();
        data.headers = request.headers();
        data.body = request.body();
        data.peer = socket->peerAddress();
        const HttpReply reply = handler_(data);
        QHttpServerResponder responder = makeResponder(request, socket);
        responder.writeStatusLine(static_cast<QHttpServerResponder::StatusCode>(reply.status));
        responder.writeHeader("Content-Type", reply.contentType);
        responder.writeHeader("Content-Length", QByteArray::number(reply.body.size()));
        for (const auto& [key, value] : reply.headers)
            responder.writeHeader(key, value);
        responder.writeBody(reply.body);
        socket->flush();  // out before a stop may close the connection
        return true;
    }
    void missingHandler(const QHttpServerRequest&, QTcpSocket*) override {}

private:
    static QByteArray methodName(QHttpServerRequest::Method m) {
        switch (m) {
            case QHttpServerRequest::Method::Get:
                return "GET";
            case QHttpServerRequest::Method::Post:
                return "POST";
            case QHttpServerRequest::Method::Head:
                return "HEAD";
            case QHttpServerRequest::Method::Put:
                return "PUT";
            case QHttpServerRequest::Method::Delete:
                return "DELETE";
            case QHttpServerRequest::Method::Options:
                return "OPTIONS";
            default:
                return "OTHER";
        }
    }

    const HttpService::Handler& handler_;
};

}  // namespace detail

class HttpService::Core : public QObject {
public:
    explicit Core(const Handler& handler) : handler_(handler) {}

    Start start(const QList<QHostAddress>& addresses, quint16 port) {
        stop();
        auto server = std::make_unique<detail::HandlerServer>(handler_);
        Start result;
        result.port = port;
        for (const QHostAddress& address : addresses) {
            auto* tcp = new QTcpServer(server.get());
            if (!tcp->listen(address, result.port)) {
                result.error = address.toString() + u':' + QString::number(result.port) +
                               QStringLiteral(": ") + tcp->errorString();
                return result;
            }
            result.port = tcp->serverPort();  // the first decides a port the system chose
            server->bind(tcp);
        }
        result.ok = true;
        server_ = std::move(server);
        return result;
    }
    void stop() { server_.reset(); }

private:
    const Handler& handler_;
    std::unique_ptr<detail::HandlerServer> server_;
};

HttpService::HttpService(Handler handler, QObject* parent)
    : QObject(parent), handler_(std::move(handler)) {
    bridge_ = new MainThreadBridge(this);
    core_ = new Core(handler_);
    core_->moveToThread(&thread_);
    thread_.setObjectName(QStringLiteral("RemoteHttp"));
    thread_.start();
}

HttpService::~HttpService() {
    stop();
    bridge_->cancelAll();
    thread_.quit();
    thread_.wait();
    delete core_;  // its thread has ended; nothing else refers to it
}

HttpService::Start HttpService::start(const QList<QHostAddress>& addresses, quint16 port) {
    stop();
    bridge_->reopen();
    Start result;
    QMetaObject::invokeMethod(
        core_, [&] { result = core_->start(addresses, port); }, Qt::BlockingQueuedConnection);
    running_ = result.ok;
    port_ = result.ok ? result.port : port;
    lastError_ = result.error;
    return result;
}

void HttpService::stop() {
    // Waits still running end first: the server thread may be waiting on this thread.
    bridge_->cancelAll();
    QMetaObject::invokeMethod(core_, [this] { core_->stop(); }, Qt::BlockingQueuedConnection);
    running_ = false;
}

}  // namespace vx::remote
