#include "backup/data_sync_form.h"
#include "backup/sync_auth.h"
#include "foundation/ui/prompt.h"
#include "backup/tcp_sync.h"
#include "testsupport/event_wait.h"

#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <gtest/gtest.h>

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
    explicit LinePeer(quint16 port) {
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
    const QList<QByteArray> auth = peer.line().split(':');
    ASSERT_EQ(auth.size(), 3);
    EXPECT_EQ(auth[2], syncMac(kSecret, "server", nonce, auth[1]));
    peer.send("-proof:" + syncMac(kSecret, "client", nonce, auth[1]));
    peer.send("-FILENAME");  // not served: the pass ends, the connection stays
    peer.send("syncdata");
    EXPECT_EQ(peer.line(), "file");
    // A wrong proof ends the connection.
    peer.send("-auth:" + nonce);
    peer.line();
    peer.send("-proof:00");
    EXPECT_TRUE(test::pumpUntil([&] { return peer.socket.state() == QAbstractSocket::UnconnectedState; }));
}

// A server that answers every client word from a script, computing proofs with the secret
// where the script says so.
class ScriptedServer {
public:
    std::function<QByteArray(const QByteArray& line)> answer;
    ScriptedServer() {
        server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server, &QTcpServer::newConnection, [this] {
            QTcpSocket* s = server.nextPendingConnection();
            QObject::connect(s, &QTcpSocket::readyRead, [this, s] {
                while (s->canReadLine()) {
                    const QByteArray reply = answer(s->readLine().trimmed());
                    if (!reply.isNull())
                        s->write(reply);
                }
            });
        });
    }
    QTcpServer server;
};

TEST_F(TcpSyncTest, ClientRefusesHostileAnswers) {
    struct Case {
        const char* what;
        QByteArray name, size, data;
        bool goodDigest;
    };
    const Case cases[] = {
        {"name with folder", "filename:../x.dat", "3", "abc", true},
        {"name with backslash", "filename:..\\x.dat", "3", "abc", true},
        {"size no number", "filename:syncdata.dat", "abc", "", true},
        {"size 0", "filename:syncdata.dat", "0", "", true},
        {"huge size", "filename:syncdata.dat", "99999999999", "", true},
        {"bad digest", "filename:syncdata.dat", "3", "abc", false},
    };
    for (const Case& c : cases) {
        ScriptedServer peer;
        QByteArray clientNonce, serverNonce = makeNonce();
        peer.answer = [&](const QByteArray& line) -> QByteArray {
            if (line == "syncdata")
                return "file\r\n";
            if (line.startsWith("-auth:")) {
                clientNonce = line.mid(6);
                return "auth:" + serverNonce + ':' + syncMac(kSecret, "server", clientNonce, serverNonce) + "\r\n";
            }
            if (line == "-filename")
                return c.name + "\r\n";
            if (line == "-size")
                return c.size + "\r\n";
            if (line == "-ready")
                return c.data;
            if (line == "-digest")
                return "digest:" + (c.goodDigest ? syncMac(kSecret, "data", clientNonce, serverNonce, c.data)
                                                 : QByteArray(64, '0')) + "\r\n";
            return QByteArray();
        };
        const FetchOutcome out = fetch(peer.server.serverPort());
        EXPECT_TRUE(out.done) << c.what;
        EXPECT_FALSE(out.ok) << c.what;
        EXPECT_FALSE(QFile::exists(target_)) << c.what;
        EXPECT_FALSE(QFile::exists(dir_.filePath(QStringLiteral("../x.dat")))) << c.what;
    }
}

TEST_F(TcpSyncTest, SilentPeerTimesOut) {
    ScriptedServer peer;
    peer.answer = [](const QByteArray&) { return QByteArray(); };
    const FetchOutcome out = fetch(peer.server.serverPort());
    EXPECT_TRUE(out.done);
    EXPECT_FALSE(out.ok);
}

}  // namespace
}  // namespace vx::backup

namespace vx::backup {
namespace {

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
    clientHooks.restore = [&](const QString& file, QString*) {
        QFile f(file);
        restored = f.open(QIODevice::ReadOnly) ? QString::number(f.size()) : QStringLiteral("none");
        return true;
    };
    clientHooks.restart = [&] { ++restarts; };
    DataSyncForm clientForm(clientHooks);
    clientForm.edServerIP->setText(QStringLiteral("127.0.0.1"));
    clientForm.edPort->setText(QString::number(serverForm.server().serverPort()));
    auto prompts = std::make_shared<FunctionPromptService>([](const PromptRequest&) {
        return PromptButton::Ok;
    });
    auto previous = setPromptService(prompts);
    clientForm.sync();
    EXPECT_TRUE(test::pumpUntil([&] { return restarts == 1; }, 8000));
    setPromptService(previous);
    EXPECT_EQ(restored, QStringLiteral("100000"));
    EXPECT_FALSE(QFile::exists(target_));  // removed after the restore
    EXPECT_TRUE(serverForm.memoLog->toPlainText().contains(u"127.0.0.1: 已连接."));
    EXPECT_TRUE(clientForm.memoLog->toPlainText().contains(u"文件大小:97.66KB."));
}

}  // namespace
}  // namespace vx::backup
