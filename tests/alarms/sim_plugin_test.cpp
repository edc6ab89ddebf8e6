// The simulated "HKNetSDK" plug-in loaded by the plug-in host, armed by the alarm runtime and
// fired by a UDP trigger on loopback: the alarm arrives from the plug-in's own thread and
// runs its linkage on this one.

#include "alarm_fakes.h"
#include "alarms/alarm_runtime.h"
#include "foundation/plugins/play_state_watch.h"
#include "foundation/plugins/plugins_srv.h"
#include "testsupport/event_wait.h"
#include "testsupport/free_port.h"

#include <gtest/gtest.h>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUdpSocket>

#include <algorithm>
#include <vector>

namespace vx::alarms {
namespace {

// A free loopback UDP port (the plug-in binds it when the host logs in).
quint16 freeUdpPort() {
    return vx::test::freeUdpPort(QHostAddress(QHostAddress::LocalHost));
}

QByteArray trigger(quint16 port, const QByteArray& line, int waitMs = 3000) {
    QUdpSocket s;
    s.bind(QHostAddress::LocalHost, 0);
    s.writeDatagram(line, QHostAddress::LocalHost, port);
    if (!s.waitForReadyRead(waitMs))
        return {};
    QByteArray reply(int(s.pendingDatagramSize()), 0);
    s.readDatagram(reply.data(), reply.size());
    return reply.trimmed();
}

// The simulated plug-in copied into a folder of its own and loaded from there.
struct SimPluginFolder {
    QTemporaryDir folder;
    PluginsSrv list{folder.path(), nullptr};
    // Null when it did not load (loadErrors say why).
    IxPlugin* load() {
        if (!QFile::copy(QStringLiteral(VX_SIM_PLUGIN_FILE),
                         folder.filePath(QStringLiteral("HKNetSDK.vxpl"))))
            return nullptr;
        list.loadPlugins();
        return list.findPlugin(u"HKNetSDK");
    }
    std::string errors() const { return list.loadErrors().join(u' ').toStdString(); }
};

TEST(SimAlarmPlugin, ATriggerDatagramRunsTheLinkage) {
    SimPluginFolder sim;
    ASSERT_NE(sim.load(), nullptr) << sim.errors();
    PluginsSrv& list = sim.list;

    const quint16 port = freeUdpPort();
    AlarmConfig config;
    HostInfo host;
    host.hostName = QStringLiteral("Hall");
    host.host = QStringLiteral("127.0.0.1");
    host.port = port;
    host.userName = QStringLiteral("admin");
    host.password = QStringLiteral("pw");
    config.hosts.push_back(host);
    AlarmCfgItem e;
    e.alarmHostName = QStringLiteral("Hall");
    e.alarmInPortNum = 2;
    e.sceneId = 9;
    config.items.push_back(e);

    test::RecordingLinkage linkage;
    AlarmRuntime runtime(&list, linkage);
    runtime.setConfig(config);
    // The dialog's login with no password fails and says why.
    EXPECT_FALSE(runtime.loginPluginDevice(host.host, host.userName, QString(), port).ok);
    auto login = runtime.loginPluginDevice(host.host, host.userName, host.password, port);
    EXPECT_TRUE(login.ok);
    EXPECT_EQ(login.inputs, 16);
    runtime.arm();
    ASSERT_TRUE(vx::test::pumpUntil([&] { return runtime.pendingHostCalls() == 0; }, 30000));
    ASSERT_TRUE(runtime.armed());

    QSignalSpy done(&runtime, &AlarmRuntime::requestFinished);
    EXPECT_EQ(trigger(port, "switch 2001 2"), QByteArray("OK switch 2001 2"));
    ASSERT_TRUE(vx::test::pumpUntil([&] { return done.count() == 1; }, 30000));
    EXPECT_EQ(linkage.steps(), QStringList{QStringLiteral("scene 0/9")});
    EXPECT_TRUE(linkage.allOnThread(QThread::currentThread()));
    EXPECT_TRUE(trigger(port, "bogus").startsWith("ERR"));

    runtime.disarm();
    EXPECT_FALSE(runtime.armed());
    ASSERT_TRUE(vx::test::pumpUntil([&] { return runtime.pendingHostCalls() == 0; }, 30000));
    EXPECT_TRUE(trigger(port, "switch 2001 2", 300).isEmpty());  // nobody reads after disarming
}

// The simulated camera tells how its stream goes: with no stream server it failed, saying
// what it could not open; the fault switch file beside the plug-in stops the stream of every
// camera (empty file) or of the cameras it lists, told as the switch's doing; without it the
// camera tries the stream again. stopPlay makes it idle.
TEST(SimAlarmPlugin, TheCamerasStreamStateFollowsTheServerAndTheFaultSwitch) {
    SimPluginFolder sim;
    IxPlugin* plugin = sim.load();
    ASSERT_NE(plugin, nullptr) << sim.errors();
    plugin->initialize();
    IxDevice* camera = plugin->createPlayer();
    ASSERT_NE(camera, nullptr);
    IxPlayState* state = playStateOf(camera);
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->getPlayState(), kPlayIdle);
    const QString port = QString::number(vx::test::freeTcpPort());  // nobody serves there
    camera->setIP(u"127.0.0.1");
    camera->setPort(port.toStdU16String().c_str());
    camera->setUserName(u"admin");
    camera->setPassword(u"pw");
    ASSERT_GE(camera->login(), 0);
    camera->setPlayWindow(1);
    const auto reason = [&] {
        char16_t buffer[256] = {};
        state->getPlayReason(buffer, 256);
        return QString::fromUtf16(buffer);
    };
    const QString switchFile = sim.folder.filePath(QStringLiteral("HKNetSDK.camera-stop"));
    const struct {
        const char* name;
        const char* switchText;  // null: no switch file
        std::int32_t state;
        const char* reasonPart;
    } cases[] = {
        {"no server", nullptr, kPlayFailed, "cannot open rtsp://127.0.0.1:"},
        {"every camera stopped", "", kPlayStopped, "fault switch"},
        {"another camera stopped", "10.9.9.9\n", kPlayFailed, "cannot open"},
        {"this camera listed", "10.9.9.9 127.0.0.1\n", kPlayStopped, "fault switch"},
        {"switch gone", nullptr, kPlayFailed, "cannot open"},
    };
    ASSERT_EQ(camera->startPlay(), 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(switchFile);
        if (c.switchText) {
            QFile f(switchFile);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.switchText);
        }
        // It looks at the switch every half second and tries the stream every 2 s.
        EXPECT_TRUE(vx::test::pumpUntil([&] { return state->getPlayState() == c.state; }, 20000));
        EXPECT_TRUE(reason().contains(QLatin1String(c.reasonPart))) << reason().toStdString();
    }
    EXPECT_EQ(camera->stopPlay(), 0);
    EXPECT_EQ(state->getPlayState(), kPlayIdle);
    EXPECT_TRUE(reason().isEmpty());
}

// Cameras play side by side on the threads the plug-in keeps: three cameras started at once
// each try their stream (no server: each fails on its own, none waits behind another), and
// after they stopped and started again, a few times over, each tries once more.
TEST(SimAlarmPlugin, CamerasStartedTogetherEachPlayAgainAndAgain) {
    SimPluginFolder sim;
    IxPlugin* plugin = sim.load();
    ASSERT_NE(plugin, nullptr) << sim.errors();
    plugin->initialize();
    const QString port = QString::number(vx::test::freeTcpPort());  // nobody serves there
    std::vector<IxDevice*> cameras;
    for (int i = 0; i < 3; ++i) {
        IxDevice* camera = plugin->createPlayer();
        ASSERT_NE(camera, nullptr);
        camera->setIP(u"127.0.0.1");
        camera->setPort(port.toStdU16String().c_str());
        camera->setUserName(u"admin");
        camera->setPassword(u"pw");
        camera->setChannel(i + 1);
        ASSERT_GE(camera->login(), 0);
        camera->setPlayWindow(std::uintptr_t(i + 1));
        cameras.push_back(camera);
    }
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        for (IxDevice* camera : cameras)
            ASSERT_EQ(camera->startPlay(), 0);
        EXPECT_TRUE(vx::test::pumpUntil(
            [&] {
                return std::all_of(cameras.begin(), cameras.end(), [](IxDevice* c) {
                    return playStateOf(c)->getPlayState() == kPlayFailed;
                });
            },
            20000));
        for (IxDevice* camera : cameras) {
            EXPECT_EQ(camera->stopPlay(), 0);
            EXPECT_EQ(playStateOf(camera)->getPlayState(), kPlayIdle);
        }
    }
}

}  // namespace
}  // namespace vx::alarms
