// Switches that travel from the device manager through a real link (pseudo-terminal, UDP,
// TCP) to the matrix emulator, for the maker's text protocol, a binary protocol with check
// byte, the bracketed protocol, a log-in protocol and the encoder/decoder system; the route
// is read back. The tests wait for the queued exchanges; the window's thread never does.

#include "drivers/matrix/bracketed_protocol.h"
#include "drivers/matrix/login_protocols.h"
#include "drivers/matrix/matrix_registry.h"
#include "foundation/device/device_magr.h"
#include "foundation/device/device_net_links.h"
#include "foundation/device/link_settings.h"
#include "foundation/device/monotonic_clock.h"
#include "foundation/monitor/monitor_data_list.h"
#include "matrix_emulator/front_ends.h"
#include "testsupport/event_wait.h"
#include "testsupport/temp_data_root.h"

#include <gtest/gtest.h>
#include <QEventLoop>
#include <QNetworkDatagram>
#include <QTimer>
#include <QUdpSocket>
#include <memory>
#include <optional>

using namespace vx;
using namespace vx::matrix;
using namespace vx::matrixemu;
using vx::test::pumpUntil;

namespace {

// The steady clock plus a jump the test makes.
class JumpClock final : public MonotonicClock {
public:
    qint64 nowMs() const override { return steady_.nowMs() + offset_; }
    void jump(qint64 ms) { offset_ += ms; }

private:
    SteadyClock steady_;
    qint64 offset_ = 0;
};

enum class Transport { Pty, Udp, Tcp };

const char* name(Transport t) {
    return t == Transport::Pty ? "pty" : t == Transport::Udp ? "udp" : "tcp";
}

// The emulator on all three transports and a device manager whose VGA matrix uses one.
struct Rig {
    MatrixEmulatorCore core{16, 16};
    UdpFrontEnd udp{core};
    TcpFrontEnd tcp{core};
    PtyFrontEnd pty{core};
    std::shared_ptr<StaticLinkSettings> settings = std::make_shared<StaticLinkSettings>();
    JumpClock clock;
    std::unique_ptr<DeviceMagr> magr;

    Rig(Transport t, const QString& protocol) {
        QString error;
        EXPECT_TRUE(udp.bind(QHostAddress::LocalHost, 0, &error)) << qPrintable(error);
        EXPECT_TRUE(tcp.listen(QHostAddress::LocalHost, 0, &error)) << qPrintable(error);
        EXPECT_TRUE(pty.open(&error)) << qPrintable(error);
        MatrixSet& vga = settings->devices[toIndex(ComType::ctMatrixVga)];
        vga.valid = true;
        vga.devAddr = 1;
        // The wait for an answer: on a network link it ends when the answer comes, so it is
        // long enough for a busy machine; on a serial line it is also the quiet that ends the
        // answer, so it stays shorter.
        vga.comSet.delay = t == Transport::Pty ? 1000 : 5000;
        vga.comSet.remoteIP = QStringLiteral("127.0.0.1");
        if (t == Transport::Pty) {
            vga.comSet.comType = link_kind::kSerial;
            vga.comSet.comName = pty.slavePath();
        } else if (t == Transport::Udp) {
            vga.comSet.comType = link_kind::kUdp;
            vga.comSet.remotePort = udp.port();
        } else {
            vga.comSet.comType = link_kind::kTcp;
            vga.comSet.remotePort = tcp.port();
        }
        setMatrixObj(ComType::ctMatrixVga, matrixRegistry().create(protocol));
        DeviceMagr::Options o;
        o.settings = settings;
        o.clock = &clock;
        o.deviceSocketBasePort = 0;
        magr = std::make_unique<DeviceMagr>(std::move(o));
        magr->setActive(true);
        if (t == Transport::Pty) {
            EXPECT_TRUE(magr->openComPorts(nullptr));
        }
    }
    ~Rig() { clearMatrixObjs(); }
    BaseMatrix* driver() const { return matrixObj(ComType::ctMatrixVga); }
};

// The bracketed protocol's link over UDP: one datagram out, the first datagram back.
class UdpMatrixLink : public IMatrixLink {
public:
    explicit UdpMatrixLink(quint16 port) : port_(port) { socket_.bind(QHostAddress::LocalHost, 0); }
    void prepare(int waitMs, bool, int, bool dropPending) override {
        waitMs_ = qMin(waitMs, 2000);
        while (dropPending && socket_.hasPendingDatagrams())
            socket_.receiveDatagram();
    }
    bool send(const QByteArray& text) override {
        return socket_.writeDatagram(text, QHostAddress::LocalHost, port_) == text.size();
    }
    QByteArray receive() override {
        if (!pumpUntil([this] { return socket_.hasPendingDatagrams(); }, waitMs_))
            return {};
        return socket_.receiveDatagram().data();
    }

private:
    QUdpSocket socket_;
    quint16 port_;
    int waitMs_ = 1000;
};

// A switch through the device manager's queued exchanges, waited for by the test.
int switchedLater(DeviceMagr& magr, const MatrixRoute& route) {
    auto result = std::make_shared<std::optional<int>>();
    if (!magr.switchMatrixLater(ComType::ctMatrixVga, 0xA0, route, nullptr,
                                [result](int r) { *result = r; }))
        return -1;
    pumpUntil([result] { return result->has_value(); }, 20000);
    return result->value_or(-2);
}

// A command and its answer through the queued exchanges, waited for by the test.
int commandLater(DeviceMagr& magr, const QByteArray& bytes, QByteArray* reply) {
    auto result = std::make_shared<std::optional<std::pair<int, QByteArray>>>();
    magr.sendDeviceCommandLater(bytes, ComType::ctMatrixVga, [result](int r, QByteArray answer) {
        *result = std::pair{r, answer};
    });
    pumpUntil([result] { return result->has_value(); }, 20000);
    if (!result->has_value())
        return -2;
    *reply = (*result)->second;
    return (*result)->first;
}

}  // namespace

TEST(MatrixEmulatorEndToEnd, SwitchesReachTheEmulatorOnEveryTransport) {
    // The encoder/decoder system switches by the names its file gives the numbers.
    vx::test::TempDataRoot root;
    QByteArray names = "[Input]\r\nCount=16\r\n";
    for (int n = 1; n <= 16; ++n)
        names += QByteArray::number(n) + "=E" + QByteArray::number(n) + "\r\n";
    names += "[Output]\r\nCount=16\r\n";
    for (int n = 1; n <= 16; ++n)
        names += QByteArray::number(n) + "=D" + QByteArray::number(n) + "\r\n";
    root.write(QStringLiteral("Config/ClearOneMM.ini"), names);
    for (Transport t : {Transport::Pty, Transport::Udp, Transport::Tcp}) {
        for (const char* protocol :
             {"Korvane", "TRICOLORHEX", "TRICOLOR3", "Panasonic", "ClearOne"}) {
            SCOPED_TRACE(std::string(name(t)) + " " + protocol);
            Rig rig(t, QString::fromLatin1(protocol));
            ASSERT_TRUE(rig.driver());
            EXPECT_EQ(switchedLater(*rig.magr, MatrixRoute{3, 0, 5, 1}), 0);
            EXPECT_EQ(switchedLater(*rig.magr, MatrixRoute{12, 0, 16, 1}), 0);
            EXPECT_TRUE(pumpUntil([&] { return rig.core.routeOf(16) == 12; }))
                << rig.core.log().join(QLatin1Char('\n')).toStdString();
            EXPECT_EQ(rig.core.routeOf(5), 3);
            EXPECT_FALSE(rig.core.log().join(u'\n').contains(QStringLiteral("noise")));
        }
    }
}

TEST(MatrixEmulatorEndToEnd, TheBracketedRoutingQueryReadsTheRoutesBack) {
    Rig rig(Transport::Udp, QStringLiteral("TRICOLOR3"));
    ASSERT_EQ(switchedLater(*rig.magr, MatrixRoute{7, 0, 2, 1}), 0);
    ASSERT_TRUE(pumpUntil([&] { return rig.core.routeOf(2) == 7; }));
    UdpMatrixLink link(rig.udp.port());
    BracketedMatrix protocol;
    EXPECT_TRUE(protocol.handshake(1, link));
    std::vector<MatrixRoute> routes{{0, 0, 2, 1}, {9, 9, 3, 1}};
    EXPECT_TRUE(protocol.queryRoutes(1, routes, link));
    EXPECT_EQ(routes[0].input, 7);
    EXPECT_EQ(routes[1].input, 0);  // nothing on output 3
    // An output the matrix does not have ends the query.
    std::vector<MatrixRoute> beyond{{5, 5, 99, 1}};
    EXPECT_FALSE(protocol.queryRoutes(1, beyond, link));
    EXPECT_EQ(beyond[0].input, 5);
    // A silent matrix fails the handshake.
    rig.core.faults.silent = true;
    EXPECT_FALSE(protocol.handshake(1, link));
}

TEST(MatrixEmulatorEndToEnd, ARefusedLogInSendsNothingAndTheNextSendTriesAgain) {
    Rig rig(Transport::Pty, QStringLiteral("Panasonic"));
    rig.core.password = QStringLiteral("other");
    EXPECT_EQ(switchedLater(*rig.magr, MatrixRoute{3, 0, 5, 1}), -1);
    EXPECT_FALSE(rig.driver()->loggedIn);
    EXPECT_EQ(rig.core.routeOf(5), 0);
    EXPECT_EQ(rig.core.framesReceived(), 1);  // the log-in only
    rig.core.password = QStringLiteral("73594");
    EXPECT_EQ(switchedLater(*rig.magr, MatrixRoute{3, 0, 5, 1}), 0);
    EXPECT_TRUE(rig.driver()->loggedIn);
    EXPECT_TRUE(pumpUntil([&] { return rig.core.routeOf(5) == 3; }));
}

TEST(MatrixEmulatorEndToEnd, AnIdleLoginMatrixIsLoggedOutOfEveryMonitorUsed) {
    Rig rig(Transport::Pty, QStringLiteral("Panasonic"));
    monitorDataList().clear();
    ASSERT_EQ(switchedLater(*rig.magr, MatrixRoute{3, 0, 5, 1}), 0);
    ASSERT_EQ(switchedLater(*rig.magr, MatrixRoute{4, 0, 6, 1}), 0);
    ASSERT_TRUE(rig.driver()->loggedIn);
    // Idle for a time counted from the matrix's last use, however long the switches took.
    const auto idleFor = [&rig](qint64 ms) {
        rig.clock.jump(rig.driver()->lastActiveTick + ms - rig.clock.nowMs());
    };
    idleFor(4000);
    rig.magr->pollTimer();
    EXPECT_TRUE(rig.driver()->loggedIn);  // not idle long enough
    idleFor(5500);
    rig.magr->pollTimer();
    EXPECT_FALSE(rig.driver()->loggedIn);
    EXPECT_TRUE(pumpUntil([&] { return rig.core.loggedOutMonitors().size() == 2; }));
    EXPECT_EQ(rig.core.loggedOutMonitors(), (QList<int>{5, 6}));
    // The default password never reaches the communications monitor.
    bool sawLogin = false;
    for (const MonitorRecord& r : monitorDataList().records()) {
        EXPECT_FALSE(r.data.contains("73594")) << r.data.constData();
        sawLogin = sawLogin || r.data.contains("CMD:W");
    }
    EXPECT_TRUE(sawLogin);
}

TEST(MatrixEmulatorEndToEnd, ARouteTheDriverRefusesSendsNothing) {
    Rig rig(Transport::Udp, QStringLiteral("DPTECH"));
    EXPECT_EQ(switchedLater(*rig.magr, MatrixRoute{300, 0, 5, 1}), -1);
    QEventLoop loop;
    QTimer::singleShot(100, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_TRUE(rig.core.log().isEmpty()) << rig.core.log().join(u'|').toStdString();
}

TEST(MatrixEmulatorEndToEnd, NetworkLogInsReadTheMatrixAnswer) {
    // A refusal or silence on a UDP or TCP link is no log-in: nothing else is sent.
    struct Case {
        const char* what;
        Transport transport;
        bool silent;
        bool refuse;
        bool loggedIn;
    } cases[] = {
        {"udp accepted", Transport::Udp, false, false, true},
        {"udp refused", Transport::Udp, false, true, false},
        {"udp silent", Transport::Udp, true, false, false},
        {"tcp refused", Transport::Tcp, false, true, false},
        {"tcp accepted", Transport::Tcp, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Rig rig(c.transport, QStringLiteral("Panasonic"));
        rig.core.faults.silent = c.silent;
        rig.core.faults.refuseLogin = c.refuse;
        const int r = switchedLater(*rig.magr, MatrixRoute{3, 0, 5, 1});
        EXPECT_EQ(r == 0, c.loggedIn);
        EXPECT_EQ(rig.driver()->loggedIn, c.loggedIn);
        if (c.loggedIn) {
            EXPECT_TRUE(pumpUntil([&] { return rig.core.routeOf(5) == 3; }));
        } else {
            EXPECT_EQ(rig.core.framesReceived(), 1);  // the log-in only
        }
    }
}

TEST(MatrixEmulatorEndToEnd, ACommandReadsItsOwnAnswerOnUdp) {
    Rig rig(Transport::Udp, QStringLiteral("Korvane"));
    QByteArray reply;
    EXPECT_EQ(commandLater(*rig.magr, "3,4,1,D,V", &reply), 0);
    EXPECT_EQ(reply, QByteArray("OK\r\n"));
    EXPECT_EQ(commandLater(*rig.magr, "17,4,1,D,V", &reply), 0);
    EXPECT_EQ(reply, QByteArray("ERR\r\n"));
}

TEST(MatrixEmulatorEndToEnd, AStrangersDatagramIsNeverTakenForTheMatrixAnswer) {
    // The matrix answers late; meanwhile a stranger on the same machine sends what looks
    // like an answer to the device port, from its own port.
    Rig rig(Transport::Udp, QStringLiteral("Korvane"));
    rig.core.faults.delayMs = 60;
    QUdpSocket stranger;
    ASSERT_TRUE(stranger.bind(QHostAddress::LocalHost, 0));
    const quint16 devicePort = rig.magr->deviceNet().udpLocalPort();
    QTimer::singleShot(5, &stranger, [&] {
        stranger.writeDatagram("OK\r\n", QHostAddress::LocalHost, devicePort);
    });
    QByteArray reply;
    EXPECT_EQ(commandLater(*rig.magr, "17,4,1,D,V", &reply), 0);
    EXPECT_EQ(reply, QByteArray("ERR\r\n"));
    EXPECT_GE(rig.magr->deviceNet().strangerDatagrams(), 1);
    // The next command reads its own answer, not what the stranger left behind.
    rig.core.faults.delayMs = 0;
    EXPECT_EQ(commandLater(*rig.magr, "3,4,1,D,V", &reply), 0);
    EXPECT_EQ(reply, QByteArray("OK\r\n"));
}
