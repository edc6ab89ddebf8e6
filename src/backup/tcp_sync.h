#pragma once
// Data sync over TCP (port 25323 by default): one console offers its package, another
// fetches it. A line protocol (lines end with CR LF):
//
//   client "syncdata"            server "file"
//   client "-auth:<nonce>"       server "challenge:<nonce>"
//   client "-proof:<proof>"      server "proof:<server proof>" (a wrong proof: "denied", and
//                                the connection ends)
//   client "-filename"           server "filename:<bare name>"
//   client "-size"               server "<bytes>"
//   client "-ready"              server the bytes
//   client "-digest"             server "digest:<mac of the bytes>"
//   client "-ok"
//
// The caller proves the shared secret first (sync_auth.h): a caller without it is given
// nothing computed from the secret, so it has nothing to test guesses against but the
// service itself. After a few wrong proofs from one address the service answers that
// address's "-auth:" (and a proof it sends meanwhile, unchecked) with "wait:<seconds>" and ends
// the connection, longer with every further wrong proof (net::FailureThrottle); the log names
// each wrong proof and each caller held off.
// Services of older consoles answer "-auth:" with "auth:<nonce>:<server proof>" before the
// caller's proof; the client still fetches from them. Clients of older consoles expect that
// answer and stop at the challenge: they fetch from this version no more (the log says the
// caller left without a proof).
//
// The first word is compared without case, the others exactly; a word that does not fit
// ends the pass and the next line starts a new one. The client refuses a name with folder
// parts, a size that is no number, 0 or beyond kMaxSyncBytes, and bytes whose digest does not
// match. The server's connections live on a thread of their own; so does the client's fetch
// (its connection, the package's bytes, their check and the file): the owning thread gets its
// progress, log lines and end.

#include "foundation/net/bounded_tcp_server.h"
#include "foundation/net/failure_throttle.h"

#include <QByteArray>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QThread>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>

class QTcpServer;
class QTcpSocket;

namespace vx::backup {

class SyncLogQueue;

inline constexpr quint16 kTcpSyncPort = 25323;

class TcpSyncServer : public QObject {
    Q_OBJECT
public:
    explicit TcpSyncServer(QObject* parent = nullptr);
    ~TcpSyncServer() override;

    QString bindIP = QStringLiteral("127.0.0.1");
    quint16 port = kTcpSyncPort;
    QString secret;
    // Names the file to hand out (empty: none); asked when the service opens.
    std::function<QString()> onGetFile;
    // Log lines, with the date and time in front; called on the owning thread.
    std::function<void(const QString&)> onLog;
    // Connections: at most 64 at once and 8 from one address; one that sends nothing for
    // 15 s, or sends a line slower than the minimum rate, is closed.
    net::ConnectionLimits limits;
    // Lines one connection may send before it is closed (a whole pass takes 7).
    int maxLinesPerSession = 256;
    // Log lines one peer address may cause in a minute; beyond them one line says so, and
    // the next line after the minute how many were left out (a package sent is always told).
    int maxLogLinesPerPeer = 32;
    // Lines about all peers together reach the owning thread in batches, kSyncLogBatchMs
    // apart, of at most this many lines (a package sent is always told); one line then says
    // how many were left out (sync_log.h). Set before opening.
    int maxLogLinesPerBatch = 32;
    // How wrong proofs of the secret slow their addresses; kept while the service closes and
    // opens again. Set before opening.
    std::shared_ptr<net::FailureThrottle> throttle = std::make_shared<net::FailureThrottle>();

    // False (with a log line) when the port cannot be opened, bindIP names no address or no
    // secret is set. The
    // connections are read and answered on a thread of the service's own; only log lines
    // reach the owning thread.
    bool setActive(bool active);
    bool isActive() const;
    // The address "Bind IP" names (empty: every IPv4 address); none when it names no address,
    // and then the service does not open.
    static std::optional<QHostAddress> bindAddressOf(const QString& bindIP);
    quint16 serverPort() const;  // the port really bound (port 0 in tests)

private:
    class Core;
    class Session;
    void log(const QString& line);
    void logSoon();
    void takeLog();

    QThread thread_;
    Core* core_ = nullptr;  // lives on thread_
    std::shared_ptr<SyncLogQueue> logQueue_;
    QTimer logTimer_;
    quint16 boundPort_ = 0;
};

class TcpSyncClient : public QObject {
    Q_OBJECT
public:
    explicit TcpSyncClient(QObject* parent = nullptr);
    ~TcpSyncClient() override;

    QString host = QStringLiteral("127.0.0.1");
    quint16 port = kTcpSyncPort;
    QString secret;
    int timeoutMs = 50000;  // connect and every read
    std::function<void(const QString&)> onLog;

    // Fetches the package into `targetFile` (replaced only when the whole file arrived and
    // checked). finished() reports the end; false while a fetch runs.
    bool fetchFile(const QString& targetFile);
    bool isBusy() const { return busy_; }
    void cancel();

Q_SIGNALS:
    void finished(bool ok, const QString& error);
    // Bytes of the package received so far, of `total` (a few times a second at most).
    void progress(qint64 received, qint64 total);

private:
    class Fetch;
    void log(const QString& text);
    void deliver(quint64 generation, bool ok, const QString& error);

    QThread thread_;
    Fetch* fetch_ = nullptr;  // lives on thread_
    bool busy_ = false;
    quint64 generation_ = 0;  // of the running fetch; answers of older ones are dropped
};

// "[yyyy/mm/dd hh:nn:ss]:text" as the sync logs write it (now, or at `when`), the same in
// every language and locale.
QString syncLogLine(const QString& text);
QString syncLogLine(const QString& text, const QDateTime& when);

}  // namespace vx::backup
