#pragma once
// The console's one way to send an e-mail (alarm notifications and the alarm dialog's test
// mail). sendMail blocks until the server answered or the time-out passed, so callers on the
// user-interface thread use sendMailAsync, which runs it on a worker thread and hands the
// result back on the receiver's thread.

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

namespace vx {

// Settings of the mail transport that the alarm configuration does not carry.
struct MailSettings {
    bool allowPlainAuth = false;  // send the password even without TLS
    int timeoutMs = 30000;
};

// The mail settings of "Config/Setting.ini" ([Security] MailAllowPlainAuth, MailTimeoutMs).
MailSettings configuredMailSettings();

struct MailRequest {
    QString host;
    quint16 port = 25;
    QString userName;
    QString password;
    QString recipients;  // ";", blank or line separated
    QString sender;      // empty: made from the user name and the host
    QString copyRecipients;
    QString subject;
    QString body;
    QString attachments;  // ";", blank or line separated file paths
    QStringList attachmentFiles;  // file paths taken whole (a folder name may hold blanks)
};

// 0 when the message was handed to the server, -1 on any failure (connection, TLS,
// authentication, refusal, an unreadable attachment). `error` gets the reason.
int sendMail(const MailRequest& request, const MailSettings& settings = configuredMailSettings(),
             QString* error = nullptr);

// Runs sendMail on a worker thread; `done` is called on `receiver`'s thread with the result
// and the reason, and not at all when the receiver is gone by then.
void sendMailAsync(const MailRequest& request, const MailSettings& settings, QObject* receiver,
                   std::function<void(int result, const QString& error)> done);

}  // namespace vx
