#include "backup/backup_texts.h"
#include "backup/backup_utils.h"
#include "backup/data_sync2_form.h"
#include "backup/http_sync.h"
#include "backup/package.h"
#include "backup/sync_auth.h"
#include "backup/sync_package.h"
#include "foundation/delphi/format_text.h"
#include "foundation/device/manual_clock.h"
#include "foundation/settings/device_paths.h"
#include "foundation/text/gbk_codec.h"
#include "foundation/users/user_mgr.h"
#include "slow_disk.h"
#include "testsupport/endless_sender.h"
#include "shipped_languages.h"
#include "testsupport/event_wait.h"
#include "testsupport/free_port.h"
#include "testsupport/recording_prompts.h"
#include "testsupport/temp_data_root.h"
#include "foundation/lang/reason_text.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <functional>
#include <optional>
#include <QTimer>
#include <atomic>
#include <thread>
#include <vector>
#include <gtest/gtest.h>

namespace vx::backup {
namespace {

// A usable account file: the stream of a fresh account manager's file.
QByteArray accountFile(const test::TempDataRoot& root) {
    freeUserMgr();
    userMgr().save();
    QByteArray bytes = root.read(QStringLiteral("Config/UserData.vdt"));
    freeUserMgr();
    return bytes;
}

class SyncPackageTest : public ::testing::Test {
protected:
    void SetUp() override {
        setCurrentDeviceId(QString());
        folders_ = SyncFolders::current();
    }
    QString writeTemp(const QByteArray& bytes) {
        const QString p = tmp_.filePath(QStringLiteral("s%1.dat").arg(++n_));
        QFile f(p);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return p;
    }
    static QByteArray readFile(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }

    test::TempDataRoot root_;
    QTemporaryDir tmp_;
    SyncFolders folders_;
    int n_ = 0;
};

TEST_F(SyncPackageTest, TextFilesCarryTheNamesInGbk) {
    SyncTextData d;
    d.channels = {{1, 0, QStringLiteral("摄像机")}};
    d.scenes = {{1, 4, QStringLiteral("场景4")}};
    d.groupCaptions = {QStringLiteral("墙一")};
    for (int groups : {1, 4}) {
        d.groups = groups;
        ASSERT_TRUE(writeSyncTextFiles(folders_.deviceBackup, d));
        const QDir dir(folders_.deviceBackup);
        EXPECT_EQ(readFile(dir.filePath(QStringLiteral("lgconfig.txt"))).count("\r\n"), groups + 1);
        EXPECT_TRUE(readFile(dir.filePath(QStringLiteral("lgconfig.txt"))).startsWith("device=pc\r\n0="));
    }
    const QDir dir(folders_.deviceBackup);
    EXPECT_EQ(readFile(dir.filePath(QStringLiteral("signals.txt"))),
              "1.0=" + gbk::encode(u"摄像机") + "\r\n");
    EXPECT_EQ(readFile(dir.filePath(QStringLiteral("scenes.txt"))),
              "1.4=" + gbk::encode(u"场景4") + "\r\n");
}

TEST_F(SyncPackageTest, PackRemovesTextsOnlyAfterWritingAndRestoreChecksAccounts) {
    const QByteArray accounts = accountFile(root_);
    ASSERT_FALSE(accounts.isEmpty());
    root_.write(QStringLiteral("Config/UserData.vdt"), accounts);
    const QString text = QDir(folders_.deviceBackup).filePath(QStringLiteral("scenes.txt"));
    QFile t(text);
    ASSERT_TRUE(t.open(QIODevice::WriteOnly));
    t.write("0.1=a\r\n");
    t.close();
    // A package that cannot be written keeps the texts.
    const QString blocker = writeTemp("a file, not a folder");
    EXPECT_FALSE(packSyncFile(3, blocker + QStringLiteral("/sync.dat"), folders_, {}));
    const QString pkg = tmp_.filePath(QStringLiteral("sync.dat"));
    EXPECT_TRUE(QFile::exists(text));
    ASSERT_TRUE(packSyncFile(3, pkg, folders_, {}));
    EXPECT_FALSE(QFile::exists(text));

    const SyncRestore r = restoreSyncFile(3, pkg, folders_);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(readFile(QDir(folders_.deviceRestore).filePath(QStringLiteral("scenes.txt"))), "0.1=a\r\n");
    EXPECT_EQ(readFile(QDir(folders_.sync).filePath(QStringLiteral("UserData.vdt"))), accounts);
}

TEST_F(SyncPackageTest, RestoreRefusesBadAccountsAndBadPackagesWhole) {
    const QByteArray accounts = accountFile(root_);
    auto pkg = [&](const QList<std::pair<QString, QByteArray>>& records) {
        PackageWriter w(3);
        for (const auto& [n, d] : records)
            w.add(n, d);
        return writeTemp(w.bytes());
    };
    const QString restoreScenes = QDir(folders_.deviceRestore).filePath(QStringLiteral("scenes.txt"));
    const QString syncUsers = QDir(folders_.sync).filePath(QStringLiteral("UserData.vdt"));
    struct Case {
        const char* what;
        QString file;
    };
    QByteArray truncated = readFile(pkg({{QStringLiteral("scenes.txt"), "x"}}));
    truncated.chop(1);
    const Case refused[] = {
        {"account file that is no account file", pkg({{QStringLiteral("scenes.txt"), "x"}, {QStringLiteral("UserData.vdt"), "junk"}})},
        {"truncated", writeTemp(truncated)},
    };
    for (const Case& c : refused) {
        const SyncRestore r = restoreSyncFile(3, c.file, folders_);
        EXPECT_FALSE(r.ok) << c.what;
        EXPECT_FALSE(QFile::exists(restoreScenes)) << c.what;
        EXPECT_FALSE(QFile::exists(syncUsers)) << c.what;
    }
    // ".mdt" is read as ".vdt"; names with folders and unknown names are skipped.
    SyncRestore r = restoreSyncFile(3, pkg({{QStringLiteral("UserData.mdt"), accounts},
                                            {QStringLiteral("../scenes.txt"), "x"},
                                            {QStringLiteral("other.txt"), "x"}}),
                                    folders_);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.written.size(), 1);
    EXPECT_EQ(readFile(syncUsers), accounts);
    // Texts only: the sync folder is left alone.
    QFile::remove(syncUsers);
    r = restoreSyncFile(3, pkg({{QStringLiteral("lgCap.txt"), "0=a\r\n"}}), folders_);
    ASSERT_TRUE(r.ok);
    EXPECT_FALSE(QFile::exists(syncUsers));
}

// A folder where a synchronised file goes is the operator's, not a file to replace: the
// restore fails naming it and writes nothing.
TEST_F(SyncPackageTest, RestoreRefusesAFolderWhereAFileGoes) {
    const QByteArray accounts = accountFile(root_);
    PackageWriter w(3);
    w.add(QStringLiteral("scenes.txt"), "0.1=a\r\n");
    w.add(QStringLiteral("UserData.vdt"), accounts);
    const QString restoreScenes =
        QDir(folders_.deviceRestore).filePath(QStringLiteral("scenes.txt"));
    const QString syncUsers = QDir(folders_.sync).filePath(QStringLiteral("UserData.vdt"));
    ASSERT_TRUE(QDir().mkpath(syncUsers + QStringLiteral("/inside")));
    const SyncRestore r = restoreSyncFile(3, writeTemp(w.bytes()), folders_);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, textf("SRestoreCannotReplace", {syncUsers}));
    EXPECT_TRUE(QFileInfo(syncUsers + QStringLiteral("/inside")).isDir());
    EXPECT_FALSE(QFile::exists(restoreScenes));
}

class HttpSyncTest : public SyncPackageTest {
protected:
    void startServer() {
        package_ = writeTemp("package bytes");
        server_.secret = QStringLiteral("k");
        server_.packagePath = package_;
        ASSERT_TRUE(server_.listen(QStringLiteral("127.0.0.1"), 0));
    }
    std::pair<bool, QString> fetch(const QString& secret) {
        HttpSyncClient client;
        client.secret = secret;
        std::optional<std::pair<bool, QString>> out;
        QObject::connect(&client, &HttpSyncClient::finished,
                         [&](bool ok, const QString& e) { out = std::make_pair(ok, e); });
        client.fetch(QStringLiteral("127.0.0.1"), server_.serverPort(), target());
        test::pumpUntil([&] { return out.has_value(); }, 8000);
        return out.value_or(std::make_pair(false, QStringLiteral("no end")));
    }
    int statusOf(const QString& path, const QList<std::pair<QByteArray, QByteArray>>& headers = {}) {
        QNetworkAccessManager m;
        QNetworkRequest req(QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(server_.serverPort()).arg(path)));
        for (const auto& [k, v] : headers)
            req.setRawHeader(k, v);
        QNetworkReply* reply = m.get(req);
        test::pumpUntil([&] { return reply->isFinished(); }, 5000);
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        delete reply;
        return status;
    }
    QString target() const { return tmp_.filePath(QStringLiteral("fetched.dat")); }

    HttpSyncServer server_;
    QString package_;
};

// A fetched package that does not match its digest, or that cannot be written, is refused
// with the reason in the operator's language, and nothing is put in place.
TEST(SyncPackageCheck, ARefusedPackageIsToldInTheOperatorsLanguage) {
    QTemporaryDir dir;
    const QByteArray data = "package bytes";
    const QByteArray good = syncMac(QStringLiteral("k"), "data", "a", "b", data);
    const QString written = dir.filePath(QStringLiteral("fetched.dat"));
    // A file stands where the target's folder would be.
    QFile blocker(dir.filePath(QStringLiteral("blocker")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString unwritable = dir.filePath(QStringLiteral("blocker/fetched.dat"));
    const struct {
        const char* what;
        QByteArray digest;
        QString target;
        QString told;
    } cases[] = {
        {"a digest of other data", QByteArray(64, '0'), written, text("SSyncDigestMismatch")},
        {"a target that cannot be written", good, unwritable,
         textf("SRestoreCannotWrite", {unwritable})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QObject context;
        std::optional<QString> told;
        checkAndStorePackage(&context, QStringLiteral("k"), "data", "a", "b", data, c.digest,
                             c.target, [&told](const QString& error) { told = error; });
        ASSERT_TRUE(vx::test::pumpUntil([&] { return told.has_value(); }, 10000));
        EXPECT_EQ(*told, c.told);
        EXPECT_FALSE(QFile::exists(c.target));
    }
}

TEST_F(HttpSyncTest, ServesThePackageOnlyToACallerWithTheSecret) {
    startServer();
    auto [ok, error] = fetch(QStringLiteral("k"));
    ASSERT_TRUE(ok) << error.toStdString();
    EXPECT_EQ(readFile(target()), "package bytes");
    QFile::remove(target());
    EXPECT_FALSE(fetch(QStringLiteral("wrong")).first);
    EXPECT_FALSE(QFile::exists(target()));
    // No parameter, another case, no proof, a replayed nonce: no package.
    EXPECT_EQ(statusOf(QStringLiteral("/syncfile")), 404);
    EXPECT_EQ(statusOf(QStringLiteral("/SYNCFILE?file=sync")), 404);
    EXPECT_EQ(statusOf(QStringLiteral("/syncfile?file=sync")), 403);
    const QByteArray time = QByteArray::number(QDateTime::currentSecsSinceEpoch());
    const QByteArray nonce = makeNonce();
    const QList<std::pair<QByteArray, QByteArray>> proof = {
        {"X-Sync-Time", time}, {"X-Sync-Nonce", nonce}, {"X-Sync-Auth", syncMac(QStringLiteral("k"), "get", time, nonce)}};
    EXPECT_EQ(statusOf(QStringLiteral("/syncfile?file=x"), proof), 200);
    EXPECT_EQ(statusOf(QStringLiteral("/syncfile?file=x"), proof), 403);
    const QByteArray old = QByteArray::number(QDateTime::currentSecsSinceEpoch() - 3600);
    const QByteArray n2 = makeNonce();
    EXPECT_EQ(statusOf(QStringLiteral("/syncfile?file=x"),
                       {{"X-Sync-Time", old}, {"X-Sync-Nonce", n2}, {"X-Sync-Auth", syncMac(QStringLiteral("k"), "get", old, n2)}}),
              403);
}

// A request seen on the wire is never taken twice: its nonce is remembered as long as its
// time is fresh. It was forgotten once 4,096 later requests had come (the remembered nonces
// were all dropped), and the copy fetched the package again.
TEST_F(HttpSyncTest, ACapturedRequestIsNeverTakenAgain) {
    qint64 now = 1700000000;
    server_.nowSeconds = [&now] { return now; };
    server_.maxRememberedNonces = 8;
    startServer();
    const auto proofAt = [](qint64 time, const QByteArray& nonce) {
        const QByteArray t = QByteArray::number(time);
        return QList<std::pair<QByteArray, QByteArray>>{
            {"X-Sync-Time", t}, {"X-Sync-Nonce", nonce},
            {"X-Sync-Auth", syncMac(QStringLiteral("k"), "get", t, nonce)}};
    };
    const QString path = QStringLiteral("/syncfile?file=sync");
    const auto captured = proofAt(now, makeNonce());
    ASSERT_EQ(statusOf(path, captured), 200);
    EXPECT_EQ(statusOf(path, captured), 403);
    // More fresh requests than the service remembers, over the next minutes.
    int taken = 0;
    for (int i = 0; i < 40; ++i) {
        now += 10;
        taken += statusOf(path, proofAt(now, makeNonce())) == 200 ? 1 : 0;
        EXPECT_EQ(statusOf(path, captured), 403) << "after " << i + 1 << " later requests";
    }
    // Requests keep being taken as the older ones age out of the clock's slack.
    EXPECT_GT(taken, 8);
    // Within the slack, more requests than it remembers are refused, not let through twice.
    const auto burst = proofAt(now, makeNonce());
    for (int i = 0; i < 8; ++i)
        statusOf(path, proofAt(now, makeNonce()));
    EXPECT_EQ(statusOf(path, burst), 403);
}

// A fetch that succeeds is always logged, also after refusals left the peer's other lines
// out; what was left out is counted once the minute is over (or when the service closes).
TEST_F(HttpSyncTest, ASuccessIsLoggedAfterRefusalsMutedThePeer) {
    QStringList log;
    server_.onLog = [&log](const QString& line) { log << line; };
    server_.maxLogLinesPerPeer = 4;
    net::FailureThrottle::Limits lenient;  // the refusals are all checked
    lenient.freeFailures = 100;
    server_.throttle = std::make_shared<net::FailureThrottle>(lenient);
    startServer();
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(statusOf(QStringLiteral("/syncfile?file=x"),
                           {{"X-Sync-Time", "1"}, {"X-Sync-Nonce", makeNonce()}, {"X-Sync-Auth", "00"}}),
                  403);
    auto [ok, error] = fetch(QStringLiteral("k"));
    ASSERT_TRUE(ok) << error.toStdString();
    const QString peer = QStringLiteral("127.0.0.1");
    ASSERT_TRUE(test::pumpUntil([&] { return log.contains(textf("SSyncSent", {peer})); }))
        << log.join(u'\n').toStdString();
    EXPECT_EQ(log.count(textf("SSyncLogMuted", {peer})), 1);
    server_.close();
    test::pumpUntil([] { return false; }, 100);
    // 6 refusals and the fetch's request: 13 lines, 4 written, the success always.
    EXPECT_TRUE(log.contains(textf("SSyncLogLeftOut", {peer, QStringLiteral("9")})))
        << log.join(u'\n').toStdString();
}

// A peer with the secret whose clock is more than five minutes off is refused for its clock,
// and both sides say so with the difference; a wrong secret stays a wrong secret, also with
// the clock off, and a difference within the slack passes.
TEST_F(HttpSyncTest, AClockDifferenceIsToldAsOneOnBothSides) {
    const struct {
        const char* what;
        qint64 offset;  // the service's clock minus the real one
        const char* secret;
        bool fetched;
        const char* serverLog;  // the refusal the service logs; null: none
    } cases[] = {
        {"ten minutes ahead", 600, "k", false, "SSyncClockOff"},
        {"an hour behind", -3600, "k", false, "SSyncClockOff"},
        {"within the slack", 200, "k", true, nullptr},
        {"wrong secret, clock off", 600, "wrong", false, "SSyncAuthFailed"},
        {"wrong secret, clock right", 0, "wrong", false, "SSyncAuthFailed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        HttpSyncServer server;
        QStringList log;
        server.onLog = [&log](const QString& line) { log.append(line); };
        server.secret = QStringLiteral("k");
        server.packagePath = writeTemp("package bytes");
        server.nowSeconds = [offset = c.offset] { return QDateTime::currentSecsSinceEpoch() + offset; };
        ASSERT_TRUE(server.listen(QStringLiteral("127.0.0.1"), 0));
        HttpSyncClient client;
        client.secret = QString::fromLatin1(c.secret);
        std::optional<std::pair<bool, QString>> out;
        QObject::connect(&client, &HttpSyncClient::finished,
                         [&](bool ok, const QString& e) { out = std::make_pair(ok, e); });
        QFile::remove(target());
        client.fetch(QStringLiteral("127.0.0.1"), server.serverPort(), target());
        ASSERT_TRUE(test::pumpUntil([&] { return out.has_value(); }, 8000));
        EXPECT_EQ(out->first, c.fetched) << out->second.toStdString();
        const QString peer = QStringLiteral("127.0.0.1");
        const QString secretLine = textf("SSyncAuthFailed", {peer});
        if (c.fetched) {
            EXPECT_TRUE(out->second.isEmpty());
            continue;
        }
        // The difference is measured on each side within a second or two of the other.
        auto toldClockOff = [&](const QString& text, const char* name, bool withPeer) {
            for (qint64 d = qAbs(c.offset) - 2; d <= qAbs(c.offset) + 2; ++d) {
                const QString expected =
                    withPeer ? textf(name, {peer, QString::number(d), QStringLiteral("300")})
                             : textf(name, {QString::number(d), QStringLiteral("300")});
                if (text == expected)
                    return true;
            }
            return false;
        };
        ASSERT_TRUE(test::pumpUntil([&] { return log.size() >= 4; }, 8000));
        const bool clockOff = QByteArrayView(c.serverLog) == QByteArrayView("SSyncClockOff");
        EXPECT_EQ(std::any_of(log.begin(), log.end(),
                              [&](const QString& l) { return toldClockOff(l, "SSyncClockOff", true); }),
                  clockOff)
            << log.join(u'\n').toStdString();
        EXPECT_EQ(log.contains(secretLine), !clockOff) << log.join(u'\n').toStdString();
        EXPECT_EQ(toldClockOff(out->second, "SSyncPeerClockOff", false), clockOff)
            << out->second.toStdString();
        EXPECT_FALSE(QFile::exists(target()));
    }
}

TEST_F(HttpSyncTest, WindowLogLinesCarryTheTime) {
    Sync2Hooks hooks;
    hooks.secret = QStringLiteral("k");
    hooks.folders.deviceBackup = tmp_.path();
    hooks.folders.deviceRestore = tmp_.path();
    DataSync2Form form(hooks, false, QString());
    ASSERT_TRUE(form.server().listen(QStringLiteral("127.0.0.1"), 0));
    const QStringList lines = form.memoLog->toPlainText().split(u'\n', Qt::SkipEmptyParts);
    ASSERT_FALSE(lines.isEmpty());
    for (const QString& line : lines)
        EXPECT_TRUE(line.startsWith(u'[')) << line.toStdString();
}

// A caller that speaks HTTP by hand; it waits on its own socket (the service answers from
// a thread of its own).
class RawHttpCaller {
public:
    explicit RawHttpCaller(quint16 port, const char* from = "127.0.0.1") {
        socket_.bind(QHostAddress(QString::fromLatin1(from)), 0);
        socket_.connectToHost(QHostAddress::LocalHost, port);
        socket_.waitForConnected(5000);
    }
    void send(const QByteArray& bytes) {
        socket_.write(bytes);
        socket_.waitForBytesWritten(5000);
    }
    // What arrives until `done` holds for it, the server closes, or `ms` pass.
    QByteArray read(const std::function<bool(const QByteArray&)>& done, int ms = 20000) {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms && !done(received_) &&
               socket_.state() == QAbstractSocket::ConnectedState) {
            socket_.waitForReadyRead(50);
            received_ += socket_.readAll();
        }
        received_ += socket_.readAll();
        return received_;
    }
    QByteArray readUntilClosed(int ms = 20000) {
        return read([](const QByteArray&) { return false; }, ms);
    }
    bool closed() {
        socket_.waitForReadyRead(0);
        return socket_.state() != QAbstractSocket::ConnectedState;
    }
    QTcpSocket& socket() { return socket_; }

private:
    QTcpSocket socket_;
    QByteArray received_;
};

QByteArray authHeaders(const QString& secret) {
    const QByteArray time = QByteArray::number(QDateTime::currentSecsSinceEpoch());
    const QByteArray nonce = makeNonce();
    return "X-Sync-Time: " + time + "\r\nX-Sync-Nonce: " + nonce +
           "\r\nX-Sync-Auth: " + syncMac(secret, "get", time, nonce) + "\r\n";
}

// The status line and headers of a sync request from `from` with `secret`.
QByteArray syncAnswer(quint16 port, const char* from, const QString& secret) {
    RawHttpCaller c(port, from);
    c.send("GET /syncfile?file=x HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n" +
           authHeaders(secret) + "\r\n");
    const QByteArray all = c.read([](const QByteArray& r) { return r.contains("\r\n\r\n"); });
    return all.left(all.indexOf("\r\n\r\n") + 2);
}

// Wrong secrets once cost the HTTP sync nothing (thousands a second from one address, the
// right one then answered at once). Now, as over TCP: after a few from one address it waits,
// longer after each further one, and meanwhile is answered 429 whatever it sends, the right
// secret too; other addresses fetch on; the log names the wait.
TEST_F(HttpSyncTest, WrongSecretsHoldTheirAddressOffWhateverItSendsThen) {
    vx::test::ManualClock clock;
    net::FailureThrottle::Limits limits;
    limits.freeFailures = 2;
    limits.firstDelayMs = 30000;
    server_.throttle = std::make_shared<net::FailureThrottle>(limits, clock);
    QStringList log;
    server_.onLog = [&log](const QString& line) { log << line; };
    startServer();
    const quint16 port = server_.serverPort();
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(syncAnswer(port, "127.0.95.66", QStringLiteral("guess")).startsWith("HTTP/1.1 403 ")) << i;
    for (const QString& secret : {QStringLiteral("guess"), QStringLiteral("k")}) {
        const QByteArray held = syncAnswer(port, "127.0.95.66", secret);
        EXPECT_TRUE(held.startsWith("HTTP/1.1 429 Too Many Requests\r\n")) << held.constData();
        EXPECT_TRUE(held.contains("Retry-After: 30\r\n")) << held.constData();
    }
    EXPECT_TRUE(syncAnswer(port, "127.0.95.7", QStringLiteral("k")).startsWith("HTTP/1.1 200 "));
    const QString peer = QStringLiteral("127.0.95.66");
    EXPECT_TRUE(test::pumpUntil([&] {
        return log.contains(textf("SSyncHeld", {peer, QStringLiteral("30")}));
    })) << log.join(u'\n').toStdString();
    clock.advance(30000);
    EXPECT_TRUE(syncAnswer(port, "127.0.95.66", QStringLiteral("k")).startsWith("HTTP/1.1 200 "));
    // The client tells a wait as one.
    for (int i = 0; i < 4; ++i)
        syncAnswer(port, "127.0.0.1", QStringLiteral("guess"));
    const auto [ok, error] = fetch(QStringLiteral("k"));
    EXPECT_FALSE(ok);
    EXPECT_EQ(error, textf("SSyncPeerHeld", {QStringLiteral("30")}));
}

// A flood of wrong requests from many addresses once put two log lines per request on the
// window's thread, which stopped the window for most of a second. The window now takes them
// a batch at a time: after a flood that came while its thread was held, it takes one batch
// between two ticks of its timer at most, is told how many lines were left out, and a fetch
// that succeeds is always told.
TEST_F(HttpSyncTest, AFloodOfCallersReachesTheWindowABatchAtATime) {
    net::FailureThrottle::Limits lenient;  // every request is checked
    lenient.freeFailures = 1000000;
    lenient.maxFailuresPerMinute = 1000000;
    server_.throttle = std::make_shared<net::FailureThrottle>(lenient);
    QStringList log;
    server_.onLog = [&log](const QString& line) { log << line; };
    startServer();
    const quint16 port = server_.serverPort();
    constexpr int kThreads = 4;
    constexpr int kAddresses = 50;  // per thread
    constexpr int kRequests = 6;    // per address
    std::atomic<int> answered{0};
    std::vector<std::thread> callers;
    for (int t = 0; t < kThreads; ++t) {
        callers.emplace_back([&, t] {
            for (int a = 0; a < kAddresses; ++a) {
                const QByteArray from = "127.0.9" + QByteArray::number(6 + t) + "." + QByteArray::number(a + 1);
                for (int r = 0; r < kRequests; ++r)
                    if (syncAnswer(port, from.constData(), QStringLiteral("guess")).startsWith("HTTP/1.1 403 "))
                        ++answered;
            }
        });
    }
    // The window's thread is held (its loop does not turn) while the callers come.
    for (std::thread& c : callers)
        c.join();
    EXPECT_EQ(answered.load(), kThreads * kAddresses * kRequests);
    // Then its timer ticks: how many lines arrived between two of its ticks, at most.
    qsizetype seen = log.size();
    qsizetype mostBetweenTicks = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        mostBetweenTicks = std::max(mostBetweenTicks, log.size() - seen);
        seen = log.size();
    });
    tick.start(5);
    auto [ok, error] = fetch(QStringLiteral("k"));
    EXPECT_TRUE(ok) << error.toStdString();
    const QString sent = textf("SSyncSent", {QStringLiteral("127.0.0.1")});
    EXPECT_TRUE(test::pumpUntil([&] { return log.contains(sent); })) << log.size();
    test::pumpUntil([] { return false; }, 50);
    mostBetweenTicks = std::max(mostBetweenTicks, log.size() - seen);
    // A batch: 32 lines, the count of those left out and the success.
    EXPECT_LE(mostBetweenTicks, 34) << log.size();
    const QString leftOut = text("SSyncLogBusy").section(QStringLiteral("%s"), 0, 0);
    EXPECT_TRUE(std::any_of(log.cbegin(), log.cend(),
                            [&](const QString& l) { return l.startsWith(leftOut); }))
        << log.join(u'\n').toStdString();
}

// The service answers in the caller's HTTP version and closes the connection when the
// caller asks for it (or speaks HTTP/1.0 without keep-alive).
TEST_F(HttpSyncTest, AnswersInTheCallersVersionAndClosesWhenAsked) {
    startServer();
    struct Case {
        const char* name;
        QByteArray version, extra;
        QByteArray statusLine;
        bool closes;
    };
    const Case cases[] = {
        {"HTTP/1.0", "HTTP/1.0", "", "HTTP/1.0 200", true},
        {"HTTP/1.0 keep-alive", "HTTP/1.0", "Connection: keep-alive\r\n", "HTTP/1.0 200", false},
        {"HTTP/1.1 Connection: close", "HTTP/1.1", "Connection: close\r\n", "HTTP/1.1 200", true},
        {"HTTP/1.1", "HTTP/1.1", "", "HTTP/1.1 200", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RawHttpCaller caller(server_.serverPort());
        caller.send("GET /syncfile?file=sync " + c.version + "\r\nHost: 127.0.0.1\r\n" +
                    authHeaders(QStringLiteral("k")) + c.extra + "\r\n");
        const QByteArray answer =
            c.closes ? caller.readUntilClosed()
                     : caller.read([](const QByteArray& a) { return a.endsWith("package bytes"); });
        EXPECT_TRUE(answer.startsWith(c.statusLine)) << answer.left(80).toStdString();
        EXPECT_TRUE(answer.endsWith("package bytes"));
        if (c.closes) {
            EXPECT_TRUE(caller.closed());
            continue;
        }
        // The connection stays and takes the next request.
        EXPECT_FALSE(caller.closed());
        caller.send("GET /syncfile?file=sync " + c.version + "\r\nHost: 127.0.0.1\r\n" +
                    authHeaders(QStringLiteral("k")) + c.extra + "\r\n");
        const QByteArray both = caller.read([](const QByteArray& a) {
            return a.count("package bytes") == 2;
        });
        EXPECT_EQ(both.count(c.statusLine), 2);
    }
}

// A caller is refused from its request line and headers: its body is never waited for.
TEST_F(HttpSyncTest, RefusesFromTheHeadBeforeAnyBody) {
    startServer();
    struct Case {
        const char* name;
        QByteArray head;
        QByteArray status;
    };
    const QByteArray big = "Content-Length: 200000000\r\n";
    const Case cases[] = {
        {"stranger with a large body", "GET /syncfile?file=sync HTTP/1.1\r\n" + big, " 403 "},
        {"stranger with a wrong proof", "GET /syncfile?file=sync HTTP/1.1\r\nX-Sync-Auth: 00\r\n" + big, " 403 "},
        {"another method", "POST /syncfile?file=sync HTTP/1.1\r\n" + big, " 404 "},
        {"another path", "POST /upload HTTP/1.1\r\n" + big, " 404 "},
        {"caller with the secret and a body",
         "GET /syncfile?file=sync HTTP/1.1\r\n" + authHeaders(QStringLiteral("k")) + big, " 413 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RawHttpCaller caller(server_.serverPort());
        caller.send(c.head + "Host: 127.0.0.1\r\n\r\n");
        // Not one byte of the body is sent: the answer comes from the head alone.
        const QByteArray answer = caller.readUntilClosed();
        EXPECT_TRUE(answer.contains(c.status)) << answer.left(80).toStdString();
        EXPECT_FALSE(answer.contains("package bytes"));
        EXPECT_TRUE(caller.closed());
    }
}

// Idle callers, callers that trickle their head in and callers beyond the connection caps
// are closed; a caller that asks at pace is still served.
TEST_F(HttpSyncTest, ClosesIdleSlowAndSurplusConnections) {
    server_.limits.idleMs = 1500;
    server_.limits.headDeadlineMs = 2000;
    server_.limits.maxPerAddress = 2;
    startServer();
    {
        RawHttpCaller idle(server_.serverPort());
        idle.readUntilClosed();
        EXPECT_TRUE(idle.closed());
    }
    {
        // One byte of a header every 200 ms: never idle, and never done.
        RawHttpCaller slow(server_.serverPort());
        slow.send("GET /syncfile?file=sync HTTP/1.1\r\n");
        const QByteArray header = "X-Padding: " + QByteArray(400, 'p');
        for (int i = 0; i < header.size() && !slow.closed(); ++i) {
            slow.send(header.mid(i, 1));
            slow.socket().waitForReadyRead(200);
        }
        EXPECT_TRUE(slow.closed());
    }
    {
        RawHttpCaller first(server_.serverPort());
        RawHttpCaller second(server_.serverPort());
        RawHttpCaller third(server_.serverPort());
        const QByteArray refused = third.readUntilClosed();
        EXPECT_TRUE(refused.contains(" 503 ")) << refused.left(80).toStdString();
        RawHttpCaller elsewhere(server_.serverPort(), "127.0.0.2");
        elsewhere.send("GET /syncfile?file=sync HTTP/1.1\r\nHost: 127.0.0.1\r\n" +
                       authHeaders(QStringLiteral("k")) + "\r\n");
        EXPECT_TRUE(elsewhere.read([](const QByteArray& a) { return a.endsWith("package bytes"); })
                        .startsWith("HTTP/1.1 200"));
    }
}

// A Host, Content-Length or Transfer-Encoding header sent twice is refused; so is a head over
// its bounds, and a caller that goes on sending after the refusal is closed: 16 callers once
// pushed 102 MB each into one endless header line without being closed.
TEST_F(HttpSyncTest, RefusesRepeatedHeadersAndClosesEndlessHeads) {
    startServer();
    const QByteArray get = "GET /syncfile?file=sync HTTP/1.1\r\n";
    const struct {
        const char* what;
        QByteArray head;
        QByteArray status;
    } repeated[] = {
        {"second Host", get + "Host: 127.0.0.1\r\nHost: evil.example\r\n", " 400 "},
        {"second Content-Length", get + "Host: 127.0.0.1\r\nContent-Length: 0\r\nContent-Length: 0\r\n", " 400 "},
        {"second Transfer-Encoding",
         get + "Host: 127.0.0.1\r\nTransfer-Encoding: chunked\r\nTransfer-Encoding: chunked\r\n", " 400 "},
    };
    for (const auto& c : repeated) {
        SCOPED_TRACE(c.what);
        RawHttpCaller caller(server_.serverPort());
        caller.send(c.head + authHeaders(QStringLiteral("k")) + "\r\n");
        const QByteArray answer = caller.readUntilClosed();
        EXPECT_TRUE(answer.contains(c.status)) << answer.left(80).toStdString();
        EXPECT_FALSE(answer.contains("package bytes"));
    }
    const struct {
        const char* what;
        QByteArray beginning, piece;
        int status;
    } endless[] = {
        {"request line", "GET /", "a", 414},
        {"header line", get + "Host: 127.0.0.1\r\nX-Pad: ", "a", 431},
        {"header block", get + "Host: 127.0.0.1\r\n", "X-Pad: " + QByteArray(100, 'a') + "\r\n", 431},
    };
    // The socket buffers on both sides take a few MB before the server reads a byte.
    constexpr qint64 kAtMost = 16 << 20;
    for (const auto& c : endless) {
        SCOPED_TRACE(c.what);
        const test::EndlessResult r =
            test::sendEndlessly(server_.serverPort(), c.beginning, c.piece, 256 << 20, 20000);
        EXPECT_EQ(r.status(), c.status) << r.answer.left(80).toStdString();
        EXPECT_TRUE(r.closed);
        EXPECT_LT(r.sent, kAtMost);
    }
}

// 64 half-sent requests from 8 addresses once took every place, and the signed fetch heard 503
// until they timed out: a few addresses cannot take the last quarter of the places.
TEST_F(HttpSyncTest, HalfSentRequestsFromAFewAddressesLeaveTheFetchAPlace) {
    server_.limits.idleMs = 120000;  // the held connections stay however slowly this machine runs
    server_.limits.headDeadlineMs = 120000;
    startServer();
    std::vector<std::unique_ptr<RawHttpCaller>> held;
    for (int a = 2; a <= 9; ++a) {
        const QByteArray from = "127.0.0." + QByteArray::number(a);
        for (int i = 0; i < 8; ++i) {
            held.push_back(std::make_unique<RawHttpCaller>(server_.serverPort(), from.constData()));
            held.back()->send("GET /syncfile?file=sync HTTP/1.1\r\nHost: 1");
        }
    }
    auto [ok, error] = fetch(QStringLiteral("k"));
    EXPECT_TRUE(ok) << error.toStdString();
    EXPECT_EQ(readFile(target()), "package bytes");
}

// The client takes a package only under a Content-Length that is a number.
TEST_F(HttpSyncTest, ClientRefusesALengthThatIsNoNumber) {
    struct Case {
        QByteArray length;
        bool ok;
    };
    const Case cases[] = {{"13", true}, {"13x", false}, {"0x0d", false}, {"13, 13", false}, {"-13", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length.toStdString());
        QFile::remove(target());
        QTcpServer peer;
        ASSERT_TRUE(peer.listen(QHostAddress::LocalHost, 0));
        QByteArray request;
        QTcpSocket* served = nullptr;
        QObject::connect(&peer, &QTcpServer::newConnection, [&] {
            served = peer.nextPendingConnection();
            QObject::connect(served, &QTcpSocket::readyRead, [&] {
                request += served->readAll();
                if (!request.contains("\r\n\r\n"))
                    return;
                auto header = [&](const QByteArray& name) {
                    const qsizetype at = request.indexOf(QByteArray(name + ": "));
                    const qsizetype end = request.indexOf("\r\n", at);
                    return request.mid(at + name.size() + 2, end - at - name.size() - 2);
                };
                const QByteArray body = "package bytes";
                served->write("HTTP/1.1 200 OK\r\nContent-Length: " + c.length + "\r\nX-Sync-Digest: " +
                              syncMac(QStringLiteral("k"), "data", header("X-Sync-Time"),
                                      header("X-Sync-Nonce"), body) +
                              "\r\nConnection: close\r\n\r\n" + body);
                served->disconnectFromHost();
            });
        });
        HttpSyncClient client;
        client.secret = QStringLiteral("k");
        std::optional<bool> ok;
        QObject::connect(&client, &HttpSyncClient::finished, [&](bool o, const QString&) { ok = o; });
        client.fetch(QStringLiteral("127.0.0.1"), peer.serverPort(), target());
        ASSERT_TRUE(test::pumpUntil([&] { return ok.has_value(); }, 10000));
        EXPECT_EQ(*ok, c.ok);
        EXPECT_EQ(QFile::exists(target()), c.ok);
    }
}

TEST_F(HttpSyncTest, UnreachableServerFails) {
    startServer();
    const quint16 port = server_.serverPort();
    server_.close();
    HttpSyncClient client;
    client.secret = QStringLiteral("k");
    std::optional<bool> ok;
    QObject::connect(&client, &HttpSyncClient::finished, [&](bool o, const QString&) { ok = o; });
    client.fetch(QStringLiteral("127.0.0.1"), port, target());
    test::pumpUntil([&] { return ok.has_value(); }, 8000);
    ASSERT_TRUE(ok.has_value());
    EXPECT_FALSE(*ok);
}

// A peer that takes the connection and never answers: the fetch ends after its time-out and
// says so with the time, not as a cancelled operation.
TEST_F(HttpSyncTest, ASilentPeerIsToldAsTimedOutWithTheTime) {
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    HttpSyncClient client;
    client.secret = QStringLiteral("k");
    client.timeoutMs = 300;
    std::optional<bool> ok;
    QString error;
    QObject::connect(&client, &HttpSyncClient::finished, [&](bool o, const QString& e) {
        ok = o;
        error = e;
    });
    client.fetch(QStringLiteral("127.0.0.1"), silent.serverPort(), target());
    test::pumpUntil([&] { return ok.has_value(); }, 10000);
    ASSERT_TRUE(ok.has_value());
    EXPECT_FALSE(*ok);
    EXPECT_EQ(error, textf("SSyncTimedOut", {QStringLiteral("0.3")}));
    EXPECT_FALSE(QFile::exists(target()));
}

// A peer on loopback that answers the first request's head with fixed bytes (none: it closes
// the connection without a word), then closes.
class CannedHttpPeer {
public:
    explicit CannedHttpPeer(QByteArray answer) : answer_(std::move(answer)) {
        EXPECT_TRUE(server_.listen(QHostAddress::LocalHost, 0));
        QObject::connect(&server_, &QTcpServer::newConnection, [this] {
            QTcpSocket* s = server_.nextPendingConnection();
            QObject::connect(s, &QTcpSocket::readyRead, s, [this, s] {
                head_ += s->readAll();
                if (!head_.contains("\r\n\r\n"))
                    return;
                s->write(answer_);
                s->disconnectFromHost();
            });
        });
    }
    quint16 port() const { return server_.serverPort(); }

private:
    QTcpServer server_;
    QByteArray answer_, head_;
};

// However the peer fails the fetch (refuses the connection, leaves the request unanswered,
// answers an HTTP error, or an answer that is no package), the reason told is one of the
// registered texts in the operator's language, never the network library's English; its
// technical detail follows in the log.
TEST_F(HttpSyncTest, EveryFailureOfThePeerIsToldInTheOperatorsLanguage) {
    const auto status = [](const char* line) -> QByteArray {
        return QByteArray("HTTP/1.1 ") + line + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    };
    const struct {
        const char* what;
        std::optional<QByteArray> answer;  // none: nothing listens on the port
        const char* reason;
        QString arg;
    } cases[] = {
        {"connection refused", std::nullopt, "SSyncNoConnection", {}},
        {"closed without an answer", QByteArray(), "SSyncNoAnswer", {}},
        {"wrong secret", status("403 Forbidden"), "SSyncPeerRefused", QStringLiteral("HTTP 403")},
        {"no such file", status("404 Not Found"), "SSyncPeerRefused", QStringLiteral("HTTP 404")},
        {"server error", status("500 Internal Server Error"), "SSyncPeerRefused",
         QStringLiteral("HTTP 500")},
        // Lines that are no HTTP at all are no answer to an HTTP request.
        {"not HTTP", QByteArray("-error\r\n"), "SSyncNoAnswer", {}},
        {"body cut short",
         QByteArray("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n0123456789"),
         "SSyncAnswerCut", {}},
        {"empty body", status("200 OK"), "SSyncBadSize", QStringLiteral("0")},
    };
    inEachShippedLanguage([&](bool english) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.what);
            std::optional<CannedHttpPeer> peer;
            quint16 port = 0;
            if (c.answer) {
                peer.emplace(*c.answer);
                port = peer->port();
            } else {
                port = test::freeTcpPort();
                ASSERT_NE(port, 0);
            }
            HttpSyncClient client;
            client.secret = QStringLiteral("k");
            QStringList told;  // the reason, then the log lines
            client.onLog = [&told](const QString& line) { told << line; };
            std::optional<bool> ok;
            QObject::connect(&client, &HttpSyncClient::finished, [&](bool o, const QString& e) {
                ok = o;
                told << e;
            });
            QFile::remove(target());
            client.fetch(QStringLiteral("127.0.0.1"), port, target());
            ASSERT_TRUE(test::pumpUntil([&] { return ok.has_value(); }, 10000));
            EXPECT_FALSE(*ok);
            EXPECT_FALSE(QFile::exists(target()));
            ASSERT_FALSE(told.isEmpty());
            EXPECT_EQ(told[0].toStdString(),
                      (c.arg.isEmpty() ? text(c.reason) : textf(c.reason, {c.arg})).toStdString());
            if (!english) {
                EXPECT_TRUE(told[0].contains(QRegularExpression(QStringLiteral("[\\x{4e00}-\\x{9fff}]"))))
                    << told[0].toStdString();
            }
            // The detail, if any, names the peer after the reason.
            for (qsizetype i = 1; i < told.size(); ++i)
                EXPECT_TRUE(told[i].startsWith(QStringLiteral("127.0.0.1:%1").arg(port)))
                    << told[i].toStdString();
        }
    });
}

// Opens the form's service on a port found free; the port, or 0. Another program on the machine
// can take a port between the probe and the service's bind: then the next one is tried.
quint16 openOnFreePort(DataSync2Form& form) {
    for (int attempt = 0; attempt < 10; ++attempt) {
        QTcpServer probe;
        if (!probe.listen(QHostAddress::LocalHost, 0))
            continue;
        const quint16 port = probe.serverPort();
        probe.close();
        form.edBindPort->setText(QString::number(port));
        form.toggleService();
        if (test::pumpUntil([&form] { return form.server().isListening(); }, 10000))
            return port;
    }
    return 0;
}

// The advanced sync replaces the accounts as the plain one does, so it asks the same question
// first (default No): declined, nothing is fetched, unpacked or restarted.
TEST_F(HttpSyncTest, AdvancedSyncAsksBeforeReplacingTheAccounts) {
    root_.write(QStringLiteral("Config/UserData.vdt"), accountFile(root_));
    const QString fetched = QDir(folders_.deviceRestore).filePath(QStringLiteral("sync.dat"));
    for (const PromptButton answer : {PromptButton::No, PromptButton::Yes}) {
        SCOPED_TRACE(answer == PromptButton::Yes ? "agreed" : "declined");
        const bool agreed = answer == PromptButton::Yes;
        auto prompts = std::make_shared<test::RecordingPrompts>();
        prompts->answers = {answer};
        const auto previousPrompts = setPromptService(prompts);
        int restarts = 0;
        Sync2Hooks hooks;
        hooks.secret = QStringLiteral("k");
        hooks.folders = folders_;
        hooks.restart = [&] { ++restarts; };
        DataSync2Form form(hooks, false, QStringLiteral("127.0.0.1"));
        const quint16 port = openOnFreePort(form);
        ASSERT_NE(port, 0) << form.memoLog->toPlainText().toStdString();
        form.edPort->setText(QString::number(port));
        form.sync();
        ASSERT_FALSE(prompts->requests.empty());
        EXPECT_EQ(prompts->requests.front().text,
                  delphiFormat(text("SSyncReplaceQuery"), {QStringLiteral("127.0.0.1")}));
        EXPECT_EQ(prompts->requests.front().defaultButton, PromptButton::No);
        EXPECT_EQ(form.client().isBusy(), agreed);
        if (agreed) {
            EXPECT_TRUE(test::pumpUntil([&] { return restarts == 1; }, 30000));
        }
        EXPECT_EQ(restarts, agreed ? 1 : 0);
        EXPECT_FALSE(QFile::exists(fetched));  // removed after the unpack, never fetched when declined
        setPromptService(previousPrompts);
    }
}

// The advanced sync window writes its package and unpacks a fetched one on the disk worker:
// while the disk is held the window shows the step, the service is not open and nothing is
// unpacked or restarted; the service opens on the whole package, and the restart follows
// only an unpack that succeeded.
TEST_F(HttpSyncTest, AdvancedSyncWindowPacksAndUnpacksOnTheDiskWorker) {
    root_.write(QStringLiteral("Config/UserData.vdt"), accountFile(root_));
    DiskJobs disk;
    SlowDisk slow;
    slow.attach(disk);
    int restarts = 0;
    auto prompts = std::make_shared<test::RecordingPrompts>();
    const auto previousPrompts = setPromptService(prompts);
    Sync2Hooks hooks;
    hooks.secret = QStringLiteral("k");
    hooks.folders = folders_;
    hooks.disk = &disk;
    hooks.gatherTexts = [] {
        SyncTextData d;
        d.scenes = {{0, 1, QStringLiteral("大厅")}};
        return d;
    };
    hooks.restart = [&] { ++restarts; };
    DataSync2Form form(hooks, false, QStringLiteral("127.0.0.1"));
    form.show();
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    const quint16 port = probe.serverPort();
    probe.close();
    form.edBindPort->setText(QString::number(port));
    const QString package = QDir(folders_.deviceBackup).filePath(QStringLiteral("sync.dat"));
    const QString fetched = QDir(folders_.deviceRestore).filePath(QStringLiteral("sync.dat"));

    form.toggleService();
    EXPECT_TRUE(form.packing());
    EXPECT_FALSE(form.btnService->isEnabled());
    ASSERT_TRUE(test::pumpUntil([&] { return slow.entered(); }, 30000));
    EXPECT_FALSE(QFile::exists(package));
    EXPECT_FALSE(form.server().isListening());
    slow.open();
    ASSERT_TRUE(test::pumpUntil([&] { return !form.packing(); }, 30000));
    ASSERT_TRUE(form.server().isListening()) << form.memoLog->toPlainText().toStdString();
    EXPECT_NE(slow.workerThread(), QThread::currentThread());
    EXPECT_TRUE(QFile::exists(package));

    // The window fetches its own package; the unpack waits for the disk.
    slow.close();
    form.edPort->setText(QString::number(port));
    form.sync();
    ASSERT_TRUE(test::pumpUntil([&] { return slow.tasks() == 2; }, 30000));
    EXPECT_TRUE(form.restoring());
    EXPECT_EQ(restarts, 0);
    form.accept();
    EXPECT_TRUE(form.isVisible());
    EXPECT_TRUE(form.memoLog->toPlainText().contains(text("SSyncWaitRestore")));
    EXPECT_FALSE(QFile::exists(QDir(folders_.deviceRestore).filePath(QStringLiteral("scenes.txt"))));
    slow.open();
    ASSERT_TRUE(test::pumpUntil([&] { return restarts == 1; }, 30000));
    EXPECT_EQ(prompts->texts(),
              (QStringList{delphiFormat(text("SSyncReplaceQuery"), {QStringLiteral("127.0.0.1")}),
                           text("SSyncOk")}));
    EXPECT_EQ(readFile(QDir(folders_.deviceRestore).filePath(QStringLiteral("scenes.txt"))),
              "0.1=" + gbk::encode(u"大厅") + "\r\n");
    EXPECT_TRUE(QFile::exists(QDir(folders_.sync).filePath(QStringLiteral("UserData.vdt"))));
    EXPECT_FALSE(QFile::exists(fetched));

    // A fetched file that is no package: the window says why, nothing restarts.
    startServer();
    form.edPort->setText(QString::number(server_.serverPort()));
    form.sync();
    ASSERT_TRUE(test::pumpUntil(
        [&] { return form.memoLog->toPlainText().contains(text("SSyncFailed")); }, 30000));
    EXPECT_FALSE(form.restoring());
    EXPECT_TRUE(form.memoLog->toPlainText().contains(
        sentenceWithReason(text("SSyncFailed"), text("SBakNotSyncPackage"))));
    EXPECT_EQ(restarts, 1);
    EXPECT_TRUE(QFile::exists(fetched));
    setPromptService(previousPrompts);
}

}  // namespace
}  // namespace vx::backup
