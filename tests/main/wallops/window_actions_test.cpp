// The window actions and the remote entries against the controller emulator: what reaches
// the controller, what the canvas shows, and the operation-log records.

#include "main/wallops/window_menu.h"
#include "main/wallops/window_rules.h"
#include "wall_ops_fixture.h"

#include <QAction>
#include <QMenu>
#include <QTest>

namespace vx::test {
namespace {

// Drives the window operations against an emulated controller and compares what each action leaves
// behind: the windows on the canvas and on the controller, the frames sent, the log entries and
// the prompts. Many tests place their windows with openWindows, which numbers them from 1 and then
// empties the log and the frames, so later checks see just what the tested action caused. Rights,
// dialog answers and panel selection are fixture state that a test sets before it calls ops. After
// acting, a test calls drain() before it reads the controller's windows.
class WindowActions : public WallOpsTest {
protected:
    // Inputs 1 to 4 exist in the tests below with the names DVI-1 to DVI-4, which the expected log
    // captions rely on. Channels 5, 6 and 9 are unknown unless a test adds them.
    void SetUp() override {
        WallOpsTest::SetUp();
        for (int c = 1; c <= 4; ++c)
            addEntry(channels(), {c, 0, SignalType::DVI, c}).defaultName =
                QStringLiteral("DVI-%1").arg(c);
    }
    // Opens windows 1.. on the controller and the canvas (channel = id), one per rectangle.
    std::vector<WndObj*> openWindows(std::initializer_list<Rect> rects) {
        std::vector<WndObj*> out;
        int id = 1;
        for (const Rect& r : rects) {
            // The id is passed as both wanted id and channel, and the returned id must match, so
            // tests may treat window number and input number as one. Rect holds edges while
            // openWindow takes a size: Rect(400, 0, 800, 300) goes out as left 400, top 0, width
            // 400, height 300.
            EXPECT_EQ(ops->openWindow(id, id, 0, r.left, r.top, r.width(), r.height()), id);
            out.push_back(canvas().findWnd(id));
            ++id;
        }
        // Draining has to come before the clearing, otherwise records of the opening could still
        // arrive and be counted as results of the tested action.
        drain();
        log->entries.clear();
        frames.clear();
        return out;
    }
    // Lists ids from back to front: a window brought to the top comes last.
    std::vector<int> controllerOrder(int wall = 0) {
        std::vector<int> ids;
        for (const emu::Window& w : wallWindows(wall))
            ids.push_back(w.id);
        return ids;
    }
    // Uses the same back-to-front order as controllerOrder, so the two lists can be compared
    // directly.
    std::vector<int> canvasOrder(int g = 0) {
        std::vector<int> ids;
        for (int i = 0; i < canvas(g).getWndCount(); ++i)
            ids.push_back(canvas(g).getWnd(i)->wndId);
        return ids;
    }
    // An edit callback that changes nothing stands for accepting the dialog with the offered
    // values. A null callback stands for cancelling it.
    void acceptDialog() {
        dialogs->edit = [](WindowPropertyValues&) {};
    }
};

TEST_F(WindowActions, RemoteOpenTakesTheWantedIdAndRefusesWindowsWithoutArea) {
    // A wanted id of 0 leaves the choice to the operation, which gives 1 on the empty wall. A
    // wanted 7 is taken as it is, so ids may have gaps.
    EXPECT_EQ(ops->openWindow(0, 2, 0, 10, 20, 800, 600), 1);
    EXPECT_EQ(ops->openWindow(7, 3, 0, 0, 0, 400, 300), 7);
    drain();
    EXPECT_EQ(controllerOrder(), (std::vector<int>{1, 7}));
    EXPECT_EQ(log->entries,
              (QStringList{"WindowCreate|Group:0 WndId:1 Caption:DVI-2 Channel:2 SubChannel:0 "
                           "Left:10 Top:20 Width:800 Height:600",
                           "WindowCreate|Group:0 WndId:7 Caption:DVI-3 Channel:3 SubChannel:0 "
                           "Left:0 Top:0 Width:400 Height:300"}));

    // The wanted id of an existing window closes it first; an unknown input gets no caption.
    log->entries.clear();
    EXPECT_EQ(ops->openWindow(7, 9, 0, 0, 0, 400, 300), 7);
    drain();
    EXPECT_EQ(log->entries,
              (QStringList{"WindowClose|Group:0 WndId:7",
                           "WindowCreate|Group:0 WndId:7 Caption: Channel:9 SubChannel:0 "
                           "Left:0 Top:0 Width:400 Height:300"}));
    // With no entry for channel 9 there is no signal type to take over, yet the controller is
    // still given the channel as asked.
    EXPECT_EQ(canvas().findWnd(7)->wndType, SignalType::NoType);
    EXPECT_EQ(state().walls[0].findWindow(7)->channel, 9);

    // A window without area is not opened (nor anything closed for it).
    log->entries.clear();
    frames.clear();
    // Window 7 is open at this point, so closing it before checking the size would show as a
    // WindowClose entry and as a canvas count of 1 instead of 2.
    for (const QSize size : {QSize(0, 300), QSize(400, 0), QSize(-5, 300)})
        EXPECT_EQ(ops->openWindow(7, 2, 0, 0, 0, size.width(), size.height()), -1);
    drain();
    EXPECT_TRUE(frames.isEmpty());
    EXPECT_TRUE(log->entries.isEmpty());
    EXPECT_EQ(canvas().getWndCount(), 2);
}

TEST_F(WindowActions, ClosingAWindowClosesItsWindowGroup) {
    auto w = openWindows({Rect(0, 0, 400, 300), Rect(400, 0, 800, 300), Rect(0, 300, 400, 600)});
    // Windows 1 and 3 form one group and window 2 stays outside it, so selecting window 1 alone
    // must take 3 along and leave 2.
    w[0]->wndGroup = 2;
    w[2]->wndGroup = 2;
    canvas().setSelected(w[0]);
    EXPECT_TRUE(ops->closeSelectedWnd());
    drain();
    EXPECT_EQ(canvasOrder(), std::vector<int>{2});
    EXPECT_EQ(controllerOrder(), std::vector<int>{2});
    EXPECT_EQ(log->entries,
              (QStringList{"WindowClose|Group:0 WndId:1", "WindowClose|Group:0 WndId:3"}));
    // Closing two windows this way makes two scene saves, while clearing the whole wall makes a
    // single one.
    EXPECT_EQ(scenes->saves.size(), 2);
}

TEST_F(WindowActions, ClosingNeedsTheRight) {
    auto w = openWindows({Rect(0, 0, 400, 300)});
    canvas().setSelected(w[0]);
    struct Case {
        bool permitNormal, channelVersion;
    };
    for (const Case c : {Case{true, false}, Case{false, true}}) {
        // Each round has one reason to refuse: first user mode 2 together with orvaskUserPermit,
        // then channelVersion with user mode 0. Either one must be enough.
        rights.userMode = c.permitNormal ? 2 : 0;
        rights.orvaskUserPermit = true;
        rights.channelVersion = c.channelVersion;
        const qsizetype start = prompts.summary().size();
        EXPECT_FALSE(ops->closeSelectedWnd());
        EXPECT_FALSE(ops->closeAllCurrent());
        // The canvas's own Delete key and caption button are refused as well, and say why
        // as the actions do.
        const qsizetype told = prompts.summary().size();
        // The key acts on the selected window, while the caption button is handed its window
        // directly, so both routes into closing are covered.
        QTest::keyClick(&canvas(), Qt::Key_Delete);
        canvas().doWndButton(w[0], kButtonClose);
        EXPECT_EQ(canvas().getWndCount(), 1);
        const QStringList said = prompts.summary().mid(told);
        EXPECT_EQ(said.size(), 2) << said.join(u'|').toStdString();
        // The round's first prompt, raised by the actions above, serves as the reference, so the
        // test fixes no wording. value() gives an empty string when there is no such prompt, which
        // makes a silent refusal fail the next check.
        const QString refusal = prompts.summary().value(start);
        EXPECT_FALSE(refusal.isEmpty());
        EXPECT_EQ(said, (QStringList{refusal, refusal}));
    }
    drain();
    EXPECT_TRUE(frames.isEmpty());
    EXPECT_TRUE(log->entries.isEmpty());
}

TEST_F(WindowActions, ClearingTheWall) {
    openWindows({Rect(0, 0, 400, 300), Rect(400, 0, 800, 300)});
    // The same call is refused in channel mode and accepted right after leaving it, so the mode
    // alone makes the difference.
    canvas().setChannelMode(true);
    EXPECT_FALSE(ops->closeAllCurrent());
    canvas().setChannelMode(false);
    EXPECT_TRUE(ops->closeAllCurrent());
    drain();
    EXPECT_EQ(canvas().getWndCount(), 0);
    EXPECT_TRUE(wallWindows().empty());
    // Clearing is logged as one entry for the group, not one per window. The trailing space
    // belongs to the expected text.
    EXPECT_EQ(log->entries, QStringList{"WindowCloseAll|Group:0 "});
    EXPECT_EQ(scenes->saves, QStringList{"0/0"});
}

TEST_F(WindowActions, LayersWithWindowGroups) {
    auto w = openWindows({Rect(0, 0, 400, 300), Rect(100, 0, 500, 300), Rect(200, 0, 600, 300),
                          Rect(300, 0, 700, 300)});
    w[0]->wndGroup = 1;
    w[2]->wndGroup = 1;
    // Sending a grouped window to the back leaves the rest of its group in front.
    canvas().setSelected(w[0]);
    EXPECT_TRUE(ops->wndBottom());
    drain();
    // Window 1 was already at the back, so moving it alone would have left 1, 2, 3, 4. The change
    // comes from window 3, the other member of its group, going to the front, which gives 1, 2, 4,
    // 3.
    EXPECT_EQ(canvasOrder(), (std::vector<int>{1, 2, 4, 3}));
    EXPECT_EQ(controllerOrder(), canvasOrder());

    // Up on the front window and down on the back one keep the layer, but still send it.
    frames.clear();
    canvas().setSelected(w[2]);
    EXPECT_TRUE(ops->wndUp());
    canvas().setSelected(w[0]);
    EXPECT_TRUE(ops->wndDown());
    drain();
    // The frame carries the window id and its layer, counted from 1 at the back: window 3 is the
    // fourth of four and window 1 the first.
    EXPECT_EQ(frames, (QStringList{"<movz,3,4>", "<movz,1,1>"}));
    EXPECT_EQ(controllerOrder(), (std::vector<int>{1, 2, 4, 3}));

    canvas().setSelected(w[1]);
    EXPECT_TRUE(ops->wndTop());
    drain();
    // Window 2 was put in no group, so it moves alone and the others keep their relative order: 1,
    // 2, 4, 3 becomes 1, 4, 3, 2.
    EXPECT_EQ(controllerOrder(), (std::vector<int>{1, 4, 3, 2}));
    EXPECT_TRUE(log->entries.isEmpty());

    rights.userMode = 2;
    rights.orvaskUserPermit = true;
    // Each of the four layer actions has to refuse by itself, so all are called under the same
    // lowered rights.
    for (auto action : {&WallOperations::wndTop, &WallOperations::wndBottom, &WallOperations::wndUp,
                        &WallOperations::wndDown})
        EXPECT_FALSE(((*ops).*action)());
}

TEST_F(WindowActions, WindowMenuOnARightClick) {
    // Both windows cover the same area, so a click there hits both and the one opened last, in
    // front, must win.
    auto w = openWindows({Rect(0, 0, 800, 600), Rect(0, 0, 800, 600)});
    // The main window's ribbon action is shared; the others are the menu's own.
    QAction ribbonClose(QStringLiteral("关闭"));
    int ribbonCloses = 0;
    QObject::connect(&ribbonClose, &QAction::triggered, [&ribbonCloses] { ++ribbonCloses; });
    // The lookup hands out the ribbon's action for one name and null for the rest. For null the
    // menu must supply an action itself, as the checks on actWndDown and actWndLock show.
    WindowMenu menu(*ops, [&ribbonClose](const QString& name) {
        return name == QLatin1String("actCloseWnd") ? &ribbonClose : nullptr;
    });
    menu.attachCanvases();
    EXPECT_EQ(menu.action(QStringLiteral("actCloseWnd")), &ribbonClose);
    ASSERT_NE(menu.action(QStringLiteral("actWndDown")), nullptr);
    EXPECT_EQ(menu.action(QStringLiteral("actWndLock"))->text(), QStringLiteral("锁定位置"));

    // A right-click on the front window selects it and opens the menu.
    canvas().show();
    // Clearing the selection first ensures that the selection checked below was made by the click.
    canvas().setSelected(nullptr);
    const Rect client = canvas().geometry().getWndClientRect(*w[1]);
    QTest::mouseClick(&canvas(), Qt::RightButton, Qt::NoModifier,
                      QPoint((client.left + client.right) / 2, (client.top + client.bottom) / 2));
    EXPECT_EQ(canvas().selected(), w[1]);
    EXPECT_TRUE(menu.menu()->isVisible());
    menu.menu()->hide();

    menu.action(QStringLiteral("actWndDown"))->trigger();
    drain();
    EXPECT_EQ(controllerOrder(), (std::vector<int>{2, 1}));
    menu.action(QStringLiteral("actWndLock"))->trigger();
    EXPECT_TRUE(w[1]->locked);
    // The shared action is connected just to the counter above, so one trigger must count once and
    // close nothing. A falling window count would mean the menu had added a close of its own.
    menu.action(QStringLiteral("actCloseWnd"))->trigger();
    EXPECT_EQ(ribbonCloses, 1);
    EXPECT_EQ(canvas().getWndCount(), 2);

    // Outside windows and on a canvas in channel mode the menu stays closed.
    EXPECT_FALSE(menu.rightClick(canvas(), nullptr, WndHitType::htScreen));
    canvas().setChannelMode(true);
    EXPECT_FALSE(menu.rightClick(canvas(), w[0], WndHitType::htClient));
    canvas().setChannelMode(false);
}

TEST_F(WindowActions, NumberedNewWindows) {
    acceptDialog();
    randomValue = 7;
    EXPECT_TRUE(ops->newWndNumbered(3));
    drain();
    WndObj* w = canvas().findWnd(3);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->channel, 3);
    // The random value shifts the default corner: 100 + 7 gives 107 on both axes, with a size of
    // 640 by 480.
    EXPECT_EQ(w->wndRect, Rect(107, 107, 107 + 640, 107 + 480));
    EXPECT_EQ(panels.selectedNodes, std::vector<int>{3});
    EXPECT_EQ(controllerOrder(), std::vector<int>{3});
    EXPECT_EQ(log->entries,
              QStringList{"WindowCreate|Group:0 WndId:3 Caption:DVI-3 Channel:3 SubChannel:0 "
                          "Left:107 Top:107 Width:640 Height:480"});

    // Window 3 exists: nothing, and the operator is told why. No input 6: nothing.
    // Cancelled: the window goes again.
    EXPECT_FALSE(ops->newWndNumbered(3));
    EXPECT_EQ(prompts.summary(), QStringList{u"I:" + wndIdTakenText(3)});
    EXPECT_FALSE(ops->newWndNumbered(6));
    dialogs->edit = nullptr;
    EXPECT_FALSE(ops->newWndNumbered(2));
    // A dialog that leaves no area sends nothing either.
    dialogs->edit = [](WindowPropertyValues& v) { v.width = 0; };
    EXPECT_FALSE(ops->newWndNumbered(2));
    drain();
    // An edition without wall controller has no windows per input channel.
    acceptDialog();
    rights.channelVersion = true;
    EXPECT_FALSE(ops->newWndNumbered(2));
    drain();
    EXPECT_EQ(canvasOrder(), std::vector<int>{3});
    EXPECT_EQ(controllerOrder(), std::vector<int>{3});
    // The log has not been cleared since window 3 was opened, so the single entry is that creation
    // and none of the refused attempts left a record.
    EXPECT_EQ(log->entries.size(), 1);
}

TEST_F(WindowActions, NumberedNewWindowTakesTheLastEntryOfItsChannel) {
    // Channel 5 is a decoder with its panes listed after the main entry.
    addEntry(channels(), {5, 0, SignalType::IP, 1}).defaultName = QStringLiteral("Dec-5");
    for (int sub = 1; sub <= 2; ++sub)
        addEntry(channels(), {5, sub, SignalType::IP, 1}).defaultName =
            QStringLiteral("Dec-5.%1").arg(sub);
    acceptDialog();
    randomValue = 0;
    EXPECT_TRUE(ops->newWndNumbered(5));
    drain();
    WndObj* w = canvas().findWnd(5);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->channel, 5);
    // Channel 5 has entries for sub channels 0, 1 and 2. The last one supplies sub channel and
    // caption, while the window id remains the channel number.
    EXPECT_EQ(w->subChannel, 2);
    EXPECT_EQ(w->caption, QStringLiteral("Dec-5.2"));
}

TEST_F(WindowActions, NewWindowFromTheSelectedInput) {
    dialogs->edit = [](WindowPropertyValues& v) {
        v.x = 50;
        v.y = 60;
    };
    SelectedChannelInfo sel;
    sel.channel = 2;
    sel.caption = QStringLiteral("DVI-2");
    sel.signalType = SignalType::DVI;
    panels.selection = sel;
    EXPECT_TRUE(ops->newWnd());
    drain();
    ASSERT_EQ(wallWindows().size(), 1u);
    // The dialog changed just the position, so the size is the offered 800 by 600: 50 + 800 = 850
    // and 60 + 600 = 660.
    EXPECT_EQ(wallWindows()[0].rect, Rect(50, 60, 850, 660));
    EXPECT_EQ(wallWindows()[0].channel, 2);
    EXPECT_EQ(log->entries,
              QStringList{"WindowCreate|Group:0 WndId:1 Caption:DVI-2 Channel:2 SubChannel:0 "
                          "Left:50 Top:60 Width:800 Height:600"});

    // A placeholder is no source; a normal user of the stricter editions makes no windows.
    sel.channel = 0;
    sel.placeholder = true;
    panels.selection = sel;
    EXPECT_FALSE(ops->newWnd());
    // The selection is made usable again before the rights are lowered, so the second refusal can
    // come only from the rights.
    panels.selection->channel = 2;
    panels.selection->placeholder = false;
    rights.userMode = 2;
    rights.orvaskUserPermit = true;
    EXPECT_FALSE(ops->newWnd());
    EXPECT_EQ(canvas().getWndCount(), 1);
    // The count stays at the one accepted window: both refusals come before the property dialog
    // would open.
    EXPECT_EQ(dialogs->edited.size(), 1u);
}

TEST_F(WindowActions, OutputChannelModeNeverGivesAChannelsIdTwice) {
    // Windows are numbered by their input channel: channel 2 already shows in window 2.
    openWindows({Rect(0, 0, 400, 300), Rect(400, 0, 800, 300)});
    info.outputChannelMode = 8;
    acceptDialog();
    SelectedChannelInfo sel;
    sel.channel = 2;
    sel.caption = QStringLiteral("DVI-2");
    sel.signalType = SignalType::DVI;
    panels.selection = sel;

    // "新建" and drawing are refused alike, with the reason.
    EXPECT_FALSE(ops->newWnd());
    // allow starts out true, so the refusal has to be written by wndCreating itself.
    bool allow = true;
    SignalType type = SignalType::NoType;
    QString caption;
    ops->wndCreating(&canvas(), 0, 0, allow, type, caption);
    EXPECT_FALSE(allow);
    EXPECT_EQ(prompts.summary(),
              (QStringList{u"I:" + wndIdTakenText(2), u"I:" + wndIdTakenText(2)}));
    drain();
    EXPECT_EQ(canvasOrder(), (std::vector<int>{1, 2}));
    EXPECT_TRUE(frames.isEmpty());

    // A channel without a window may still be drawn.
    panels.selection->channel = 3;
    // allow is still false from the refused call, so wndCreating must also set it to true and not
    // just leave it alone.
    ops->wndCreating(&canvas(), 0, 0, allow, type, caption);
    EXPECT_TRUE(allow);
}

TEST_F(WindowActions, PropertyDialogMovesTheWindow) {
    auto w = openWindows({Rect(0, 0, 400, 300), Rect(400, 0, 800, 300)});
    w[1]->channel = 1;  // shows the same input as window 1
    w[1]->wndType = SignalType::VGA;
    canvas().setSelected(w[0]);
    w[0]->wndType = SignalType::HDMI;
    dialogs->edit = [](WindowPropertyValues& v) {
        v.caption = QStringLiteral("主画面");
        v.x = 20;
        v.width = 600;
    };
    EXPECT_TRUE(ops->editWndProperties());
    drain();
    EXPECT_EQ(state().walls[0].findWindow(1)->rect, Rect(20, 0, 620, 300));
    // Window 2 was pointed at channel 1 and given another type above. Accepting the dialog for
    // window 1 carries its HDMI type over to the other window on that input.
    EXPECT_EQ(w[1]->wndType, SignalType::HDMI);
    EXPECT_EQ(log->entries,
              QStringList{"WindowMove|Group:0 WndId:1 Caption:主画面 Channel:1 SubChannel:0 "
                          "Left:20 Top:0 Width:600 Height:300"});

    // No area: the window keeps its place and nothing is sent.
    dialogs->edit = [](WindowPropertyValues& v) { v.height = -1; };
    EXPECT_FALSE(ops->editWndProperties());
    // The rectangle is the one from the first, accepted edit: left 20 plus width 600 gives right
    // 620, and the untouched height stays 300.
    EXPECT_EQ(w[0]->wndRect, Rect(20, 0, 620, 300));
    WallOpsOptions o;
    o.hideCombSetup = true;
    makeOps(o);
    dialogs->edit = [](WindowPropertyValues&) {};
    EXPECT_FALSE(ops->editWndProperties());
    // Two dialogs were opened, the accepted one and the one without area. With hideCombSetup the
    // call returns before a third.
    EXPECT_EQ(dialogs->edited.size(), 2u);
}

TEST_F(WindowActions, Locks) {
    auto w = openWindows({Rect(0, 0, 400, 300), Rect(400, 0, 800, 300), Rect(0, 300, 400, 600)});
    w[0]->wndGroup = 3;
    w[1]->wndGroup = 3;
    canvas().setSelected(w[0]);
    EXPECT_TRUE(ops->toggleWndLock());
    EXPECT_TRUE(w[0]->locked);
    EXPECT_TRUE(w[1]->locked);
    EXPECT_FALSE(w[2]->locked);
    // Locking the group of two makes one save, unlike closing a group. The canvas lock below is
    // counted in layoutSaves instead.
    EXPECT_EQ(scenes->saves, QStringList{"0/0"});
    EXPECT_TRUE(ops->toggleCanvasLock());
    EXPECT_TRUE(canvas().locked());
    EXPECT_EQ(layoutSaves, 1);
    canvas().setSelected(nullptr);
    EXPECT_FALSE(ops->toggleWndLock());
}

TEST_F(WindowActions, ScreenWindows) {
    const ChannelData* in1 = channels().findChannel(1, 0);
    const ChannelData* in2 = channels().findChannel(2, 0);
    // Screens count from 1: 0 and 5 are refused, while 4 is accepted below.
    EXPECT_FALSE(ops->showChannelOnScreen(in1, 0, false));
    EXPECT_FALSE(ops->showChannelOnScreen(in1, 5, false));
    EXPECT_FALSE(ops->showChannelOnScreen(nullptr, 1, false));
    EXPECT_TRUE(ops->showChannelOnScreen(in1, 2, false));
    EXPECT_TRUE(ops->showChannelOnScreen(in1, 4, false));
    drain();
    EXPECT_EQ(controllerOrder(), (std::vector<int>{1002, 1004}));
    // The window id is 1000 plus the screen number. Screen 2 is the upper right 800 by 600 part of
    // a 1600 by 1200 wall.
    EXPECT_EQ(state().walls[0].findWindow(1002)->rect, Rect(800, 0, 1600, 600));

    // Asking again for screen 2 moves and raises window 1002.
    log->entries.clear();
    // With the last argument true the window covers the whole wall instead of its screen. The id
    // still comes from the screen, so window 1002 is reused and logged as a move, with no close or
    // create.
    EXPECT_TRUE(ops->showChannelOnScreen(in2, 2, true));
    drain();
    EXPECT_EQ(canvas().getWndCount(), 2);
    EXPECT_EQ(controllerOrder(), (std::vector<int>{1004, 1002}));
    EXPECT_EQ(state().walls[0].findWindow(1002)->rect, Rect(0, 0, 1600, 1200));
    EXPECT_EQ(state().walls[0].findWindow(1002)->channel, 2);
    EXPECT_EQ(log->entries,
              QStringList{"WindowMove|Group:0 WndId:1002 Caption:DVI-2 Channel:2 SubChannel:0 "
                          "Left:0 Top:0 Width:1600 Height:1200"});
    EXPECT_EQ(canvas().findWnd(1002)->caption, QStringLiteral("DVI-2"));
}

TEST_F(WindowActions, ClosingByIdAndByInput) {
    auto w = openWindows({Rect(0, 0, 400, 300), Rect(400, 0, 800, 300)});
    EXPECT_FALSE(ops->deleteWndById(9));
    EXPECT_TRUE(ops->deleteWndById(2));
    // Closing an input's windows reaches every canvas.
    addWindow(1, 5, 1, Rect(0, 0, 400, 300));
    // This window differs from window 5 in id and in the trailing argument. Closing by the entry
    // for channel 1, sub channel 0 takes 5 and leaves this one, hence the count of 1 on canvas 1.
    addWindow(1, 6, 1, Rect(0, 0, 400, 300), 1);
    ops->closeChannelWindows(*channels().findChannel(1, 0));
    drain();
    EXPECT_EQ(canvas().getWndCount(), 0);
    EXPECT_EQ(canvas(1).getWndCount(), 1);
    EXPECT_TRUE(wallWindows().empty());
    EXPECT_EQ(log->entries,
              (QStringList{"WindowClose|Group:0 WndId:2", "WindowClose|Group:0 WndId:1",
                           "WindowClose|Group:0 WndId:5"}));
}

}  // namespace
}  // namespace vx::test
