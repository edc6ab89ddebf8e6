// Camera control of a wall window fed by a stream media server: PTZ frames reach the server
// emulator in the order pressed, playback answers become the operator's texts, and an
// unreachable server is reported rather than ignored.

#include "codecs/localvideo/wall_camera_control.h"
#include "codecs/localvideo/ptz_control.h"
#include "codecs/media/media_server_fixture.h"
#include "codecs/media/strm_media_server.h"
#include "codecs/preview/mosaic_fixture.h"
#include "codecs/sources/dec_source.h"
#include "testsupport/free_port.h"

#include <gtest/gtest.h>
#include <QTest>

namespace vx::codecs::test {
namespace {

TEST(WallCameraTarget, ServerOutputAndSubWindowGiveChannelAndWindow) {
    StrmMediaSrvMgr servers;
    StrmMediaSrvItem& s = servers.add();
    s.serverIp = QStringLiteral("127.0.0.3");
    s.serverPort = 17378;
    struct Case {
        int index, output, sub;
        std::optional<std::pair<int, int>> expected;  // channel, window
    };
    const Case cases[] = {
        {0, 1, 0, std::make_pair(0, 0)}, {0, 3, 2, std::make_pair(2, 1)},
        {0, 12, 4, std::make_pair(7, 3)}, {0, 0, 1, std::make_pair(0, 0)},
        {1, 1, 1, std::nullopt},          {-1, 1, 1, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto t = strmCameraTarget(servers, c.index, c.output, c.sub);
        ASSERT_EQ(t.has_value(), c.expected.has_value()) << c.index << " " << c.output;
        if (t) {
            EXPECT_EQ(t->host, QStringLiteral("127.0.0.3"));
            EXPECT_EQ(t->port, 17378);
            EXPECT_EQ(std::make_pair(t->channel, t->window), *c.expected) << c.output;
        }
    }
}

TEST(WallCameraControl, PtzAndPlaybackReachTheServerInOrder) {
    MediaServerOnThread server;
    WallCameraControl control(3000);
    const StrmCameraTarget target{QStringLiteral("127.0.0.1"), server.emu().commandPort(), 2, 1};
    QStringList errors;
    auto note = [&](const QString& e) { errors << e; };
    // Each after the previous one was answered (commands given while one waits replace each
    // other: see CommandsDoNotPileUpBehindASilentServer).
    control.sendPtz(target, 2, true, 5, note);
    ASSERT_TRUE(waitUntil([&] { return errors.size() == 1; }, 10000));
    control.sendPtz(target, 2, false, 5, note);
    ASSERT_TRUE(waitUntil([&] { return errors.size() == 2; }, 10000));
    control.sendPtz(target, 13, true, 99, note);  // kept within the server's range
    ASSERT_TRUE(waitUntil([&] { return errors.size() == 3; }, 10000));
    EXPECT_EQ(errors, QStringList({QString(), QString(), QString()}));
    const QStringList expected{
        QStringLiteral("<- ") + QString::fromLatin1(ptzFrame(2, 1, 2, 5).toHex(' ')),
        QStringLiteral("<- ") + QString::fromLatin1(ptzFrame(2, 1, 130, 5).toHex(' ')),
        QStringLiteral("<- ") + QString::fromLatin1(ptzFrame(2, 1, 13, 8).toHex(' ')),
    };
    ASSERT_TRUE(waitUntil([&] { return server.emu().log().filter(QStringLiteral("<- ")).size() >= 3; },
                          5000));
    EXPECT_EQ(server.emu().log().filter(QStringLiteral("<- ")), expected);

    struct Case {
        int statusByte;
        QString text;
    };
    const Case cases[] = {
        {0, QString()},
        {0xFB, QStringLiteral("录像播放未启动")},
        {0x9C, QStringLiteral("此设备暂时不支持录像播放")},
        {0xF0, QStringLiteral("occurred error, code:-16")},
    };
    for (const Case& c : cases) {
        mediaemu::MediaServerState s = server.emu().state();
        s.status = c.statusByte;
        server.emu().setState(s);
        std::optional<QString> text;
        control.playback(target, 3, [&](const QString& t) { text = t; });
        ASSERT_TRUE(waitUntil([&] { return text.has_value(); }, 10000));
        EXPECT_EQ(*text, c.text) << c.statusByte;
    }
}

TEST(WallCameraControl, AnUnreachableServerIsReported) {
    const quint16 port = vx::test::freeTcpPort();
    ASSERT_NE(port, 0);
    WallCameraControl control(2000);
    const StrmCameraTarget target{QStringLiteral("127.0.0.1"), port, 0, 0};
    std::optional<QString> ptzError, playbackText;
    control.sendPtz(target, 4, true, 1, [&](const QString& e) { ptzError = e; });
    control.playback(target, 1, [&](const QString& t) { playbackText = t; });
    ASSERT_TRUE(waitUntil([&] { return !control.busy(); }, 10000));
    // One failure, told once (by whichever of the two went first, PTZ and playback going
    // out side by side): the other is not told again, and the told text says so.
    ASSERT_EQ(int(ptzError.has_value()) + int(playbackText.has_value()), 1);
    const QString told = ptzError ? *ptzError : *playbackText;
    EXPECT_TRUE(told.endsWith(QStringLiteral("之后给它的命令仍会发出（1 个），结果不再单独提示。")))
        << told.toStdString();
    playbackText.reset();
    // A command given after the failure was told is told again, as not sent, with the
    // server and the command named.
    control.playback(target, 1, [&](const QString& t) { playbackText = t; });
    ASSERT_TRUE(waitUntil([&] { return playbackText.has_value(); }, 10000));
    EXPECT_TRUE(playbackText->startsWith(
        QStringLiteral("录像播放命令“暂停”没有发到流媒体服务器 127.0.0.1:%1（").arg(port)))
        << playbackText->toStdString();
}

// Playback commands given while the server is silent: each waits for the time-out, so a newer
// command for the same target replaces a waiting one, Stop goes first, and the failure is
// told once.
TEST(WallCameraControl, CommandsDoNotPileUpBehindASilentServer) {
    const StrmCameraTarget w0{QStringLiteral("127.0.0.1"), 0, 1, 0};
    StrmCameraTarget w1 = w0;
    w1.window = 1;
    struct Step {
        bool playback;
        StrmCameraTarget target;
        int code;  // playback action, or PTZ button tag (pressed)
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        std::vector<QByteArray> frames;  // what reaches the server, in order
        int toldLater;  // commands given after the failed one, still sent, not told again
    };
    const int stop = WallCameraControl::kPlaybackStop;
    const Case cases[] = {
        {"five Play and a Stop",
         {{true, w0, 2}, {true, w0, 2}, {true, w0, 2}, {true, w0, 2}, {true, w0, 2},
          {true, w0, stop}},
         {playbackFrame(1, 0, 2), playbackFrame(1, 0, stop)},
         1},
        {"Stop before another window's waiting Play",
         {{true, w0, 2}, {true, w1, 2}, {true, w0, 4}, {true, w0, stop}},
         {playbackFrame(1, 0, 2), playbackFrame(1, 0, stop), playbackFrame(1, 1, 2)},
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MediaServerOnThread server;
        mediaemu::MediaServerState state = server.emu().state();
        state.silent = true;
        server.emu().setState(state);
        WallCameraControl control(1000);
        QStringList told;
        for (Step step : c.steps) {
            step.target.port = server.emu().commandPort();
            const auto note = [&told](const QString& t) {
                if (!t.isEmpty())
                    told << t;
            };
            if (step.playback)
                control.playback(step.target, step.code, note);
            else
                control.sendPtz(step.target, step.code, true, 5, note);
        }
        ASSERT_TRUE(waitUntil([&] { return !control.busy(); }, 30000));
        QStringList expected;
        for (const QByteArray& f : c.frames)
            expected << QStringLiteral("<- ") + QString::fromLatin1(f.toHex(' '));
        ASSERT_TRUE(waitUntil(
            [&] { return server.emu().log().filter(QStringLiteral("<- ")).size() >= expected.size(); },
            5000));
        EXPECT_EQ(server.emu().log().filter(QStringLiteral("<- ")), expected);
        ASSERT_EQ(told.size(), 1) << told.join(u'|').toStdString();
        // The one text names the server and the command, says it may still take effect and
        // that the commands given after it still go out untold.
        EXPECT_EQ(told[0], QStringLiteral("流媒体服务器 127.0.0.1:%1 没有应答录像播放命令“播放”（读取超时）："
                                          "命令没有确认，可能稍后生效。之后给它的命令仍会发出（%2 个），"
                                          "结果不再单独提示。")
                               .arg(server.emu().commandPort())
                               .arg(c.toldLater));
    }
}

// Presses and releases of several buttons given at once, to a server that answers, one whose
// playback answer is still awaited, one that is stopped and goes on later, and one slow to
// accept connections: every command reaches the server once, in the order given, and each
// release after its press; none waits for the playback answer.
TEST(WallCameraControl, PtzGoesOutInOrderUnmergedAndNeverBehindPlayback) {
    enum Server { Answering, AwaitingPlayback, Stopped, SlowToAccept };
    const struct {
        const char* name;
        Server server;
    } cases[] = {
        {"answering", Answering},
        {"a playback answer awaited", AwaitingPlayback},
        {"stopped, then going on", Stopped},
        {"slow to accept", SlowToAccept},
    };
    // Up-left, the lens's zoom in and right, each pressed and released.
    const std::vector<std::pair<int, bool>> presses{{1, true}, {1, false}, {13, true},
                                                    {13, false}, {5, true}, {5, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MediaServerOnThread server(c.server == SlowToAccept ? 0 : 50);
        const StrmCameraTarget target{QStringLiteral("127.0.0.1"), server.emu().commandPort(), 2, 1};
        WallCameraControl control(20000);
        std::optional<QString> playbackText;
        if (c.server == AwaitingPlayback) {
            mediaemu::MediaServerState state = server.emu().state();
            state.silent = true;
            server.emu().setState(state);
            control.playback(target, 2, [&](const QString& t) { playbackText = t; });
        } else if (c.server == Stopped) {
            server.stop();
        } else if (c.server == SlowToAccept) {
            server.setAccepting(false);
        }
        QStringList told;
        for (const auto& [tag, press] : presses)
            control.sendPtz(target, tag, press, 3, [&told](const QString& e) { told << e; });
        if (c.server == Stopped || c.server == SlowToAccept) {
            QTest::qWait(1500);
            server.goOn();
            server.setAccepting(true);
        }
        QStringList expected;
        for (const auto& [tag, press] : presses)
            expected << QStringLiteral("<- ") +
                            QString::fromLatin1(ptzFrame(2, 1, *strmPtzCode(tag, press), 3).toHex(' '));
        const auto ptzFrames = [&] {
            QStringList out;
            for (const QString& line : server.emu().log()) {
                if (line.startsWith(QStringLiteral("<- ff 05 00 10")))
                    out << line;
            }
            return out;
        };
        ASSERT_TRUE(waitUntil([&] { return ptzFrames().size() >= expected.size(); }, 30000))
            << ptzFrames().join(u'\n').toStdString();
        EXPECT_TRUE(waitUntil([&] { return told.size() == int(presses.size()); }, 30000));
        EXPECT_EQ(told, QStringList(int(presses.size()), QString()));
        if (c.server == AwaitingPlayback) {
            EXPECT_FALSE(playbackText) << "the PTZ commands waited for the playback answer";
        }
        QTest::qWait(100);  // nothing else arrives
        EXPECT_EQ(ptzFrames(), expected);
    }
}

}  // namespace
}  // namespace vx::codecs::test
