// A hot-standby pair seen through the device manager: two controller emulators, the master on
// 127.0.0.2 and the slave on 127.0.0.3 (same ports), and the link's configured controller
// address on 127.0.0.1, where neither listens. Whatever the link kind, the controller in
// service gets the controller's frames and the frames for the devices behind it, and answers
// them; over UDP the other one gets a copy of the controller's frames, over TCP nothing.

#include "controller_emulator/controller_emulator.h"
#include "controller_emulator/state_preset.h"
#include "foundation/device/device_magr.h"
#include "foundation/device/emulator_link_fixture.h"
#include "foundation/device/link_settings.h"
#include "testsupport/device_drain.h"
#include "testsupport/event_wait.h"
#include "testsupport/recording_magr.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

using namespace vx;
using vx::test::Via;

namespace {

// Master and Slave hold for a whole run. SwitchedOver starts like Master and moves to the slave
// between the two send phases.
enum class InService { Master, Slave, SwitchedOver };

struct StandbyCase {
    Via via;
    InService inService;
};

// gtest accepts only letters, digits and underscores in these names, and each must be unique in
// the suite. A TCP run with a change in the middle becomes TcpSwitchedOverMidRun.
std::string standbyCaseName(const ::testing::TestParamInfo<StandbyCase>& info) {
    const char* via = info.param.via == Via::Tcp ? "Tcp" : "Udp";
    switch (info.param.inService) {
        case InService::Master:
            return std::string(via) + "Master";
        case InService::Slave:
            return std::string(via) + "Slave";
        default:
            return std::string(via) + "SwitchedOverMidRun";
    }
}

// Three distinct loopback addresses let one machine play both controllers on equal ports, and let
// lastTarget() show which address a frame went to.
const QString kConfigured = QStringLiteral("127.0.0.1");
const QString kMaster = QStringLiteral("127.0.0.2");
const QString kSlave = QStringLiteral("127.0.0.3");

class StandbyLinkTest : public ::testing::TestWithParam<StandbyCase> {
protected:
    // The order matters: the master starts first because its ports are needed for the slave, and
    // both must listen before the settings are filled in and the manager connects.
    void SetUp() override {
        master = std::make_unique<emu::ControllerEmulator>(emu::defaultState());
        slave = std::make_unique<emu::ControllerEmulator>(emu::defaultState());
        QString error;
        emu::EmulatorOptions o;
        o.bindAddress = QHostAddress(kMaster);
        // Port 0 lets the system pick a free port, so parallel runs do not collide. The real
        // numbers are read back from the master once it has started.
        o.udpPort = 0;
        o.tcpPort = 0;
        o.forwardPort = 0;
        ASSERT_TRUE(master->start(o, &error)) << error.toStdString();
        // The slave on the master's ports: the link has one port of each kind for both.
        o.bindAddress = QHostAddress(kSlave);
        o.udpPort = master->udpPort();
        o.tcpPort = master->tcpPort();
        o.forwardPort = master->forwardPort();
        ASSERT_TRUE(slave->start(o, &error)) << error.toStdString();
        // Both controllers know the same answers, so a reply alone does not tell which one served
        // the device command. The recorded loop-out traffic does.
        for (emu::ControllerEmulator* e : {master.get(), slave.get()}) {
            for (int n = 1; n <= 4; ++n) {
                const QByteArray sw = "SW 1 " + QByteArray::number(n) + "\r";
                e->core().setLoopOutAnswer(sw, "OK 1 " + QByteArray::number(n));
            }
        }

        const bool tcp = GetParam().via == Via::Tcp;
        settings->ctl.netIP = kConfigured;
        settings->ctl.localPort = 0;
        settings->ctl.netSelect = true;
        settings->ctl.netUsetcp = tcp;
        // TCP and UDP listen on different ports of the emulator, so the remote port has to follow
        // the link kind under test.
        settings->ctl.remotePort = tcp ? master->tcpPort() : master->udpPort();
        settings->ctl.forwardPort = master->forwardPort();
        settings->standbyLink.enabled = true;
        settings->standbyLink.masterIp = kMaster;
        settings->standbyLink.slaveIp = kSlave;
        // 2 puts the slave in service and 1 the master. SwitchedOver therefore begins with 1, and
        // the test body changes it later.
        settings->standbyLink.runDeviceNo = GetParam().inService == InService::Slave ? 2 : 1;
        // The matrix is reached through the controller's loop-out, so its commands must turn up in
        // the traffic of the controller in service.
        MatrixSet& vga = settings->devices[toIndex(ComType::ctMatrixVga)];
        vga.valid = true;
        vga.comSet.comType = link_kind::kControllerLoopOut;
        vga.comSet.delay = 2000;

        DeviceMagr::Options mo;
        // The fixture keeps its own pointer to these settings, because the test changes
        // runDeviceNo through it while the manager is running.
        mo.settings = settings;
        magr = test::makeRecordingMagr(std::move(mo), results);
        // The manager is given the configured address, yet the frames must go to the master or the
        // slave: with the standby link enabled, those two addresses take its place.
        ASSERT_TRUE(magr->connectNet(0, settings->ctl.remotePort, settings->ctl.forwardPort,
                                     kConfigured, tcp));
    }

    // Two windows opened on the controller and a switch sent to the matrix behind it, all
    // answered.
    void sendPhase(int firstWindow) {
        // Results of an earlier phase would spoil the count of two below.
        results.clear();
        // A first window of 1 opens windows 1 and 2, and 3 opens 3 and 4, so the two phases never
        // share a window id.
        for (int n = firstWindow; n < firstWindow + 2; ++n) {
            magr->queueCommand("<open," + QByteArray::number(n) + ",1,0,0,0,100,100>", 2000);
        }
        // A failed ASSERT leaves only this helper, not the calling test, which then goes on to its
        // own checks.
        ASSERT_TRUE(test::drainDevice(*magr));
        // The count is checked first, since the loop below would pass without a single check on an
        // empty list.
        ASSERT_EQ(results.size(), 2u);
        for (const QueuedFrameResult& r : results)
            EXPECT_EQ(r.outcome, FrameOutcome::Confirmed);
        // Stays empty until the callback runs, which tells "no answer yet" from an answer with an
        // empty reply.
        std::optional<std::pair<int, QByteArray>> answer;
        magr->sendDeviceCommandLater("SW 1 " + QByteArray::number(firstWindow) + "\r",
                                     ComType::ctMatrixVga, [&answer](int r, QByteArray reply) {
                                         answer = {r, reply};
                                     });
        ASSERT_TRUE(test::pumpUntil([&] { return answer.has_value(); }, 10000));
        EXPECT_EQ(answer->first, 0);
        // The reply names the switch that was asked for: "SW 1 3" with its carriage return must
        // bring back "OK 1 3".
        EXPECT_EQ(answer->second, "OK 1 " + QByteArray::number(firstWindow));
    }

    // Tries just the ids 1 to 4 that the two phases open, on the first wall. The list comes out in
    // ascending order, so it can be compared directly.
    static QList<int> windowsOf(const emu::ControllerEmulator& e) {
        QList<int> out;
        for (int id = 1; id <= 4; ++id) {
            if (e.state().walls[0].findWindow(id))
                out.append(id);
        }
        return out;
    }
    // Keeps only the bytes of each record, in recorded order, so that a test can compare contents
    // and sequence at once.
    static QByteArrayList loopOutOf(const emu::ControllerEmulator& e) {
        QByteArrayList out;
        for (const emu::LoopOutRecord& r : e.loopOutTraffic())
            out.append(r.bytes);
        return out;
    }

    std::shared_ptr<StaticLinkSettings> settings = std::make_shared<StaticLinkSettings>();
    std::unique_ptr<emu::ControllerEmulator> master;
    std::unique_ptr<emu::ControllerEmulator> slave;
    std::unique_ptr<DeviceMagr> magr;
    std::vector<QueuedFrameResult> results;
};

TEST_P(StandbyLinkTest, TheControllerInServiceGetsTheFramesAndTheOtherOnlyItsCopies) {
    const StandbyCase c = GetParam();
    const bool tcp = c.via == Via::Tcp;
    // The controller in service at the start. For SwitchedOver that is the master, and the part
    // after the early return names both controllers directly.
    emu::ControllerEmulator& first = c.inService == InService::Slave ? *slave : *master;
    emu::ControllerEmulator& other = c.inService == InService::Slave ? *master : *slave;
    // Connecting finishes in the event loop, so the count has to be waited for. UDP has no
    // connection to count.
    if (tcp) {
        // The link stands to the controller in service before any frame.
        EXPECT_TRUE(test::pumpUntil([&] { return first.tcpConnections() == 1; }));
        EXPECT_EQ(other.tcpConnections(), 0);
    }
    sendPhase(1);
    EXPECT_EQ(magr->lastTarget(), c.inService == InService::Slave ? kSlave : kMaster);
    if (c.inService != InService::SwitchedOver) {
        sendPhase(3);
        // Both phases went to the same controller: windows 1 and 2 from the first, 3 and 4 from
        // the second.
        EXPECT_EQ(windowsOf(first), (QList<int>{1, 2, 3, 4}));
        EXPECT_EQ(loopOutOf(first), (QByteArrayList{"SW 1 1\r", "SW 1 3\r"}));
        // A copy of the controller's frames over UDP; the devices behind it get nothing.
        EXPECT_EQ(windowsOf(other), (tcp ? QList<int>{} : QList<int>{1, 2, 3, 4}));
        // Counting frames adds to the window list: a window opened twice would still be listed
        // once, but would raise this count above four.
        EXPECT_EQ(other.frameCount(QStringLiteral("open")), tcp ? 0 : 4);
        EXPECT_EQ(loopOutOf(other), QByteArrayList{});
        if (tcp) {
            EXPECT_EQ(other.tcpConnections(), 0);
        }
        return;
    }

    // The relay switched the slave in: the next frames go to it, the master's connection is
    // dropped.
    settings->standbyLink.runDeviceNo = 2;
    sendPhase(3);
    EXPECT_EQ(magr->lastTarget(), kSlave);
    // Over TCP the windows split at the change, 1 and 2 on the master, 3 and 4 on the slave. Over
    // UDP both hold all four, as each gets either the frame or its copy.
    EXPECT_EQ(windowsOf(*master), (tcp ? QList<int>{1, 2} : QList<int>{1, 2, 3, 4}));
    EXPECT_EQ(windowsOf(*slave), (tcp ? QList<int>{3, 4} : QList<int>{1, 2, 3, 4}));
    EXPECT_EQ(master->frameCount(QStringLiteral("open")), tcp ? 2 : 4);
    EXPECT_EQ(slave->frameCount(QStringLiteral("open")), tcp ? 2 : 4);
    // Device commands are not copied over either link kind, so they split at the change for UDP as
    // well.
    EXPECT_EQ(loopOutOf(*master), QByteArrayList{"SW 1 1\r"});
    EXPECT_EQ(loopOutOf(*slave), QByteArrayList{"SW 1 3\r"});
    if (tcp) {
        // The master learns of the closed connection through the event loop, hence the wait. The
        // slave's connection must already stand, since its frames were confirmed.
        EXPECT_TRUE(test::pumpUntil([&] { return master->tcpConnections() == 0; }));
        EXPECT_EQ(slave->tcpConnections(), 1);
    }
}

// Both link kinds are paired with all three service cases, which gives six runs.
INSTANTIATE_TEST_SUITE_P(LinkByControllerInService, StandbyLinkTest,
                         ::testing::Values(StandbyCase{Via::Udp, InService::Master},
                                           StandbyCase{Via::Udp, InService::Slave},
                                           StandbyCase{Via::Udp, InService::SwitchedOver},
                                           StandbyCase{Via::Tcp, InService::Master},
                                           StandbyCase{Via::Tcp, InService::Slave},
                                           StandbyCase{Via::Tcp, InService::SwitchedOver}),
                         standbyCaseName);

}  // namespace
