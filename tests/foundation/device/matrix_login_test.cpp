// Matrix switchers that need a log-in: the device manager logs them in before a frame (as
// queued exchanges), out after five idle seconds, masks the password in the monitor, and
// switches routes through the driver.

#include "foundation/device/device_magr.h"
#include "foundation/device/loopback_peers.h"
#include "foundation/monitor/monitor_data_list.h"
#include "foundation/services/matrix_driver.h"
#include "testsupport/event_wait.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

using namespace vx;
using vx::test::waitFor;

namespace {

// A driver with text commands; every command ends with ">" so the test peer sees frames.
class LoginMatrix : public BaseMatrix {
public:
    bool logout = true;
    int replyTimeout = 100;
    bool needLogin() const override { return true; }
    bool needLogout() const override { return logout; }
    bool checkLoginReply(const QByteArray& reply) const override {
        return reply.startsWith("LOGIN OK");
    }
    int getReplyTimeout() const override { return replyTimeout; }
    MatrixResult addLoginCmds(quint8 addr, quint8, const QString& user, const QString& pass,
                              CmdList& list) override {
        list.add("LOGIN " + QByteArray::number(addr) + ' ' + user.toLatin1() + ' ' +
                 pass.toLatin1() + '>');
        return MatrixResult::done();
    }
    MatrixResult addLogoutCmds(quint8, quint8, const QString&, const QString&,
                               CmdList& list) override {
        list.add("LOGOUT>");
        return MatrixResult::done();
    }
    MatrixCmd getSwitchCmd(quint8, quint8 kind, const MatrixRoute& r) const override {
        return "SW " + QByteArray::number(r.input) + ' ' + QByteArray::number(r.output) + ' ' +
               QByteArray::number(kind) + '>';
    }
};

struct MatrixFixture : ::testing::Test {
    test::PtyPeer pty{[](const QByteArray& f) -> QByteArrayList {
        if (f.startsWith("LOGIN"))
            return {f.contains("s3cret") ? "LOGIN OK\r\n" : "LOGIN FAIL\r\n"};
        if (f.startsWith("SW"))
            return {"DONE\r\n"};
        return {"BYE\r\n"};
    }};
    std::shared_ptr<StaticLinkSettings> settings = std::make_shared<StaticLinkSettings>();
    std::unique_ptr<DeviceMagr> magr;
    LoginMatrix* driver = nullptr;

    void SetUp() override {
        ASSERT_TRUE(pty.isOpen());
        MatrixSet& vga = settings->devices[toIndex(ComType::ctMatrixVga)];
        vga.valid = true;
        vga.devAddr = 3;
        vga.comSet.comType = link_kind::kSerial;
        vga.comSet.comName = pty.devicePath();
        vga.comSet.delay = 150;
        vga.comSet.user = QStringLiteral("admin");
        vga.comSet.pass = QStringLiteral("s3cret");
        vga.comSet.portStart = 10;
        auto d = std::make_unique<LoginMatrix>();
        driver = d.get();
        setMatrixObj(ComType::ctMatrixVga, std::move(d));
        DeviceMagr::Options o;
        o.settings = settings;
        o.deviceSocketBasePort = 0;
        magr = std::make_unique<DeviceMagr>(std::move(o));
        magr->setActive(true);
        ASSERT_TRUE(magr->openComPorts(nullptr));
    }
    void TearDown() override { clearMatrixObjs(); }

    // A frame sent as the monitor sends it (logged in first), waited for.
    std::optional<DeviceMagr::FrameSend> sendLoggedIn(const QByteArray& frame) {
        std::optional<DeviceMagr::FrameSend> outcome;
        magr->sendAfterLogInLater(frame, ComType::ctMatrixVga, nullptr,
                                  [&outcome](DeviceMagr::FrameSend o) { outcome = o; });
        waitFor([&] { return outcome.has_value(); });
        return outcome;
    }
};

TEST_F(MatrixFixture, TheFirstFrameLogsInAndLaterFramesDoNot) {
    EXPECT_EQ(sendLoggedIn("SW 1 2 0>"), DeviceMagr::FrameSend::Sent);
    EXPECT_TRUE(driver->loggedIn);
    EXPECT_GT(driver->lastActiveTick, 0);
    EXPECT_EQ(sendLoggedIn("SW 3 4 0>"), DeviceMagr::FrameSend::Sent);
    ASSERT_TRUE(waitFor([&] { return pty.received.size() == 3; }))
        << pty.received.join("|").constData();
    EXPECT_EQ(pty.received, (QByteArrayList{"LOGIN 3 admin s3cret>", "SW 1 2 0>", "SW 3 4 0>"}));
    EXPECT_EQ(magr->ownerThreadWaits(), 0);
}

TEST_F(MatrixFixture, ARefusedLogInKeepsTheFrameBack) {
    settings->devices[toIndex(ComType::ctMatrixVga)].comSet.pass = QStringLiteral("wrong");
    EXPECT_EQ(sendLoggedIn("SW 1 2 0>"), DeviceMagr::FrameSend::NotLoggedIn);
    EXPECT_FALSE(driver->loggedIn);
    test::pumpUntil([] { return false; }, 100);
    EXPECT_EQ(pty.received, QByteArrayList{"LOGIN 3 admin wrong>"});
    EXPECT_FALSE(magr->isBusy());  // the link is given back
}

TEST_F(MatrixFixture, AFrameSentWithoutWaitingToAMatrixNotLoggedInIsNotSent) {
    // Logging in takes exchanges: the sends that never wait leave it to the queued path and
    // send nothing, on the window's thread without a wait.
    EXPECT_FALSE(magr->send("SW 1 2 0>", ComType::ctMatrixVga));
    EXPECT_EQ(magr->sendToDevice("SW 1 2 0>", ComType::ctMatrixVga), -1);
    test::pumpUntil([] { return false; }, 100);
    EXPECT_TRUE(pty.received.isEmpty()) << pty.received.join("|").constData();
    EXPECT_EQ(magr->ownerThreadWaits(), 0);
    // Logged in, they go out.
    EXPECT_EQ(sendLoggedIn("SW 1 2 0>"), DeviceMagr::FrameSend::Sent);
    EXPECT_EQ(magr->sendToDevice("SW 3 4 0>", ComType::ctMatrixVga), 0);
    ASSERT_TRUE(waitFor([&] { return pty.received.size() == 3; }));
    EXPECT_EQ(pty.received.last(), QByteArray("SW 3 4 0>"));
}

TEST_F(MatrixFixture, ThePasswordIsMaskedInTheMonitor) {
    monitorDataList().clear();
    ASSERT_EQ(sendLoggedIn("SW 1 2 0>"), DeviceMagr::FrameSend::Sent);
    bool sawLogin = false;
    for (const MonitorRecord& r : monitorDataList().records()) {
        EXPECT_FALSE(r.data.contains("s3cret")) << r.data.constData();
        sawLogin = sawLogin || r.data.startsWith("LOGIN 3 admin ******");
    }
    EXPECT_TRUE(sawLogin);
}

TEST_F(MatrixFixture, AnIdleMatrixIsLoggedOutAndLogsInAgain) {
    ASSERT_EQ(sendLoggedIn("SW 1 2 0>"), DeviceMagr::FrameSend::Sent);
    magr->pollTimer();
    EXPECT_TRUE(driver->loggedIn);  // not idle yet
    driver->lastActiveTick -= 6000;
    std::optional<bool> taken;
    magr->beginExclusiveLater(false, 100, [&taken](bool t) { taken = t; });
    ASSERT_TRUE(waitFor([&] { return taken.has_value(); }));
    ASSERT_TRUE(*taken);
    magr->pollTimer();  // skipped while the device manager is busy
    EXPECT_TRUE(driver->loggedIn);
    magr->endExclusive();
    magr->pollTimer();
    EXPECT_FALSE(driver->loggedIn);
    EXPECT_EQ(driver->lastActiveTick, 0);
    // The log-out goes out as a queued sequence; the next frame follows once it ended.
    ASSERT_TRUE(waitFor([&] { return pty.received.size() == 3 && !magr->isBusy(); }));
    magr->sendDeviceCommandsLater({"SW 5 6 0>"}, ComType::ctMatrixVga, nullptr, [](int, bool) {});
    ASSERT_TRUE(waitFor([&] { return pty.received.size() == 5; }));
    EXPECT_EQ(pty.received.mid(2),
              (QByteArrayList{"LOGOUT>", "LOGIN 3 admin s3cret>", "SW 5 6 0>"}));

    driver->logout = false;  // a matrix that stays logged in
    driver->lastActiveTick -= 6000;
    magr->pollTimer();
    EXPECT_TRUE(driver->loggedIn);
}

TEST_F(MatrixFixture, SwitchingGoesThroughTheDriverWithThePortOffset) {
    QSignalSpy spy(magr.get(), &DeviceMagr::matrixSwitch);
    std::optional<int> result;
    EXPECT_TRUE(magr->switchMatrixLater(ComType::ctMatrixVga, 0xA0, MatrixRoute{2, 0, 5, 1},
                                        nullptr, [&result](int r) { result = r; }));
    ASSERT_TRUE(waitFor([&] { return result.has_value(); }));
    EXPECT_EQ(*result, 0);
    // Told once sent, with the route as asked, before the offset.
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy[0][1].toInt(), 2);
    EXPECT_EQ(spy[0][2].toInt(), 5);
    ASSERT_TRUE(waitFor([&] { return pty.received.size() == 2; }));
    EXPECT_EQ(pty.received[1], QByteArray("SW 12 5 160>"));
    EXPECT_FALSE(magr->switchMatrixLater(ComType::ctMatrixDVI, 0xA5, MatrixRoute{1, 0, 1, 1},
                                         nullptr, [](int) {}));
    EXPECT_FALSE(magr->lastMatrixError().isEmpty());
}

TEST_F(MatrixFixture, TheDriversReplyWaitAppliesWithoutADelaySetting) {
    settings->devices[toIndex(ComType::ctMatrixVga)].comSet.delay = 0;
    // A wait far longer than the answer's delay, so a busy machine's latency stays within it.
    driver->replyTimeout = 1500;
    // The answer comes after 200 ms: within the driver's wait, not within the default 100 ms.
    pty.setScript([this](const QByteArray& f) -> QByteArrayList {
        if (f.startsWith("LOGIN"))
            return {"LOGIN OK\r\n"};
        QTimer::singleShot(200, &pty, [this] { pty.write("LATE\r\n"); });
        return {};
    });
    std::optional<std::pair<int, QByteArray>> answer;
    magr->sendDeviceCommandLater("PING>", ComType::ctMatrixVga,
                                 [&answer](int r, QByteArray reply) { answer = {r, reply}; });
    ASSERT_TRUE(waitFor([&] { return answer.has_value(); }));
    EXPECT_EQ(answer->first, 0);
    EXPECT_EQ(answer->second, QByteArray("LATE\r\n"));
}

// A matrix on a network link of its own logs in over that link, also while the controller's
// link is held by another exchange (a silent controller's reads hold it for seconds).
TEST_F(MatrixFixture, AMatrixOnItsOwnNetworkLinkLogsInThereWhileTheControllersLinkIsHeld) {
    test::UdpPeer matrix([](const QByteArray& f) -> QByteArrayList {
        if (f.startsWith("LOGIN"))
            return {f.contains("s3cret") ? "LOGIN OK\r\n" : "LOGIN FAIL\r\n"};
        return {"DONE\r\n"};
    });
    MatrixComSet& link = settings->devices[toIndex(ComType::ctMatrixVga)].comSet;
    link.comType = link_kind::kUdp;
    link.remoteIP = QStringLiteral("127.0.0.1");
    link.remotePort = matrix.port();
    std::optional<bool> taken;
    magr->beginExclusiveLater(false, 100, [&taken](bool t) { taken = t; });
    ASSERT_TRUE(waitFor([&] { return taken.has_value(); }));
    ASSERT_TRUE(*taken);

    EXPECT_EQ(sendLoggedIn("SW 1 2 0>"), DeviceMagr::FrameSend::Sent);
    EXPECT_TRUE(driver->loggedIn);
    ASSERT_TRUE(waitFor([&] { return matrix.received.size() == 2; }))
        << matrix.received.join("|").constData();
    EXPECT_EQ(matrix.received, (QByteArrayList{"LOGIN 3 admin s3cret>", "SW 1 2 0>"}));
    EXPECT_TRUE(pty.received.isEmpty()) << pty.received.join("|").constData();

    // A refused log-in there is told as such, not as a busy link.
    driver->loggedIn = false;
    link.pass = QStringLiteral("wrong");
    EXPECT_EQ(sendLoggedIn("SW 3 4 0>"), DeviceMagr::FrameSend::NotLoggedIn);
    EXPECT_EQ(magr->ownerThreadWaits(), 0);
    magr->endExclusive();
}

}  // namespace
