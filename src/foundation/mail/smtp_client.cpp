#include "foundation/mail/smtp_client.h"

#include "foundation/delphi/format_text.h"
#include "foundation/lang/text_table.h"

#include <QDeadlineTimer>
#include <QHostInfo>
#include <QSslConfiguration>
#include <QSslSocket>
#include <algorithm>
#include <memory>

namespace vx {
namespace {

constexpr TranslatedText kSmtpTexts[] = {
    {"sMail_ServerUnreachable", u"无法连接邮件服务器：%s", "The mail server cannot be reached: %s"},
    {"sMail_ServerNoAnswer", u"邮件服务器没有及时给出有效应答（%s）",
     "The mail server gave no valid answer in time (%s)"},
    {"sMail_ServerRefused", u"邮件服务器拒绝了%s：%s", "The mail server refused %s: %s"},
    {"sMail_TlsFailed", u"与邮件服务器的加密连接失败：%s",
     "The encrypted connection to the mail server failed: %s"},
    {"sMail_NoEncryption", u"邮件服务器不提供加密连接，密码未发送",
     "The mail server offers no encryption; the password was not sent"},
    {"sMail_NoLoginMethod", u"邮件服务器不提供可用的登录方式",
     "The mail server offers no log-in method this console knows"},
    {"sMail_NoHost", u"没有设置邮件服务器", "No mail server is set"},
    {"sMail_NoRecipient", u"没有收件人", "No recipient is given"},
    {"sMail_StepGreeting", u"连接", "the connection"},
    {"sMail_StepLogin", u"登录", "the log-in"},
    {"sMail_StepMessage", u"邮件内容", "the message"},
};
std::once_flag gSmtpTextsRegistered;

QString smtpText(const char* name) {
    return tableText(kSmtpTexts, gSmtpTextsRegistered, name);
}

// The whole send is bounded too: at most this many time-outs from the connection to the end.
constexpr int kSmtpWholeSendWaits = 4;

struct Reply {
    int code = 0;
    QStringList lines;  // text after the code, one per reply line
};

class SmtpSession {
public:
    explicit SmtpSession(const SmtpOptions& options)
        : options_(options),
          whole_(qint64{options.timeoutMs} * kSmtpWholeSendWaits) {}

    SmtpResult run(const QString& from, const QStringList& recipients, const QByteArray& data) {
        socket_.setPeerVerifyName(options_.host);
        if (!options_.caCertificates.isEmpty()) {
            QSslConfiguration conf = socket_.sslConfiguration();
            QList<QSslCertificate> cas = conf.caCertificates();
            cas += options_.caCertificates;
            conf.setCaCertificates(cas);
            socket_.setSslConfiguration(conf);
        }
        socket_.connectToHost(options_.host, options_.port);
        if (!socket_.waitForConnected(waitMs(QDeadlineTimer(options_.timeoutMs))))
            return fail(delphiFormat(smtpText("sMail_ServerUnreachable"), {socket_.errorString()}));
        Reply r;
        if (!readReply(r) || r.code != 220)
            return failStep(smtpText("sMail_StepGreeting"));
        if (!hello())
            return failStep(QStringLiteral("EHLO/HELO"));
        if (hasExtension(QStringLiteral("STARTTLS"))) {
            if (!command("STARTTLS", r) || r.code != 220)
                return failStep(QStringLiteral("STARTTLS"));
            socket_.startClientEncryption();
            if (!socket_.waitForEncrypted(waitMs(QDeadlineTimer(options_.timeoutMs))))
                return fail(delphiFormat(smtpText("sMail_TlsFailed"), {socket_.errorString()}));
            if (!hello())
                return failStep(QStringLiteral("EHLO"));
        }
        if (!options_.userName.isEmpty() && !authenticate())
            return error_.isEmpty() ? failStep(smtpText("sMail_StepLogin")) : fail(error_);
        if (!command("MAIL FROM:<" + from.toUtf8() + ">", r) || r.code != 250)
            return failStep(QStringLiteral("MAIL FROM"));
        for (const QString& to : recipients) {
            if (!command("RCPT TO:<" + to.toUtf8() + ">", r) || (r.code != 250 && r.code != 251))
                return failStep(QStringLiteral("RCPT TO ") + to);
        }
        if (!command("DATA", r) || r.code != 354)
            return failStep(QStringLiteral("DATA"));
        if (!write(smtpDotStuff(data)) || !readReply(r) || r.code != 250)
            return failStep(smtpText("sMail_StepMessage"));
        command("QUIT", r);
        socket_.disconnectFromHost();
        return {true, {}};
    }

private:
    SmtpResult fail(const QString& why) {
        socket_.abort();
        return {false, why};
    }

    // A step that did not go through: the server's own reply when it gave one, else that it
    // gave none in time.
    SmtpResult failStep(const QString& step) {
        if (lastReplyValid_) {
            const QString said =
                QString(QString::number(lastReply_.code) + u' ' + lastReply_.lines.join(u' '))
                    .trimmed();
            return fail(delphiFormat(smtpText("sMail_ServerRefused"), {step, said}));
        }
        return fail(delphiFormat(smtpText("sMail_ServerNoAnswer"), {step}));
    }

    // What is left of a wait ending at `deadline`, and of the whole send; 0 when either
    // passed.
    int waitMs(const QDeadlineTimer& deadline) const {
        const qint64 left = std::min(deadline.remainingTime(), whole_.remainingTime());
        return int(std::max<qint64>(0, left));
    }

    bool write(const QByteArray& bytes) {
        if (socket_.write(bytes) != bytes.size())
            return false;
        while (socket_.bytesToWrite() > 0) {
            const int ms = waitMs(QDeadlineTimer(options_.timeoutMs));
            if (ms <= 0 || !socket_.waitForBytesWritten(ms))
                return false;
        }
        return true;
    }

    // A whole reply line by `deadline`: bytes that trickle in do not extend it.
    bool readLine(QByteArray& line, const QDeadlineTimer& deadline) {
        while (!socket_.canReadLine()) {
            if (socket_.bytesAvailable() > 4096)
                return false;  // a reply line is never that long
            const int ms = waitMs(deadline);
            if (ms <= 0 || !socket_.waitForReadyRead(ms))
                return false;
        }
        line = socket_.readLine(4096).trimmed();
        return true;
    }

    // The whole reply (all its lines) within the time-out.
    bool readReply(Reply& reply) {
        reply = {};
        lastReplyValid_ = false;
        const QDeadlineTimer deadline(options_.timeoutMs);
        for (int i = 0; i < 100; ++i) {
            QByteArray line;
            if (!readLine(line, deadline) || line.size() < 3)
                return false;
            bool ok = false;
            const int code = line.left(3).toInt(&ok);
            if (!ok)
                return false;
            reply.code = code;
            reply.lines.append(QString::fromUtf8(line.mid(4)));
            if (line.size() == 3 || line.at(3) != '-') {
                lastReply_ = reply;
                lastReplyValid_ = true;
                return true;
            }
        }
        return false;
    }

    bool command(const QByteArray& text, Reply& reply) {
        return write(text + "\r\n") && readReply(reply);
    }

    bool hello() {
        QString local = QHostInfo::localHostName();
        if (local.isEmpty())
            local = QStringLiteral("localhost");
        Reply r;
        if (command("EHLO " + local.toUtf8(), r) && r.code == 250) {
            extensions_ = r.lines.mid(1);
            return true;
        }
        extensions_.clear();
        return command("HELO " + local.toUtf8(), r) && r.code == 250;
    }

    bool hasExtension(const QString& name) const {
        for (const QString& line : extensions_) {
            if (line.section(u' ', 0, 0).compare(name, Qt::CaseInsensitive) == 0)
                return true;
        }
        return false;
    }

    QStringList authMechanisms() const {
        for (const QString& line : extensions_) {
            const QStringList words = line.toUpper().split(u' ', Qt::SkipEmptyParts);
            if (!words.isEmpty() && words.first() == u"AUTH")
                return words.mid(1);
        }
        return {};
    }

    bool authenticate() {
        if (!socket_.isEncrypted() && !options_.allowPlainAuth) {
            error_ = smtpText("sMail_NoEncryption");
            return false;
        }
        const QStringList mechanisms = authMechanisms();
        const QByteArray user = options_.userName.toUtf8();
        const QByteArray pass = options_.password.toUtf8();
        Reply r;
        if (mechanisms.contains(QStringLiteral("PLAIN"))) {
            const QByteArray token = QByteArray(1, '\0') + user + QByteArray(1, '\0') + pass;
            if (command("AUTH PLAIN " + token.toBase64(), r) && r.code == 235)
                return true;
        } else if (mechanisms.contains(QStringLiteral("LOGIN"))) {
            if (command("AUTH LOGIN", r) && r.code == 334 && command(user.toBase64(), r) &&
                r.code == 334 && command(pass.toBase64(), r) && r.code == 235)
                return true;
        } else {
            error_ = smtpText("sMail_NoLoginMethod");
            return false;
        }
        error_.clear();  // the server's own answer says why
        return false;
    }

    const SmtpOptions& options_;
    const QDeadlineTimer whole_;  // the whole send, from the connection to QUIT
    QSslSocket socket_;
    QStringList extensions_;
    QString error_;
    Reply lastReply_;  // the last whole reply
    bool lastReplyValid_ = false;
};

}  // namespace

QByteArray smtpDotStuff(const QByteArray& data) {
    QByteArray out;
    out.reserve(data.size() + 16);
    bool lineStart = true;
    for (char c : data) {
        if (lineStart && c == '.')
            out += '.';
        out += c;
        lineStart = (c == '\n');
    }
    if (!out.endsWith("\r\n"))
        out += "\r\n";
    out += ".\r\n";
    return out;
}

SmtpResult sendSmtp(const SmtpOptions& options, const QString& envelopeFrom,
                    const QStringList& recipients, const QByteArray& data) {
    if (options.host.isEmpty())
        return {false, smtpText("sMail_NoHost")};
    if (recipients.isEmpty())
        return {false, smtpText("sMail_NoRecipient")};
    SmtpSession session(options);
    return session.run(envelopeFrom, recipients, data);
}

}  // namespace vx
