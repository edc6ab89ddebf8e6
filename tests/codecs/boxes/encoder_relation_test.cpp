#include "box_fixture.h"
#include "codecs/window_turns.h"
#include "codecs/boxes/box_settings_dlg.h"
#include "codecs/boxes/encoder_relation_form.h"
#include "codecs/boxes/stream_dialogs.h"
#include "controller_emulator/fault_plan.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QTreeWidget>

namespace vx::codecs::test {
namespace {

TEST(EncoderOutputs, OddPositionsWithTheEncoderCodeAreOutputs) {
    // 60 at positions 1 and 5; the one at position 4 (even) is the second half of a card.
    const QList<EncoderOutput> outs = encoderOutputs({60, 0, 21, 60, 60, 0});
    ASSERT_EQ(outs.size(), 2);
    EXPECT_EQ(outs[0].number, 1);
    EXPECT_EQ(outs[0].channel, 1);
    EXPECT_EQ(outs[1].number, 2);
    EXPECT_EQ(outs[1].channel, 9);
    EXPECT_TRUE(encoderOutputs({}).isEmpty());
    EXPECT_EQ(encoderOutputCaption(2), QStringLiteral("Encoder 输出 2"));
}

TEST(EncoderOutputs, TypelessGroundAndDecoderPanesCannotFeedAnEncoder) {
    const struct {
        int signal, subChannel, channel;
        bool feeds;
    } cases[] = {
        {4, 0, 3, true},    // HDMI
        {10, 0, 5, true},   // a DECODER2 input itself
        {10, 1, 5, false},  // one of its panes
        {14, 2, 5, false},  {31, 1, 5, false}, {32, 1, 5, false},
        {26, 3, 7, true},   // a CVBS16 sub-input is a real input
        {0, 0, 3, false},   // no type
        {6, 0, 3, false},   // ground
        {4, 0, 0, false},   // placeholder
    };
    for (const auto& c : cases) {
        RelationInput in;
        in.signal = c.signal;
        in.subChannel = c.subChannel;
        in.channel = c.channel;
        EXPECT_EQ(mayFeedEncoder(in), c.feeds) << c.signal << "/" << c.subChannel;
    }
}

// The form against the controller emulator (encoder outputs at channels 1 and 9, the cards'
// codec messages passed on to the codec emulator) and the codec emulator.
class EncoderRelationTest : public BoxDialogTest {
protected:
    void SetUp() override {
        BoxDialogTest::SetUp();
        bridge = std::make_unique<ControllerBridge>(emu());
        ASSERT_TRUE(bridge->started);
        QString error;
        ASSERT_TRUE(emu::addEncoderOutput(controller(), QStringLiteral("1"), &error));
        ASSERT_TRUE(emu::addEncoderOutput(controller(), QStringLiteral("9"), &error));
        ASSERT_FALSE(emu::addEncoderOutput(controller(), QStringLiteral("3"), &error));
    }

    emu::ControllerState& controller() { return bridge->emulator->state(); }

    static QList<RelationInput> inputs() {
        return {{1, 0, 1, QStringLiteral("VGA-1"), {}},
                {3, 0, 4, QStringLiteral("HDMI-1"), {QStringLiteral("left half")}},
                {5, 0, 10, QStringLiteral("DEC-1"), {}},
                {5, 1, 10, QStringLiteral("DEC-1 pane 1"), {}}};
    }

    std::unique_ptr<EncoderRelationForm> form(bool useHttp = true) {
        EncoderRelationOptions o;
        o.useHttp = useHttp;
        o.env = env();
        o.env.passThrough = bridge->link.get();
        o.hooks.exec = [this](QDialog& d) {
            opened << d.objectName();
            return onDialog ? onDialog(d) : int(QDialog::Rejected);
        };
        auto f = std::make_unique<EncoderRelationForm>(*bridge->magr, inputs(), std::move(o));
        f->loadOutputs();
        settle(*f);
        return f;
    }

    // Lets the window's thread run until the form's exchanges are done.
    static void settle(const EncoderRelationForm& f) {
        EXPECT_TRUE(QTest::qWaitFor([&f] { return !f.busy(); }, 20000));
    }

    QList<QByteArray> framesSince(qsizetype from) const {
        return bridge->emulator->receivedFrames().mid(from);
    }

    QStringList opened;
    std::function<int(QDialog&)> onDialog;
};

TEST_F(EncoderRelationTest, RoutesShowAndClearTheInputsOfAnOutput) {
    auto f = form();
    ASSERT_EQ(f->DecTreeList->topLevelItemCount(), 2);
    EXPECT_EQ(f->DecTreeList->topLevelItem(1)->text(0), QStringLiteral("Encoder 输出 2"));
    EXPECT_EQ(f->buttons[2]->text(), QStringLiteral("3"));

    // HDMI onto button 3 of the second output (channel 9): encoder channel 11.
    f->showOutput(1);
    settle(*f);
    const qsizetype sent = bridge->emulator->receivedFrames().size();
    f->routeInput(2, 1);
    settle(*f);
    EXPECT_EQ(framesSince(sent), (QList<QByteArray>{"WECI,11,0,3,0,0,0"}));
    EXPECT_EQ(controller().encoderInputs[11], (std::array<int, 5>{0, 3, 0, 0, 0}));
    EXPECT_EQ(f->buttons[2]->text(), QStringLiteral("HDMI-1"));
    // A crop node routes the input it belongs to; a double-click goes to the selected button.
    QTreeWidgetItem* crop = f->tvCin->topLevelItem(1)->child(0);
    ASSERT_NE(crop, nullptr);
    f->selectButton(0);
    f->routeToSelected(f->inputIndexOf(crop));
    settle(*f);
    EXPECT_EQ(controller().encoderInputs[9][1], 3);

    // What the channels carry is read back when the output is shown again.
    f->showOutput(0);
    settle(*f);
    EXPECT_EQ(f->buttons[2]->text(), QStringLiteral("3"));
    f->showOutput(1);
    settle(*f);
    EXPECT_EQ(f->buttons[0]->text(), QStringLiteral("HDMI-1"));
    EXPECT_EQ(f->buttons[2]->text(), QStringLiteral("HDMI-1"));

    // A decoder pane is not offered for dragging and is not routed.
    QTreeWidgetItem* pane = f->tvCin->topLevelItem(2)->child(0);
    ASSERT_NE(pane, nullptr);
    EXPECT_FALSE(pane->flags() & Qt::ItemIsDragEnabled);
    EXPECT_TRUE(f->tvCin->topLevelItem(1)->flags() & Qt::ItemIsDragEnabled);
    const qsizetype beforePane = bridge->emulator->receivedFrames().size();
    f->routeInput(1, 3);
    settle(*f);
    EXPECT_TRUE(framesSince(beforePane).isEmpty());

    // Clearing one channel, then the whole first output (channels 1 to 4 in one frame).
    f->selectButton(2);
    f->clearCurrent();
    settle(*f);
    EXPECT_EQ(controller().encoderInputs[11][1], 0);
    EXPECT_EQ(f->buttons[2]->text(), QString());
    f->showOutput(0);
    settle(*f);
    const qsizetype beforeClear = bridge->emulator->receivedFrames().size();
    f->clearAll();
    settle(*f);
    EXPECT_EQ(framesSince(beforeClear),
              (QList<QByteArray>{"WECI,1,0,0,0,0,0,2,0,0,0,0,0,3,0,0,0,0,0,4,0,0,0,0,0"}));
    EXPECT_TRUE(shown.isEmpty()) << shown.join(u'|').toStdString();
}

TEST_F(EncoderRelationTest, RefusedOrUnansweredRoutingKeepsTheCaptionAndSaysSo) {
    auto f = form();
    const struct {
        emu::FaultRule rule;
        QString message;
    } cases[] = {
        {emu::FaultRule::refused(), QStringLiteral("操作失败！")},
        {emu::FaultRule::silent(), QStringLiteral("操作失败！控制器忙或没有应答.")},
    };
    for (const auto& c : cases) {
        shown.clear();
        bridge->emulator->faults().setFor(QStringLiteral("WECI"), c.rule);
        f->routeInput(0, 0);
        settle(*f);
        EXPECT_EQ(f->buttons[0]->text(), QStringLiteral("1"));
        EXPECT_EQ(shown, QStringList{c.message});
    }
    EXPECT_FALSE(f->busy());
}

TEST_F(EncoderRelationTest, WithoutAnswerOrEncoderCardNothingIsRouted) {
    controller().encoderOutputs.clear();
    auto f = form();
    EXPECT_EQ(f->DecTreeList->topLevelItemCount(), 0);
    EXPECT_FALSE(f->acceptsDrops());
    const qsizetype sent = bridge->emulator->receivedFrames().size();
    f->routeInput(0, 1);
    settle(*f);
    f->clearAll();
    settle(*f);
    f->openVideo();
    settle(*f);
    EXPECT_TRUE(framesSince(sent).isEmpty());
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_TRUE(shown.isEmpty());

    bridge->emulator->faults().setFor(QStringLiteral("rcn6"), emu::FaultRule::silent());
    auto g = form();
    EXPECT_EQ(g->DecTreeList->topLevelItemCount(), 0);
    EXPECT_EQ(shown, QStringList{QStringLiteral("读取编码卡列表失败,控制器没有应答.")});
}

TEST_F(EncoderRelationTest, MulticastOfTheSelectedChannelReachesTheCard) {
    auto f = form();
    // No channel chosen: the multicast item has nothing to act on.
    f->openMulticast();
    settle(*f);
    EXPECT_TRUE(opened.isEmpty());

    onDialog = [this](QDialog& d) {
        auto& m = dynamic_cast<MultiCastDlg&>(d);
        QSignalSpy loaded(&m, &MultiCastDlg::loaded);
        m.load(0);
        EXPECT_TRUE(loaded.wait(3000));
        EXPECT_EQ(m.mskedt_ip->text(), QStringLiteral("239.0.0.2"));
        m.cbb_Enable->setChecked(true);
        m.mskedt_ip->setText(QStringLiteral("239.1.2.3"));
        m.edt_port->setText(QStringLiteral("6100"));
        QSignalSpy sent(&m, &MultiCastDlg::sent);
        m.send();
        EXPECT_TRUE(sent.wait(3000));
        return m.result();
    };
    // Over HTTP: the card's address is asked through the controller (channel 1 is codec A).
    f->selectButton(1);
    f->openMulticast();
    settle(*f);
    ASSERT_EQ(opened, QStringList{QStringLiteral("MultiCastAddrDlg")});
    const QJsonObject stored = emu().state(kCodecA).multiCast.at({2, 0});
    EXPECT_EQ(stored.value(QStringLiteral("MultiCastAddr")).toString(), QStringLiteral("239.1.2.3"));
    EXPECT_EQ(stored.value(QStringLiteral("Port")).toInt(), 6100);
    EXPECT_EQ(stored.value(QStringLiteral("Enable")).toInt(), 1);

    // Through the controller: the channel's own slot (1 + 1 = 2, codec B) on port 2.
    auto g = form(false);
    g->selectButton(1);
    g->openMulticast();
    settle(*g);
    EXPECT_EQ(emu().state(kCodecB).multiCast.at({2, 0}).value(QStringLiteral("Port")).toInt(), 6100);
}

TEST_F(EncoderRelationTest, SettingsDialogsOpenForTheCardOrSayItsAddressIsMissing) {
    auto f = form();
    QStringList titles;
    onDialog = [&titles](QDialog& d) {
        titles << d.windowTitle();
        return int(QDialog::Rejected);
    };
    f->selectButton(3);
    f->openVideo();
    settle(*f);
    f->openOsd();
    settle(*f);
    f->openNetwork();
    settle(*f);
    EXPECT_EQ(opened, (QStringList{QStringLiteral("VideoParamDlg"), QStringLiteral("VideoOSDParamDlg"),
                                   QStringLiteral("EncDecParamDlg")}));
    ASSERT_EQ(titles.size(), 3);
    EXPECT_TRUE(titles[0].endsWith(QStringLiteral("[127.0.0.21]"))) << titles[0].toStdString();
    EXPECT_TRUE(shown.isEmpty());

    // The second output (channel 9, no input card in that slot) is reached through its own
    // channel.
    f->showOutput(1);
    settle(*f);
    titles.clear();
    f->openVideo();
    settle(*f);
    ASSERT_EQ(titles.size(), 1);
    EXPECT_TRUE(titles[0].endsWith(QStringLiteral("[127.0.0.29]"))) << titles[0].toStdString();

    // Its card answers with an error: no address, no dialog.
    codecemu::CodecFaults broken;
    broken.errorCode = 1200;
    emu().setFaults(QStringLiteral("127.0.0.29"), broken);
    opened.clear();
    f->openVideo();
    settle(*f);
    f->openNetwork();
    settle(*f);
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_EQ(shown, (QStringList{QStringLiteral("获取IP失败!"), QStringLiteral("获取IP失败!")}));
    // Without an account dialog the item says so.
    shown.clear();
    f->openUsers();
    settle(*f);
    EXPECT_EQ(shown.size(), 1);
}

TEST_F(EncoderRelationTest, TheWindowNeverWaitsForTheControllerAndResultsApplyAsBefore) {
    const int waits = bridge->magr->ownerThreadWaits();
    WindowTurns turns;
    auto f = form();
    ASSERT_EQ(f->DecTreeList->topLevelItemCount(), 2);
    f->showOutput(1);
    settle(*f);
    const qsizetype sent = bridge->emulator->receivedFrames().size();
    f->routeInput(3, 0);
    // Busy while the route runs: lists and buttons grey, the status line says why.
    EXPECT_TRUE(f->busy());
    EXPECT_FALSE(f->buttons[0]->isEnabled());
    EXPECT_FALSE(f->lblBusy->text().isEmpty());
    settle(*f);
    EXPECT_EQ(framesSince(sent), (QList<QByteArray>{"WECI,12,0,1,0,0,0"}));
    EXPECT_EQ(f->buttons[3]->text(), QStringLiteral("VGA-1"));
    EXPECT_TRUE(f->buttons[0]->isEnabled());
    EXPECT_TRUE(f->lblBusy->text().isEmpty());
    // The card's address through the controller, then its dialog.
    f->selectButton(0);
    f->showOutput(0);
    settle(*f);
    f->openVideo();
    settle(*f);
    EXPECT_EQ(opened, QStringList{QStringLiteral("VideoParamDlg")});
    EXPECT_EQ(bridge->magr->ownerThreadWaits(), waits) << "the window's thread waited";
    EXPECT_GT(turns.ticks, 0);
    EXPECT_TRUE(shown.isEmpty()) << shown.join(u'|').toStdString();
}

TEST_F(EncoderRelationTest, ASilentControllerLeavesTheWindowTurningAndClosingEndsTheRead) {
    // Every read the form makes, against a controller that never answers: the card list on
    // opening, the channels of an output, the card's address for a menu.
    struct Case {
        const char* what;
        const char* silentWord;
        std::function<void(EncoderRelationForm&)> start;
    };
    const Case cases[] = {
        {"card list", "rcn6", [](EncoderRelationForm& f) { f.loadOutputs(); }},
        {"channels", "RECI", [](EncoderRelationForm& f) { f.showOutput(1); }},
        {"card address", "TMSG", [](EncoderRelationForm& f) { f.openNetwork(); }},
    };
    for (const Case& c : cases) {
        bridge->emulator->faults().clear();
        shown.clear();
        opened.clear();
        auto f = form();
        ASSERT_EQ(f->DecTreeList->topLevelItemCount(), 2) << c.what;
        bridge->emulator->faults().setFor(QString::fromLatin1(c.silentWord),
                                          emu::FaultRule::silent());
        const int waits = bridge->magr->ownerThreadWaits();
        const qsizetype sent = bridge->emulator->receivedFrames().size();
        WindowTurns turns;
        const int ownLevel = QThread::currentThread()->loopLevel();
        c.start(*f);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return bridge->emulator->receivedFrames().size() > sent; }, 10000))
            << c.what;
        turns.reset();
        ASSERT_TRUE(QTest::qWaitFor([&] { return turns.ticks >= 20; }, 20000)) << c.what;
        EXPECT_LE(turns.deepest, ownLevel) << c.what << ": a local loop ran inside a handler";
        EXPECT_TRUE(f->busy()) << c.what;
        EXPECT_EQ(bridge->magr->ownerThreadWaits(), waits) << c.what;

        // Closing mid-read: the link comes back and nothing of the read reaches the form.
        f->reject();
        EXPECT_FALSE(f->busy()) << c.what;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return !bridge->magr->exclusive() && bridge->magr->pendingWaits() == 0; },
            10000))
            << c.what;
        QTest::qWait(100);
        EXPECT_TRUE(shown.isEmpty()) << c.what << ": " << shown.join(u'|').toStdString();
        EXPECT_TRUE(opened.isEmpty()) << c.what;
        f.reset();
        EXPECT_EQ(bridge->magr->ownerThreadWaits(), waits) << c.what;
    }
}

}  // namespace
}  // namespace vx::codecs::test
