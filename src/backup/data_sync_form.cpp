/*
 * Offers and fetches a sync package over TCP and leaves the pack, the restore and the restart to
 * hooks. Offering goes from toggleService through hooks_.pack to onPacked, which opens the server;
 * fetching goes from sync through the client's finished signal to onFetched, hooks_.restore and
 * onRestored. packing_ and restoring_ are set before a hook is called and cleared first in its
 * callback. toggleService tests both, while sync tests restoring_ and whether the client is busy.
 */
#include "backup/data_sync_form.h"

#include "backup/backup_texts.h"
#include "backup/tcp_sync.h"
#include "foundation/delphi/format_text.h"
#include "foundation/link/address_fields.h"
#include "foundation/ui/prompt.h"
#include "foundation/users/user_rights_rules.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>

namespace vx::backup {

DataSyncForm::DataSyncForm(SyncHooks hooks, QWidget* parent)
    : SyncFormBase(kTcpSyncPort, QString(), parent), hooks_(std::move(hooks)) {
    setObjectName(QStringLiteral("frmDataSync"));
    server_ = new TcpSyncServer(this);
    client_ = new TcpSyncClient(this);
    server_->secret = hooks_.secret;
    if (hooks_.throttle)
        server_->throttle = hooks_.throttle;
    client_->secret = hooks_.secret;
    server_->onGetFile = [this] { return hooks_.packagePath; };
    // Lines from the server and the client enter the log as they come; only the window's own lines
    // pass through syncLogLine.
    server_->onLog = [this](const QString& l) { appendLog(l); };
    client_->onLog = [this](const QString& l) { appendLog(l); };
    connect(client_, &TcpSyncClient::finished, this, &DataSyncForm::onFetched);

    connect(btnService, &QPushButton::clicked, this, &DataSyncForm::toggleService);
    connect(btnSync, &QPushButton::clicked, this, &DataSyncForm::sync);
    connect(btnClose, &QPushButton::clicked, this, &QWidget::close);
    updateHints();
    formCreated();
    // The service opens only when the operator starts it; its log line says where it listens.
    appendLog(syncLogLine(text("SSyncNotOpen")));
}

// Both callbacks append to this window's log, so they are cleared before the server stops and can
// no longer log into it.
DataSyncForm::~DataSyncForm() {
    server_->onLog = nullptr;
    client_->onLog = nullptr;
    server_->setActive(false);
}

void DataSyncForm::updateHints() {
    applyTexts("SSyncCaption", server_->isActive() ? "SSyncCloseService" : "SSyncOpen",
               client_->isBusy());
}

// Closing needs no checks. Opening tests the pack hook, the secret and the bind address first, so
// that the costly pack starts only when none of them would stop the service afterwards.
void DataSyncForm::toggleService() {
    if (packing_ || restoring_)
        return;
    if (server_->isActive()) {
        server_->setActive(false);
        updateHints();
        return;
    }
    if (!hooks_.pack) {
        logWithReason("SSyncBackupFailed", {});
        return;
    }
    // Without a secret the service would refuse to open: the accounts and settings are not
    // packed for nothing.
    if (hooks_.secret.isEmpty()) {
        appendLog(syncLogLine(text("SSyncNoSecret")));
        return;
    }
    // The address the operator gave when asking; the service opens on it once packed.
    const QString bindIP = edBindIP->text().trimmed();
    if (!TcpSyncServer::bindAddressOf(bindIP)) {
        appendLog(syncLogLine(textf("SSyncBadBindIP", {bindIP})));
        return;
    }
    const quint16 port = portFromText(edBindPort->text(), kTcpSyncPort);
    packing_ = true;
    updateHints();
    // The window may be closed while the pack runs, so the callback holds a QPointer and does
    // nothing once the window is gone. Address and port travel as copies, which keeps later edits
    // of the fields out.
    hooks_.pack(hooks_.packagePath,
                [self = QPointer<DataSyncForm>(this), bindIP, port](bool ok, const QString& why) {
                    if (self)
                        self->onPacked(ok, why, bindIP, port);
                });
}

void DataSyncForm::onPacked(bool ok, const QString& error, const QString& bindIP, quint16 port) {
    packing_ = false;
    if (!ok) {
        logWithReason("SSyncBackupFailed", error);
        updateHints();
        return;
    }
    appendLog(syncLogLine(text("SSyncBackupOk")));
    // Address and port must be in place before setActive(true), which takes neither as an
    // argument.
    server_->bindIP = bindIP;
    server_->port = port;
    server_->setActive(true);
    updateHints();
}

void DataSyncForm::sync() {
    if (client_->isBusy() || restoring_)
        return;
    // The sync replaces this console's accounts and settings: administrators only, and only
    // once the operator agreed to what it overwrites.
    if (!checkItemRight(QStringLiteral("btnDataSync"), this))
        return;
    // Read once, so that the address checked, the one named in the question and the one connected
    // to are the same.
    const QString host = edServerIP->text().trimmed();
    if (!acceptsAddress(AddressField::SyncPeer, host)) {
        logWithReason("SSyncFailed", invalidAddressText(lblServerIP->text().remove(u':').remove(u'：'), host));
        return;
    }
    if (!askYesNo(delphiFormat(text("SSyncReplaceQuery"), {host}), false, this))
        return;
    client_->host = host;
    client_->port = portFromText(edPort->text(), kTcpSyncPort);
    client_->fetchFile(hooks_.fetchPath);
    updateHints();
}

void DataSyncForm::onFetched(bool ok, const QString& error) {
    if (!ok) {
        updateHints();
        logWithReason("SSyncFailed", error);
        return;
    }
    // With no restore hook the fetch counts as failed, with an empty reason, and the package is
    // left at fetchPath.
    if (!hooks_.restore) {
        updateHints();
        logWithReason("SSyncFailed", {});
        return;
    }
    // From here until onRestored neither a new sync nor a change of the service is accepted, so
    // the fetched file is not replaced while it is being read.
    restoring_ = true;
    updateHints();
    hooks_.restore(hooks_.fetchPath,
                   [self = QPointer<DataSyncForm>(this)](bool good, const QString& why) {
                       if (self)
                           self->onRestored(good, why);
                   });
}

// The flag drops before the outcome is looked at, so a failed restore leaves the window usable for
// another try. Only a good one reaches the restart hook.
void DataSyncForm::onRestored(bool ok, const QString& error) {
    restoring_ = false;
    updateHints();
    if (!ok) {
        logWithReason("SSyncFailed", error);
        return;
    }
    showInformation(text("SSyncOk"), this);
    if (hooks_.restart)
        hooks_.restart();
}

}  // namespace vx::backup
