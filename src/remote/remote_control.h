#pragma once
// The remote control as the main window uses it: the web service and the web control page
// over one console, with their settings read from and stored to Config/Setting.ini (sections
// [WebServer] and [RemoteAccess]) and the dialog "后台服务".

#include "remote/remote_servers.h"

#include <QObject>
#include <QStringList>
#include <QTimer>
#include <functional>

class QWidget;

namespace vx::remote {

class WebServerForm;

// Addresses a refusal summary names one by one.
inline constexpr int kMaxRefusalLines = 16;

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

    // Log lines about callers refused (wrong access keys, callers held off after them,
    // callers not allowed), one per address and summary period (at most
    // kMaxRefusalLines, then one line for the other addresses); on the owning thread.
    std::function<void(const QString&)> onRefusalLog;
    // How often refusals are summarised (tests shorten it).
    void setRefusalSummaryMs(int ms);
    // The summary lines of the refusals since the last one (also what onRefusalLog gets).
    QStringList takeRefusalSummary();

    SoapServer& service() { return soap_; }
    WebControlServer& page() { return page_; }
    const AccessSettings& access() const { return access_; }

private:
    void loadAccess();
    // Hands the stored access settings to both listeners (`before`: what they had).
    void applyAccess(const AccessSettings& before);

    SoapServer soap_;
    WebControlServer page_;
    AccessSettings access_;
    bool accessLoaded_ = false;
    std::function<int(WebServerForm&)> runForm_;
    std::shared_ptr<net::FailureThrottle> throttle_;
    QTimer summaryTimer_;
};

}  // namespace vx::remote
