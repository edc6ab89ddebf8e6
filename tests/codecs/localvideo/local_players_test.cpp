// The cameras of the local video panes: plug-in players found by the vendor profile's name,
// the console's own stream player for cameras with a stream address, failed starts, closing
// and snapshots.

#include "codecs/localvideo/local_players.h"
#include "codecs/localvideo/localvideo_texts.h"
#include "foundation/delphi/format_text.h"
#include "codecs/localvideo/video_pane.h"
#include "codecs/localvideo/fake_camera_plugin.h"
#include "codecs/localvideo/rtsp_source_fixture.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWidget>

namespace vx::codecs::test {
namespace {

// Gives each test four idle panes, two plug-ins and the players under test. All panes take their
// cameras from the same hk_ plug-in unless a test changes the SDK name.
class LocalPlayersTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (auto& p : panes_) {
            p = std::make_unique<QWidget>();
            p->resize(160, 120);
        }
        hk_ = plugins_.add(u"HKNetSDK");
        plugins_.add(u"DHNetSDK");
    }
    // Gives null outside 0 to 3, which is how the players learn that a pane does not exist.
    QWidget* pane(int i) { return i >= 0 && i < 4 ? panes_[std::size_t(i)].get() : nullptr; }
    // winId() creates the native window if there is none yet, so the pane needs not be shown.
    std::uintptr_t handle(int i) { return std::uintptr_t(pane(i)->winId()); }

    static CameraLogin hkCamera(const QString& address = QStringLiteral("10.0.0.5")) {
        CameraLogin l;
        l.sdkName = QStringLiteral("HKNetSDK");
        l.address = address;
        l.port = QStringLiteral("8000");
        l.userName = QStringLiteral("op");
        l.password = QStringLiteral("pw");
        l.channel = 3;
        return l;
    }

    // The order of these members matters. They are destroyed in reverse, so players_ goes first,
    // while the panes and plug-ins it works with still exist.
    std::array<std::unique_ptr<QWidget>, 4> panes_;
    FakePluginList plugins_;
    FakeCameraPlugin* hk_ = nullptr;
    // Panes are looked up through a function because SetUp() creates them after this member is
    // built.
    LocalPlayers players_{&plugins_, [this](int i) { return pane(i); }};
};

TEST_F(LocalPlayersTest, APluginCameraPlaysIntoItsPaneAndADropOnABusyPaneDoesNothing) {
    QString error;
    ASSERT_EQ(players_.play(1, hkCamera(), &error), LocalPlayers::PlayResult::Started);
    // The plug-in starts out uninitialized and the test does not touch it, so play() must have
    // done this.
    EXPECT_TRUE(hk_->initialized);
    ASSERT_EQ(hk_->playerCount(), 1);
    FakeCamera* cam = hk_->camera(0);
    EXPECT_EQ(cam->ip, u"10.0.0.5");
    EXPECT_EQ(cam->port, u"8000");
    EXPECT_EQ(cam->user, u"op");
    EXPECT_EQ(cam->password, u"pw");
    EXPECT_EQ(cam->channel, 3);
    EXPECT_EQ(cam->window, handle(1));
    // The list is compared as a whole, so a repeated login or an unexpected stop would fail here
    // too.
    EXPECT_EQ(cam->calls, QStringList({"login", "startPlay"}));
    EXPECT_EQ(players_.playerName(1), QStringLiteral("HKNetSDK"));
    EXPECT_EQ(players_.deviceOf(1), cam);
    EXPECT_EQ(players_.deviceOf(0), nullptr);

    EXPECT_EQ(players_.play(1, hkCamera(QStringLiteral("10.0.0.6"))),
              LocalPlayers::PlayResult::Busy);
    // The refusal has to come before a player is created; otherwise a second one would be left in
    // the plug-in.
    EXPECT_EQ(hk_->playerCount(), 1);

    // The speeds are the fake camera's defaults, 1 and 7. A pane without a camera has no state at
    // all, which differs from a state that says unsupported.
    const auto ptz = players_.ptzStateOf(1);
    ASSERT_TRUE(ptz);
    EXPECT_TRUE(ptz->supported);
    EXPECT_EQ(ptz->minSpeed, 1);
    EXPECT_EQ(ptz->maxSpeed, 7);
    EXPECT_FALSE(players_.ptzStateOf(2));
}

TEST_F(LocalPlayersTest, CamerasWithoutAPluginOrAStreamAddressAreRefused) {
    struct Case {
        QString sdk;
        QString url;
        LocalPlayers::PlayResult expected;
    };
    const Case cases[] = {
        {QStringLiteral("NoSuchSDK"), QString(), LocalPlayers::PlayResult::Unsupported},
        {QString(), QStringLiteral("10.0.0.9"), LocalPlayers::PlayResult::Unsupported},
        {QString(), QString(), LocalPlayers::PlayResult::Unsupported},
    };
    for (const Case& c : cases) {
        CameraLogin l = hkCamera();
        l.sdkName = c.sdk;
        l.url = c.url;
        EXPECT_EQ(players_.play(0, l), c.expected) << c.sdk.toStdString();
        EXPECT_TRUE(players_.playerName(0).isEmpty());
    }
    EXPECT_EQ(hk_->playerCount(), 0);
    // Outside the window.
    EXPECT_EQ(players_.play(9, hkCamera()), LocalPlayers::PlayResult::Busy);
}

TEST_F(LocalPlayersTest, AFailedPluginStartRemovesItsPlayerAndLeavesThePaneIdle) {
    // The login still succeeds, so a player already exists when the start fails, and the failure
    // path has to remove it.
    hk_->nextFailsStart = true;
    QString error;
    EXPECT_EQ(players_.play(0, hkCamera(), &error), LocalPlayers::PlayResult::Failed);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(hk_->playerCount(), 0);
    EXPECT_TRUE(players_.playerName(0).isEmpty());
    EXPECT_EQ(players_.deviceOf(0), nullptr);
    // The pane takes a camera again.
    hk_->nextFailsStart = false;
    EXPECT_EQ(players_.play(0, hkCamera()), LocalPlayers::PlayResult::Started);
}

TEST_F(LocalPlayersTest, ClosingOnePaneAndClosingAll) {
    ASSERT_EQ(players_.play(0, hkCamera(QStringLiteral("10.0.0.1"))),
              LocalPlayers::PlayResult::Started);
    ASSERT_EQ(players_.play(2, hkCamera(QStringLiteral("10.0.0.2"))),
              LocalPlayers::PlayResult::Started);
    // A player of another window (the alarm pop-up's) and one without a window.
    FakeCamera* other = static_cast<FakeCamera*>(hk_->createPlayer());
    // Set by hand to a window that belongs to none of the panes, so a search by pane window must
    // pass it over.
    other->window = 12345;
    hk_->createPlayer();
    ASSERT_EQ(hk_->playerCount(), 4);
    EXPECT_TRUE(players_.anyPlaying(4));

    EXPECT_TRUE(players_.closePane(0));
    // The second close finds nothing to do and says so with false.
    EXPECT_FALSE(players_.closePane(0));
    EXPECT_TRUE(players_.playerName(0).isEmpty());
    ASSERT_EQ(hk_->playerCount(), 3);
    // The camera of pane 0 was the first in the plug-in, so after its removal the one of pane 2
    // has moved to index 0.
    EXPECT_EQ(hk_->camera(0)->ip, u"10.0.0.2");  // the other pane's camera stays

    // The count drops from 3 to 0, so this also removes the two players that were created directly
    // on the plug-in. Their pointers, such as other, must not be used afterwards.
    players_.closeAll();
    EXPECT_EQ(hk_->playerCount(), 0);
    EXPECT_FALSE(players_.anyPlaying(4));
}

TEST_F(LocalPlayersTest, SnapshotsGoThroughThePaneCamera) {
    QString error;
    EXPECT_FALSE(players_.capture(0, QStringLiteral("/tmp/x.bmp"), 0, 0, {}, &error));
    ASSERT_EQ(players_.play(0, hkCamera()), LocalPlayers::PlayResult::Started);
    FakeCamera* cam = hk_->camera(0);
    // A fixed time makes the generated file name predictable: 2026-01-02 03:04:05 becomes
    // 20260102030405.
    const QDateTime when(QDate(2026, 1, 2), QTime(3, 4, 5));
    struct Case {
        QString target;
        int mode;
        int silentMode;
        QString file;  // empty: no picture
        int cameraMode;
    };
    // With a mode of 0 or 1 the target is used as the file name unchanged. With -1 it is a folder,
    // the name is built from address, channel and time, and silentMode picks the format: 1 gives
    // JPG and 0 gives BMP. A silentMode of 2 takes no picture and leaves the camera's mode at -9.
    const Case cases[] = {
        {"/p/a.BMP", 0, 1, "/p/a.BMP", 0},
        {"/p/a.JPG", 1, 0, "/p/a.JPG", 1},
        {"/snap", -1, 1, "/snap/IPC_10.0.0.5_Channel_3_20260102030405.JPG", 1},
        {"/snap", -1, 0, "/snap/IPC_10.0.0.5_Channel_3_20260102030405.BMP", 0},
        {"/snap", -1, 2, "", -9},
    };
    for (const Case& c : cases) {
        // Reset in each round, so the last case cannot pass on a mode left from the one before.
        cam->captureMode = -9;
        const auto file = players_.capture(0, c.target, c.mode, c.silentMode, when, &error);
        EXPECT_EQ(file.value_or(QString()), c.file) << c.target.toStdString() << c.mode;
        EXPECT_EQ(cam->captureMode, c.cameraMode) << c.target.toStdString() << c.mode;
    }
}

TEST_F(LocalPlayersTest, AStreamCameraPlaysThroughTheConsolesOwnPlayer) {
    RtspCamera server;
    QString why;
    if (!server.start(&why))
        GTEST_SKIP() << why.toStdString();
    // Short limits, so that the lost stream and the failed start further down are reported well
    // within the waits.
    FfmpegPreviewDecoder::Options o;
    o.openTimeoutMs = 3000;
    o.retryDelayMs = 200;
    players_.setStreamOptions(o);
    // The spies are in place before play(), so a signal that comes early is still counted.
    QSignalSpy started(&players_, &LocalPlayers::paneStarted);
    QSignalSpy failed(&players_, &LocalPlayers::paneFailed);

    CameraLogin l = hkCamera(QStringLiteral("127.0.0.1"));
    l.sdkName = QStringLiteral("GenericRTSP");  // no plug-in of that name
    l.url = server.url();
    // A stream camera opens in the background: play() answers Pending, and paneStarted or
    // paneFailed brings the outcome later.
    EXPECT_EQ(players_.play(3, l), LocalPlayers::PlayResult::Pending);
    EXPECT_EQ(players_.playerName(3), QString::fromLatin1(LocalPlayers::kStreamPlayerName));
    ASSERT_TRUE(waitUntil([&] { return started.count() == 1; }, 20000));
    auto* view = pane(3)->findChild<VideoPane*>();
    ASSERT_NE(view, nullptr);
    // Waits for more than one picture, so the snapshot below has something to save and the stream
    // is known to be running.
    ASSERT_TRUE(waitUntil([&] { return view->pictureCount() > 1; }, 10000));
    // No camera control on a bare stream.
    const auto ptz = players_.ptzStateOf(3);
    ASSERT_TRUE(ptz);
    // The pane does have a state here, but one that says unsupported, and there is no plug-in
    // device behind it.
    EXPECT_FALSE(ptz->supported);
    EXPECT_EQ(players_.deviceOf(3), nullptr);

    QTemporaryDir dir;
    const auto file = players_.capture(3, dir.path(), -1, 1, QDateTime::currentDateTime());
    ASSERT_TRUE(file);
    // This path writes a real file, unlike the fake camera, so its size can be checked.
    EXPECT_TRUE(QFileInfo(*file).size() > 0);
    EXPECT_TRUE(file->contains(QLatin1String("IPC_127.0.0.1_Channel_3_")));

    // The stream breaks off: the pane keeps its last picture, which is no snapshot of now.
    QSignalSpy lost(&players_, &LocalPlayers::paneLost);
    server.stop();
    ASSERT_TRUE(waitUntil([&] { return lost.count() == 1; }, 20000));
    QString error;
    EXPECT_FALSE(players_.capture(3, dir.path(), -1, 1, QDateTime::currentDateTime(), &error));
    // The message gets 4 for pane 3, as panes are counted from 1 in texts for the user.
    EXPECT_EQ(error, delphiFormat(localVideoText("SLvCaptureNotLive"), {4}));
    // The one file is the earlier snapshot; the refused one must not leave an empty file behind.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1);

    // A second camera whose stream is not there: its start fails and the pane is idle.
    CameraLogin gone = l;
    // Port 1 on the loopback address, where no stream is expected, so the open fails.
    gone.url = QStringLiteral("rtsp://127.0.0.1:1/none");
    EXPECT_EQ(players_.play(2, gone), LocalPlayers::PlayResult::Pending);
    ASSERT_TRUE(waitUntil([&] { return failed.count() == 1; }, 15000));
    // The signal's first argument is the pane index, which tells this failure from anything that
    // happens on pane 3.
    EXPECT_EQ(failed.at(0).at(0).toInt(), 2);
    EXPECT_TRUE(players_.playerName(2).isEmpty());
    // The failed start must also take its picture widget off the pane, or the next camera would
    // find a leftover.
    EXPECT_EQ(pane(2)->findChild<VideoPane*>(), nullptr);

    // The pane whose stream was lost still holds its camera, so closing it returns true and
    // removes the widget with the last picture.
    EXPECT_TRUE(players_.closePane(3));
    EXPECT_EQ(pane(3)->findChild<VideoPane*>(), nullptr);
    EXPECT_FALSE(players_.anyPlaying(4));
}

}  // namespace
}  // namespace vx::codecs::test
