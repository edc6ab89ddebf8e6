#include "backup/backup_texts.h"
#include "backup/data_sync2_form.h"
#include "backup/data_sync_form.h"
#include "backup/http_sync.h"
#include "backup/sync_auth.h"
#include "foundation/ui/prompt.h"
#include "foundation/users/user_mgr.h"
#include "backup/tcp_sync.h"
#include "backup/tcp_sync_exchange.h"
#include "shipped_languages.h"
#include "testsupport/event_wait.h"
#include "testsupport/free_port.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include "foundation/device/manual_clock.h"

#include <gtest/gtest.h>
#include <QDateTime>
#include <QLocale>

#include <atomic>
#include <memory>
#include <chrono>
#include <functional>
#include <optional>
#include <thread>
#include <vector>

namespace vx::backup {
namespace {

const QString kSecret = QStringLiteral("s3cret");

struct FetchOutcome {
    bool done = false;
    bool ok = false;
    QString error;
};

class TcpSyncTest : public ::testing::Test {
protected:
    void SetUp() override {
        offered_ = dir_.filePath(QStringLiteral("syncdata.dat"));
        target_ = dir_.filePath(QStringLiteral("fetched.dat"));
        QFile f(offered_);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(100000, 'p'));
    }
    void startServer(const QString& secret = kSecret) {
        server_.bindIP = QStringLiteral("127.0.0.1");
        server_.port = 0;
        server_.secret = secret;
        server_.onGetFile = [this] { return offered_; };
        server_.onLog = [this](const QString& l) { serverLog_ << l; };
        ASSERT_TRUE(server_.setActive(true));
    }
    FetchOutcome fetch(quint16 port, const QString& secret = kSecret) {
        TcpSyncClient client;
        client.host = QStringLiteral("127.0.0.1");
        client.port = port;
        client.secret = secret;
        client.timeoutMs = 3000;
        FetchOutcome out;
        QObject::connect(&client, &TcpSyncClient::finished, [&](bool ok, const QString& e) {
            out = {true, ok, e};
        });
        EXPECT_TRUE(client.fetchFile(target_));
        test::pumpUntil([&] { return out.done; }, 8000);
        return out;
    }

    QTemporaryDir dir_;
    QString offered_, target_;
    TcpSyncServer server_;
    QStringList serverLog_;
};

// The sync logs stamp their lines alike in both languages, whatever the machine's locale (a
// Chinese console once wrote "[18 Dec 2026 07:23:36 +0545]").
TEST(SyncLog, TheStampIsTheSameInEveryLanguageAndLocale) {
    const QDateTime at(QDate(2026, 12, 18), QTime(7, 23, 36));
    const QLocale before;
    for (const QLocale& machine : {QLocale(QLocale::English, QLocale::Nepal),
                                   QLocale(QLocale::Chinese, QLocale::China),
                                   QLocale(QLocale::German, QLocale::Germany)}) {
        QLocale::setDefault(machine);
        EXPECT_EQ(syncLogLine(QStringLiteral("x"), at), QStringLiteral("[2026/12/18 07:23:36]:x"))
            << machine.name().toStdString();
    }
    QLocale::setDefault(before);
}

TEST_F(TcpSyncTest, FetchesTheOfferedPackageWithTheSharedSecret) {
    startServer();
    const FetchOutcome out = fetch(server_.serverPort());
    ASSERT_TRUE(out.ok) << out.error.toStdString();
    QFile f(target_);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray(100000, 'p'));
    EXPECT_TRUE(test::pumpUntil(
        [&] { return serverLog_.join(u'\n').contains(u"127.0.0.1: 传输数据文件成功"); }));
    EXPECT_FALSE(serverLog_.join(u'\n').contains(u"%s")) << serverLog_.join(u'\n').toStdString();
}

TEST_F(TcpSyncTest, ALargePackageArrivesWholeWithProgressOnTheOwnersThread) {
    // Tens of megabytes of varied bytes, so a piece lost, doubled or moved shows.
    QByteArray package(40 * 1024 * 1024 + 12345, Qt::Uninitialized);
    quint64 x = 0x9E3779B97F4A7C15ull;
    for (qsizetype i = 0; i < package.size(); ++i) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        package[i] = char(x);
    }
    {
        QFile f(offered_);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(f.write(package), package.size());
    }
    startServer();
    TcpSyncClient client;
    client.port = server_.serverPort();
    client.secret = kSecret;
    client.timeoutMs = 20000;
    FetchOutcome out;
    QThread* finishedOn = nullptr;
    std::vector<std::pair<qint64, qint64>> steps;
    bool progressElsewhere = false;
    QObject::connect(&client, &TcpSyncClient::finished, [&](bool ok, const QString& e) {
        finishedOn = QThread::currentThread();
        out = {true, ok, e};
    });
    QObject::connect(&client, &TcpSyncClient::progress, [&](qint64 got, qint64 total) {
        progressElsewhere |= QThread::currentThread() != QCoreApplication::instance()->thread();
        steps.emplace_back(got, total);
    });
    ASSERT_TRUE(client.fetchFile(target_));
    EXPECT_TRUE(client.isBusy());
    EXPECT_FALSE(client.fetchFile(target_));  // one at a time
    ASSERT_TRUE(test::pumpUntil([&] { return out.done; }, 120000));
    ASSERT_TRUE(out.ok) << out.error.toStdString();
    EXPECT_FALSE(client.isBusy());
    EXPECT_EQ(finishedOn, QCoreApplication::instance()->thread());
    EXPECT_FALSE(progressElsewhere);
    ASSERT_FALSE(steps.empty());
    EXPECT_EQ(steps.back(), std::make_pair(package.size(), package.size()));
    for (size_t i = 1; i < steps.size(); ++i)
        EXPECT_LE(steps[i - 1].first, steps[i].first);
    QFile f(target_);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray got = f.readAll();
    EXPECT_EQ(got.size(), package.size());
    EXPECT_TRUE(got == package) << "the fetched file differs";
}

TEST_F(TcpSyncTest, RefusesWithoutTheSameSecret) {
    startServer();
    FetchOutcome out = fetch(server_.serverPort(), QStringLiteral("other"));
    EXPECT_FALSE(out.ok);
    EXPECT_FALSE(QFile::exists(target_));
    out = fetch(server_.serverPort(), QString());
    EXPECT_FALSE(out.ok);
    // A server without a secret does not open.
    TcpSyncServer open;
    open.port = 0;
    EXPECT_FALSE(open.setActive(true));
}

// A peer that speaks the words by hand.
class LinePeer {
public:
    explicit LinePeer(quint16 port, const char* from = nullptr) {
        if (from)
            socket.bind(QHostAddress(QString::fromLatin1(from)), 0);
        socket.connectToHost(QStringLiteral("127.0.0.1"), port);
        socket.waitForConnected(3000);
    }
    void send(const QByteArray& line) {
        socket.write(line + "\r\n");
        socket.flush();
    }
    QByteArray line() {
        test::pumpUntil([&] { return socket.canReadLine(); }, 2000);
        return socket.canReadLine() ? socket.readLine().trimmed() : QByteArray("<none>");
    }
    QTcpSocket socket;
};

TEST_F(TcpSyncTest, ServerWordsFirstWithoutCaseLaterExact) {
    startServer();
    LinePeer peer(server_.serverPort());
    peer.send("hello");
    peer.send("SyncData");
    EXPECT_EQ(peer.line(), "file");
    const QByteArray nonce = makeNonce();
    peer.send("-auth:" + nonce);
    const QByteArray challenge = peer.line();
    ASSERT_TRUE(challenge.startsWith("challenge:")) << challenge.constData();
    const QByteArray serverNonce = challenge.mid(10);
    peer.send("-proof:" + syncMac(kSecret, "client", nonce, serverNonce));
    EXPECT_EQ(peer.line(), "proof:" + syncMac(kSecret, "server", nonce, serverNonce));
    peer.send("-FILENAME");  // not served: the pass ends, the connection stays
    peer.send("syncdata");
    EXPECT_EQ(peer.line(), "file");
    // A wrong proof is refused and ends the connection.
    peer.send("-auth:" + nonce);
    peer.line();
    peer.send("-proof:00");
    EXPECT_EQ(peer.line(), "denied");
    EXPECT_TRUE(test::pumpUntil([&] { return peer.socket.state() == QAbstractSocket::UnconnectedState; }));
}

// A caller must prove the secret before the service gives it anything computed from the
// secret: a stranger once got the service's proof over its own nonce for "-auth:" alone and
// tested 200,000 guesses a second against it. Each case is what a caller sends in one pass
// and what it must (not) get back.
TEST_F(TcpSyncTest, TheCallerProvesTheSecretFirst) {
    startServer();
    enum class Sends { AuthThenGuess, AuthThenRightProof, ProofWithoutChallenge, ReplayedProof,
                       ProofForAnotherChallenge, OlderClientsProof };
    const struct {
        const char* what;
        Sends sends;
        bool served;  // the file name follows
    } cases[] = {
        {"a guess at the proof", Sends::AuthThenGuess, false},
        {"the right proof", Sends::AuthThenRightProof, true},
        {"a proof before any challenge", Sends::ProofWithoutChallenge, false},
        {"a proof seen on the wire, sent again", Sends::ReplayedProof, false},
        {"a proof made for another connection's challenge", Sends::ProofForAnotherChallenge, false},
        {"an older client's proof after reading no server proof", Sends::OlderClientsProof, false},
    };
    QByteArray seenProof, seenNonce;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LinePeer peer(server_.serverPort());
        peer.send("syncdata");
        ASSERT_EQ(peer.line(), "file");
        const QByteArray nonce = c.sends == Sends::ReplayedProof && !seenNonce.isEmpty() ? seenNonce
                                                                                          : makeNonce();
        if (c.sends == Sends::ProofWithoutChallenge) {
            peer.send("-proof:" + syncMac(kSecret, "client", nonce, nonce));
            peer.send("-filename");
            EXPECT_EQ(peer.line(), "<none>");
            continue;
        }
        peer.send("-auth:" + nonce);
        const QByteArray answer = peer.line();
        // Only a fresh random nonce comes back: nothing a guess could be tested against.
        ASSERT_TRUE(answer.startsWith("challenge:")) << answer.constData();
        const QByteArray serverNonce = answer.mid(10);
        EXPECT_TRUE(isNonceText(serverNonce));
        EXPECT_NE(serverNonce, nonce);
        QByteArray proof;
        switch (c.sends) {
        case Sends::AuthThenGuess:
            proof = syncMac(QStringLiteral("guess"), "client", nonce, serverNonce);
            break;
        case Sends::AuthThenRightProof:
            proof = syncMac(kSecret, "client", nonce, serverNonce);
            seenProof = proof;
            seenNonce = nonce;
            break;
        case Sends::ReplayedProof:
            proof = seenProof;
            break;
        case Sends::ProofForAnotherChallenge: {
            LinePeer other(server_.serverPort());
            other.send("syncdata");
            other.line();
            other.send("-auth:" + nonce);
            proof = syncMac(kSecret, "client", nonce, other.line().mid(10));
            break;
        }
        case Sends::OlderClientsProof:
            proof = syncMac(kSecret, "server", nonce, serverNonce);
            break;
        case Sends::ProofWithoutChallenge:
            break;
        }
        peer.send("-proof:" + proof);
        peer.send("-filename");
        const QByteArray reply = peer.line();
        if (c.served) {
            EXPECT_EQ(reply, "proof:" + syncMac(kSecret, "server", nonce, serverNonce));
            EXPECT_EQ(peer.line(), "filename:syncdata.dat");
        } else {
            EXPECT_EQ(reply, "denied");
            EXPECT_TRUE(test::pumpUntil(
                [&] { return peer.socket.state() == QAbstractSocket::UnconnectedState; }));
        }
    }
    ASSERT_FALSE(seenProof.isEmpty());
}

// The sync's Chinese sentences end with the Chinese full stop (they once ended with "."), and
// the files they name are written as on this system ("Config\\UserData.vdt" once), built in
// and in the shipped language file alike.
TEST(SyncTexts, ChineseSentencesEndWithTheChineseStopAndFilesAreNamedWithSlashes) {
    const auto check = [](const char* name, const QString& t) {
        EXPECT_FALSE(t.endsWith(u'.') && !t.endsWith(QStringLiteral("..."))) << name << ": " << t.toStdString();
        EXPECT_FALSE(t.contains(QStringLiteral(". "))) << name << ": " << t.toStdString();
        EXPECT_FALSE(t.contains(u'\\')) << name << ": " << t.toStdString();
    };
    for (const BackupText& t : backupTexts())
        if (QByteArray(t.name).startsWith("SSync"))
            check(t.name, QString::fromUtf16(t.chinese));
    inEachShippedLanguage([&](bool english) {
        if (english)
            return;
        for (const BackupText& t : backupTexts())
            if (QByteArray(t.name).startsWith("SSync"))
                check(t.name, text(t.name));
    });
}

// Wrong proofs from one address hold that address off, longer each time, and the log names
// them; another address fetches meanwhile, and the held one is served once its wait passed.
TEST_F(TcpSyncTest, RepeatedWrongProofsHoldTheirAddressOffAndAreLogged) {
    vx::test::ManualClock clock;
    net::FailureThrottle::Limits limits;
    limits.freeFailures = 2;
    limits.firstDelayMs = 30000;
    server_.throttle = std::make_shared<net::FailureThrottle>(limits, clock);
    server_.maxLogLinesPerPeer = 100;  // every line of the guesser is looked for below
    server_.maxLogLinesPerBatch = 1000;
    startServer();
    const auto guess = [this]() -> QByteArray {
        LinePeer guesser(server_.serverPort(), "127.0.95.66");
        guesser.send("syncdata");
        guesser.line();
        const QByteArray nonce = makeNonce();
        guesser.send("-auth:" + nonce);
        const QByteArray answer = guesser.line();
        if (answer.startsWith("challenge:")) {
            guesser.send("-proof:" + syncMac(QStringLiteral("guess"), "client", nonce, answer.mid(10)));
            return guesser.line();
        }
        test::pumpUntil([&] { return guesser.socket.state() == QAbstractSocket::UnconnectedState; });
        return answer + QByteArray(guesser.socket.state() == QAbstractSocket::UnconnectedState ? " closed" : "");
    };
    EXPECT_EQ(guess(), "denied");
    EXPECT_EQ(guess(), "denied");
    EXPECT_EQ(guess(), "denied");
    EXPECT_EQ(guess(), "wait:30 closed");
    // Another console fetches meanwhile.
    EXPECT_TRUE(fetch(server_.serverPort()).ok);
    clock.advance(30000);
    EXPECT_EQ(guess(), "denied");
    EXPECT_EQ(guess(), "wait:60 closed");
    // Challenges taken on several connections at once: once the wrong proofs hold the
    // address off, the proofs still to come, the right one too, are not checked.
    clock.advance(60000);
    std::vector<std::unique_ptr<LinePeer>> parallel;
    std::vector<QByteArray> nonces, challenges;
    for (int i = 0; i < 4; ++i) {
        parallel.push_back(std::make_unique<LinePeer>(server_.serverPort(), "127.0.95.66"));
        parallel.back()->send("syncdata");
        parallel.back()->line();
        nonces.push_back(makeNonce());
        parallel.back()->send("-auth:" + nonces.back());
        challenges.push_back(parallel.back()->line());
        ASSERT_TRUE(challenges.back().startsWith("challenge:")) << challenges.back().constData();
    }
    QList<QByteArray> replies;
    for (int i = 0; i < 4; ++i) {
        const QString secret = i == 3 ? kSecret : QStringLiteral("guess");
        parallel[i]->send("-proof:" + syncMac(secret, "client", nonces[i], challenges[i].mid(10)));
        replies << parallel[i]->line();
    }
    EXPECT_EQ(replies, (QList<QByteArray>{"denied", "wait:120", "wait:120", "wait:120"}));
    EXPECT_TRUE(test::pumpUntil([&] {
        return serverLog_.join(u'\n').count(textf("SSyncAuthFailed", {QStringLiteral("127.0.95.66")})) == 5;
    })) << serverLog_.join(u'\n').toStdString();
    EXPECT_TRUE(serverLog_.join(u'\n').contains(
        textf("SSyncHeld", {QStringLiteral("127.0.95.66"), QStringLiteral("30")})));
    EXPECT_TRUE(serverLog_.join(u'\n').contains(
        textf("SSyncHeld", {QStringLiteral("127.0.95.66"), QStringLiteral("60")})));
}

// The sync's throttle counts the wrong proofs of all addresses together: once too many came
// within a minute, a caller that never synced waits too, and the log says it waits for
// everyone's wrong secrets (it once blamed the caller's own "too many wrong sync secrets").
// A console that synced before is not held by the guesses of others.
TEST_F(TcpSyncTest, ACallerHeldForEveryonesWrongSecretsIsToldSo) {
    vx::test::ManualClock clock;
    net::FailureThrottle::Limits limits;
    limits.freeFailures = 100;  // no address waits for its own few
    limits.maxFailuresPerMinute = 4;
    server_.throttle = std::make_shared<net::FailureThrottle>(limits, clock);
    startServer();
    ASSERT_TRUE(fetch(server_.serverPort()).ok);  // 127.0.0.1 synced once
    const auto attempt = [this](const char* from, const QString& secret) -> QByteArray {
        LinePeer peer(server_.serverPort(), from);
        peer.send("syncdata");
        peer.line();
        const QByteArray nonce = makeNonce();
        peer.send("-auth:" + nonce);
        const QByteArray answer = peer.line();
        if (!answer.startsWith("challenge:"))
            return answer;
        peer.send("-proof:" + syncMac(secret, "client", nonce, answer.mid(10)));
        return peer.line();
    };
    const char* guessers[] = {"127.0.95.21", "127.0.95.22", "127.0.95.23", "127.0.95.24"};
    for (const char* g : guessers)
        EXPECT_EQ(attempt(g, QStringLiteral("guess")), "denied") << g;
    clock.advance(1000);
    // A new caller with the right secret waits out the minute; the log says why.
    EXPECT_EQ(attempt("127.0.95.99", kSecret), "wait:59");
    // So does a guesser that sent only one wrong secret itself.
    EXPECT_EQ(attempt("127.0.95.21", QStringLiteral("guess")), "wait:59");
    EXPECT_TRUE(fetch(server_.serverPort()).ok);
    const QString newcomer = QStringLiteral("127.0.95.99");
    ASSERT_TRUE(test::pumpUntil([&] {
        return serverLog_.join(u'\n').contains(textf("SSyncHeldAll", {newcomer, QStringLiteral("59")}));
    })) << serverLog_.join(u'\n').toStdString();
    EXPECT_FALSE(serverLog_.join(u'\n').contains(textf("SSyncHeld", {newcomer, QStringLiteral("59")})));
    // Once the minute is over, the new caller fetches.
    clock.advance(59000);
    EXPECT_NE(attempt("127.0.95.99", kSecret), "wait:59");
}

// "Bind IP" names the address the service opens on; a mistyped one opens nothing (it once
// opened the service on every address, the log reading "Listening on :25323").
TEST_F(TcpSyncTest, AMistypedBindAddressOpensNothingAndSaysWhy) {
    const struct {
        const char* bind;
        bool opens;
    } cases[] = {
        {"abc", false},
        {"127.0.0.1.5", false},
        {"localhost", false},
        {"127.0.0.1 ", true},
        {"127.0.0.1", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bind);
        TcpSyncServer server;
        QStringList log;
        server.bindIP = QString::fromLatin1(c.bind);
        server.port = 0;
        server.secret = kSecret;
        server.onGetFile = [this] { return offered_; };
        server.onLog = [&log](const QString& l) { log << l; };
        EXPECT_EQ(server.setActive(true), c.opens);
        EXPECT_EQ(server.isActive(), c.opens);
        const bool told = log.join(u'\n').contains(
            textf("SSyncBadBindIP", {QString::fromLatin1(c.bind).trimmed()}));
        EXPECT_EQ(told, !c.opens) << log.join(u'\n').toStdString();
    }
}

// Both syncs take the same secret and, in the console, one record of wrong secrets: an
// address held off after wrong proofs over TCP is held off over HTTP too, whatever it sends.
TEST_F(TcpSyncTest, WrongProofsOverTcpHoldTheAddressOffOverHttpToo) {
    vx::test::ManualClock clock;
    net::FailureThrottle::Limits limits;
    limits.freeFailures = 2;
    limits.firstDelayMs = 30000;
    auto shared = std::make_shared<net::FailureThrottle>(limits, clock);
    server_.throttle = shared;
    startServer();
    HttpSyncServer http;
    http.secret = kSecret;
    http.packagePath = offered_;
    http.throttle = shared;
    ASSERT_TRUE(http.listen(QStringLiteral("127.0.0.1"), 0));
    for (int i = 0; i < 3; ++i) {
        LinePeer guesser(server_.serverPort(), "127.0.95.66");
        guesser.send("syncdata");
        guesser.line();
        const QByteArray nonce = makeNonce();
        guesser.send("-auth:" + nonce);
        const QByteArray challenge = guesser.line();
        ASSERT_TRUE(challenge.startsWith("challenge:")) << challenge.constData();
        guesser.send("-proof:" + syncMac(QStringLiteral("guess"), "client", nonce, challenge.mid(10)));
        EXPECT_EQ(guesser.line(), "denied");
    }
    // Over HTTP, with the right secret: held, not checked.
    QTcpSocket s;
    s.bind(QHostAddress(QStringLiteral("127.0.95.66")), 0);
    s.connectToHost(QStringLiteral("127.0.0.1"), http.serverPort());
    ASSERT_TRUE(s.waitForConnected(3000));
    const QByteArray time = QByteArray::number(QDateTime::currentSecsSinceEpoch());
    const QByteArray nonce = makeNonce();
    s.write("GET /syncfile?file=x HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Sync-Time: " + time +
            "\r\nX-Sync-Nonce: " + nonce + "\r\nX-Sync-Auth: " +
            syncMac(kSecret, "get", time, nonce) + "\r\n\r\n");
    QByteArray answer;
    test::pumpUntil([&] {
        s.waitForReadyRead(10);
        answer += s.readAll();
        return answer.contains("\r\n\r\n");
    }, 5000);
    EXPECT_TRUE(answer.startsWith("HTTP/1.1 429 Too Many Requests\r\n")) << answer.constData();
    EXPECT_TRUE(answer.contains("Retry-After: 30\r\n")) << answer.constData();
}

// A server that answers every client word from a script, computing proofs with the secret
// where the script says so.
class ScriptedServer {
public:
    std::function<QByteArray(const QByteArray& line)> answer;
    // Whether the peer closes the connection once it answered the line (none: it never does).
    std::function<bool(const QByteArray& line)> closeAfter;
    ScriptedServer() {
        server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server, &QTcpServer::newConnection, [this] {
            QTcpSocket* s = server.nextPendingConnection();
            QObject::connect(s, &QTcpSocket::readyRead, [this, s] {
                while (s->canReadLine()) {
                    const QByteArray line = s->readLine().trimmed();
                    const QByteArray reply = answer(line);
                    if (!reply.isNull())
                        s->write(reply);
                    if (closeAfter && closeAfter(line)) {
                        s->disconnectFromHost();
                        return;
                    }
                }
            });
        });
    }
    QTcpServer server;
};

// The answers of an older console's service, which proves the secret first, handing out
// `data` with the name and size lines given and a right or a wrong digest.
std::function<QByteArray(const QByteArray&)> olderService(QByteArray name, QByteArray size,
                                                         QByteArray data, bool goodDigest) {
    auto clientNonce = std::make_shared<QByteArray>();
    const QByteArray serverNonce = makeNonce();
    return [=](const QByteArray& line) -> QByteArray {
        if (line == "syncdata")
            return "file\r\n";
        if (line.startsWith("-auth:")) {
            *clientNonce = line.mid(6);
            return "auth:" + serverNonce + ':' + syncMac(kSecret, "server", *clientNonce, serverNonce) + "\r\n";
        }
        if (line == "-filename")
            return name + "\r\n";
        if (line == "-size")
            return size + "\r\n";
        if (line == "-ready")
            return data;
        if (line == "-digest")
            return "digest:" +
                   (goodDigest ? syncMac(kSecret, "data", *clientNonce, serverNonce, data) : QByteArray(64, '0')) +
                   "\r\n";
        return QByteArray();
    };
}

// The client of this version fetches from this version's service and from an older
// console's (which proves the secret first); a client of an older console stops at this
// service's challenge, and the service's log says so.
TEST_F(TcpSyncTest, PeersOfThisAndOlderVersions) {
    startServer();
    EXPECT_TRUE(fetch(server_.serverPort()).ok);

    ScriptedServer older;
    const QByteArray data = "older package";
    older.answer = olderService("filename:syncdata.dat", QByteArray::number(data.size()), data, true);
    const FetchOutcome fromOlder = fetch(older.server.serverPort());
    ASSERT_TRUE(fromOlder.ok) << fromOlder.error.toStdString();
    QFile f(target_);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), data);
    f.close();

    // An older client reads "auth:<nonce>:<proof>", finds a challenge and leaves.
    {
        LinePeer olderClient(server_.serverPort());
        olderClient.send("syncdata");
        olderClient.line();
        olderClient.send("-auth:" + makeNonce());
        EXPECT_EQ(olderClient.line().split(':').size(), 2);
        olderClient.socket.disconnectFromHost();
    }
    EXPECT_TRUE(test::pumpUntil([&] {
        return serverLog_.join(u'\n').contains(textf("SSyncNoProof", {QStringLiteral("127.0.0.1")}));
    })) << serverLog_.join(u'\n').toStdString();
}

// What a service of this version answers a client that does not hold the secret, or that it
// holds off, is told in the operator's words.
TEST_F(TcpSyncTest, TheClientTellsARefusedSecretAndAWait) {
    const struct {
        const char* what;
        std::function<QByteArray(const QByteArray& clientNonce, const QByteArray& serverNonce)> afterAuth;
        QByteArray afterProof;
        QString told;
    } cases[] = {
        {"refused proof", [](const QByteArray&, const QByteArray& n) -> QByteArray { return "challenge:" + n; }, "denied",
         text("SSyncSecretDenied")},
        {"held off", [](const QByteArray&, const QByteArray&) { return QByteArray("wait:45"); }, {},
         textf("SSyncPeerHeld", {QStringLiteral("45")})},
        {"a challenge without a nonce", [](const QByteArray&, const QByteArray&) { return QByteArray("challenge:xyz"); },
         {}, textf("SSyncPeerRefused", {QStringLiteral("challenge:xyz")})},
        {"a server proof made without the secret",
         [](const QByteArray&, const QByteArray& n) -> QByteArray { return "challenge:" + n; },
         "proof:" + QByteArray(64, '0'), text("SSyncPeerNoProof")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedServer peer;
        const QByteArray serverNonce = makeNonce();
        peer.answer = [&](const QByteArray& line) -> QByteArray {
            if (line == "syncdata")
                return "file\r\n";
            if (line.startsWith("-auth:"))
                return c.afterAuth(line.mid(6), serverNonce) + "\r\n";
            if (line.startsWith("-proof:") && !c.afterProof.isEmpty())
                return c.afterProof + "\r\n";
            return QByteArray();
        };
        const FetchOutcome out = fetch(peer.server.serverPort());
        ASSERT_TRUE(out.done);
        EXPECT_FALSE(out.ok);
        EXPECT_EQ(out.error, c.told);
        EXPECT_FALSE(QFile::exists(target_));
    }
}

TEST_F(TcpSyncTest, ClientRefusesHostileAnswers) {
    struct Case {
        const char* what;
        QByteArray name, size, data;
        bool goodDigest;
        QString told;  // in the operator's language
    };
    const Case cases[] = {
        {"name with folder", "filename:../x.dat", "3", "abc", true,
         textf("SSyncBadName", {QStringLiteral("../x.dat")})},
        {"name with backslash", "filename:..\\x.dat", "3", "abc", true,
         textf("SSyncBadName", {QStringLiteral("..\\\\x.dat")})},
        {"size no number", "filename:syncdata.dat", "abc", "", true,
         textf("SSyncBadSize", {QStringLiteral("abc")})},
        {"size 0", "filename:syncdata.dat", "0", "", true, textf("SSyncBadSize", {QStringLiteral("0")})},
        {"huge size", "filename:syncdata.dat", "99999999999", "", true,
         textf("SSyncBadSize", {QStringLiteral("99999999999")})},
        {"bad digest", "filename:syncdata.dat", "3", "abc", false, text("SSyncDigestMismatch")},
    };
    for (const Case& c : cases) {
        ScriptedServer peer;
        peer.answer = olderService(c.name, c.size, c.data, c.goodDigest);
        const FetchOutcome out = fetch(peer.server.serverPort());
        EXPECT_TRUE(out.done) << c.what;
        EXPECT_FALSE(out.ok) << c.what;
        EXPECT_FALSE(QFile::exists(target_)) << c.what;
        EXPECT_FALSE(QFile::exists(dir_.filePath(QStringLiteral("../x.dat")))) << c.what;
        EXPECT_EQ(out.error, c.told) << c.what;
    }
}

// A connection that cannot be made or that the peer ends early is told in the operator's
// language, never in the network's own words; those follow as detail in the log.
TEST_F(TcpSyncTest, AConnectionThatFailsIsToldInTheOperatorsLanguage) {
    const struct {
        const char* what;
        const char* closeAfter;  // the line after which the peer closes; none: nothing listens
        const char* reason;
    } cases[] = {
        {"connection refused", nullptr, "SSyncNoConnection"},
        {"closed without an answer", "syncdata", "SSyncNoAnswer"},
        {"package broken off", "-ready", "SSyncAnswerCut"},
    };
    inEachShippedLanguage([&](bool) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.what);
            std::optional<ScriptedServer> peer;
            quint16 port = 0;
            QByteArray clientNonce, serverNonce = makeNonce();
            if (c.closeAfter) {
                peer.emplace();
                peer->answer = [&](const QByteArray& line) -> QByteArray {
                    if (line.startsWith("-auth:")) {
                        clientNonce = line.mid(6);
                        return "auth:" + serverNonce + ':' +
                               syncMac(kSecret, "server", clientNonce, serverNonce) + "\r\n";
                    }
                    if (line == "-filename")
                        return "filename:syncdata.dat\r\n";
                    if (line == "-size")
                        return "10\r\n";
                    if (line == "-ready")
                        return "abc";  // 3 of the 10 bytes
                    return line == "syncdata" && QByteArray(c.closeAfter) != line ? "file\r\n"
                                                                                 : QByteArray();
                };
                peer->closeAfter = [&c](const QByteArray& line) { return line == c.closeAfter; };
                port = peer->server.serverPort();
            } else {
                port = test::freeTcpPort();
                ASSERT_NE(port, 0);
            }
            TcpSyncClient client;
            client.host = QStringLiteral("127.0.0.1");
            client.port = port;
            client.secret = kSecret;
            client.timeoutMs = 8000;
            QStringList told;  // the reason, then the log lines
            client.onLog = [&told](const QString& line) { told << line; };
            std::optional<bool> ok;
            QObject::connect(&client, &TcpSyncClient::finished, [&](bool o, const QString& e) {
                ok = o;
                told.prepend(e);
            });
            ASSERT_TRUE(client.fetchFile(target_));
            ASSERT_TRUE(test::pumpUntil([&] { return ok.has_value(); }, 6000));
            test::pumpUntil([] { return false; }, 50);  // the detail that follows
            EXPECT_FALSE(*ok);
            EXPECT_FALSE(QFile::exists(target_));
            EXPECT_EQ(told.value(0).toStdString(), text(c.reason).toStdString());
            // The detail names the peer and follows the reason.
            EXPECT_TRUE(told.size() > 1 && told.last().contains(QStringLiteral("127.0.0.1:%1").arg(port)))
                << told.join(u'|').toStdString();
        }
    });
}

// A peer's unreadable answer is told with its bytes escaped and cut, never as they came.
TEST_F(TcpSyncTest, APeersBadAnswerIsToldEscapedAndCut) {
    struct Case {
        const char* what;
        QByteArray file, name, size;  // the peer's answers to "syncdata", "-filename", "-size"
        QString told;
    };
    const Case cases[] = {
        {"no sync service", "\x1B[2J\xFF" + QByteArray(100, 'A'), {}, {},
         textf("SSyncPeerRefused",
               {QString(QStringLiteral("\\x1B[2J\\xFF") + QString(75, u'A') + QStringLiteral("..."))})},
        {"file name", "file", "filename:\xC0\xAF..\\x", {},
         textf("SSyncBadName", {QStringLiteral("\\xC0\\xAF..\\\\x")})},
        {"size", "file", "filename:syncdata.dat", "1\xFF\x07",
         textf("SSyncBadSize", {QStringLiteral("1\\xFF\\x07")})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedServer peer;
        QByteArray clientNonce, serverNonce = makeNonce();
        peer.answer = [&](const QByteArray& line) -> QByteArray {
            if (line == "syncdata")
                return c.file + "\r\n";
            if (line.startsWith("-auth:")) {
                clientNonce = line.mid(6);
                return "auth:" + serverNonce + ':' +
                       syncMac(kSecret, "server", clientNonce, serverNonce) + "\r\n";
            }
            if (line == "-filename")
                return c.name + "\r\n";
            if (line == "-size")
                return c.size + "\r\n";
            return QByteArray();
        };
        const FetchOutcome out = fetch(peer.server.serverPort());
        ASSERT_TRUE(out.done);
        EXPECT_FALSE(out.ok);
        EXPECT_EQ(out.error, c.told);
    }
}

TEST_F(TcpSyncTest, ACancelledFetchEndsAtOnceAndItsLateAnswersAreDropped) {
    ScriptedServer peer;
    peer.answer = [](const QByteArray&) { return QByteArray(); };  // never answers
    TcpSyncClient client;
    client.port = peer.server.serverPort();
    client.secret = kSecret;
    client.timeoutMs = 300;
    int ends = 0;
    QString error;
    QObject::connect(&client, &TcpSyncClient::finished, [&](bool, const QString& e) {
        ++ends;
        error = e;
    });
    ASSERT_TRUE(client.fetchFile(target_));
    client.cancel();
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(error, text("SSyncCancelled"));
    EXPECT_FALSE(client.isBusy());
    // The fetch's own time-out would have come by now: it is not told a second time.
    test::pumpUntil([] { return false; }, 800);
    EXPECT_EQ(ends, 1);
    // The next fetch runs on.
    ASSERT_TRUE(client.fetchFile(target_));
    EXPECT_TRUE(test::pumpUntil([&] { return ends == 2; }, 10000));
    EXPECT_NE(error, text("SSyncCancelled"));
}

TEST_F(TcpSyncTest, SilentPeerTimesOut) {
    ScriptedServer peer;
    peer.answer = [](const QByteArray&) { return QByteArray(); };
    const FetchOutcome out = fetch(peer.server.serverPort());
    EXPECT_TRUE(out.done);
    EXPECT_FALSE(out.ok);
}

// A sender that trickles a line in, one that sends nothing, and one that sends more lines
// than any exchange needs are all closed.
TEST_F(TcpSyncTest, TricklingIdleAndEndlessSendersAreClosed) {
    server_.limits.idleTimeoutMs = 1500;
    server_.limits.rateGraceMs = 1000;
    server_.limits.minBytesPerSecond = 64;
    server_.maxLinesPerSession = 50;
    startServer();
    auto closed = [](QTcpSocket& s) {
        return test::pumpUntil([&] { return s.state() == QAbstractSocket::UnconnectedState; }, 30000);
    };
    {
        // One byte every 400 ms: never idle for the idle time, far below the rate.
        LinePeer trickler(server_.serverPort());
        QTimer drip;
        const QByteArray line = "syncdata-and-more-and-more-and-more\r\n";
        int sent = 0;
        QObject::connect(&drip, &QTimer::timeout, [&] {
            trickler.socket.write(line.mid(sent++ % line.size(), 1));
        });
        drip.start(400);
        EXPECT_TRUE(closed(trickler.socket));
    }
    {
        LinePeer idle(server_.serverPort());
        EXPECT_TRUE(closed(idle.socket));
    }
    {
        LinePeer endless(server_.serverPort());
        for (int i = 0; i < 60; ++i)
            endless.send("hello");
        EXPECT_TRUE(closed(endless.socket));
    }
    // A caller that keeps pace is served as before.
    EXPECT_TRUE(fetch(server_.serverPort()).ok);
}

// 300,000 lines from one peer are read and answered off the window's thread: the peer is
// answered while the window's thread does not turn its event loop at all, a timer of the
// window's thread keeps firing while the lines come, and the log the window gets is bounded.
TEST_F(TcpSyncTest, AFloodOfLinesIsServedOffTheWindowsThread) {
    server_.maxLinesPerSession = 1000000;
    server_.maxLogLinesPerPeer = 16;
    startServer();
    const quint16 port = server_.serverPort();
    constexpr int kLines = 300000;
    // The peer runs on a thread of its own with waiting sockets.
    // `halfway` runs on the peer's thread once half the lines went out, before the rest go.
    auto flood = [port](int lines, const std::function<void()>& halfway = {}) {
        QTcpSocket peer;
        peer.connectToHost(QHostAddress::LocalHost, port);
        if (!peer.waitForConnected(10000))
            return -1;
        QByteArray chunk;
        for (int i = 0; i < 1000; ++i)
            chunk += "syncdata\r\n";
        for (int sent = 0; sent < lines; sent += 1000) {
            if (sent == lines / 2 && halfway)
                halfway();
            peer.write(chunk);
            peer.waitForBytesWritten(10000);
            while (peer.waitForReadyRead(0))
                ;
        }
        // Every second "syncdata" starts a pass ("file"), the one between ends it.
        QByteArray answers;
        QElapsedTimer t;
        t.start();
        while (answers.count("file\r\n") < lines / 2 && t.elapsed() < 120000 &&
               peer.state() == QAbstractSocket::ConnectedState) {
            peer.waitForReadyRead(100);
            answers += peer.readAll();
        }
        return int(answers.count("file\r\n"));
    };
    {
        // The window's thread sleeps without an event loop while the peer is served.
        std::atomic<int> answered{-2};
        std::thread peer([&] { answered = flood(kLines); });
        for (int i = 0; i < 2400 && answered == -2; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        peer.join();
        EXPECT_EQ(answered.load(), kLines / 2);
    }
    {
        // Now with the window's loop turning: its timer keeps firing while the lines come. The
        // peer stops halfway until the window's timer fired a few more times, then sends the
        // rest: a server that held the window's thread while lines are waiting never lets it.
        std::atomic<int> ticks{0};
        QTimer tick;
        QObject::connect(&tick, &QTimer::timeout, [&] { ++ticks; });
        tick.start(5);
        std::atomic<bool> tickedHalfway{false};
        auto waitForTicks = [&] {
            const int from = ticks;
            QElapsedTimer t;
            t.start();
            while (ticks < from + 5 && t.elapsed() < 60000)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            tickedHalfway = ticks >= from + 5;
        };
        std::atomic<int> answered{-2};
        std::thread peer([&] { answered = flood(kLines, waitForTicks); });
        test::pumpUntil([&] { return answered != -2; }, 180000);
        peer.join();
        EXPECT_EQ(answered.load(), kLines / 2);
        EXPECT_TRUE(tickedHalfway.load());
    }
    // Log lines that reached the window: a few per connection, not one per line.
    test::pumpUntil([] { return false; }, 200);
    EXPECT_LT(serverLog_.size(), 2 * 20 + 10) << serverLog_.size();
}

}  // namespace
}  // namespace vx::backup

namespace vx::backup {
namespace {

// Opening a sync window makes no package and opens no service: the operator starts it, and
// the log then says where it listens.
TEST_F(TcpSyncTest, SyncWindowsOpenTheServiceOnlyWhenAsked) {
    int packs = 0;
    SyncHooks hooks;
    hooks.secret = kSecret;
    hooks.packagePath = offered_;
    hooks.pack = [&](const QString&, SyncStepDone done) {
        ++packs;
        done(true, {});
    };
    DataSyncForm form(hooks);
    form.show();
    test::pumpUntil([] { return false; }, 300);
    EXPECT_FALSE(form.server().isActive());
    EXPECT_EQ(packs, 0);
    EXPECT_TRUE(form.memoLog->toPlainText().contains(text("SSyncNotOpen")));

    Sync2Hooks hooks2;
    hooks2.secret = kSecret;
    hooks2.folders.deviceBackup = dir_.path();
    hooks2.folders.deviceRestore = dir_.path();
    DataSync2Form form2(hooks2, false, QString());
    form2.show();
    test::pumpUntil([] { return false; }, 300);
    EXPECT_FALSE(form2.server().isListening());
    EXPECT_FALSE(QFile::exists(dir_.filePath(QStringLiteral("sync.dat"))));

    form.server().bindIP = QStringLiteral("127.0.0.1");
    form.server().port = 0;
    ASSERT_TRUE(form.server().setActive(true));
    EXPECT_TRUE(form.memoLog->toPlainText().contains(
        QStringLiteral("127.0.0.1:%1").arg(form.server().serverPort())));
}

TEST_F(TcpSyncTest, SyncWindowFetchesRestoresAndRestarts) {
    SyncHooks serverHooks;
    serverHooks.secret = kSecret;
    serverHooks.packagePath = offered_;
    DataSyncForm serverForm(serverHooks);
    serverForm.server().bindIP = QStringLiteral("127.0.0.1");
    serverForm.server().port = 0;
    ASSERT_TRUE(serverForm.server().setActive(true));

    QString restored;
    int restarts = 0;
    SyncHooks clientHooks;
    clientHooks.secret = kSecret;
    clientHooks.fetchPath = target_;
    clientHooks.restore = [&](const QString& file, SyncStepDone done) {
        QFile f(file);
        restored = f.open(QIODevice::ReadOnly) ? QString::number(f.size()) : QStringLiteral("none");
        f.close();
        QFile::remove(file);  // a restore removes the package it restored
        done(true, {});
    };
    clientHooks.restart = [&] { ++restarts; };
    // An administrator syncs (whatever user an earlier test left).
    const int modeBefore = userMgr().CurrentUserMode;
    userMgr().CurrentUserMode = 0;
    DataSyncForm clientForm(clientHooks);
    clientForm.edServerIP->setText(QStringLiteral("127.0.0.1"));
    clientForm.edPort->setText(QString::number(serverForm.server().serverPort()));
    // The operator agrees to replace the accounts.
    auto prompts = std::make_shared<FunctionPromptService>([](const PromptRequest& r) {
        return r.kind == PromptKind::Question ? PromptButton::Yes : PromptButton::Ok;
    });
    auto previous = setPromptService(prompts);
    clientForm.sync();
    EXPECT_TRUE(test::pumpUntil([&] { return restarts == 1; }, 8000));
    setPromptService(previous);
    userMgr().CurrentUserMode = modeBefore;
    EXPECT_EQ(restored, QStringLiteral("100000"));
    // The service's lines reach its window a batch at a time.
    EXPECT_TRUE(test::pumpUntil([&] { return serverForm.memoLog->toPlainText().contains(u"127.0.0.1: 已连接。"); }));
    EXPECT_TRUE(clientForm.memoLog->toPlainText().contains(u"文件大小:97.66KB。"));
}

}  // namespace
}  // namespace vx::backup
