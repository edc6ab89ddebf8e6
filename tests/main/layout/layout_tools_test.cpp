#include "main/layout/layout_tools.h"
#include "main/layout/split_layout.h"
#include "main/layout/split_layout_job.h"
#include "wall/wnd_mgr.h"

#include "foundation/device/device_jobs.h"
#include "foundation/device/window_commands.h"
#include "main/channels/channel_data.h"
#include "main/wallops/wall_ops_fixture.h"
#include "testsupport/event_wait.h"
#include "testsupport/user_kinds.h"
#include "foundation/users/user_mgr.h"
#include "foundation/app/data_root.h"
#include "foundation/app/refused_files.h"
#include "foundation/ini/encrypt_ini_file.h"
#include "foundation/settings/device_paths.h"
#include "foundation/settings/ini_setting.h"
#include "testsupport/full_disk.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>

using namespace vx;

namespace {

TEST(SplitLayoutRects, ScreensThenPanesRowByRow) {
    WallGrid wall{1, 2, 800, 600, 10, 0};
    const std::vector<Rect> four = splitLayoutRects(2, wall);
    ASSERT_EQ(four.size(), 8u);
    EXPECT_EQ(four[0], Rect(0, 0, 400, 300));
    EXPECT_EQ(four[1], Rect(400, 0, 800, 300));
    EXPECT_EQ(four[2], Rect(0, 300, 400, 600));
    EXPECT_EQ(four[4], Rect(810, 0, 1210, 300));  // the second screen after the spacing
    const std::vector<Rect> eight = splitLayoutRects(3, WallGrid{1, 1, 1000, 601, 0, 0});
    ASSERT_EQ(eight.size(), 8u);
    EXPECT_EQ(eight[3], Rect(750, 0, 1000, 300));  // 1000 / 4 wide, 601 / 2 high
    EXPECT_EQ(splitLayoutRects(4, WallGrid{2, 2, 800, 600, 0, 0}).size(), 64u);
    EXPECT_EQ(splitLayoutRects(9, WallGrid{1, 1, 800, 600, 0, 0}).front(), Rect(0, 0, 800, 600));
}

TEST(SplitLayoutProgress, CountsUpToAHundred) {
    EXPECT_EQ(splitProgress(0, 4), 25);
    EXPECT_EQ(splitProgress(3, 4), 100);
    EXPECT_EQ(splitProgress(0, 3), 33);
}

// A timer that comes due while a slice of a layout runs fires before the next slice: the
// layout leaves the window's loop between its slices, so the window's timers, input and
// paints wait for one slice at most, never for two or more run back to back.
TEST(SplitLayoutJob, TimersDueInASliceFireBeforeTheNextSlice) {
    WndMgr canvas;
    canvas.setupWall(WallSetup{.rowCount = 3, .colCount = 3, .combWidth = 1920, .combHeight = 1080});
    const std::vector<Rect> rects = splitLayoutRects(4, WallGrid{3, 3, 1920, 1080, 0, 0});
    ASSERT_GT(int(rects.size()), 2 * SplitLayoutJob::kFirstSliceWindows);
    QTimer due;
    due.setSingleShot(true);
    due.setInterval(0);
    int laidOutAtTimer = -1;
    bool done = false;
    SplitLayoutJob::Steps steps;
    std::unique_ptr<SplitLayoutJob> job;
    steps.open = [&](const WndObj&) {
        if (!due.isActive() && laidOutAtTimer < 0)
            due.start();
    };
    steps.finished = [&](int) { done = true; };
    job = std::make_unique<SplitLayoutJob>(canvas, rects, std::move(steps));
    QObject::connect(&due, &QTimer::timeout, [&] { laidOutAtTimer = job->laidOut(); });
    job->start();
    ASSERT_TRUE(test::pumpUntil([&] { return done; }, 20000));
    EXPECT_EQ(canvas.getWndCount(), int(rects.size()));
    // The first slice lays out kFirstSliceWindows at most.
    EXPECT_GT(laidOutAtTimer, 0);
    EXPECT_LE(laidOutAtTimer, SplitLayoutJob::kFirstSliceWindows);
}

class LayoutToolsTest : public test::WallOpsTest {
protected:
    void SetUp() override {
        WallOpsTest::SetUp();
        LayoutTools::Hooks hooks;
        hooks.setProgress = [this](int p) { progress.push_back(p); };
        hooks.refreshInputTree = [this](const ChannelData&) { ++treeRefreshes; };
        hooks.refreshCurrentWall = [this] { ++wallRefreshes; };
        hooks.preEditButtons = [this](bool editing) { buttons.push_back(editing); };
        tools = std::make_unique<LayoutTools>(*context, *ops, *magr, info, std::move(hooks));
    }
    void TearDown() override {
        tools.reset();
        WallOpsTest::TearDown();
    }
    void selectInput(int channel, SignalType type, int cropPos = -1) {
        SelectedChannelInfo sel;
        sel.channel = channel;
        sel.signalType = type;
        sel.caption = QStringLiteral("in%1").arg(channel);
        sel.cropPos = cropPos;
        panels.selection = sel;
    }
    int countRecords(const QString& action) const {
        int n = 0;
        for (const QString& e : log->entries)
            n += e.startsWith(action + u'|');
        return n;
    }

    // Turns the event loop until the condition holds (bounded); whether it held.
    template <typename Condition>
    static bool turnUntil(Condition condition, int timeoutMs = 30000) {
        return vx::test::eventually(condition, timeoutMs);
    }
    // The reads on the device manager's worker are done and their completions ran.
    bool readsDone() { return turnUntil([this] { return !magr->jobs().busy(); }); }

    std::unique_ptr<LayoutTools> tools;
    std::vector<int> progress;
    std::vector<bool> buttons;
    int treeRefreshes = 0;
    int wallRefreshes = 0;
};

TEST_F(LayoutToolsTest, FourPerScreenOnAThreeByTwoWallOpensTwentyFourWindows) {
    WallSetup s;
    s.rowCount = 3;
    s.colCount = 2;
    s.combWidth = 800;
    s.combHeight = 600;
    canvas().setupWall(s);
    test::addEntry(channels(), {1, 0, SignalType::NoType});
    selectInput(1, SignalType::NoType);
    ASSERT_TRUE(tools->splitLayout(2));
    drain();
    WndMgr& c = canvas();
    ASSERT_EQ(c.getWndCount(), 24);
    for (int i = 0; i < 24; ++i) {
        EXPECT_EQ(c.getWnd(i)->wndId, i + 1);
        EXPECT_EQ(c.getWnd(i)->channel, 1);
        EXPECT_EQ(c.getWnd(i)->wndType, SignalType::DVI);  // no type becomes DVI
    }
    EXPECT_EQ(c.getWnd(23)->wndRect, Rect(1200, 1500, 1600, 1800));
    EXPECT_EQ(wallWindows().size(), 24u);
    // Records only for what was sent: the clear and every window.
    EXPECT_EQ(countRecords(QStringLiteral("WindowCloseAll")), 1);
    EXPECT_EQ(countRecords(QStringLiteral("WindowCreate")), 24);
    // Progress counts up to 100, then the bar is cleared.
    ASSERT_GE(progress.size(), 2u);
    EXPECT_EQ(progress.front(), 4);
    EXPECT_EQ(progress[progress.size() - 2], 100);
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end() - 1));
}

TEST_F(LayoutToolsTest, SplitLayoutWithoutASourceLeavesTheWall) {
    state().walls[0].windows.push_back({7, 2, 0, Rect(0, 0, 100, 100), false, Rect()});
    addWindow(0, 7, 2, Rect(0, 0, 100, 100));
    EXPECT_FALSE(tools->splitLayout(0));
    drain();
    EXPECT_EQ(canvas().getWndCount(), 1);
    EXPECT_EQ(wallWindows().size(), 1u);
    EXPECT_EQ(countRecords(QStringLiteral("WindowCloseAll")), 0);
    EXPECT_EQ(prompts.shown().size(), 1u);
}

TEST_F(LayoutToolsTest, PreEditHoldsCommandsBackAndAppliesThemInOneBatch) {
    tools->preEditEnter();
    EXPECT_EQ(buttons, std::vector<bool>{true});
    EXPECT_EQ(ops->openWindow(0, 3, 0, 0, 0, 400, 300), 1);
    drain();
    EXPECT_TRUE(wallWindows().empty());
    EXPECT_EQ(countRecords(QStringLiteral("WindowCreate")), 0);  // nothing was sent
    frames.clear();
    tools->preEditApply();
    drain();
    ASSERT_EQ(wallWindows().size(), 1u);
    EXPECT_EQ(wallWindows()[0].channel, 3);
    ASSERT_GE(frames.size(), 4);
    EXPECT_TRUE(frames[0].startsWith(QStringLiteral("<sall")));
    EXPECT_EQ(frames[1], QStringLiteral("<PRSW>"));
    EXPECT_EQ(frames.last(), QStringLiteral("<ENSW>"));
    EXPECT_EQ(countRecords(QStringLiteral("WindowCreate")), 1);
    EXPECT_EQ(countRecords(QStringLiteral("WindowCloseAll")), 1);
    EXPECT_EQ(buttons.back(), false);
    EXPECT_TRUE(magr->commandsEnabled());
}

TEST_F(LayoutToolsTest, PreEditCancelRereadsTheWall) {
    tools->preEditEnter();
    tools->preEditCancel();
    EXPECT_TRUE(magr->commandsEnabled());
    EXPECT_EQ(wallRefreshes, 1);
    EXPECT_EQ(buttons, (std::vector<bool>{true, false}));
}

TEST_F(LayoutToolsTest, CropsRefuseDuplicateRectanglesButNotThemselves) {
    channels().cropsSupported = true;
    ChannelData& in = test::addEntry(channels(), {2, 0, SignalType::VGA});
    selectInput(2, SignalType::VGA);
    dialogs->crop = [](SourceCropValues& v) {
        v.left = 10;
        v.top = 20;
        v.right = 300;
        v.bottom = 200;
    };
    ASSERT_TRUE(tools->addCrop());
    ASSERT_EQ(in.subWins.size(), 1u);
    EXPECT_EQ(in.subWins[0]->caption, QStringLiteral("信号源裁剪1"));
    // The same rectangle again is refused with the first crop's name.
    EXPECT_FALSE(tools->addCrop());
    EXPECT_EQ(in.subWins.size(), 1u);
    EXPECT_EQ(prompts.summary().last(), QStringLiteral("I:尺寸重复 “信号源裁剪1” 已存在！"));
    // Editing the crop without changing its rectangle is accepted; an empty name becomes
    // the default again.
    selectInput(2, SignalType::VGA, 0);
    dialogs->crop = [](SourceCropValues& v) { v.caption = QStringLiteral("  "); };
    ASSERT_TRUE(tools->editCrop());
    EXPECT_EQ(in.subWins[0]->caption, QStringLiteral("信号源裁剪1"));
    EXPECT_EQ(treeRefreshes, 2);
    // Delete after the question.
    ASSERT_TRUE(tools->deleteCrop());
    EXPECT_TRUE(in.subWins.empty());
}

TEST_F(LayoutToolsTest, CancelledCropDialogChangesNothing) {
    channels().cropsSupported = true;
    ChannelData& in = test::addEntry(channels(), {2, 0, SignalType::VGA});
    selectInput(2, SignalType::VGA);
    EXPECT_FALSE(tools->addCrop());
    EXPECT_TRUE(in.subWins.empty());
    EXPECT_EQ(treeRefreshes, 0);
}

TEST_F(LayoutToolsTest, SetWindowCropPreviewsOnTheWindowAndKeepsTheCrop) {
    channels().cropsSupported = true;
    ChannelData& in = test::addEntry(channels(), {4, 0, SignalType::DVI});
    WndObj* w = addWindow(0, 5, 4, Rect(0, 0, 400, 300));
    canvas().setSelected(w);
    dialogs->crop = [](SourceCropValues& v) {
        v.right = 640;
        v.bottom = 480;
    };
    ASSERT_TRUE(tools->setWndCrop());
    // The dialog previewed on the window: showing a crop moves the window with it.
    ASSERT_TRUE(dialogs->cropPreviews.back().has_value());
    EXPECT_FALSE(dialogs->cropPreviews.back()->cropValid);
    dialogs->cropPreviews.back()->apply(Rect(0, 0, 320, 240), true);
    drain();
    ASSERT_EQ(wallWindows().size(), 0u);  // not on the controller: a move changes nothing there
    EXPECT_TRUE(frames.last().startsWith(QStringLiteral("<mov2,5,4,0,")));
    ASSERT_EQ(in.subWins.size(), 1u);
    EXPECT_EQ(in.subWins[0]->rect, Rect(0, 0, 640, 480));
    EXPECT_TRUE(w->subValid);
    // An empty rectangle stores nothing.
    dialogs->crop = [](SourceCropValues& v) { v = SourceCropValues(); };
    canvas().setSelected(addWindow(0, 6, 4, Rect(0, 0, 400, 300)));
    EXPECT_FALSE(tools->setWndCrop());
    EXPECT_EQ(in.subWins.size(), 1u);
}

TEST_F(LayoutToolsTest, JoiningALockedGroupLocksTheWindow) {
    WndObj* member = addWindow(0, 1, 1, Rect(0, 0, 100, 100));
    member->wndGroup = 2;
    member->locked = true;
    WndObj* w = addWindow(0, 2, 1, Rect(200, 0, 300, 100));
    canvas().setSelected(w);
    ASSERT_TRUE(tools->setWndGroup(2));
    EXPECT_EQ(w->wndGroup, 2);
    EXPECT_TRUE(w->locked);
    ASSERT_TRUE(tools->setRatio(2));
    EXPECT_EQ(w->ratio, 2);
    EXPECT_EQ(scenes->saves, (QStringList{QStringLiteral("0/0"), QStringLiteral("0/0")}));
    canvas().setSelected(nullptr);
    EXPECT_FALSE(tools->setWndGroup(1));
}

TEST_F(LayoutToolsTest, OutputChannelModeClearsTheWallThenSetsTheLayers) {
    addWindow(0, 1, 1, Rect(0, 0, 100, 100));
    state().walls[0].windows.push_back({1, 1, 0, Rect(0, 0, 100, 100), false, Rect()});
    tools->outputChannelMode(8);
    drain();
    EXPECT_TRUE(wallWindows().empty());
    EXPECT_EQ(state().walls[0].combination.mode, 8);
    EXPECT_EQ(countRecords(QStringLiteral("WindowCloseAll")), 1);
}

TEST_F(LayoutToolsTest, VgaAdjustmentByCardKind) {
    ChannelData& vga = test::addEntry(channels(), {1, 0, SignalType::VGA});
    selectInput(1, SignalType::VGA);
    ASSERT_TRUE(tools->vgaAuto(false));
    ASSERT_TRUE(readsDone());
    drain();
    EXPECT_TRUE(frames.contains(QStringLiteral("<wvau,1,3>"))) << frames.join(u' ').toStdString();
    // The second card variant adjusts with its own command.
    vga.vgaCardKind = 1;
    ASSERT_TRUE(tools->vgaAuto(false));
    drain();
    EXPECT_TRUE(frames.contains(QStringLiteral("<wrv3,1>")));
    // A card without the feature says so.
    vga.vgaCardKind = 0;
    emulator->faults().setFor(QStringLiteral("rvau"), emu::FaultRule::refused());
    frames.clear();
    EXPECT_TRUE(tools->vgaAuto(false));
    ASSERT_TRUE(readsDone());
    drain();
    EXPECT_FALSE(frames.contains(QStringLiteral("<wvau,1,3>")));
    EXPECT_EQ(prompts.summary().last(), QStringLiteral("E:该输入卡不支持此功能！"));
    // Not a VGA input: nothing.
    test::addEntry(channels(), {3, 0, SignalType::DVI});
    selectInput(3, SignalType::DVI);
    EXPECT_FALSE(tools->vgaAuto(false));
}

// The card's feature is read on the device manager's worker: a silent card leaves the window's
// timers ticking and ends in the refusal; tools gone mid-read get nothing.
TEST_F(LayoutToolsTest, VgaAdjustmentReadsOffTheWindowsThread) {
    test::addEntry(channels(), {1, 0, SignalType::VGA});
    selectInput(1, SignalType::VGA);
    emulator->faults().setFor(QStringLiteral("rvau"), emu::FaultRule::silent());
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
    ticker.start(10);
    const int waitsBefore = magr->ownerThreadWaits();
    ASSERT_TRUE(tools->vgaAuto(false));
    EXPECT_TRUE(context->isBusy());
    ticks = 0;
    QElapsedTimer clock;
    clock.start();
    EXPECT_TRUE(turnUntil([&] { return ticks >= 20 && clock.elapsed() >= 300; }));
    EXPECT_EQ(magr->ownerThreadWaits(), waitsBefore) << "the window's thread waited";
    ASSERT_TRUE(readsDone());
    EXPECT_FALSE(context->isBusy());
    EXPECT_EQ(prompts.summary(), QStringList{QStringLiteral("E:该输入卡不支持此功能！")});

    // Again, and the tools go before the answer: nothing follows the read.
    frames.clear();
    ASSERT_TRUE(tools->vgaAuto(false));
    tools.reset();
    ASSERT_TRUE(readsDone());
    drain();
    EXPECT_EQ(prompts.summary().size(), 1);
    EXPECT_FALSE(frames.join(u' ').contains(u"wvau")) << frames.join(u' ').toStdString();
    EXPECT_EQ(magr->ownerThreadWaits(), waitsBefore);
}


// Every way the operator changes the windows of the wall (the ribbon, the numbered new
// windows, the window menu and the batch-window tool) runs for a user the rules admit and,
// for one they refuse, sends nothing and says why.
class WallChangesByUserKind : public LayoutToolsTest {};

TEST_F(WallChangesByUserKind, RefusedUsersSendNothingAndAreTold) {
    for (int c = 1; c <= 4; ++c)
        test::addEntry(channels(), {c, 0, SignalType::DVI, c});
    dialogs->edit = [](WindowPropertyValues&) {};
    const struct {
        const char* entry;
        int select;  // the window selected before, 0 none
        std::function<bool(WallOperations&, LayoutTools&)> run;
    } entries[] = {
        {"actNewWnd", 0, [](WallOperations& o, LayoutTools&) { return o.newWnd(); }},
        {"actNewWnd3", 0, [](WallOperations& o, LayoutTools&) { return o.newWndNumbered(3); }},
        {"actCloseWnd", 1, [](WallOperations& o, LayoutTools&) { return o.closeSelectedWnd(); }},
        {"actCloseAllWnd", 0, [](WallOperations& o, LayoutTools&) { return o.closeAllCurrent(); }},
        {"actWndTop", 1, [](WallOperations& o, LayoutTools&) { return o.wndTop(); }},
        {"actWndBottom", 2, [](WallOperations& o, LayoutTools&) { return o.wndBottom(); }},
        {"actWndUp", 1, [](WallOperations& o, LayoutTools&) { return o.wndUp(); }},
        {"actWndDown", 2, [](WallOperations& o, LayoutTools&) { return o.wndDown(); }},
        {"actWndProp", 1, [](WallOperations& o, LayoutTools&) { return o.editWndProperties(); }},
        {"btnOpenWndTest", 0, [](WallOperations&, LayoutTools& t) { return t.splitLayout(2); }},
        {"actOutputChannelMode4", 0,
         [](WallOperations&, LayoutTools& t) { return t.outputChannelMode(4); }},
    };
    // Only a normal user under the stricter permits is refused these.
    const char* const marks = "+++ ++- +++";
    for (size_t k = 0; k < test::kUserKinds.size(); ++k) {
        const test::UserKind& kind = test::kUserKinds[k];
        rights = WallRightsFacts{};
        rights.userMode = kind.mode;
        rights.orvaskUserPermit = kind.orvaskUserPermit;
        rights.minUserPermit = kind.minUserPermit;
        for (const auto& e : entries) {
            SCOPED_TRACE(std::string(kind.name) + ", " + e.entry);
            canvas().clearWnds();
            state().walls[0].windows.clear();
            for (int id = 1; id <= 2; ++id)
                addWindow(0, id, id, Rect(0, 0, 400, 300))->wndId = id;
            state().walls[0].windows = {{1, 1, 0, Rect(0, 0, 400, 300), false, Rect()},
                                        {2, 2, 0, Rect(0, 0, 400, 300), false, Rect()}};
            canvas().setSelected(e.select ? canvas().findWnd(e.select) : nullptr);
            selectInput(1, SignalType::DVI);
            frames.clear();
            const size_t shownBefore = prompts.shown().size();
            const bool ran = e.run(*ops, *tools);
            drain();
            const QStringList told = prompts.summary().mid(qsizetype(shownBefore));
            if (test::admits(marks, k)) {
                EXPECT_TRUE(ran);
                EXPECT_FALSE(frames.isEmpty());
                EXPECT_TRUE(told.isEmpty()) << told.join(u'\n').toStdString();
            } else {
                EXPECT_FALSE(ran);
                EXPECT_TRUE(frames.isEmpty()) << frames.join(u' ').toStdString();
                EXPECT_EQ(told, QStringList{u"E:" + rightsErrorText()});
                EXPECT_EQ(canvas().getWndCount(), 2);
            }
        }
    }
}

// The small screens' toggle stores the choice at once: on a disk that refuses the write the
// operator is told naming the file, the monitors stay as they were and nothing of the toggle
// is left to be written by a later save; with space back it stores.
TEST_F(LayoutToolsTest, ASmallScreenToggleThatCannotBeStoredIsToldAndUndone) {
    IniSetting& settings = getIniSetting();
    const bool shownBefore = settings.smallScrVisible;
    const QString file =
        resolveCaseInsensitive(getDeviceConfigPath(), QStringLiteral("Setting.ini"));
    ASSERT_TRUE(settings.saveNow());
    const QByteArray before = root.read(QDir(root.path()).relativeFilePath(file));
    {
        test::FullDisk full(root.path());
        tools->toggleSmallScrVisible();
    }
    EXPECT_EQ(prompts.summary(), QStringList{QStringLiteral("E:") + fileNotWrittenText(file)});
    EXPECT_EQ(settings.smallScrVisible, shownBefore);
    EXPECT_EQ(canvas().smallScrVisible(), shownBefore);
    ASSERT_TRUE(settings.saveNow());
    EXPECT_EQ(root.read(QDir(root.path()).relativeFilePath(file)), before);

    tools->toggleSmallScrVisible();
    EXPECT_EQ(settings.smallScrVisible, !shownBefore);
    EXPECT_EQ(canvas().smallScrVisible(), !shownBefore);
    const EncryptIniFile stored(file, false);
    EXPECT_EQ(stored.readBool(QStringLiteral("SmallScreen"), QStringLiteral("SmallScrVisible"), shownBefore),
              !shownBefore);
}

}  // namespace
