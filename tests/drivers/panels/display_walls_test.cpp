#include "drivers/panels/action_protocols.h"
#include "drivers/panels/display_walls.h"
#include "drivers/panels/large_runtime.h"
#include "drivers/panels/large_scr_registry.h"
#include "drivers/panels/wall_automation.h"
#include "foundation/app/data_root.h"
#include "foundation/config/oem_config.h"
#include "foundation/config/time_schedule_config.h"
#include "foundation/delphi/date_time.h"
#include "foundation/device/controller_net_link.h"
#include "foundation/device/device_magr.h"
#include "foundation/device/link_settings.h"
#include "foundation/device/manual_clock.h"
#include "foundation/ini/encrypt_ini_file.h"
#include "foundation/ini/ini_file.h"
#include "foundation/settings/device_paths.h"
#include "foundation/ui/prompt.h"

#include "recording_wall_fixture.h"
#include "testsupport/free_port.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QUdpSocket>

#include <optional>

using namespace vx;

namespace {

class DisplayWallsTest : public test::PanelTest {
protected:
    void SetUp() override {
        test::PanelTest::SetUp();
        for (int g = 0; g < 4; ++g)
            test::setUpKorvanePanels(*getLargeConfig(0, g));
        setLargeControlFactory([this](int kind, int group) -> std::unique_ptr<LargeControl> {
            LargeRuntime::Options o;
            o.relayBasePort = 0;
            o.now = [] { return QDateTime(QDate(2026, 3, 2), QTime(10, 0)); };
            if (gapClock)
                o.clock = gapClock.get();
            o.deviceSend = [this, kind, group](const QByteArray& b, ComType) {
                if (!linkUp)
                    return false;
                sent << QStringLiteral("%1/%2 %3").arg(kind).arg(group).arg(test::hex(b));
                return true;
            };
            return std::make_unique<LargeRuntime>(kind, group, o);
        });
        previous = setPromptService(
            std::make_shared<FunctionPromptService>([this](const PromptRequest& r) {
                asked << r.text;
                return answer;
            }));
        env.groupValid = [this](int g) { return validGroups.contains(g); };
        env.geometry = [](int kind, int) {
            return DisplayWalls::Geometry{2, 2, 1920, 1080, kind == 0};
        };
    }
    void TearDown() override {
        setPromptService(previous);
        setLargeControlFactory({});
        test::PanelTest::TearDown();
    }

    QStringList sent;
    QStringList asked;
    // The command gap's clock of the walls made after it is set (none: the steady clock).
    std::unique_ptr<test::ManualClock> gapClock;
    PromptButton answer = PromptButton::Yes;
    bool linkUp = true;  // the walls' link takes their commands
    std::shared_ptr<PromptService> previous;
    QList<int> validGroups{0};
    DisplayWalls::Environment env;
};

TEST_F(DisplayWallsTest, TheFirstInvalidGroupEndsWallCreation) {
    validGroups = {0, 1, 3};
    DisplayWalls walls(env);
    walls.createAll();
    EXPECT_NE(walls.control(0, 0), nullptr);
    EXPECT_NE(walls.control(4, 1), nullptr);
    EXPECT_EQ(walls.control(0, 1)->rows(), 2);
    // Group 2 is not valid: neither it nor group 3 gets walls.
    for (int kind = 0; kind < DisplayWalls::kKinds; ++kind) {
        EXPECT_EQ(walls.control(kind, 2), nullptr) << kind;
        EXPECT_EQ(walls.control(kind, 3), nullptr) << kind;
    }
    // The side walls are switched off in the layout: no protocol.
    EXPECT_EQ(walls.control(1, 0)->protocol(), nullptr);
    EXPECT_NE(walls.control(0, 1)->protocol(), nullptr);
    EXPECT_EQ(walls.current(1, 0), walls.control(1, 0));
}

TEST_F(DisplayWallsTest, WithoutWallSupportTheCustomCommandsPowerTheWall) {
    OEMConfig& edition = getOEMConfig();
    const bool supported = edition.supportLargeScr;
    edition.supportLargeScr = false;
    getLargeConfig(0, 0)->openCloseDelay = true;
    getLargeConfig(0, 0)->openCloseDelaySeconds = 5;
    QStringList countdowns;
    env.countdown = [&countdowns](bool open, int seconds) {
        countdowns << QStringLiteral("%1 %2").arg(open ? "on" : "off").arg(seconds);
    };
    DisplayWalls walls(env);  // the edition creates no runtimes
    QStringList ran;
    walls.setCustomCommandRunner([&ran](const QString& name, std::function<void(bool)> ended) {
        ran << name;
        if (name != u"On")
            return false;  // the installation has no "Off" command
        ended(true);
        return true;
    });
    answer = PromptButton::No;
    EXPECT_FALSE(walls.openCloseAll(0, true, 0, false));
    EXPECT_TRUE(ran.isEmpty());
    EXPECT_EQ(asked, QStringList{"确定要打开所有屏幕吗？"});
    answer = PromptButton::Yes;
    EXPECT_TRUE(walls.openCloseAll(0, true, 0, false));
    EXPECT_EQ(ran, QStringList{"On"});
    EXPECT_EQ(countdowns, QStringList{"on 5"});
    // The timer's silent power off: no question, no countdown; nothing went out.
    EXPECT_FALSE(walls.openCloseAll(0, false, 0, true));
    EXPECT_EQ(ran, (QStringList{"On", "Off"}));
    EXPECT_EQ(asked.size(), 2);
    EXPECT_EQ(countdowns.size(), 1);
    EXPECT_TRUE(sent.isEmpty());
    edition.supportLargeScr = supported;
}

// The communications monitor's typed frames reach the wall of the link kind, unchanged.
TEST_F(DisplayWallsTest, MonitorFramesGoToTheWallOfTheirLinkKind) {
    validGroups = {0, 1, 2};
    DisplayWalls walls(env);
    walls.createAll();
    const QByteArray frame("\xA1\xB2", 2);
    const struct {
        ComType kind;
        std::optional<int> result;
        const char* sent;  // nullptr: nothing goes out
    } cases[] = {
        {ComType::ctLargeScr, 1, "0/0 A1 B2"},
        {ComType::ctLargeScr3, 1, "0/2 A1 B2"},
        {ComType::ctLargeLeft, 0, nullptr},             // switched off in the layout: no protocol
        {ComType::ctLargeScr4, std::nullopt, nullptr},  // group 3 is not valid: no runtime
        {ComType::ctMatrixVga, std::nullopt, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(toIndex(c.kind));
        sent.clear();
        EXPECT_EQ(walls.sendMonitorFrame(c.kind, frame), c.result);
        EXPECT_EQ(sent, c.sent ? QStringList{QString::fromLatin1(c.sent)} : QStringList());
    }
}

TEST_F(DisplayWallsTest, WholeWallPowerAsksFirst) {
    DisplayWalls walls(env);
    walls.createAll();
    answer = PromptButton::No;
    EXPECT_FALSE(walls.openCloseAll(0, true, 0, false));
    EXPECT_TRUE(sent.isEmpty());
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0],
              QStringLiteral("确定要打开所有屏幕吗？\r\n如果只要操作部分屏幕，请在直通模式下选中这些屏幕，再使用右键菜单。"));

    answer = PromptButton::Yes;
    EXPECT_TRUE(walls.openCloseAll(0, true, 0, false));
    EXPECT_EQ(sent, QStringList{"0/0 EC B1 00 01 01 01 00 00 00 00 B4"});
    EXPECT_TRUE(walls.control(0, 0)->readCellInfo(2, 2).isOn);

    // Silent (timer, remote control): no question.
    asked.clear();
    EXPECT_TRUE(walls.openCloseAll(0, false, 0, true));
    EXPECT_TRUE(asked.isEmpty());
    // A wall that cannot do it refuses without sending.
    sent.clear();
    EXPECT_FALSE(walls.openCloseAll(2, true, 0, true));
    EXPECT_TRUE(sent.isEmpty());
}

TEST_F(DisplayWallsTest, LampQuestionDefaultsToNoAndSkippedCellsAreShown) {
    getLargeConfig(0, 0)->factory = QStringLiteral("OrvaskORB1100");
    getLargeConfig(0, 0)->allowChangeLamp = true;
    DisplayWalls walls(env);
    walls.createAll();
    LargeControl& c = *walls.control(0, 0);
    answer = PromptButton::No;
    EXPECT_FALSE(walls.switchCellLamps(c, Rect(1, 1, 1, 1), 3));
    EXPECT_TRUE(sent.isEmpty());
    answer = PromptButton::Yes;
    // The panels are off: the operation runs and ends by listing them.
    EXPECT_TRUE(walls.switchCellLamps(c, Rect(1, 1, 2, 1), 3));
    ASSERT_TRUE(test::pumpUntil([&] { return !c.isBusy(); }));
    EXPECT_EQ(asked.last(), DisplayWalls::screenOffText(QStringLiteral("1,2")));
    EXPECT_EQ(DisplayWalls::screenOffText(QStringLiteral("1,2")),
              QStringLiteral("屏幕 [1,2] 处于关机或散热状态，操作未生效。"));
}

// However a panel operation ends (carried out, or its panels not reached), the progress bar
// is left empty when it ends: a full bar stays behind for nothing.
TEST_F(DisplayWallsTest, TheProgressIsEmptyOnceAnOperationEndsHoweverItEnded) {
    QList<int> progress;
    env.progress = [&progress](int percent) { progress << percent; };
    DisplayWalls walls(env);
    walls.createAll();
    LargeControl& c = *walls.control(0, 0);
    const struct {
        const char* what;
        std::function<bool()> start;
    } operations[] = {
        {"whole wall power", [&] { return walls.openCloseAll(0, true, 0, true); }},
        {"cell power", [&] { return walls.openCloseCells(c, Rect(1, 1, 2, 1), false); }},
        {"cell input",
         [&] { return walls.switchChannel(c, Rect(1, 1, 2, 2), int(LargeChannel::lcDVI), false); }},
    };
    for (const bool up : {true, false}) {
        for (const auto& op : operations) {
            SCOPED_TRACE(std::string(op.what) + (up ? ", carried out" : ", link down"));
            linkUp = up;
            progress.clear();
            ASSERT_TRUE(op.start());
            ASSERT_TRUE(test::pumpUntil([&] { return !c.isBusy(); }));
            ASSERT_FALSE(progress.isEmpty());
            EXPECT_EQ(progress.last(), 0) << progress.size();
        }
    }
}

// Panels whose link does not take the commands are told as not answering, not as off or
// cooling down; panels skipped because they are off are told as such, each in its line.
TEST_F(DisplayWallsTest, PanelsThatDidNotAnswerAreToldApartFromPanelsThatAreOff) {
    getLargeConfig(0, 0)->factory = QStringLiteral("OrvaskORB1100");
    getLargeConfig(0, 0)->allowChangeLamp = true;
    DisplayWalls walls(env);
    walls.createAll();
    LargeControl& c = *walls.control(0, 0);
    linkUp = false;
    ASSERT_TRUE(walls.openCloseAll(0, true, 0, false));
    ASSERT_TRUE(test::pumpUntil([&] { return !c.isBusy(); }));
    EXPECT_EQ(asked.last(), QStringLiteral("屏幕 [1,2,3,4] 没有应答，操作未生效。"));
    EXPECT_FALSE(c.readCellInfo(1, 1).isOn);

    LargeCellInfo on = c.readCellInfo(1, 1);
    on.isOn = true;
    c.writeCellInfo(1, 1, on);
    ASSERT_TRUE(walls.switchCellLamps(c, Rect(1, 1, 2, 1), 3));
    ASSERT_TRUE(test::pumpUntil([&] { return !c.isBusy(); }));
    EXPECT_EQ(asked.last(), QStringLiteral("屏幕 [2] 处于关机或散热状态，操作未生效。\r\n"
                                           "屏幕 [1] 没有应答，操作未生效。"));
}

// A timed power-off that went out to an HTTP wall and got no answer in time may still take
// effect: it is told so, not as failed, and when the wall answers the cells show off, the
// answer is told as a notice (never a box: it comes at any time) and the wall is painted again.
TEST_F(DisplayWallsTest, APowerOffTheWallAnswersLateIsToldAndShownWhenItAnswers) {
    test::HeldHttpWall wall;
    LargeConfig* cfg = getLargeConfig(0, 0);
    cfg->factory = QStringLiteral("BARCO");
    cfg->connMode = ConnMode::cmTCP;
    cfg->remoteIP = QStringLiteral("127.0.0.1");
    cfg->remotePort = wall.port();
    int repaints = 0;
    env.repaint = [&repaints](int) { ++repaints; };
    QStringList notices;
    env.notice = [&notices](const QString& text) { notices << text; };
    DisplayWalls walls(env);
    walls.createAll();
    auto* runtime = dynamic_cast<LargeRuntime*>(walls.control(0, 0));
    ASSERT_NE(runtime, nullptr);
    auto* barco = dynamic_cast<BarcoLargeScr*>(runtime->protocolObject());
    ASSERT_NE(barco, nullptr);
    barco->timeoutMs = 300;
    for (int row = 1; row <= 2; ++row)
        for (int col = 1; col <= 2; ++col) {
            LargeCellInfo on = runtime->readCellInfo(row, col);
            on.isOn = true;
            runtime->writeCellInfo(row, col, on);
        }

    ASSERT_TRUE(walls.openCloseAll(0, false, 0, false));
    ASSERT_TRUE(test::pumpUntil([&] { return !runtime->isBusy(); }, 10000));
    EXPECT_EQ(asked.last(), DisplayWalls::unconfirmedText(QStringLiteral("1,2,3,4")));
    EXPECT_EQ(asked.last(), QStringLiteral("屏幕 [1,2,3,4] 没有应答：命令已发出，操作可能仍会生效；"
                                           "屏幕应答后显示其状态。"));
    EXPECT_TRUE(runtime->readCellInfo(1, 1).isOn);

    const int repaintsBefore = repaints;
    const qsizetype boxesBefore = asked.size();
    wall.answerAll("{\"result\":\"ok\"}");
    ASSERT_TRUE(test::pumpUntil([&] { return !notices.isEmpty(); }, 10000));
    EXPECT_EQ(notices, QStringList{DisplayWalls::lateAnswerText(QStringLiteral("1,2,3,4"))});
    EXPECT_EQ(asked.size(), boxesBefore);
    EXPECT_FALSE(runtime->readCellInfo(1, 1).isOn);
    EXPECT_FALSE(runtime->readCellInfo(2, 2).isOn);
    EXPECT_GT(repaints, repaintsBefore);
}

// Whole-wall power asked for without the operator (a timer, the remote service, the web page)
// asks nothing and opens no box, but how the panels took it is still told at the console (a
// notice on the status line that does not stop anyone, logged) and its end gives the caller
// the panels' answer: done, recorded as only sent for panels that never answer (shown apart,
// also after the wall's runtime is made again), not answered, or not reached. Without a
// notice at hand the outcome is logged, still without a box.
TEST_F(DisplayWallsTest, WholeWallPowerWithoutTheOperatorIsToldLoggedAndEndsWithThePanelsAnswer) {
    QStringList logged;
    QStringList notices;
    env.log = [&logged](const QString& text) { logged << text; };
    const struct {
        bool up;
        bool open;
        bool withNotice;
    } cases[] = {
        {true, true, true},  {false, true, true},   {false, false, true},
        {true, false, true}, {false, true, false},
    };
    for (const auto& k : cases) {
        const bool up = k.up;
        SCOPED_TRACE(QStringLiteral("%1, %2, %3")
                         .arg(up ? "the link takes the commands" : "the link is down",
                              k.open ? "on" : "off", k.withNotice ? "a notice" : "no notice")
                         .toStdString());
        linkUp = up;
        asked.clear();
        logged.clear();
        notices.clear();
        env.notice = nullptr;
        if (k.withNotice)
            env.notice = [&notices](const QString& text) { notices << text; };
        DisplayWalls walls(env);
        walls.createAll();
        LargeControl& c = *walls.control(0, 0);
        std::optional<CellCommandResult> ended;
        ASSERT_TRUE(walls.openCloseAll(0, k.open, 0, true,
                                       [&ended](const CellCommandResult& r) { ended = r; }));
        ASSERT_TRUE(test::pumpUntil([&] { return ended.has_value(); }));
        EXPECT_EQ(ended->ok, up);
        EXPECT_TRUE(asked.isEmpty());
        if (up && k.open) {
            // These panels never answer: done as far as can be told, shown as only sent.
            EXPECT_EQ(ended->sentIds, QStringLiteral("1,2,3,4"));
            EXPECT_TRUE(logged.isEmpty());
            EXPECT_TRUE(notices.isEmpty());
            EXPECT_TRUE(c.readCellInfo(2, 2).isOn);
            EXPECT_TRUE(c.readCellInfo(2, 2).powerSentOnly);
            EXPECT_EQ(walls.cellLook(c, 2, 2, true).text.section(u'\n', 0, 0),
                      QStringLiteral("屏幕状态: [开启]（已发命令，屏幕不应答，未确认）"));
            // The state file keeps it: the wall's runtime made again shows the same.
            DisplayWalls again(env);
            again.createAll();
            EXPECT_TRUE(again.cellLook(*again.control(0, 0), 2, 2, true)
                            .text.contains(QStringLiteral("未确认")));
        } else if (up) {
            EXPECT_EQ(ended->sentIds, QStringLiteral("1,2,3,4"));
            EXPECT_FALSE(c.readCellInfo(2, 2).isOn);
        } else {
            EXPECT_EQ(ended->unansweredIds, QStringLiteral("1,2,3,4"));
            const QString text = DisplayWalls::unansweredText(QStringLiteral("1,2,3,4"));
            EXPECT_EQ(notices, k.withNotice ? QStringList{text} : QStringList());
            EXPECT_EQ(logged, QStringList{text});
        }
    }
}

// A state the panels confirmed shows without the "sent" note, and replaces one only sent.
TEST_F(DisplayWallsTest, APowerStateThePanelsConfirmedShowsWithoutTheSentNote) {
    test::HeldHttpWall wall;
    LargeConfig* cfg = getLargeConfig(0, 0);
    cfg->factory = QStringLiteral("BARCO");
    cfg->connMode = ConnMode::cmTCP;
    cfg->remoteIP = QStringLiteral("127.0.0.1");
    cfg->remotePort = wall.port();
    DisplayWalls walls(env);
    walls.createAll();
    auto* runtime = dynamic_cast<LargeRuntime*>(walls.control(0, 0));
    ASSERT_NE(runtime, nullptr);
    LargeCellInfo sent = runtime->readCellInfo(1, 1);
    sent.powerSentOnly = true;
    runtime->writeCellInfo(1, 1, sent);
    std::optional<CellCommandResult> ended;
    ASSERT_TRUE(walls.openCloseAll(0, true, 0, true,
                                   [&ended](const CellCommandResult& r) { ended = r; }));
    // Every request is answered as it comes.
    int answered = 0;
    ASSERT_TRUE(test::pumpUntil([&] {
        if (wall.held() > answered) {
            answered = wall.held();
            wall.answerAll("{\"result\":\"ok\"}");
        }
        return ended.has_value();
    }, 20000));
    EXPECT_TRUE(ended->ok);
    EXPECT_TRUE(ended->sentIds.isEmpty());
    EXPECT_TRUE(runtime->readCellInfo(1, 1).isOn);
    EXPECT_FALSE(runtime->readCellInfo(1, 1).powerSentOnly);
    EXPECT_EQ(walls.cellLook(*runtime, 1, 1, true).text.section(u'\n', 0, 0),
              QStringLiteral("屏幕状态: [开启]"));
}

TEST_F(DisplayWallsTest, ChannelItemsFollowSelectionAndCellState) {
    DisplayWalls walls(env);
    walls.createAll();
    LargeControl& c = *walls.control(0, 0);
    // The main wall honours the power state: switch it on first.
    ASSERT_TRUE(walls.openCloseAll(0, true, 0, true));
    ASSERT_TRUE(walls.switchChannel(c, Rect(1, 1, 1, 1), 34, false));

    auto captions = [](const std::vector<DisplayWalls::ChannelItem>& items) {
        QStringList out;
        for (const auto& i : items)
            out << QStringLiteral("%1 %2%3%4")
                       .arg(i.value)
                       .arg(i.caption)
                       .arg(i.visible ? "" : " hidden")
                       .arg(i.pressed ? " pressed" : "");
        return out;
    };
    EXPECT_EQ(captions(walls.channelItems(c, Rect(1, 1, 1, 1))),
              (QStringList{"130 DVI", "134 HDMI pressed", "234 HDMI [拼接] hidden"}));
    EXPECT_EQ(captions(walls.channelItems(c, Rect(1, 1, 2, 2))),
              (QStringList{"130 DVI", "134 HDMI", "234 HDMI [拼接]"}));
}

TEST_F(DisplayWallsTest, CellLookShowsPowerChannelAndRegionEdges) {
    DisplayWalls walls(env);
    walls.createAll();
    LargeControl& c = *walls.control(0, 0);
    DisplayWalls::CellLook off = walls.cellLook(c, 1, 1, true);
    EXPECT_EQ(off.rgb, 0x808080u);
    EXPECT_EQ(off.text, QStringLiteral("屏幕状态: [关闭]\n当前通道: [DVI]"));

    ASSERT_TRUE(walls.openCloseAll(0, true, 0, true));
    ASSERT_TRUE(walls.switchChannel(c, Rect(1, 1, 2, 2), 34, true));
    const DisplayWalls::CellLook on = walls.cellLook(c, 1, 2, true);
    EXPECT_NE(on.rgb, 0x808080u);
    EXPECT_TRUE(on.coloured);
    EXPECT_TRUE(on.text.startsWith(QStringLiteral("屏幕状态: [开启]")));
    EXPECT_FALSE(on.left);
    EXPECT_TRUE(on.top);
    EXPECT_TRUE(on.right);
    EXPECT_FALSE(on.bottom);
}

TEST_F(DisplayWallsTest, DirectModeCellsNameTheirMatrixPort) {
    env.matrixPortName = [](ComType kind, int port) {
        return kind == ComType::ctMatrixHDMI && port <= 8 ? QStringLiteral("OUT%1").arg(port)
                                                          : QString();
    };
    DisplayWalls walls(env);
    walls.createAll();
    LargeControl& c = *walls.control(0, 0);
    ASSERT_TRUE(walls.openCloseAll(0, true, 0, true));
    ASSERT_TRUE(walls.switchChannel(c, Rect(1, 1, 1, 2), 34, false));
    LargeCellInfo info = c.readCellInfo(1, 1);
    info.matrixPort = QStringLiteral("DVI=2,HDMI=3");
    c.writeCellInfo(1, 1, info);
    info = c.readCellInfo(2, 1);
    info.matrixPort = QStringLiteral("HDMI=9");  // a port the matrix does not have
    c.writeCellInfo(2, 1, info);

    EXPECT_TRUE(walls.cellLook(c, 1, 1, true).text.endsWith(QStringLiteral("\n(OUT3)")));
    EXPECT_FALSE(walls.cellLook(c, 1, 1, false).text.contains(u'('));
    EXPECT_FALSE(walls.cellLook(c, 2, 1, true).text.contains(u'('));
    // Only cells that show an input of their own are drawn as such.
    EXPECT_TRUE(walls.cellShowsOwnInput(0, 1, 1));
    EXPECT_FALSE(walls.cellShowsOwnInput(0, 1, 2));
    EXPECT_FALSE(walls.cellShowsOwnInput(1, 1, 1));
}

TEST_F(DisplayWallsTest, SideWallMonitorsShowTheirPanelNumberAndInput) {
    LargeConfig* right = getLargeConfig(2, 0);
    right->factory = QStringLiteral("Korvane");
    right->idMode = LargeScreenIdMode::lmCRS;
    right->channels = {LargeChannel::lcDVI, LargeChannel::lcHDMI};
    env.geometry = [](int kind, int) {
        return kind == 2 ? DisplayWalls::Geometry{2, 3, 0, 0, true}
                         : DisplayWalls::Geometry{2, 2, 0, 0, kind == 0};
    };
    DisplayWalls walls(env);
    walls.createAll();
    // Numbered column by column: row 1 column 3 is panel 5.
    DisplayWalls::MonitorLook look = walls.monitorLook(2, 1, 3);
    EXPECT_EQ(look.id, 5);
    EXPECT_EQ(look.channelText, QStringLiteral("[DVI]"));
    ASSERT_TRUE(walls.switchChannel(*walls.control(2, 0), Rect(3, 1, 3, 1), 34, false));
    // The side wall keeps its protocol's gap: the input is recorded once the command went.
    ASSERT_TRUE(test::pumpUntil([&] { return !walls.control(2, 0)->isBusy(); }));
    EXPECT_EQ(walls.monitorLook(2, 1, 3).channelText, QStringLiteral("[HDMI]"));
    // A side wall without protocol shows its numbers only.
    look = walls.monitorLook(1, 2, 2);
    EXPECT_EQ(look.id, 4);
    EXPECT_TRUE(look.channelText.isEmpty());
}

TEST(DisplayWallMatrixKinds, EachInputFamilyHasItsMatrix) {
    struct Case {
        LargeChannel channel;
        std::optional<ComType> kind;
    };
    const Case cases[] = {
        {LargeChannel::lcNone, std::nullopt},
        {LargeChannel::lcVIDEO, ComType::ctMatrixVideo},
        {LargeChannel::lcComponent, ComType::ctMatrixVideo},
        {LargeChannel::lcRGB, ComType::ctMatrixVga},
        {LargeChannel::lcRGBHV, ComType::ctMatrixVga},
        {LargeChannel::lcDVI4, ComType::ctMatrixDVI},
        {LargeChannel::lcHDMI2, ComType::ctMatrixHDMI},
        {LargeChannel::lcUser1, std::nullopt},
        {LargeChannel::lcYUV4, std::nullopt},
        {LargeChannel::lcSDI, ComType::ctMatrixSDI},
        {LargeChannel::lcSDI4, ComType::ctMatrixSDI},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DisplayWalls::matrixKindOfChannel(static_cast<int>(c.channel)), c.kind)
            << largeChannelName(c.channel).toStdString();
    LargeCellInfo info;
    info.matrixPort = QStringLiteral("VIDEO=4,S-VIDEO=x,HDMI=0");
    EXPECT_EQ(DisplayWalls::cellMatrixPort(info, 1), 4);
    EXPECT_EQ(DisplayWalls::cellMatrixPort(info, 15), 0);
    EXPECT_EQ(DisplayWalls::cellMatrixPort(info, 34), 0);
    EXPECT_EQ(DisplayWalls::cellMatrixPort(info, 99), 0);
}

TEST_F(DisplayWallsTest, ProtocolActionsGoToTheWholeWall) {
    getLargeConfig(0, 1)->factory = QStringLiteral("Mitsubishi70");
    validGroups = {0, 1};
    DisplayWalls walls(env);
    walls.createAll();
    const LargeScrProtocol* p = walls.control(0, 1)->protocol();
    ASSERT_NE(p, nullptr);
    ASSERT_GT(p->getActionCount(), 0);
    sent.clear();
    EXPECT_TRUE(walls.runProtocolAction(1, 0));
    ASSERT_EQ(sent.size(), 1);
    EXPECT_TRUE(sent[0].startsWith(QStringLiteral("0/1 ")));
    EXPECT_FALSE(walls.runProtocolAction(1, p->getActionCount()));
    EXPECT_FALSE(walls.runProtocolAction(0, 0));  // Korvane has none
    EXPECT_EQ(sent.size(), 1);
}

TEST_F(DisplayWallsTest, CellLampsAreSwitchedPerCellAndTickedInTheMenu) {
    getLargeConfig(0, 0)->factory = QStringLiteral("OrvaskORB1100");
    getLargeConfig(0, 0)->allowChangeLamp = true;
    DisplayWalls walls(env);
    walls.createAll();
    LargeControl& c = *walls.control(0, 0);
    ASSERT_TRUE(walls.openCloseAll(0, true, 0, true));
    ASSERT_TRUE(walls.switchCellLamps(c, Rect(1, 1, 2, 2), 3));
    std::optional<DisplayWalls::MenuOffers> one = walls.menuOffers(&c, Rect(2, 2, 2, 2));
    ASSERT_TRUE(one);
    EXPECT_EQ(one->tickedLamp, 3);
    EXPECT_TRUE(one->changeLamp);
    EXPECT_EQ(one->lampModes, c.protocol()->getLampModes() & 0x0F);
    EXPECT_EQ(walls.menuOffers(&c, Rect(1, 1, 2, 2))->tickedLamp, -1);
    EXPECT_FALSE(walls.menuOffers(nullptr, Rect(1, 1, 1, 1)));
}

TEST_F(DisplayWallsTest, WallModeIsKeptAndSentOnRequest) {
    QStringList modes;
    env.wallModeChanged = [&modes](int group, bool canvas, bool direct) {
        modes << QStringLiteral("%1 %2 %3").arg(group).arg(canvas).arg(direct);
    };
    DisplayWalls walls(env);
    walls.createAll();
    ASSERT_TRUE(walls.openCloseAll(0, true, 0, true));
    sent.clear();
    walls.setWallMode(true, false, 0);
    EXPECT_TRUE(walls.control(0, 0)->isChannelMode());
    EXPECT_TRUE(sent.isEmpty());
    walls.setWallMode(false, true, 0);
    EXPECT_FALSE(walls.control(0, 0)->isChannelMode());
    // Every panel back to the controller's input (DVI): two parts per cell.
    EXPECT_EQ(sent.size(), 8);
    // The canvas follows; a wall without panel control shows window mode on its buttons.
    getLargeConfig(0, 0)->factory.clear();
    walls.setup(0, 0, true);
    walls.setWallMode(true, false, 0);
    EXPECT_EQ(modes, (QStringList{"0 0 0", "0 1 1", "0 0 0", "0 1 0"}));  // the first at set-up
}

// --- Automation ----------------------------------------------------------------------------

class AutomationTest : public DisplayWallsTest {};

TEST_F(AutomationTest, PowerTimesFireOncePerPassingTick) {
    LargeConfig* cfg = getLargeConfig(0, 0);
    cfg->autoOpen = true;
    cfg->openTime = 9.0 / 24;
    cfg->autoClose = true;
    cfg->closeTime = 0;                   // midnight: Tuesday's is not in the set
    cfg->openCloseWeekDays = weekDay(2);  // Monday
    QStringList calls;
    WallAutomation::Hooks hooks;
    hooks.openCloseAll = [&](int kind, int group, bool open) {
        calls << QStringLiteral("%1/%2 %3").arg(kind).arg(group).arg(open ? "on" : "off");
        return true;
    };
    const QDate monday(2026, 3, 2);
    WallAutomation a(hooks, QDateTime(monday, QTime(8, 59, 58)));
    a.tick(QDateTime(monday, QTime(8, 59, 59)));
    EXPECT_TRUE(calls.isEmpty());
    a.tick(QDateTime(monday, QTime(9, 0, 0)));
    EXPECT_EQ(calls, QStringList{"0/0 on"});
    a.tick(QDateTime(monday, QTime(9, 0, 1)));
    a.tick(QDateTime(monday.addDays(1), QTime(0, 0, 0)));
    EXPECT_EQ(calls.size(), 1);

    // Started after the time: not that day. Tuesday is not in the set.
    WallAutomation late(hooks, QDateTime(monday, QTime(9, 30)));
    late.tick(QDateTime(monday, QTime(9, 30, 1)));
    WallAutomation tuesday(hooks, QDateTime(monday.addDays(1), QTime(8, 0)));
    tuesday.tick(QDateTime(monday.addDays(1), QTime(9, 0)));
    EXPECT_EQ(calls.size(), 1);
}

// A power time fires once per date however the local clock moves: a time of day that comes
// twice (the hour a daylight-saving change repeats, a clock set back an hour or a day) does
// not power the wall again, a new date fires it again, a midnight time fires on its date.
TEST_F(AutomationTest, APowerTimeFiresOncePerDateHoweverTheClockMoves) {
    // New York's local time by the UTC instant on 2027-11-07, when daylight saving ends at
    // 06:00 UTC: 01:30 comes at 05:30 UTC (EDT, UTC-4) and again at 06:30 UTC (EST, UTC-5).
    const auto at = [](int day, int hour, int minute, int second = 0) {
        const QDateTime utc(QDate(2027, 11, day), QTime(hour, minute, second), Qt::UTC);
        const QDateTime change(QDate(2027, 11, 7), QTime(6, 0), Qt::UTC);
        return utc.toOffsetFromUtc(utc < change ? -4 * 3600 : -5 * 3600);
    };
    const auto local = [](int day, int hour, int minute) {
        return QDateTime(QDate(2027, 11, day), QTime(hour, minute), Qt::OffsetFromUTC, -5 * 3600);
    };
    const struct {
        const char* what;
        double time;  // the wall's power-on time of day
        std::vector<QDateTime> ticks;  // the first is the start
        int fired;
    } cases[] = {
        {"the repeated hour of a daylight-saving change", 1.5 / 24,
         {at(7, 5, 0), at(7, 5, 29, 59), at(7, 5, 30), at(7, 5, 59, 59), at(7, 6, 0),
          at(7, 6, 29, 59), at(7, 6, 30), at(7, 6, 31)},
         1},
        {"a clock set back an hour", 9.0 / 24,
         {local(8, 8, 59), local(8, 9, 0), local(8, 9, 30), local(8, 8, 30), local(8, 9, 0),
          local(8, 9, 1)},
         1},
        {"a clock set back a day", 9.0 / 24,
         {local(8, 8, 59), local(8, 9, 0), local(7, 8, 59), local(7, 9, 0), local(8, 9, 5)},
         1},
        {"every date once", 9.0 / 24,
         {local(8, 8, 59), local(8, 9, 0), local(8, 9, 1), local(9, 8, 0), local(9, 9, 0),
          local(9, 9, 1), local(10, 12, 0)},
         3},
        {"a midnight time on its date", 0,
         {local(8, 23, 59), local(9, 0, 0), local(9, 0, 1), local(10, 0, 0)},
         2},
        {"a time already passed at start waits for the next date", 9.0 / 24,
         {local(8, 9, 30), local(8, 9, 31), local(8, 23, 0), local(9, 9, 0)},
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LargeConfig* cfg = getLargeConfig(0, 0);
        cfg->autoOpen = true;
        cfg->openTime = c.time;
        cfg->autoClose = false;
        cfg->openCloseWeekDays = WeekSet(0x7F << 1);  // every day
        int fired = 0;
        WallAutomation::Hooks hooks;
        hooks.openCloseAll = [&fired](int kind, int group, bool open) {
            fired += kind == 0 && group == 0 && open;
            return true;
        };
        WallAutomation a(hooks, c.ticks.front());
        for (size_t i = 1; i < c.ticks.size(); ++i)
            a.tick(c.ticks[i]);
        EXPECT_EQ(fired, c.fired);
    }
}

// A timed power command that meets its wall busy with an earlier operation waits for it: it
// goes out once the wall is free, within a bound; a wall still busy after it is told at the
// console (never a box), and a later timed command of the same wall takes the place of one
// still waiting.
TEST_F(AutomationTest, ATimedCommandWaitsForItsBusyWallOrIsTold) {
    const QDate monday(2026, 3, 2);
    const auto at = [&](int h, int m, int s) { return QDateTime(monday, QTime(h, m, s)); };
    const int bound = WallAutomation::kBusyWaitSeconds;
    const struct {
        const char* what;
        int busySeconds;     // the wall refuses from 09:00:00 on for this long
        double closeTime;    // the power-off time of day (-1: none)
        QStringList sent;    // the commands carried out, with the second they went out
        QStringList told;
    } cases[] = {
        {"a free wall", 0, -1, {"on +0"}, {}},
        {"busy for a few seconds", 3, -1, {"on +3"}, {}},
        {"busy until just before the bound", bound - 1, -1, {QStringLiteral("on +%1").arg(bound - 1)}, {}},
        {"busy past the bound", bound + 30, -1, {}, {WallAutomation::notCarriedOutText(0, true)}},
        {"a power-off due while the power-on waits", 20, (9.0 + 10.0 / 3600) / 24, {"off +20"}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LargeConfig* cfg = getLargeConfig(0, 0);
        cfg->autoOpen = true;
        cfg->openTime = 9.0 / 24;
        cfg->autoClose = c.closeTime >= 0;
        cfg->closeTime = c.closeTime >= 0 ? c.closeTime : 0;
        cfg->openCloseWeekDays = WeekSet(0x7F << 1);
        QDateTime now;
        QStringList sentNow;
        QStringList told;
        WallAutomation::Hooks hooks;
        hooks.openCloseAll = [&](int kind, int group, bool open) {
            if (kind != 0 || group != 0)
                return true;
            const qint64 second = at(9, 0, 0).secsTo(now);
            if (second < c.busySeconds)
                return false;  // busy: nothing went out
            sentNow << QStringLiteral("%1 +%2").arg(open ? "on" : "off").arg(second);
            return true;
        };
        hooks.notice = [&told](const QString& text) { told << text; };
        WallAutomation a(hooks, at(8, 59, 58));
        for (int s = -1; s < 3 * bound; ++s) {
            now = at(9, 0, 0).addSecs(s);
            a.tick(now);
        }
        EXPECT_EQ(sentNow, c.sent);
        EXPECT_EQ(told, c.told);
    }
    EXPECT_EQ(WallAutomation::notCarriedOutText(0, false),
              QStringLiteral("大屏幕组 1 的定时关屏未执行：%1 秒内大屏幕一直被之前的操作占用或不接受命令，命令没有发出。")
                  .arg(bound));
}

TEST_F(AutomationTest, LampsAlternateInTheDeviceDataTheWindowHolds) {
    getLargeConfig(0, 0)->factory = QStringLiteral("OrvaskORB1100");
    getLargeConfig(0, 0)->allowChangeLamp = true;
    getLargeConfig(0, 0)->autoSwitchLamp = true;
    getLargeConfig(0, 0)->autoSwitchLampMinutes = 10;
    DisplayWalls walls(env);
    walls.createAll();
    walls.openCloseAll(0, true, 0, true);
    sent.clear();
    // The controller's device data as stored: scrambled, with the names the window keeps.
    const QString file = QDir(getDeviceConfigPath()).filePath(QStringLiteral("Config.ini"));
    {
        EncryptIniFile stored(file, false);
        stored.writeString(QStringLiteral("CellTitle"), QStringLiteral("1_1"),
                           QStringLiteral("大厅"));
        stored.writeString(QStringLiteral("SceneName"), QStringLiteral("3"),
                           QStringLiteral("会议"));
        stored.updateFile();
    }
    std::unique_ptr<EncryptIniFile> data;  // the window's copy; none while no folder is open
    WallAutomation::Hooks hooks;
    hooks.control = [&](int k, int g) { return walls.control(k, g); };
    hooks.deviceData = [&] { return data.get(); };
    const QDateTime t0(QDate(2026, 3, 2), QTime(10, 0));
    WallAutomation a(hooks, t0);
    a.tick(t0);
    a.tick(t0.addSecs(30 * 60));
    EXPECT_TRUE(sent.isEmpty());  // no device data: the lamps wait

    data = std::make_unique<EncryptIniFile>(file, true);
    a.tick(t0);
    EXPECT_TRUE(sent.isEmpty());  // the first pass only records the time
    a.tick(t0.addSecs(9 * 60));
    EXPECT_TRUE(sent.isEmpty());
    a.tick(t0.addSecs(10 * 60));
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0], QStringLiteral("0/0 D5 11 FF 81 02 33"));  // lamp B
    a.tick(t0.addSecs(20 * 60));
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(sent[1], QStringLiteral("0/0 D5 11 FF 81 01 33"));  // lamp A
    // The window's delayed save.
    data->updateFile();

    // The file as stored keeps the names beside the lamp state, and stays scrambled.
    QFile raw(file);
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    EXPECT_FALSE(raw.readAll().contains("SwitchLamp"));
    const EncryptIniFile stored(file, false);
    EXPECT_EQ(stored.readString(QStringLiteral("CellTitle"), QStringLiteral("1_1")),
              QStringLiteral("大厅"));
    EXPECT_EQ(stored.readString(QStringLiteral("SceneName"), QStringLiteral("3")),
              QStringLiteral("会议"));
    EXPECT_EQ(stored.readInteger(WallAutomation::lampSection(0, 0), QStringLiteral("Lamp"), 0), 2);
    EXPECT_NEAR(stored.readFloat(WallAutomation::lampSection(0, 0), QStringLiteral("LastTime"), 0),
                toDelphiDateTime(t0.addSecs(20 * 60)), 0.1 / 86400);  // within 0.1 s
}

TEST_F(AutomationTest, ShutdownClosesConfiguredWallsLogOffDoesNot) {
    getLargeConfig(0, 0)->autoCloseWhenShutdown = true;
    // The gap runs on a clock of the test's: on a slow machine the steady clock could pass it
    // between the wall's creation and the close, which then goes out inside the call.
    gapClock = std::make_unique<test::ManualClock>();
    DisplayWalls walls(env);
    walls.createAll();
    WallAutomation::Hooks hooks;
    hooks.control = [&](int k, int g) { return walls.control(k, g); };
    WallAutomation a(hooks, QDateTime::currentDateTime());
    int allSent = 0;
    a.sessionEnding(false, [&] { ++allSent; });
    EXPECT_TRUE(sent.isEmpty());
    EXPECT_EQ(allSent, 1);
    // With the wall's own gap the close goes out after the call; the end is told after it.
    getLargeConfig(0, 0)->cmdDelay = 100;
    a.sessionEnding(true, [&] {
        ++allSent;
        EXPECT_EQ(sent, QStringList{"0/0 EC B1 00 01 01 00 00 00 00 00 B3"});
    });
    EXPECT_EQ(allSent, 1);
    gapClock->advance(100);
    ASSERT_TRUE(test::pumpUntil([&] { return allSent == 2; }));
}

TEST(Sequencer, CommandPerActionAndEmptyWhenNone) {
    EXPECT_EQ(sequencerCommand(0, QStringLiteral("ON1"), {}, {}, {}), QByteArray("ON1"));
    EXPECT_TRUE(sequencerCommand(1, QStringLiteral("ON1"), {}, {}, {}).isEmpty());
    EXPECT_EQ(sequencerCommand(3, {}, {}, {}, QStringLiteral("关")), QByteArray("\xB9\xD8"));
    EXPECT_TRUE(sequencerCommand(4, QStringLiteral("x"), {}, {}, {}).isEmpty());
}

TEST(Sequencer, ButtonsSendTheirTextsUnframedToThePowerController) {
    QUdpSocket peer;
    ASSERT_TRUE(peer.bind(QHostAddress::LocalHost, 0));
    // The power controller hangs off the wall controller's loop-out: its frames go to the
    // controller's forward port.
    auto settings = std::make_shared<StaticLinkSettings>();
    settings->ctl.netSelect = true;
    settings->ctl.netUsetcp = false;
    settings->ctl.netIP = QStringLiteral("127.0.0.1");
    settings->ctl.forwardPort = peer.localPort();
    DeviceMagr::Options o;
    o.settings = settings;
    o.deviceSocketBasePort = 0;
    DeviceMagr magr(std::move(o));
    magr.setActive(true);

    TimeSheduleConfig schedule;
    schedule.openDev1Cmds = QStringLiteral("PWR ON");
    schedule.closeDev2Cmds = QStringLiteral("灯关");
    const struct {
        int button;
        SequencerSend result;
        QByteArray datagram;  // empty: nothing goes out
    } cases[] = {
        {0, SequencerSend::Sent, QByteArray("PWR ON")},
        {1, SequencerSend::NothingConfigured, {}},
        {3, SequencerSend::Sent, QByteArray("\xB5\xC6\xB9\xD8")},
        {7, SequencerSend::NothingConfigured, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        EXPECT_EQ(sendSequencerCommand(c.button, schedule, magr), c.result);
        QElapsedTimer waited;
        waited.start();
        while (!peer.hasPendingDatagrams() &&
               waited.elapsed() < (c.datagram.isEmpty() ? 100 : 2000))
            peer.waitForReadyRead(20);
        if (c.datagram.isEmpty()) {
            EXPECT_FALSE(peer.hasPendingDatagrams());
            continue;
        }
        ASSERT_TRUE(peer.hasPendingDatagrams());
        QByteArray got(int(peer.pendingDatagramSize()), '\0');
        peer.readDatagram(got.data(), got.size());
        EXPECT_EQ(got, c.datagram);
    }
}

// The command does not wait for the controller's TCP link: it is handed over, and the link
// that cannot be made is told (and logged) once the connection is refused.
TEST(Sequencer, ALinkThatCannotBeReachedIsTold) {
    const quint16 closedPort = test::freeTcpPort();
    ASSERT_NE(closedPort, 0);
    auto settings = std::make_shared<StaticLinkSettings>();
    settings->ctl.netSelect = true;
    settings->ctl.netUsetcp = true;
    settings->ctl.netIP = QStringLiteral("127.0.0.1");
    settings->ctl.forwardPort = closedPort;
    DeviceMagr::Options o;
    o.settings = settings;
    o.deviceSocketBasePort = 0;
    DeviceMagr magr(std::move(o));
    magr.setActive(true);
    TimeSheduleConfig schedule;
    schedule.openDev2Cmds = QStringLiteral("ON2");
    QSignalSpy failed(&magr.controllerNet(), &ControllerNetLink::tcpLinkFailed);
    EXPECT_NE(sendSequencerCommand(2, schedule, magr), SequencerSend::Failed);
    EXPECT_TRUE(failed.wait(10000));
    EXPECT_EQ(failed.first().at(1).toInt(), int(closedPort));
}

TEST_F(AutomationTest, LinkExportKeepsTheReplyWaitAndListsPanelAddresses) {
    LargeConfig* cfg = getLargeConfig(0, 0);
    cfg->connMode = ConnMode::cmUDP;
    cfg->remoteIP = QStringLiteral("10.0.0.9");
    cfg->remotePort = 7600;
    cfg->scrIPs = QStringLiteral("1=10.0.0.1,2=10.0.0.2");
    LinkExportFacts facts;
    facts.screenRows = 3;
    facts.screenColumns = 4;
    ASSERT_TRUE(exportLinkIni(facts));
    IniFile ini;
    ASSERT_TRUE(ini.load(configFile(QStringLiteral("Config2.ini"))));
    EXPECT_EQ(ini.readString(QStringLiteral("Option"), QStringLiteral("Delay")),
              QStringLiteral("2000"));
    EXPECT_EQ(ini.readString(QStringLiteral("Option"), QStringLiteral("ConnType")),
              QStringLiteral("UDP"));
    EXPECT_EQ(ini.readString(QStringLiteral("Option"), QStringLiteral("IP.2")),
              QStringLiteral("10.0.0.2"));
    EXPECT_EQ(ini.readInteger(QStringLiteral("Option"), QStringLiteral("ScrColumn"), 0), 4);

    ini.writeString(QStringLiteral("Option"), QStringLiteral("Delay"), QStringLiteral("750"));
    ini.writeString(QStringLiteral("Option"), QStringLiteral("Stale"), QStringLiteral("x"));
    ASSERT_TRUE(ini.save(configFile(QStringLiteral("Config2.ini"))));
    cfg->connMode = ConnMode::cmCtrl;
    facts.controllerTcp = true;
    facts.controllerIP = QStringLiteral("192.168.1.20");
    facts.controllerPort = 6000;
    ASSERT_TRUE(exportLinkIni(facts));
    ASSERT_TRUE(ini.load(configFile(QStringLiteral("Config2.ini"))));
    EXPECT_EQ(ini.readString(QStringLiteral("Option"), QStringLiteral("Delay")),
              QStringLiteral("750"));
    EXPECT_FALSE(ini.valueExists(QStringLiteral("Option"), QStringLiteral("Stale")));
    EXPECT_EQ(ini.readString(QStringLiteral("Option"), QStringLiteral("ConnType")),
              QStringLiteral("TCP"));
    EXPECT_EQ(LargeRuntime::replyTimeoutMs(), 750);
}

}  // namespace
