// The custom source list's leaves on drawn windows and double clicks, screen windows for
// decoder sources, the matrix input bookkeeping, window colours and split-window lookups.

#include "foundation/ini/encrypt_ini_file.h"
#include "main/oplog/comm_log_channel.h"
#include "wall/wall_colors.h"
#include "wall_ops_fixture.h"

#include <QPointingDevice>
#include <QTest>

namespace vx::test {
namespace {

// Fixture with two VGA inputs on channels 1 and 2, a decoder input on 5, a VNC input on 7 and one
// decoder source, cam-1. These numbers return in the expectations: a window showing cam-1 must
// carry channel 5, and one showing a screen-capture client channel 7.
class CustomSources : public WallOpsTest {
protected:
    void SetUp() override {
        // The base goes first so that the entries below are added to its finished setup.
        WallOpsTest::SetUp();
        addEntry(channels(), {1, 0, SignalType::VGA, 1}).defaultName = QStringLiteral("VGA-1");
        addEntry(channels(), {2, 0, SignalType::VGA, 2}).defaultName = QStringLiteral("VGA-2");
        addEntry(channels(), {5, 0, SignalType::DECODER2, 1}).defaultName = QStringLiteral("DEC-1");
        addEntry(channels(), {7, 0, SignalType::VNC, 1}).defaultName = QStringLiteral("VNC-1");
        decoders->sources.insert(QStringLiteral("cam-1"),
                                 {QStringLiteral("cam-1"), 0, QStringLiteral("大门"), -1});
        // The receiver is the context object of the connection, so the lambda, which uses this, is
        // cut off when the fixture goes. Each record is stored as kind|data, which lets the tests
        // filter by kind.
        QObject::connect(&commLogChannel(), &CommLogChannel::recorded, &receiver,
                         [this](const CommLogInfo& i) { commLines << i.kind + u'|' + i.data; });
    }
    // Runs the Qt events still posted after the drain, so that results delivered through the event
    // loop have arrived before anything is compared.
    void settle() {
        drain();
        QCoreApplication::processEvents();
    }
    // Makes the panels report one leaf of the custom list as the current source. The leaf and its
    // description are set together because they speak of the same source. A matrix leaf is
    // described as stMatrix and any other kind as stDecSource, screen-capture clients included.
    void useLeaf(CustomSourceLeaf::Kind kind, int channel, const QString& id = {},
                 ComType matrix = ComType::ctCtrl, SignalType type = SignalType::DECODER) {
        panels.custom = true;
        CustomSourceLeaf leaf;
        leaf.kind = kind;
        leaf.channel = channel;
        leaf.idStr = id;
        leaf.matrix = matrix;
        panels.leaf = leaf;
        // Starts from a fresh description so that nothing from an earlier call in the same test
        // stays behind.
        panels.leafDescription = DropSourceInfo();
        panels.leafDescription.srcType = kind == CustomSourceLeaf::Kind::Matrix
                                             ? DropSourceType::stMatrix
                                             : DropSourceType::stDecSource;
        panels.leafDescription.type = type;
    }

    QStringList commLines;
    // Declared after commLines and therefore destroyed before it: the connection ends while the
    // list still exists.
    QObject receiver;
};

// Each leaf needs an input to show its source on, and the window must end up with that input's
// channel. Matrix input 4, for example, is routed to 1 and the window carries channel 1. An
// unknown source or an offline client must cause no switching call and leave no window.
TEST_F(CustomSources, DrawnWindowForLeavesThatNeedAnInput) {
    struct Case {
        const char* name;
        CustomSourceLeaf::Kind kind;
        int channel;
        const char* id;
        ComType matrix;
        bool online;
        // The expected switching calls; an empty list means the source was turned down before
        // anything was switched.
        QStringList calls;
        int windowChannel;  // 0: discarded
    };
    const Case cases[] = {
        {"decoder source",
         CustomSourceLeaf::Kind::DecSource,
         0,
         "cam-1",
         ComType::ctCtrl,
         true,
         {"dec cam-1 on 5.0"},
         5},
        {"unknown decoder source",
         CustomSourceLeaf::Kind::DecSource,
         0,
         "cam-9",
         ComType::ctCtrl,
         true,
         {},
         0},
        {"matrix input",
         CustomSourceLeaf::Kind::Matrix,
         4,
         "",
         ComType::ctMatrixVga,
         true,
         {"route 1 4->1"},
         1},
        {"screen-capture client",
         CustomSourceLeaf::Kind::VNC,
         0,
         "pc-1",
         ComType::ctCtrl,
         true,
         {"vnc pc-1 on 7.0"},
         7},
        {"offline screen-capture client",
         CustomSourceLeaf::Kind::VNC,
         0,
         "pc-1",
         ComType::ctCtrl,
         false,
         {},
         0},
    };
    for (const Case& c : cases) {
        switching->calls.clear();
        // The client is listed in every row, so the offline row fails because of its state and not
        // because pc-1 is unknown.
        switching->clients = {
            vncClient(QStringLiteral("pc-1"), QStringLiteral("值班机"), c.online)};
        useLeaf(c.kind, c.channel, QString::fromLatin1(c.id), c.matrix);
        draw(QPoint(100, 100), QPoint(500, 400));
        settle();
        EXPECT_EQ(switching->calls, c.calls) << c.name;
        // A discarded window must be gone on both sides, from the canvas as well as from the
        // controller.
        if (c.windowChannel == 0) {
            EXPECT_EQ(canvas().getWndCount(), 0) << c.name;
            EXPECT_TRUE(wallWindows().empty()) << c.name;
        } else {
            ASSERT_EQ(wallWindows().size(), 1u) << c.name;
            EXPECT_EQ(wallWindows()[0].channel, c.windowChannel) << c.name;
            EXPECT_EQ(canvas().getWnd(0)->channel, c.windowChannel) << c.name;
        }
        // Each row starts with an empty wall, so index 0 is that row's own window.
        ops->closeAllWindows(0);
        settle();
    }
    // The list covers all rows: cam-1 leaves the single line and the unknown cam-9 leaves none.
    EXPECT_EQ(commLines.filter(QStringLiteral("FindFreeInputForDecSource|")),
              QStringList{"FindFreeInputForDecSource|Channel=5 SubChannel=0"});
}

// A drawn window whose source a card switches answers later: the drawing returns at once, the
// controller hears of the window only once the card took the source, and a refused source
// takes the drawn window away again.
TEST_F(CustomSources, DrawnWindowWaitsForACardThatAnswersLater) {
    struct Case {
        const char* name;
        CustomSourceLeaf::Kind kind;
        const char* id;
        bool taken;
        int windowChannel;  // 0: discarded
    };
    const Case cases[] = {
        {"decoder source taken", CustomSourceLeaf::Kind::DecSource, "cam-1", true, 5},
        {"decoder source refused", CustomSourceLeaf::Kind::DecSource, "cam-1", false, 0},
        {"screen-capture client taken", CustomSourceLeaf::Kind::VNC, "pc-1", true, 7},
        {"screen-capture client refused", CustomSourceLeaf::Kind::VNC, "pc-1", false, 0},
    };
    // From here on a switching request stays in pending until answer() is called.
    switching->answerLater = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        switching->calls.clear();
        switching->clients = {vncClient(QStringLiteral("pc-1"), QStringLiteral("值班机"), true)};
        useLeaf(c.kind, 0, QString::fromLatin1(c.id));
        draw(QPoint(100, 100), QPoint(500, 400));
        // Settling must not bring the answer. It gives a command sent too early the chance to
        // reach the controller and be noticed below.
        settle();
        // The card has not answered: the drawn window waits, the controller heard nothing.
        ASSERT_EQ(switching->pending.size(), 1u);
        // The canvas is one step ahead here: it has the window while the controller has none.
        EXPECT_EQ(canvas().getWndCount(), 1);
        EXPECT_TRUE(wallWindows().empty());
        // True lets the window go on to the controller, false removes it. The answered request
        // must also leave pending, since the next row expects exactly one again.
        switching->answer(c.taken);
        settle();
        if (c.windowChannel == 0) {
            EXPECT_EQ(canvas().getWndCount(), 0);
            EXPECT_TRUE(wallWindows().empty());
        } else {
            ASSERT_EQ(wallWindows().size(), 1u);
            EXPECT_EQ(wallWindows()[0].channel, c.windowChannel);
            EXPECT_EQ(canvas().getWnd(0)->channel, c.windowChannel);
        }
        ops->closeAllWindows(0);
        settle();
    }
}

TEST_F(CustomSources, DoubleClickedLeafSwitchesTheSelectedWindow) {
    ops->openWindow(1, 5, 0, 0, 0, 800, 600);
    settle();
    // Drops the records of opening the window, so the count below belongs to the switch alone.
    log->entries.clear();
    useLeaf(CustomSourceLeaf::Kind::DecSource, 0, QStringLiteral("cam-1"));
    // The selected window is the target: it keeps its number and takes the new source.
    canvas().setSelected(canvas().findWnd(1));
    EXPECT_TRUE(ops->drops().doWndCreateOrSwitch(0, nullptr, true));
    settle();
    EXPECT_EQ(switching->calls, QStringList{"dec cam-1 on 5.0"});
    EXPECT_EQ(commLines.filter(QStringLiteral("DoWndCreateOrSwitch|")),
              QStringList{"DoWndCreateOrSwitch|Channel=5 SubChannel=0"});
    // A new source in an existing window is logged as WindowMove, not as WindowCreate.
    EXPECT_EQ(log->entries.size(), 1);
    EXPECT_TRUE(log->entries[0].startsWith(QStringLiteral("WindowMove|Group:0 WndId:1 ")));

    // A matrix leaf without a window or cell switches the matrix panel's target only.
    canvas().setSelected(nullptr);
    useLeaf(CustomSourceLeaf::Kind::Matrix, 4, {}, ComType::ctMatrixVga);
    // False says that no window was created or switched, even though the matrix target did change.
    EXPECT_FALSE(ops->drops().doWndCreateOrSwitch(0, nullptr, true));
    EXPECT_EQ(switching->calls.last(), QStringLiteral("target 1 4"));
}

TEST_F(CustomSources, DecoderSourceOnAScreen) {
    DecSourceInfo cam = *decoders->findSource(QStringLiteral("cam-1"));
    // Stays unset until the callback runs, which keeps "not answered yet" apart from "failed".
    std::optional<bool> shown;
    ops->showDecSourceOnScreen(cam, 3, false, [&shown](bool ok) { shown = ok; });
    // qWaitFor runs the event loop and returns as soon as the callback has come; 60 seconds is
    // just the upper limit. The assertion guards the dereference that follows.
    ASSERT_TRUE(QTest::qWaitFor([&shown] { return shown.has_value(); }, 60000));
    EXPECT_TRUE(*shown);
    settle();
    EXPECT_EQ(switching->calls, QStringList{"dec cam-1 on 5.0"});
    ASSERT_EQ(wallWindows().size(), 1u);
    // Screen 3 gives window number 1003.
    EXPECT_EQ(wallWindows()[0].id, 1003);
    EXPECT_EQ(wallWindows()[0].channel, 5);
    // Rect holds edges, not sizes: this is an area of 800 by 600 that starts at (0, 600).
    EXPECT_EQ(wallWindows()[0].rect, Rect(0, 600, 800, 1200));

    switching->succeed = false;
    // Without the reset the next wait would end at once on the first call's result.
    shown.reset();
    ops->showDecSourceOnScreen(cam, 1, false, [&shown](bool ok) { shown = ok; });
    ASSERT_TRUE(QTest::qWaitFor([&shown] { return shown.has_value(); }, 60000));
    EXPECT_FALSE(*shown);
    settle();
    // The failed call adds no window, and the one on screen 3 stays.
    EXPECT_EQ(wallWindows().size(), 1u);
}

TEST_F(CustomSources, MatrixSwitchUpdatesTheInputsOnItsPort) {
    // Matrix inputs count from 1, so input 3 is the third name, PC3.
    matrices->names[ComType::ctMatrixVga] = {QStringLiteral("PC1"), QStringLiteral("PC2"),
                                             QStringLiteral("PC3")};
    context->openDeviceData();
    ops->openWindow(1, 1, 0, 0, 0, 800, 600);
    WndObj* w = canvas().findWnd(1);
    EXPECT_EQ(w->caption, QStringLiteral("VGA-1"));

    // The arguments are the matrix kind, the input and the port: input 3 now feeds port 1.
    ops->updateMatrixChannelInput(ComType::ctMatrixVga, 3, 1);
    EXPECT_EQ(channels().findChannel(1, 0)->inMapInput, 3);
    EXPECT_EQ(channels().findChannel(2, 0)->inMapInput, 0);
    // The caption of a window that is already open follows the switch.
    EXPECT_EQ(w->caption, QStringLiteral("VGA-1(PC3)"));
    const QString key = channels().findChannel(1, 0)->keyName + QStringLiteral(".InMapInput");
    // The new input is also stored in the device data. The default of 0 differs from 3, so a
    // missing key would fail here.
    EXPECT_EQ(context->deviceData()->readInteger(QStringLiteral("InCards"), key, 0), 3);

    // Another kind's switch, or a port no input is wired to, changes nothing.
    ops->updateMatrixChannelInput(ComType::ctMatrixDVI, 2, 1);
    ops->updateMatrixChannelInput(ComType::ctMatrixVga, 2, 9);
    EXPECT_EQ(channels().findChannel(1, 0)->inMapInput, 3);

    // With configured links only a linked input on that port counts.
    channels().matrixLinkMode = true;
    ChannelData& in2 = *channels().findChannel(2, 0);
    // The switch to port 9 found no input above; with this link the same call reaches channel 2.
    in2.inMapDev = 1;
    in2.inMapPort = 9;
    ops->updateMatrixChannelInput(ComType::ctMatrixVga, 2, 9);
    EXPECT_EQ(in2.inMapInput, 2);
    EXPECT_EQ(channels().findChannel(1, 0)->inMapInput, 3);
}

TEST_F(CustomSources, WindowColoursAndSplitWindows) {
    WndObj* w = addWindow(0, 1, 1, Rect(0, 0, 800, 600));
    w->wndType = SignalType::VGA;
    w->color = 0x123456;
    bool allow = true;
    // Without the wndTypeColor option, painting leaves the window's own colour as it is.
    ops->wndPaint(&canvas(), *w, allow);
    EXPECT_EQ(w->color, TColor(0x123456));
    WallOpsOptions o;
    o.wndTypeColor = true;
    o.showWndInfo = false;
    // The operations are made again with the new options, while the window added before stays on
    // its canvas and w is still used below.
    makeOps(o);
    EXPECT_FALSE(canvas(3).showWndInfo());
    ops->wndPaint(&canvas(), *w, allow);
    EXPECT_EQ(w->color, hslToColor(0.15, 0.6, 0.65));
    // Painting may change the colour but must leave the permission flag set.
    EXPECT_TRUE(allow);

    // An ordinary window does not count, even though it shows channel 1.
    EXPECT_FALSE(ops->isChannelInMultiWnd(1, 2));
    w->mode = WndMode::wmSub4;
    // Once split into four, the window holds sub-channel 2 of channel 1. Sub-channel 0 and other
    // channels are still not found in it.
    EXPECT_TRUE(ops->isChannelInMultiWnd(1, 2));
    EXPECT_FALSE(ops->isChannelInMultiWnd(1, 0));
    EXPECT_FALSE(ops->isChannelInMultiWnd(2, 1));
}

}  // namespace
}  // namespace vx::test
