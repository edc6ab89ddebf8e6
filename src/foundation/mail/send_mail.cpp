#include "foundation/mail/send_mail.h"

#include "foundation/app/debug_log.h"
#include "foundation/app/security_settings.h"
#include "foundation/mail/mail_message.h"
#include "foundation/mail/smtp_client.h"

#include <QPointer>
#include <QThreadPool>

namespace vx {

MailSettings configuredMailSettings() {
    const SecuritySettings s = loadSecuritySettings();
    return {s.mailAllowPlainAuth, s.mailTimeoutMs};
}

int sendMail(const MailRequest& request, const MailSettings& settings, QString* error) {
    MailMessage message;
    message.sender = mailSender(request.sender, request.userName, request.host);
    QString why;
    const std::optional<QStringList> recipients = splitMailRecipients(request.recipients, &why);
    const std::optional<QStringList> copies =
        recipients ? splitMailRecipients(request.copyRecipients, &why) : std::nullopt;
    message.recipients = recipients.value_or(QStringList());
    message.copyRecipients = copies.value_or(QStringList());
    message.subject = request.subject;
    message.body = request.body;
    message.attachments = splitMailList(request.attachments) + request.attachmentFiles;

    const auto data = recipients && copies ? renderMailMessage(message, &why) : std::nullopt;
    SmtpResult result;
    if (data) {
        SmtpOptions options;
        options.host = request.host;
        options.port = request.port;
        options.userName = request.userName;
        options.password = request.password;
        options.allowPlainAuth = settings.allowPlainAuth;
        options.timeoutMs = settings.timeoutMs;
        QStringList to;
        for (const QString& r : message.recipients + message.copyRecipients)
            to.append(mailAddressOf(r));
        result = sendSmtp(options, mailAddressOf(message.sender), to, *data);
        why = result.error;
    }
    if (error)
        *error = why;
    if (!result.ok)
        debugLog(QStringLiteral("Mail"), QStringLiteral("send failed: ") + why);
    return result.ok ? 0 : -1;
}

void sendMailAsync(const MailRequest& request, const MailSettings& settings, QObject* receiver,
                   std::function<void(int, const QString&)> done) {
    QPointer<QObject> target(receiver);
    QThreadPool::globalInstance()->start([request, settings, target, done = std::move(done)] {
        QString error;
        const int result = sendMail(request, settings, &error);
        if (!target)
            return;
        QMetaObject::invokeMethod(
            target.data(),
            [target, done, result, error] {
                if (target && done)
                    done(result, error);
            },
            Qt::QueuedConnection);
    });
}

}  // namespace vx
