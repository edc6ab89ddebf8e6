/*
 * Holds the two listeners, soap_ and page_, and gives them one console, one throttle and one set
 * of access settings. The methods that start a listener or set the page's port call loadAccess()
 * first, so the settings are read before anything listens. showSettings() stores an
 * administrator's changes, and applyAccess() passes them to the listeners. Beside this, a timer
 * turns the throttle's record into log lines.
 */
#include "remote/remote_control.h"

#include "foundation/app/refused_files.h"
#include "foundation/settings/ini_setting.h"
#include "foundation/ui/prompt.h"
#include "foundation/users/password_hash.h"
#include "remote/remote_texts.h"
#include "remote/web_server_form.h"

namespace vx::remote {

namespace {

constexpr int kRefusalSummaryMs = 60 * 1000;

}  // namespace

RemoteControl::RemoteControl(PageStyle style, QObject* parent)
    : QObject(parent), throttle_(std::make_shared<net::FailureThrottle>()) {
    page_.setStyle(style);
    runForm_ = [](WebServerForm& form) { return form.exec(); };
    // One record of wrong keys for both listeners: a caller gains nothing by taking turns.
    soap_.setThrottle(throttle_);
    page_.setThrottle(throttle_);
    summaryTimer_.setInterval(kRefusalSummaryMs);
    connect(&summaryTimer_, &QTimer::timeout, this, [this] {
        const QStringList lines = takeRefusalSummary();
        if (onRefusalLog) {
            for (const QString& line : lines)
                onRefusalLog(line);
        }
    });
    summaryTimer_.start();
}

void RemoteControl::setRefusalSummaryMs(int ms) {
    summaryTimer_.start(ms);
}

QStringList RemoteControl::takeRefusalSummary() {
    QStringList lines;
    const QList<net::FailureThrottle::Summary> summary = throttle_->takeSummary();
    for (const net::FailureThrottle::Summary& s : summary) {
        // Past the cap one closing line counts the rest, so the list can hold kMaxRefusalLines + 1
        // lines: with three addresses too many, that line says 3.
        if (lines.size() == kMaxRefusalLines) {
            lines << remoteText("SRemoteRefusalsMore")
                         .replace(QStringLiteral("%d"), QString::number(summary.size() - kMaxRefusalLines));
            break;
        }
        QString line = remoteText("SRemoteRefusals");
        // Each pass fills the first "%d" left, so the text must name failures, refused and
        // unchecked in this order. The address goes in afterwards, so a "%d" inside it, as in
        // "fe80::1%dummy0", is left alone.
        for (const int n : {s.failures, s.refused, s.unchecked})
            line.replace(line.indexOf(QStringLiteral("%d")), 2, QString::number(n));
        line.replace(QStringLiteral("%s"), s.address);
        // Rounded up to whole seconds: 1500 ms shows as 2, and 1 ms as 1 rather than 0.
        if (s.waitMs > 0)
            line += u' ' + remoteText("SRemoteRefusalsHeld")
                               .replace(QStringLiteral("%d"), QString::number((s.waitMs + 999) / 1000));
        lines << line;
    }
    return lines;
}

RemoteControl::~RemoteControl() {
    // Runs before any member is destroyed, so the listeners stop while the members they share
    // still exist.
    stopAll();
}

void RemoteControl::setConsole(Console* console) {
    soap_.setConsole(console);
    page_.setConsole(console);
}

void RemoteControl::loadAccess() {
    if (accessLoaded_)
        return;
    // From here on access_ is the working copy: later calls return early, so a section edited by
    // hand afterwards is not read again.
    accessLoaded_ = true;
    IniSetting& ini = getIniSetting();
    access_ = AccessSettings::loadFromSettings();
    if (access_.hasKey() && !isPasswordHash(access_.key)) {
        // A key written by hand is kept only as its hash.
        access_.setKey(access_.key);
        access_.save(ini.settingFile());
        ini.save();
    }
    page_.setAccess(access_);
}

HttpService::Start RemoteControl::startService(int port) {
    loadAccess();
    const EncryptIniFile& f = getIniSetting().settingFile();
    // A ServicePort in the file takes precedence: no port is passed then, and access_ carries the
    // stored one. Otherwise the caller's port is used.
    const bool ownPort = f.valueExists(QStringLiteral("RemoteAccess"), QStringLiteral("ServicePort"));
    return soap_.start(access_, ownPort ? std::optional<quint16>{} : std::optional<quint16>(quint16(port)));
}

HttpService::Start RemoteControl::setPagePort(int port) {
    loadAccess();
    return page_.setPort(port);
}

HttpService::Start RemoteControl::setPageActive(bool active) {
    loadAccess();
    return page_.setActive(active);
}

void RemoteControl::stopAll() {
    soap_.stop();
    page_.setActive(false);
}

bool RemoteControl::showSettings(QWidget* parent, bool isAdmin) {
    loadAccess();
    IniSetting& ini = getIniSetting();
    WebFormSettings s;
    s.use = ini.webServerUse;
    s.port = ini.webServerPort;
    s.access = access_;
    WebServerForm form(page_, &soap_, s, isAdmin, parent);
    // Only an administrator changes the settings, whoever opened the dialog.
    if (runForm_(form) != QDialog::Accepted || !isAdmin)
        return false;
    const bool useBefore = ini.webServerUse;
    const int portBefore = ini.webServerPort;
    const AccessSettings accessBefore = access_;
    ini.webServerUse = form.settings().use;
    ini.webServerPort = form.settings().port;
    access_ = form.settings().access;
    access_.save(ini.settingFile());
    QString notWritten;
    if (!ini.saveNow(&notWritten)) {
        // Not stored: the settings in memory are the previous ones again, so no later save
        // of another dialog stores these.
        ini.webServerUse = useBefore;
        ini.webServerPort = portBefore;
        access_ = accessBefore;
        access_.save(ini.settingFile());
        ini.save();
        // access_ equals accessBefore again here, so this hands the page its old access, sets its
        // active state back if that differs from the restored setting, and leaves soap_ alone.
        applyAccess(accessBefore);
        showError(fileNotWrittenText(notWritten), parent);
        return false;
    }
    applyAccess(accessBefore);
    return true;
}

void RemoteControl::applyAccess(const AccessSettings& before) {
    // Both listeners check callers with what is stored from now on: a key that was changed
    // (say, because it leaked) stops working at once, the new one works at once.
    page_.setAccess(access_);
    const bool use = getIniSetting().webServerUse;
    // The page is activated or stopped anew on any change of access, even when its active state
    // already matches the setting.
    if (access_ != before || page_.isActive() != use)
        page_.setActive(use);
    if (!soap_.isRunning() || access_ == before)
        return;
    // Reached only for a running service whose access changed; it keeps the port it has now,
    // whatever access_.servicePort says.
    soap_.start(access_, soap_.port());
}

}  // namespace vx::remote
