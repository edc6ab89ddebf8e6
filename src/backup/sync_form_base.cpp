/*
 * Builds the widgets of a sync window and keeps their captions and enabled state in step with the
 * work that runs. The constructor lays out the groups without captions; applyTexts fills these in
 * and derives the buttons' state from packing_, restoring_ and its fetching argument. The flags
 * are read at the call, so a change to one shows on the buttons after the next applyTexts.
 */
#include "backup/sync_form_base.h"

#include "backup/backup_texts.h"
#include "backup/tcp_sync.h"
#include "foundation/lang/reason_text.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkInterface>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace vx::backup {

QString localIPv4Address() {
    // The first match in the system's order wins, so on a machine with several networks this may
    // be the address of any one of them.
    for (const QHostAddress& a : QNetworkInterface::allAddresses())
        if (a.protocol() == QAbstractSocket::IPv4Protocol && !a.isLoopback())
            return a.toString();
    return QStringLiteral("0.0.0.0");
}

quint16 portFromText(const QString& text, quint16 fallback) {
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    // The range is checked on the int before it is narrowed: 70000 would otherwise become port
    // 4464. Empty or overflowing text clears ok and gives the fallback too.
    return ok && n >= 1 && n <= 65535 ? quint16(n) : fallback;
}

SyncFormBase::SyncFormBase(quint16 defaultPort, const QString& remoteIP, QWidget* parent)
    : CnTranslateForm(parent) {
    // Builds one group of address, port and button. The pointers come in by reference because the
    // form's own members are set here.
    auto group = [this, defaultPort](QGroupBox*& box, QLabel*& l1, QLineEdit*& e1, QLabel*& l2, QLineEdit*& e2,
                        QPushButton*& button, const QString& first, const char* prefix) {
        box = new QGroupBox(this);
        l1 = new QLabel(box);
        e1 = new QLineEdit(first, box);
        e1->setObjectName(QStringLiteral("ed%1IP").arg(QLatin1String(prefix)));
        l2 = new QLabel(box);
        e2 = new QLineEdit(QString::number(defaultPort), box);
        button = new QPushButton(box);
        auto* g = new QGridLayout(box);
        g->addWidget(l1, 0, 0);
        g->addWidget(e1, 0, 1);
        g->addWidget(l2, 1, 0);
        g->addWidget(e2, 1, 1);
        g->addWidget(button, 2, 1);
    };
    group(grpService, lblBindIP, edBindIP, lblBindPort, edBindPort, btnService, localIPv4Address(),
          "Bind");
    group(grpSync, lblServerIP, edServerIP, lblPort, edPort, btnSync, remoteIP, "Server");
    btnService->setObjectName(QStringLiteral("btnService"));
    btnSync->setObjectName(QStringLiteral("btnSync"));
    grpLog = new QGroupBox(this);
    memoLog = new QPlainTextEdit(grpLog);
    memoLog->setObjectName(QStringLiteral("memoLog"));
    memoLog->setReadOnly(true);
    // Beyond 2000 lines the oldest go, so a window left open for long does not grow its log
    // without end.
    memoLog->setMaximumBlockCount(2000);
    auto* lg = new QVBoxLayout(grpLog);
    lg->addWidget(memoLog);
    btnClose = new QPushButton(this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    auto* top = new QHBoxLayout;
    top->addWidget(grpService);
    top->addWidget(grpSync);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(btnClose);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(grpLog, 1);
    layout->addLayout(bottom);
    resize(640, 420);
}

void SyncFormBase::applyTexts(const char* captionName, const char* serviceName, bool fetching) {
    setWindowTitle(text(captionName));
    grpService->setTitle(text("SSyncService"));
    grpSync->setTitle(text("SSyncSync"));
    grpLog->setTitle(text("SSyncLog"));
    lblBindIP->setText(text("SSyncBindIP"));
    lblBindPort->setText(text("SSyncBindPort"));
    lblServerIP->setText(text("SSyncServerIP"));
    lblPort->setText(text("SSyncPort"));
    btnService->setText(text(packing_ ? "SSyncPacking" : serviceName));
    // A restore outranks a fetch in the caption when both hold.
    btnSync->setText(text(restoring_ ? "SSyncRestoring" : fetching ? "SSyncBusy" : "SSyncRun"));
    btnClose->setText(text("SSyncClose"));
    // Packing blocks the service button but not a sync, and a fetch blocks the sync button but not
    // the service; a restore blocks all three buttons.
    btnService->setEnabled(!packing_ && !restoring_);
    btnSync->setEnabled(!fetching && !restoring_);
    btnClose->setEnabled(!restoring_);
}

void SyncFormBase::appendLog(const QString& line) {
    memoLog->appendPlainText(line);
}

void SyncFormBase::logWithReason(const char* name, const QString& why) {
    appendLog(syncLogLine(sentenceWithReason(text(name), why)));
}

void SyncFormBase::done(int result) {
    // Refused here as well as on the button, since a call to done does not depend on btnClose
    // being enabled.
    if (restoring_) {
        appendLog(syncLogLine(text("SSyncWaitRestore")));
        return;
    }
    CnTranslateForm::done(result);
}

}  // namespace vx::backup
