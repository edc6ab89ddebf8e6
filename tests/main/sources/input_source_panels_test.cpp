/*
 * Drives the input source panels against a scripted controller link, with the fixture's prompts
 * answering in place of the operator. SetUp() fills a channel list and the hooks, a test adds its
 * own entries, hooks or ini text, and make() then hands everything to new panels and fills the
 * tree. From there a test selects an item, runs a command and compares tree, channel data, device
 * ini and recorded calls, which should agree. Time comes from a manual clock. Reads started by a
 * menu complete through the event loop, so the test that depends on them waits in readsDone()
 * before it looks at the result.
 */
#include "main/sources/input_source_panels.h"

#include "foundation/config/oem_config.h"
#include "foundation/device/controller_channel.h"
#include "foundation/ini/encrypt_ini_file.h"
#include "foundation/users/user_mgr.h"
#include "main/channels/channel_list.h"
#include "main/connection/controller_info.h"
#include "main/context/main_context.h"
#include "main/shell/nav_group_table.h"
#include "main/sources/controller_input_panel.h"
#include "main/sources/custom_source_panel.h"
#include "main/sources/input_images.h"
#include "main/sources/input_src_tree.h"
#include "main/sources/source_tree_view.h"
#include "main/sources/source_tree_widget.h"
#include "wall/wnd_mgr.h"

#include "foundation/device/manual_clock.h"
#include "main/channels/channel_fixtures.h"
#include "main/shell/main_window_fixture.h"

#include <gtest/gtest.h>
#include <QAction>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMenu>
#include <QSignalSpy>
#include <QTimer>

using namespace vx;
using vx::test::addEntry;
using ST = SignalType;

namespace {

// Size of one image set. An input's plain image index plus one set means signal present, plus two
// sets means signal missing; the presence test counts with it.
constexpr int kImages = InputImageList::kDesignedCount;

// A controller link that records queued frames and answers keyword waits from a script.
class FakeController : public ControllerChannel {
public:
    // Frames passed to queueCommand(), the way the status poll goes out; frames sent directly are
    // kept apart in sent.
    QList<QByteArray> queued;
    QHash<QByteArray, QByteArray> replies;  // keyword -> reply
    // Set by a test to make isBusy() report a link in use, which must hold back drags.
    bool busy = false;
    // Serves both as the link's clock and as hooks.clock, so a single advance() moves time for
    // everything that reads either.
    vx::test::ManualClock clock;

    // Accepts the frame but never produces a reply; a test plays the answer itself by calling
    // statusReply().
    int queueCommand(const QByteArray& frame, int) override {
        queued.append(frame);
        return 0;
    }
    bool commandsEnabled() const override { return true; }
    bool isBusy() const override { return busy; }
    bool offlineMode() const override { return false; }
    bool isDevMode() const override { return false; }
    bool isBrenholt() const override { return false; }
    bool isChannelVersion() const override { return false; }
    // Waiting succeeds at once even while busy is set, so a test with a busy link does not stall.
    bool waitIdle(int) override { return true; }
    void delay(int) override {}
    // Exclusive use is granted on every call and no state is kept about it.
    bool beginExclusive(bool, int) override { return true; }
    void endExclusive() override {}
    bool sendToController(const QByteArray& frame, bool, bool) override {
        sent.append(frame);
        return true;
    }
    QList<QByteArray> sent;
    // No controller lines ever come; a read says so at once.
    LineRead readLine(int, bool) override { return LineRead::nothingWithoutWaiting(); }
    // The keyword must match a key exactly. A keyword without an entry gives an empty array at
    // once, and the timeout is ignored.
    QByteArray waitReplyOf(QByteArrayView keyword, int) override {
        return replies.value(keyword.toByteArray());
    }
    void reportProgress(int) override {}
    const MonotonicClock& linkClock() const override { return clock; }
};

// Provides three shared entries: a VGA input on channel 1, an HDMI input on channel 2 with one
// crop, and a placeholder with channel 0 and no type. The panels do not exist until a test calls
// make(), so the helpers that go through panels must not be used before that.
class InputSourcePanelsTest : public vx::test::MainWindowFixture {
protected:
    void SetUp() override {
        MainWindowFixture::SetUp();
        context = std::make_unique<MainContext>();
        // The device data has to be open before data() is used, because data() dereferences it
        // without a check.
        context->openDeviceData();
        ChannelList& list = context->channels();
        // The addresses of the entries are kept while more entries are added, here and in single
        // tests, so the list must not move its entries when it grows.
        vga = &addEntry(list, {1, 0, ST::VGA, 1});
        hdmi = &addEntry(list, {2, 0, ST::HDMI, 1});
        slot = &addEntry(list, {0, 0, ST::NoType, 0});
        // This crop becomes subWins[0] of the HDMI input, which is why the tests expect crop
        // position 0 and ini keys containing ".0.".
        hdmi->addSubWin(QStringLiteral("Left"), Rect{0, 0, 960, 1080});
        list.cropsSupported = true;
        // Runs once the entries, the crop and the crop switch are in place; the decoder test
        // repeats it after adding an entry of its own.
        list.rebuildValidChannels();
        hooks.controller = &controller;
        hooks.clock = &controller.clock;
        // Keeps just the latest visibility reported for a group, so a test sees the final state
        // and not the number of calls.
        hooks.setGroupVisible = [this](const QString& g, bool v) { groups[g] = v; };
    }
    // The panels were built on a reference to the context, so they go first, then the context, and
    // the base fixture's teardown comes last.
    void TearDown() override {
        panels.reset();
        context.reset();
        MainWindowFixture::TearDown();
    }
    // Builds the panels from the hooks as they stand now and fills the tree from the channel list.
    // Entries and hooks a test needs from the start must be set before this call; a hook changed
    // afterwards is set through the panels' own hooks(), as the polling test does.
    InputSourcePanels& make() {
        panels = std::make_unique<InputSourcePanels>(*context, nullptr, nullptr, hooks);
        panels->channelsRebuilt();
        return *panels;
    }
    QTreeWidget& tvCin() { return *panels->controllerPanel().tvCin; }
    // The panels' controller reads are done and their completions ran (bounded wait).
    static bool readsDone(const InputSourcePanels& p) {
        // This is real elapsed time, not the manual clock, which stands still unless a test
        // advances it. The loop has to process events, because completions are delivered through
        // the event loop; each pass handles them for at most 10 ms, and after 30 s the wait gives
        // up with false instead of hanging the run.
        QElapsedTimer clock;
        clock.start();
        while (p.readingController()) {
            if (clock.elapsed() > 30000)
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        return true;
    }
    void select(const ChannelData* e) { panels->controllerPanel().tree().selectEntry(e); }
    EncryptIniFile& data() { return *context->deviceData(); }
    // Sets up the case in which renaming is refused: the edition's minUserPermit switch on and
    // user mode 2. The input link test gets its refusal with mode 1 and its permission with mode
    // 0.
    void restrictUser() {
        edition([](OEMConfig& e) { e.minUserPermit = true; });
        freeOEMConfig();
        userMgr().CurrentUserMode = 2;
    }

    // Declared before context and panels, so it is destroyed after them; the hooks hold its
    // address and that of its clock.
    FakeController controller;
    InputSourcePanels::Hooks hooks;
    std::unique_ptr<MainContext> context;
    std::unique_ptr<InputSourcePanels> panels;
    // Reading a group through operator[] inserts it as false when no visibility was reported for
    // it.
    std::map<QString, bool> groups;
    // These three point into the channel list of context and are usable only until TearDown()
    // resets it.
    ChannelData* vga = nullptr;
    ChannelData* hdmi = nullptr;
    ChannelData* slot = nullptr;
};

TEST_F(InputSourcePanelsTest, RenamingAChannelStoresACleanName) {
    InputSourcePanels& p = make();
    QSignalSpy saved(&p, &InputSourcePanels::namesSaved);
    select(vga);
    // The answer carries line breaks followed by text shaped like an ini section and key. Written
    // unchanged, it could turn into extra lines of the file, so the checks below look for a stray
    // InCard_9.9 key as well as for the line break.
    prompts.answerText(QStringLiteral("Desk\r\n[InCards]\r\nInCard_9.9=forged"));
    ASSERT_TRUE(p.renameIn(&tvCin()));
    ASSERT_EQ(prompts.textQuestions().size(), 1u);
    EXPECT_EQ(prompts.textQuestions()[0].caption, QStringLiteral("重命名"));
    EXPECT_EQ(prompts.textQuestions()[0].label, QStringLiteral("请输入新的名称:"));
    // The question is prefilled with the default name, since this input has no name of its own
    // yet.
    EXPECT_EQ(prompts.textQuestions()[0].text, QStringLiteral("in1.0"));

    const QString stored = data().readString(QStringLiteral("InCards"), vga->keyName);
    EXPECT_FALSE(stored.contains(u'\n'));
    EXPECT_TRUE(stored.startsWith(QStringLiteral("Desk")));
    EXPECT_FALSE(data().valueExists(QStringLiteral("InCards"), QStringLiteral("InCard_9.9")));
    // The tree must show the cleaned text that was stored, not the text that was typed.
    EXPECT_EQ(panels->controllerPanel().tree().itemOf(vga)->text(0), stored);
    EXPECT_EQ(saved.count(), 1);

    // The default name typed back stores no name; a cancelled question changes nothing.
    prompts.answerText(QStringLiteral("in1.0"));
    ASSERT_TRUE(p.renameIn(&tvCin()));
    // The fallback "?" would come back for a missing key, so an empty result shows that the key is
    // still there with an empty value.
    EXPECT_EQ(data().readString(QStringLiteral("InCards"), vga->keyName, QStringLiteral("?")),
              QString());
    prompts.answerText(std::nullopt);
    EXPECT_FALSE(p.renameIn(&tvCin()));
    // One signal for the first name and one for the return to the default; the cancelled question
    // adds none.
    EXPECT_EQ(saved.count(), 2);
}

TEST_F(InputSourcePanelsTest, RenamingACropStoresACleanCaption) {
    InputSourcePanels& p = make();
    // A crop has a tree item of its own, found through its address just as an input's item is.
    QTreeWidgetItem* cropItem = panels->controllerPanel().tree().itemOf(hdmi->subWins[0].get());
    ASSERT_NE(cropItem, nullptr);
    tvCin().setCurrentItem(cropItem);
    // The text is 129 characters long: 4 for "West", 1 line break, 24 for the key-like part and
    // 100 times x. It therefore tests both the removal of line breaks and the limit of 64.
    prompts.answerText(QStringLiteral("West\nInCard_2.1.SubWinCnt=999") + QString(100, u'x'));
    ASSERT_TRUE(p.renameIn(&tvCin()));
    const QString caption = hdmi->subWins[0]->caption;
    EXPECT_FALSE(caption.contains(u'\n'));
    EXPECT_LE(caption.size(), 64);
    EXPECT_EQ(cropItem->text(0), caption);
    EXPECT_EQ(
        data().readString(QStringLiteral("SubWin"), hdmi->keyName + QStringLiteral(".0.Caption")),
        caption);
    // The stored crop count must still be the real one, 1, and not the 999 contained in the typed
    // text.
    EXPECT_EQ(data().readInteger(QStringLiteral("SubWin"),
                                 hdmi->keyName + QStringLiteral(".SubWinCnt"), 0),
              1);
}

TEST_F(InputSourcePanelsTest, RestrictedUsersNeitherRenameNorGetTheMenu) {
    restrictUser();
    InputSourcePanels& p = make();
    select(vga);
    // An answer is ready, yet the list of questions must stay empty: the permission is checked
    // before anything is asked, and the error message is all that appears.
    prompts.answerText(QStringLiteral("Hacked"));
    EXPECT_FALSE(p.renameIn(&tvCin()));
    EXPECT_TRUE(prompts.textQuestions().empty());
    EXPECT_EQ(prompts.summary(),
              QStringList{QStringLiteral("E:你的权限不够，只有管理员才可以进行本项操作！")});
    EXPECT_EQ(vga->userName(), QString());
    EXPECT_EQ(p.prepareContextMenu(&tvCin()), nullptr);
    // A list that is not this panel's is left to its own panel.
    EXPECT_FALSE(p.renameIn(nullptr));
}

TEST_F(InputSourcePanelsTest, InputLinksAreForAdministratorsOnly) {
    QList<ChannelData*> offered;
    // Stands in for the link dialog. It notes which inputs it was offered, writes a link straight
    // into the second one and returns true, as if the operator had accepted.
    hooks.showInputMap = [&offered](const QList<ChannelData*>& inputs, const InputMapChoices&,
                                    QWidget*) {
        offered = inputs;
        inputs[1]->inMapDev = 1;
        inputs[1]->inMapPort = 6;
        return true;
    };
    InputSourcePanels& p = make();
    // With mode 1 the refusal must come before the dialog hook is called, so offered stays empty.
    userMgr().CurrentUserMode = 1;
    p.editInputLinks();
    EXPECT_TRUE(offered.isEmpty());
    EXPECT_EQ(prompts.summary(),
              QStringList{QStringLiteral("E:你的权限不够，只有管理员才可以进行本项操作！")});

    userMgr().CurrentUserMode = 0;
    p.editInputLinks();
    // The placeholder entry is not offered, which leaves the two real inputs in list order;
    // inputs[1] in the hook is therefore hdmi.
    EXPECT_EQ(offered, (QList<ChannelData*>{vga, hdmi}));
    EXPECT_TRUE(context->channels().matrixLinkMode);
    EXPECT_EQ(data().readInteger(QStringLiteral("InCards"),
                                 hdmi->keyName + QStringLiteral(".InMapDev"), 0),
              1);
    EXPECT_EQ(data().readInteger(QStringLiteral("InCards"),
                                 hdmi->keyName + QStringLiteral(".InMapPort"), 0),
              6);
    // The accepted link also changes the tree image: the index is 23 here, while the same input
    // without a link has 7 as its plain image in the presence test.
    EXPECT_EQ(panels->controllerPanel().tree().itemOf(hdmi)->data(0, source_role::kImage).toInt(),
              19 + 4);
}

TEST_F(InputSourcePanelsTest, DoubleClickNeverPutsAPlaceholderOnTheWall) {
    InputSourcePanels& p = make();
    QSignalSpy activated(&p, &InputSourcePanels::channelActivated);
    // The placeholder can be selected in the tree, but activating it must not emit the signal.
    select(slot);
    p.controllerPanel().activateSelection();
    EXPECT_EQ(activated.count(), 0);

    // Activating a crop reports the channel of the input it belongs to, 2, together with the
    // crop's position in that input, 0.
    tvCin().setCurrentItem(p.controllerPanel().tree().itemOf(hdmi->subWins[0].get()));
    p.controllerPanel().activateSelection();
    ASSERT_EQ(activated.count(), 1);
    const auto info = activated.at(0).at(0).value<SelectedChannelInfo>();
    EXPECT_EQ(info.channel, 2);
    EXPECT_EQ(info.cropPos, 0);
    EXPECT_EQ(info.signalType, ST::HDMI);
}

TEST_F(InputSourcePanelsTest, DraggedItemsDescribeTheirSource) {
    InputSourcePanels& p = make();
    ControllerInputPanel& c = p.controllerPanel();
    tvCin().setCurrentItem(c.tree().itemOf(hdmi->subWins[0].get()));
    std::optional<DropSourceInfo> info = p.describeDrag({c.tvCin, QStringLiteral("tvCin")});
    ASSERT_TRUE(info);
    // The caption joins the input's name and the crop's caption.
    EXPECT_EQ(info->caption, QStringLiteral("in2.0 - Left"));
    EXPECT_EQ(info->subWinIdx, 0);

    // A selection in the filtered copy is described through the full tree.
    c.filterChannelTree(QStringLiteral("in1"));
    ASSERT_EQ(c.tvCin2->topLevelItemCount(), 1);
    c.tvCin2->setCurrentItem(c.tvCin2->topLevelItem(0));
    info = p.describeDrag({c.tvCin2, QStringLiteral("tvCin2")});
    ASSERT_TRUE(info);
    EXPECT_EQ(info->channel, 1);
    // Describing the drag has a side effect: the full tree's current item moves to the same input,
    // so both lists agree on the selection.
    EXPECT_EQ(tvCin().currentItem(), c.tree().itemOf(vga));

    // Drags wait for an idle link; placeholders never drag.
    EXPECT_TRUE(c.dragNameFor(c.tvCin));
    controller.busy = true;
    EXPECT_FALSE(c.dragNameFor(c.tvCin));
    controller.busy = false;
    select(slot);
    EXPECT_FALSE(c.dragNameFor(c.tvCin));

    // An object that is none of the panels' lists yields no description.
    QObject stranger;
    EXPECT_FALSE(p.describeDrag({&stranger, QStringLiteral("x")}));
}

TEST_F(InputSourcePanelsTest, SignalPresenceDotsFollowRepliesAndFade) {
    InputSourcePanels& p = make();
    p.setControllerFacts({2, false, 2, {2}});
    p.statusTick();
    EXPECT_EQ(controller.queued, QList<QByteArray>{QByteArray("<RIS2,0>")});
    // Presence is read from the highest bit down: 0x80 is 1000 0000, so the first bit, channel 1,
    // is set and the second, channel 2, is clear. The explicit length 1 makes this one raw byte.
    p.statusReply(7, QByteArray("\x80", 1));  // channel 1 present, channel 2 missing
    const auto image = [this](const ChannelData* e) {
        return panels->controllerPanel().tree().itemOf(e)->data(0, source_role::kImage).toInt();
    };
    // The plain images are 4 for the VGA input and 7 for the HDMI input; one set is added for
    // present and two for missing.
    EXPECT_EQ(image(vga), 4 + kImages);
    EXPECT_EQ(image(hdmi), 7 + 2 * kImages);

    // "RIS2,OK" keeps the dots; no reply for more than 17.5 s clears them.
    p.statusReply(0, QByteArray());
    EXPECT_EQ(image(vga), 4 + kImages);
    // 17,501 ms is just past the 17.5 s limit. The next tick then does two things: it clears the
    // dots and sends another poll.
    controller.clock.advance(17'501);
    p.statusTick();
    // The poll carries the 7 that came with the data reply; the later reply with 0 and no data did
    // not replace it.
    EXPECT_EQ(controller.queued.last(), QByteArray("<RIS2,7>"));
    EXPECT_EQ(image(vga), 4);
    EXPECT_EQ(vga->signalStatus, 0);

    // The operator's switch stops the polling.
    hooks.statusPollingOn = [] { return false; };
    // The panels already exist, so the switch is set in their own hooks as well.
    p.hooks().statusPollingOn = hooks.statusPollingOn;
    p.statusTick();
    // Still the two frames from the first two ticks; the third tick queued nothing.
    EXPECT_EQ(controller.queued.size(), 2);
}

TEST_F(InputSourcePanelsTest, PresenceFlagsStartOverAtEveryConnection) {
    InputSourcePanels& p = make();
    // A controller without decoder or screen-capture inputs, after one that had them.
    struct Case {
        bool decoderStart;  // the edition's local-play switch
    };
    for (const Case c : {Case{false}, Case{true}}) {
        // Both flags start as true in each round, as if left over from an earlier controller, so a
        // rebuild that merely kept them would fail the false case.
        context->channels().decoderInputsPresent = true;
        context->channels().vncInputsPresent = true;
        ControllerInfo info;
        info.deviceKind = 2;
        info.cards.types = {1, 0};
        info.cardCount = 2;
        info.decoderInputsPresent = c.decoderStart;
        info.sceneFormat2 = false;
        // Emptied for each round so that the scan below sees only the frames of this rebuild.
        controller.sent.clear();
        p.rebuildInputChannels(info, false);
        EXPECT_EQ(context->channels().decoderInputsPresent, c.decoderStart);
        EXPECT_FALSE(context->channels().vncInputsPresent);
        // The scene format came with the connection: no probe of its own.
        for (const QByteArray& f : controller.sent)
            EXPECT_FALSE(f.toUpper().startsWith("<CAL2")) << f.constData();
    }
}

TEST_F(InputSourcePanelsTest, ContextMenuOffersAndUnavailableCommands) {
    // The scripted answer for the logo switch; the 1 makes the logo item appear checked.
    controller.replies.insert("rpis", "rpis,1");
    InputSourcePanels& p = make();
    p.setControllerFacts({2, true, 0, {}});
    select(hdmi);
    // The menu is only prepared and returned, not opened, so the test can inspect it without
    // blocking in a popup.
    QMenu* menu = p.prepareContextMenu(&tvCin());
    ASSERT_EQ(menu, p.propertyMenu());
    // The logo switch is read on a worker; the open menu shows it when it comes.
    ASSERT_TRUE(readsDone(p));
    EXPECT_TRUE(p.menuAction(QStringLiteral("actRename"))->isVisible());
    EXPECT_TRUE(p.menuAction(QStringLiteral("actAddSubWin"))->isVisible());
    EXPECT_FALSE(p.menuAction(QStringLiteral("actDelSubWin"))->isVisible());
    EXPECT_FALSE(p.menuAction(QStringLiteral("actVGAAuto"))->isVisible());
    EXPECT_TRUE(p.menuAction(QStringLiteral("actShowFlagChl"))->isVisible());
    EXPECT_TRUE(p.menuAction(QStringLiteral("actShowFlagChl"))->isChecked());
    EXPECT_TRUE(p.menuAction(QStringLiteral("btnEDIDModify"))->isVisible());
    EXPECT_FALSE(p.menuAction(QStringLiteral("bsiDecoderMode"))->isVisible());

    // Commands of other features say so until those features attach to them.
    p.menuAction(QStringLiteral("actAddSubWin"))->trigger();
    ASSERT_EQ(prompts.shown().size(), 1u);
    EXPECT_EQ(prompts.shown()[0].kind, PromptKind::Information);
    int added = 0;
    // Once a handler is attached, triggering the same action runs it, and the counter goes to 1.
    p.setMenuHandler(QStringLiteral("actAddSubWin"), [&added] { ++added; });
    p.menuAction(QStringLiteral("actAddSubWin"))->trigger();
    EXPECT_EQ(added, 1);

    // The logo read failing hides both logo items.
    controller.replies.insert("rpis", "ERR");
    // The selection is now a crop instead of an input, which is why the delete command becomes
    // visible below.
    tvCin().setCurrentItem(p.controllerPanel().tree().itemOf(hdmi->subWins[0].get()));
    p.prepareContextMenu(&tvCin());
    ASSERT_TRUE(readsDone(p));
    EXPECT_FALSE(p.menuAction(QStringLiteral("actShowFlagChl"))->isVisible());
    EXPECT_TRUE(p.menuAction(QStringLiteral("actDelSubWin"))->isVisible());
}

// The menu of a network decoder opens at once with the mode the input has stored; the card's
// answer comes later. Taking it rebuilds the tree, and the menu's commands act on the
// selection, so it must still be the input the operator clicked; the open menu shows the mode.
TEST_F(InputSourcePanelsTest, DecoderModeReadForTheMenuKeepsTheClickedInputSelected) {
    ChannelData* decoder = &addEntry(context->channels(), {3, 0, ST::DECODERII, 1});
    context->channels().rebuildValidChannels();
    int applied = 0;
    std::function<void(std::optional<WndMode>)> answer;
    // Keeps the callback instead of calling it, so the test decides when the card answers, and the
    // state before the answer can be checked.
    hooks.readDecoderWorkMode = [&answer](const ChannelData&,
                                          std::function<void(std::optional<WndMode>)> later) {
        answer = std::move(later);
    };
    // Applying the mode rebuilds the panels, as a changed decoder would. The hook reaches them
    // through the fixture's pointer, so it can run only after make().
    hooks.applyDecoderWorkMode = [this, &applied](ChannelData& e, WndMode mode) {
        ++applied;
        e.setDecoderMode(mode);
        panels->channelsRebuilt();
    };
    InputSourcePanels& p = make();
    select(decoder);
    ASSERT_EQ(p.prepareContextMenu(&tvCin()), p.propertyMenu());
    // Preparing the menu applies nothing by itself; the check mark comes from the mode the entry
    // already holds.
    EXPECT_EQ(applied, 0);
    EXPECT_TRUE(p.menuAction(QStringLiteral("btnDecoderModeSingle"))->isChecked());
    ASSERT_TRUE(answer);
    // The late answer runs the apply hook and with it the tree rebuild. Afterwards the selection
    // must still be channel 3 and the open menu must show the new mode.
    answer(WndMode::wmSub4);
    EXPECT_EQ(applied, 1);
    const std::optional<SelectedChannelInfo> sel = p.selectedChannelInfo();
    ASSERT_TRUE(sel);
    EXPECT_EQ(sel->channel, 3);
    EXPECT_EQ(p.selectedChannel(), decoder);
    EXPECT_TRUE(p.menuAction(QStringLiteral("btnDecoderModeDOne"))->isChecked());
    EXPECT_FALSE(p.menuAction(QStringLiteral("btnDecoderModeSingle"))->isChecked());
    // No answer changes nothing.
    ASSERT_EQ(p.prepareContextMenu(&tvCin()), p.propertyMenu());
    // Preparing the menu again stored a fresh callback. An empty answer must not reach the apply
    // hook, so the count stays at 1.
    answer(std::nullopt);
    EXPECT_EQ(applied, 1);
}

// The input menu's commands act on the input the menu was offered for, in either list.
TEST_F(InputSourcePanelsTest, MenuCommandsActOnTheInputOfTheListTheMenuOpenedOver) {
    // Count gives the number of children, and each child is a section named after its parent plus
    // a backslash and its index. Here the top level has an empty group and a leaf for channel 2,
    // which is hdmi. The text has to be loaded before loadInputSources() reads it.
    data().loadFromStream(
        QByteArray("[InputSrc]\r\nUseInputSrc=1\r\nCount=2\r\n"
                   "[InputSrc\\0]\r\nClassName=TInputGroup\r\nCaption=Hall\r\nCount=0\r\n"
                   "[InputSrc\\1]\r\nClassName=TInputController\r\nChannel=2\r\n"));
    InputSourcePanels& p = make();
    p.loadInputSources();
    p.updateSourcePanels();
    CustomSourcePanel& c = p.customPanel();
    ASSERT_EQ(c.tvInputSrc->topLevelItemCount(), 2);
    // From here the two lists have different inputs selected, vga and later hdmi, so each check
    // shows which list was consulted.
    select(vga);

    // Nothing opened a menu yet: the custom list is in use, its selection counts.
    c.tvInputSrc->setCurrentItem(c.tvInputSrc->topLevelItem(1));
    EXPECT_EQ(p.selectedChannel(), hdmi);
    // Over the controller-input list: its input, whatever the custom list has selected.
    ASSERT_EQ(p.prepareContextMenu(&tvCin()), p.propertyMenu());
    EXPECT_EQ(p.selectedChannel(), vga);
    // Over the custom list's controller leaf: that leaf's input.
    ASSERT_EQ(p.prepareContextMenu(c.tvInputSrc), p.propertyMenu());
    EXPECT_EQ(p.selectedChannel(), hdmi);
    // A group of the custom list is no input.
    c.tvInputSrc->setCurrentItem(c.tvInputSrc->topLevelItem(0));
    EXPECT_EQ(p.selectedChannel(), nullptr);
}

TEST_F(InputSourcePanelsTest, CustomListLoadsShowsAndRenamesGroups) {
    // This tree is one level deeper than in the menu test: the group holds a leaf for channel 2,
    // and a second leaf for channel 1 follows at the top level.
    data().loadFromStream(
        QByteArray("[InputSrc]\r\nUseInputSrc=1\r\nCount=2\r\n"
                   "[InputSrc\\0]\r\nClassName=TInputGroup\r\nCaption=Hall\r\n"
                   "Count=1\r\n"
                   "[InputSrc\\0\\0]\r\nClassName=TInputController\r\n"
                   "Channel=2\r\n"
                   "[InputSrc\\1]\r\nClassName=TInputController\r\n"
                   "Channel=1\r\n"));
    InputSourcePanels& p = make();
    p.loadInputSources();
    EXPECT_TRUE(p.customTreeInUse());
    p.updateSourcePanels();
    // With the custom list in use its navigation group is shown and the controller group hidden;
    // the end of the test checks the reverse.
    EXPECT_TRUE(groups[nav_group::kInputSrc]);
    EXPECT_FALSE(groups[nav_group::kControl]);
    CustomSourcePanel& c = p.customPanel();
    ASSERT_EQ(c.tvInputSrc->topLevelItemCount(), 2);

    // A controller leaf drags as its channel.
    c.tvInputSrc->setCurrentItem(c.tvInputSrc->topLevelItem(1));
    std::optional<DropSourceInfo> info = p.describeDrag({c.tvInputSrc, QString()});
    ASSERT_TRUE(info);
    EXPECT_EQ(info->channel, 1);
    EXPECT_EQ(p.prepareContextMenu(c.tvInputSrc), p.propertyMenu());

    // Groups: renamed with a clean caption and stored at once.
    c.tvInputSrc->setCurrentItem(c.tvInputSrc->topLevelItem(0));
    EXPECT_FALSE(c.dragNameFor(c.tvInputSrc));
    EXPECT_EQ(p.prepareContextMenu(c.tvInputSrc), p.renameMenu());
    prompts.answerText(QStringLiteral("Main\r\nhall"));
    ASSERT_TRUE(p.renameIn(c.tvInputSrc));
    // The carriage return and the line feed each become one space, hence the two spaces between
    // the words.
    EXPECT_EQ(c.tvInputSrc->topLevelItem(0)->text(0), QStringLiteral("Main  hall"));
    EXPECT_EQ(data().readString(QStringLiteral("InputSrc\\0"), QStringLiteral("Caption")),
              QStringLiteral("Main  hall"));

    // An empty list counts as not in use even when switched on.
    c.clearViews();
    c.root().clear();
    EXPECT_FALSE(p.customTreeInUse());
    p.updateSourcePanels();
    EXPECT_FALSE(groups[nav_group::kInputSrc]);
    EXPECT_TRUE(groups[nav_group::kControl]);
}

TEST_F(InputSourcePanelsTest, FollowsTheSelectedWallWindow) {
    WndMgr canvas;
    context->setCanvas(0, &canvas);
    std::vector<ChannelData*> switched;
    hooks.switchMatrixForChannel = [&switched](ChannelData& e) { switched.push_back(&e); };
    InputSourcePanels& p = make();
    select(vga);
    WndObj* wnd = canvas.addWnd();
    wnd->channel = 2;
    wnd->wndType = ST::HDMI;
    canvas.setSelected(wnd);
    // A changed selection first starts a timer. The test calls followWallSelection() itself rather
    // than waiting for the timeout, and that call must also stop the timer.
    p.wallSelectionChanged();
    EXPECT_TRUE(p.selectionTimer()->isActive());
    p.followWallSelection();
    EXPECT_FALSE(p.selectionTimer()->isActive());
    EXPECT_EQ(p.controllerPanel().currentSelection().entry, hdmi);
    // Exactly one switch, for the window's input; selecting vga in the tree earlier did not call
    // the hook.
    EXPECT_EQ(switched, std::vector<ChannelData*>{hdmi});
    // The canvas is a local object while context lives until TearDown(), so the pointer is
    // withdrawn before the canvas is destroyed.
    context->setCanvas(0, nullptr);
}

TEST_F(InputSourcePanelsTest, CameraPanelsFollowTheSelectedWindowsInput) {
    ChannelList& list = context->channels();
    ChannelData& camera = addEntry(list, {5, 0, ST::DECODER2, -1});
    // This ID is the key of the decoder source inserted below; the match ties the input to that
    // source.
    camera.inMapIDStr[0] = QStringLiteral("gb-1");
    ChannelData& recorder = addEntry(list, {6, 0, ST::HDMI, 2});
    recorder.inMapDev = 2;
    recorder.inMapStrmMediaServer = 0;
    vx::test::FakeWall wall;
    vx::test::FakeMatrices matrices;
    vx::test::FakeDecoderSources decoders;
    decoders.sources.insert(QStringLiteral("gb-1"), {QStringLiteral("gb-1"), 0, {}, 12});
    vx::test::FakeMeetingSources meetings;
    vx::test::FakeClients clients;
    // The search is built anew on each call from the list and the fakes. They are captured by
    // reference, so the hook may run only while the test body does.
    hooks.freeInputSearch = [&]() -> std::optional<FreeInputSearch> {
        return FreeInputSearch(list, wall, matrices, decoders, meetings, clients, {});
    };
    CameraPanels shown;
    int changes = 0;
    // Reports the present state to the panels, so they can tell a needed change from one already
    // made; changes counts the calls of the setter.
    hooks.cameraPanels = [&shown] { return shown; };
    hooks.setCameraPanels = [&](const CameraPanels& c) {
        shown = c;
        ++changes;
    };
    WndMgr canvas;
    context->setCanvas(0, &canvas);
    InputSourcePanels& p = make();
    // Adds a new window each time, so the selection changes even when the channel is the same as
    // before.
    const auto selectWindowOf = [&](int channel) {
        WndObj* wnd = canvas.addWnd();
        wnd->channel = std::uint8_t(channel);
        canvas.setSelected(wnd);
        p.wallSelectionChanged();
    };

    selectWindowOf(5);  // a camera of the GB28181 platform
    EXPECT_EQ(shown, (CameraPanels{true, false}));
    selectWindowOf(5);  // shown already: nothing changes
    EXPECT_EQ(changes, 1);
    selectWindowOf(6);  // fed by a stream media server: playback too
    // The first panel is already open, so the state is left as it is and the second one is not
    // raised. Only after shown is reset below does the same input bring up both.
    EXPECT_EQ(shown, (CameraPanels{true, false}));
    shown = {};
    selectWindowOf(6);
    EXPECT_EQ(shown, (CameraPanels{true, true}));
    selectWindowOf(1);  // a plain input hides both
    EXPECT_EQ(shown, (CameraPanels{false, false}));
    canvas.setSelected(nullptr);  // no window: the panels stay
    // Both flags are set directly, bypassing the setter, so that hiding either panel for an empty
    // selection would show up in the check.
    shown = {true, true};
    p.wallSelectionChanged();
    EXPECT_EQ(shown, (CameraPanels{true, true}));
    // As with the other canvas test, the local canvas is withdrawn before it goes out of scope.
    context->setCanvas(0, nullptr);
}

}  // namespace
