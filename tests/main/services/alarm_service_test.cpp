// Alarm linkage in the main window against the controller emulator: an alarm from the
// plug-in's thread recalls the linked scene on the controller (read on the device manager's
// worker, the window never waiting, the linkage going on once the recall ended), the
// configuration is refused while armed, opening it reloads the stored configuration with
// every entry idle, and a configuration edited on OK reaches the runtime.

#include "main/services/alarm_service.h"

#include "alarms/alarm_database.h"
#include "alarms/alarm_fakes.h"
#include "alarms/alarm_runtime.h"
#include "foundation/config/oem_config.h"
#include "main/channels/channel_data.h"
#include "main/channels/channel_fixtures.h"
#include "main/channels/channel_list.h"
#include "main/connection/controller_connection.h"
#include "main/context/main_context.h"
#include "main/services/catalogue_sources.h"
#include "main/services/plan_services.h"
#include "plans/plan_fakes.h"
#include "plans/plan_runner.h"
#include "plans/plan_items.h"
#include "foundation/plugins/alarm_log.h"
#include "alarms/alarm_texts.h"
#include "main/services/main_services.h"
#include "main/services/scene_service.h"
#include "main/services/source_switching.h"
#include "main/shell/linked_window_fixture.h"
#include "main/shell/main_window.h"
#include "main/shell/window_connection.h"
#include "main/shell/window_wall_ops.h"
#include "main/wallops/wall_operations.h"
#include "testsupport/event_wait.h"
#include "wall/wnd_mgr.h"

#include <QSignalSpy>
#include <QTimer>
#include <algorithm>
#include <thread>

namespace vx {
namespace {

// Each test builds its Console as a local, so the emulator, magr and the plug-in list held by the
// fixture outlive the window and the alarms that use them.
class MainAlarmsTest : public test::EmulatorWindowFixture {
protected:
    // The base goes first because it prepares what the next two lines change. Both are in place
    // before a test constructs its Console.
    void SetUp() override {
        EmulatorWindowFixture::SetUp();
        edition([](OEMConfig& e) { e.supportLocPlay = true; });
        magr->setActive(true);
    }

    // A main window wired to the emulator with its scenes and alarms, put together by hand from
    // the parts the alarm linkage needs.
    struct Console {
        // The services are moved into the window, so a test must fill them beforehand and look
        // them up through the window afterwards. planService is only borrowed and has to outlive
        // the Console; null means that no plans are attached.
        explicit Console(MainAlarmsTest& t, MainServices services = {},
                         PlanService* planService = nullptr)
            : w(std::move(services)),
              wired(w, *t.magr, ConnectionOptions{}),
              wallOps(w, *t.magr, wired.connection().info()),
              scenes(w, *t.magr, wired, wallOps.operations()),
              alarms(&t.plugins) {
            w.context().setOperationLog(t.log);
            MainAlarms::Parts parts;
            parts.window = &w;
            parts.scenes = &scenes;
            parts.wallOps = &wallOps.operations();
            // Looked up in the services the window now owns, not in the moved-from argument.
            parts.catalogue = decoderCatalogue(w.context().services());
            parts.plans = planService;
            alarms.attach(parts);
        }
        // The alarms hold pointers to the window, the scenes and the wall operations, so they are
        // shut down first, while all of these still exist. Only then is the window cleaned up.
        ~Console() {
            alarms.shutdown();
            w.cleanUp();
        }

        // The declaration order is the construction order: wired needs w, wallOps needs the
        // connection of wired, and scenes needs all three. Destruction runs backwards, so alarms
        // goes first and w last.
        MainWindow w;
        WindowConnection wired;
        WindowWallOps wallOps;
        MainScenes scenes;
        MainAlarms alarms;
    };

    // Builds one host and one entry that reacts to its input 1. That entry has index 0, which is
    // what alarmState(0) reads in the tests. Tests whose entry shows a camera or calls a plan pass
    // scene 0 and fill in the other fields themselves.
    static alarms::AlarmConfig hallWithScene(int sceneId) {
        alarms::AlarmConfig c;
        alarms::HostInfo h;
        h.hostName = QStringLiteral("Hall");
        h.host = QStringLiteral("10.0.0.5");
        h.userName = QStringLiteral("admin");
        h.password = QStringLiteral("pw");
        c.hosts.push_back(h);
        alarms::AlarmCfgItem e;
        // An entry refers to its host by name, so any further entry must repeat the same hostName
        // to be tied to it.
        e.alarmHostName = h.hostName;
        e.alarmInPortNum = 1;
        e.sceneId = sceneId;
        c.items.push_back(e);
        return c;
    }

    // The alarms receive a pointer to this list; tests reach the host they fire alarms on through
    // plugin.hosts.
    alarms::test::FakePluginList plugins;
};

TEST_F(MainAlarmsTest, AnAlarmRecallsItsSceneOnTheController) {
    emu::Window win;
    win.id = 1;
    win.channel = 2;
    win.rect = Rect(0, 0, 960, 540);
    // The 7 in the key is the number hallWithScene(7) puts into the entry, and wall 0 is the one
    // checked at the end.
    emulator->state().scenes[{0, 7}] = emu::Scene{QStringLiteral("Alarm"), {win}};
    Console console(*this);
    console.w.show();
    ASSERT_TRUE(test::waitWindowIdle(console.w));
    ASSERT_TRUE(console.alarms.runtime().config().hosts.empty());
    console.alarms.runtime().setConfig(hallWithScene(7));

    // Arming makes host calls that finish later, so the test pumps events until none is pending
    // before it checks armed() and touches the host.
    console.w.action(QStringLiteral("actSetupAlarmChan"))->trigger();
    ASSERT_TRUE(test::pumpUntil(
        [&] { return console.alarms.runtime().pendingHostCalls() == 0; }, 10000));
    ASSERT_TRUE(console.alarms.runtime().armed());
    QSignalSpy done(&console.alarms.runtime(), &alarms::AlarmRuntime::requestFinished);
    // The alarm comes from a foreign thread, as from a plug-in. join() blocks this thread without
    // running its event loop, so fireSwitch must return without waiting for the window's thread;
    // otherwise the test would hang here.
    std::thread sdk([&] { plugins.plugin.hosts.at(0)->fireSwitch(2001, 1); });
    sdk.join();
    ASSERT_TRUE(test::pumpUntil([&] { return done.count() == 1; }, 10000));
    // The whole window list is compared, so an extra window on the wall fails as surely as a
    // missing one. The wall is polled with a limit of its own after the request has finished.
    ASSERT_TRUE(test::pumpUntil(
        [&] { return emulator->state().walls[0].windows == std::vector<emu::Window>{win}; },
        10000));
    // The entry keeps the code that was fired until the input reports something else.
    EXPECT_EQ(console.alarms.runtime().alarmState(0), 2001);
}

// Two alarms in one burst: the first recalls a scene, the second shows an input on a screen.
// Against the controller answering and silent, the scene is read on the device manager's
// worker (the window's thread never waits and its timer keeps ticking) and the second
// alarm's window goes to the controller only after the scene's reads.
TEST_F(MainAlarmsTest, TheSceneStepReadsOffTheWindowsThreadAndTheNextStepFollowsIt) {
    emu::Window win;
    win.id = 1;
    win.channel = 2;
    win.rect = Rect(0, 0, 960, 540);
    emulator->state().scenes[{0, 7}] = emu::Scene{QStringLiteral("Alarm"), {win}};
    Console console(*this);
    console.w.show();
    ASSERT_TRUE(test::pumpUntil(
        [&] { return console.w.context().wallsRead() && !console.w.isBusy(); }, 10000));
    // The input the second alarm shows: a DVI input on channel 2.
    ChannelList& channels = console.w.context().channels();
    // keyName is read through this pointer after the rebuild below, so rebuilding must leave the
    // added entry where it is.
    const ChannelData* input = &test::addEntry(channels, {2, 0, SignalType::DVI, 1});
    channels.rebuildValidChannels();
    alarms::AlarmConfig config = hallWithScene(7);
    // Tied to the same host but to input 2, so fireSwitch(2001, 2) triggers this entry and input 1
    // the scene.
    alarms::AlarmCfgItem shown;
    shown.alarmHostName = config.hosts.front().hostName;
    shown.alarmInPortNum = 2;
    shown.sourceType = QStringLiteral("INPUT");
    shown.inputSrc = input->keyName;
    shown.screenId = 1;
    config.items.push_back(shown);
    console.alarms.runtime().setConfig(config);
    console.alarms.arm();
    ASSERT_TRUE(test::pumpUntil(
        [&] { return console.alarms.runtime().pendingHostCalls() == 0; }, 10000));
    ASSERT_TRUE(console.alarms.runtime().armed());
    alarms::test::FakeAlarmHost& host = *plugins.plugin.hosts.at(0);
    // Frames are recognised by their first four bytes and the comparison is case-sensitive, which
    // is why call and CALL are both listed.
    const auto isRecall = [](const QByteArray& f) {
        return f.startsWith("call") || f.startsWith("CAL2") || f.startsWith("CALL");
    };
    // A frame that matches here before the last recall frame makes the order check below fail.
    const auto isWindow = [](const QByteArray& f) {
        return f.startsWith("open") || f.startsWith("ope2") || f.startsWith("move");
    };

    // The answering round runs first; each round clears the fault rules before setting its own.
    // The silent emulator sends no answers but still records what it receives, so the order of
    // frames can be checked in both rounds.
    for (const bool silent : {false, true}) {
        SCOPED_TRACE(silent ? "silent" : "answering");
        emulator->faults().clear();
        if (silent)
            emulator->faults().setGlobal(emu::FaultRule::silent());
        // The emulator's list grows over both rounds; this mark lets the test cut out the frames
        // of the current one.
        const qsizetype framesBefore = emulator->receivedFrames().size();
        int ticks = 0;
        QTimer ticker;
        // The timer fires on the window's thread and only while its event loop turns, so ticks
        // grow only if that thread is not blocked.
        QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
        ticker.start(10);
        // The counter runs on from earlier work, so only its change during this round says
        // something.
        const int waitsBefore = magr->ownerThreadWaits();
        QSignalSpy done(&console.alarms.runtime(), &alarms::AlarmRuntime::requestFinished);

        // Both alarms are fired before this thread pumps events again, so the second is already
        // there while the first is being handled.
        std::thread sdk([&] {
            host.fireSwitch(2001, 1);
            host.fireSwitch(2001, 2);
        });
        sdk.join();
        // The long limit leaves room for the silent round, in which the reads go unanswered.
        ASSERT_TRUE(test::pumpUntil([&] { return done.count() == 2; }, 60000)) << done.count();
        QList<QByteArray> frames;
        // A finished request does not prove that its frame has reached the emulator, so the test
        // polls for the first window frame. Each poll replaces frames, and the last snapshot is
        // the one examined below.
        ASSERT_TRUE(test::pumpUntil(
            [&] {
                frames = emulator->receivedFrames().mid(framesBefore);
                return std::any_of(frames.begin(), frames.end(), isWindow);
            },
            30000));
        ticker.stop();

        EXPECT_EQ(magr->ownerThreadWaits(), waitsBefore) << "the window's thread waited";
        qsizetype lastRecall = -1;
        qsizetype firstWindow = -1;
        // Keeps the last recall frame but the first window frame. For recall, recall, window this
        // gives 1 and 2, which passes; for recall, window, recall it gives 2 and 1, which fails.
        for (qsizetype i = 0; i < frames.size(); ++i) {
            if (isRecall(frames[i]))
                lastRecall = i;
            if (firstWindow < 0 && isWindow(frames[i]))
                firstWindow = i;
        }
        const QByteArray wire = frames.join(' ');
        // Needed beside the next check: with no recall frame lastRecall stays -1, and any window
        // frame would count as later.
        EXPECT_GE(lastRecall, 0) << wire.constData();
        EXPECT_GT(firstWindow, lastRecall) << wire.constData();
        if (silent) {
            // The controller was waited for on the worker: the window ticked meanwhile.
            EXPECT_GT(ticks, 0);
        } else {
            EXPECT_EQ(console.w.canvas(0)->getWndCount(), 2);  // the scene's and the input's
        }

        // Both inputs normal again, for the next round.
        QSignalSpy normal(&console.alarms.runtime(), &alarms::AlarmRuntime::requestFinished);
        // A return to normal ends with requestFinished as well. Waiting for both here keeps them
        // out of the next round's spy.
        std::thread end([&] {
            host.fireSwitch(2000, 1);
            host.fireSwitch(2000, 2);
        });
        end.join();
        ASSERT_TRUE(test::pumpUntil([&] { return normal.count() == 2; }, 10000));
    }
}

// A decoder switching that answers when the test says.
class HeldSwitching final : public ForwardingSourceSwitching {
public:
    HeldSwitching() : ForwardingSourceSwitching(nullptr) {}
    // Records the question and keeps the callback without calling it, so the linkage stays in its
    // camera step until the test answers with true or false.
    void switchDecSourceLater(const QString& id, int channel, bool, int sub,
                              std::function<void(bool)> done) override {
        // Channel 5 with sub 0 is recorded as the id followed by " on 5.0", the form the test
        // compares with.
        asked << QStringLiteral("%1 on %2.%3").arg(id).arg(channel).arg(sub);
        held.push_back(std::move(done));
    }
    QStringList asked;
    std::vector<std::function<void(bool)>> held;
};

// The camera step: the camera's decoder input takes the source without the window waiting,
// and the camera's window goes on its screen once the input took it (not when it refused).
TEST_F(MainAlarmsTest, TheCameraStepShowsTheCameraOnceItsInputTookTheSource) {
    const QString cameraId = QStringLiteral("{0A000000-0000-4000-8000-000000000031}");
    MainServices services;
    addDecoderCatalogue(services);
    // The reference is taken before ownership moves into the services; it stays valid as long as
    // the Console keeps them.
    auto held = std::make_unique<HeldSwitching>();
    HeldSwitching& switching = *held;
    services.sourceSwitching = std::move(held);
    Console console(*this, std::move(services));
    console.w.show();
    ASSERT_TRUE(test::pumpUntil(
        [&] { return console.w.context().wallsRead() && !console.w.isBusy(); }, 10000));
    // services was moved from above, so the catalogue is fetched from the window's own services.
    CatalogueSources* catalogue = decoderCatalogue(console.w.context().services());
    ASSERT_NE(catalogue, nullptr);
    codecs::DecSourceMgr& m = catalogue->catalogue();
    auto camera = std::make_unique<codecs::DecSource>(cameraId);
    camera->ip = QStringLiteral("10.0.0.31");
    camera->setDispName(QStringLiteral("Gate"));
    // add() takes ownership of the camera and returns what the local node lists, so camera is
    // empty from here on.
    m.localNode.sources = {m.localSources.add(std::move(camera))};
    ChannelList& channels = console.w.context().channels();
    // The decoder input on channel 5, sub 0 is the one the switching request and the camera's
    // window are expected to use.
    test::addEntry(channels, {5, 0, SignalType::DECODER, 1});
    channels.rebuildValidChannels();

    alarms::AlarmConfig config = hallWithScene(0);
    // The entry names the camera by address only. The recorded request carries cameraId, so the
    // address must have been resolved through the catalogue.
    alarms::AlarmCfgItem& entry = config.items.front();
    entry.sourceType = QStringLiteral("IPC");
    entry.deviceIP = QStringLiteral("10.0.0.31");
    entry.deviceChannel = 1;  // the camera's channel in the catalogue
    entry.screenId = 2;
    console.alarms.runtime().setConfig(config);
    console.alarms.arm();
    ASSERT_TRUE(test::pumpUntil(
        [&] { return console.alarms.runtime().pendingHostCalls() == 0; }, 10000));
    ASSERT_TRUE(console.alarms.runtime().armed());
    alarms::test::FakeAlarmHost& host = *plugins.plugin.hosts.at(0);
    WndMgr& canvas = *console.w.canvas(0);

    // Clearing the canvas and the recorded questions at the start of each round lets the counts
    // below start from zero.
    for (const bool took : {false, true}) {
        SCOPED_TRACE(took ? "taken" : "refused");
        canvas.clearWnds();
        switching.asked.clear();
        QSignalSpy done(&console.alarms.runtime(), &alarms::AlarmRuntime::requestFinished);
        std::thread sdk([&] { host.fireSwitch(2001, 1); });
        sdk.join();
        ASSERT_TRUE(test::pumpUntil([&] { return switching.held.size() == 1; }, 10000));
        EXPECT_EQ(switching.asked, QStringList{cameraId + QStringLiteral(" on 5.0")});
        // Not answered: the linkage waits, the wall shows nothing yet.
        EXPECT_FALSE(test::pumpUntil([&] { return done.count() > 0; }, 200));
        EXPECT_EQ(canvas.getWndCount(), 0);
        // The callback is moved out and the list emptied before answering, so the next round's
        // wait for exactly one held question starts from none.
        auto answer = std::move(switching.held.front());
        switching.held.clear();
        answer(took);
        ASSERT_TRUE(test::pumpUntil([&] { return done.count() == 1; }, 10000));
        // A refusal ends the request too, since done counts 1 in both rounds; the difference is
        // that no window appears.
        EXPECT_EQ(canvas.getWndCount(), took ? 1 : 0);
        if (took) {
            EXPECT_EQ(canvas.getWnd(0)->channel, 5);
        }

        QSignalSpy normal(&console.alarms.runtime(), &alarms::AlarmRuntime::requestFinished);
        // The input has to report normal before the next round fires the same alarm code on it
        // again.
        std::thread end([&] { host.fireSwitch(2000, 1); });
        end.join();
        ASSERT_TRUE(test::pumpUntil([&] { return normal.count() == 1; }, 10000));
    }
}

// A plan service whose runner works over recording devices; its scene steps wait while the
// test holds them.
class RecordedPlans final : public PlanService {
public:
    // The runner is the real ProjectHelper working on recording devices, so the busy refusal comes
    // from the plan code itself. The remaining overrides do nothing or report failure.
    RecordedPlans() : helper(devices, clock) {}
    bool available() const override { return true; }
    void init() override {}
    void restoreCycling(bool) override {}
    bool setCurrentProject(const QString&) override { return false; }
    QString currentProjectId() const override { return {}; }
    void refreshTree() override {}
    bool saveSceneAsProject(int, int, const QString&) override { return false; }
    int removeProjectsOfScenes(int, const QList<int>&) override { return 0; }
    int removeProjectsOfMissingScenes(int, const std::bitset<256>&) override { return 0; }
    plans::ProjectHelper& runner() override { return helper; }

    // devices and clock are declared before helper because its constructor receives both; moving
    // helper above them would hand it objects not yet constructed.
    plantest::FakePlanDevices devices;
    plantest::FakePlanClock clock;
    plans::ProjectHelper helper;
};

// An alarm's plan refused because another plan runs is logged by the plan's name, in the
// operator's language (it was logged by its Guid with an English "(busy)").
TEST_F(MainAlarmsTest, APlanRefusedAsBusyIsLoggedByItsNameInTheOperatorsLanguage) {
    // Declared before the Console, which borrows its address, and therefore destroyed after it.
    RecordedPlans plans;
    // Each plan gets one scene step. The step of this plan is what later occupies the runner,
    // while the alarm asks for the other plan.
    plans::Project& running = plans.helper.root().add<plans::Project>();
    running.setCaption(QStringLiteral("Long"));
    running.add<plans::ProjectCtrlItem>().setSceneId(3);
    plans::Project& night = plans.helper.root().add<plans::Project>();
    night.setCaption(QStringLiteral("Night"));
    night.add<plans::ProjectCtrlItem>().setSceneId(4);
    // Rebuilt after both plans are in the tree, so that the list covers both before either is
    // called.
    plans.helper.rebuildProjectList();
    Console console(*this, {}, &plans);
    alarms::AlarmConfig config = hallWithScene(0);
    config.items.front().vxProjectId = night.guid();
    console.alarms.runtime().setConfig(config);
    console.alarms.arm();
    ASSERT_TRUE(test::pumpUntil(
        [&] { return console.alarms.runtime().pendingHostCalls() == 0; }, 10000));
    ASSERT_TRUE(console.alarms.runtime().armed());
    // Another plan holds the runner.
    plans.devices.holdScenes = true;
    // Ran is returned although the scene step is still held; the held step is what keeps isBusy()
    // true while the alarm arrives.
    ASSERT_EQ(plans.helper.callProject(running), plans::CallResult::Ran);
    ASSERT_TRUE(plans.helper.isBusy());

    QSignalSpy done(&console.alarms.runtime(), &alarms::AlarmRuntime::requestFinished);
    QStringList logged;
    // The log channel is shared by the process and the lambda refers to a local list, so the
    // connection must be cut before the test ends.
    const QMetaObject::Connection c = QObject::connect(
        &alarmLogChannel(), &AlarmLogChannel::recordPosted,
        [&logged](const LogInfoRec& r) { logged << r.content; });
    std::thread sdk([&] { plugins.plugin.hosts.at(0)->fireSwitch(2001, 1); });
    sdk.join();
    ASSERT_TRUE(test::pumpUntil([&] { return done.count() == 1; }, 10000));
    // The end of the request does not mean that its log record has been delivered, so the channel
    // must run empty before logged is read.
    ASSERT_TRUE(test::pumpUntil([] { return alarmLogChannel().waitingRecords() == 0; }, 10000));
    QObject::disconnect(c);
    // The inner text takes the plan's name, and the result becomes the argument of the outer one.
    // The literal comparison below pins the wording, so a failed lookup that gave the same wrong
    // text on both sides would still be caught.
    const QString told = alarms::alarmFormat(
        "sAlarm_PlanNotTaken", {alarms::alarmFormat("sAlarm_PlanBusy", {QStringLiteral("Night")})});
    EXPECT_TRUE(logged.contains(told)) << logged.join(u'\n').toStdString();
    EXPECT_EQ(told, QStringLiteral("预案未被执行：“Night”（另一个预案正在运行）"));
    EXPECT_FALSE(logged.join(u'\n').contains(night.guid()));
    // Ends the held step before the objects go away. The list is exchanged for an empty one first,
    // so a callback that adds a new held scene does not alter the list being walked.
    for (auto& held : std::exchange(plans.devices.heldScenes, {}))
        held(plans::PlanDevices::SceneRecall::Recalled);
}

TEST_F(MainAlarmsTest, OpeningTheConfigurationWaitsForDisarmingAndStartsEveryEntryIdle) {
    Console console(*this);
    // The stored configuration has scene 0. Later checks use that value to tell a reloaded
    // configuration from one edited in the dialog, which sets scene 8.
    ASSERT_TRUE(console.alarms.database().save(hallWithScene(0)));
    ASSERT_TRUE(console.alarms.loadConfig());
    // The dialog: cancelled first, then OK with a scene.
    std::vector<int> statesSeen;
    bool accept = false;
    // Takes the place of the dialog: it notes the entry's state at the moment of opening, edits
    // the configuration in place and returns true for OK or false for cancel.
    console.alarms.setConfigDialog([&](alarms::AlarmConfig& c, QWidget*) {
        statesSeen.push_back(console.alarms.runtime().alarmState(0));
        EXPECT_EQ(c.items.size(), 1u);
        // EXPECT_EQ does not stop the callback, so an empty list has to be caught before front()
        // is called.
        if (!accept || c.items.empty())
            return false;
        c.items.front().sceneId = 8;
        return true;
    });
    console.w.action(QStringLiteral("actSetupAlarmChan"))->trigger();
    ASSERT_TRUE(test::pumpUntil(
        [&] { return console.alarms.runtime().pendingHostCalls() == 0; }, 10000));
    QSignalSpy done(&console.alarms.runtime(), &alarms::AlarmRuntime::requestFinished);
    std::thread sdk([&] { plugins.plugin.hosts.at(0)->fireSwitch(2002, 1); });
    sdk.join();
    ASSERT_TRUE(test::pumpUntil([&] { return done.count() == 1; }, 10000));
    ASSERT_EQ(console.alarms.runtime().alarmState(0), 2002);

    // While armed the action must only warn: the dialog callback has not run, so statesSeen is
    // still empty.
    console.w.action(QStringLiteral("actSetupAlarmHost"))->trigger();
    EXPECT_TRUE(statesSeen.empty());
    ASSERT_FALSE(prompts.summary().isEmpty());
    EXPECT_EQ(prompts.summary().last(), QStringLiteral("W:请先撤防！"));

    // armed() is false as soon as the action returns, though the calls to the host finish later
    // and are waited for separately.
    console.w.action(QStringLiteral("ActCloseAlarmChan"))->trigger();
    EXPECT_FALSE(console.alarms.runtime().armed());
    ASSERT_TRUE(test::pumpUntil(
        [&] { return console.alarms.runtime().pendingHostCalls() == 0; }, 10000));
    EXPECT_EQ(console.alarms.runtime().alarmState(0), 2002);  // disarming keeps it
    // Opening reloads the stored configuration: the entry left in alarm is idle again, also
    // when the dialog is cancelled.
    console.w.action(QStringLiteral("actSetupAlarmHost"))->trigger();
    // The single 0 shows that the entry was reset before the dialog opened, not after it closed.
    EXPECT_EQ(statesSeen, std::vector<int>{0});
    EXPECT_EQ(console.alarms.runtime().alarmState(0), 0);
    EXPECT_EQ(console.alarms.runtime().config().items.front().sceneId, 0);

    accept = true;
    console.w.action(QStringLiteral("actSetupAlarmHost"))->trigger();
    // Exactly one more opening was noted, so scene 8 came from this single accepted edit.
    EXPECT_EQ(statesSeen.size(), 2u);
    EXPECT_EQ(console.alarms.runtime().config().items.front().sceneId, 8);
}

}  // namespace
}  // namespace vx
