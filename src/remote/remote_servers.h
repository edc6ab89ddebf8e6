#pragma once
// The two listeners of the remote control, both behind the access gate of the settings
// (remote_access.h) and both handing their work to the window's thread with a bounded wait:
//
// SoapServer: the web service. "/soap..." takes SOAP requests (POST), "/wsdl..." answers the
// WSDL, any other path a short page that lists the operations. A caller the gate refuses gets
// 401 and nothing runs; a call the window's thread does not take up in time gets a fault.
//
// WebControlServer: the web control page on the port of [WebServer] Port (0 or less: 80). A
// browser gets a session cookie; the page's forms carry a token derived from the session, and
// only a POST with the right token runs a command.

#include "remote/remote_access.h"
#include "remote/remote_http.h"
#include "remote/remote_service.h"
#include "remote/web_page.h"

#include <QObject>
#include <chrono>
#include <memory>

namespace vx::remote {

inline constexpr std::chrono::milliseconds kDefaultCallWait{10000};

class SoapServer : public QObject {
    Q_OBJECT
public:
    explicit SoapServer(QObject* parent = nullptr);
    ~SoapServer() override;

    void setConsole(Console* console) { service_.setConsole(console); }
    RemoteService& service() { return service_; }
    void setCallWait(std::chrono::milliseconds wait) { wait_ = wait; }

    // Listens with these settings (port: the settings' service port unless given).
    HttpService::Start start(const AccessSettings& settings, std::optional<quint16> port = {});
    void stop() { http_->stop(); }
    bool isRunning() const { return http_->isRunning(); }
    quint16 port() const { return http_->port(); }
    const QString& lastError() const { return http_->lastError(); }

private:
    HttpReply handle(const HttpRequestData& request);

    RemoteService service_;
    std::shared_ptr<const AccessGate> gate_;  // replaced only while stopped
    std::chrono::milliseconds wait_ = kDefaultCallWait;
    std::unique_ptr<HttpService> http_;
};

class WebControlServer : public QObject {
    Q_OBJECT
public:
    explicit WebControlServer(QObject* parent = nullptr);
    ~WebControlServer() override;

    void setConsole(Console* console) { console_ = console; }
    void setStyle(PageStyle style) { style_ = style; }
    void setCallWait(std::chrono::milliseconds wait) { wait_ = wait; }
    void setAccess(const AccessSettings& settings);

    // The port (0 or less is stored as 80); restarts the server when it is active.
    HttpService::Start setPort(int port);
    HttpService::Start setActive(bool active);
    int port() const { return port_; }
    bool isActive() const { return active_; }
    bool isRunning() const { return http_->isRunning(); }
    quint16 listeningPort() const { return http_->port(); }
    const QString& lastError() const { return http_->lastError(); }

    // The form token of a session id (tests post forms with it).
    QString tokenFor(const QByteArray& sessionId) const;

private:
    HttpService::Start apply();
    HttpReply handle(const HttpRequestData& request);

    Console* console_ = nullptr;
    PageStyle style_;
    AccessSettings access_;
    std::shared_ptr<const AccessGate> gate_;
    QByteArray secret_;
    int port_ = 80;
    bool active_ = false;
    std::chrono::milliseconds wait_ = kDefaultCallWait;
    std::unique_ptr<HttpService> http_;
};

// The session cookie's name.
inline constexpr char kSessionCookie[] = "vxsid";

}  // namespace vx::remote
