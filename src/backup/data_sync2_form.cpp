/*
 * Drives the two paths of the HTTP sync window. Offering goes through toggleService, onDisk and
 * onPacked and ends with the server listening; fetching goes through sync, the client's finished
 * signal, onFetched, onDisk and onRestored and ends with the restart hook. packing_ and restoring_
 * mark the time a disk job is outstanding: toggleService refuses to start while either is set,
 * sync while a fetch or a restore is under way. The window's texts do not follow these states by
 * themselves, so updateHints is called after each change.
 */
#include "backup/data_sync2_form.h"

#include "backup/backup_texts.h"
#include "backup/backup_utils.h"
#include "backup/http_sync.h"
#include "backup/tcp_sync.h"
#include "foundation/delphi/format_text.h"
#include "foundation/link/address_fields.h"
#include "foundation/ui/prompt.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>

namespace vx::backup {

DataSync2Form::DataSync2Form(Sync2Hooks hooks, bool groupMode, const QString& remoteIP,
                             QWidget* parent)
    : SyncFormBase(kHttpSyncPort, remoteIP, parent), hooks_(std::move(hooks)), groupMode_(groupMode) {
    setObjectName(QStringLiteral("frmDataSync2"));
    server_ = new HttpSyncServer(this);
    client_ = new HttpSyncClient(this);
    server_->secret = hooks_.secret;
    // A null throttle is not assigned, so the server keeps its own.
    if (hooks_.throttle)
        server_->throttle = hooks_.throttle;
    server_->packagePath = packagePath();
    server_->onLog = [this](const QString& l) { appendLog(syncLogLine(l)); };
    client_->secret = hooks_.secret;
    client_->onLog = [this](const QString& l) { appendLog(syncLogLine(l)); };
    connect(client_, &HttpSyncClient::finished, this, &DataSync2Form::onFetched);

    // Read-only because onPacked passes listen an empty address; of the two bind fields only the
    // port is used.
    edBindIP->setReadOnly(true);
    connect(btnService, &QPushButton::clicked, this, &DataSync2Form::toggleService);
    connect(btnSync, &QPushButton::clicked, this, &DataSync2Form::sync);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
    // Called here and not from the base constructor, because only now does the virtual call reach
    // this class, and updateHints needs server_ and client_.
    updateHints();
    formCreated();
    // The service opens only when the operator starts it; its log line says where it listens.
    appendLog(syncLogLine(text("SSyncNotOpen")));
}

// The log callbacks write to this window, so they are cleared before close: a line logged during
// the shutdown must not reach a dialog that is being destroyed. Server and client are child
// objects and still exist here; QObject deletes them later.
DataSync2Form::~DataSync2Form() {
    server_->onLog = nullptr;
    client_->onLog = nullptr;
    server_->close();
}

QString DataSync2Form::packagePath() const {
    return QDir(hooks_.folders.deviceBackup).filePath(QStringLiteral("sync.dat"));
}

// Same file name as packagePath; only the folder keeps a fetched package apart from the offered
// one.
QString DataSync2Form::fetchPath() const {
    return QDir(hooks_.folders.deviceRestore).filePath(QStringLiteral("sync.dat"));
}

QString DataSync2Form::remoteIP() const {
    return edServerIP->text().trimmed();
}

void DataSync2Form::updateHints() {
    applyTexts("SSync2Caption", server_->isListening() ? "SSyncStop" : "SSyncOpen",
               client_->isBusy());
}

// With no worker both functions run in the call, so `then` has finished before onDisk returns.
// With one, `work` may still run after the dialog is gone: it must capture values and never
// `this`. The QPointer is tested just before `then`, which may therefore use `this`.
void DataSync2Form::onDisk(std::function<std::pair<bool, QString>()> work,
                           std::function<void(bool ok, const QString& error)> then) {
    if (!hooks_.disk) {
        const auto [ok, why] = work();
        then(ok, why);
        return;
    }
    hooks_.disk->run([work = std::move(work), then = std::move(then),
                      self = QPointer<DataSync2Form>(this)](
                         const std::atomic<bool>&) mutable -> std::function<void()> {
        const std::pair<bool, QString> outcome = work();
        return [self, then = std::move(then), outcome] {
            if (self)
                then(outcome.first, outcome.second);
        };
    });
}

void DataSync2Form::toggleService() {
    if (packing_ || restoring_)
        return;
    if (server_->isListening()) {
        server_->close();
        updateHints();
        return;
    }
    // The names and the accounts belong to the window's thread: gathered (and the account
    // file saved when missing) here; the files and the package are written on the worker.
    SyncTextData data = hooks_.gatherTexts ? hooks_.gatherTexts() : SyncTextData{};
    data.groups = groupMode_ ? 4 : 1;
    const QList<SyncTextFile> texts = syncTextFileBytes(data);
    ensureSyncAccountFile(hooks_.folders, hooks_.saveUsers);
    const quint16 port = portFromText(edBindPort->text(), kHttpSyncPort);
    // Set before onDisk: with no worker, onPacked runs inside that call and clears the flag, and
    // setting it afterwards would leave it true for good.
    packing_ = true;
    updateHints();
    onDisk(
        [texts, folders = hooks_.folders, file = packagePath()]() -> std::pair<bool, QString> {
            // A failure to write the text files ends the job before packSyncFile, so no package is
            // built over a partly written set.
            if (!writeSyncTextFiles(folders.deviceBackup, texts))
                return {false, textf("SRestoreCannotWrite", {folders.deviceBackup})};
            QString why;
            const bool ok = packSyncFile(sync_content::kTexts | sync_content::kUsers, file, folders,
                                         {}, &why);
            return {ok, why};
        },
        [this, port](bool ok, const QString& why) { onPacked(ok, why, port); });
}

// The port is the one read when the operator asked, so editing the field during the pack has no
// effect.
void DataSync2Form::onPacked(bool ok, const QString& error, quint16 port) {
    packing_ = false;
    if (!ok) {
        logWithReason("SSyncBackupFailed", error);
        updateHints();
        return;
    }
    appendLog(syncLogLine(text("SSyncBackupOk")));
    server_->listen(QString(), port);
    // The button text comes from isListening, so it shows what the server reports and not merely
    // that listen was called.
    updateHints();
}

void DataSync2Form::sync() {
    if (client_->isBusy() || restoring_)
        return;
    if (!acceptsAddress(AddressField::SyncPeer, remoteIP())) {
        logWithReason("SSyncFailed",
                      invalidAddressText(lblServerIP->text().remove(u':').remove(u'：'), remoteIP()));
        return;
    }
    // The sync replaces this console's accounts and settings: only once the operator agreed
    // to what it overwrites.
    if (!askYesNo(delphiFormat(text("SSyncReplaceQuery"), {remoteIP()}), false, this))
        return;
    // Removes what an earlier sync left, such as a package whose restore failed.
    QFile::remove(fetchPath());
    client_->fetch(remoteIP(), portFromText(edPort->text(), kHttpSyncPort), fetchPath());
    updateHints();
}

void DataSync2Form::onFetched(bool ok, const QString& error) {
    if (!ok) {
        updateHints();
        logWithReason("SSyncFailed", error);
        return;
    }
    restoring_ = true;
    updateHints();
    onDisk(
        [folders = hooks_.folders, file = fetchPath()]() -> std::pair<bool, QString> {
            const SyncRestore r =
                restoreSyncFile(sync_content::kTexts | sync_content::kUsers, file, folders);
            // Deleted only after a good restore; otherwise the file stays until the next sync
            // removes it.
            if (r.ok)
                QFile::remove(file);
            return {r.ok, r.error};
        },
        [this](bool good, const QString& why) { onRestored(good, why); });
}

void DataSync2Form::onRestored(bool ok, const QString& error) {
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

// `remoteIP` supplies the address first shown and takes the result. btnClose is wired to accept,
// so that button returns true; a dialog that ends any other way leaves `remoteIP` unchanged.
bool showDataSync2Form(Sync2Hooks hooks, bool groupMode, QString& remoteIP, QWidget* parent) {
    DataSync2Form form(std::move(hooks), groupMode, remoteIP, parent);
    if (form.exec() != QDialog::Accepted)
        return false;
    remoteIP = form.remoteIP();
    return true;
}

}  // namespace vx::backup
