#include "backup/data_sync2_form.h"

#include "backup/backup_texts.h"
#include "backup/http_sync.h"
#include "backup/tcp_sync.h"
#include "foundation/ui/prompt.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace vx::backup {

DataSync2Form::DataSync2Form(Sync2Hooks hooks, bool groupMode, const QString& remoteIP,
                             QWidget* parent)
    : SyncFormBase(kHttpSyncPort, remoteIP, parent), hooks_(std::move(hooks)), groupMode_(groupMode) {
    setObjectName(QStringLiteral("frmDataSync2"));
    server_ = new HttpSyncServer(this);
    client_ = new HttpSyncClient(this);
    server_->secret = hooks_.secret;
    server_->packagePath = packagePath();
    server_->onLog = [this](const QString& l) { appendLog(syncLogLine(l)); };
    client_->secret = hooks_.secret;
    connect(client_, &HttpSyncClient::finished, this, &DataSync2Form::onFetched);

    edBindIP->setReadOnly(true);
    connect(btnService, &QPushButton::clicked, this, &DataSync2Form::toggleService);
    connect(btnSync, &QPushButton::clicked, this, &DataSync2Form::sync);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
    updateHints();
    formCreated();
    // The service opens only when the operator starts it; its log line says where it listens.
    appendLog(syncLogLine(text("SSyncNotOpen")));
}

DataSync2Form::~DataSync2Form() {
    server_->onLog = nullptr;
    server_->close();
}

QString DataSync2Form::packagePath() const {
    return QDir(hooks_.folders.deviceBackup).filePath(QStringLiteral("sync.dat"));
}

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

void DataSync2Form::toggleService() {
    if (server_->isListening()) {
        server_->close();
        updateHints();
        return;
    }
    SyncTextData data = hooks_.gatherTexts ? hooks_.gatherTexts() : SyncTextData{};
    data.groups = groupMode_ ? 4 : 1;
    QString why;
    const bool packed = writeSyncTextFiles(hooks_.folders.deviceBackup, data) &&
                        packSyncFile(sync_content::kTexts | sync_content::kUsers, packagePath(),
                                     hooks_.folders, hooks_.saveUsers, &why);
    if (!packed) {
        appendLog(syncLogLine(text("SSyncBackupFailed") + (why.isEmpty() ? QString() : u' ' + why)));
        return;
    }
    appendLog(syncLogLine(text("SSyncBackupOk")));
    server_->listen(QString(), portFromText(edBindPort->text(), kHttpSyncPort));
    updateHints();
}

void DataSync2Form::sync() {
    if (client_->isBusy())
        return;
    QFile::remove(fetchPath());
    btnSync->setEnabled(false);
    client_->fetch(remoteIP(), portFromText(edPort->text(), kHttpSyncPort), fetchPath());
    updateHints();
}

void DataSync2Form::onFetched(bool ok, const QString& error) {
    btnSync->setEnabled(true);
    updateHints();
    if (!ok) {
        appendLog(syncLogLine(text("SSyncFailed") + u' ' + error));
        return;
    }
    const SyncRestore r = restoreSyncFile(sync_content::kTexts | sync_content::kUsers, fetchPath(),
                                          hooks_.folders);
    if (!r.ok) {
        appendLog(syncLogLine(text("SSyncFailed") + u' ' + r.error));
        return;
    }
    QFile::remove(fetchPath());
    showInformation(text("SSyncOk"), this);
    if (hooks_.restart)
        hooks_.restart();
}

bool showDataSync2Form(Sync2Hooks hooks, bool groupMode, QString& remoteIP, QWidget* parent) {
    DataSync2Form form(std::move(hooks), groupMode, remoteIP, parent);
    if (form.exec() != QDialog::Accepted)
        return false;
    remoteIP = form.remoteIP();
    return true;
}

}  // namespace vx::backup
