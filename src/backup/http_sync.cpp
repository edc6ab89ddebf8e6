#include "backup/http_sync.h"

#include "backup/backup_texts.h"
#include "backup/sync_auth.h"
#include "foundation/app/file_io.h"

#include <QAbstractHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrlQuery>

namespace vx::backup {
namespace {

constexpr qint64 kClockSlackSeconds = 300;
constexpr qsizetype kMaxRememberedNonces = 4096;

QString peerText(const QHostAddress& a) {
    bool ok = false;
    const QHostAddress v4(a.toIPv4Address(&ok));
    return ok ? v4.toString() : a.toString();
}

}  // namespace

class HttpSyncServer::Server : public QAbstractHttpServer {
public:
    explicit Server(HttpSyncServer& owner) : owner_(owner) {}

protected:
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override {
        QHttpServerResponder responder = makeResponder(request, socket);
        const QString peer = peerText(request.remoteAddress());
        if (request.method() != QHttpServerRequest::Method::Get ||
            request.url().path() != u"/syncfile" || !QUrlQuery(request.url()).hasQueryItem(QStringLiteral("file"))) {
            responder.write(QHttpServerResponder::StatusCode::NotFound);
            return true;
        }
        owner_.log(textf("SSyncRequest", {peer}));
        const QByteArray time = request.value("X-Sync-Time");
        const QByteArray nonce = request.value("X-Sync-Nonce");
        bool timeOk = false;
        const qint64 t = time.toLongLong(&timeOk);
        const bool fresh = timeOk && qAbs(owner_.nowSeconds() - t) <= kClockSlackSeconds;
        if (owner_.secret.isEmpty() || !fresh || !isNonceText(nonce) ||
            owner_.usedNonces_.contains(nonce) ||
            !sameMac(request.value("X-Sync-Auth"), syncMac(owner_.secret, "get", time, nonce))) {
            owner_.log(textf("SSyncAuthFailed", {peer}));
            responder.write(QHttpServerResponder::StatusCode::Forbidden);
            return true;
        }
        if (owner_.usedNonces_.size() >= kMaxRememberedNonces)
            owner_.usedNonces_.clear();  // older than the clock slack by then in practice
        owner_.usedNonces_.insert(nonce);
        const std::optional<QByteArray> bytes = readWholeFile(owner_.packagePath, kMaxSyncBytes);
        if (!bytes) {
            owner_.log(textf("SSyncSendFailed", {peer}));
            responder.write(QHttpServerResponder::StatusCode::NotFound);
            return true;
        }
        const QByteArray digest = syncMac(owner_.secret, "data", time, nonce, *bytes);
        responder.write(*bytes, {{"Content-Type", "application/octet-stream"},
                                 {"X-Sync-Digest", digest}});
        owner_.log(textf("SSyncSent", {peer}));
        return true;
    }
    void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override {
        makeResponder(request, socket).write(QHttpServerResponder::StatusCode::NotFound);
    }

private:
    HttpSyncServer& owner_;
};

HttpSyncServer::HttpSyncServer(QObject* parent) : QObject(parent) {}

HttpSyncServer::~HttpSyncServer() = default;

void HttpSyncServer::log(const QString& text) {
    if (onLog)
        onLog(text);
}

bool HttpSyncServer::listen(const QString& bindIP, quint16 port) {
    close();
    if (secret.isEmpty()) {
        log(text("SSyncNoSecret"));
        return false;
    }
    auto server = std::make_unique<Server>(*this);
    const QHostAddress address(bindIP.isEmpty() ? QStringLiteral("0.0.0.0") : bindIP);
    if (server->listen(address, port) == 0) {
        log(textf("SSyncListenFailed", {QStringLiteral("%1:%2").arg(address.toString()).arg(port)}));
        return false;
    }
    server_ = std::move(server);
    log(text("SSyncOpened"));
    return true;
}

void HttpSyncServer::close() {
    if (!server_)
        return;
    server_.reset();
    log(text("SSyncClosed"));
}

bool HttpSyncServer::isListening() const {
    return server_ != nullptr;
}

quint16 HttpSyncServer::serverPort() const {
    if (!server_)
        return 0;
    const QList<quint16> ports = server_->serverPorts();
    return ports.isEmpty() ? 0 : ports.first();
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
    if (reply_)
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
    reply_ = manager_->get(request);
    reply_->setProperty("vxSyncTime", time);
    connect(reply_, &QNetworkReply::downloadProgress, this, [this](qint64 received, qint64) {
        if (received > kMaxSyncBytes && reply_)
            reply_->abort();
    });
    connect(reply_, &QNetworkReply::finished, this, &HttpSyncClient::onFinished);
    return true;
}

void HttpSyncClient::onFinished() {
    QNetworkReply* reply = reply_;
    reply_ = nullptr;
    reply->deleteLater();
    if (reply->error() != QNetworkReply::NoError) {
        Q_EMIT finished(false, reply->errorString());
        return;
    }
    const QByteArray data = reply->readAll();
    const QByteArray time = reply->property("vxSyncTime").toByteArray();
    if (data.isEmpty() || data.size() > kMaxSyncBytes) {
        Q_EMIT finished(false, QStringLiteral("bad size %1").arg(data.size()));
        return;
    }
    if (!sameMac(reply->rawHeader("X-Sync-Digest"), syncMac(secret, "data", time, nonce_, data))) {
        Q_EMIT finished(false, QStringLiteral("the data does not match its digest"));
        return;
    }
    if (!writeFileAtomic(target_, data)) {
        Q_EMIT finished(false, QStringLiteral("cannot write ") + target_);
        return;
    }
    Q_EMIT finished(true, QString());
}

}  // namespace vx::backup
