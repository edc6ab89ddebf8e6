#include "foundation/mail/smtp_client.h"

#include <QDeadlineTimer>
#include <QHostInfo>
#include <QSslConfiguration>
#include <QSslSocket>
#include <algorithm>
#include <memory>

namespace vx {
namespace {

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
            return fail(QStringLiteral("connect: ") + socket_.errorString());
        Reply r;
        if (!readReply(r) || r.code != 220)
            return fail(QStringLiteral("no greeting"));
        if (!hello())
            return fail(QStringLiteral("EHLO/HELO refused"));
        if (hasExtension(QStringLiteral("STARTTLS"))) {
            if (!command("STARTTLS", r) || r.code != 220)
                return fail(QStringLiteral("STARTTLS refused"));
            socket_.startClientEncryption();
            if (!socket_.waitForEncrypted(waitMs(QDeadlineTimer(options_.timeoutMs))))
                return fail(QStringLiteral("TLS: ") + socket_.errorString());
            if (!hello())
                return fail(QStringLiteral("EHLO after STARTTLS refused"));
        }
        if (!options_.userName.isEmpty() && !authenticate())
            return fail(error_);
        if (!command("MAIL FROM:<" + from.toUtf8() + ">", r) || r.code != 250)
            return fail(QStringLiteral("MAIL FROM refused"));
        for (const QString& to : recipients) {
            if (!command("RCPT TO:<" + to.toUtf8() + ">", r) || (r.code != 250 && r.code != 251))
                return fail(QStringLiteral("RCPT TO refused: ") + to);
        }
        if (!command("DATA", r) || r.code != 354)
            return fail(QStringLiteral("DATA refused"));
        if (!write(smtpDotStuff(data)) || !readReply(r) || r.code != 250)
            return fail(QStringLiteral("message refused"));
        command("QUIT", r);
        socket_.disconnectFromHost();
        return {true, {}};
    }

private:
    SmtpResult fail(const QString& why) {
        socket_.abort();
        return {false, why};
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
            if (line.size() == 3 || line.at(3) != '-')
                return true;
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
            error_ = QStringLiteral("the server offers no encryption; the password is not sent");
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
            error_ = QStringLiteral("the server offers no supported authentication");
            return false;
        }
        error_ = QStringLiteral("authentication refused");
        return false;
    }

    const SmtpOptions& options_;
    const QDeadlineTimer whole_;  // the whole send, from the connection to QUIT
    QSslSocket socket_;
    QStringList extensions_;
    QString error_;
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
        return {false, QStringLiteral("no host")};
    if (recipients.isEmpty())
        return {false, QStringLiteral("no recipient")};
    SmtpSession session(options);
    return session.run(envelopeFrom, recipients, data);
}

}  // namespace vx
