// Callers the remote control refused reach the operation log, summarised, while the remote
// console is on the window: wrong access keys left no record at all.

#include "main/services/remote_console.h"
#include "main/services/remote_console_window.h"
#include "main/services/scene_service.h"
#include "main/shell/linked_window_fixture.h"
#include "remote/remote_control.h"
#include "remote/remote_test_support.h"
#include "remote/remote_texts.h"
#include "testsupport/event_wait.h"

#include <gtest/gtest.h>

namespace vx {
namespace {

class RemoteRefusalLog : public test::EmulatorWindowFixture {
protected:
    // The window with the remote console on it, its operations in the fixture's log.
    struct Console : test::RemoteConsoleWindow {
        explicit Console(RemoteRefusalLog& t)
            : RemoteConsoleWindow(*t.magr), scenes(w, *t.magr, wired, wallOps.operations()) {
            show(t.log);
            startRemote(scenes);
        }
        ~Console() { stop(); }
        MainScenes scenes;
    };
};

TEST_F(RemoteRefusalLog, RefusedCallersAreSummarisedInTheOperationLog) {
    Console console(*this);
    remote::AccessSettings s;
    s.servicePort = 0;
    s.allowedText = QStringLiteral("127.0.0.1");
    s.setKey(QStringLiteral("wall-key"));
    ASSERT_TRUE(console.control->service().start(s).ok);
    const auto call = [&](const char* from, const QByteArray& key) {
        tools::HttpCall c;
        c.port = console.control->service().port();
        c.from = QString::fromLatin1(from);
        c.method = "GET";
        c.path = "/wsdl";
        c.timeoutMs = 30000;
        if (!key.isEmpty())
            c.headers.append(qMakePair(QByteArray("X-Access-Key"), key));
        return remote::test::exchangeWhilePumping(c).status;
    };
    EXPECT_EQ(call("127.0.95.66", "guess-1"), 401);
    EXPECT_EQ(call("127.0.95.66", "guess-2"), 401);
    EXPECT_EQ(call("127.0.95.9", {}), 401);
    EXPECT_EQ(call("127.0.0.1", {}), 200);
    // A minute's summary, sooner.
    console.control->setRefusalSummaryMs(50);
    const auto network = [&] { return log->entries.filter(QStringLiteral("Network|")); };
    ASSERT_TRUE(test::pumpUntil([&] { return network().size() >= 2; }, 30000))
        << log->entries.join(u'\n').toStdString();
    QString first = remote::remoteText("SRemoteRefusals");
    for (const char* n : {"2", "0", "0"})
        first.replace(first.indexOf(QStringLiteral("%d")), 2, QString::fromLatin1(n));
    first.replace(QStringLiteral("%s"), QStringLiteral("127.0.95.66"));
    EXPECT_EQ(network().value(0), QStringLiteral("Network|") + first);
    EXPECT_TRUE(network().value(1).contains(QStringLiteral("127.0.95.9")));
    // The allowed caller is no refusal; nothing new, nothing more.
    test::pumpUntil([] { return false; }, 600);
    EXPECT_EQ(network().size(), 2) << network().join(u'\n').toStdString();
}

}  // namespace
}  // namespace vx
