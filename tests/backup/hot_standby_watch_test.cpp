#include "backup/hot_standby_watch.h"
#include "foundation/config/hot_standby_config.h"
#include "foundation/device/manual_clock.h"
#include "relay_emulator/relay_emulator.h"
#include "testsupport/event_wait.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <gtest/gtest.h>

namespace vx::backup {
namespace {

class StandbyWatchTest : public ::testing::Test {
protected:
    void SetUp() override {
        QString error;
        ASSERT_TRUE(relay_.start(QHostAddress::LocalHost, 0, &error)) << error.toStdString();
        cfg_.enabled = true;
        cfg_.relayIP = QStringLiteral("127.0.0.1");
        cfg_.relayPort = relay_.port();
        cfg_.masterLinkNo = 3;
        cfg_.slaveLinkNo = 5;
        cfg_.runDeviceNo = 2;
        // What the settings say is not what the relay says.
        cfg_.masterState = true;
        cfg_.slaveState = true;
        watch_.timeoutMs = 400;
    }
    // Starts a read and waits for its end; the status text then.
    QString readOnce() {
        QSignalSpy ended(&watch_, &HotStandbyWatch::changed);
        watch_.readNow(cfg_);
        EXPECT_TRUE(test::pumpUntil([&] { return !ended.isEmpty(); }, 30000));
        return watch_.statusText(cfg_);
    }
    int connections() const { return int(relay_.log.filter(QStringLiteral("connect ")).size()); }

    emu::RelayEmulator relay_;
    HotStandbyConfig cfg_;
    test::ManualClock clock_;
    HotStandbyWatch watch_{clock_};
};

// The status shows each controller's power as the relay's ports are, or why the relay could
// not be read; a relay that answers wrongly is not believed.
TEST_F(StandbyWatchTest, StatusFollowsTheRelayNotTheSettings) {
    struct Case {
        const char* name;
        bool masterOn, slaveOn;
        emu::RelayFaults faults;
        const char* text;
    };
    const Case cases[] = {
        {"both read", false, true, {}, "双机热备模式：主控设备[设备2]； 工作状态：设备1[关闭]、设备2[开启]"},
        {"master on", true, false, {}, "双机热备模式：主控设备[设备2]； 工作状态：设备1[开启]、设备2[关闭]"},
        {"silent", true, true, {true, false, false}, "双机热备模式：主控设备[设备2]； 工作状态：电源继电器无法读取（没有应答）"},
        {"lower-case ok", true, true, {false, true, false}, "双机热备模式：主控设备[设备2]； 工作状态：电源继电器无法读取（应答无效）"},
        {"short replies", true, true, {false, false, true}, "双机热备模式：主控设备[设备2]； 工作状态：电源继电器无法读取（应答无效）"},
    };
    for (const Case& c : cases) {
        relay_.state().on = {true, true, c.masterOn, true, c.slaveOn, true, true, true};
        relay_.state().faults = c.faults;
        EXPECT_EQ(readOnce(), QString::fromUtf8(c.text)) << c.name;
        EXPECT_FALSE(watch_.reading()) << c.name;
    }
    // Off: single mode, and the relay is left alone.
    cfg_.enabled = false;
    const int before = connections();
    watch_.readNow(cfg_);
    EXPECT_FALSE(watch_.reading());
    EXPECT_EQ(watch_.statusText(cfg_), QStringLiteral("单机模式"));
    EXPECT_EQ(connections(), before);
}

TEST_F(StandbyWatchTest, AnUnreachableRelayIsSaidSo) {
    EXPECT_EQ(watch_.statusText(cfg_),
              QStringLiteral("双机热备模式：主控设备[设备2]； 工作状态：正在读取电源继电器"));
    QTcpServer gone;
    ASSERT_TRUE(gone.listen(QHostAddress::LocalHost, 0));
    cfg_.relayPort = gone.serverPort();
    gone.close();
    const QString text = readOnce();
    EXPECT_TRUE(text.startsWith(QStringLiteral("双机热备模式：主控设备[设备2]； 工作状态：电源继电器无法读取（")))
        << text.toStdString();
    EXPECT_EQ(watch_.last(cfg_).kind, RelayReading::Kind::Unreachable);
    // Back to the relay that answers: what the other address said does not stand for it.
    cfg_.relayPort = relay_.port();
    EXPECT_EQ(watch_.last(cfg_).kind, RelayReading::Kind::NotRead);
    cfg_.relayIP.clear();
    EXPECT_EQ(readOnce(), QStringLiteral("双机热备模式：主控设备[设备2]； 工作状态：电源继电器无法读取（电源、设备1和设备2的地址都不能为空！）"));
}

// The status tick asks often; the relay is read once an interval, at once for a changed
// address, and not while another dialog has it (a read running then ends without a result).
TEST_F(StandbyWatchTest, ReadsAreSpacedAndPausedReadsEnd) {
    watch_.intervalMs = 30000;
    watch_.refresh(cfg_);
    ASSERT_TRUE(test::pumpUntil([&] { return !watch_.reading(); }, 30000));
    watch_.refresh(cfg_);
    EXPECT_FALSE(watch_.reading());
    EXPECT_EQ(connections(), 1);
    clock_.advance(30000);
    watch_.refresh(cfg_);
    EXPECT_TRUE(watch_.reading());
    ASSERT_TRUE(test::pumpUntil([&] { return !watch_.reading(); }, 30000));
    EXPECT_EQ(connections(), 2);

    emu::RelayEmulator silent;
    QString error;
    ASSERT_TRUE(silent.start(QHostAddress::LocalHost, 0, &error)) << error.toStdString();
    silent.state().faults.silent = true;
    cfg_.relayPort = silent.port();
    QSignalSpy changed(&watch_, &HotStandbyWatch::changed);
    watch_.refresh(cfg_);
    EXPECT_TRUE(watch_.reading());
    ASSERT_TRUE(test::pumpUntil([&] { return silent.log.size() >= 2; }, 30000));  // asked
    watch_.setPaused(true);
    EXPECT_FALSE(watch_.reading());
    test::pumpUntil([] { return false; }, 600);  // longer than the read's time-out
    EXPECT_TRUE(changed.isEmpty());
    EXPECT_EQ(watch_.last(cfg_).kind, RelayReading::Kind::NotRead);
    clock_.advance(60000);
    watch_.refresh(cfg_);
    EXPECT_FALSE(watch_.reading());
    watch_.setPaused(false);
    watch_.refresh(cfg_);
    EXPECT_TRUE(watch_.reading());
}

}  // namespace
}  // namespace vx::backup
