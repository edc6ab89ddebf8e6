#pragma once
// The two listeners of the remote control, both behind the access gate of the settings
// (remote_access.h). Both decide from a request's head, before its body is read: a caller
// the gate refuses gets 401; a "Host" that names neither "localhost", the computer's own
// name nor an address the server listens on (0.0.0.0 and :: name none) gets 421; an "Origin" other than the server's own gets 403. A caller
// that presents the access key waits for its salted check on a worker thread, never on the
// sockets' threads; an address that sent wrong keys waits before its next key is checked
// and meanwhile gets 429 with "Retry-After" (net::FailureThrottle). Bodies over 1 MB get 413. A "Host", "Content-Length" or
// "Transfer-Encoding" header sent twice gets 400. At most kRemoteMaxConnections connections
// at once and kRemoteMaxPerAddress from one address, fewer when the console has fewer
// descriptors to spare; callers not on the allow list share a small pool of their own, so
// they never take an allowed caller's place; beyond them 503 with "Retry-After". While the
// console has no descriptors to spare no connection is taken
// (foundation/net/bounded_http_server.h).
//
// Calls that only read are answered on the servers' own threads from the console's
// published snapshot (console_snapshot.h), so they never wait for the window's thread.
// Calls that change something are handed to the window's thread; one it does not take up
// within the call wait, or that would queue behind another already waiting for a held
// window's thread, gets 503 with "Retry-After".
//
// SoapServer: the web service. "/soap..." takes SOAP requests (POST with "Content-Type:
// text/xml" and a "SOAPAction" header, or "Content-Type: application/soap+xml"; else 415 or
// 400), "/wsdl..." answers the WSDL, any other path a short page that lists the operations.
//
// WebControlServer: the web control page on the port of [WebServer] Port (0 or less: 80). A
// browser gets a session cookie; the page's forms carry a token derived from the session, and
// only a POST with the right token runs a command. A GET is answered from the snapshot.

#include "foundation/net/failure_throttle.h"
#include "remote/console_snapshot.h"
#include "remote/remote_access.h"
#include "remote/remote_http.h"
#include "remote/remote_service.h"
#include "remote/web_page.h"

#include <QObject>
#include <QTimer>
#include <chrono>
#include <memory>
#include <mutex>

namespace vx::remote {

// How long a call waits for the window's thread to take it up before 503.
inline constexpr std::chrono::milliseconds kDefaultCallWait{3000};
// How long a call that ends in a device exchange (a scene recall or save, a decoder source
// switch) waits on its own thread for the exchange once the window's thread started it, as
// long as work begun on the window's thread is waited for; then it is answered 503.
inline constexpr std::chrono::milliseconds kDeviceCallWait{30000};
// How long a call waits for the window's thread, once another waits longer, before it is
// answered 503; and how long a read waits for it when no snapshot can answer it.
inline constexpr std::chrono::milliseconds kReadCallWait{20};
// How long a call waits behind such work (work that waited longer than kReadCallWait) for
// the window's thread to take it up, before it is answered 503.
inline constexpr std::chrono::milliseconds kHeldThreadWait{1000};
// Connections both listeners take at once, and from one address (a control-room client
// keeps many calls going at once). The descriptor reserve still protects the console's own
// files and device links.
inline constexpr int kRemoteMaxConnections = 2048;
inline constexpr int kRemoteMaxPerAddress = 256;
// The largest request body the two listeners read.
inline constexpr qint64 kMaxRemoteBody = 1 << 20;
// The seconds "Retry-After" names.
inline constexpr int kRetryAfterSeconds = 2;

// The limits both listeners run with (tests shorten the times).
net::HttpServerLimits remoteHttpLimits();

class SoapServer : public QObject {
    Q_OBJECT
public:
    explicit SoapServer(QObject* parent = nullptr, net::HttpServerLimits limits = remoteHttpLimits());
    ~SoapServer() override;

    void setConsole(Console* console) {
        service_.setConsole(console);
        snapshots_.setConsole(console);
    }
    RemoteService& service() { return service_; }
    void setCallWait(std::chrono::milliseconds wait) { wait_ = wait; }
    void setDeviceWait(std::chrono::milliseconds wait) { deviceWait_ = wait; }

    // Listens with these settings (port: the settings' service port unless given).
    HttpService::Start start(const AccessSettings& settings, std::optional<quint16> port = {});
    void stop();
    bool isRunning() const { return http_->isRunning(); }
    quint16 port() const { return http_->port(); }
    const QString& lastError() const { return http_->lastError(); }
    HttpService& http() { return *http_; }
    // Publishes a new snapshot of the console now when it changed (on the window's thread).
    void refreshSnapshot() { snapshots_.publish(); }
    // What slows and counts callers that present wrong access keys (shared with the page's
    // server by the remote control); set while stopped.
    void setThrottle(std::shared_ptr<net::FailureThrottle> throttle) { throttle_ = std::move(throttle); }
    net::FailureThrottle& throttle() { return *throttle_; }
    SnapshotPublisher& snapshots() { return snapshots_; }

private:
    net::Admission screen(const HttpHead& head) const;
    std::optional<HttpReply> quick(const HttpRequestData& request);
    HttpReply handle(const HttpRequestData& request);
    HttpReply handleDeviceCall(const SoapCall& call, const QString& user);

    RemoteService service_;
    SnapshotPublisher snapshots_;
    std::shared_ptr<const AccessGate> gate_;  // replaced only while stopped
    std::shared_ptr<net::FailureThrottle> throttle_;  // likewise
    QList<QHostAddress> listening_;          // likewise
    QString ownName_;                        // the computer's name, likewise
    std::chrono::milliseconds wait_ = kDefaultCallWait;
    std::chrono::milliseconds deviceWait_ = kDeviceCallWait;
    std::unique_ptr<HttpService> http_;
};

class WebControlServer : public QObject {
    Q_OBJECT
public:
    explicit WebControlServer(QObject* parent = nullptr,
                              net::HttpServerLimits limits = remoteHttpLimits());
    ~WebControlServer() override;

    void setConsole(Console* console) {
        console_ = console;
        snapshots_.setConsole(console);
    }
    void setStyle(PageStyle style) { style_ = style; }
    void setCallWait(std::chrono::milliseconds wait) { wait_ = wait; }
    void setDeviceWait(std::chrono::milliseconds wait) { deviceWait_ = wait; }
    void setAccess(const AccessSettings& settings);

    // The port (0 or less is stored as 80); restarts the server when it is active.
    HttpService::Start setPort(int port);
    HttpService::Start setActive(bool active);
    int port() const { return port_; }
    bool isActive() const { return active_; }
    bool isRunning() const { return http_->isRunning(); }
    quint16 listeningPort() const { return http_->port(); }
    const QString& lastError() const { return http_->lastError(); }
    // The addresses listened on (those of the access settings).
    QList<QHostAddress> listenAddresses() const { return access_.listenAddresses(); }
    HttpService& http() { return *http_; }

    // The form token of a session id (tests post forms with it).
    QString tokenFor(const QByteArray& sessionId) const;
    // As SoapServer's.
    void setThrottle(std::shared_ptr<net::FailureThrottle> throttle) { throttle_ = std::move(throttle); }
    net::FailureThrottle& throttle() { return *throttle_; }

private:
    HttpService::Start apply();
    net::Admission screen(const HttpHead& head) const;
    std::optional<HttpReply> quick(const HttpRequestData& request);
    HttpReply handle(const HttpRequestData& request);

    Console* console_ = nullptr;
    SnapshotPublisher snapshots_;
    PageStyle style_;
    AccessSettings access_;
    std::shared_ptr<const AccessGate> gate_;
    std::shared_ptr<net::FailureThrottle> throttle_;
    QList<QHostAddress> listening_;
    QString ownName_;  // the computer's name
    QByteArray secret_;
    int port_ = 80;
    bool active_ = false;
    std::chrono::milliseconds wait_ = kDefaultCallWait;
    std::chrono::milliseconds deviceWait_ = kDeviceCallWait;
    std::unique_ptr<HttpService> http_;
};

// The session cookie's name.
inline constexpr char kSessionCookie[] = "vxsid";

}  // namespace vx::remote
