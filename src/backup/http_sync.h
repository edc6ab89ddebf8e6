#pragma once
// The advanced data sync over HTTP (port 26323 by default): GET "/syncfile" with a query
// item "file" hands out the sync package. A caller proves the shared secret with three
// headers: "X-Sync-Time" (seconds since 1970, within five minutes of the server's clock),
// "X-Sync-Nonce" (random, used once: a nonce is remembered as long as its time is within
// those five minutes, and while the service remembers kMaxRememberedNonces of them no further
// request is taken; maxRememberedNonces) and "X-Sync-Auth" (the MAC of both); the answer
// carries "X-Sync-Digest", the MAC of the nonce and the bytes, which the client checks. A
// caller with the secret whose clock is off is told so: the refusal (403) carries the
// service's clock in "X-Sync-Clock" and its MAC with the caller's nonce in
// "X-Sync-Clock-Auth", and both sides log a clock difference, not a wrong secret.
// Any other request gets no content. The service answers in the request's HTTP version and
// closes the connection when the request asks for it ("Connection: close", or HTTP/1.0
// without "Connection: keep-alive"). The client refuses an answer whose Content-Length is
// not a number.

#include "foundation/net/bounded_http_server.h"
#include "foundation/net/failure_throttle.h"

#include <QDateTime>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>

class QNetworkAccessManager;
class QNetworkReply;

namespace vx::backup {

class SyncLogQueue;

inline constexpr quint16 kHttpSyncPort = 26323;

class HttpSyncServer : public QObject {
    Q_OBJECT
public:
    explicit HttpSyncServer(QObject* parent = nullptr);
    ~HttpSyncServer() override;

    QString secret;
    QString packagePath;
    std::function<void(const QString&)> onLog;  // without the time in front; owning thread
    // The clock the time header is checked against (tests); called on the service's thread.
    std::function<qint64()> nowSeconds = [] { return QDateTime::currentSecsSinceEpoch(); };
    // Connections: at most 64 at once and 8 from one address (fewer when the console has
    // fewer descriptors to spare; once three quarters are taken, an address that holds two
    // gets no more), idle ones closed after 15 s, a head over its bounds answered 431,
    // a request that comes too slowly answered 408; a body (a sync request has none) beyond
    // maxBodyBytes answered 413 before it is read.
    net::HttpServerLimits limits = defaultLimits();
    // Log lines one peer address may cause in a minute; beyond them one line says so, and
    // the next line after the minute how many were left out (a package sent is always told).
    int maxLogLinesPerPeer = 32;
    // Lines about all peers together reach the owning thread in batches, kSyncLogBatchMs
    // apart, of at most this many lines (a package sent is always told); one line then says
    // how many were left out (sync_log.h). Set before opening.
    int maxLogLinesPerBatch = 32;
    // Nonces of recent requests the service remembers at most.
    int maxRememberedNonces = 4096;
    // How wrong secrets slow their addresses, as for the TCP sync (tcp_sync.h): after a few
    // from one address, or many from all of them within a minute, a request is answered 429
    // with "Retry-After" and not checked. The console shares one with its TCP sync, as both
    // take the same secret. Set before listening.
    std::shared_ptr<net::FailureThrottle> throttle = std::make_shared<net::FailureThrottle>();

    static net::HttpServerLimits defaultLimits();

    // False (with a log line) without a secret or when the port cannot be opened. The
    // requests are read, checked and answered off the owning thread, each from its request
    // line and headers before any body; only log lines reach the owning thread.
    bool listen(const QString& bindIP, quint16 port);
    void close();
    bool isListening() const;
    quint16 serverPort() const;

private:
    struct Shared;
    void log(const QString& text);
    void logSoon();
    void takeLog();
    std::unique_ptr<net::BoundedHttpServer> server_;
    std::shared_ptr<Shared> shared_;
    std::shared_ptr<SyncLogQueue> logQueue_;
    QTimer logTimer_;
};

class HttpSyncClient : public QObject {
    Q_OBJECT
public:
    explicit HttpSyncClient(QObject* parent = nullptr);
    ~HttpSyncClient() override;

    QString secret;
    int timeoutMs = 5000;
    // The technical detail of a failed fetch (the peer and the network's own words), after
    // finished() told its reason; owning thread.
    std::function<void(const QString&)> onLog;

    // GETs the package from host:port into `targetFile` (written only when whole and
    // checked); finished() reports the end. False while a fetch runs.
    bool fetch(const QString& host, quint16 port, const QString& targetFile);
    bool isBusy() const { return reply_ != nullptr || verifying_; }

Q_SIGNALS:
    void finished(bool ok, const QString& error);

private:
    void onFinished();
    QNetworkAccessManager* manager_ = nullptr;
    QNetworkReply* reply_ = nullptr;
    QByteArray nonce_;
    QString target_;
    bool badLength_ = false;
    bool tooLarge_ = false;  // aborted: more than a package may hold
    bool verifying_ = false;  // the package is being checked and written
};

}  // namespace vx::backup
