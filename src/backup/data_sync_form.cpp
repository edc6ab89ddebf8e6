#include "backup/data_sync_form.h"

#include "backup/backup_texts.h"
#include "backup/tcp_sync.h"
#include "foundation/ui/prompt.h"

#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

namespace vx::backup {

DataSyncForm::DataSyncForm(SyncHooks hooks, QWidget* parent)
    : SyncFormBase(kTcpSyncPort, QString(), parent), hooks_(std::move(hooks)) {
    setObjectName(QStringLiteral("frmDataSync"));
    server_ = new TcpSyncServer(this);
    client_ = new TcpSyncClient(this);
    server_->secret = hooks_.secret;
    client_->secret = hooks_.secret;
    server_->onGetFile = [this] { return hooks_.packagePath; };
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

DataSyncForm::~DataSyncForm() {
    server_->onLog = nullptr;
    client_->onLog = nullptr;
    server_->setActive(false);
}

void DataSyncForm::updateHints() {
    applyTexts("SSyncCaption", server_->isActive() ? "SSyncCloseService" : "SSyncOpen",
               client_->isBusy());
}

void DataSyncForm::toggleService() {
    if (server_->isActive()) {
        server_->setActive(false);
        updateHints();
        return;
    }
    QString why;
    if (!hooks_.pack || !hooks_.pack(hooks_.packagePath, &why)) {
        appendLog(syncLogLine(text("SSyncBackupFailed") + (why.isEmpty() ? QString() : u' ' + why)));
        return;
    }
    appendLog(syncLogLine(text("SSyncBackupOk")));
    server_->bindIP = edBindIP->text().trimmed();
    server_->port = portFromText(edBindPort->text(), kTcpSyncPort);
    server_->setActive(true);
    updateHints();
}

void DataSyncForm::sync() {
    if (client_->isBusy())
        return;
    client_->host = edServerIP->text().trimmed();
    client_->port = portFromText(edPort->text(), kTcpSyncPort);
    btnSync->setEnabled(false);
    client_->fetchFile(hooks_.fetchPath);
    updateHints();
}

void DataSyncForm::onFetched(bool ok, const QString& error) {
    btnSync->setEnabled(true);
    updateHints();
    if (!ok) {
        appendLog(syncLogLine(text("SSyncFailed") + u' ' + error));
        return;
    }
    QString why;
    if (!hooks_.restore || !hooks_.restore(hooks_.fetchPath, &why)) {
        appendLog(syncLogLine(text("SSyncFailed") + (why.isEmpty() ? QString() : u' ' + why)));
        return;
    }
    QFile::remove(hooks_.fetchPath);
    showInformation(text("SSyncOk"), this);
    if (hooks_.restart)
        hooks_.restart();
}

}  // namespace vx::backup
