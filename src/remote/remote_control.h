#pragma once
// The remote control as the main window uses it: the web service and the web control page
// over one console, with their settings read from and stored to Config/Setting.ini (sections
// [WebServer] and [RemoteAccess]) and the dialog "后台服务".

#include "remote/remote_servers.h"

#include <QObject>
#include <functional>

class QWidget;

namespace vx::remote {

class WebServerForm;

class RemoteControl : public QObject {
    Q_OBJECT
public:
    explicit RemoteControl(PageStyle style = {}, QObject* parent = nullptr);
    ~RemoteControl() override;

    // The console both listeners act on; null until it is ready (and again before it goes).
    void setConsole(Console* console);

    // Starts the web service with the access settings (a plain access key found there is
    // stored hashed); `port` unless the settings name another.
    HttpService::Start startService(int port);
    HttpService::Start setPagePort(int port);
    HttpService::Start setPageActive(bool active);
    // Stops both (before the console goes).
    void stopAll();

    // The dialog "后台服务" (only for administrators; the caller checks); true on OK, when
    // the settings were stored.
    bool showSettings(QWidget* parent, bool isAdmin);
    // How the dialog is run (tests answer it); exec() unless set.
    void setFormRunner(std::function<int(WebServerForm&)> run) { runForm_ = std::move(run); }

    SoapServer& service() { return soap_; }
    WebControlServer& page() { return page_; }
    const AccessSettings& access() const { return access_; }

private:
    void loadAccess();

    SoapServer soap_;
    WebControlServer page_;
    AccessSettings access_;
    bool accessLoaded_ = false;
    std::function<int(WebServerForm&)> runForm_;
};

}  // namespace vx::remote
