/*
 * Plays the server side of an SMTP session so that a test can run a real mail client against it.
 * Each accepted connection gets a socket that sends the greeting, and every complete line it
 * receives is either appended to the message body or recorded as a command and answered. Commands,
 * body and the body flag belong to the server object, so they build up over successive
 * connections. Replies and offers are plain fields, to be set before the client reaches the step
 * they affect.
 */
#pragma once
// A scripted SMTP server on loopback for tests: answers every command, records what it got
// and whether the connection was encrypted at that moment; offers STARTTLS when given a key.

#include <QList>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslSocket>
#include <QString>
#include <QTcpServer>

namespace vx::test {

class SmtpPeer : public QTcpServer {
public:
    bool offerStartTls = false;
    bool offerAuth = true;
    // Sent as the number in front of the RCPT reply, so 550 gives "550 rcpt".
    int rcptReply = 250;
    QByteArray greeting = "220 peer ready\r\n";  // the first reply of each connection
    QByteArray authReply = "235 ok\r\n";
    QSslKey key;
    QSslCertificate certificate;

    struct Command {
        QString text;
        bool encrypted = false;
    };
    QList<Command> commands;
    QByteArray data;

    bool sawCommandStarting(const QString& word) const {
        for (const Command& c : commands) {
            if (c.text.startsWith(word, Qt::CaseInsensitive))
                return true;
        }
        return false;
    }
    // The first match decides: a client that sends EHLO before and after STARTTLS gives false for
    // "EHLO". A command that never came also gives false.
    bool encryptedWhen(const QString& word) const {
        for (const Command& c : commands) {
            if (c.text.startsWith(word, Qt::CaseInsensitive))
                return c.encrypted;
        }
        return false;
    }

protected:
    void incomingConnection(qintptr descriptor) override {
        auto* socket = new QSslSocket(this);
        socket->setSocketDescriptor(descriptor);
        if (!key.isNull()) {
            // Loaded on accept because the handshake may start later on this same socket.
            socket->setPrivateKey(key);
            socket->setLocalCertificate(certificate);
        }
        connect(socket, &QSslSocket::readyRead, this, [this, socket] { onRead(socket); });
        socket->write(greeting);
    }

private:
    void onRead(QSslSocket* s) {
        // One readyRead can bring several lines or part of one; an unfinished line stays buffered
        // until its end arrives.
        while (s->canReadLine()) {
            const QByteArray raw = s->readLine();
            if (inData_) {
                if (raw == ".\r\n") {
                    inData_ = false;
                    s->write("250 queued\r\n");
                } else {
                    data += raw;
                }
                continue;
            }
            const QString line = QString::fromUtf8(raw).trimmed();
            // Recorded before answering, so STARTTLS itself counts as unencrypted.
            commands.append({line, s->isEncrypted()});
            answer(s, line);
        }
    }

    void answer(QSslSocket* s, const QString& line) {
        const QString verb = line.section(u' ', 0, 0).toUpper();
        if (verb == u"EHLO") {
            QByteArray r = "250-peer\r\n";
            // Offered only in clear text; the EHLO after the handshake no longer lists it.
            if (offerStartTls && !s->isEncrypted())
                r += "250-STARTTLS\r\n";
            if (offerAuth)
                r += "250-AUTH PLAIN LOGIN\r\n";
            r += "250 SIZE 1000000\r\n";
            s->write(r);
        } else if (verb == u"STARTTLS") {
            s->write("220 go ahead\r\n");
            // The 220 reply must leave unencrypted, ahead of the handshake.
            s->flush();
            s->startServerEncryption();
        } else if (verb == u"AUTH") {
            s->write(authReply);
        } else if (verb == u"MAIL") {
            s->write("250 ok\r\n");
        } else if (verb == u"RCPT") {
            s->write(QByteArray::number(rcptReply) + " rcpt\r\n");
        } else if (verb == u"DATA") {
            inData_ = true;
            s->write("354 send\r\n");
        } else if (verb == u"QUIT") {
            s->write("221 bye\r\n");
            s->disconnectFromHost();
        } else {
            s->write("500 what\r\n");
        }
    }

    bool inData_ = false;
};

}  // namespace vx::test
