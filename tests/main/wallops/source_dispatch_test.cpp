// Sources that are not controller inputs of their own: which input carries them, which
// switches go out first, when the operator is asked to free an input, and what reaches the
// controller. Also drawn windows, double clicks and thumbnail drops.

#include "foundation/users/user_mgr.h"
#include "main/oplog/comm_log_channel.h"
#include "main/wallops/window_rules.h"
#include "wall/wall_items.h"
#include "wall_ops_fixture.h"

#include <QPointingDevice>
#include <QTest>

namespace vx::test {
namespace {

class SourceDispatch : public WallOpsTest {
protected:
    void SetUp() override {
        WallOpsTest::SetUp();
        addEntry(channels(), {1, 0, SignalType::VGA, 1}).defaultName = QStringLiteral("VGA-1");
        addEntry(channels(), {2, 0, SignalType::VGA, 2}).defaultName = QStringLiteral("VGA-2");
        addEntry(channels(), {5, 0, SignalType::DECODER2, 1}).defaultName = QStringLiteral("DEC-1");
        addEntry(channels(), {7, 0, SignalType::VNC, 1}).defaultName = QStringLiteral("VNC-1");
        QObject::connect(&commLogChannel(), &CommLogChannel::recorded, &receiver,
                         [this](const CommLogInfo& i) {
                             commLines << i.kind + u'|' + i.source + u'|' + i.data;
                         });
    }
    void settle() {
        drain();
        QCoreApplication::processEvents();
    }
    QStringList commLinesOf(const QString& kind) const { return commLines.filter(kind + u'|'); }
    void selectInput(int channel, SignalType type, bool placeholder = false) {
        SelectedChannelInfo s;
        s.channel = channel;
        s.signalType = type;
        s.placeholder = placeholder;
        s.caption = QStringLiteral("in%1").arg(channel);
        panels.selection = s;
    }

    QStringList commLines;
    QObject receiver;  // ends the connection with the test
};

// --- Screen-capture clients -----------------------------------------------------------------

TEST_F(SourceDispatch, ScreenCaptureClientGoesThroughACaptureInput) {
    switching->clients = {vncClient(QStringLiteral("pc-1"), QStringLiteral("值班机"), true)};
    dragSource(DropSourceType::stVNC, 1, 0, SignalType::VNC, QStringLiteral("值班机"));
    dropAt(0, QPoint(300, 300));
    settle();
    EXPECT_EQ(switching->calls, QStringList{"vnc pc-1 on 7.0"});
    ASSERT_EQ(wallWindows().size(), 1u);
    EXPECT_EQ(wallWindows()[0].channel, 7);
    EXPECT_EQ(log->entries.size(), 1);

    // Dropped on the window: the client is switched on its input, no window command.
    frames.clear();
    dropAt(0, QPoint(350, 300));
    settle();
    EXPECT_EQ(switching->calls.last(), QStringLiteral("vnc pc-1 on 7.0"));
    EXPECT_TRUE(frames.isEmpty());
    EXPECT_EQ(log->entries.size(), 1);
}

TEST_F(SourceDispatch, FailedSwitchMakesNoWindow) {
    switching->clients = {vncClient(QStringLiteral("pc-1"), QString(), true)};
    switching->decSources = {{QStringLiteral("cam-1"), 0, QStringLiteral("大门"), -1}};
    switching->meetingIds = {QStringLiteral("m-1")};
    switching->succeed = false;
    struct Case {
        DropSourceType type;
        int matrix;
    };
    for (const Case c : {Case{DropSourceType::stVNC, 0}, Case{DropSourceType::stDecSource, 0},
                         Case{DropSourceType::stRDVSource, 0},
                         Case{DropSourceType::stMatrix, int(ComType::ctMatrixVga)}}) {
        dragSource(c.type, 1, 0, SignalType::DECODER, QStringLiteral("src"), c.matrix);
        dropAt(0, QPoint(300, 300));
    }
    settle();
    EXPECT_EQ(switching->calls.size(), 4);
    EXPECT_EQ(canvas().getWndCount(), 0);
    EXPECT_TRUE(frames.isEmpty());
    EXPECT_TRUE(log->entries.isEmpty());
}

TEST_F(SourceDispatch, AllInputsBusyAsksWhichWindowToGiveUp) {
    switching->clients = {vncClient(QStringLiteral("pc-1"), QString(), true)};
    ops->openWindow(4, 7, 0, 0, 0, 800, 600);  // the only capture input is on the wall
    canvas().findWnd(4)->caption.clear();      // listed by its input's name
    settle();
    log->entries.clear();
    dragSource(DropSourceType::stVNC, 1, 0, SignalType::VNC, QStringLiteral("值班机"));

    dialogs->pick = -1;  // cancelled: nothing changes
    dropAt(0, QPoint(1200, 900));
    settle();
    EXPECT_EQ(dialogs->pickTitle, QStringLiteral("VNC"));
    EXPECT_EQ(dialogs->pickCaptions, QStringList{"VNC-1"});
    EXPECT_EQ(dialogs->pickPorts, QStringList{"7"});  // the chooser lists the port's id
    EXPECT_EQ(canvas().getWndCount(), 1);
    EXPECT_TRUE(switching->calls.isEmpty());

    dialogs->pick = 0;  // the operator gives up window 4
    dropAt(0, QPoint(1200, 900));
    settle();
    EXPECT_EQ(switching->calls, QStringList{"vnc pc-1 on 7.0"});
    ASSERT_EQ(wallWindows().size(), 1u);
    EXPECT_EQ(wallWindows()[0].id, 1);
    EXPECT_EQ(wallWindows()[0].rect, Rect(800, 600, 1600, 1200));
    EXPECT_EQ(log->entries.size(), 2);
    EXPECT_EQ(log->entries[0], QStringLiteral("WindowClose|Group:0 WndId:4"));
}

// --- Decoder and meeting sources -------------------------------------------------------------

TEST_F(SourceDispatch, DecoderSourceFindsADecoderInput) {
    switching->decSources = {{QStringLiteral("cam-1"), 0, QStringLiteral("大门"), -1}};
    dragSource(DropSourceType::stDecSource, 1, 0, SignalType::DECODER, QStringLiteral("大门"));
    dropAt(0, QPoint(300, 300));
    settle();
    EXPECT_EQ(switching->calls, QStringList{"dec cam-1 on 5.0"});
    EXPECT_EQ(commLinesOf(QStringLiteral("FindFreeInputForDecSource")),
              QStringList{"FindFreeInputForDecSource|Com|DecIndex=1 Channel=5 SubChannel=0"});
    ASSERT_EQ(wallWindows().size(), 1u);
    EXPECT_EQ(wallWindows()[0].channel, 5);

    // Onto a split decoder window showing its main input: the pane last clicked.
    WndObj* w = canvas().getWnd(0);
    w->mode = WndMode::wmSub4;
    w->activeSub = 3;
    dropAt(0, QPoint(300, 300));
    settle();
    EXPECT_EQ(switching->calls.last(), QStringLiteral("dec cam-1 on 5.3"));
    EXPECT_EQ(commLinesOf(QStringLiteral("OnWndDragDrop")),
              QStringList{"OnWndDragDrop|Com|DecIndex=1 Channel=5 SubChannel=3"});

    // A refused switch into a window says so.
    switching->succeed = false;
    dropAt(0, QPoint(300, 300));
    settle();
    EXPECT_EQ(prompts.summary(), QStringList{"I:视频源切换失败!"});
}

// The card answers a decoder source's switch later: the drop returns at once, and the window
// is made, or the failure said, only when the answer came.
TEST_F(SourceDispatch, DecoderSourceDropsFollowTheCardsLaterAnswer) {
    switching->decSources = {{QStringLiteral("cam-1"), 0, QStringLiteral("大门"), -1}};
    switching->answerLater = true;
    dragSource(DropSourceType::stDecSource, 1, 0, SignalType::DECODER, QStringLiteral("大门"));
    dropAt(0, QPoint(300, 300));
    settle();
    EXPECT_EQ(switching->calls, QStringList{"dec cam-1 on 5.0 later"});
    EXPECT_TRUE(wallWindows().empty());
    switching->answer(true);
    settle();
    ASSERT_EQ(wallWindows().size(), 1u);
    EXPECT_EQ(wallWindows()[0].channel, 5);

    // Onto the window: nothing is said before the answer; a refusal says so.
    dropAt(0, QPoint(300, 300));
    settle();
    EXPECT_TRUE(prompts.summary().isEmpty());
    switching->answer(false);
    EXPECT_EQ(prompts.summary(), QStringList{"I:视频源切换失败!"});

    // A window closed before the answer is left alone by it.
    dropAt(0, QPoint(300, 300));
    settle();
    ASSERT_EQ(switching->pending.size(), 1u);
    WallOperations::discardWnd(canvas(), canvas().getWnd(0));
    frames.clear();
    switching->answer(true);
    settle();
    EXPECT_EQ(canvas().getWndCount(), 0);
    EXPECT_TRUE(frames.isEmpty());
}

// An SDI input fed by a stream media server shows a decoder source dropped on its window: the
// source is switched there (the server opens it) and the window keeps its input.
TEST_F(SourceDispatch, DecoderSourceDroppedOnAStreamFedWindowOpensThere) {
    ChannelData& sdi = addEntry(channels(), {9, 0, SignalType::SDI, 1});
    sdi.defaultName = QStringLiteral("SDI-1");
    sdi.inMapDev = 2;
    sdi.inMapStrmMediaServer = 0;
    sdi.inMapPort = 1;
    ops->openWindow(3, 9, 0, 0, 0, 1920, 1080);
    settle();
    frames.clear();
    log->entries.clear();
    switching->decSources = {{QStringLiteral("cam-1"), 0, QStringLiteral("大门"), -1}};
    dragSource(DropSourceType::stDecSource, 1, 0, SignalType::DECODER, QStringLiteral("大门"));
    dropAt(0, QPoint(300, 300));
    settle();
    EXPECT_EQ(switching->calls, QStringList{"dec cam-1 on 9.0"});
    ASSERT_EQ(wallWindows().size(), 1u);
    EXPECT_EQ(wallWindows()[0].channel, 9);
    EXPECT_TRUE(frames.isEmpty());
    EXPECT_TRUE(log->entries.isEmpty());
}

TEST_F(SourceDispatch, NoRightToMakeWindowsSwitchesNothing) {
    switching->decSources = {{QStringLiteral("cam-1"), 0, QStringLiteral("大门"), -1}};
    rights.userMode = 2;
    rights.orvaskUserPermit = true;
    dragSource(DropSourceType::stDecSource, 1, 0, SignalType::DECODER, QStringLiteral("大门"));
    dropAt(0, QPoint(300, 300));
    settle();
    EXPECT_TRUE(switching->calls.isEmpty());
    EXPECT_EQ(canvas().getWndCount(), 0);
    // The drop says why, as the new-window action does.
    EXPECT_EQ(prompts.summary(), QStringList{QStringLiteral("E:") + rightsErrorText()});
}

TEST_F(SourceDispatch, DecoderSourceIndexZeroOnlyWritesOneLine) {
    dragSource(DropSourceType::stDecSource, 0, 0, SignalType::DECODER, QStringLiteral("?"));
    dropAt(0, QPoint(300, 300));  // no window under the point
    settle();
    EXPECT_EQ(commLines, QStringList{"OnWndDragDrop|Com|(DecSourceIndex = 0) Channel=0 "
                                     "SubChannel=0 "});
    EXPECT_TRUE(switching->calls.isEmpty());
    EXPECT_EQ(canvas().getWndCount(), 0);
    EXPECT_TRUE(log->entries.isEmpty());
}

TEST_F(SourceDispatch, MeetingSourceFindsADecoderInput) {
    switching->meetingIds = {QStringLiteral("m-1"), QStringLiteral("m-2")};
    dragSource(DropSourceType::stRDVSource, 2, 0, SignalType::DECODER, QStringLiteral("会议"));
    dropAt(0, QPoint(300, 300));
    settle();
    EXPECT_EQ(switching->calls, QStringList{"rdv #2 on 5.0"});
    ASSERT_EQ(wallWindows().size(), 1u);
    EXPECT_EQ(wallWindows()[0].channel, 5);
}

// --- Matrix inputs ------------------------------------------------------------------------

TEST_F(SourceDispatch, MatrixInputIsRoutedToAFreeInput) {
    dragSource(DropSourceType::stMatrix, 4, 0, SignalType::VGA, QStringLiteral("PC4"),
               int(ComType::ctMatrixVga));
    dropAt(0, QPoint(300, 300));
    settle();
    EXPECT_EQ(switching->calls, QStringList{"route 1 4->1"});
    ASSERT_EQ(wallWindows().size(), 1u);
    EXPECT_EQ(wallWindows()[0].channel, 1);

    // Onto the window of a matrix-fed input: only the route, to that input's port.
    frames.clear();
    dragSource(DropSourceType::stMatrix, 6, 0, SignalType::VGA, QStringLiteral("PC6"),
               int(ComType::ctMatrixVga));
    dropAt(0, QPoint(300, 300));
    settle();
    EXPECT_EQ(switching->calls.last(), QStringLiteral("route 1 6->1"));
    EXPECT_TRUE(frames.isEmpty());
}

TEST_F(SourceDispatch, SecondLevelMatrixGoesThroughTheCascadeFirst) {
    matrices->links[ComType::ctMatrixVga2] = {MatrixLinkStatus{3, 0, 12}};
    dragSource(DropSourceType::stMatrix, 9, 0, SignalType::VGA, QStringLiteral("远端9"),
               int(ComType::ctMatrixVga2));
    dropAt(0, QPoint(300, 300));
    settle();
    EXPECT_EQ(switching->calls, (QStringList{"route 2 9->12", "route 1 3->1"}));
    ASSERT_EQ(wallWindows().size(), 1u);
    EXPECT_EQ(wallWindows()[0].channel, 1);
}

TEST_F(SourceDispatch, FreeingTheWindowUnderThePointMakesANewWindow) {
    // The cascade link is busy with the input that the window under the point shows; the
    // operator frees it by closing that very window. The drop then goes on as a drop on the
    // empty screen: a new window, not the closed one.
    channels().findChannel(1, 0)->inMapInput = 3;
    matrices->links[ComType::ctMatrixVga2] = {MatrixLinkStatus{3, 5, 12}};
    matrices->listedPorts[ComType::ctMatrixVga2] = {3};
    ops->openWindow(2, 1, 0, 0, 0, 800, 600);
    settle();
    log->entries.clear();
    dialogs->pick = 0;
    dragSource(DropSourceType::stMatrix, 9, 0, SignalType::VGA, QStringLiteral("远端9"),
               int(ComType::ctMatrixVga2));
    dropAt(0, QPoint(300, 300));
    settle();
    EXPECT_EQ(dialogs->pickCaptions, QStringList{"VGA-1"});
    EXPECT_EQ(switching->calls, (QStringList{"route 2 9->12", "route 1 3->1"}));
    ASSERT_EQ(canvas().getWndCount(), 1);
    EXPECT_EQ(canvas().getWnd(0)->wndId, 1);
    EXPECT_EQ(log->entries, (QStringList{"WindowClose|Group:0 WndId:2",
                                         "WindowCreate|Group:0 WndId:1 Caption:VGA-1 Channel:1 "
                                         "SubChannel:0 Left:0 Top:0 Width:800 Height:600"}));
}

TEST_F(SourceDispatch, ChannelModeAndMonitorsSwitchTheMatrixOnly) {
    canvas().setChannelMode(true);
    dragSource(DropSourceType::stMatrix, 4, 0, SignalType::VGA, QStringLiteral("PC4"),
               int(ComType::ctMatrixVga));
    dropAt(0, QPoint(1200, 300));
    dragSource(DropSourceType::stController, 1, 0, SignalType::VGA, QStringLiteral("VGA-1"));
    dropAt(0, QPoint(1200, 300));
    settle();
    EXPECT_EQ(switching->calls, QStringList{"target 1 4"});
    EXPECT_EQ(canvas().cellRange(), Rect(1, 0, 1, 0));
    EXPECT_EQ(canvas().getWndCount(), 0);
    EXPECT_TRUE(frames.isEmpty());
}

// --- Drawn windows, double clicks, thumbnails ------------------------------------------------

TEST_F(SourceDispatch, DrawnWindowOpensForTheSelectedInput) {
    selectInput(2, SignalType::VGA);
    draw(QPoint(100, 100), QPoint(500, 400));
    settle();
    ASSERT_EQ(canvas().getWndCount(), 1);
    WndObj* w = canvas().getWnd(0);
    EXPECT_EQ(w->channel, 2);
    ASSERT_EQ(wallWindows().size(), 1u);
    EXPECT_EQ(wallWindows()[0].rect, w->wndRect);
    EXPECT_EQ(log->entries.size(), 1);
    EXPECT_TRUE(
        log->entries[0].startsWith(QStringLiteral("WindowCreate|Group:0 WndId:1 "
                                                  "Caption:VGA-2 Channel:2 ")));

    // Too small, a placeholder, or no right to make windows: discarded, nothing sent.
    draw(QPoint(1000, 700), QPoint(1050, 900));
    selectInput(0, SignalType::DVI, true);
    draw(QPoint(1000, 700), QPoint(1400, 1000));
    selectInput(1, SignalType::VGA);
    rights.userMode = 2;
    rights.orvaskUserPermit = true;
    draw(QPoint(1000, 700), QPoint(1400, 1000));
    settle();
    EXPECT_EQ(canvas().getWndCount(), 1);
    EXPECT_EQ(wallWindows().size(), 1u);
}

TEST_F(SourceDispatch, OutputChannelModeGivesTheChannelAsId) {
    info.outputChannelMode = 4;
    selectInput(2, SignalType::VGA);
    draw(QPoint(100, 100), QPoint(500, 400));
    draw(QPoint(900, 700), QPoint(1300, 1000));  // channel 2 already has its window
    settle();
    ASSERT_EQ(canvas().getWndCount(), 1);
    EXPECT_EQ(canvas().getWnd(0)->wndId, 2);
    ASSERT_EQ(wallWindows().size(), 1u);
    EXPECT_EQ(wallWindows()[0].id, 2);
}

TEST_F(SourceDispatch, CustomSourceListDoubleClick) {
    panels.custom = true;
    CustomSourceLeaf leaf;
    leaf.kind = CustomSourceLeaf::Kind::Controller;
    leaf.channel = 2;
    panels.leaf = leaf;
    canvas().setCurrentCell(QPoint(1, 0));  // column 1, row 0
    EXPECT_TRUE(ops->drops().doWndCreateOrSwitch(0, nullptr, true));
    settle();
    ASSERT_EQ(wallWindows().size(), 1u);
    EXPECT_EQ(wallWindows()[0].rect, Rect(800, 0, 1600, 600));
    EXPECT_EQ(wallWindows()[0].channel, 2);

    // The selected window is switched: a move, logged as such.
    leaf.channel = 1;
    panels.leaf = leaf;
    EXPECT_TRUE(ops->drops().doWndCreateOrSwitch(0, nullptr, true));
    settle();
    EXPECT_EQ(wallWindows()[0].channel, 1);
    EXPECT_TRUE(log->entries.last().startsWith(QStringLiteral("WindowMove|Group:0 WndId:1 ")));

    // A placeholder leaf opens nothing; the window made at the current cell goes again.
    addEntry(channels(), {0, 0, SignalType::DVI});
    leaf.channel = 0;
    panels.leaf = leaf;
    canvas().setCurrentCell(QPoint(0, 1));
    EXPECT_FALSE(ops->drops().doWndCreateOrSwitch(0, nullptr, true));
    settle();
    EXPECT_EQ(canvas().getWndCount(), 1);
    EXPECT_EQ(wallWindows().size(), 1u);
}

TEST_F(SourceDispatch, CustomListDoubleClickOnMonitorsAndChannelMode) {
    panels.custom = true;
    CustomSourceLeaf matrix;
    matrix.kind = CustomSourceLeaf::Kind::Matrix;
    matrix.matrix = ComType::ctMatrixVga;
    matrix.channel = 4;
    CustomSourceLeaf input;
    input.kind = CustomSourceLeaf::Kind::Controller;
    input.channel = 2;

    // A wall in channel mode takes only matrix inputs.
    canvas().setChannelMode(true);
    panels.leaf = matrix;
    EXPECT_TRUE(ops->drops().activateCustomSource());
    EXPECT_EQ(switching->calls, QStringList{"target 1 4"});
    panels.leaf = input;
    EXPECT_FALSE(ops->drops().activateCustomSource());
    EXPECT_EQ(prompts.summary(), QStringList{"E:目标屏幕只支持矩阵输入！"});
    panels.leaf = CustomSourceLeaf();  // a group
    EXPECT_FALSE(ops->drops().activateCustomSource());
    EXPECT_EQ(prompts.summary().size(), 1);
    canvas().setChannelMode(false);

    // Without the custom list in use, or with nothing selected, nothing happens.
    panels.leaf = input;
    panels.custom = false;
    canvas().setCurrentCell(QPoint(0, 0));
    EXPECT_FALSE(ops->drops().activateCustomSource());
    panels.custom = true;
    panels.leaf.reset();
    EXPECT_FALSE(ops->drops().activateCustomSource());

    // Otherwise the current cell gets a window.
    panels.leaf = input;
    EXPECT_TRUE(ops->drops().activateCustomSource());
    settle();
    ASSERT_EQ(wallWindows().size(), 1u);
    EXPECT_EQ(wallWindows()[0].channel, 2);
    EXPECT_TRUE(log->entries.last().startsWith(QStringLiteral("WindowCreate|Group:0 WndId:1 ")));
}

TEST_F(SourceDispatch, DoubleClickedInputOnTheWall) {
    SelectedChannelInfo placeholder;
    placeholder.placeholder = true;
    placeholder.signalType = SignalType::NoType;
    canvas().setCurrentCell(QPoint(0, 0));
    EXPECT_FALSE(ops->drops().putSelectedChannelOnWall(placeholder));

    SelectedChannelInfo in2;
    in2.channel = 2;
    in2.signalType = SignalType::VGA;
    EXPECT_TRUE(ops->drops().putSelectedChannelOnWall(in2));
    settle();
    ASSERT_EQ(wallWindows().size(), 1u);
    EXPECT_EQ(wallWindows()[0].channel, 2);
    EXPECT_EQ(wallWindows()[0].rect, Rect(0, 0, 800, 600));
    EXPECT_EQ(log->entries,
              QStringList{"WindowCreate|Group:0 WndId:1 Caption:VGA-2 Channel:2 SubChannel:0 "
                          "Left:0 Top:0 Width:800 Height:600"});

    in2.channel = 1;  // the selected window is switched
    EXPECT_TRUE(ops->drops().putSelectedChannelOnWall(in2));
    settle();
    EXPECT_EQ(wallWindows()[0].channel, 1);
    EXPECT_TRUE(log->entries.last().startsWith(QStringLiteral("WindowMove|")));

    // A network background opens into a cell but never switches a window.
    SelectedChannelInfo ground;
    ground.channel = 9;
    ground.signalType = SignalType::NETGround;
    EXPECT_FALSE(ops->drops().putSelectedChannelOnWall(ground));
    canvas().setSelected(nullptr);
    canvas().setCurrentCell(QPoint(1, 1));
    EXPECT_TRUE(ops->drops().putSelectedChannelOnWall(ground));
    settle();
    ASSERT_EQ(wallWindows().size(), 2u);
    EXPECT_EQ(wallWindows()[1].channel, 9);
    EXPECT_EQ(wallWindows()[1].rect, Rect(800, 600, 1600, 1200));
}

// "Select a window, then double-click an input" and "choose an empty screen, then
// double-click an input" reach the controller whatever the controller's windows per output,
// and every double click that sends nothing says why.
TEST_F(SourceDispatch, DoubleClickedInputReachesTheWallForEveryWindowsPerOutput) {
    SelectedChannelInfo in1;
    in1.channel = 1;
    in1.signalType = SignalType::VGA;
    in1.caption = QStringLiteral("VGA-1");
    SelectedChannelInfo in2 = in1;
    in2.channel = 2;
    in2.caption = QStringLiteral("VGA-2");
    for (const int mode : {0, 1, 4, 8}) {
        SCOPED_TRACE(::testing::Message() << mode << " windows per output");
        const bool numbered = mode > 1;
        info.outputChannelMode = mode;
        ops->closeAllCurrent();
        settle();
        ASSERT_TRUE(wallWindows().empty());
        canvas().setSelected(nullptr);
        canvas().setCurrentCell(QPoint(-1, -1));
        const qsizetype told = prompts.summary().size();

        // Nothing chosen on the wall: told, nothing sent.
        EXPECT_FALSE(ops->drops().putSelectedChannelOnWall(in2));
        settle();
        EXPECT_TRUE(wallWindows().empty());
        EXPECT_EQ(prompts.summary().mid(told), QStringList{"I:" + inputNeedsTargetText()});

        // An empty screen: a window opens there, numbered by its input when the controller
        // numbers them so.
        canvas().setCurrentCell(QPoint(0, 0));
        EXPECT_TRUE(ops->drops().putSelectedChannelOnWall(in2));
        settle();
        ASSERT_EQ(wallWindows().size(), 1u);
        EXPECT_EQ(wallWindows()[0].channel, 2);
        EXPECT_EQ(wallWindows()[0].id, numbered ? 2 : 1);

        // The window selected (as the new one is): it is switched to the input.
        ASSERT_NE(canvas().selected(), nullptr);
        EXPECT_TRUE(ops->drops().putSelectedChannelOnWall(in1));
        settle();
        ASSERT_EQ(wallWindows().size(), 1u);
        EXPECT_EQ(wallWindows()[0].channel, 1);
        EXPECT_TRUE(log->entries.last().startsWith(QStringLiteral("WindowMove|")));
        EXPECT_EQ(prompts.summary().size(), told + 1);

        // Another empty screen for input 2: numbered windows give it no second window 2;
        // window 2 is selected and the operator told.
        canvas().setSelected(nullptr);
        canvas().setCurrentCell(QPoint(1, 1));
        EXPECT_EQ(ops->drops().putSelectedChannelOnWall(in2), !numbered);
        settle();
        EXPECT_EQ(wallWindows().size(), numbered ? 1u : 2u);
        if (numbered) {
            EXPECT_EQ(prompts.summary().mid(told + 1), QStringList{"I:" + wndIdTakenText(2)});
            ASSERT_NE(canvas().selected(), nullptr);
            EXPECT_EQ(static_cast<WndObj*>(canvas().selected())->wndId, 2);
        }
    }
}

// The double clicks that cannot open anything say why.
TEST_F(SourceDispatch, DoubleClickedInputRefusalsAreTold) {
    SelectedChannelInfo noSignal;
    noSignal.channel = 3;
    noSignal.signalType = SignalType::NoType;
    noSignal.caption = QStringLiteral("DVI-3");
    SelectedChannelInfo ground;
    ground.channel = 9;
    ground.signalType = SignalType::NETGround;
    canvas().setCurrentCell(QPoint(0, 0));
    EXPECT_FALSE(ops->drops().putSelectedChannelOnWall(noSignal));
    canvas().setChannelMode(true);
    SelectedChannelInfo in1;
    in1.channel = 1;
    in1.signalType = SignalType::VGA;
    EXPECT_FALSE(ops->drops().putSelectedChannelOnWall(in1));
    canvas().setChannelMode(false);
    EXPECT_TRUE(ops->drops().putSelectedChannelOnWall(in1));
    settle();
    ASSERT_NE(canvas().selected(), nullptr);
    EXPECT_FALSE(ops->drops().putSelectedChannelOnWall(ground));
    settle();
    EXPECT_EQ(wallWindows().size(), 1u);
    EXPECT_EQ(prompts.summary(),
              (QStringList{"I:" + inputNoSignalText(QStringLiteral("DVI-3")),
                           "E:" + resText("SDstChannelNeedMatrix"), "I:" + netGroundNeedsCellText()}));
}

// A preview tile dropped on the wall opens a window with its "WindowCreate" record, as a
// drop from the input list does; dropped on a window it re-sources the window without one. A
// window command the device manager refuses leaves neither a window nor a record.
TEST_F(SourceDispatch, ThumbnailDropOpensAWindowWithItsRecord) {
    const ChannelData& in2 = *channels().findChannel(2, 0);
    canvas().show();
    EXPECT_TRUE(ops->drops().dropThumbnail(canvas().wallToClient(QPoint(1200, 300)), in2));
    settle();
    ASSERT_EQ(wallWindows().size(), 1u);
    EXPECT_EQ(wallWindows()[0].rect, Rect(800, 0, 1600, 600));
    EXPECT_EQ(log->entries,
              QStringList{"WindowCreate|Group:0 WndId:1 Caption:VGA-2 Channel:2 SubChannel:0 "
                          "Left:800 Top:0 Width:800 Height:600"});
    const ChannelData& in1 = *channels().findChannel(1, 0);
    EXPECT_TRUE(ops->drops().dropThumbnail(canvas().wallToClient(QPoint(1200, 300)), in1));
    settle();
    EXPECT_EQ(wallWindows()[0].channel, 1);
    EXPECT_EQ(canvas().getWnd(0)->caption, QStringLiteral("VGA-1"));
    EXPECT_EQ(log->entries.size(), 1);

    magr->setCommandsEnabled(false);
    EXPECT_FALSE(ops->drops().dropThumbnail(canvas().wallToClient(QPoint(400, 900)), in2));
    settle();
    EXPECT_EQ(canvas().getWndCount(), 1);
    EXPECT_EQ(log->entries.size(), 1);
}

}  // namespace
}  // namespace vx::test
