// The mail sender against a scripted SMTP peer on loopback: recipients and sender rules,
// the message form, STARTTLS, and that no password travels without encryption unless the
// settings allow it.

#include "foundation/mail/mail_message.h"
#include "foundation/mail/send_mail.h"
#include "foundation/mail/smtp_client.h"
#include "foundation/text/gbk_codec.h"
#include "testsupport/smtp_peer.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSslKey>
#include <QSslSocket>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QTest>
#include <QTimer>
#include <functional>
#include <future>

namespace vx {
namespace {

using test::SmtpPeer;

// Runs the blocking sender on a worker thread while this thread serves the peer.
int sendWhileServing(const MailRequest& request, const MailSettings& settings,
                     QString* error = nullptr) {
    // The sender blocks its thread, while the peer needs this thread's event loop to accept and
    // answer, so the two must not share one thread. The lambda borrows request, settings and error
    // by reference, which holds because this function does not return before the future is done.
    auto future =
        std::async(std::launch::async, [&] { return sendMail(request, settings, error); });
    // qWaitFor keeps turning the event loop, which is what lets the peer answer. The zero wait
    // just polls the future; a real wait here would stop the loop and starve the peer. The 15
    // seconds leave room above the 5 second time-out from quickSettings.
    const bool finished = QTest::qWaitFor(
        [&] { return future.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready; },
        15000);
    EXPECT_TRUE(finished);
    // After a failed wait this still blocks until the sender returns, now with the peer unserved,
    // so the send has to end by its own time-out. It also orders the worker's write to error
    // before the caller's read.
    return future.get();
}

// The peer must already be listening, since its port is read here. User name and password stay
// unset, so a test that wants a log-in adds them itself.
MailRequest requestFor(const SmtpPeer& peer) {
    MailRequest r;
    r.host = QStringLiteral("127.0.0.1");
    r.port = peer.serverPort();
    r.recipients = QStringLiteral("a@example.org;b@example.org");
    r.sender = QStringLiteral("alarm@example.org");
    // Chinese text takes the subject through header encoding in every test that sends this request
    // unchanged.
    r.subject = QStringLiteral("报警邮件通知 -Test");
    r.body = QStringLiteral("Test Information.");
    return r;
}

// Control characters below 0x20 pass, so this shows that no Chinese text got into a command, not
// that the command is printable. DEL (0x7F) counts as not ASCII here.
bool isAsciiText(const QString& text) {
    for (QChar c : text) {
        if (c.unicode() > 0x7E)
            return false;
    }
    return true;
}

MailSettings quickSettings(bool allowPlain = false) {
    MailSettings s;
    s.allowPlainAuth = allowPlain;
    // Kept well below the 15 seconds that sendWhileServing waits, so a stalled session ends as a
    // -1 from the sender and not as a failed wait.
    s.timeoutMs = 5000;
    return s;
}

// ---------------------------------------------------------------------------------------

TEST(MailList, SplitsAtSemicolonsBlanksAndLineBreaks) {
    const struct {
        const char* text;
        QStringList items;
    } cases[] = {
        {"a@x.cn;b@x.cn", {"a@x.cn", "b@x.cn"}},
        {"a@x.cn\r\nb@x.cn", {"a@x.cn", "b@x.cn"}},
        {"a@x.cn b@x.cn", {"a@x.cn", "b@x.cn"}},
        {"\"Li Lei <li@x.cn>\";b@x.cn", {"Li Lei <li@x.cn>", "b@x.cn"}},
        {"a@x.cn;", {"a@x.cn"}},
        {"", {}},
        {" ; ;", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(splitMailList(QString::fromUtf8(c.text)), c.items) << c.text;
}

// Recipient lists as operators write them: "Name <address>" is one recipient whatever its name
// holds, bare addresses may stand side by side, and a list with a piece that is no address is
// refused whole with that piece named.
TEST(MailList, RecipientsAreAddressesWithTheirNames) {
    const struct {
        const char* text;
        QStringList items;  // empty with `refused`: the list is refused
        const char* refused = nullptr;  // the piece the refusal names
    } cases[] = {
        {"a@x.cn;b@x.cn", {"a@x.cn", "b@x.cn"}},
        {"a@x.cn, b@x.cn\r\nc@x.cn d@x.cn", {"a@x.cn", "b@x.cn", "c@x.cn", "d@x.cn"}},
        {"Wall Ops <ops@x.cn>", {"Wall Ops <ops@x.cn>"}},
        {"Wall Ops <ops@x.cn>; Li <li@x.cn>, b@x.cn", {"Wall Ops <ops@x.cn>", "Li <li@x.cn>", "b@x.cn"}},
        {"\"Wall, Ops\" <a@x.cn>", {"Wall, Ops <a@x.cn>"}},
        {"\"Li \\\"Boss\\\" Lei\" <li@x.cn>", {"Li \"Boss\" Lei <li@x.cn>"}},
        {"<a@x.cn>;<b@x.cn>", {"a@x.cn", "b@x.cn"}},
        {"张三 <zs@x.cn>；李四 <ls@x.cn>，c@x.cn", {"张三 <zs@x.cn>", "李四 <ls@x.cn>", "c@x.cn"}},
        // Whole items in quotes, as older lists write them.
        {"\"Li Lei <li@x.cn>\";b@x.cn", {"Li Lei <li@x.cn>", "b@x.cn"}},
        {"\"Li, Lei <li@x.cn>\"", {"Li, Lei <li@x.cn>"}},
        {"\"a@x.cn\" b@x.cn", {"a@x.cn", "b@x.cn"}},
        {"", {}},
        {" ; ;,", {}},
        // Names without an address, and what is never closed.
        {"Name", {}, "Name"},
        {"Wall Ops", {}, "Wall Ops"},
        {"a@x.cn; Wall, Ops <a@x.cn>", {}, "Wall"},
        {"Ops a@x.cn", {}, "Ops a@x.cn"},
        {"\"Wall, Ops <a@x.cn>", {}, "\"Wall, Ops <a@x.cn>"},
        {"Ops <a@x.cn", {}, "<a@x.cn"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        QString error;
        // The optional keeps two outcomes apart: an empty text is a valid list with no items,
        // while a refused list has no value at all.
        const std::optional<QStringList> items =
            splitMailRecipients(QString::fromUtf8(c.text), &error);
        if (c.refused) {
            EXPECT_FALSE(items);
            EXPECT_TRUE(error.contains(QString::fromUtf8(c.refused))) << error.toStdString();
            continue;
        }
        // An assertion and not an expectation, because the next line dereferences the optional. A
        // failure here ends the whole test, so later cases do not run.
        ASSERT_TRUE(items) << error.toStdString();
        EXPECT_EQ(*items, c.items);
    }
}

TEST(MailSender, GivenSenderElseMadeFromUserAndHost) {
    const struct {
        const char* sender;
        const char* user;
        const char* host;
        const char* expected;
    } cases[] = {
        {"Alarm <al@x.cn>", "bob", "smtp.x.cn", "Alarm <al@x.cn>"},
        {"", "bob", "smtp.x.cn", "bob@x.cn"},
        {"", "bob", "mailhost", "bob@mailhost"},
        {"", "bob@y.cn", "smtp.x.cn", "bob@y.cn"},
        {"", "bob", "smtp.mail.x.cn", "bob@mail.x.cn"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(mailSender(QString::fromUtf8(c.sender), QString::fromUtf8(c.user),
                             QString::fromUtf8(c.host)),
                  QString::fromUtf8(c.expected));
    }
    // The display name, the angle brackets and surrounding blanks all go, leaving the form that
    // SMTP commands need.
    EXPECT_EQ(mailAddressOf(QStringLiteral("Alarm <al@x.cn>")), QStringLiteral("al@x.cn"));
    EXPECT_EQ(mailAddressOf(QStringLiteral(" al@x.cn ")), QStringLiteral("al@x.cn"));
}

TEST(MailMessageForm, ChineseSubjectAndBodyInGb2312) {
    MailMessage m;
    m.sender = QStringLiteral("al@x.cn");
    m.recipients = {QStringLiteral("a@x.cn"), QStringLiteral("b@x.cn")};
    m.subject = QStringLiteral("报警邮件通知");
    // The bare \n is deliberate input: the rendered body must hold \r\n in its place and end with
    // a line break of its own, as the last expectation spells out.
    m.body = QStringLiteral("报警主机(1) 告警\n第二行");
    const auto bytes = renderMailMessage(m);
    ASSERT_TRUE(bytes);
    const QByteArray text = *bytes;
    // The subject is one encoded word over its GB2312 bytes: six characters of two bytes make 12
    // bytes, or 16 Base64 characters.
    EXPECT_TRUE(text.contains(
        QByteArray("Subject: =?GB2312?B?" + gbk::encode(m.subject).toBase64() + "?=")));
    EXPECT_TRUE(text.contains("To: a@x.cn, b@x.cn\r\n"));
    // With no copies and no attachments, neither an empty Cc header nor a multipart wrapper may
    // appear.
    EXPECT_FALSE(text.contains("Cc:"));
    EXPECT_FALSE(text.contains("multipart"));
    // The first blank line ends the headers, and adding 4 steps over its \r\n\r\n. The Base64 text
    // may be folded over several lines, so the line breaks are taken out before decoding.
    QByteArray body = text.mid(text.indexOf("\r\n\r\n") + 4);
    EXPECT_EQ(QByteArray::fromBase64(body.replace("\r\n", "")),
              gbk::encode(QStringLiteral("报警主机(1) 告警\r\n第二行\r\n")));
}

TEST(MailMessageForm, DateHeaderHasAnRfc5322Zone) {
    // The zone is a sign and then hours and minutes, not a decimal fraction: -(5 * 3600 + 30 * 60)
    // is -19800 seconds and must read -0530. The half-hour and 45-minute cases catch lost minutes,
    // and the negative ones a sign applied to the hours alone.
    const struct {
        int offsetSeconds;
        const char* header;
    } cases[] = {
        {0, "Date: Mon, 03 Feb 2025 04:05:06 +0000\r\n"},
        {8 * 3600, "Date: Mon, 03 Feb 2025 04:05:06 +0800\r\n"},
        {-(5 * 3600 + 30 * 60), "Date: Mon, 03 Feb 2025 04:05:06 -0530\r\n"},
        {5 * 3600 + 45 * 60, "Date: Mon, 03 Feb 2025 04:05:06 +0545\r\n"},
        {-12 * 3600, "Date: Mon, 03 Feb 2025 04:05:06 -1200\r\n"},
    };
    MailMessage m;
    m.sender = QStringLiteral("al@x.cn");
    m.recipients = {QStringLiteral("a@x.cn")};
    for (const auto& c : cases) {
        // The clock time is the same in every case and just the offset differs, so the date part
        // of the header must not move with the zone.
        const QDateTime date(QDate(2025, 2, 3), QTime(4, 5, 6),
                             QTimeZone(c.offsetSeconds));
        const auto bytes = renderMailMessage(m, nullptr, date);
        ASSERT_TRUE(bytes);
        EXPECT_TRUE(bytes->contains(c.header)) << c.header << "\n" << bytes->left(300).toStdString();
    }
}

TEST(MailMessageForm, AttachmentsAreBase64AndAMissingOneFails) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("snap.jpg"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The explicit length matters: the first byte is zero, and a length taken from the C string
    // would be 0. Zero and 0xFF also show that the file is carried as bytes and not as text.
    f.write(QByteArray("\x00\xFF\x10jpeg", 7));
    // Closing flushes the bytes to disk before renderMailMessage reads the file by its path.
    f.close();
    MailMessage m;
    m.sender = QStringLiteral("al@x.cn");
    m.recipients = {QStringLiteral("a@x.cn")};
    m.attachments = {path};
    const auto bytes = renderMailMessage(m);
    ASSERT_TRUE(bytes);
    EXPECT_TRUE(bytes->contains("Content-Type: application/octet-stream; name=\"snap.jpg\""));
    EXPECT_TRUE(bytes->contains("Content-Disposition: attachment"));
    EXPECT_TRUE(bytes->contains(QByteArray("\x00\xFF\x10jpeg", 7).toBase64()));

    // This file was never created. Rendering must give no message at all, not one without its
    // attachment, and the error must name the file.
    m.attachments = {dir.filePath(QStringLiteral("gone.jpg"))};
    QString error;
    EXPECT_FALSE(renderMailMessage(m, &error));
    EXPECT_TRUE(error.contains(QStringLiteral("gone.jpg")));
}

TEST(MailMessageForm, DotStuffing) {
    // A line holding a single dot ends the data in SMTP, so a dot that starts a line is doubled
    // and the closing dot line is added last. Text that already ends in \r\n gets no second break,
    // while ".x" gets one first so that the closing dot stands on its own line.
    EXPECT_EQ(smtpDotStuff("a\r\n.b\r\n"), QByteArray("a\r\n..b\r\n.\r\n"));
    EXPECT_EQ(smtpDotStuff(".x"), QByteArray("..x\r\n.\r\n"));
}

// ---------------------------------------------------------------------------------------

TEST(SmtpSession, DeliversToEveryRecipientWithoutAuthentication) {
    SmtpPeer peer;
    ASSERT_TRUE(peer.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0));
    MailRequest r = requestFor(peer);
    // The line break separates recipients here, in place of the semicolon that requestFor uses.
    r.recipients = QStringLiteral("a@example.org\r\nb@example.org");
    r.copyRecipients = QStringLiteral("c@example.org");
    EXPECT_EQ(sendWhileServing(r, quickSettings()), 0);
    QStringList rcpts;
    for (const auto& c : peer.commands) {
        if (c.text.startsWith(QStringLiteral("RCPT")))
            rcpts.append(c.text);
    }
    // Copy recipients need their own RCPT command, since the Cc header alone delivers nothing. The
    // comparison also fixes the order: recipients first, then copies.
    EXPECT_EQ(rcpts, QStringList({"RCPT TO:<a@example.org>", "RCPT TO:<b@example.org>",
                                  "RCPT TO:<c@example.org>"}));
    EXPECT_TRUE(peer.sawCommandStarting(QStringLiteral("MAIL FROM:<alarm@example.org>")));
    EXPECT_FALSE(peer.sawCommandStarting(QStringLiteral("AUTH")));
    EXPECT_TRUE(peer.data.contains("Cc: c@example.org"));
    EXPECT_TRUE(peer.sawCommandStarting(QStringLiteral("QUIT")));
}

TEST(SmtpSession, NoPasswordOverPlainConnectionUnlessAllowed) {
    // The peer is not set to offer STARTTLS, so the connection stays plain. Without permission the
    // session must stop before MAIL as well as before AUTH: it may not carry on without the
    // log-in. A new peer for each pass keeps the recorded commands apart.
    for (bool allow : {false, true}) {
        SmtpPeer peer;
        ASSERT_TRUE(peer.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0));
        MailRequest r = requestFor(peer);
        r.userName = QStringLiteral("bob");
        r.password = QStringLiteral("secret");
        QString error;
        const int result = sendWhileServing(r, quickSettings(allow), &error);
        EXPECT_EQ(result, allow ? 0 : -1);
        EXPECT_EQ(peer.sawCommandStarting(QStringLiteral("AUTH")), allow);
        EXPECT_EQ(peer.sawCommandStarting(QStringLiteral("MAIL")), allow);
        // The error text may be shown or logged, so the password must not appear in it on either
        // path.
        EXPECT_FALSE(error.contains(QStringLiteral("secret")));
    }
}

TEST(SmtpSession, RefusedRecipientAndUnreachableHostGiveMinusOne) {
    SmtpPeer peer;
    ASSERT_TRUE(peer.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0));
    peer.rcptReply = 550;
    EXPECT_EQ(sendWhileServing(requestFor(peer), quickSettings()), -1);
    // With its recipients refused, the session must end before the message itself is sent.
    EXPECT_FALSE(peer.sawCommandStarting(QStringLiteral("DATA")));

    // A port nobody listens on: take one from a server and close it.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0));
    MailRequest r = requestFor(peer);
    // The port has to be read before close, as a closed server reports port 0.
    r.port = probe.serverPort();
    probe.close();
    EXPECT_EQ(sendWhileServing(r, quickSettings()), -1);
}

// A throwaway self-signed certificate for 127.0.0.1, made with the openssl command.
bool makeCertificate(const QTemporaryDir& dir, QSslKey* key, QSslCertificate* cert) {
    // A missing tool gives false, which the caller turns into a skipped test and not a failure.
    const QString openssl = QStandardPaths::findExecutable(QStringLiteral("openssl"));
    if (openssl.isEmpty())
        return false;
    const QString k = dir.filePath(QStringLiteral("k.pem"));
    const QString c = dir.filePath(QStringLiteral("c.pem"));
    QProcess p;
    // The option -nodes leaves the key without a passphrase, so QSslKey can read it directly. The
    // client connects to an IP address, and the subjectAltName entry is what lets the certificate
    // match it.
    p.start(openssl,
            {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1", "-subj",
             "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1", "-keyout", k, "-out", c});
    // This also covers an openssl that fails to start, runs past 30 seconds or rejects one of the
    // options.
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return false;
    QFile kf(k), cf(c);
    if (!kf.open(QIODevice::ReadOnly) || !cf.open(QIODevice::ReadOnly))
        return false;
    *key = QSslKey(kf.readAll(), QSsl::Rsa);
    *cert = QSslCertificate(cf.readAll());
    // Unreadable PEM text gives null objects, not an error, so both are tested. The outputs have
    // been written by then even when the result is false.
    return !key->isNull() && !cert->isNull();
}

TEST(SmtpSession, StartTlsBeforeAuthentication) {
    if (!QSslSocket::supportsSsl())
        GTEST_SKIP() << "no TLS backend";
    QTemporaryDir dir;
    SmtpPeer peer;
    if (!makeCertificate(dir, &peer.key, &peer.certificate))
        GTEST_SKIP() << "openssl cannot make a certificate here";
    peer.offerStartTls = true;
    ASSERT_TRUE(peer.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0));

    MailRequest r = requestFor(peer);
    r.userName = QStringLiteral("bob");
    r.password = QStringLiteral("secret");
    // sendSmtp is called directly so that the CA list can be given with the options; the second
    // half of the test goes through sendMail without it.
    SmtpOptions o;
    // The blocking client with the throwaway certificate trusted.
    o.host = r.host;
    o.port = r.port;
    o.userName = r.userName;
    o.password = r.password;
    o.timeoutMs = 5000;
    o.caCertificates = {peer.certificate};
    // The lambda refers to o on this stack. If the wait below fails, the future's destructor still
    // blocks until the worker ends, and it runs before o and the peer are destroyed.
    auto future = std::async(std::launch::async, [&] {
        return sendSmtp(o, QStringLiteral("al@x.cn"), {QStringLiteral("a@x.cn")},
                        "Subject: t\r\n\r\nx");
    });
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return future.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready; },
        15000));
    const SmtpResult result = future.get();
    EXPECT_TRUE(result.ok) << result.error.toStdString();
    EXPECT_TRUE(peer.sawCommandStarting(QStringLiteral("STARTTLS")));
    // STARTTLS itself must travel in the clear and AUTH after the switch; the two checks together
    // fix that order.
    EXPECT_TRUE(peer.encryptedWhen(QStringLiteral("AUTH")));
    EXPECT_FALSE(peer.encryptedWhen(QStringLiteral("STARTTLS")));

    // Without trusting the certificate the hand-shake fails and nothing is sent.
    SmtpPeer peer2;
    peer2.key = peer.key;
    peer2.certificate = peer.certificate;
    peer2.offerStartTls = true;
    ASSERT_TRUE(peer2.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0));
    r.port = peer2.serverPort();
    // Plain log-in is allowed here on purpose: even so, a failed hand-shake must end the send and
    // not fall back to logging in over the unencrypted connection.
    EXPECT_EQ(sendWhileServing(r, quickSettings(true)), -1);
    EXPECT_FALSE(peer2.sawCommandStarting(QStringLiteral("AUTH")));
}

// The address fields (sender, recipients, copies) against what would break a mail: a line
// break (extra SMTP commands), a comma or a quote in a display name (two addresses, a broken
// header), Chinese in a display name (encoded) or in an address (refused).
TEST(SmtpSession, AddressFieldsCannotAddCommandsOrSplitAddresses) {
    struct Value {
        const char* what;
        const char* item;         // the field's item, as the sender or as one list item
        const char* header;       // how the header writes it; null: the mail is refused
        const char* refusalName;  // the refusal's text name
    };
    // The name alone is encoded and the address stays readable ASCII. This array must outlive the
    // table below, which keeps a pointer into its data.
    const QByteArray chineseWord =
        "=?GB2312?B?" + gbk::encode(QStringLiteral("张三")).toBase64() + "?= <li@x.cn>";
    const Value values[] = {
        {"CR/LF", "Li\r\nRCPT TO:<evil@z.cn>\r\n <li@x.cn>", nullptr, "sMail_AddressControl"},
        {"comma", "Li, Lei <li@x.cn>", "\"Li, Lei\" <li@x.cn>", nullptr},
        {"quote", "Li \"Boss\" Lei <li@x.cn>", "\"Li \\\"Boss\\\" Lei\" <li@x.cn>", nullptr},
        {"Chinese name", "张三 <li@x.cn>", chineseWord.constData(), nullptr},
        {"Chinese address", "张三@x.cn", nullptr, "sMail_AddressNotAscii"},
    };
    enum Field { From, To, Cc };
    const struct {
        Field field;
        const char* header;
    } fields[] = {{From, "From: "}, {To, "To: "}, {Cc, "Cc: "}};
    // Every value goes through all three fields, since each field has its own path into the
    // headers and the envelope.
    for (const auto& f : fields) {
        for (const Value& v : values) {
            SCOPED_TRACE(std::string(f.header) + v.what);
            SmtpPeer peer;
            ASSERT_TRUE(peer.listen(QHostAddress::LocalHost, 0));
            MailRequest r = requestFor(peer);
            const QString item = QString::fromUtf8(v.item);
            // A list item is quoted whole, as the list's own form keeps blanks and commas.
            const QString listItem = u'"' + QString(item).replace(u'"', QStringLiteral("\"\"")) + u'"';
            if (f.field == From)
                r.sender = item;
            else if (f.field == To)
                r.recipients = listItem;
            else
                r.copyRecipients = listItem;
            QString error;
            const int result = sendWhileServing(r, quickSettings(), &error);
            if (!v.header) {
                EXPECT_EQ(result, -1);
                // The refusal must be worded for the plain item, without the list's quoting, and
                // so reads the same for all three fields.
                EXPECT_EQ(error, mailAddressRefusal(item));
                EXPECT_TRUE(peer.commands.isEmpty());  // nothing reached the server
                continue;
            }
            ASSERT_EQ(result, 0) << error.toStdString();
            const QByteArray headerLine = QByteArray(f.header) + v.header + "\r\n";
            // Adding 2 keeps the line break of the last header, so headerLine, which ends in \r\n,
            // can match there too. Cutting at the blank line keeps body text from satisfying the
            // check.
            const QByteArray head = peer.data.left(peer.data.indexOf("\r\n\r\n") + 2);
            EXPECT_TRUE(head.contains(headerLine)) << head.toStdString();
            // The envelope holds the bare address once, and nothing else from the item.
            int rcptLi = 0;
            for (const SmtpPeer::Command& c : peer.commands) {
                EXPECT_TRUE(isAsciiText(c.text)) << c.text.toStdString();
                if (c.text.startsWith(QStringLiteral("RCPT TO:")) && c.text.contains(QStringLiteral("li@x.cn")))
                    ++rcptLi;
            }
            // As a sender the address belongs in MAIL FROM, and the recipients are still the
            // example.org ones, hence 0. As a recipient or a copy it must appear exactly once.
            EXPECT_EQ(rcptLi, f.field == From ? 0 : 1);
            if (f.field == From) {
                EXPECT_TRUE(peer.sawCommandStarting(QStringLiteral("MAIL FROM:<li@x.cn>")));
            }
        }
    }
}

// What reaches the server for each way of writing the recipients: the bare addresses in the
// envelope, the names in the header; a list with a piece that is no address (a name alone, a
// tab that split an address, a lone "<") sends nothing and says which piece.
TEST(SmtpSession, RecipientsReachTheEnvelopeAsTheirAddresses) {
    const struct {
        const char* recipients;
        QStringList envelope;      // RCPT TO addresses; empty: the mail is refused
        const char* toHeader = nullptr;
    } cases[] = {
        {"Name <n@x.cn>", {"n@x.cn"}, "To: Name <n@x.cn>"},
        {"\"Wall, Ops\" <a@x.cn>; b@x.cn", {"a@x.cn", "b@x.cn"}, "To: \"Wall, Ops\" <a@x.cn>, b@x.cn"},
        {"Wall Ops <ops@x.cn> c@x.cn", {"ops@x.cn", "c@x.cn"}, "To: Wall Ops <ops@x.cn>, c@x.cn"},
        {"Name", {}},
        {"a@x.\tcn", {}},
        {"Wall\tOps <a@x.cn>", {}},
        {"a@x.cn\tb@x.cn", {}},
        {"<Name>", {}},
        {"a@", {}},
        {"@x.cn", {}},
        {"a@b@", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.recipients);
        SmtpPeer peer;
        ASSERT_TRUE(peer.listen(QHostAddress::LocalHost, 0));
        MailRequest r = requestFor(peer);
        r.recipients = QString::fromUtf8(c.recipients);
        QString error;
        const int result = sendWhileServing(r, quickSettings(), &error);
        QStringList envelope;
        for (const SmtpPeer::Command& command : peer.commands) {
            if (command.text.startsWith(QStringLiteral("RCPT TO:<")))
                envelope.append(command.text.mid(9).chopped(1));
        }
        // An empty envelope marks a refusal, and those cases have no toHeader. They must leave the
        // loop before the header is compared.
        if (c.envelope.isEmpty()) {
            EXPECT_EQ(result, -1);
            EXPECT_FALSE(error.isEmpty());
            EXPECT_TRUE(peer.commands.isEmpty());  // nothing reached the server
            continue;
        }
        ASSERT_EQ(result, 0) << error.toStdString();
        EXPECT_EQ(envelope, c.envelope);
        EXPECT_TRUE(peer.data.contains(QByteArray(QByteArray(c.toHeader) + "\r\n")))
            << peer.data.toStdString();
    }
}

// A picture whose folder and name hold blanks is attached whole.
TEST(SmtpSession, AnAttachmentPathWithBlanksIsTakenWhole) {
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("alarm pictures")));
    const QString path = dir.filePath(QStringLiteral("alarm pictures/shot 1.jpg"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("picture bytes");
    f.close();
    SmtpPeer peer;
    ASSERT_TRUE(peer.listen(QHostAddress::LocalHost, 0));
    MailRequest r = requestFor(peer);
    // Attachments are a list of paths and not one text to be split, so the blanks need no quoting.
    r.attachmentFiles = {path};
    QString error;
    ASSERT_EQ(sendWhileServing(r, quickSettings(), &error), 0) << error.toStdString();
    EXPECT_TRUE(peer.data.contains("filename=\"shot 1.jpg\""));
    EXPECT_TRUE(peer.data.contains(QByteArray("picture bytes").toBase64()));
}

// A server whose greeting trickles in a byte at a time, each byte well within the time-out:
// the reply as a whole is bounded, so the send ends with a failure instead of lasting for
// every byte.
TEST(SmtpSession, ATricklingServerIsBoundedAsAWhole) {
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    // Stays null until the client connects; the timer may fire before that, so its handler tests
    // for it.
    QTcpSocket* peer = nullptr;
    QObject::connect(&server, &QTcpServer::newConnection, [&] { peer = server.nextPendingConnection(); });
    // The hyphen after 220 marks a line with more to follow, so even complete lines never finish
    // the reply. Repeating these 10 bytes gives a greeting without end.
    const QByteArray endless = "220-slow\r\n";
    int sent = 0;
    QTimer trickle;
    QObject::connect(&trickle, &QTimer::timeout, [&] {
        if (peer)
            peer->write(endless.mid(sent++ % endless.size(), 1));
    });
    // One byte every 100 ms makes a line per second. The timer runs on this thread's event loop,
    // so it ticks while sendWhileServing waits.
    trickle.start(100);
    MailRequest r;
    r.host = QStringLiteral("127.0.0.1");
    r.port = server.serverPort();
    r.recipients = QStringLiteral("a@example.org");
    r.sender = QStringLiteral("alarm@example.org");
    MailSettings s = quickSettings();
    // Ten times the gap between bytes, so a time-out restarted by each byte would never run out.
    // Only a limit on the whole reply ends this send within the wait.
    s.timeoutMs = 1000;
    QString error;
    EXPECT_EQ(sendWhileServing(r, s, &error), -1);
    EXPECT_FALSE(error.isEmpty());
}

// A failed send is told in the operator's language, with the server's own reply when it gave
// one: a refusal at the greeting is no "no greeting".
TEST(SmtpSession, FailuresAreToldWithTheServersOwnReplyInTheOperatorsLanguage) {
    // Texts are compared whole, so they fix both the stage named and the server's words. A junk
    // greeting has no reply code, so it counts as no valid answer and its text is not quoted.
    const struct {
        const char* what;
        std::function<void(SmtpPeer&)> server;
        QString error;  // in the built-in language
    } cases[] = {
        {"greeting refused", [](SmtpPeer& p) { p.greeting = "554 go away\r\n"; },
         QStringLiteral("邮件服务器拒绝了连接：554 go away")},
        {"recipient refused", [](SmtpPeer& p) { p.rcptReply = 550; },
         QStringLiteral("邮件服务器拒绝了RCPT TO a@example.org：550 rcpt")},
        {"log-in refused", [](SmtpPeer& p) { p.authReply = "535 bad credentials\r\n"; },
         QStringLiteral("邮件服务器拒绝了登录：535 bad credentials")},
        {"junk greeting", [](SmtpPeer& p) { p.greeting = "hello there\r\n"; },
         QStringLiteral("邮件服务器没有及时给出有效应答（连接）")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SmtpPeer peer;
        ASSERT_TRUE(peer.listen(QHostAddress::LocalHost, 0));
        // The peer is changed before the event loop runs again, so the new replies are in place
        // before any client is served.
        c.server(peer);
        MailRequest r = requestFor(peer);
        // The log-in case needs credentials, and quickSettings(true) below lets them go over the
        // plain connection; otherwise the send would stop before the server could refuse them.
        r.userName = QStringLiteral("u");
        r.password = QStringLiteral("p");
        QString error;
        EXPECT_EQ(sendWhileServing(r, quickSettings(true), &error), -1);
        EXPECT_EQ(error, c.error);
    }
}

TEST(SmtpSession, AsyncResultArrivesOnTheReceiversThread) {
    SmtpPeer peer;
    ASSERT_TRUE(peer.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0));
    QObject receiver;
    // The value 1 means no result yet, as the sender reports 0 or -1 in these tests.
    int result = 1;
    Qt::HANDLE thread = nullptr;
    sendMailAsync(requestFor(peer), quickSettings(), &receiver, [&](int r, const QString&) {
        result = r;
        thread = QThread::currentThreadId();
    });
    // This wait does two jobs: its event loop serves the peer, and it delivers the callback queued
    // for the receiver, which lives on this thread. The callback's writes and the reads here
    // therefore need no lock.
    ASSERT_TRUE(QTest::qWaitFor([&] { return result != 1; }, 15000));
    EXPECT_EQ(result, 0);
    EXPECT_EQ(thread, QThread::currentThreadId());
}

}  // namespace
}  // namespace vx
