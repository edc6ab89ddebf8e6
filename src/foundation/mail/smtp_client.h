#pragma once
// A small blocking SMTP client: greeting, EHLO (HELO as fall-back), STARTTLS when the server
// offers it, AUTH PLAIN or LOGIN, MAIL FROM, RCPT TO, DATA, QUIT. Every wait is bounded by
// the time-out. Blocking: run it on a worker thread, never on the user-interface thread.
//
// A password is never sent over an unencrypted connection unless `allowPlainAuth` is set.

#include <QByteArray>
#include <QList>
#include <QSslCertificate>
#include <QString>
#include <QStringList>

namespace vx {

struct SmtpOptions {
    QString host;
    quint16 port = 25;
    QString userName;  // empty: no authentication
    QString password;
    bool allowPlainAuth = false;  // allow AUTH on a connection without TLS
    int timeoutMs = 30000;        // per wait (connect, each whole reply, TLS hand-shake);
                                  // the whole send ends after four of them at most
    // Extra trusted certificates besides the system's (a private mail server's own).
    QList<QSslCertificate> caCertificates;
};

struct SmtpResult {
    bool ok = false;
    QString error;  // why it failed; never holds the password
};

// Sends `data` (a rendered message) from `envelopeFrom` to every address of `recipients`.
SmtpResult sendSmtp(const SmtpOptions& options, const QString& envelopeFrom,
                    const QStringList& recipients, const QByteArray& data);

// The message with "." doubled at line starts and closed by CR LF "." CR LF.
QByteArray smtpDotStuff(const QByteArray& data);

}  // namespace vx
