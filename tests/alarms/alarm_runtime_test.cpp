// The alarm runtime against an in-process alarm-host plug-in: arming, callbacks from foreign
// threads, the duplicate rule, linkage order and its stop rules, and configuration changes
// while alarms are live.

#include "alarm_fakes.h"
#include "alarms/alarm_runtime.h"
#include "alarms/alarm_texts.h"
#include "foundation/plugins/alarm_log.h"
#include "testsupport/event_wait.h"

#include <gtest/gtest.h>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <optional>
#include <condition_variable>
#include <QTimer>
#include <mutex>
#include <thread>
#include <vector>

namespace vx::alarms {
namespace {

using test::FakePluginList;
using test::RecordingLinkage;

// Records finished requests. The runtime emits them on its worker threads, several at once,
// so the record is locked (a QSignalSpy appends to its list unguarded).
class FinishedRequests {
public:
    explicit FinishedRequests(AlarmRuntime* runtime) {
        connection_ = QObject::connect(runtime, &AlarmRuntime::requestFinished,
                                       [this](const AlarmEvent&, int entriesRun) {
                                           std::lock_guard lock(mutex_);
                                           entriesRun_.push_back(entriesRun);
                                       });
    }
    ~FinishedRequests() { QObject::disconnect(connection_); }
    FinishedRequests(const FinishedRequests&) = delete;
    FinishedRequests& operator=(const FinishedRequests&) = delete;
    int count() const {
        std::lock_guard lock(mutex_);
        return int(entriesRun_.size());
    }
    bool isEmpty() const { return count() == 0; }
    int entriesRun(int i) const {
        std::lock_guard lock(mutex_);
        return entriesRun_.at(size_t(i));
    }

private:
    mutable std::mutex mutex_;
    std::vector<int> entriesRun_;
    QMetaObject::Connection connection_;
};

HostInfo hostAt(const QString& name, const QString& address, const QString& password = QStringLiteral("pw")) {
    HostInfo h;
    h.hostName = name;
    h.host = address;
    h.userName = QStringLiteral("admin");
    h.password = password;
    return h;
}

AlarmCfgItem entry(const QString& host, int input) {
    AlarmCfgItem i;
    i.alarmHostName = host;
    i.alarmInPortNum = input;
    return i;
}

// Input 0 of "Hall" mails a picture of camera 10.0.0.31.
AlarmCfgItem mailedPictureEntry() {
    AlarmCfgItem e = entry(QStringLiteral("Hall"), 0);
    e.sendEmail = 1;
    e.capturePicture = 1;
    e.deviceIP = QStringLiteral("10.0.0.31");
    return e;
}

class AlarmRuntimeTest : public ::testing::Test {
protected:
    void SetUp() override {
        QCoreApplication::sendPostedEvents(&alarmLogChannel());
        logs = std::make_unique<QSignalSpy>(&alarmLogChannel(), &AlarmLogChannel::recordPosted);
        config.hosts.push_back(hostAt(QStringLiteral("Hall"), QStringLiteral("10.0.0.5")));
    }

    // Makes the runtime with the configuration, arms it and returns the armed host.
    test::FakeAlarmHost& armed() {
        makeRuntime();
        runtime->arm();
        EXPECT_TRUE(settled(*runtime));
        EXPECT_TRUE(runtime->armed());
        return *plugins.plugin.hosts.at(0);
    }
    // Waits until the plug-in worker has told every call back.
    static bool settled(AlarmRuntime& r) {
        return vx::test::pumpUntil([&] { return r.pendingHostCalls() == 0; }, 10000);
    }
    void makeRuntime() {
        runtime = std::make_unique<AlarmRuntime>(&plugins, linkage);
        runtime->setConfig(config);
    }
    // Fires from a thread of its own, as the SDK does, and waits for the linkage.
    void fireSwitchAndWait(test::FakeAlarmHost& host, int type, int input) {
        FinishedRequests done(runtime.get());
        std::thread sdk([&] { host.fireSwitch(type, input); });
        sdk.join();
        ASSERT_TRUE(vx::test::pumpUntil([&] { return done.count() == 1; }, 5000));
    }
    QStringList logTexts() {
        QCoreApplication::sendPostedEvents(&alarmLogChannel());
        QStringList out;
        for (const auto& args : *logs)
            out << args.at(0).value<LogInfoRec>().content;
        return out;
    }

    FakePluginList plugins;
    RecordingLinkage linkage;
    AlarmConfig config;
    std::unique_ptr<AlarmRuntime> runtime;
    std::unique_ptr<QSignalSpy> logs;
};

TEST_F(AlarmRuntimeTest, ArmingLogsInEveryHostAndRefusesASecondArm) {
    config.hosts.push_back(hostAt(QStringLiteral("Gate"), QStringLiteral("10.0.0.6")));
    test::FakeAlarmHost& first = armed();
    ASSERT_EQ(plugins.plugin.hosts.size(), 2u);
    EXPECT_EQ(first.ip, u"10.0.0.5");
    EXPECT_EQ(first.port, u"8000");
    EXPECT_EQ(first.setups, 1);
    runtime->arm();
    ASSERT_TRUE(settled(*runtime));
    EXPECT_EQ(first.logins, 1);
    const QStringList texts = logTexts();
    EXPECT_TRUE(texts.contains(QStringLiteral("网络报警主机 10.0.0.5 布防成功")));
    EXPECT_TRUE(texts.contains(QStringLiteral("网络报警主机 10.0.0.6 布防成功")));
    EXPECT_TRUE(texts.contains(QStringLiteral("已布防，请不要重复布防！")));

    runtime->disarm();
    EXPECT_FALSE(runtime->armed());
    ASSERT_TRUE(settled(*runtime));
    EXPECT_EQ(first.closes, 1);
    runtime->arm();  // armed again after a disarm
    ASSERT_TRUE(settled(*runtime));
    EXPECT_TRUE(runtime->armed());
    runtime->clearAlarms();
    EXPECT_FALSE(runtime->armed());
    ASSERT_TRUE(settled(*runtime));
    EXPECT_EQ(first.clearedZone, -1);
    EXPECT_TRUE(logTexts().contains(QStringLiteral("网络报警主机 10.0.0.5 消警成功")));
}

TEST_F(AlarmRuntimeTest, ArmedOnlyWhenAHostWasArmed) {
    const struct {
        const char* what;
        bool pluginPresent;
        int loginResult;
        int setupResult;
        QString password;
        const char* logged;
    } cases[] = {
        {"missing plug-in", false, 1, 0, QStringLiteral("pw"), "找不到报警主机插件：HKNetSDK"},
        {"login refused", true, -1, 0, QStringLiteral("pw"), "网络报警主机 10.0.0.5 登录失败"},
        {"no password", true, 1, 0, QString(), "网络报警主机 10.0.0.5 未设置登录密码"},
        {"setup refused", true, 1, -1, QStringLiteral("pw"), "网络报警主机 10.0.0.5 布防失败"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        plugins.present = c.pluginPresent;
        plugins.plugin.hosts.clear();
        plugins.plugin.nextLoginResult = c.loginResult;
        config.hosts = {hostAt(QStringLiteral("Hall"), QStringLiteral("10.0.0.5"), c.password)};
        makeRuntime();
        if (c.pluginPresent) {
            // The host object exists before arming, as a dialog login leaves it.
            plugins.plugin.createAlarmHost()->setIP(u"10.0.0.5");
            plugins.plugin.hosts[0]->setupResult = c.setupResult;
        }
        logs->clear();
        runtime->arm();
        ASSERT_TRUE(settled(*runtime));
        EXPECT_FALSE(runtime->armed());
        EXPECT_TRUE(logTexts().contains(QString::fromUtf8(c.logged))) << logTexts().join(u'|').toStdString();
        runtime.reset();
    }
    // Without a plug-in host at all.
    AlarmRuntime none(nullptr, linkage);
    none.setConfig(config);
    none.arm();
    ASSERT_TRUE(settled(none));
    EXPECT_FALSE(none.armed());
    EXPECT_FALSE(none.loginPluginDevice(QStringLiteral("10.0.0.5"), QStringLiteral("a"),
                                        QStringLiteral("b"), 8000).ok);
}

TEST_F(AlarmRuntimeTest, HostLoginForTheDialog) {
    makeRuntime();
    auto ok = runtime->loginPluginDevice(QStringLiteral("10.0.0.9"), QStringLiteral("admin"),
                                         QStringLiteral("pw"), 8001);
    EXPECT_TRUE(ok.ok);
    EXPECT_EQ(ok.inputs, 8);
    EXPECT_EQ(plugins.plugin.hosts.at(0)->port, u"8001");
    auto empty = runtime->loginPluginDevice(QStringLiteral("10.0.0.9"), QStringLiteral("admin"),
                                            QString(), 8001);
    EXPECT_FALSE(empty.ok);
    EXPECT_EQ(empty.inputs, 0);
    EXPECT_EQ(empty.error, QStringLiteral("网络报警主机 10.0.0.9 未设置登录密码"));
    auto other = runtime->loginPluginDevice(QStringLiteral("10.0.0.9"), QStringLiteral("admin"),
                                            QStringLiteral("pw"), 8001, QStringLiteral("DHNetSDK"));
    EXPECT_EQ(other.error, QStringLiteral("找不到报警主机插件：DHNetSDK"));
}

// A host that is slow to log in: the hosts' plug-in calls run on the plug-in worker while
// the window's thread turns; armed follows once they are done unless a disarm came meanwhile;
// the dialog's log-in waits its turn; an end mid-way waits for the call under way and
// disarms what it armed, telling nothing.
TEST_F(AlarmRuntimeTest, HostCallsRunOnThePluginWorkerWhileTheWindowTurns) {
    enum class Then { Nothing, Disarm, End };
    const struct {
        const char* name;
        Then then;
        bool armedAfter;
    } cases[] = {
        {"arm", Then::Nothing, true},
        {"arm, then disarm at once", Then::Disarm, false},
        {"arm, then the runtime ends", Then::End, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        plugins.plugin.hosts.clear();
        makeRuntime();
        test::FakeAlarmHost& host = *static_cast<test::FakeAlarmHost*>(plugins.plugin.createAlarmHost());
        host.setIP(u"10.0.0.5");
        std::mutex gateMutex;
        std::condition_variable gateChanged;
        bool entered = false, open = false;
        host.onLogin = [&] {
            std::unique_lock lock(gateMutex);
            entered = true;
            gateChanged.notify_all();
            gateChanged.wait_for(lock, std::chrono::seconds(60), [&] { return open; });
        };
        auto openGate = [&] {
            std::lock_guard lock(gateMutex);
            open = true;
            gateChanged.notify_all();
        };
        auto gateEntered = [&] {
            std::lock_guard lock(gateMutex);
            return entered;
        };
        QSignalSpy armedChanges(runtime.get(), &AlarmRuntime::armedChanged);
        runtime->arm();
        ASSERT_TRUE(vx::test::pumpUntil(gateEntered, 10000));
        int ticks = 0;
        QTimer timer;
        QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
        timer.start(5);
        ASSERT_TRUE(vx::test::pumpUntil([&] { return ticks >= 3; }, 10000));
        EXPECT_FALSE(runtime->armed());
        EXPECT_TRUE(runtime->arming());
        // The dialog's log-in is asked meanwhile: it runs after the arm.
        std::optional<AlarmRuntime::LoginResult> dialogLogin;
        runtime->loginPluginDeviceLater(hostAt(QStringLiteral("Hall"), QStringLiteral("10.0.0.5")),
                                        [&](const AlarmRuntime::LoginResult& r) { dialogLogin = r; });
        if (c.then == Then::End) {
            std::thread plugin(openGate);
            runtime.reset();  // waits for the log-in under way; the dialog's is dropped
            plugin.join();
            vx::test::pumpUntil([] { return false; }, 100);
            EXPECT_FALSE(dialogLogin);
            EXPECT_EQ(host.logins, 1);
            EXPECT_EQ(host.closes, 1);  // what the arm set up is closed at the end
            EXPECT_EQ(armedChanges.count(), 0);
            continue;
        }
        if (c.then == Then::Disarm)
            runtime->disarm();
        openGate();
        ASSERT_TRUE(settled(*runtime));
        ASSERT_TRUE(dialogLogin.has_value());
        EXPECT_TRUE(dialogLogin->ok);
        EXPECT_EQ(runtime->armed(), c.armedAfter);
        EXPECT_FALSE(runtime->arming());
        EXPECT_EQ(armedChanges.count(), c.armedAfter ? 1 : 0);
        EXPECT_EQ(host.logins, 2);
        EXPECT_EQ(host.closes, c.then == Then::Disarm ? 1 : 0);
        ASSERT_EQ(host.loginThreads.size(), 2u);
        EXPECT_NE(host.loginThreads[0], QThread::currentThread());
        EXPECT_NE(host.loginThreads[1], QThread::currentThread());
        runtime.reset();
    }
}

TEST_F(AlarmRuntimeTest, AnInputInAlarmIgnoresFurtherTriggersUntilItIsNormal) {
    AlarmCfgItem e = entry(QStringLiteral("Hall"), 3);
    e.sceneId = 9;
    config.items = {e};
    test::FakeAlarmHost& host = armed();
    linkage.sceneResult = false;  // the scene fails: nothing stops, the state stays set

    fireSwitchAndWait(host, 2001, 3);
    EXPECT_EQ(runtime->alarmState(0), 2001);
    fireSwitchAndWait(host, 2002, 3);
    fireSwitchAndWait(host, 2001, 2);  // another input
    EXPECT_EQ(linkage.steps(), QStringList{QStringLiteral("scene 0/9")});
    fireSwitchAndWait(host, 2000, 3);
    EXPECT_EQ(runtime->alarmState(0), 0);
    fireSwitchAndWait(host, 2001, 3);
    EXPECT_EQ(linkage.steps().size(), 2);
    // A CID clearing ends every entry of the host.
    FinishedRequests done(runtime.get());
    std::thread sdk([&] { host.fireCid(1028, 0); });
    sdk.join();
    ASSERT_TRUE(vx::test::pumpUntil([&] { return done.count() == 1; }));
    EXPECT_EQ(runtime->alarmState(0), 0);
    // Steps ran on the main thread.
    EXPECT_TRUE(linkage.allOnThread(QThread::currentThread()));
}

// "消警" ends the alarm state of every entry: the next report of an input in alarm runs its
// linkage again, whether the input went normal in between or not, for a switch input and a
// CID zone alike.
TEST_F(AlarmRuntimeTest, AfterClearingTheNextAlarmOfAnInputRunsItsLinkageAgain) {
    AlarmCfgItem e = entry(QStringLiteral("Hall"), 3);
    e.sceneId = 9;
    config.items = {e};
    const struct {
        const char* name;
        int type;
    } cases[] = {
        {"switch shorted", 2001},
        {"switch open", 2002},
        {"CID zone", 1027},
    };
    test::FakeAlarmHost& host = armed();
    linkage.sceneResult = false;  // nothing stops: the state stays set after the run
    auto fire = [&](int type) {
        FinishedRequests done(runtime.get());
        std::thread sdk([&] {
            if (type == 1027)
                host.fireCid(type, 3);
            else
                host.fireSwitch(type, 3);
        });
        sdk.join();
        ASSERT_TRUE(vx::test::pumpUntil([&] { return done.count() == 1; }, 5000));
    };
    int runs = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fire(c.type);
        EXPECT_EQ(linkage.steps().size(), ++runs);
        fire(c.type);  // still in alarm: nothing more
        EXPECT_EQ(linkage.steps().size(), runs);
        runtime->clearAlarms();
        ASSERT_TRUE(settled(*runtime));
        EXPECT_EQ(runtime->alarmState(0), 0);
        fire(c.type);  // the input reports alarm again, with no normal report between
        EXPECT_EQ(linkage.steps().size(), ++runs);
        runtime->clearAlarms();
        ASSERT_TRUE(settled(*runtime));
    }
}

TEST_F(AlarmRuntimeTest, ManySimultaneousTriggersStartAnEntryOnce) {
    AlarmCfgItem e = entry(QStringLiteral("Hall"), 0);
    e.sceneId = 5;
    config.items = {e};
    test::FakeAlarmHost& host = armed();
    FinishedRequests done(runtime.get());
    std::vector<std::thread> sdk;
    for (int t = 0; t < 8; ++t)
        sdk.emplace_back([&] {
            for (int n = 0; n < 25; ++n)
                host.fireSwitch(2001, 0);
        });
    for (auto& t : sdk)
        t.join();
    ASSERT_TRUE(vx::test::pumpUntil([&] { return done.count() == 200; }, 10000)) << done.count();
    EXPECT_EQ(linkage.steps(), QStringList{QStringLiteral("scene 0/5")});
}

TEST_F(AlarmRuntimeTest, TriggersForAnEntryWhoseLinkageRunsAreMergedAndCounted) {
    AlarmCfgItem e = entry(QStringLiteral("Hall"), 3);
    e.sceneId = 9;
    config.items = {e};
    test::FakeAlarmHost& host = armed();
    linkage.sceneResult = false;
    // While the scene step runs, the host reports the input normal and in alarm again, 20
    // times over.
    constexpr int kRounds = 20;
    linkage.onStep = [&](const QString&) {
        std::thread sdk([&] {
            for (int n = 0; n < kRounds; ++n) {
                host.fireSwitch(2000, 3);
                host.fireSwitch(2001, 3);
            }
        });
        sdk.join();
    };
    FinishedRequests done(runtime.get());
    std::thread sdk([&] { host.fireSwitch(2001, 3); });
    sdk.join();
    ASSERT_TRUE(vx::test::pumpUntil([&] { return done.count() == 1 + 2 * kRounds; }, 10000))
        << done.count();
    EXPECT_EQ(linkage.steps(), QStringList{QStringLiteral("scene 0/9")});
    EXPECT_EQ(runtime->mergedTriggers(), kRounds);
    EXPECT_EQ(runtime->alarmState(0), 2001);  // the last word was an alarm
    EXPECT_TRUE(logTexts().contains(
        QStringLiteral("报警联动进行期间又收到 20 次触发，已合并（报警主机 10.0.0.5，输入 4）")))
        << logTexts().join(u'|').toStdString();
    EXPECT_EQ(runtime->pendingEvents(), 0);
}

TEST_F(AlarmRuntimeTest, TheBacklogHoldsOneRunPerEntryWhateverTheStorm) {
    for (int input = 0; input < 3; ++input) {
        AlarmCfgItem e = entry(QStringLiteral("Hall"), input);
        e.sceneId = input + 1;
        config.items.push_back(e);
    }
    test::FakeAlarmHost& host = armed();
    linkage.sceneResult = false;
    FinishedRequests done(runtime.get());
    // The window's thread does not turn while the storm arrives.
    constexpr int kRounds = 100;
    std::thread sdk([&] {
        for (int n = 0; n < kRounds; ++n) {
            for (int input = 0; input < 3; ++input) {
                host.fireSwitch(2001, input);
                host.fireSwitch(2000, input);
            }
        }
    });
    sdk.join();
    EXPECT_EQ(runtime->pendingEvents(), 3);
    ASSERT_TRUE(vx::test::pumpUntil([&] { return done.count() == 6 * kRounds; }, 10000))
        << done.count();
    EXPECT_EQ(linkage.steps(), (QStringList{QStringLiteral("scene 0/1"), QStringLiteral("scene 0/2"),
                                            QStringLiteral("scene 0/3")}));
    EXPECT_EQ(runtime->mergedTriggers(), 3 * (kRounds - 1));
    EXPECT_EQ(runtime->pendingEvents(), 0);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(runtime->alarmState(i), 2001) << i;
}

TEST_F(AlarmRuntimeTest, EachLinkageStepReturnsToTheEventLoop) {
    QTemporaryDir folder;
    QFile voice(folder.filePath(QStringLiteral("alarm.wav")));
    ASSERT_TRUE(voice.open(QIODevice::WriteOnly));
    voice.close();
    config.alarmVoice = voice.fileName();
    config.localSavePath = folder.path();
    AlarmCfgItem camera = entry(QStringLiteral("Hall"), 1);
    camera.sourceType = QStringLiteral("IPC");
    camera.deviceIP = QStringLiteral("10.0.0.31");
    camera.deviceUserName = QStringLiteral("cam");
    camera.devicePassword = QStringLiteral("cpw");
    camera.playVoice = 1;
    camera.capturePicture = 1;
    camera.screenId = 2;
    config.items = {camera};
    test::FakeAlarmHost& host = armed();
    // Each step posts a marker: it comes before the next step only when the step returned to
    // the event loop.
    linkage.onStep = [&](const QString&) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [&] { linkage.mark(QStringLiteral("-")); },
            Qt::QueuedConnection);
    };
    fireSwitchAndWait(host, 2001, 1);
    vx::test::pumpUntil([&] { return linkage.steps().size() >= 8; }, 30000);
    EXPECT_EQ(linkage.steps(),
              (QStringList{QStringLiteral("sound ") + voice.fileName(), QStringLiteral("-"),
                           QStringLiteral("picture 10.0.0.31"), QStringLiteral("-"),
                           QStringLiteral("popup Cam 10.0.0.31 10.0.0.5"), QStringLiteral("-"),
                           QStringLiteral("camera 10.0.0.31/0 on 2"), QStringLiteral("-")}));
}

TEST_F(AlarmRuntimeTest, LinkageStepsRunInOrderAndStopAfterAPlanOrScene) {
    QTemporaryDir folder;
    QFile voice(folder.filePath(QStringLiteral("alarm.wav")));
    ASSERT_TRUE(voice.open(QIODevice::WriteOnly));
    voice.close();
    config.alarmVoice = voice.fileName();
    config.localSavePath = folder.path();

    AlarmCfgItem camera = entry(QStringLiteral("Hall"), 1);
    camera.sourceType = QStringLiteral("IPC");
    camera.deviceIP = QStringLiteral("10.0.0.31");
    camera.deviceUserName = QStringLiteral("cam");
    camera.devicePassword = QStringLiteral("cpw");
    camera.deviceChannel = 2;
    camera.playVoice = 1;
    camera.capturePicture = 1;
    camera.vxProjectId = QStringLiteral("{PLAN}");
    camera.sceneId = 1200;
    AlarmCfgItem later = entry(QStringLiteral("Hall"), 1);
    later.sceneId = 3;
    config.items = {camera, later};
    test::FakeAlarmHost& host = armed();

    const struct {
        AlarmLinkage::PlanCall plan;
        bool scene;
        QStringList after;  // steps after sound, picture and pop-up
    } cases[] = {
        // The plan was taken: the scene and the later entry are left.
        {AlarmLinkage::PlanCall::Taken, true, {QStringLiteral("plan {PLAN}")}},
        // The runner did not take it: the scene is recalled (group 0, scene 200) and stops.
        {AlarmLinkage::PlanCall::NotTaken, true,
         {QStringLiteral("plan {PLAN}"), QStringLiteral("scene 0/200")}},
        // Neither: the camera goes on its screen (none here) and the next entry runs.
        {AlarmLinkage::PlanCall::NotFound, false,
         {QStringLiteral("plan {PLAN}"), QStringLiteral("scene 0/200"), QStringLiteral("scene 0/3")}},
    };
    int round = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(round++);
        linkage.planResult = c.plan;
        linkage.sceneResult = c.scene;
        const int before = int(linkage.steps().size());
        fireSwitchAndWait(host, 2001, 1);
        const QStringList steps = linkage.steps().mid(before);
        const QStringList expected = QStringList{QStringLiteral("sound ") + voice.fileName(),
                                                 QStringLiteral("picture 10.0.0.31"),
                                                 QStringLiteral("popup Cam 10.0.0.31 10.0.0.5")} +
                                     c.after;
        EXPECT_EQ(steps, expected);
        fireSwitchAndWait(host, 2000, 1);
    }
    const QStringList texts = logTexts();
    EXPECT_TRUE(texts.contains(QStringLiteral("预案未被执行：busy")));
    EXPECT_TRUE(texts.contains(QStringLiteral("成功读取场景 1200")));
    EXPECT_TRUE(texts.contains(QStringLiteral("读取场景 1200 失败")));
}

// An entry without a plan (no id, or the null Guid) asks the runner for nothing and logs
// nothing of plans; an id whose plan is gone is said.
TEST_F(AlarmRuntimeTest, ANullPlanIdIsNoPlan) {
    const struct {
        const char* id;
        bool asked;
    } cases[] = {
        {"", false},
        {"{00000000-0000-0000-0000-000000000000}", false},
        {"00000000-0000-0000-0000-000000000000", false},
        {"{6F9619FF-8B86-D011-B42D-00C04FC964FF}", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        AlarmCfgItem e = entry(QStringLiteral("Hall"), 1);
        e.vxProjectId = QLatin1String(c.id);
        e.sceneId = 4;
        config.items = {e};
        test::FakeAlarmHost& host = armed();
        linkage.planResult = AlarmLinkage::PlanCall::NotFound;
        const int before = int(linkage.steps().size());
        const int logsBefore = int(logTexts().size());
        fireSwitchAndWait(host, 2001, 1);
        const QStringList steps = linkage.steps().mid(before);
        const QStringList expected =
            c.asked ? QStringList{QStringLiteral("plan ") + QLatin1String(c.id),
                                  QStringLiteral("scene 0/4")}
                    : QStringList{QStringLiteral("scene 0/4")};
        EXPECT_EQ(steps, expected);
        const QStringList logs = logTexts().mid(logsBefore);
        EXPECT_EQ(logs.filter(QStringLiteral("预案")).size(), c.asked ? 2 : 0) << logs.join(u'|').toStdString();
        runtime.reset();
    }
}

TEST_F(AlarmRuntimeTest, CameraWithoutPasswordGoesOnItsScreenWithoutPopUp) {
    AlarmCfgItem camera = entry(QStringLiteral("Hall"), 0);
    camera.sourceType = QStringLiteral("IPC");
    camera.deviceIP = QStringLiteral("10.0.0.31");
    camera.deviceUserName = QStringLiteral("cam");
    camera.deviceChannel = 1;
    camera.screenId = 2;
    AlarmCfgItem input = entry(QStringLiteral("Hall"), 0);
    input.sourceType = QStringLiteral("INPUT");
    input.inputSrc = QStringLiteral("InCard_1.0");
    input.screenId = 3;
    config.items = {camera, input};
    test::FakeAlarmHost& host = armed();
    fireSwitchAndWait(host, 2002, 0);
    EXPECT_EQ(linkage.steps(), (QStringList{QStringLiteral("camera 10.0.0.31/1 on 2"),
                                            QStringLiteral("input InCard_1.0 on 3")}));
}

TEST_F(AlarmRuntimeTest, FaultsAndUnknownHostsQueueNothing) {
    AlarmCfgItem e = entry(QStringLiteral("Hall"), 0);
    e.sceneId = 5;
    config.items = {e};
    test::FakeAlarmHost& host = armed();
    FinishedRequests done(runtime.get());
    std::thread sdk([&] {
        host.fireFault(1026, u"report");
        host.fireCid(1026, 0);  // a CID type that is not an alarm
    });
    sdk.join();
    vx::test::pumpUntil([&] { return !done.isEmpty(); }, 200);
    EXPECT_TRUE(done.isEmpty());
    QCoreApplication::sendPostedEvents(&alarmLogChannel());
    ASSERT_FALSE(logs->isEmpty());
    const LogInfoRec fault = logs->at(logs->size() - 2).at(0).value<LogInfoRec>();
    EXPECT_EQ(fault.source, QStringLiteral("网络报警主机 10.0.0.5"));
    EXPECT_EQ(fault.type, QStringLiteral("CID防区报警"));
    EXPECT_EQ(fault.content, QStringLiteral("report"));

    // An address no configured host has: dropped after the lookup.
    runtime->queueEvent({QStringLiteral("x"), false, QString(), QStringLiteral("10.9.9.9"), 0, 2001});
    ASSERT_TRUE(vx::test::pumpUntil([&] { return done.count() == 1; }));
    EXPECT_EQ(done.entriesRun(0), 0);
    EXPECT_TRUE(linkage.steps().isEmpty());
}

TEST_F(AlarmRuntimeTest, ReplacingTheConfigurationKeepsLiveAlarmStates) {
    AlarmCfgItem e = entry(QStringLiteral("Hall"), 0);
    e.sceneId = 5;
    config.items = {e};
    test::FakeAlarmHost& host = armed();
    linkage.sceneResult = false;
    fireSwitchAndWait(host, 2001, 0);
    ASSERT_EQ(runtime->alarmState(0), 2001);
    AlarmConfig edited = runtime->config();
    edited.items.insert(edited.items.begin(), entry(QStringLiteral("Hall"), 4));
    edited.items[1].alarmType = 0;  // the dialog's copy knows no live state
    runtime->setConfig(edited);
    EXPECT_EQ(runtime->alarmState(0), 0);
    EXPECT_EQ(runtime->alarmState(1), 2001);
    fireSwitchAndWait(host, 2001, 0);
    EXPECT_EQ(linkage.steps().size(), 1);  // still in alarm: not started again
}

TEST_F(AlarmRuntimeTest, EndingWhileWorkersWaitForTheWindowReturnsPromptly) {
    AlarmCfgItem e = entry(QStringLiteral("Hall"), 0);
    e.sceneId = 5;
    config.items = {e};
    test::FakeAlarmHost& host = armed();
    std::thread sdk([&] { host.fireSwitch(2001, 0); });
    sdk.join();
    // The worker waits for this thread, which never turns its loop before the end.
    QThread::msleep(50);
    QElapsedTimer t;
    t.start();
    runtime.reset();
    EXPECT_LT(t.elapsed(), 1500);
    EXPECT_EQ(host.closes, 1);  // disarmed on the way out
    EXPECT_TRUE(linkage.steps().isEmpty());
}

// The scene and camera steps ask devices that answer later: the linkage goes on with the
// step after them once the answer came, whether it came at once, in a later turn or only
// when the test lets it; meanwhile no step of any run goes on and triggers are merged.
TEST_F(AlarmRuntimeTest, DeviceStepsGoOnWhenTheirAnswerCameInTheLinkagesOrder) {
    AlarmCfgItem scene = entry(QStringLiteral("Hall"), 1);
    scene.sourceType = QStringLiteral("IPC");
    scene.deviceIP = QStringLiteral("10.0.0.31");
    scene.sceneId = 9;
    scene.screenId = 2;
    AlarmCfgItem input = entry(QStringLiteral("Hall"), 2);
    input.sourceType = QStringLiteral("INPUT");
    input.inputSrc = QStringLiteral("InCard_1.0");
    input.screenId = 3;
    config.items = {scene, input};
    test::FakeAlarmHost& host = armed();
    // Turns the event loop at least `turns` times.
    const auto turnLoop = [](int turns) {
        auto left = std::make_shared<int>(turns);
        auto self = std::make_shared<std::function<void()>>();
        *self = [left, self] {
            if (--*left > 0)
                QMetaObject::invokeMethod(QCoreApplication::instance(), *self,
                                          Qt::QueuedConnection);
        };
        QMetaObject::invokeMethod(QCoreApplication::instance(), *self, Qt::QueuedConnection);
        const bool turned = vx::test::pumpUntil([&] { return *left <= 0; }, 10000);
        *self = nullptr;  // ends the cycle of the hop holding itself
        return turned;
    };
    const QString sceneStep = QStringLiteral("scene 0/9");
    const QString cameraStep = QStringLiteral("camera 10.0.0.31/0 on 2");
    const QString inputStep = QStringLiteral("input InCard_1.0 on 3");
    using Answer = test::RecordingLinkage::Answer;
    const struct {
        const char* name;
        Answer answers;
        bool recalled;
        QStringList steps;
        QString sceneLog;
        bool unanswered = false;  // the controller did not answer the recall
    } cases[] = {
        {"later, recalled: the entry stops",
         Answer::Later,
         true,
         {sceneStep, inputStep},
         QStringLiteral("成功读取场景 9")},
        {"later, not recalled: the camera follows",
         Answer::Later,
         false,
         {sceneStep, cameraStep, inputStep},
         QStringLiteral("读取场景 9 失败")},
        {"at once, not recalled",
         Answer::AtOnce,
         false,
         {sceneStep, cameraStep, inputStep},
         QStringLiteral("读取场景 9 失败")},
        {"held, recalled",
         Answer::Held,
         true,
         {sceneStep, inputStep},
         QStringLiteral("成功读取场景 9")},
        {"held, not recalled",
         Answer::Held,
         false,
         {sceneStep, cameraStep, inputStep},
         QStringLiteral("读取场景 9 失败")},
        // The recall may still take effect: the log says so instead of a failure.
        {"later, not answered: the camera follows",
         Answer::Later,
         false,
         {sceneStep, cameraStep, inputStep},
         QStringLiteral("控制器没有应答场景 9 的调用：它可能稍后仍会生效"),
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        linkage.answers = c.answers;
        linkage.sceneResult = c.recalled;
        linkage.sceneUnanswered = c.unanswered;
        const int stepsBefore = int(linkage.steps().size());
        const int mergedBefore = runtime->mergedTriggers();
        logs->clear();
        FinishedRequests done(runtime.get());
        // Both inputs in one burst: both runs are queued before the loop turns.
        std::thread sdk([&] {
            host.fireSwitch(2001, 1);
            host.fireSwitch(2001, 2);
        });
        sdk.join();
        if (c.answers == Answer::Held) {
            for (int asked = 1; asked < int(c.steps.size()); ++asked) {
                ASSERT_TRUE(vx::test::pumpUntil([&] { return linkage.heldAnswers() == 1; }, 10000));
                // Unanswered: the loop turns, but neither this run nor the next goes on, and
                // a trigger for the waiting entry is merged into its run.
                ASSERT_TRUE(turnLoop(50));
                EXPECT_EQ(linkage.steps().mid(stepsBefore), c.steps.mid(0, asked));
                EXPECT_EQ(done.count(), asked == 1 ? 0 : 1);  // only the merged trigger
                EXPECT_EQ(runtime->pendingEvents(), 2);
                if (asked == 1) {
                    std::thread again([&] { host.fireSwitch(2001, 1); });
                    again.join();
                    EXPECT_EQ(runtime->mergedTriggers(), mergedBefore + 1);
                }
                linkage.release();
            }
        }
        ASSERT_TRUE(vx::test::pumpUntil(
            [&] { return done.count() == (c.answers == Answer::Held ? 3 : 2); }, 10000))
            << done.count();
        EXPECT_EQ(linkage.steps().mid(stepsBefore), c.steps);
        EXPECT_EQ(linkage.heldAnswers(), 0);
        EXPECT_TRUE(logTexts().contains(c.sceneLog)) << logTexts().join(u'|').toStdString();
        EXPECT_EQ(runtime->pendingEvents(), 0);
        std::thread normal([&] {
            host.fireSwitch(2000, 1);
            host.fireSwitch(2000, 2);
        });
        normal.join();
    }
    EXPECT_TRUE(linkage.allOnThread(QThread::currentThread()));
}

// A device's answer that comes after the configuration was replaced, or after the runtime
// ended, ends nothing more: the new configuration's runs go on, and a late answer finds no
// runtime.
TEST_F(AlarmRuntimeTest, ALateDeviceAnswerAfterANewConfigurationOrTheEndDoesNoHarm) {
    AlarmCfgItem e = entry(QStringLiteral("Hall"), 0);
    e.sceneId = 5;
    config.items = {e};
    test::FakeAlarmHost& host = armed();
    linkage.answers = test::RecordingLinkage::Answer::Held;
    FinishedRequests done(runtime.get());
    std::thread sdk([&] { host.fireSwitch(2001, 0); });
    sdk.join();
    ASSERT_TRUE(vx::test::pumpUntil([&] { return linkage.heldAnswers() == 1; }, 10000));
    runtime->reloadConfig(config);  // the run of the previous configuration ends here
    ASSERT_EQ(done.count(), 1);
    std::thread again([&] { host.fireSwitch(2001, 0); });
    again.join();
    // The new run waits for the device the old one still holds, then asks in its turn.
    vx::test::pumpUntil([&] { return linkage.heldAnswers() == 2; }, 300);
    EXPECT_EQ(linkage.heldAnswers(), 1);
    linkage.release();
    ASSERT_TRUE(vx::test::pumpUntil([&] { return linkage.heldAnswers() == 1; }, 10000));
    EXPECT_EQ(linkage.steps(),
              (QStringList{QStringLiteral("scene 0/5"), QStringLiteral("scene 0/5")}));
    runtime.reset();
    linkage.release();  // the runtime is gone: nothing runs
    EXPECT_EQ(done.count(), 1);
}

TEST_F(AlarmRuntimeTest, MailIsSentFromTheWorkerWithThePicture) {
    QTemporaryDir folder;
    test::mailToTestPeer(config, folder.path());
    const AlarmCfgItem e = mailedPictureEntry();
    AlarmCfgItem incomplete = entry(QStringLiteral("Hall"), 1);
    incomplete.sendEmail = 1;
    config.items = {e, incomplete};
    makeRuntime();
    QList<MailRequest> sent;
    QThread* mailThread = nullptr;
    runtime->setMailSender([&](const MailRequest& r, QString*) {
        sent << r;
        mailThread = QThread::currentThread();
        return 0;
    });
    runtime->arm();
    ASSERT_TRUE(settled(*runtime));
    test::FakeAlarmHost& host = *plugins.plugin.hosts.at(0);
    FinishedRequests done(runtime.get());
    std::thread sdk([&] { host.fireSwitch(2001, 0, u"开关量报警 1 通道 短路"); });
    sdk.join();
    ASSERT_TRUE(vx::test::pumpUntil([&] { return done.count() == 1; }));
    ASSERT_EQ(sent.size(), 1);
    EXPECT_NE(mailThread, QThread::currentThread());
    EXPECT_EQ(sent[0].subject, QStringLiteral("报警邮件通知"));
    EXPECT_EQ(sent[0].body, QStringLiteral("报警主机(10.0.0.5) 开关量报警 1 通道 短路 ; 关联IPC设备：10.0.0.31"));
    EXPECT_EQ(sent[0].attachmentFiles, QStringList{folder.path() + QStringLiteral("/shot.jpg")});
    EXPECT_TRUE(sent[0].attachments.isEmpty());
    EXPECT_EQ(sent[0].port, 2525);

    runtime->setConfig([&] {
        AlarmConfig c = runtime->config();
        c.password.clear();
        return c;
    }());
    fireSwitchAndWait(host, 2001, 1);
    EXPECT_EQ(sent.size(), 1);
    EXPECT_TRUE(logTexts().contains(QStringLiteral("请先指定完整参数！")));
}

// A picture the linkage asked for and did not get (no player shows the camera yet) is told in
// the alarm list, and the mail goes without it.
TEST_F(AlarmRuntimeTest, APictureThatWasNotTakenIsTold) {
    QTemporaryDir folder;
    test::mailToTestPeer(config, folder.path());
    const AlarmCfgItem e = mailedPictureEntry();
    config.items = {e};
    makeRuntime();
    QList<MailRequest> sent;
    runtime->setMailSender([&](const MailRequest& r, QString*) {
        sent << r;
        return 0;
    });
    linkage.pictureTaken = false;
    runtime->arm();
    ASSERT_TRUE(settled(*runtime));
    fireSwitchAndWait(*plugins.plugin.hosts.at(0), 2001, 0);
    ASSERT_TRUE(vx::test::pumpUntil([&] { return sent.size() == 1; }));
    EXPECT_TRUE(logTexts().contains(alarmFormat("sAlarm_PictureNotTaken", {e.deviceIP})))
        << logTexts().join(u'|').toStdString();
    EXPECT_TRUE(sent[0].attachmentFiles.isEmpty());
}

// The alarm list says how the mail went: the reason a failed mail gave after the colon, or the
// failure alone (no colon left open) when it gave none.
TEST_F(AlarmRuntimeTest, AFailedMailIsLoggedWithItsReason) {
    const struct {
        int result;
        const char* reason;
        const char* logged;
    } cases[] = {
        {-1, "connect: Connection refused", "邮件通知出错：connect: Connection refused"},
        {-1, "RCPT TO refused: a@x.org", "邮件通知出错：RCPT TO refused: a@x.org"},
        {-1, "", "邮件通知出错"},
        {-1, "  ", "邮件通知出错"},
        {0, "", "邮件通知发送成功！"},
    };
    QTemporaryDir folder;
    test::mailToTestPeer(config, folder.path());
    AlarmCfgItem e = entry(QStringLiteral("Hall"), 0);
    e.sendEmail = 1;
    config.items = {e};
    test::FakeAlarmHost& host = armed();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.logged);
        runtime->setMailSender([&c](const MailRequest&, QString* error) {
            *error = QString::fromUtf8(c.reason);
            return c.result;
        });
        logs->clear();
        fireSwitchAndWait(host, 2001, 0);
        const QStringList texts = logTexts();
        EXPECT_TRUE(texts.contains(QString::fromUtf8(c.logged))) << texts.join(u'|').toStdString();
        for (const QString& t : texts)
            EXPECT_FALSE(t.endsWith(QStringLiteral("："))) << t.toStdString();
        fireSwitchAndWait(host, 2000, 0);  // back to normal: the next trigger runs again
    }
}

}  // namespace
}  // namespace vx::alarms
