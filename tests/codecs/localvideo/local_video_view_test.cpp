// The local live view's rules: drops, the pane menu's entries, splits, snapshots into a file
// or the configured folder, closing, and the active pane's camera control.

#include "codecs/localvideo/local_video_view.h"
#include "codecs/localvideo/fake_camera_plugin.h"
#include "codecs/localvideo/localvideo_texts.h"
#include "codecs/localvideo/ptz_panel.h"
#include "foundation/delphi/format_text.h"
#include "foundation/plugins/play_state_watch.h"
#include "testsupport/recording_prompts.h"

#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QMenu>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWidget>

namespace vx::codecs::test {
namespace {

class LocalVideoViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        previous_ = setPromptService(prompts_);
        for (auto& p : panes_)
            p = std::make_unique<QWidget>();
        hk_ = plugins_.add(u"HKNetSDK");
        LocalVideoPanes access;
        access.paneAt = [this](int i) {
            return i >= 0 && i < 49 ? panes_[std::size_t(i)].get() : nullptr;
        };
        access.activeIndex = [this] { return active_; };
        access.paneCount = [this] { return split_; };
        access.setSplit = [this](int n) { split_ = n; };
        view_ = std::make_unique<LocalVideoView>(&plugins_, access);
        view_->snapshotSettings = [this] { return settings_; };
    }
    void TearDown() override {
        view_.reset();
        setPromptService(previous_);
    }
    QAction* item(const char* name) const {
        return view_->menu()->findChild<QAction*>(QString::fromLatin1(name));
    }
    static CameraLogin camera(const QString& sdk = QStringLiteral("HKNetSDK")) {
        CameraLogin l;
        l.sdkName = sdk;
        l.address = QStringLiteral("10.2.0.7");
        l.port = QStringLiteral("8000");
        l.userName = QStringLiteral("a");
        l.password = QStringLiteral("b");
        l.channel = 1;
        return l;
    }

    std::shared_ptr<vx::test::RecordingPrompts> prompts_ =
        std::make_shared<vx::test::RecordingPrompts>();
    std::shared_ptr<PromptService> previous_;
    std::array<std::unique_ptr<QWidget>, 49> panes_;
    FakePluginList plugins_;
    FakeCameraPlugin* hk_ = nullptr;
    int active_ = 0;
    int split_ = 4;
    SnapshotSettings settings_;
    std::unique_ptr<LocalVideoView> view_;
};

TEST_F(LocalVideoViewTest, TheMenuFollowsTheActivePane) {
    struct State {
        bool capture, silent, close, closeAll;
    };
    auto state = [&] {
        view_->updateMenu();
        return State{item("C1")->isEnabled(), item("N5")->isEnabled(), item("N3")->isEnabled(),
                     item("N4")->isEnabled()};
    };
    State s = state();
    EXPECT_FALSE(s.capture || s.silent || s.close || s.closeAll);

    view_->dropCamera(40, camera());  // a pane beyond the current split still counts
    s = state();
    EXPECT_FALSE(s.capture || s.silent || s.close);
    EXPECT_TRUE(s.closeAll);

    active_ = 40;
    view_->paneSelected(40);
    s = state();
    EXPECT_TRUE(s.capture && s.silent && s.close && s.closeAll);
    EXPECT_EQ(item("currMenuItem")->text(), QStringLiteral("窗口Id: 41"));

    item("N4")->trigger();
    EXPECT_EQ(hk_->playerCount(), 0);
    s = state();
    EXPECT_FALSE(s.capture || s.closeAll);
}

TEST_F(LocalVideoViewTest, DropsThatCannotPlaySayWhyAndLeaveThePaneIdle) {
    view_->dropCamera(0, std::nullopt);  // nothing selected in the tree
    EXPECT_TRUE(prompts_->requests.empty());
    view_->dropCamera(0, camera(QStringLiteral("MissingSDK")));
    ASSERT_EQ(prompts_->texts(), QStringList({QStringLiteral("不支持的类型。")}));
    hk_->nextFailsStart = true;
    QSignalSpy status(view_.get(), &LocalVideoView::statusText);
    view_->dropCamera(0, camera());
    ASSERT_EQ(prompts_->requests.size(), 2u);
    EXPECT_TRUE(prompts_->requests[1].text.contains(QLatin1String("10.2.0.7")));
    EXPECT_EQ(status.count(), 1);
    EXPECT_TRUE(view_->players().playerName(0).isEmpty());
    EXPECT_EQ(hk_->playerCount(), 0);
}

TEST_F(LocalVideoViewTest, SplitEntriesCheckOneAndSetTheWindow) {
    view_->chooseSplit(16);
    EXPECT_EQ(split_, 16);
    EXPECT_TRUE(item("MenuItemSplit16")->isChecked());
    EXPECT_FALSE(item("MenuItemSplit4")->isChecked());
    view_->chooseSplit(5);  // not a split
    EXPECT_EQ(split_, 16);
    item("MenuItemSplit49")->trigger();
    EXPECT_EQ(split_, 49);
    EXPECT_FALSE(item("MenuItemSplit16")->isChecked());

    // The window's split set elsewhere (the alarm configuration's split style): the menu
    // ticks the split the window uses when it opens.
    split_ = 9;
    Q_EMIT view_->menu()->aboutToShow();
    EXPECT_TRUE(item("MenuItemSplit9")->isChecked());
    EXPECT_FALSE(item("MenuItemSplit49")->isChecked());
    EXPECT_EQ(view_->split(), 9);
}

TEST_F(LocalVideoViewTest, SnapshotsIntoAChosenFileOrTheConfiguredFolder) {
    view_->dropCamera(0, camera());
    FakeCamera* cam = hk_->camera(0);
    QTemporaryDir dir;

    // Through the dialog: the chosen type sets extension and mode.
    view_->chooseSnapshotFile = [&](QWidget*) {
        return std::make_optional(std::make_pair(dir.filePath(QStringLiteral("x.png")), 2));
    };
    view_->captureToFile();
    EXPECT_EQ(QString::fromStdU16String(cam->captured), dir.filePath(QStringLiteral("x.JPG")));
    EXPECT_EQ(cam->captureMode, 1);

    // Silent: no folder, a folder that is not there, then the folder.
    struct Case {
        QString folder;
        int mode;
        bool prompt;
    };
    const Case cases[] = {
        {QString(), 0, true},
        {dir.filePath(QStringLiteral("missing")), 0, true},
        {dir.path(), 0, false},
        {dir.path(), 2, true},  // no such picture kind: said, not pretended
    };
    for (const Case& c : cases) {
        prompts_->requests.clear();
        cam->captured.clear();
        settings_ = {c.folder, c.mode};
        view_->captureSilent();
        EXPECT_EQ(!prompts_->requests.empty(), c.prompt) << c.folder.toStdString() << c.mode;
        if (!c.prompt) {
            const QString file = QString::fromStdU16String(cam->captured);
            EXPECT_TRUE(file.startsWith(dir.path() + QStringLiteral("/IPC_10.2.0.7_Channel_1_")))
                << file.toStdString();
            EXPECT_TRUE(file.endsWith(QLatin1String(".BMP")));
        }
    }
    EXPECT_EQ(prompts_->texts().value(0),
              QStringLiteral("抓图失败：没有图片格式 2：只有 BMP (0) 和 JPEG (1)。"));
}

// A snapshot of a pane whose stream stopped once saved the last picture from before the stop,
// named with the time of the snapshot and told as taken: it is refused and says why, and
// taken again once the stream plays.
TEST_F(LocalVideoViewTest, ASnapshotOfAStoppedStreamIsRefusedAndSaysWhy) {
    QTemporaryDir dir;
    hk_->nextTellsState = true;
    ASSERT_EQ(view_->players().play(0, camera()), LocalPlayers::PlayResult::Started);
    FakeCamera* cam = hk_->camera(0);
    PlayStateWatch* watch = view_->players().streamWatch();
    QSignalSpy told(view_.get(), &LocalVideoView::statusText);
    settings_ = {dir.path(), 0};
    for (const std::int32_t state : {kPlayPlaying, kPlayStopped, kPlayFailed, kPlayPlaying}) {
        SCOPED_TRACE(state);
        cam->playState = state;
        watch->readStates();
        prompts_->requests.clear();
        told.clear();
        cam->captured.clear();
        view_->captureSilent();
        const bool live = state == kPlayPlaying;
        EXPECT_EQ(cam->captured.empty(), !live);
        if (live) {
            EXPECT_TRUE(prompts_->requests.empty());
            continue;
        }
        const QString why = QStringLiteral("抓图失败：") + delphiFormat(localVideoText("SLvCaptureNotLive"), {1});
        EXPECT_EQ(prompts_->texts(), QStringList{why});
        ASSERT_FALSE(told.isEmpty());
        EXPECT_EQ(told.last().at(0).toString(), why);
    }
}

TEST_F(LocalVideoViewTest, TheActivePaneTakesThePtzButtonsInItsCamerasRange) {
    QSignalSpy ptz(view_.get(), &LocalVideoView::ptzStateChanged);
    QSignalSpy status(view_.get(), &LocalVideoView::statusText);
    EXPECT_FALSE(view_->ptzButton(2, true, 3));  // idle pane
    view_->dropCamera(0, camera());
    ASSERT_EQ(ptz.count(), 1);
    EXPECT_EQ(ptz.last(), QVariantList({true, 1, 7}));
    FakeCamera* cam = hk_->camera(0);
    EXPECT_TRUE(view_->ptzButton(2, true, 99));
    EXPECT_TRUE(view_->ptzButton(2, false, 99));
    EXPECT_TRUE(view_->ptzButton(13, true, 3));
    EXPECT_TRUE(view_->ptzButton(13, false, 3));
    EXPECT_EQ(cam->calls.mid(2), QStringList({"ptzUp 7", "ptzStop", "zoomIn 3", "stopLens 1"}));

    // A camera without PTZ: the panel is disabled and the status says so.
    hk_->nextFailsStart = false;
    view_->dropCamera(1, camera());
    hk_->camera(1)->ptzCapable = false;
    active_ = 1;
    view_->paneSelected(1);
    EXPECT_EQ(ptz.last().at(0).toBool(), false);
    EXPECT_EQ(status.last().at(0).toString(), QStringLiteral("无法识别云台。"));
}

// A plug-in camera whose player tells how its stream goes: a stop or a failure is told on the
// status line once, with the plug-in's reason, and so is its return (no box). A camera of a
// plug-in without that interface is not read; a closed pane is read no more.
TEST_F(LocalVideoViewTest, APluginStreamThatStopsIsToldOnTheStatusLineAndSoIsItsReturn) {
    hk_->nextTellsState = true;
    QSignalSpy told(view_.get(), &LocalVideoView::statusText);
    ASSERT_EQ(view_->players().play(0, camera()), LocalPlayers::PlayResult::Started);
    FakeCamera* cam = hk_->camera(0);
    PlayStateWatch* watch = view_->players().streamWatch();
    EXPECT_TRUE(watch->active());
    const auto texts = [&] {
        QStringList all;
        for (const QList<QVariant>& t : told)
            all << t.at(0).toString();
        return all;
    };
    const struct {
        std::int32_t state;
        const char16_t* reason;
        const char* text;
    } cases[] = {
        {kPlayStopped, u"no picture for 3 s", "摄像机 10.2.0.7 的视频流已中断：no picture for 3 s"},
        {kPlayFailed, u"connection refused", "摄像机 10.2.0.7 的视频流无法播放：connection refused"},
        {kPlayStopped, u"", "摄像机 10.2.0.7 的视频流已中断：插件没有说明原因"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        told.clear();
        cam->playState = kPlayPlaying;
        watch->readStates();
        cam->playState = c.state;
        cam->playReason = c.reason;
        watch->readStates();
        watch->readStates();
        cam->playState = kPlayStarting;
        watch->readStates();
        cam->playState = kPlayPlaying;
        watch->readStates();
        EXPECT_EQ(texts(), (QStringList{QString::fromUtf8(c.text), QStringLiteral("摄像机 10.2.0.7 恢复播放")}));
    }

    told.clear();
    hk_->nextTellsState = false;
    ASSERT_EQ(view_->players().play(1, camera()), LocalPlayers::PlayResult::Started);
    FakeCamera* old = hk_->camera(1);
    old->playState = kPlayStopped;
    cam->playState = kPlayStopped;
    EXPECT_TRUE(view_->players().closePane(0));
    watch->readStates();
    EXPECT_EQ(old->stateReads, 0);
    EXPECT_TRUE(told.isEmpty());
    EXPECT_FALSE(watch->active());
    EXPECT_TRUE(prompts_->requests.empty());
}

TEST(PtzPanelWidget, ButtonsReportTheirTagsAndTheSpeedKeepsItsShare) {
    PtzPanel panel;
    std::vector<std::pair<int, bool>> seen;
    QObject::connect(&panel, &PtzPanel::pressed, [&](int t) { seen.push_back({t, true}); });
    QObject::connect(&panel, &PtzPanel::released, [&](int t) { seen.push_back({t, false}); });
    for (int tag : {1, 10, 15}) {
        panel.button(tag)->pressed();
        panel.button(tag)->released();
    }
    EXPECT_EQ(seen, (std::vector<std::pair<int, bool>>{
                        {1, true}, {1, false}, {10, true}, {10, false}, {15, true}, {15, false}}));
    EXPECT_TRUE(panel.button(9)->isHidden());
    EXPECT_EQ(panel.button(16), nullptr);

    EXPECT_EQ(panel.minSpeed(), 1);
    EXPECT_EQ(panel.maxSpeed(), 8);
    panel.setSpeed(8);
    panel.setSpeedRange(1, 7);
    EXPECT_EQ(panel.speed(), 7);
    panel.setSpeedRange(0, 100);
    EXPECT_EQ(panel.speed(), 100);
    panel.setSpeedRange(1, 8);
    EXPECT_EQ(panel.speed(), 8);

    PlaybackPanel playback;
    std::vector<int> actions;
    QObject::connect(&playback, &PlaybackPanel::actionClicked, [&](int a) { actions.push_back(a); });
    for (int a = 0; a < 8; ++a)
        playback.button(a)->click();
    EXPECT_EQ(actions, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
}

}  // namespace
}  // namespace vx::codecs::test
