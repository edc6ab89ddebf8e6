// Sources on inputs fed by a stream media server: the open-stream exchange with the media
// server emulator on loopback, the operator's texts for the server's answers, the window a
// source goes to and the window-mode codes.

#include "codecs/switching/strm_server_switching.h"
#include "codecs/media/media_server_fixture.h"
#include "codecs/media/strm_media_server.h"
#include "codecs/sources/dec_source.h"
#include "codecs/switching/decoder_records.h"

#include "codecs/job_thread.h"

#include <gtest/gtest.h>
#include <QElapsedTimer>
#include <QTest>

namespace vx::codecs::test {
namespace {

TEST(StrmServerTexts, EveryOpenStreamStatusHasItsText) {
    const std::pair<int, QString> cases[] = {
        {0, QString()},
        // A failure here names the server and says the switch failed.
        {-22, QStringLiteral("流媒体服务器 10.0.0.9:17378 上的视频源切换失败：connection refused")},
        // Sent but not answered: it may still take effect.
        {StrmMediaServerHelper::kUnanswered,
         QStringLiteral("流媒体服务器 10.0.0.9:17378 没有应答（connection refused）：视频源切换没有确认，"
                        "可能稍后生效。")},
        {-2, QStringLiteral("无法打开播放")},
        {-1, QStringLiteral("无法连接摄像机！可能原因：1、用户名或密码错误2、网络不通")},
        {-5, QStringLiteral("occurred error, code:-5")},
        {3, QStringLiteral("occurred error, code:3")},
    };
    for (const auto& [status, text] : cases)
        EXPECT_EQ(strmServerFailureText(status, QStringLiteral("connection refused"),
                                        QStringLiteral("10.0.0.9"), 17378),
                  text)
            << status;
}

TEST(StrmServerTexts, WindowIndexAndModeCodes) {
    struct Case {
        DecMode mode;
        int clicked;
        int window;
        int code;
    };
    const Case cases[] = {
        {DecMode::single, 3, 0, 1},      {DecMode::sub4, 3, 2, 2}, {DecMode::sub4, 0, 0, 2},
        {DecMode::sub9, 9, 8, 3},        {DecMode::two, 2, 0, 5},  {DecMode::sub16, 5, 0, 1},
        {DecMode::singleCycle, 2, 0, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(strmWindowIndex(c.mode, c.clicked), c.window) << int(c.mode) << ' ' << c.clicked;
        EXPECT_EQ(streamServerModeOf(c.mode), c.code) << int(c.mode);
    }
}

class StrmServerSwitcherTest : public ::testing::Test {
protected:
    void SetUp() override {
        StrmMediaSrvItem& server = servers.add();
        server.serverIp = QStringLiteral("127.0.0.1");
        server.serverPort = media.emu().commandPort();
        // A second entry whose server is not there.
        StrmMediaSrvItem& gone = servers.add();
        gone.serverIp = QStringLiteral("127.0.0.1");
        gone.serverPort = 1;
        vendor.factoryId = 0x0203;
        vendor.userName = QStringLiteral("vendor-user");
        vendor.password = QStringLiteral("vendor-pass");
        vendor.sdkPort = 8000;
        source.ip = QStringLiteral("10.1.2.3");
        source.channel = 4;
        source.subChannel = 1;
        source.factory = &vendor;
        helper.timeoutMs = 2000;
    }
    void answerWith(int status) {
        mediaemu::MediaServerState s = media.emu().state();
        s.status = status;
        media.emu().setState(s);
    }

    MediaServerOnThread media;
    StrmMediaSrvMgr servers;
    StrmMediaServerHelper helper;
    DecSrcFactory vendor;
    DecSource source{QStringLiteral("{CAM}")};
    QStringList boxes;
    StrmServerSwitcher switcher{helper, servers, [this](const QString& text) { boxes << text; }};
};

TEST_F(StrmServerSwitcherTest, TheServerOpensTheSourceOnTheWiredOutputAndWindow) {
    const StrmServerInput input{0, 3, DecMode::sub4};
    ASSERT_TRUE(switcher.switchSource(source, input, 2, true));
    EXPECT_TRUE(boxes.isEmpty());
    const QStringList log = media.emu().log();
    ASSERT_FALSE(log.isEmpty());
    // Output 3 is the server's channel 2; window 2; the vendor's id; the source's channel,
    // sub-channel and the vendor's SDK port 8000.
    const QByteArray frame = QByteArray::fromHex(log.first().mid(3).toLatin1());
    ASSERT_EQ(frame.size(), 112);
    EXPECT_EQ(frame.mid(8, 8).toHex(), QByteArray("0203020204011f40"));
    EXPECT_EQ(media.emu().state().lastOpenAddress.left(9), QByteArray("10.1.2.3\0", 9));
    EXPECT_EQ(frame.mid(80, 12), QByteArray("vendor-user\0", 12));
    EXPECT_EQ(frame.mid(96, 12), QByteArray("vendor-pass\0", 12));
}

TEST_F(StrmServerSwitcherTest, RefusalsAreShownOnlyWhenAsked) {
    const StrmServerInput input{0, 1, DecMode::single};
    const std::pair<int, QString> cases[] = {
        {0xFE, QStringLiteral("无法打开播放")},
        {0xFF, QStringLiteral("无法连接摄像机！可能原因：1、用户名或密码错误2、网络不通")},
        {7, QStringLiteral("occurred error, code:7")},
    };
    for (const auto& [status, text] : cases) {
        answerWith(status);
        boxes.clear();
        EXPECT_FALSE(switcher.switchSource(source, input, 0, false)) << status;
        EXPECT_TRUE(boxes.isEmpty()) << status;
        EXPECT_FALSE(switcher.switchSource(source, input, 0, true)) << status;
        EXPECT_EQ(boxes, QStringList{text}) << status;
    }
}

TEST_F(StrmServerSwitcherTest, AnUnreachableServerIsNamedWithTheClientsOwnReason) {
    EXPECT_FALSE(switcher.switchSource(source, {1, 1, DecMode::single}, 0, true));
    ASSERT_EQ(boxes.size(), 1);
    ASSERT_FALSE(helper.lastError().isEmpty());
    EXPECT_EQ(boxes[0], strmServerFailureText(StrmMediaServerHelper::kLocalFailure,
                                              helper.lastError(), QStringLiteral("127.0.0.1"), 1));
}

// A server that takes the command and answers nothing (stopped) is not told as refusing it:
// the switch is unconfirmed and may still take effect; the server did get the command.
TEST_F(StrmServerSwitcherTest, ASilentServerIsToldItMayStillTakeEffect) {
    mediaemu::MediaServerState s = media.emu().state();
    s.silent = true;
    media.emu().setState(s);
    helper.timeoutMs = 300;
    EXPECT_FALSE(switcher.switchSource(source, {0, 1, DecMode::single}, 0, true));
    EXPECT_FALSE(media.emu().log().isEmpty());
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0], strmServerFailureText(StrmMediaServerHelper::kUnanswered,
                                              helper.lastError(), QStringLiteral("127.0.0.1"),
                                              media.emu().commandPort()));
}

TEST_F(StrmServerSwitcherTest, NothingIsSentWithoutAUsableVendorOrServer) {
    vendor.factoryId = -1;
    EXPECT_FALSE(switcher.switchSource(source, {0, 1, DecMode::single}, 0, true));
    EXPECT_EQ(boxes, QStringList{QStringLiteral("未设置厂家信息或选择厂家不支持！")});
    source.factory = nullptr;
    EXPECT_FALSE(switcher.switchSource(source, {0, 1, DecMode::single}, 0, true));
    EXPECT_EQ(boxes.size(), 2);
    source.factory = &vendor;
    vendor.factoryId = 0;
    boxes.clear();
    // An input naming a server the list does not have fails without a box.
    EXPECT_FALSE(switcher.switchSource(source, {2, 1, DecMode::single}, 0, true));
    EXPECT_FALSE(switcher.switchSource(source, {-1, 1, DecMode::single}, 0, true));
    EXPECT_TRUE(boxes.isEmpty());
    EXPECT_TRUE(media.emu().log().isEmpty());
}

// The operator's switch runs its exchange on a worker: it returns at once, the outcome and any
// box come on this thread afterwards, and a worker that goes ends a wait on a silent server.
TEST_F(StrmServerSwitcherTest, TheOperatorsSwitchWaitsForTheServerOffThisThread) {
    const StrmServerInput input{0, 3, DecMode::sub4};
    JobThread jobs;
    const auto run = [&](bool showErrors) {
        std::optional<bool> outcome;
        switcher.switchSourceLater(jobs, source, input, 2, showErrors,
                                   [&outcome](bool ok, bool) { outcome = ok; });
        // Returned before the exchange: its outcome comes later, from this thread's loop.
        EXPECT_FALSE(outcome.has_value());
        EXPECT_TRUE(QTest::qWaitFor([&outcome] { return outcome.has_value(); }, 60000));
        return outcome.value_or(false);
    };
    EXPECT_TRUE(run(true));
    EXPECT_TRUE(boxes.isEmpty());
    answerWith(0xFE);
    EXPECT_FALSE(run(true));
    EXPECT_EQ(boxes, QStringList{QStringLiteral("无法打开播放")});
    // Nothing to send: told at once.
    vendor.factoryId = -1;
    bool told = true;
    switcher.switchSourceLater(jobs, source, input, 2, false, [&told](bool ok, bool) { told = ok; });
    EXPECT_FALSE(told);
    vendor.factoryId = 0x0203;

    mediaemu::MediaServerState quiet = media.emu().state();
    quiet.silent = true;
    media.emu().setState(quiet);
    constexpr int kServerTimeoutMs = 120000;
    helper.timeoutMs = kServerTimeoutMs;
    bool delivered = false;
    auto going = std::make_unique<JobThread>();
    switcher.switchSourceLater(*going, source, input, 2, true,
                               [&delivered](bool, bool) { delivered = true; });
    QTest::qWait(100);
    QElapsedTimer t;
    t.start();
    going.reset();
    EXPECT_LT(t.elapsed(), kServerTimeoutMs / 2);  // the server's time-out was not waited out
    QTest::qWait(20);
    EXPECT_FALSE(delivered);
}

TEST_F(StrmServerSwitcherTest, TheServerLearnsTheInputsWindowMode) {
    EXPECT_TRUE(switcher.setChannelMode({0, 4, DecMode::sub9}, DecMode::sub9));
    // The mode frame has no answer: wait a bounded time for the server to read it.
    for (int i = 0; i < 200 && media.emu().state().channelModes[3] != 3; ++i)
        QThread::msleep(10);
    EXPECT_EQ(media.emu().state().channelModes[3], 3);
    EXPECT_FALSE(switcher.setChannelMode({5, 4, DecMode::sub9}, DecMode::sub9));
}

}  // namespace
}  // namespace vx::codecs::test
