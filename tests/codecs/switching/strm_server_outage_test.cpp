// A stream media server that goes away and comes back: the media server emulator program on
// loopback is killed (and started again on its port) or stopped (SIGSTOP, then SIGCONT). A
// switch during the outage fails and names the server; every switch after it reaches the
// server that is back, the first one included.

#include "codecs/job_thread.h"
#include "codecs/media/strm_media_server.h"
#include "codecs/sources/dec_source.h"
#include "codecs/switching/decoder_records.h"
#include "codecs/switching/strm_server_switching.h"
#include "codecs/media/media_server_process.h"

#include <gtest/gtest.h>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

#include <csignal>
#include <functional>

namespace vx::codecs::test {
namespace {

constexpr int kWaitMs = kMediaServerWaitMs;

class StrmServerOutage : public ::testing::Test {
protected:
    void SetUp() override {
        port = server.start(0);
        ASSERT_GT(port, 0) << mediaServerProgram().toStdString();
        StrmMediaSrvItem& item = servers.add();
        item.serverIp = QStringLiteral("127.0.0.1");
        item.serverPort = port;
        vendor.factoryId = 0x0203;
        source.ip = QStringLiteral("10.1.2.3");
        source.factory = &vendor;
        // A stopped server accepts and never answers: its wait ends after this.
        helper.timeoutMs = 1500;
    }
    // The operator's switch on the worker, as the window makes it; its outcome.
    bool switchNow() {
        std::optional<bool> outcome;
        switcher.switchSourceLater(jobs, source, {0, 1, DecMode::single}, 0, true,
                                   [&outcome](bool ok, bool) { outcome = ok; });
        EXPECT_TRUE(QTest::qWaitFor([&] { return outcome.has_value(); }, 60000));
        return outcome.value_or(false);
    }
    bool serverSaw(int opens) {
        return QTest::qWaitFor([&] { return server.openFramesSeen() >= opens; }, kWaitMs);
    }

    MediaServerProcess server;
    int port = 0;
    StrmMediaSrvMgr servers;
    StrmMediaServerHelper helper;
    DecSrcFactory vendor;
    DecSource source{QStringLiteral("{NVR}")};
    QStringList boxes;
    StrmServerSwitcher switcher{helper, servers, [this](const QString& text) { boxes << text; }};
    JobThread jobs;
};

TEST_F(StrmServerOutage, TheFirstSwitchAfterTheServerIsBackReachesIt) {
    struct Outage {
        const char* name;
        std::function<void()> begin;
        std::function<bool()> end;
    };
    const Outage outages[] = {
        {"killed, started again", [&] { server.end(); }, [&] { return server.restartOn(port); }},
        {"stopped, continued", [&] { server.signal(SIGSTOP); },
         [&] {
             server.signal(SIGCONT);
             return true;
         }},
    };
    ASSERT_TRUE(switchNow());
    ASSERT_TRUE(serverSaw(1));
    for (const Outage& o : outages) {
        for (int round = 0; round < 3; ++round) {
            SCOPED_TRACE(testing::Message() << o.name << ", round " << round);
            const int before = server.openFramesSeen();
            o.begin();
            boxes.clear();
            EXPECT_FALSE(switchNow());
            ASSERT_EQ(boxes.size(), 1);
            EXPECT_TRUE(boxes[0].contains(QStringLiteral("127.0.0.1:%1").arg(port)))
                << boxes[0].toStdString();
            ASSERT_TRUE(o.end());
            boxes.clear();
            // A stopped server reads the frame it was sent meanwhile once it goes on.
            const int sentMeanwhile = std::string(o.name).starts_with("stopped") ? 1 : 0;
            EXPECT_TRUE(switchNow());
            EXPECT_TRUE(boxes.isEmpty()) << boxes.join(u'|').toStdString();
            EXPECT_TRUE(serverSaw(before + sentMeanwhile + 1))
                << server.openFramesSeen() - before;
            EXPECT_TRUE(switchNow());
            EXPECT_TRUE(serverSaw(before + sentMeanwhile + 2));
        }
    }
}

}  // namespace
}  // namespace vx::codecs::test
