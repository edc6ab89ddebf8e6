// The runtime against the panel emulator over loopback UDP and TCP, and the relay.

#include "drivers/panels/action_protocols.h"
#include "drivers/panels/large_runtime.h"
#include "drivers/panels/large_scr_registry.h"
#include "foundation/device/device_magr.h"
#include "foundation/device/link_settings.h"
#include "panel_emulator/panel_emulator.h"

#include "panel_fixture.h"
#include "testsupport/wall_serial_link.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QNetworkDatagram>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QUdpSocket>

using namespace vx;
using emu::PanelEmulator;
using test::pumpUntil;
using test::runToEnd;

namespace {

class PanelLinkTest : public test::PanelTest {
protected:
    void SetUp() override {
        test::PanelTest::SetUp();
        root.write(QStringLiteral("Config/Config2.ini"), "[Option]\r\nDelay=400\r\n");
        cfg = getLargeConfig(0, 0);
        cfg->factory = QStringLiteral("Korvane");
        cfg->useCmdDelay = true;
        cfg->cmdDelay = 0;
        cfg->allowOpenClose = true;
        cfg->allowOpenCloseCell = true;
        cfg->localPort = 0;
    }

    bool startEmulator(PanelEmulator::Options o) {
        emulator = std::make_unique<PanelEmulator>(std::move(o));
        QString error;
        const bool ok = emulator->start(&error);
        EXPECT_TRUE(ok) << error.toStdString();
        return ok;
    }

    std::unique_ptr<LargeRuntime> makeRuntime(int rows, int cols) {
        LargeRuntime::Options o;
        o.relayBasePort = 0;
        o.statusFolder = statusDir.path();
        o.openFile = [](const QString&) {};
        auto rt = std::make_unique<LargeRuntime>(0, 0, o);
        rt->setRows(rows);
        rt->setCols(cols);
        rt->updateProtocol();
        EXPECT_TRUE(rt->updateConnectionOk());
        return rt;
    }

    // The wall on UDP at the emulator's port: at 127.0.0.2, or broadcast for "0.0.0.0".
    void useUdp(const char* address = "127.0.0.2") {
        cfg->connMode = ConnMode::cmUDP;
        cfg->remoteIP = QString::fromLatin1(address);
        cfg->remotePort = emulator->udpPort();
    }

    // The wall over TCP to this port on loopback.
    void useTcp(int port) {
        cfg->connMode = ConnMode::cmTCP;
        cfg->remoteIP = QStringLiteral("127.0.0.1");
        cfg->remotePort = port;
    }

    // The wall over TCP or UDP to the emulator.
    void useLink(bool tcp) {
        if (tcp)
            useTcp(emulator->tcpPort());
        else
            useUdp();
    }

    // One command with its answer, as a plain send; what it came to.
    static PanelSendResult exchange(LargeRuntime& rt, const Rect& cells, const QByteArray& data) {
        auto result = std::make_shared<std::optional<PanelSendResult>>();
        EXPECT_TRUE(rt.sendBuffer(cells, false, data, true,
                                  [result](const PanelSendResult& r) { *result = r; }));
        EXPECT_TRUE(pumpUntil([&] { return result->has_value(); }, 30000));
        return result->value_or(PanelSendResult{false, "no report"});
    }

    // The makes whose panels answer the commands of one cell's power, as the runtime builds
    // them (from the protocol registry); the BARCO kind's own transport takes only whole-wall
    // actions (BarcoHttp tests).
    std::vector<QString> makesAnsweringCellPower() {
        std::vector<QString> makes;
        for (int i = 0; i < largeScrRegistrySize(); ++i) {
            const LargeScrClass* cls = getLargeScrClass(i);
            if (cls->info().hasOwnTransport() || !cls->info().canOpenCloseCell())
                continue;
            cfg->factory = largeScrClassId(*cls);
            cfg->connMode = ConnMode::cmUDP;
            auto rt = makeRuntime(1, 2);
            BaseLargeScr* protocol = rt->protocolObject();
            if (!protocol)
                continue;
            CmdList open;
            protocol->addOpenCmds(Rect(2, 1, 2, 1), false, open);
            bool answered = false;
            for (int c = 0; c < open.count(); ++c)
                answered = answered || protocol->answersCommand(open.getCmd(c));
            if (answered)
                makes.push_back(cfg->factory);
        }
        return makes;
    }

    // Every cell of a rows x cols wall recorded off (the cells' file outlives a runtime).
    static void recordAllOff(LargeRuntime& rt, int rows, int cols) {
        for (int row = 1; row <= rows; ++row)
            for (int col = 1; col <= cols; ++col) {
                LargeCellInfo off = rt.readCellInfo(row, col);
                off.isOn = false;
                rt.writeCellInfo(row, col, off);
            }
    }

    int framesLogged(const QString& what) const {
        int n = 0;
        for (const QString& l : emulator->log())
            if (l.startsWith(QStringLiteral("rx")) && l.contains(what))
                ++n;
        return n;
    }

    LargeConfig* cfg = nullptr;
    std::unique_ptr<PanelEmulator> emulator;
    QTemporaryDir statusDir;
};

TEST_F(PanelLinkTest, UdpWallPoweredSwitchedAndTiled) {
    ASSERT_TRUE(startEmulator({}));
    useUdp();
    cfg->channels = {LargeChannel::lcHDMI, LargeChannel::lcDVI};
    cfg->channelMerges = {LargeChannel::lcHDMI};
    auto rt = makeRuntime(2, 2);
    emu::PanelWall& wall = emulator->wall();

    ASSERT_TRUE(
        runToEnd([&](CellCommandDone d) { return rt->openScreen(Rect(1, 1, 2, 2), true, d); }).ok);
    ASSERT_TRUE(pumpUntil([&] { return framesLogged(QStringLiteral("power on")) == 1; }));
    for (int r = 1; r <= 2; ++r)
        for (int c = 1; c <= 2; ++c)
            EXPECT_TRUE(wall.cell(r, c).power);

    ASSERT_TRUE(runToEnd([&](CellCommandDone d) {
                    return rt->closeScreen(Rect(1, 2, 1, 2), false, d);
                }).ok);
    ASSERT_TRUE(pumpUntil([&] { return !wall.cell(2, 1).power; }));
    EXPECT_TRUE(wall.cell(2, 2).power);
    EXPECT_FALSE(rt->readCellInfo(2, 1).isOn);

    // Tiling HDMI over the whole 2 x 2 wall: every panel learns its place.
    ASSERT_TRUE(runToEnd([&](CellCommandDone d) {
                    return rt->switchChannel(Rect(1, 1, 2, 2),
                                             static_cast<int>(LargeChannel::lcHDMI), true, d);
                }).ok);
    ASSERT_TRUE(pumpUntil([&] { return wall.cell(2, 2).tileW == 2; }));
    EXPECT_EQ(wall.cell(1, 1).source, 0x50);
    EXPECT_EQ(wall.cell(2, 2).tileX, 2);
    EXPECT_EQ(wall.cell(2, 2).tileY, 2);
    EXPECT_EQ(wall.cell(1, 2).tileX, 2);
    EXPECT_EQ(wall.cell(1, 2).tileY, 1);
    EXPECT_EQ(wall.cell(2, 1).tileH, 2);
}

TEST_F(PanelLinkTest, UdpCellAddressesWithoutWallAddress) {
    PanelEmulator::Options o;
    o.udpAddresses = {QHostAddress(QStringLiteral("127.0.0.2")),
                      QHostAddress(QStringLiteral("127.0.0.3")),
                      QHostAddress(QStringLiteral("127.0.0.4"))};
    ASSERT_TRUE(startEmulator(o));
    useUdp("0.0.0.0");
    cfg->scrIPs = QStringLiteral("1=127.0.0.2,2=127.0.0.3,3=127.0.0.4,4=0.0.0.0");
    auto rt = makeRuntime(2, 2);
    EXPECT_TRUE(rt->sendCmd(Rect(), true, QByteArray::fromHex("ECB10001010100000000B4")));
    ASSERT_TRUE(pumpUntil([&] { return framesLogged(QStringLiteral("power on")) == 3; }))
        << emulator->log().join(u'\n').toStdString();
    EXPECT_EQ(framesLogged(QStringLiteral(">127.0.0.2")), 1);
    EXPECT_EQ(framesLogged(QStringLiteral(">127.0.0.3")), 1);
    EXPECT_EQ(framesLogged(QStringLiteral(">127.0.0.4")), 1);
}

TEST_F(PanelLinkTest, TakenLocalPortBindsTheNextOne) {
    QUdpSocket holder;
    ASSERT_TRUE(holder.bind(QHostAddress::AnyIPv4, 0));
    cfg->connMode = ConnMode::cmUDP;
    cfg->localPort = holder.localPort();
    auto rt = makeRuntime(1, 1);
    EXPECT_EQ(rt->udpLocalPort(), holder.localPort() + 1);
}

TEST_F(PanelLinkTest, RepliesOnlyFromTheAddressAsked) {
    PanelEmulator::Options o;
    ASSERT_TRUE(startEmulator(o));
    emulator->wall().faults().silent = true;
    useUdp();
    auto rt = makeRuntime(1, 1);

    // A stranger answers in place of the silent panel.
    QUdpSocket stranger;
    ASSERT_TRUE(stranger.bind(QHostAddress(QStringLiteral("127.0.0.9")), 0));
    QTimer::singleShot(50, [&] {
        stranger.writeDatagram("forged", QHostAddress::LocalHost,
                               static_cast<quint16>(rt->udpLocalPort()));
    });
    EXPECT_EQ(exchange(*rt, Rect(1, 1, 1, 1), QByteArray::fromHex("0201510101000003")),
              (PanelSendResult{true, {}}));

    emulator->wall().faults().silent = false;
    EXPECT_EQ(exchange(*rt, Rect(1, 1, 1, 1), QByteArray::fromHex("0201510101000003")),
              (PanelSendResult{true, QByteArray::fromHex("02015100400003")}));
}

// The reply wait of the link file is bounded where it is read: a value no wait can take gives
// the default, and an exchange with a silent panel ends whatever the file says, so the next
// command still goes out.
TEST_F(PanelLinkTest, ReplyWaitOfTheLinkFileIsBoundedAndEveryExchangeEnds) {
    struct Case {
        const char* delay;
        int used;
    };
    const Case cases[] = {
        {"-1", LargeRuntime::kDefaultReplyTimeoutMs},
        {"-2147483648", LargeRuntime::kDefaultReplyTimeoutMs},
        {"2147483647", LargeRuntime::kDefaultReplyTimeoutMs},
        {"60001", LargeRuntime::kDefaultReplyTimeoutMs},
        {"x", LargeRuntime::kDefaultReplyTimeoutMs},
        {"0", 0},
        {"750", 750},
        {"60000", 60000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.delay);
        root.write(QStringLiteral("Config/Config2.ini"),
                   QByteArray("[Option]\r\nDelay=") + c.delay + "\r\n");
        EXPECT_EQ(LargeRuntime::replyTimeoutMs(), c.used);
    }

    root.write(QStringLiteral("Config/Config2.ini"), "[Option]\r\nDelay=-1\r\n");
    ASSERT_TRUE(startEmulator({}));
    emulator->wall().faults().silent = true;
    useUdp();
    auto rt = makeRuntime(1, 1);
    EXPECT_EQ(exchange(*rt, Rect(1, 1, 1, 1), QByteArray::fromHex("0201510101000003")),
              (PanelSendResult{true, {}}));
    emulator->wall().faults().silent = false;
    EXPECT_EQ(exchange(*rt, Rect(1, 1, 1, 1), QByteArray::fromHex("0201510101000003")),
              (PanelSendResult{true, QByteArray::fromHex("02015100400003")}));
}

TEST_F(PanelLinkTest, RelayForwardsToTheNamedCellAndAnswersTheSender) {
    PanelEmulator::Options o;
    o.rows = 2;
    o.cols = 4;
    o.udpAddresses = {QHostAddress(QStringLiteral("127.0.0.2")),
                      QHostAddress(QStringLiteral("127.0.0.3"))};
    ASSERT_TRUE(startEmulator(o));
    useUdp("0.0.0.0");
    // Only panel 5 (row 2, column 1) has an address.
    cfg->scrIPs = QStringLiteral("5=127.0.0.3");
    auto rt = makeRuntime(2, 4);
    ASSERT_NE(rt->relayPort(), 0);

    QUdpSocket sender;
    ASSERT_TRUE(sender.bind(QHostAddress::LocalHost, 0));
    auto ask = [&](const QByteArray& datagram) {
        sender.writeDatagram(datagram, QHostAddress::LocalHost,
                             static_cast<quint16>(rt->relayPort()));
    };
    ask(QByteArray::fromHex("0205510101000003"));
    ASSERT_TRUE(pumpUntil([&] { return sender.hasPendingDatagrams(); }, 30000));
    EXPECT_EQ(sender.receiveDatagram().data(), QByteArray::fromHex("02055100400003"));
    EXPECT_EQ(framesLogged(QStringLiteral(">127.0.0.3")), 1);

    // Too short, no such cell, cell 0: dropped without a frame.
    ask(QByteArray::fromHex("02"));
    ask(QByteArray::fromHex("0209510101000003"));
    ask(QByteArray::fromHex("0200510101000003"));
    pumpUntil([] { return false; }, 300);
    EXPECT_EQ(framesLogged(QStringLiteral("udp")), 1);
    EXPECT_FALSE(sender.hasPendingDatagrams());
}

TEST_F(PanelLinkTest, TcpWallOpensAFreshConnectionPerSend) {
    ASSERT_TRUE(startEmulator({}));
    useTcp(emulator->tcpPort());
    auto rt = makeRuntime(2, 2);
    ASSERT_TRUE(
        runToEnd([&](CellCommandDone d) { return rt->openScreen(Rect(1, 1, 2, 2), true, d); }).ok);
    ASSERT_TRUE(
        runToEnd([&](CellCommandDone d) { return rt->closeScreen(Rect(1, 1, 2, 2), true, d); }).ok);
    ASSERT_TRUE(pumpUntil([&] { return framesLogged(QStringLiteral("power off")) == 1; }));
    QSet<QString> peers;
    for (const QString& l : emulator->log())
        if (l.startsWith(QStringLiteral("rx tcp")))
            peers << l.section(u' ', 2, 2);
    EXPECT_EQ(peers.size(), 2);
    EXPECT_FALSE(emulator->wall().cell(1, 1).power);

    // A status read over TCP waits for the panel's answer.
    EXPECT_EQ(exchange(*rt, Rect(2, 2, 2, 2), QByteArray::fromHex("0204510101000003")),
              (PanelSendResult{true, QByteArray::fromHex("02045100400003")}));
}

// Nothing of an operation waits on the caller's thread: the call returns at once, the
// window's timers keep firing between the commands and while answers are awaited, and a
// second operation meanwhile is refused.
TEST_F(PanelLinkTest, OperationsRunWhileTheWindowsTimersKeepFiring) {
    for (const bool tcp : {false, true}) {
        SCOPED_TRACE(tcp ? "tcp" : "udp");
        ASSERT_TRUE(startEmulator({}));
        useLink(tcp);
        cfg->cmdDelay = 50;
        auto rt = makeRuntime(2, 2);
        test::TicksInsideCalls timer;
        auto opened = std::make_shared<std::optional<CellCommandResult>>();
        timer.inside([&] {
            ASSERT_TRUE(rt->openScreen(Rect(1, 1, 2, 2), false,
                                       [opened](const CellCommandResult& r) { *opened = r; }));
            EXPECT_TRUE(rt->isBusy());
            EXPECT_FALSE(rt->closeScreen(Rect(1, 1, 2, 2), false));
        });
        EXPECT_FALSE(opened->has_value());
        ASSERT_TRUE(pumpUntil([&] { return opened->has_value(); }, 30000));
        EXPECT_TRUE((*opened)->ok);
        ASSERT_TRUE(pumpUntil([&] { return emulator->wall().cell(2, 2).power; }));

        // A readout awaits each panel's answer the same way.
        const int ticksBefore = timer.ticks;
        timer.inside([&] { rt->debugCells(Rect(1, 1, 2, 1)); });
        EXPECT_TRUE(rt->isBusy());
        ASSERT_TRUE(pumpUntil([&] { return !rt->isBusy(); }, 30000));
        EXPECT_GT(timer.ticks, ticksBefore);
        EXPECT_EQ(timer.insideCalls, 0);
        QFile status(statusDir.filePath(QStringLiteral("Screen_Data.txt")));
        ASSERT_TRUE(status.open(QIODevice::ReadOnly));
        EXPECT_EQ(status.readAll().count('\n'), 2);
        status.close();
        status.remove();
    }
}

// A wall on a serial port of the console goes through the device manager: sends without a
// pause on the window's thread, and answers taken as they come in.
TEST_F(PanelLinkTest, ASerialWallThroughTheDeviceManagerIsNeverWaitedFor) {
    PanelEmulator::Options o;
    o.pty = true;
    ASSERT_TRUE(startEmulator(o));
    QString message;
    ASSERT_TRUE(test::openWallOnSerial(emulator->ptyPath(), &message)) << message.toStdString();
    cfg->connMode = ConnMode::cmCOM;
    auto rt = makeRuntime(2, 2);

    test::TicksInsideCalls timer;
    const CellCommandResult opened = runToEnd([&](CellCommandDone d) {
        return timer.inside([&] { return rt->openScreen(Rect(1, 1, 2, 2), false, d); });
    });
    EXPECT_TRUE(opened.ok);
    EXPECT_TRUE(pumpUntil([&] { return emulator->wall().cell(2, 2).power; }));

    timer.inside([&] { rt->debugCells(Rect(1, 1, 2, 1)); });
    ASSERT_TRUE(pumpUntil([&] { return !rt->isBusy(); }, 30000));
    EXPECT_EQ(timer.insideCalls, 0);
    QFile status(statusDir.filePath(QStringLiteral("Screen_Data.txt")));
    ASSERT_TRUE(status.open(QIODevice::ReadOnly));
    EXPECT_EQ(status.readAll(), QByteArray("S[1](1-1): 02 01 51 01 40 00 03\r\n"
                                           "S[2](1-2): 02 02 51 01 40 00 03\r\n"));
    rt.reset();
    test::closeWallOnSerial();
}

// Other makes on the same emulated wall: Hisense frames over UDP, Konze lines over TCP.
TEST_F(PanelLinkTest, HisenseWallOverUdpPoweredAndTiled) {
    ASSERT_TRUE(startEmulator({}));
    cfg->factory = QStringLiteral("Hisense");
    useUdp();
    cfg->channels = {LargeChannel::lcVGA, LargeChannel::lcDVI};
    cfg->channelMerges = {LargeChannel::lcVGA};
    auto rt = makeRuntime(2, 2);
    emu::PanelWall& wall = emulator->wall();

    ASSERT_TRUE(
        runToEnd([&](CellCommandDone d) { return rt->openScreen(Rect(1, 1, 2, 2), true, d); }).ok);
    ASSERT_TRUE(pumpUntil([&] { return framesLogged(QStringLiteral("hisense power on")) == 1; }))
        << emulator->log().join(u'\n').toStdString();
    EXPECT_TRUE(wall.cell(2, 2).power);
    ASSERT_TRUE(runToEnd([&](CellCommandDone d) {
                    return rt->closeScreen(Rect(2, 1, 2, 1), false, d);
                }).ok);
    ASSERT_TRUE(pumpUntil([&] { return !wall.cell(1, 2).power; }));
    EXPECT_TRUE(wall.cell(1, 1).power);

    ASSERT_TRUE(runToEnd([&](CellCommandDone d) {
                    return rt->switchChannel(Rect(1, 1, 2, 2),
                                             static_cast<int>(LargeChannel::lcVGA), true, d);
                }).ok);
    ASSERT_TRUE(pumpUntil([&] { return wall.cell(2, 2).tileW == 2; }));
    EXPECT_EQ(wall.cell(2, 2).source, 0x02);
    EXPECT_EQ(wall.cell(2, 2).tileX, 2);
    EXPECT_EQ(wall.cell(2, 2).tileY, 2);
    EXPECT_EQ(wall.cell(1, 2).tileX, 2);
    EXPECT_EQ(wall.cell(1, 2).tileY, 1);
    EXPECT_EQ(framesLogged(QStringLiteral("bad check byte")), 0);
}

TEST_F(PanelLinkTest, KonzeWallOverTcpTextLines) {
    ASSERT_TRUE(startEmulator({}));
    cfg->factory = QStringLiteral("Konze");
    useTcp(emulator->tcpPort());
    cfg->channels = {LargeChannel::lcHDMI, LargeChannel::lcHDMI2};
    auto rt = makeRuntime(2, 2);
    emu::PanelWall& wall = emulator->wall();

    ASSERT_TRUE(
        runToEnd([&](CellCommandDone d) { return rt->openScreen(Rect(2, 2, 2, 2), false, d); }).ok);
    ASSERT_TRUE(pumpUntil([&] { return wall.cell(2, 2).power; }));
    EXPECT_FALSE(wall.cell(1, 1).power);
    ASSERT_TRUE(runToEnd([&](CellCommandDone d) {
                    return rt->switchChannel(Rect(1, 1, 1, 1),
                                             static_cast<int>(LargeChannel::lcHDMI2), false, d);
                }).ok);
    ASSERT_TRUE(pumpUntil([&] { return wall.cell(1, 1).source == 2; }));
    EXPECT_EQ(framesLogged(QStringLiteral("konze input 2")), 1);
}

// The BARCO wall takes its power actions over HTTP; the runtime's TCP link hands them to the
// protocol's own transport.
TEST_F(PanelLinkTest, BarcoWallOverHttpAndAFailedActionIsReported) {
    PanelEmulator::Options o;
    o.httpPort = 0;
    ASSERT_TRUE(startEmulator(o));
    ASSERT_NE(emulator->httpPort(), 0);
    cfg->factory = QStringLiteral("BARCO");
    useTcp(emulator->httpPort());
    auto rt = makeRuntime(2, 2);
    emu::PanelWall& wall = emulator->wall();

    ASSERT_TRUE(
        runToEnd([&](CellCommandDone d) { return rt->openScreen(Rect(1, 1, 2, 2), true, d); }).ok);
    EXPECT_TRUE(wall.cell(1, 1).power);
    EXPECT_TRUE(wall.cell(2, 2).power);
    EXPECT_TRUE(rt->readCellInfo(2, 2).isOn);
    ASSERT_TRUE(
        runToEnd([&](CellCommandDone d) { return rt->closeScreen(Rect(1, 1, 2, 2), true, d); }).ok);
    EXPECT_FALSE(wall.cell(1, 1).power);
    EXPECT_EQ(framesLogged(QStringLiteral("barco: wall idle")), 1);

    // A wall that does not take the action: the send failed and the cells keep their state.
    wall.faults().silent = true;
    EXPECT_FALSE(
        runToEnd([&](CellCommandDone d) { return rt->openScreen(Rect(1, 1, 2, 2), true, d); }).ok);
    EXPECT_FALSE(rt->readCellInfo(1, 1).isOn);
}

// A BARCO wall that took a power action and answers only after the time-out: the operation
// is told unconfirmed (it may still take effect), not failed, and the cells take their new
// state when the late answer comes. A wall that took nothing is told as not reached.
TEST_F(PanelLinkTest, BarcoWallThatAnswersLateIsUnconfirmedAndTakesItsStateOnTheAnswer) {
    test::HeldHttpWall wall;
    cfg->factory = QStringLiteral("BARCO");
    useTcp(wall.port());
    auto rt = makeRuntime(2, 2);
    auto* barco = dynamic_cast<BarcoLargeScr*>(rt->protocolObject());
    ASSERT_NE(barco, nullptr);
    barco->timeoutMs = 300;
    QStringList late;
    rt->setLateAnswerHandler([&late](const QString& ids) { late << ids; });

    const CellCommandResult held =
        runToEnd([&](CellCommandDone d) { return rt->openScreen(Rect(1, 1, 2, 2), true, d); });
    EXPECT_FALSE(held.ok);
    EXPECT_EQ(held.unconfirmedIds, QStringLiteral("1,2,3,4"));
    EXPECT_TRUE(held.unansweredIds.isEmpty());
    // The wall's side may read the request after the console stopped waiting.
    EXPECT_TRUE(pumpUntil([&wall] { return wall.received.contains("switchOn"); }, 10000));
    EXPECT_FALSE(rt->readCellInfo(2, 2).isOn);
    EXPECT_TRUE(late.isEmpty());

    wall.answerAll("{\"result\":\"ok\"}");
    ASSERT_TRUE(pumpUntil([&] { return !late.isEmpty(); }, 10000));
    EXPECT_EQ(late, QStringList{QStringLiteral("1,2,3,4")});
    EXPECT_TRUE(rt->readCellInfo(1, 1).isOn);
    EXPECT_TRUE(rt->readCellInfo(2, 2).isOn);

    // Nobody listening: nothing went out, nothing may take effect.
    cfg->remotePort = test::freeTcpPort();
    const CellCommandResult refused =
        runToEnd([&](CellCommandDone d) { return rt->closeScreen(Rect(1, 1, 2, 2), true, d); });
    EXPECT_FALSE(refused.ok);
    EXPECT_EQ(refused.unansweredIds, QStringLiteral("1,2,3,4"));
    EXPECT_TRUE(refused.unconfirmedIds.isEmpty());
    EXPECT_TRUE(rt->readCellInfo(1, 1).isOn);
}

// Commercial displays and projection engines on the emulated wall, each driven by its own
// protocol: the whole wall (or every cell where the make has no whole-wall form) switched on,
// one panel switched off, one panel's input switched. Makes alternate between UDP and TCP, so
// the emulator's stream cutting meets every frame shape too.
TEST_F(PanelLinkTest, DisplayMakesPoweredAndSwitchedByTheirOwnFrames) {
    struct Make {
        const char* factory;
        bool tcp;
        LargeChannel channel;  // lcNone: the make switches no inputs
        int source;            // what the panel keeps for that input
        const char* family;    // as the emulator logs the frames
    };
    const Make makes[] = {
        {"Samsung", false, LargeChannel::lcHDMI, 0x21, "samsung"},
        {"NEC", true, LargeChannel::lcHDMI, 0x04, "nec"},
        {"WP", false, LargeChannel::lcVGA, 0x24, "wp "},
        {"WP2", true, LargeChannel::lcHDMI, 0x11, "wp2"},
        {"ChangRui", false, LargeChannel::lcHDMI, 0x05, "changrui"},
        {"WP3", true, LargeChannel::lcYPBPR, 0x06, "changrui"},
        {"LUMENS", true, LargeChannel::lcVGA, 2, "lumens"},
        {"LUMENS102", false, LargeChannel::lcDVI, 4, "lumens"},
        {"LUMENS403", false, LargeChannel::lcHDMI, 5, "lumens"},
        {"LUMENS003", true, LargeChannel::lcNone, 0, "lumens"},
    };
    for (const Make& m : makes) {
        SCOPED_TRACE(m.factory);
        ASSERT_TRUE(startEmulator({}));
        cfg->factory = QString::fromLatin1(m.factory);
        useLink(m.tcp);
        cfg->channels = {};
        if (m.channel != LargeChannel::lcNone)
            cfg->channels = {m.channel, LargeChannel::lcDVI};
        cfg->channelMerges = {};
        auto rt = makeRuntime(2, 2);
        emu::PanelWall& wall = emulator->wall();
        const bool wallOnly = QByteArray(m.factory) == "LUMENS003";

        ASSERT_TRUE(runToEnd([&](CellCommandDone d) {
                        return rt->openScreen(Rect(1, 1, 2, 2), true, d);
                    }).ok);
        ASSERT_TRUE(pumpUntil([&] {
            return wall.cell(1, 1).power && wall.cell(1, 2).power && wall.cell(2, 1).power &&
                   wall.cell(2, 2).power;
        })) << emulator->log().join(u'\n').toStdString();

        const Rect off = wallOnly ? Rect(1, 1, 2, 2) : Rect(1, 2, 1, 2);
        ASSERT_TRUE(
            runToEnd([&](CellCommandDone d) { return rt->closeScreen(off, wallOnly, d); }).ok);
        ASSERT_TRUE(pumpUntil([&] { return !wall.cell(2, 1).power; }))
            << emulator->log().join(u'\n').toStdString();
        EXPECT_EQ(wall.cell(1, 1).power, !wallOnly);
        EXPECT_EQ(wall.cell(2, 2).power, !wallOnly);

        if (m.channel != LargeChannel::lcNone) {
            ASSERT_TRUE(runToEnd([&](CellCommandDone d) {
                            return rt->switchChannel(Rect(2, 1, 2, 1),
                                                     static_cast<int>(m.channel), false, d);
                        }).ok);
            ASSERT_TRUE(pumpUntil([&] { return wall.cell(1, 2).source == m.source; }))
                << emulator->log().join(u'\n').toStdString();
            EXPECT_EQ(wall.cell(1, 1).source, emu::PanelCell().source);
        }
        // Every frame was one the panels understood, and reached a panel.
        for (const QString& line : emulator->log()) {
            if (!line.startsWith(QStringLiteral("rx")))
                continue;
            EXPECT_TRUE(line.contains(QLatin1String(m.family))) << line.toStdString();
            for (const char* fault : {"bad check", "not known", "ignored", "no panel"})
                EXPECT_FALSE(line.contains(QLatin1String(fault))) << line.toStdString();
        }
        rt.reset();
    }
}

// The Lumens engines that tile inside: each panel is told its part of the picture spread over
// the region, in pixels (M1) or in panels (CU102 M1), before its input.
TEST_F(PanelLinkTest, LumensEnginesTileTheirPartOfARegion) {
    struct Case {
        const char* factory;
        std::map<int, int> lowerRight;  // the settings of panel 4 over the 2 x 2 region
    };
    const Case cases[] = {
        {"LUMENSM1", {{65, 0}, {40, 2 * 1920}, {41, 2 * 1080}, {42, -1920}, {43, -1080}}},
        {"LUMENS102M1", {{40, 2}, {41, 2}, {42, 1}, {43, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.factory);
        ASSERT_TRUE(startEmulator({}));
        cfg->factory = QString::fromLatin1(c.factory);
        useUdp();
        cfg->channels = {LargeChannel::lcDVI, LargeChannel::lcVGA};
        cfg->channelMerges = {LargeChannel::lcVGA};
        auto rt = makeRuntime(2, 2);
        rt->setCellWidth(1920);
        rt->setCellHeight(1080);
        ASSERT_TRUE(runToEnd([&](CellCommandDone d) {
                        return rt->switchChannel(Rect(1, 1, 2, 2),
                                                 static_cast<int>(LargeChannel::lcVGA), true, d);
                    }).ok);
        emu::PanelWall& wall = emulator->wall();
        ASSERT_TRUE(pumpUntil([&] { return wall.cell(2, 2).source != emu::PanelCell().source; }))
            << emulator->log().join(u'\n').toStdString();
        EXPECT_EQ(wall.cell(2, 2).settings, c.lowerRight);
        EXPECT_EQ(wall.cell(1, 1).settings.at(42), 0);
        EXPECT_EQ(framesLogged(QStringLiteral("bad check")), 0);
        rt.reset();
    }
}

// Samsung and NEC panels answer what they were told and what is asked of them; the answers
// come back to the runtime as the displays send them, also with the emulator's faults.
TEST_F(PanelLinkTest, SamsungAndNecPanelsAnswer) {
    ASSERT_TRUE(startEmulator({}));
    useUdp();
    auto rt = makeRuntime(2, 2);
    emu::PanelWall& wall = emulator->wall();
    auto necFrame = [](int dest, char type, const QByteArray& message) -> QByteArray {
        QByteArray f = QByteArray("\x01") + '0' + char(dest) + '0' + type +
                       QByteArray::number(message.size() + 2, 16).toUpper().rightJustified(2, '0') +
                       '\x02' + message + '\x03';
        char bcc = 0;
        for (qsizetype i = 1; i < f.size(); ++i)
            bcc = char(bcc ^ f[i]);
        return f + bcc + '\r';
    };
    auto samsungFrame = [](int command, int id, std::optional<int> data) -> QByteArray {
        QByteArray f = QByteArray::fromHex("AA") + char(command) + char(id) +
                       char(data ? 1 : 0) + (data ? QByteArray(1, char(*data)) : QByteArray());
        quint8 sum = 0;
        for (qsizetype i = 1; i < f.size(); ++i)
            sum = quint8(sum + quint8(f[i]));
        return f + char(sum);
    };
    const Rect cell2(2, 1, 2, 1);
    struct Case {
        const char* name;
        QByteArray sent;
        QByteArray answer;
    };
    const Case cases[] = {
        {"samsung volume set", samsungFrame(0x12, 2, 30), QByteArray::fromHex("AAFF020341121E75")},
        {"samsung power read", samsungFrame(0x11, 2, std::nullopt),
         QByteArray::fromHex("AAFF020341110056")},
        {"samsung unknown command", samsungFrame(0x77, 2, 1),
         QByteArray::fromHex("AAFF02034E7701CA")},
        {"samsung whole wall: no answer", samsungFrame(0x11, 0xFE, 1), {}},
        {"nec input set", necFrame(0x42, 'E', "00600011"),
         necFrame('0', 'F', "00006000FFFF0011")},
        {"nec volume read", necFrame(0x42, 'C', "0062"),
         necFrame('0', 'D', "000062000064001E")},
        {"nec power read", necFrame(0x42, 'A', "01D6"),
         necFrame('0', 'B', "0200D60000040001")},
        {"nec whole wall: no answer", necFrame(0x2A, 'A', "C203D60004"), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray expected = c.answer;
        if (!expected.isEmpty() && expected[0] == '\x01') {
            // Answers name the controller as destination and the panel as source.
            expected[2] = '0';
            expected[3] = 'B';
            char bcc = 0;
            for (qsizetype i = 1; i < expected.size() - 2; ++i)
                bcc = char(bcc ^ expected[i]);
            expected[expected.size() - 2] = bcc;
        }
        EXPECT_EQ(hex(exchange(*rt, cell2, c.sent).reply), hex(expected));
    }
    EXPECT_EQ(wall.cell(1, 2).volume, 30);
    EXPECT_EQ(wall.cell(1, 2).source, 0x11);
    EXPECT_FALSE(wall.cell(2, 2).power);

    // Faults: a wrong check byte in the answer, an error text, silence.
    wall.faults().badCheckReplies = true;
    const QByteArray bad = exchange(*rt, cell2, samsungFrame(0x11, 2, std::nullopt)).reply;
    ASSERT_EQ(bad.size(), 8);
    EXPECT_NE(quint8(bad[7]), quint8(0x56));
    const QByteArray necBad = exchange(*rt, cell2, necFrame(0x42, 'A', "01D6")).reply;
    ASSERT_GT(necBad.size(), 3);
    char bcc = 0;
    for (qsizetype i = 1; i < necBad.size() - 2; ++i)
        bcc = char(bcc ^ necBad[i]);
    EXPECT_NE(bcc, necBad[necBad.size() - 2]);
    wall.faults().badCheckReplies = false;
    wall.faults().errorReplies = true;
    EXPECT_EQ(exchange(*rt, cell2, samsungFrame(0x11, 2, std::nullopt)).reply, QByteArray("ERR"));
    wall.faults().errorReplies = false;
    wall.faults().silent = true;
    EXPECT_TRUE(exchange(*rt, cell2, samsungFrame(0x11, 2, 1)).reply.isEmpty());
    EXPECT_TRUE(wall.cell(1, 2).power);  // a silent panel still obeys
}

// A panel whose protocol answers its commands and gives no answer is listed. A command that
// found no connection (TCP to a panel that is gone, a serial line whose far end is gone) did
// not go out: not reached. A command that went out (a datagram, bytes written on a TCP
// connection or a serial line) to a panel that is stopped or silent may still be carried out
// when the panel goes on: the cell is listed as unconfirmed (it may still take effect), keeps
// its state, and takes the new state when the late answer comes. A protocol without answers
// is taken at its send, as before. Per cell power and input, for every make whose cell
// commands are answered (from the protocol registry) over UDP, TCP and a serial line, and for
// a make that answers nothing, with the panels answering, silent, answering late and gone.
TEST_F(PanelLinkTest, APanelThatShouldAnswerAndDidNotIsListed) {
    enum class State { Answering, Silent, Late, Gone };
    struct Make {
        QString factory;
        bool answers;
    };
    std::vector<Make> makes;
    for (const QString& make : makesAnsweringCellPower())
        makes.push_back({make, true});
    ASSERT_FALSE(makes.empty());
    makes.push_back({QStringLiteral("WP2"), false});  // answers nothing
    const char* const stateNames[] = {" answering", " silent", " answering late", " gone"};
    enum class Link { Udp, Tcp, Serial };
    const char* const linkNames[] = {" udp", " tcp", " serial"};
    for (const Make& m : makes) {
        for (const Link link : {Link::Udp, Link::Tcp, Link::Serial}) {
            const bool tcp = link == Link::Tcp;
            for (const State state : {State::Answering, State::Silent, State::Late, State::Gone}) {
                if (state == State::Late && !m.answers)
                    continue;
                SCOPED_TRACE(m.factory.toStdString() + linkNames[int(link)] +
                             stateNames[int(state)]);
                PanelEmulator::Options o;
                o.pty = link == Link::Serial;
                ASSERT_TRUE(startEmulator(o));
                cfg->factory = m.factory;
                if (link == Link::Serial) {
                    QString message;
                    ASSERT_TRUE(test::openWallOnSerial(emulator->ptyPath(), &message))
                        << message.toStdString();
                    cfg->connMode = ConnMode::cmCOM;
                } else {
                    useLink(tcp);
                }
                cfg->channels = {LargeChannel::lcVGA, LargeChannel::lcHDMI};
                cfg->channelMerges = {};
                auto rt = makeRuntime(1, 2);
                QStringList late;
                rt->setLateAnswerHandler([&late](const QString& ids) { late << ids; });
                LargeCellInfo off = rt->readCellInfo(1, 2);  // the cells' file outlives a runtime
                off.isOn = false;
                off.channel = quint8(LargeChannel::lcHDMI);
                rt->writeCellInfo(1, 2, off);
                emulator->wall().faults().silent = state == State::Silent;
                if (state == State::Late)
                    emulator->wall().faults().replyDelayMs = 1500;  // the console waits 400 ms
                if (state == State::Gone)
                    emulator.reset();
                const bool wentOut = !(link != Link::Udp && state == State::Gone);
                const bool reached = m.answers ? state == State::Answering : wentOut;
                // Went out without an answer, and may still take effect.
                const bool unconfirmed = !reached && wentOut;
                const CellCommandResult on = runToEnd(
                    [&](CellCommandDone d) { return rt->openScreen(Rect(2, 1, 2, 1), false, d); });
                const CellCommandResult input = runToEnd([&](CellCommandDone d) {
                    return rt->switchChannel(Rect(2, 1, 2, 1), int(LargeChannel::lcVGA), false, d);
                });
                for (const CellCommandResult* r : {&on, &input}) {
                    EXPECT_EQ(r->ok, reached);
                    EXPECT_EQ(r->unansweredIds,
                              reached || unconfirmed ? QString() : QStringLiteral("2"));
                    EXPECT_EQ(r->unconfirmedIds, unconfirmed ? QStringLiteral("2") : QString());
                }
                if (state == State::Late) {
                    // Both answers come after the console stopped waiting: each is told once
                    // and the cell takes what it answered.
                    EXPECT_TRUE(pumpUntil([&] { return late.size() >= 2; }, 10000));
                    EXPECT_EQ(late, QStringList({QStringLiteral("2"), QStringLiteral("2")}));
                    EXPECT_TRUE(rt->readCellInfo(1, 2).isOn);
                    EXPECT_EQ(rt->readCellInfo(1, 2).channel, quint8(LargeChannel::lcVGA));
                } else {
                    EXPECT_EQ(rt->readCellInfo(1, 2).isOn, reached);
                    EXPECT_TRUE(late.isEmpty());
                }
                rt.reset();
                emulator.reset();
                if (link == Link::Serial)
                    test::closeWallOnSerial();
            }
        }
    }
}

// Panels that share one address and answer per screen (Samsung's answers name their panel):
// a late answer settles the command of the screen it names. Screen 4's power-on is lost on
// the way (never answered), screen 1's goes while the panel is stopped; once the panel goes
// on its answer names screen 1: cell 1 takes the new state and is told, cell 4 stays as it
// was recorded, as the panels hold them. An input command to screen 4 is not refused as off:
// its power-on went out unanswered and may have taken effect.
TEST_F(PanelLinkTest, ALateAnswerSettlesTheScreenItNames) {
    ASSERT_TRUE(startEmulator({}));
    cfg->factory = QStringLiteral("Samsung");
    useUdp();
    cfg->channels = {LargeChannel::lcVGA, LargeChannel::lcHDMI};
    cfg->channelMerges = {};
    auto rt = makeRuntime(2, 2);
    rt->setMinOffTimeCheck(true);
    QStringList late;
    rt->setLateAnswerHandler([&late](const QString& ids) { late << ids; });
    recordAllOff(*rt, 2, 2);
    emu::PanelWall& wall = emulator->wall();
    wall.faults().dropEvery = 1;  // every frame lost on the way
    const CellCommandResult on4 =
        runToEnd([&](CellCommandDone d) { return rt->openScreen(Rect(2, 2, 2, 2), false, d); });
    EXPECT_EQ(on4.unconfirmedIds, QStringLiteral("4"));
    wall.faults().dropEvery = 0;
    emulator->setStopped(true);
    const CellCommandResult on1 =
        runToEnd([&](CellCommandDone d) { return rt->openScreen(Rect(1, 1, 1, 1), false, d); });
    EXPECT_EQ(on1.unconfirmedIds, QStringLiteral("1"));
    emulator->setStopped(false);
    ASSERT_TRUE(pumpUntil([&] { return !late.isEmpty(); }, 10000));
    pumpUntil([] { return false; }, 300);  // nothing else may come
    EXPECT_EQ(late, QStringList{QStringLiteral("1")});
    EXPECT_TRUE(wall.cell(1, 1).power);
    EXPECT_FALSE(wall.cell(2, 2).power);
    EXPECT_TRUE(rt->readCellInfo(1, 1).isOn);
    EXPECT_FALSE(rt->readCellInfo(2, 2).isOn);
    const CellCommandResult input4 = runToEnd([&](CellCommandDone d) {
        return rt->switchChannel(Rect(2, 2, 2, 2), int(LargeChannel::lcVGA), false, d);
    });
    EXPECT_EQ(input4.failedIds, QString());
}

// A late answer to a cell's command that a later command replaced is not the cell's state: the
// panel carried out both, in order. Cell 1 is powered on while its panel is stopped (the
// answer owed), then the operator powers the wall off, as a whole (a frame no panel answers)
// or cell by cell; when the panel goes on, cell 1 shows what the later command left, as the
// panel holds it, and only the answers to the last commands are told.
TEST_F(PanelLinkTest, ALateAnswerToAReplacedCommandIsNotTheCellsState) {
    const struct {
        const char* what;
        OpenCloseType type;
        QStringList late;  // the late answers told
    } cases[] = {
        {"the whole wall off", OpenCloseType::octAll, {}},
        {"cell by cell off", OpenCloseType::octStep, {QStringLiteral("1"), QStringLiteral("2")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(startEmulator({}));
        cfg->factory = QStringLiteral("NEC");
        cfg->openCloseType = c.type;
        useUdp();
        auto rt = makeRuntime(1, 2);
        QStringList late;
        rt->setLateAnswerHandler([&late](const QString& ids) { late << ids; });
        recordAllOff(*rt, 1, 2);
        emulator->setStopped(true);
        const CellCommandResult on1 =
            runToEnd([&](CellCommandDone d) { return rt->openScreen(Rect(1, 1, 1, 1), false, d); });
        EXPECT_EQ(on1.unconfirmedIds, QStringLiteral("1"));
        runToEnd([&](CellCommandDone d) { return rt->closeScreen(Rect(1, 1, 2, 1), true, d); });
        emulator->setStopped(false);
        ASSERT_TRUE(pumpUntil([&] { return framesLogged(QStringLiteral("power off")) > 0; }, 10000));
        pumpUntil([] { return false; }, 1000);  // every late answer is in
        EXPECT_FALSE(emulator->wall().cell(1, 1).power);
        EXPECT_FALSE(rt->readCellInfo(1, 1).isOn);
        EXPECT_EQ(late, c.late);
        rt.reset();
        emulator.reset();
    }
}

// Panels that share one address and whose answers name their screen, every such make of the
// protocol registry: each answer settles the command of the screen it names, whenever it
// comes: in time; late; late, inside the wait of the next screen's command; as a backlog
// answered at once when the stopped panels go on while another screen's command waits; never
// (lost on the way); or not at all (nothing listens any more). Each late answer is told once,
// for its own screen, and the cells end as the panels hold them.
TEST_F(PanelLinkTest, EveryAnswerOfPanelsSharingAnAddressSettlesItsOwnScreen) {
    std::vector<QString> makes;
    for (const QString& make : makesAnsweringCellPower()) {
        cfg->factory = make;
        cfg->connMode = ConnMode::cmUDP;
        auto rt = makeRuntime(2, 2);
        CmdList open;
        rt->protocolObject()->addOpenCmds(Rect(1, 1, 1, 1), false, open);
        if (open.count() > 0 && !rt->protocolObject()->commandAnswerNames(open.getCmd(0)).isEmpty())
            makes.push_back(make);
    }
    ASSERT_GE(makes.size(), 2u);  // Samsung and NEC at least
    enum class When { InTime, Late, LateInsideNext, BacklogAfterStop, Never, Gone };
    const char* const names[] = {" in time", " late", " late inside the next command",
                                 " a backlog at once after a stop", " never", " gone"};
    const Rect screen1(1, 1, 1, 1), screen2(2, 1, 2, 1), screen4(2, 2, 2, 2);
    for (const QString& make : makes) {
        for (const When when : {When::InTime, When::Late, When::LateInsideNext,
                                When::BacklogAfterStop, When::Never, When::Gone}) {
            SCOPED_TRACE(make.toStdString() + names[int(when)]);
            ASSERT_TRUE(startEmulator({}));
            cfg->factory = make;
            useUdp();
            cfg->channels = {LargeChannel::lcVGA, LargeChannel::lcHDMI};
            cfg->channelMerges = {};
            auto rt = makeRuntime(2, 2);
            QStringList late;
            rt->setLateAnswerHandler([&late](const QString& ids) { late << ids; });
            recordAllOff(*rt, 2, 2);
            auto on = [&](const Rect& cells) {
                return runToEnd(
                    [&](CellCommandDone d) { return rt->openScreen(cells, false, d); });
            };
            // A command whose wait the stopped panels' going on falls into.
            auto onAcrossTheReturn = [&](const Rect& cells) {
                QTimer::singleShot(100, [&] { emulator->setStopped(false); });
                return on(cells);
            };
            QStringList told;  // the late answers that must come
            switch (when) {
                case When::InTime:
                    EXPECT_TRUE(on(screen1).ok);
                    break;
                case When::Late:
                    emulator->wall().faults().replyDelayMs = 1500;  // the console waits 400 ms
                    EXPECT_EQ(on(screen1).unconfirmedIds, QStringLiteral("1"));
                    told = {QStringLiteral("1")};
                    break;
                case When::LateInsideNext:
                    emulator->setStopped(true);
                    EXPECT_EQ(on(screen1).unconfirmedIds, QStringLiteral("1"));
                    EXPECT_TRUE(onAcrossTheReturn(screen4).ok);
                    told = {QStringLiteral("1")};
                    break;
                case When::BacklogAfterStop:
                    emulator->setStopped(true);
                    EXPECT_EQ(on(screen1).unconfirmedIds, QStringLiteral("1"));
                    EXPECT_EQ(on(screen4).unconfirmedIds, QStringLiteral("4"));
                    EXPECT_TRUE(onAcrossTheReturn(screen2).ok);
                    told = {QStringLiteral("1"), QStringLiteral("4")};
                    break;
                case When::Never:
                    emulator->wall().faults().dropEvery = 1;
                    EXPECT_EQ(on(screen1).unconfirmedIds, QStringLiteral("1"));
                    emulator->wall().faults().dropEvery = 0;
                    EXPECT_TRUE(on(screen4).ok);
                    break;
                case When::Gone:
                    emulator.reset();
                    EXPECT_EQ(on(screen1).unconfirmedIds, QStringLiteral("1"));
                    break;
            }
            if (!told.isEmpty()) {
                EXPECT_TRUE(pumpUntil([&] { return late.size() >= told.size(); }, 10000));
            }
            pumpUntil([] { return false; }, 300);  // nothing else may come
            EXPECT_EQ(late, told);
            for (int row = 1; row <= 2; ++row)
                for (int col = 1; col <= 2; ++col) {
                    SCOPED_TRACE(QStringLiteral("cell %1,%2").arg(row).arg(col).toStdString());
                    const bool held = emulator ? emulator->wall().cell(row, col).power : false;
                    EXPECT_EQ(rt->readCellInfo(row, col).isOn, held);
                }
            rt.reset();
            emulator.reset();
        }
    }
}

// A box on loopback that takes one TCP connection at a time and answers every read with
// `answer` (nothing when empty), closing the connection after it when told; once its
// connection closes it listens again after `listenAgainMs` (never when negative: the box is
// gone).
class OneConnectionBox {
public:
    OneConnectionBox(QByteArray answer, int listenAgainMs, bool closeAfterAnswer = false)
        : answer_(std::move(answer)),
          listenAgainMs_(listenAgainMs),
          closeAfterAnswer_(closeAfterAnswer) {
        EXPECT_TRUE(server_.listen(QHostAddress::LocalHost, 0));
        port_ = server_.serverPort();
        QObject::connect(&server_, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* s = server_.nextPendingConnection()) {
                taken.emplace_back(s)->setParent(nullptr);
                // The server is the context: nothing runs once the box is going.
                QObject::connect(s, &QTcpSocket::readyRead, &server_, [this, s] {
                    s->readAll();
                    if (!answer_.isEmpty())
                        s->write(answer_);
                    if (closeAfterAnswer_)
                        s->disconnectFromHost();
                });
                QObject::connect(s, &QTcpSocket::disconnected, &server_, [this] {
                    if (listenAgainMs_ >= 0)
                        QTimer::singleShot(listenAgainMs_, &server_, [this] {
                            server_.listen(QHostAddress::LocalHost, port_);
                        });
                });
            }
            server_.close();
        });
    }
    quint16 port() const { return port_; }
    std::vector<std::unique_ptr<QTcpSocket>> taken;  // every connection it took

private:
    QTcpServer server_;
    QByteArray answer_;
    int listenAgainMs_;
    bool closeAfterAnswer_;
    quint16 port_ = 0;
};

// A panel (or a box in front of it) that closes the connection once it answered: the console
// lets go of what it held for it, however many commands went (each closed connection was held
// until the runtime ended).
TEST_F(PanelLinkTest, ConnectionsThePanelsClosedAreNotHeld) {
    OneConnectionBox box("ack", 0, true);
    useTcp(box.port());
    cfg->factory = QStringLiteral("NEC");
    auto rt = makeRuntime(1, 2);
    for (int n = 0; n < 5; ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(exchange(*rt, Rect(2, 1, 2, 1), "status?").reply, QByteArray("ack"));
        ASSERT_TRUE(pumpUntil([&] {
            return box.taken.size() == size_t(n + 1) &&
                   box.taken.back()->state() == QAbstractSocket::UnconnectedState;
        }));
    }
    // The last one closed after its command is let go at the next command at the latest.
    EXPECT_LE(rt->tcpConnectionsHeld(), 1);
}

// Panels behind a box that takes one TCP connection at a time (a serial-to-network box): while
// a connection of the console stands (one kept for a command's late answer, or the one the
// previous command used), the box refuses the next. The console closes its connections to
// the box and sends the command once more after a short pause: it reaches a panel that
// answers again, goes out unanswered (unconfirmed, may still take effect) to a panel still
// silent, reaches the panel when the box was slow to listen again after the previous answered
// command, and is not reached when the box is gone for good (it took the first connection
// and never listens again). Every make whose cell commands are answered; the first two rows
// against the panel emulator taking one connection at a time.
TEST_F(PanelLinkTest, PanelsBehindABoxTakingOneConnectionAtATimeGetTheNextCommand) {
    enum class Then { Answers, StaysSilent, SlowToListenAgain, BoxGone };
    const char* const thenNames[] = {" answers again", " stays silent", " slow to listen again",
                                     " box gone"};
    const std::vector<QString> makes = makesAnsweringCellPower();
    ASSERT_FALSE(makes.empty());
    for (const QString& make : makes) {
        for (const Then then :
             {Then::Answers, Then::StaysSilent, Then::SlowToListenAgain, Then::BoxGone}) {
            SCOPED_TRACE(make.toStdString() + thenNames[int(then)]);
            std::unique_ptr<OneConnectionBox> box;
            if (then == Then::SlowToListenAgain)
                box = std::make_unique<OneConnectionBox>("ack", 100);
            else if (then == Then::BoxGone)
                box = std::make_unique<OneConnectionBox>(QByteArray(), -1);
            PanelEmulator::Options o;
            o.oneTcpConnection = true;
            ASSERT_TRUE(startEmulator(o));
            if (box)
                useTcp(box->port());
            else
                useLink(true);
            cfg->factory = make;
            cfg->channels = {LargeChannel::lcVGA, LargeChannel::lcHDMI};
            cfg->channelMerges = {};
            auto rt = makeRuntime(1, 2);
            LargeCellInfo before = rt->readCellInfo(1, 2);  // the cells' file outlives a runtime
            before.channel = quint8(LargeChannel::lcHDMI);
            rt->writeCellInfo(1, 2, before);
            emulator->wall().faults().silent = true;
            const CellCommandResult on = runToEnd(
                [&](CellCommandDone d) { return rt->openScreen(Rect(2, 1, 2, 1), false, d); });
            // Unanswered, its connection waits for its late answer; answered, it stands until
            // the next command.
            ASSERT_EQ(on.unconfirmedIds,
                      then == Then::SlowToListenAgain ? QString() : QStringLiteral("2"));
            emulator->wall().faults().silent = then == Then::StaysSilent;
            const CellCommandResult input = runToEnd([&](CellCommandDone d) {
                return rt->switchChannel(Rect(2, 1, 2, 1), int(LargeChannel::lcVGA), false, d);
            });
            const bool reached = then == Then::Answers || then == Then::SlowToListenAgain;
            EXPECT_EQ(input.ok, reached);
            EXPECT_EQ(input.unconfirmedIds,
                      then == Then::StaysSilent ? QStringLiteral("2") : QString());
            EXPECT_EQ(input.unansweredIds, then == Then::BoxGone ? QStringLiteral("2") : QString());
            EXPECT_EQ(rt->readCellInfo(1, 2).channel == quint8(LargeChannel::lcVGA), reached);
            if (box) {
                // The first connection was closed for the next command.
                ASSERT_GE(box->taken.size(), 1u);
                EXPECT_TRUE(pumpUntil(
                    [&] { return box->taken[0]->state() == QAbstractSocket::UnconnectedState; },
                    5000));
                EXPECT_EQ(box->taken.size(), then == Then::BoxGone ? 1u : 2u);
            } else {
                EXPECT_EQ(framesLogged(QStringLiteral("tcp")), 2);  // each command once
            }
            rt.reset();
            emulator.reset();
        }
    }
}

// A command waiting to go once more (its connect was refused while the previous command's
// connection stood) when the wall's link is set up again: it ends as not sent and is never
// sent later on the old link.
TEST_F(PanelLinkTest, ACommandWaitingToGoAgainIsNotSentOnceTheLinkIsSetUpAgain) {
    OneConnectionBox box("ack", 100);  // listens again 100 ms after a connection closed
    useTcp(box.port());
    cfg->factory = QStringLiteral("NEC");
    auto rt = makeRuntime(1, 2);
    EXPECT_EQ(exchange(*rt, Rect(2, 1, 2, 1), "first").reply, QByteArray("ack"));
    // The box refuses the next connect at once; the command would go again after 200 ms.
    QTimer::singleShot(50, [&] { rt->updateConnectionOk(); });
    const PanelSendResult second = exchange(*rt, Rect(2, 1, 2, 1), "second");
    EXPECT_FALSE(second.sent);
    EXPECT_FALSE(second.unconfirmed);
    pumpUntil([] { return false; }, 600);
    EXPECT_EQ(box.taken.size(), 1u);
}

// Frames a display rejects leave every panel as it was; scenes of the ChangRui boards come
// back as saved; the WP remote key toggles.
TEST(PanelEmulatorDisplayFrames, RejectedFramesScenesAndToggles) {
    struct Case {
        const char* name;
        QByteArray frame;
        const char* note;
    };
    const Case rejected[] = {
        {"samsung check", QByteArray::fromHex("AA11FE010112"), "samsung: bad check byte"},
        {"nec check", QByteArray::fromHex("0130413041304302433230334436303030310300") + '\r',
         "nec: bad check byte"},
        {"wp2 check", QByteArray::fromHex("B200002901FF0000"), "wp2: bad check byte"},
        {"lumens check", QByteArray("Y 1 0 43690 43690 43690 1\r"), "lumens: bad check number"},
        {"lumens wall, one off", QByteArray("Y 4000 0 43690 43690 43690 61536\r"),
         "lumens: bad check number"},
        {"samsung length", QByteArray::fromHex("AA11FE03010112"), "unknown frame"},
        // Display-control lines: the check number leaves the value out and follows the
        // display number counted from 0.
        {"display line, value in the check", QByteArray("Y 0 2 2 100 1 -106"),
         "lumens: bad check number"},
        {"display line numbered from 1", QByteArray("Y 2 2 2 100 1 -108\r"),
         "lumens: bad check number"},
    };
    for (const Case& c : rejected) {
        SCOPED_TRACE(c.name);
        emu::PanelWall wall(2, 2);
        const QStringList before = wall.describe();
        QString note;
        EXPECT_FALSE(wall.handle(c.frame, &note));
        EXPECT_EQ(note, QLatin1String(c.note));
        EXPECT_EQ(wall.describe(), before);
    }

    emu::PanelWall wall(2, 2);
    QString note;
    // A negative sum gives a check number above 65535.
    wall.handle("Y 2 2 0 42 -3840 69329\r", &note);
    EXPECT_EQ(note, QStringLiteral("panel 2: lumens setting 42 = -3840"));
    // A display-control line: display 0 is panel 1, display 3 panel 4.
    wall.handle("Y 0 2 2 100 1 -105", &note);
    EXPECT_EQ(note, QStringLiteral("panel 1: lumens input 1"));
    wall.handle("Y 3 2 2 100 7 -108", &note);
    EXPECT_EQ(wall.cell(2, 2).source, 7);
    // ChangRui: the right column on, input 05, kept as scene 3; then all off; scene 3 back.
    wall.handle(QByteArray::fromHex("D5212210" "01AA"), &note);
    wall.handle(QByteArray::fromHex("D521222005AA"), &note);
    wall.handle(QByteArray::fromHex("D511FFA003AA"), &note);
    wall.handle(QByteArray::fromHex("D511FF1000AA"), &note);
    EXPECT_FALSE(wall.cell(2, 2).power);
    wall.handle(QByteArray::fromHex("D511FFA103AA"), &note);
    EXPECT_EQ(note, QStringLiteral("panels all: changrui scene 3 loaded"));
    EXPECT_TRUE(wall.cell(1, 2).power);
    EXPECT_TRUE(wall.cell(2, 2).power);
    EXPECT_FALSE(wall.cell(1, 1).power);
    EXPECT_EQ(wall.cell(2, 2).source, 0x05);
    wall.handle(QByteArray::fromHex("D511FFA109AA"), &note);
    EXPECT_EQ(note, QStringLiteral("panels all: changrui scene 9 not saved"));
    // WP: the power key twice is on, then off.
    wall.handle(QByteArray::fromHex("D5EE011001A8"), &note);
    EXPECT_TRUE(wall.cell(1, 1).power);
    wall.handle(QByteArray::fromHex("D5EE011001A8"), &note);
    EXPECT_FALSE(wall.cell(1, 1).power);

    // Cut from a byte stream in pieces: Samsung, NEC, WP2, a Lumens line.
    QByteArray stream = QByteArray::fromHex("AA11FE010111") +
                        QByteArray::fromHex("01302A30413043024332303344363030303103") + '\x18' +
                        '\r' + QByteArray::fromHex("B200002901FF00D7") + "J 1 2 65532\r" +
                        "Y 0 2 2 100 1 -105Y 12 2 2 100 -4 -117";
    QByteArray buffer;
    std::vector<QByteArray> frames;
    for (qsizetype i = 0; i < stream.size(); i += 5) {
        buffer += stream.mid(i, 5);
        for (QByteArray& f : emu::PanelWall::splitStream(buffer))
            frames.push_back(f);
    }
    ASSERT_EQ(frames.size(), 6u);
    EXPECT_EQ(frames[0].size(), 6);
    EXPECT_EQ(frames[1].size(), 21);
    EXPECT_EQ(frames[2].size(), 8);
    EXPECT_EQ(frames[3], QByteArray("J 1 2 65532"));
    // Display-control lines have no terminator: each ends with its check number.
    EXPECT_EQ(frames[4], QByteArray("Y 0 2 2 100 1 -105"));
    EXPECT_EQ(frames[5], QByteArray("Y 12 2 2 100 -4 -117"));
    EXPECT_TRUE(buffer.isEmpty());
}

TEST_F(PanelLinkTest, EmulatorStateWrittenIsTakenBackAfterARestart) {
    ASSERT_TRUE(startEmulator({}));
    useUdp();
    cfg->channels = {LargeChannel::lcHDMI, LargeChannel::lcDVI};
    cfg->channelMerges = {LargeChannel::lcHDMI};
    auto rt = makeRuntime(2, 2);
    ASSERT_TRUE(
        runToEnd([&](CellCommandDone d) { return rt->openScreen(Rect(1, 1, 2, 1), false, d); }).ok);
    ASSERT_TRUE(pumpUntil([&] { return emulator->wall().cell(1, 2).power; }));
    ASSERT_TRUE(runToEnd([&](CellCommandDone d) {
                    return rt->switchChannel(Rect(1, 1, 2, 2),
                                             static_cast<int>(LargeChannel::lcHDMI), true, d);
                }).ok);
    ASSERT_TRUE(pumpUntil([&] { return emulator->wall().cell(2, 2).tileW == 2; }));
    const QStringList written = emulator->wall().describe();

    emu::PanelWall restarted(2, 2);
    EXPECT_EQ(restarted.restore(written), 4);
    EXPECT_EQ(restarted.describe(), written);
    EXPECT_TRUE(restarted.cell(1, 2).power);
    EXPECT_FALSE(restarted.cell(2, 1).power);
    EXPECT_EQ(restarted.cell(2, 2).source, 0x50);
}

TEST(PanelEmulatorState, LinesThatDoNotFitAreSkipped) {
    const struct {
        const char* line;
        bool taken;
    } cases[] = {
        {"1.2 power=1 lamp=2 source=5a tile=2x1@2,1", true},
        {"3.1 power=1 lamp=0 source=40 tile=1x1@1,1", false},  // outside a 2 x 2 wall
        {"0.1 power=1 lamp=0 source=40 tile=1x1@1,1", false},
        {"1.1 power=yes lamp=0 source=40 tile=1x1@1,1", false},
        {"1.1 power=1 lamp=0 source=40", false},
        {"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        emu::PanelWall wall(2, 2);
        const QStringList before = wall.describe();
        EXPECT_EQ(wall.restore({QString::fromLatin1(c.line)}), c.taken ? 1 : 0);
        if (c.taken) {
            EXPECT_TRUE(wall.cell(1, 2).power);
            EXPECT_EQ(wall.cell(1, 2).lamp, 2);
            EXPECT_EQ(wall.cell(1, 2).source, 0x5A);
            EXPECT_EQ(wall.cell(1, 2).tileW, 2);
        } else {
            EXPECT_EQ(wall.describe(), before);
        }
    }
}

}  // namespace
