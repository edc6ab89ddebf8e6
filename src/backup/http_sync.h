#pragma once
// The advanced data sync over HTTP (port 26323 by default): GET "/syncfile" with a query
// item "file" hands out the sync package. A caller proves the shared secret with three
// headers: "X-Sync-Time" (seconds since 1970, within five minutes of the server's clock),
// "X-Sync-Nonce" (random, used once) and "X-Sync-Auth" (the MAC of both); the answer
// carries "X-Sync-Digest", the MAC of the nonce and the bytes, which the client checks.
// Any other request gets no content.

#include <QDateTime>
#include <QObject>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>

class QNetworkAccessManager;
class QNetworkReply;

namespace vx::backup {

inline constexpr quint16 kHttpSyncPort = 26323;

class HttpSyncServer : public QObject {
    Q_OBJECT
public:
    explicit HttpSyncServer(QObject* parent = nullptr);
    ~HttpSyncServer() override;

    QString secret;
    QString packagePath;
    std::function<void(const QString&)> onLog;  // without the time in front
    // The clock the time header is checked against (tests).
    std::function<qint64()> nowSeconds = [] { return QDateTime::currentSecsSinceEpoch(); };

    // False (with a log line) without a secret or when the port cannot be opened.
    bool listen(const QString& bindIP, quint16 port);
    void close();
    bool isListening() const;
    quint16 serverPort() const;

private:
    class Server;
    void log(const QString& text);
    std::unique_ptr<Server> server_;
    QSet<QByteArray> usedNonces_;
    friend class Server;
};

class HttpSyncClient : public QObject {
    Q_OBJECT
public:
    explicit HttpSyncClient(QObject* parent = nullptr);
    ~HttpSyncClient() override;

    QString secret;
    int timeoutMs = 5000;

    // GETs the package from host:port into `targetFile` (written only when whole and
    // checked); finished() reports the end. False while a fetch runs.
    bool fetch(const QString& host, quint16 port, const QString& targetFile);
    bool isBusy() const { return reply_ != nullptr; }

Q_SIGNALS:
    void finished(bool ok, const QString& error);

private:
    void onFinished();
    QNetworkAccessManager* manager_ = nullptr;
    QNetworkReply* reply_ = nullptr;
    QByteArray nonce_;
    QString target_;
};

}  // namespace vx::backup
