/*
 * Builds and runs the dialog for the web control page, and works out the address at which that
 * page is opened. The dialog edits its own copy of the settings: the widgets are filled from
 * settings_ once, and only accept() writes back to it. The server is different, since opening the
 * page starts it at once. done() then brings it into line with settings_.use, whichever way the
 * dialog closes. The status text is put together from the access settings and from what the
 * listeners report at that moment.
 */
#include "remote/web_server_form.h"

#include "foundation/delphi/format_text.h"
#include "foundation/ui/dialog_buttons.h"
#include "foundation/ui/form_translation.h"
#include "remote/remote_servers.h"
#include "remote/remote_texts.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace vx::remote {
namespace {

// Replaces every "%s" in the text with the same value, so a text with two different values can't
// go through here; statusText() fills its access line by position instead.
QString fill(const char* name, const QString& value) {
    QString text = remoteText(name);
    return text.replace(QStringLiteral("%s"), value);
}

// A running listener wins over an error text, so an error left from an earlier try is not shown
// once the port is open. "Stopped" is told only when there is no error either.
QString listenerState(bool running, quint16 port, const QString& error) {
    if (running)
        return remoteText("SWebFormRunning").replace(QStringLiteral("%d"), QString::number(port));
    if (!error.isEmpty())
        return fill("SWebFormFailed", error);
    return remoteText("SWebFormStopped");
}

}  // namespace

QUrl webPageUrl(int port, const QList<QHostAddress>& listening) {
    // The first address listened on; one that stands for every address is reached on this
    // computer's own loopback address of its family.
    QString host = QStringLiteral("127.0.0.1");
    if (!listening.isEmpty()) {
        const QHostAddress& a = listening.first();
        // An IPv6 address needs brackets in a URL, or its colons would run into the port's. The
        // IPv6 wildcard is tested first because it needs the IPv6 loopback; the other two
        // wildcards keep the default host set above.
        if (a == QHostAddress(QHostAddress::AnyIPv6))
            host = QStringLiteral("[::1]");
        else if (a != QHostAddress(QHostAddress::Any) && a != QHostAddress(QHostAddress::AnyIPv4))
            host = a.protocol() == QAbstractSocket::IPv6Protocol ? u'[' + a.toString() + u']'
                                                                 : a.toString();
    }
    // 80 is the default port of http and is left out; 0 or less names no port to connect to and is
    // left out too. Port 8080 gives an address ending in ":8080/".
    if (port <= 0 || port == 80)
        return QUrl(QStringLiteral("http://%1/").arg(host));
    return QUrl(QStringLiteral("http://%1:%2/").arg(host).arg(port));
}

QUrl webPageUrl(int port, const AccessSettings& access) {
    return webPageUrl(port, access.listenAddresses());
}

// The server and the service are not owned and must outlive the dialog. settings_ is a copy, so
// the caller gets the changes only by reading settings() afterwards.
WebServerForm::WebServerForm(WebControlServer& server, const SoapServer* service,
                             WebFormSettings settings, bool isAdmin, QWidget* parent)
    : CnTranslateForm(parent),
      server_(server),
      service_(service),
      settings_(std::move(settings)),
      admin_(isAdmin),
      openUrl_([](const QUrl& url) { QDesktopServices::openUrl(url); }) {
    setObjectName(QStringLiteral("VXWebServerForm"));
    auto* layout = new QVBoxLayout(this);
    group_ = new QGroupBox(this);
    auto* g = new QVBoxLayout(group_);
    useBox_ = new QCheckBox(group_);
    useBox_->setObjectName(QStringLiteral("chkUse"));
    g->addWidget(useBox_);
    auto* portRow = new QHBoxLayout();
    portLabel_ = new QLabel(group_);
    portEdit_ = new QSpinBox(group_);
    portEdit_->setObjectName(QStringLiteral("edtPort"));
    portEdit_->setRange(0, 65535);
    portRow->addWidget(portLabel_);
    portRow->addWidget(portEdit_);
    portRow->addStretch();
    g->addLayout(portRow);
    auto* keyRow = new QHBoxLayout();
    keyLabel_ = new QLabel(group_);
    keyEdit_ = new QLineEdit(group_);
    keyEdit_->setObjectName(QStringLiteral("edtKey"));
    // The field starts empty even when a key is set; accept() takes an empty field as "keep the
    // key".
    keyEdit_->setEchoMode(QLineEdit::Password);
    keyRow->addWidget(keyLabel_);
    keyRow->addWidget(keyEdit_);
    g->addLayout(keyRow);
    openButton_ = new QPushButton(group_);
    openButton_->setObjectName(QStringLiteral("btnOpen"));
    g->addWidget(openButton_, 0, Qt::AlignLeft);
    status_ = new QLabel(group_);
    status_->setObjectName(QStringLiteral("lblStatus"));
    keepOwnText(status_);
    status_->setWordWrap(true);
    // Plain text, because the status quotes settings entries and error messages, and anything in
    // them that looks like markup has to show as written.
    status_->setTextFormat(Qt::PlainText);
    g->addWidget(status_);
    warning_ = new QLabel(group_);
    warning_->setObjectName(QStringLiteral("lblWarning"));
    warning_->setWordWrap(true);
    warning_->setTextFormat(Qt::PlainText);
    warning_->setStyleSheet(QStringLiteral("color:red"));
    g->addWidget(warning_);
    trusted_ = new QLabel(group_);
    trusted_->setObjectName(QStringLiteral("lblTrusted"));
    keepOwnText(trusted_);  // a registered text, set in each language
    trusted_->setWordWrap(true);
    trusted_->setTextFormat(Qt::PlainText);
    g->addWidget(trusted_);
    layout->addWidget(group_);
    addOkCancelRow(this, layout, ok_, cancel_);

    useBox_->setChecked(settings_.use);
    useBox_->setEnabled(admin_);
    // A stored port outside the range is brought to its nearest end: 70000 shows as 65535, and OK
    // by an administrator then stores that.
    portEdit_->setValue(std::clamp(settings_.port, 0, 65535));
    keyEdit_->setEnabled(admin_);
    connect(useBox_, &QCheckBox::toggled, this, [this] { updateControls(); });
    connect(openButton_, &QPushButton::clicked, this, [this] { openPage(); });
    // The box was set before its signal was connected, so the first enabling of the controls has
    // to be done by hand.
    updateControls();
    formCreated();
}

// Writes to the widgets without null checks, so it must not run before the constructor has made
// them all. The status is composed anew here because its parts are in the current language.
void WebServerForm::doTranslate() {
    CnTranslateForm::doTranslate();
    setWindowTitle(remoteText("SWebFormCaption"));
    group_->setTitle(remoteText("SWebFormGroup"));
    useBox_->setText(remoteText("SWebFormUse"));
    portLabel_->setText(remoteText("SWebFormPort"));
    keyLabel_->setText(remoteText("SWebFormKey"));
    openButton_->setText(remoteText("SWebFormOpen"));
    status_->setText(statusText());
    warning_->setText(settings_.access.openAccess ? remoteText("SWebFormOpenAccess") : QString());
    warning_->setVisible(settings_.access.openAccess);
    trusted_->setText(remoteText("SWebFormTrusted"));
}

QString WebServerForm::statusText() const {
    const AccessSettings& a = settings_.access;
    QStringList listen;
    for (const QHostAddress& h : a.listenAddresses())
        listen.append(h.toString());
    const QStringList ignoredListen = a.ignoredListenEntries();
    // Without an address named (or none readable) the servers listen on this computer only.
    const bool loopbackOnly = !a.namesListenAddress();
    QStringList lines;
    lines << fill("SWebFormListen", loopbackOnly ? remoteText("SWebFormLoopback")
                                                 : listen.join(QStringLiteral(", ")));
    if (!ignoredListen.isEmpty())
        lines << fill("SWebFormListenIgnored", ignoredListen.join(QStringLiteral(", ")));
    // The allowed callers as the gate reads them, not as they were written.
    const SenderAllowList allowed = a.allowed();
    QString access = remoteText("SWebFormAccess");
    const QString shown = allowed.isEmpty() ? remoteText("SWebFormNone")
                                            : allowed.accepted().join(QStringLiteral(", "));
    // The text has two "%s", first the callers, then the key. Each search finds the first one
    // left, so swapping these two steps would swap the values.
    access.replace(access.indexOf(QStringLiteral("%s")), 2, shown);
    access.replace(access.indexOf(QStringLiteral("%s")), 2,
                   remoteText(a.hasKey() ? "SWebFormKeySet" : "SWebFormKeyNone"));
    lines << access;
    if (!allowed.refused().isEmpty())
        lines << fill("SWebFormAllowedIgnored", allowed.refused().join(QStringLiteral(", ")));
    lines << fill("SWebFormPageState",
                  listenerState(server_.isRunning(), server_.listeningPort(), server_.lastError()));
    // Without a service its line is left out, rather than shown as stopped.
    if (service_) {
        lines << fill("SWebFormServiceState",
                      listenerState(service_->isRunning(), service_->port(), service_->lastError()));
    }
    return lines.join(u'\n');
}

// The port needs both the ticked box and an administrator; opening the page needs only the ticked
// box, so other users can do it too.
void WebServerForm::updateControls() {
    const bool on = useBox_->isChecked();
    portEdit_->setEnabled(on && admin_);
    openButton_->setEnabled(on);
}

// Before OK, a port typed in the dialog plays no part here: with the server stopped, 80 stored and
// 8080 typed, the address is still the one for port 80.
QUrl WebServerForm::pageUrl() const {
    // Where the page runs now (a port changed in the dialog takes effect at the next start).
    if (server_.isRunning())
        return webPageUrl(server_.listeningPort(), server_.listenAddresses());
    return webPageUrl(settings_.port, settings_.access);
}

void WebServerForm::openPage() {
    // Started first, since the status text and the address both depend on whether the server is
    // running and on which port. This happens even if the stored switch is off; done() reverts it
    // then.
    server_.setActive(true);
    status_->setText(statusText());
    openUrl_(pageUrl());
}

void WebServerForm::accept() {
    // Only an administrator changes anything; for others OK closes like Cancel.
    if (admin_) {
        // Stored before the base class closes the dialog, because closing runs done(), which
        // applies settings_.use.
        settings_.use = useBox_->isChecked();
        settings_.port = portEdit_->value();
        if (!keyEdit_->text().isEmpty())
            settings_.access.setKey(keyEdit_->text());
    }
    // Only after the key has been taken over above; emptied earlier, the field would read as "keep
    // the key".
    keyEdit_->clear();
    CnTranslateForm::accept();
}

// After Cancel settings_ is unchanged, so a server started only by opening the page is switched
// off again: stored switch off, box ticked, page opened, Cancel gives setActive(false).
void WebServerForm::done(int result) {
    // Either button: the server runs as the stored switch says, on the port it has.
    server_.setActive(settings_.use);
    CnTranslateForm::done(result);
}

}  // namespace vx::remote
