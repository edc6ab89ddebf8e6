#include "backup/http_sync.h"

#include "backup/backup_texts.h"
#include "backup/sync_auth.h"
#include "backup/sync_log.h"
#include "foundation/app/file_io.h"

#include <QElapsedTimer>
#include <QHash>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>
#include <QUrlQuery>
#include <map>
#include <mutex>

namespace vx::backup {
namespace {

constexpr qint64 kClockSlackSeconds = 300;

QString peerText(const QHostAddress& a) {
    bool ok = false;
    const QHostAddress v4(a.toIPv4Address(&ok));
    return ok ? v4.toString() : a.toString();
}

// No Content-Length, or one of decimal digits only (at most 18 of them).
bool lengthIsNumber(const QNetworkReply& reply) {
    if (!reply.hasRawHeader("Content-Length"))
        return true;
    const QByteArray value = reply.rawHeader("Content-Length").trimmed();
    if (value.isEmpty() || value.size() > 18)
        return false;
    for (char c : value)
        if (c < '0' || c > '9')
            return false;
    return true;
}

// The reason a fetch failed, in the operator's language: the network's own words are only the
// detail for the log.
QString replyFailure(const QNetworkReply& reply, int timeoutMs) {
    const QVariant status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
    switch (reply.error()) {
        case QNetworkReply::OperationCanceledError:  // the transfer's time-out ends it so
        case QNetworkReply::TimeoutError:
            return textf("SSyncTimedOut", {QString::number(timeoutMs / 1000.0)});
        case QNetworkReply::ConnectionRefusedError:
        case QNetworkReply::HostNotFoundError:
        case QNetworkReply::TemporaryNetworkFailureError:
        case QNetworkReply::NetworkSessionFailedError:
        case QNetworkReply::UnknownNetworkError:
        case QNetworkReply::ProxyConnectionRefusedError:
        case QNetworkReply::ProxyConnectionClosedError:
        case QNetworkReply::ProxyNotFoundError:
        case QNetworkReply::ProxyTimeoutError:
        case QNetworkReply::ProxyAuthenticationRequiredError:
        case QNetworkReply::UnknownProxyError:
            return text("SSyncNoConnection");
        default:
            break;
    }
    if (status.isValid() && status.toInt() == 429) {
        // Held off after wrong secrets: for how long, as the service says.
        bool ok = false;
        const qint64 seconds = reply.rawHeader("Retry-After").trimmed().toLongLong(&ok);
        return textf("SSyncPeerHeld",
                     {ok && seconds > 0 && seconds <= 86400 ? QString::number(seconds) : QStringLiteral("?")});
    }
    if (status.isValid() && status.toInt() >= 300)
        return textf("SSyncPeerRefused", {QStringLiteral("HTTP %1").arg(status.toInt())});
    if (reply.error() == QNetworkReply::RemoteHostClosedError)
        return text(status.isValid() ? "SSyncAnswerCut" : "SSyncNoAnswer");
    return text("SSyncBadAnswer");
}

}  // namespace

// What the service's threads share: the checks' state and the log allowance.
struct HttpSyncServer::Shared {
    QString secret;
    QString packagePath;
    std::function<qint64()> nowSeconds;
    qsizetype maxNonces = 4096;
    QPointer<HttpSyncServer> owner;
    std::shared_ptr<net::FailureThrottle> throttle;
    std::shared_ptr<SyncLogQueue> queue;

    std::mutex lock;  // guards what follows
    // The nonces of the requests taken, by their time, until that time is older than the
    // clock slack (a request with it is refused as stale by then).
    QSet<QByteArray> usedNonces;
    std::multimap<qint64, QByteArray> nonceTimes;
    std::optional<QByteArray> package;  // read once per opening, shared by every answer
    bool packageRead = false;
    PeerLogAllowance allowance;

    // A log line about a peer within its allowance (`always`: never left out); the text is
    // looked up on the owning thread (the language lives there), with the peer and the
    // `values` after it.
    void log(const QString& peer, const char* name, QStringList values = {}, bool always = false) {
        PeerLogAllowance::Decision d;
        {
            std::lock_guard<std::mutex> g(lock);
            d = allowance.admit(peer, always);
        }
        if (d.leftOut > 0)
            post("SSyncLogLeftOut", peer, {QString::number(d.leftOut)});
        if (d.mute)
            post("SSyncLogMuted", peer);
        if (d.write)
            post(name, peer, std::move(values), always);
    }
    // Takes a request's nonce once (false: taken before, or too many requests within the
    // clock slack to remember them all).
    bool takeNonce(const QByteArray& nonce, qint64 time, qint64 now) {
        std::lock_guard<std::mutex> g(lock);
        while (!nonceTimes.empty() && nonceTimes.begin()->first < now - kClockSlackSeconds) {
            usedNonces.remove(nonceTimes.begin()->second);
            nonceTimes.erase(nonceTimes.begin());
        }
        if (usedNonces.contains(nonce) || usedNonces.size() >= maxNonces)
            return false;
        usedNonces.insert(nonce);
        nonceTimes.emplace(time, nonce);
        return true;
    }
    // The text is looked up when the owner takes the line.
    void post(const char* name, const QString& peer, QStringList values = {}, bool always = false) {
        values.prepend(peer);
        if (queue->add({name, std::move(values), QDateTime::currentDateTime()}, always))
            QMetaObject::invokeMethod(
                owner.data(),
                [o = owner] {
                    if (o)
                        o->logSoon();
                },
                Qt::QueuedConnection);
    }
    std::optional<QByteArray> packageBytes() {
        std::lock_guard<std::mutex> g(lock);
        if (!packageRead) {
            packageRead = true;
            package = readWholeFile(packagePath, kMaxSyncBytes);
        }
        return package;
    }
};

namespace {

net::HttpAnswer statusAnswer(int status) {
    net::HttpAnswer a;
    a.status = status;
    a.contentType.clear();
    return a;
}

}  // namespace

net::HttpServerLimits HttpSyncServer::defaultLimits() {
    net::HttpServerLimits l;
    // A sync request is a GET with a short head and no body.
    l.maxBodyBytes = 0;
    l.parser.maxHeadBytes = 8192;
    l.parser.maxLineBytes = 4096;
    l.parser.maxHeaders = 32;
    l.parser.maxBodyBytes = 0;
    return l;
}

HttpSyncServer::HttpSyncServer(QObject* parent)
    : QObject(parent), logQueue_(std::make_shared<SyncLogQueue>()) {
    logTimer_.setSingleShot(true);
    logTimer_.setInterval(kSyncLogBatchMs);
    connect(&logTimer_, &QTimer::timeout, this, &HttpSyncServer::takeLog);
}

HttpSyncServer::~HttpSyncServer() {
    server_.reset();
}

void HttpSyncServer::log(const QString& text) {
    if (onLog)
        onLog(text);
}

void HttpSyncServer::logSoon() {
    if (!logTimer_.isActive())
        logTimer_.start();
}

void HttpSyncServer::takeLog() {
    logTimer_.stop();
    // The window's form puts its own time in front.
    logQueue_->deliver([this](const QString& text, const QDateTime&) { log(text); });
}

bool HttpSyncServer::listen(const QString& bindIP, quint16 port) {
    close();
    if (secret.isEmpty()) {
        log(text("SSyncNoSecret"));
        return false;
    }
    auto shared = std::make_shared<Shared>();
    shared->secret = secret;
    shared->packagePath = packagePath;
    shared->nowSeconds = nowSeconds;
    shared->allowance = PeerLogAllowance(maxLogLinesPerPeer);
    shared->maxNonces = maxRememberedNonces;
    shared->owner = this;
    shared->throttle = throttle ? throttle : std::make_shared<net::FailureThrottle>();
    shared->queue = logQueue_;
    logQueue_->setPerBatch(maxLogLinesPerBatch);
    // The decision from the request line and headers, before any body is read.
    auto admit = [shared](const net::HttpHead& head) -> std::optional<net::HttpAnswer> {
        const QString peer = peerText(head.peer);
        if (head.method != "GET" || head.path != u"/syncfile" ||
            !head.query.hasQueryItem(QStringLiteral("file")))
            return statusAnswer(404);
        shared->log(peer, "SSyncRequest");
        // An address that waits after wrong secrets (its own, or many from everywhere) is
        // answered alike whatever it sends: nothing is checked.
        if (const net::FailureThrottle::Hold held = shared->throttle->holdOf(head.peer); held.ms > 0) {
            const QString seconds = QString::number((held.ms + 999) / 1000);
            shared->log(peer, held.everyone ? "SSyncHeldAll" : "SSyncHeld", {seconds});
            net::HttpAnswer refused = statusAnswer(429);
            refused.headers.append({"Retry-After", seconds.toLatin1()});
            refused.close = true;
            return refused;
        }
        const QByteArray time = head.header("X-Sync-Time");
        const QByteArray nonce = head.header("X-Sync-Nonce");
        bool timeOk = false;
        const qint64 t = time.toLongLong(&timeOk);
        const qint64 now = shared->nowSeconds();
        const bool fresh = timeOk && qAbs(now - t) <= kClockSlackSeconds;
        const bool proven = timeOk && isNonceText(nonce) &&
                            sameMac(head.header("X-Sync-Auth"), syncMac(shared->secret, "get", time, nonce));
        if (proven && !fresh) {
            // The caller knows the secret, but its clock is off: said as such on both sides.
            // The answer carries this clock, proven with the secret and the caller's nonce.
            shared->log(peer, "SSyncClockOff",
                        {QString::number(qAbs(t - now)), QString::number(kClockSlackSeconds)});
            net::HttpAnswer refused = statusAnswer(403);
            const QByteArray clock = QByteArray::number(now);
            refused.headers.append({"X-Sync-Clock", clock});
            refused.headers.append({"X-Sync-Clock-Auth", syncMac(shared->secret, "clock", clock, nonce)});
            refused.close = true;
            return refused;
        }
        if (!proven)
            shared->throttle->failed(head.peer);
        const bool ok = proven && shared->takeNonce(nonce, t, now);
        if (ok)
            shared->throttle->succeeded(head.peer);
        if (!ok) {
            shared->log(peer, "SSyncAuthFailed");
            net::HttpAnswer refused = statusAnswer(403);
            refused.close = true;
            return refused;
        }
        if (head.hasBody())
            return statusAnswer(413);
        return std::nullopt;
    };
    auto handler = [shared](const net::HttpRequest& request) -> net::HttpAnswer {
        const QString peer = peerText(request.peer);
        const std::optional<QByteArray> bytes = shared->packageBytes();
        if (!bytes) {
            shared->log(peer, "SSyncSendFailed");
            return statusAnswer(404);
        }
        net::HttpAnswer a;
        a.contentType = "application/octet-stream";
        a.body = *bytes;
        a.headers.append({"X-Sync-Digest",
                          syncMac(shared->secret, "data", request.header("X-Sync-Time"),
                                  request.header("X-Sync-Nonce"), *bytes)});
        shared->log(peer, "SSyncSent", {}, true);
        return a;
    };
    auto server = std::make_unique<net::BoundedHttpServer>(admit, handler, limits);
    const QHostAddress address(bindIP.isEmpty() ? QStringLiteral("0.0.0.0") : bindIP);
    const net::BoundedHttpServer::Start started = server->start({address}, port);
    if (!started.ok) {
        log(textf("SSyncListenFailed", {started.error}));
        return false;
    }
    server_ = std::move(server);
    shared_ = shared;
    log(text("SSyncOpened"));
    log(textf("SSyncListenAt", {QStringLiteral("%1:%2").arg(address.toString()).arg(started.port)}));
    return true;
}

void HttpSyncServer::close() {
    if (!server_)
        return;
    server_.reset();
    QList<QPair<QString, int>> leftOut;
    {
        std::lock_guard<std::mutex> g(shared_->lock);
        leftOut = shared_->allowance.takeLeftOut();
    }
    shared_.reset();
    // The lines a busy peer had left out are told before the service closes.
    takeLog();
    for (const auto& [peer, lines] : leftOut)
        log(textf("SSyncLogLeftOut", {peer, QString::number(lines)}));
    log(text("SSyncClosed"));
}

bool HttpSyncServer::isListening() const {
    return server_ != nullptr;
}

quint16 HttpSyncServer::serverPort() const {
    return server_ ? server_->port() : 0;
}

HttpSyncClient::HttpSyncClient(QObject* parent)
    : QObject(parent), manager_(new QNetworkAccessManager(this)) {}

HttpSyncClient::~HttpSyncClient() {
    if (reply_) {
        reply_->disconnect(this);
        reply_->abort();
        reply_->deleteLater();
    }
}

bool HttpSyncClient::fetch(const QString& host, quint16 port, const QString& targetFile) {
    if (isBusy())
        return false;
    target_ = targetFile;
    if (secret.isEmpty()) {
        QTimer::singleShot(0, this, [this] { Q_EMIT finished(false, text("SSyncNoSecret")); });
        return true;
    }
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(host);
    url.setPort(port);
    url.setPath(QStringLiteral("/syncfile"));
    url.setQuery(QStringLiteral("file=sync"));
    QNetworkRequest request(url);
    request.setTransferTimeout(timeoutMs);
    const QByteArray time = QByteArray::number(QDateTime::currentSecsSinceEpoch());
    nonce_ = makeNonce();
    request.setRawHeader("X-Sync-Time", time);
    request.setRawHeader("X-Sync-Nonce", nonce_);
    request.setRawHeader("X-Sync-Auth", syncMac(secret, "get", time, nonce_));
    badLength_ = false;
    reply_ = manager_->get(request);
    reply_->setProperty("vxSyncTime", time);
    tooLarge_ = false;
    connect(reply_, &QNetworkReply::downloadProgress, this, [this](qint64 received, qint64) {
        if (received > kMaxSyncBytes && reply_) {
            tooLarge_ = true;
            reply_->abort();
        }
    });
    // An answer whose length is not a number is no sync service's: it ends at once.
    connect(reply_, &QNetworkReply::metaDataChanged, this, [this] {
        if (reply_ && !lengthIsNumber(*reply_)) {
            badLength_ = true;
            reply_->abort();
        }
    });
    connect(reply_, &QNetworkReply::finished, this, &HttpSyncClient::onFinished);
    return true;
}

void HttpSyncClient::onFinished() {
    QNetworkReply* reply = reply_;
    reply_ = nullptr;
    reply->deleteLater();
    if (badLength_ || !lengthIsNumber(*reply)) {
        Q_EMIT finished(false, text("SSyncBadLength"));
        return;
    }
    if (tooLarge_) {
        Q_EMIT finished(false, textf("SSyncTooLarge", {QString::number(kMaxSyncBytes)}));
        return;
    }
    // A peer that refused for its clock says so with its own clock, proven with the secret.
    const QByteArray peerClock = reply->rawHeader("X-Sync-Clock");
    if (reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 403 &&
        !peerClock.isEmpty() &&
        sameMac(reply->rawHeader("X-Sync-Clock-Auth"), syncMac(secret, "clock", peerClock, nonce_))) {
        bool clockOk = false;
        const qint64 theirs = peerClock.toLongLong(&clockOk);
        const qint64 ours = reply->property("vxSyncTime").toByteArray().toLongLong();
        if (clockOk) {
            Q_EMIT finished(false, textf("SSyncPeerClockOff", {QString::number(qAbs(theirs - ours)),
                                                               QString::number(kClockSlackSeconds)}));
            return;
        }
    }
    if (reply->error() != QNetworkReply::NoError) {
        const QString detail = textf(
            "SSyncException",
            {QStringLiteral("%1:%2").arg(reply->url().host()).arg(reply->url().port()),
             reply->errorString()});
        const QPointer<HttpSyncClient> self(this);
        Q_EMIT finished(false, replyFailure(*reply, timeoutMs));
        if (self && onLog)
            onLog(detail);
        return;
    }
    const QByteArray data = reply->readAll();
    const QByteArray time = reply->property("vxSyncTime").toByteArray();
    if (data.isEmpty() || data.size() > kMaxSyncBytes) {
        Q_EMIT finished(false, textf("SSyncBadSize", {QString::number(data.size())}));
        return;
    }
    // The check and the write run on a worker: only the finished package is reported here.
    verifying_ = true;
    checkAndStorePackage(this, secret, "data", time, nonce_, data, reply->rawHeader("X-Sync-Digest"),
                         target_, [this](const QString& error) {
                             verifying_ = false;
                             Q_EMIT finished(error.isEmpty(), error);
                         });
}

}  // namespace vx::backup
