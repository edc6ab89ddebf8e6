// The capture-client tool against the console's side of the messenger: the client appears
// online, is answered, and goes offline when it ends or falls silent.

#include "foundation/device/monotonic_clock.h"
#include "foundation/ini/encrypt_ini_file.h"
#include "foundation/net/net_messenger.h"
#include "main/capture/capture_clients.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QProcess>
#include <QTest>

namespace vx {
namespace {

// Runs the real capture-client program as a child process against a NetMessenger bound on
// loopback. Commands that arrive there go through CaptureClients::handleCommand, and a non-empty
// reply is sent back to the sender. Both directions need the Qt event loop, so the tests wait with
// QTest::qWaitFor before they block on the process. The outcome is read from the client list, the
// exit code and the program's output.
constexpr int kWaitMs = 10000;

QString toolPath() {
    QString dir = qEnvironmentVariable("VX_TOOLS_DIR");
    if (dir.isEmpty())
        dir = QCoreApplication::applicationDirPath() + QStringLiteral("/../tools");
    return dir + QStringLiteral("/capture-client");
}

class CaptureClientTool : public ::testing::Test {
protected:
    void SetUp() override {
        clients.supportVNC = true;
        // Port 0 lets the system pick a free port. start() passes the chosen one on through
        // localPort(), so binding must come first.
        ASSERT_TRUE(messenger.bind(QHostAddress(QStringLiteral("127.0.0.1")), 0));
        QObject::connect(
            &messenger, &NetMessenger::command, &messenger,
            [this](const QString& a, quint16 p, const QString& c, const NameValueList& l) {
                const QString reply = clients.handleCommand(a, c, l);
                if (!reply.isEmpty())
                    messenger.reply(a, p, reply);
            });
    }
    void TearDown() override {
        // An assertion that ends a test early can leave the tool running. It is killed and waited
        // for, so that the QProcess is not destroyed with a live child.
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(kWaitMs);
        }
    }
    void start(QStringList extra) {
        QStringList args{
            QStringLiteral("--console"),  QStringLiteral("127.0.0.1:%1").arg(messenger.localPort()),
            QStringLiteral("--id"),       QStringLiteral("{TOOL-1}"),
            QStringLiteral("--name"),     QStringLiteral("Rehearsal PC"),
            QStringLiteral("--interval"), QStringLiteral("100")};
        process.start(toolPath(), args + extra);
        // A fatal assertion in a helper leaves just the helper; the test body goes on to its own
        // waits.
        ASSERT_TRUE(process.waitForStarted(kWaitMs)) << toolPath().toStdString();
    }
    // Looks the client up afresh on each call and gives null until its first tick is registered,
    // which is why the first wait of a test checks the pointer too.
    const VNCClient* tool() const {
        return clients.clients().findByName(QStringLiteral("{TOOL-1}"));
    }

    EncryptIniFile ini{QString(), false};
    CaptureClients clients{ini, steadyClock()};
    NetMessenger messenger;
    QProcess process;
};

TEST_F(CaptureClientTool, AppearsOnlineIsAnsweredAndGoesOfflineWhenItEnds) {
    start({QStringLiteral("--ticks"), QStringLiteral("3")});
    ASSERT_TRUE(QTest::qWaitFor([&] { return tool() && tool()->online; }, kWaitMs));
    EXPECT_EQ(tool()->name, QStringLiteral("Rehearsal PC"));
    EXPECT_EQ(tool()->ip, QStringLiteral("127.0.0.1"));
    // This wait comes before waitForFinished, which blocks without delivering the messenger's
    // datagrams: the exit message has to be handled here.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !tool()->online; }, kWaitMs));
    ASSERT_TRUE(process.waitForFinished(kWaitMs));
    EXPECT_EQ(process.exitCode(), 0);
    const QString log = QString::fromUtf8(process.readAllStandardOutput());
    EXPECT_TRUE(log.startsWith(QStringLiteral("capture-client ready port=")));
    EXPECT_TRUE(log.contains(QStringLiteral("<- ControllerTick from 127.0.0.1:")));
    EXPECT_TRUE(log.contains(QStringLiteral("-> ClientExit IDStr={TOOL-1}")));
}

TEST_F(CaptureClientTool, ASilentClientIsTakenOfflineByTheTimer) {
    // Two ticks: a client that ticked once and fell silent would leave the list instead.
    start({QStringLiteral("--silent-after"), QStringLiteral("2"), QStringLiteral("--type"),
           QStringLiteral("QXDE")});
    ASSERT_TRUE(QTest::qWaitFor([&] { return tool() && !tool()->provisional; }, kWaitMs));
    EXPECT_EQ(tool()->vncType, VNCType::vtQXDE);
    clients.checkOnline();
    EXPECT_TRUE(tool()->online);
    // What the timer sees once ten seconds passed without a tick.
    VNCClient& c = *clients.clients().findByName(QStringLiteral("{TOOL-1}"));
    // One millisecond over the limit, because a tick exactly kOfflineAfterMs old still counts as
    // online.
    c.lastTick -= CaptureClients::kOfflineAfterMs + 1;
    clients.checkOnline();
    ASSERT_TRUE(tool());
    EXPECT_FALSE(tool()->online);
    process.terminate();
    ASSERT_TRUE(process.waitForFinished(kWaitMs));
}

TEST_F(CaptureClientTool, RefusesAConsoleAddressWithoutAPort) {
    process.start(toolPath(), {QStringLiteral("--console"), QStringLiteral("127.0.0.1")});
    ASSERT_TRUE(process.waitForFinished(kWaitMs));
    EXPECT_EQ(process.exitCode(), 2);
}

}  // namespace
}  // namespace vx
