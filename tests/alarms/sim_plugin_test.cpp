// The simulated "HKNetSDK" plug-in loaded by the plug-in host, armed by the alarm runtime and
// fired by a UDP trigger on loopback: the alarm arrives from the plug-in's own thread and
// runs its linkage on this one.

#include "alarm_fakes.h"
#include "alarms/alarm_runtime.h"
#include "foundation/plugins/plugins_srv.h"
#include "testsupport/event_wait.h"
#include "testsupport/free_port.h"

#include <gtest/gtest.h>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QUdpSocket>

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

TEST(SimAlarmPlugin, ATriggerDatagramRunsTheLinkage) {
    QTemporaryDir folder;
    ASSERT_TRUE(QFile::copy(QStringLiteral(VX_SIM_PLUGIN_FILE),
                            folder.filePath(QStringLiteral("HKNetSDK.vxpl"))));
    PluginsSrv list(folder.path(), nullptr);
    list.loadPlugins();
    ASSERT_NE(list.findPlugin(u"HKNetSDK"), nullptr) << list.loadErrors().join(u' ').toStdString();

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

}  // namespace
}  // namespace vx::alarms
