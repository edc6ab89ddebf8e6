// Alarm linkage in the main window against the controller emulator: an alarm from the
// plug-in's thread recalls the linked scene on the controller, the configuration is refused
// while armed, opening it reloads the stored configuration with every entry idle, and a
// configuration edited on OK reaches the runtime.

#include "main/services/alarm_service.h"

#include "alarms/alarm_database.h"
#include "alarms/alarm_fakes.h"
#include "alarms/alarm_runtime.h"
#include "foundation/config/oem_config.h"
#include "main/connection/controller_connection.h"
#include "main/services/scene_service.h"
#include "main/shell/linked_window_fixture.h"
#include "main/shell/main_window.h"
#include "main/shell/window_connection.h"
#include "main/shell/window_wall_ops.h"
#include "main/wallops/wall_operations.h"
#include "testsupport/event_wait.h"

#include <QSignalSpy>
#include <thread>

namespace vx {
namespace {

class MainAlarmsTest : public test::EmulatorWindowFixture {
protected:
    void SetUp() override {
        EmulatorWindowFixture::SetUp();
        edition([](OEMConfig& e) { e.supportLocPlay = true; });
        magr->setActive(true);
    }

    struct Console {
        explicit Console(MainAlarmsTest& t)
            : wired(w, *t.magr, ConnectionOptions{}),
              wallOps(w, *t.magr, wired.connection().info()),
              scenes(w, *t.magr, wired, wallOps.operations()),
              alarms(&t.plugins) {
            w.context().setOperationLog(t.log);
            MainAlarms::Parts parts;
            parts.window = &w;
            parts.scenes = &scenes;
            parts.wallOps = &wallOps.operations();
            alarms.attach(parts);
        }
        ~Console() {
            alarms.shutdown();
            w.cleanUp();
        }

        MainWindow w;
        WindowConnection wired;
        WindowWallOps wallOps;
        MainScenes scenes;
        MainAlarms alarms;
    };

    static alarms::AlarmConfig hallWithScene(int sceneId) {
        alarms::AlarmConfig c;
        alarms::HostInfo h;
        h.hostName = QStringLiteral("Hall");
        h.host = QStringLiteral("10.0.0.5");
        h.userName = QStringLiteral("admin");
        h.password = QStringLiteral("pw");
        c.hosts.push_back(h);
        alarms::AlarmCfgItem e;
        e.alarmHostName = h.hostName;
        e.alarmInPortNum = 1;
        e.sceneId = sceneId;
        c.items.push_back(e);
        return c;
    }

    alarms::test::FakePluginList plugins;
};

TEST_F(MainAlarmsTest, AnAlarmRecallsItsSceneOnTheController) {
    emu::Window win;
    win.id = 1;
    win.channel = 2;
    win.rect = Rect(0, 0, 960, 540);
    emulator->state().scenes[{0, 7}] = emu::Scene{QStringLiteral("Alarm"), {win}};
    Console console(*this);
    console.w.show();
    ASSERT_TRUE(test::waitWindowIdle(console.w));
    ASSERT_TRUE(console.alarms.runtime().config().hosts.empty());
    console.alarms.runtime().setConfig(hallWithScene(7));

    console.w.action(QStringLiteral("actSetupAlarmChan"))->trigger();
    ASSERT_TRUE(console.alarms.runtime().armed());
    QSignalSpy done(&console.alarms.runtime(), &alarms::AlarmRuntime::requestFinished);
    std::thread sdk([&] { plugins.plugin.hosts.at(0)->fireSwitch(2001, 1); });
    sdk.join();
    ASSERT_TRUE(test::pumpUntil([&] { return done.count() == 1; }, 10000));
    ASSERT_TRUE(magr->waitIdle(10000));
    EXPECT_EQ(emulator->state().walls[0].windows, std::vector<emu::Window>{win});
    EXPECT_EQ(console.alarms.runtime().alarmState(0), 2001);
}

TEST_F(MainAlarmsTest, OpeningTheConfigurationWaitsForDisarmingAndStartsEveryEntryIdle) {
    Console console(*this);
    ASSERT_TRUE(console.alarms.database().save(hallWithScene(0)));
    ASSERT_TRUE(console.alarms.loadConfig());
    // The dialog: cancelled first, then OK with a scene.
    std::vector<int> statesSeen;
    bool accept = false;
    console.alarms.setConfigDialog([&](alarms::AlarmConfig& c, QWidget*) {
        statesSeen.push_back(console.alarms.runtime().alarmState(0));
        EXPECT_EQ(c.items.size(), 1u);
        if (!accept || c.items.empty())
            return false;
        c.items.front().sceneId = 8;
        return true;
    });
    console.w.action(QStringLiteral("actSetupAlarmChan"))->trigger();
    QSignalSpy done(&console.alarms.runtime(), &alarms::AlarmRuntime::requestFinished);
    std::thread sdk([&] { plugins.plugin.hosts.at(0)->fireSwitch(2002, 1); });
    sdk.join();
    ASSERT_TRUE(test::pumpUntil([&] { return done.count() == 1; }, 10000));
    ASSERT_EQ(console.alarms.runtime().alarmState(0), 2002);

    console.w.action(QStringLiteral("actSetupAlarmHost"))->trigger();
    EXPECT_TRUE(statesSeen.empty());
    ASSERT_FALSE(prompts.summary().isEmpty());
    EXPECT_EQ(prompts.summary().last(), QStringLiteral("W:请先撤防！"));

    console.w.action(QStringLiteral("ActCloseAlarmChan"))->trigger();
    EXPECT_FALSE(console.alarms.runtime().armed());
    EXPECT_EQ(console.alarms.runtime().alarmState(0), 2002);  // disarming keeps it
    // Opening reloads the stored configuration: the entry left in alarm is idle again, also
    // when the dialog is cancelled.
    console.w.action(QStringLiteral("actSetupAlarmHost"))->trigger();
    EXPECT_EQ(statesSeen, std::vector<int>{0});
    EXPECT_EQ(console.alarms.runtime().alarmState(0), 0);
    EXPECT_EQ(console.alarms.runtime().config().items.front().sceneId, 0);

    accept = true;
    console.w.action(QStringLiteral("actSetupAlarmHost"))->trigger();
    EXPECT_EQ(statesSeen.size(), 2u);
    EXPECT_EQ(console.alarms.runtime().config().items.front().sceneId, 8);
}

}  // namespace
}  // namespace vx
