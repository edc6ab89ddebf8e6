// Supervision of a TCP link to the controller, and the hot-standby state and actions.

#include "connection_fixture.h"

#include "backup/hot_standby_watch.h"
#include "main/connection/connection_texts.h"
#include "main/connection/hot_standby_actions.h"
#include "main/connection/link_supervision.h"
#include "main/connection/window_readback.h"
#include "relay_emulator/relay_emulator.h"
#include "testsupport/device_drain.h"
#include "testsupport/event_wait.h"

#include <QTcpServer>

using namespace vx;
using namespace vx::test;

namespace {

class LinkSupervisionTest : public ConnectionTest {
protected:
    void connectOverTcp() {
        startEmulator(emu::defaultState(), Via::Tcp);
        connectAndWait(true);
        ASSERT_FALSE(magr->offlineMode());
        // The input statuses asked for at the connection come back first.
        ASSERT_TRUE(vx::test::drainDevice(*magr, 3000));
        supervision = std::make_unique<LinkSupervision>(*connection);
        supervision->startIfTcp();
        ASSERT_TRUE(supervision->isRunning());
    }

    // Ticks until `probes` probes ran.
    void probe(int probes) {
        for (int i = 0; i < probes * LinkSupervision::kTicksPerProbe; ++i) {
            supervision->tick();
            ASSERT_TRUE(pumpUntil([&] { return !supervision->probing(); }, 10000));
        }
    }

    // The controller goes away: sends on the link fail from now on.
    void loseTheController() { emulator->stop(); }

    void TearDown() override {
        supervision.reset();
        ConnectionTest::TearDown();
    }

    std::unique_ptr<LinkSupervision> supervision;
};

TEST_F(LinkSupervisionTest, EveryFourthTickProbesTheLink) {
    connectOverTcp();
    emulator->resetCounters();
    for (int i = 0; i < 3; ++i)
        supervision->tick();
    EXPECT_EQ(emulator->frameCount(QStringLiteral("REID")), 0);
    supervision->tick();
    // The probe is out; the tick did not wait for it.
    EXPECT_TRUE(supervision->probing());
    ASSERT_TRUE(pumpUntil([&] { return !supervision->probing(); }, 10000));
    EXPECT_EQ(emulator->frameCount(QStringLiteral("REID")), 1);
    EXPECT_TRUE(supervision->isRunning());
    EXPECT_EQ(supervision->failures(), 0);
}

TEST_F(LinkSupervisionTest, NothingIsProbedOfflineOrOnUdp) {
    connectOverTcp();
    emulator->resetCounters();
    magr->setOfflineMode(true);
    probe(2);
    magr->setOfflineMode(false);
    settings->ctl.netUsetcp = false;
    probe(2);
    EXPECT_EQ(emulator->frameCount(QStringLiteral("REID")), 0);
}

// The operator's work does not hold the question back: probes run while the window is busy,
// and a command the controller leaves unanswered counts as a failed probe (one it answers
// as a good one), so the question comes at the seventh failure of either kind.
TEST_F(LinkSupervisionTest, UnansweredCommandsCountAsFailedProbesWhateverTheWindowDoes) {
    connectOverTcp();
    promptsService->holdLater = true;
    std::vector<QueuedFrameResult> results;
    QObject::connect(magr.get(), &DeviceMagr::frameFinished,
                     [&results](const QueuedFrameResult& r) { results.push_back(r); });
    // An answered command gets a generous time-out; an unanswered one ends after a short one.
    bool answering = true;
    const auto command = [&] {
        const size_t before = results.size();
        ASSERT_EQ(magr->queueCommand("<open,1,1,0,0,0,10,10>", answering ? 5000 : 50), 0);
        ASSERT_TRUE(pumpUntil([&] { return results.size() == before + 1; }, 10000));
    };
    host->beginBusy();  // a read after the operator's last drag, say
    emulator->faults().setGlobal(emu::FaultRule::silent());
    probe(2);
    EXPECT_EQ(supervision->failures(), 2);
    emulator->faults().clear();
    command();
    EXPECT_EQ(results.back().outcome, FrameOutcome::Confirmed);
    EXPECT_EQ(supervision->failures(), 0);

    answering = false;
    emulator->faults().setGlobal(emu::FaultRule::silent());
    probe(3);
    for (int i = 0; i < 3; ++i)
        command();
    EXPECT_EQ(supervision->failures(), 6);
    EXPECT_TRUE(promptsService->asked.empty());
    command();
    EXPECT_EQ(results.back().outcome, FrameOutcome::TimedOut);
    ASSERT_EQ(promptsService->asked.size(), 1u);
    EXPECT_TRUE(supervision->asking());
    EXPECT_FALSE(supervision->isRunning());
    // Asked once: what fails while the question is open asks nothing more.
    command();
    probe(2);
    EXPECT_EQ(promptsService->asked.size(), 1u);
    host->endBusy();
}

// A controller that answers again while the lost-link question is open makes the question
// untrue: it is taken back unanswered (no demo mode, no settings), and the supervision goes on
// and asks again at the next seventh failure.
TEST_F(LinkSupervisionTest, TheLostLinkQuestionIsTakenBackWhenTheControllerAnswersAgain) {
    connectOverTcp();
    promptsService->holdLater = true;
    // Stopped: it takes frames and answers none.
    emulator->faults().setGlobal(emu::FaultRule::silent());
    probe(7);
    ASSERT_EQ(promptsService->held.size(), 1u);
    ASSERT_TRUE(supervision->asking());
    const QString question = promptsService->asked.front().text;

    // It answers again: a command of the queue is confirmed.
    emulator->faults().clear();
    std::vector<QueuedFrameResult> results;
    QObject::connect(magr.get(), &DeviceMagr::frameFinished,
                     [&results](const QueuedFrameResult& r) { results.push_back(r); });
    ASSERT_EQ(magr->queueCommand("<open,1,1,0,0,0,10,10>", 5000), 0);
    ASSERT_TRUE(pumpUntil([&] { return !results.empty(); }, 10000));
    ASSERT_EQ(results.back().outcome, FrameOutcome::Confirmed);

    EXPECT_EQ(promptsService->withdrawn, QStringList{question});
    EXPECT_TRUE(promptsService->held.empty());
    EXPECT_FALSE(supervision->asking());
    EXPECT_TRUE(supervision->isRunning());
    EXPECT_EQ(supervision->failures(), 0);
    EXPECT_FALSE(magr->offlineMode());

    emulator->faults().setGlobal(emu::FaultRule::silent());
    probe(7);
    EXPECT_EQ(promptsService->asked.size(), 2u);
    EXPECT_EQ(promptsService->held.size(), 1u);
}

struct LostLinkCase {
    const char* name;
    bool noHint;
    std::vector<PromptButton> answers;
    std::vector<bool> settingsAnswers;
    int questions;
    bool runsAgain;
    bool offline;
};

class LostLink : public LinkSupervisionTest, public ::testing::WithParamInterface<LostLinkCase> {};

TEST_P(LostLink, SevenFailedProbesAskTheOperator) {
    const LostLinkCase& c = GetParam();
    options.noHintIfConnectFailed = c.noHint;
    connectOverTcp();
    loseTheController();
    promptsService->answers.assign(c.answers.begin(), c.answers.end());
    host->ioSettingAnswers.assign(c.settingsAnswers.begin(), c.settingsAnswers.end());

    probe(6);
    EXPECT_TRUE(supervision->isRunning());
    EXPECT_EQ(supervision->failures(), 6);
    EXPECT_TRUE(promptsService->asked.empty());

    probe(1);
    EXPECT_EQ(supervision->failures(), 0);
    ASSERT_EQ(int(promptsService->asked.size()), c.questions);
    if (c.questions > 0) {
        EXPECT_EQ(promptsService->asked[0].kind, PromptKind::Question);
        EXPECT_TRUE(promptsService->asked[0].text.startsWith(
            QStringLiteral("从设备中读取信息失败，请检查设备状态和通讯设置！")));
    }
    EXPECT_EQ(supervision->isRunning(), c.runsAgain);
    EXPECT_EQ(magr->offlineMode(), c.offline);
    EXPECT_EQ(magr->demoChosen(), c.offline);
    EXPECT_EQ(host->offlineFlags.back(), std::make_pair(c.offline, c.offline));
    // Demo mode shows as on a start without a controller; the link kept shows the controller.
    EXPECT_EQ(host->status[StatusPanel::DeviceId] == connection_text::noController(), c.offline);

    // Offline, later ticks do nothing at all.
    if (c.offline) {
        probe(8);
        EXPECT_EQ(promptsService->asked.size(), 1u);
    }
}

// The question comes from the probe's timer: the window goes on while it is open, and it is
// asked once however often the timer runs meanwhile.
TEST_F(LinkSupervisionTest, TheLostLinkQuestionDoesNotHoldTheWindowAndIsAskedOnce) {
    connectOverTcp();
    loseTheController();
    promptsService->holdLater = true;
    probe(7);
    ASSERT_EQ(promptsService->held.size(), 1u);
    EXPECT_TRUE(supervision->asking());
    EXPECT_FALSE(supervision->isRunning());
    supervision->startIfTcp();
    probe(8);
    EXPECT_EQ(promptsService->asked.size(), 1u);
    EXPECT_FALSE(magr->offlineMode());

    promptsService->held.front()(PromptButton::Cancel);
    EXPECT_FALSE(supervision->asking());
    EXPECT_TRUE(magr->offlineMode());
    EXPECT_TRUE(magr->demoChosen());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LostLink,
    ::testing::Values(
        LostLinkCase{"CancelEntersDemo", false, {PromptButton::Cancel}, {}, 1, false, true},
        // A cancelled settings dialog leaves the link as it was, supervised again.
        LostLinkCase{
            "SettingsCancelledKeepsTheLink", false, {PromptButton::Ok}, {false}, 1, true, false},
        LostLinkCase{
            "ConfirmedSettingsRunAgain", false, {PromptButton::Ok}, {true}, 1, true, false},
        LostLinkCase{"QuietEditionStops", true, {}, {}, 0, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

// A probe that finds the link busy takes it for alive only while its TCP connection stands
// and the controller said something since the last probe: exchanges still waiting for their
// time-outs keep a link busy whose controller is gone, or stopped with its connection open.
struct BusyProbeCase {
    const char* name;
    bool controllerGone;
    bool linkBusy;  // another exchange waits for an answer while the probe runs
    bool alive;
    int reidFrames;  // what the controller received of the probe
    bool stopsAfterAProbe = false;  // answers one probe, then takes frames and answers none
};

class BusyProbe : public LinkSupervisionTest, public ::testing::WithParamInterface<BusyProbeCase> {};

TEST_P(BusyProbe, ABusyLinkIsAliveOnlyWhileItsConnectionStands) {
    const BusyProbeCase& c = GetParam();
    connectOverTcp();
    emulator->resetCounters();
    // The controller never answers this frame: it holds the link for its time-out.
    emulator->faults().setFor(QStringLiteral("open"), emu::FaultRule::silent());
    if (c.stopsAfterAProbe) {
        probe(1);
        ASSERT_EQ(supervision->failures(), 0);
        emulator->faults().setGlobal(emu::FaultRule::silent());
        emulator->resetCounters();
    }
    if (c.controllerGone)
        loseTheController();
    if (c.linkBusy) {
        ASSERT_EQ(magr->queueCommand("<open,1,1,0,0,0,10,10>", 5000), 0);
        ASSERT_TRUE(pumpUntil([&] { return magr->isBusy(); }, 3000));
    }

    probe(1);

    EXPECT_EQ(supervision->failures(), c.alive ? 0 : 1);
    EXPECT_TRUE(supervision->isRunning());
    EXPECT_TRUE(promptsService->asked.empty());
    if (!c.controllerGone) {
        EXPECT_EQ(emulator->frameCount(QStringLiteral("REID")), c.reidFrames);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BusyProbe,
    ::testing::Values(BusyProbeCase{"GoneWhileBusy", true, true, false, 0},
                      BusyProbeCase{"GoneWhileIdle", true, false, false, 0},
                      BusyProbeCase{"StandingWhileBusy", false, true, true, 0},
                      BusyProbeCase{"StandingWhileIdle", false, false, true, 1},
                      BusyProbeCase{"StoppedWhileBusy", false, true, false, 0, true},
                      BusyProbeCase{"StoppedWhileIdle", false, false, false, 1, true}),
    [](const auto& info) { return std::string(info.param.name); });

// A controller that went away and came back on the same port may show other windows: once
// its connection stands again the walls are read again, and a window it no longer has leaves
// the canvas.
TEST_F(LinkSupervisionTest, AControllerBackAfterALostConnectionHasItsWallsReadAgain) {
    emu::Window shown;
    shown.id = 2;
    shown.channel = 3;
    shown.rect = Rect(0, 0, 960, 540);
    emu::ControllerState before = emu::defaultState();
    before.walls[0].windows = {shown};
    startEmulator(before, Via::Tcp);
    host->wallReader = [this](std::function<void()> done) {
        WindowReadback(*connection).readWallsFromDevice([done = std::move(done)](bool) {
            if (done)
                done();
        });
    };
    connectAndWait(true);
    ASSERT_FALSE(magr->offlineMode());
    connection->info().sceneFormat2 = false;
    host->readWallsFromDevice({});
    ASSERT_TRUE(pumpUntil([&] { return canvas(0).getWndCount() == 1 && host->busy == 0; }, 10000));
    ASSERT_TRUE(vx::test::drainDevice(*magr, 3000));
    supervision = std::make_unique<LinkSupervision>(*connection);
    supervision->startIfTcp();
    const int readsBefore = host->count(QStringLiteral("readWallsFromDevice"));

    emu::EmulatorOptions same;
    same.udpPort = 0;
    same.tcpPort = emulator->tcpPort();
    same.forwardPort = emulator->forwardPort();
    loseTheController();
    probe(1);
    EXPECT_EQ(supervision->failures(), 1);
    EXPECT_EQ(host->count(QStringLiteral("readWallsFromDevice")), readsBefore);

    // The controller restarted: its wall shows nothing.
    emulator = std::make_unique<emu::ControllerEmulator>(emu::defaultState());
    QString error;
    ASSERT_TRUE(emulator->start(same, &error)) << error.toStdString();
    probe(1);
    EXPECT_EQ(supervision->failures(), 0);
    ASSERT_TRUE(pumpUntil(
        [&] {
            return host->count(QStringLiteral("readWallsFromDevice")) == readsBefore + 1 &&
                   host->busy == 0;
        },
        10000));
    EXPECT_EQ(emulator->frameCount(QStringLiteral("REID")), 1);
    EXPECT_EQ(emulator->frameCount(QStringLiteral("CALL")), 1);
    EXPECT_EQ(canvas(0).getWndCount(), 0);
    EXPECT_TRUE(promptsService->asked.empty());
    EXPECT_FALSE(magr->offlineMode());
}

// The status bar shows the controllers' power as the relay reports it, not as the settings
// remember it; the switch dialog has the relay to itself and the relay is read again after
// it; a relay that cannot be reached is said to be so.
TEST_F(ConnectionTest, HotStandbyStateInTheStatusBarIsTheRelays) {
    startEmulator(emu::defaultState());
    emu::RelayEmulator relay;
    QString error;
    ASSERT_TRUE(relay.start(QHostAddress::LocalHost, 0, &error)) << error.toStdString();
    relay.state().on[1] = false;  // device 2's port
    HotStandbyConfig& standby = getHotStandbyConfig();
    standby.enabled = true;
    standby.relayIP = QStringLiteral("127.0.0.1");
    standby.relayPort = relay.port();
    standby.masterLinkNo = 1;
    standby.slaveLinkNo = 2;
    standby.runDeviceNo = 2;
    standby.masterState = true;
    standby.slaveState = true;
    connection->statusTick();
    EXPECT_EQ(host->status[StatusPanel::HotStandby],
              QStringLiteral("双机热备模式：主控设备[设备2]； 工作状态：正在读取电源继电器"));
    const QString device2Off =
        QStringLiteral("双机热备模式：主控设备[设备2]； 工作状态：设备1[开启]、设备2[关闭]");
    EXPECT_TRUE(pumpUntil([&] { return host->status[StatusPanel::HotStandby] == device2Off; }, 8000))
        << host->status[StatusPanel::HotStandby].toStdString();

    LinkSupervision supervision(*connection);
    host->switchSucceeds = false;
    bool readDuringSwitch = true;
    host->duringSwitch = [&] {
        relay.state().on[1] = true;  // what the dialog switched
        connection->readStandbyNow();
        readDuringSwitch = connection->standbyWatch().reading();
    };
    hotStandbySwitch(*connection, supervision);
    EXPECT_FALSE(readDuringSwitch);
    EXPECT_TRUE(pumpUntil(
        [&] {
            return host->status[StatusPanel::HotStandby] ==
                   QStringLiteral("双机热备模式：主控设备[设备2]； 工作状态：设备1[开启]、设备2[开启]");
        },
        8000))
        << host->status[StatusPanel::HotStandby].toStdString();

    QTcpServer gone;
    ASSERT_TRUE(gone.listen(QHostAddress::LocalHost, 0));
    standby.relayPort = gone.serverPort();
    gone.close();
    connection->statusTick();
    EXPECT_TRUE(pumpUntil(
        [&] {
            return host->status[StatusPanel::HotStandby].startsWith(
                QStringLiteral("双机热备模式：主控设备[设备2]； 工作状态：电源继电器无法读取（"));
        },
        8000))
        << host->status[StatusPanel::HotStandby].toStdString();

    standby.enabled = false;
    connection->statusTick();
    EXPECT_EQ(host->status[StatusPanel::HotStandby], QStringLiteral("单机模式"));
}

TEST_F(ConnectionTest, HotStandbyActionsAreForAdministrators) {
    startEmulator(emu::defaultState(), Via::Tcp);
    LinkSupervision supervision(*connection);
    host->admin = false;
    EXPECT_FALSE(hotStandbyConfig(*connection));
    EXPECT_FALSE(hotStandbySwitch(*connection, supervision));
    EXPECT_EQ(promptsService->texts(),
              QStringList(2, QStringLiteral("你的权限不够，只有管理员才可以进行本项操作！")));
    EXPECT_EQ(host->count(QStringLiteral("showHotStandbyConfig")), 0);
    EXPECT_EQ(host->count(QStringLiteral("showHotStandbySwitch")), 0);

    host->admin = true;
    EXPECT_TRUE(hotStandbyConfig(*connection));
    EXPECT_EQ(host->count(QStringLiteral("showHotStandbyConfig")), 1);

    // Refused while busy (a plan, a scene recall or a connection under way), and told: the
    // button would otherwise do nothing at all.
    host->beginBusy();
    EXPECT_FALSE(hotStandbySwitch(*connection, supervision));
    host->endBusy();
    EXPECT_EQ(host->count(QStringLiteral("showHotStandbySwitch")), 0);
    EXPECT_EQ(promptsService->texts().size(), 3);
    EXPECT_EQ(promptsService->texts().value(2),
              QStringLiteral("控制台正忙（预案、场景调用或连接控制器进行中），没有切换控制器，请结束后再试。"));

    host->switchSucceeds = false;
    EXPECT_FALSE(hotStandbySwitch(*connection, supervision));
    EXPECT_TRUE(host->busyDuringSwitch);
    EXPECT_EQ(emulator->frameCount(QStringLiteral("rcn5")), 0);

    host->switchSucceeds = true;
    EXPECT_TRUE(hotStandbySwitch(*connection, supervision));
    waitConnectionEnded();
    EXPECT_EQ(emulator->frameCount(QStringLiteral("rcn5")), 1);  // connected again
    EXPECT_TRUE(host->wallsRead);
    EXPECT_TRUE(supervision.isRunning());
    EXPECT_EQ(host->busy, 0);
}

}  // namespace
