#pragma once
// The HTTP side of the remote control: a server on a thread of its own that hands each
// request to a handler on that thread, and the bridge by which a handler runs work on the
// window's thread and waits for it a bounded time.
//
// The server listens on every given address with one port; when one address cannot be
// opened nothing listens and start() says why. stop() ends waits still running (their
// callers are answered "unavailable") before the thread ends, so the window's thread never
// waits on a server that waits on it.

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QThread>
#include <QUrlQuery>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace vx::remote {

struct HttpRequestData {
    QByteArray method;  // "GET", "POST" ...
    QString path;       // decoded, from "/"
    QUrlQuery query;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    QHostAddress peer;

    // The first header of that name (letter case ignored); empty when none.
    QByteArray header(const QByteArray& name) const;
};

struct HttpReply {
    int status = 200;
    QByteArray contentType = "text/plain; charset=utf-8";
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
};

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
    // Ends every wait now and refuses later ones (before the server thread is stopped).
    void cancelAll();
    void reopen();

private:
    struct Pending;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool cancelled_ = false;
};

class HttpService : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<HttpReply(const HttpRequestData&)>;

    // The handler runs on the server's thread.
    explicit HttpService(Handler handler, QObject* parent = nullptr);
    ~HttpService() override;

    struct Start {
        bool ok = false;
        quint16 port = 0;  // the port listened on (port 0 asks the system for one)
        QString error;     // why not, with the address and port
    };
    // (Re)starts on the addresses and port.
    Start start(const QList<QHostAddress>& addresses, quint16 port);
    void stop();
    bool isRunning() const { return running_; }
    quint16 port() const { return port_; }
    const QString& lastError() const { return lastError_; }
    // For handlers that run work on the window's thread.
    MainThreadBridge& bridge() { return *bridge_; }

private:
    class Core;
    Handler handler_;
    QThread thread_;
    Core* core_ = nullptr;  // lives on thread_
    MainThreadBridge* bridge_ = nullptr;
    bool running_ = false;
    quint16 port_ = 0;
    QString lastError_;
};

}  // namespace vx::remote
