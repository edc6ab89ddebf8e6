// Matrix switching, command sequences, keys and custom command lines as queued exchanges,
// against the matrix emulator on a pseudo-terminal, UDP and TCP, answering and silent: the
// window's thread never runs a local loop for them (the device manager's count of such waits
// stays), a timer on it keeps ticking while a silent matrix is waited for, the emulator gets
// each protocol's frames in order (a log-in first where the protocol needs one), with the
// reply wait kept between them, and a sequence whose owner goes sends nothing after.

#include "drivers/matrix/custom_commands.h"
#include "drivers/matrix/korvane_protocols.h"
#include "drivers/matrix/matrix_console.h"
#include "drivers/matrix/matrix_registry.h"
#include "drivers/matrix/rule_matrix.h"
#include "foundation/device/device_magr.h"
#include "foundation/device/link_settings.h"
#include "foundation/lang/lang_mgr.h"
#include "foundation/lang/resource_texts.h"
#include "matrix_emulator/front_ends.h"
#include "testsupport/event_wait.h"
#include "testsupport/free_port.h"
#include "testsupport/temp_data_root.h"

#include <gtest/gtest.h>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <map>
#include <optional>

using namespace vx;
using namespace vx::matrix;
using namespace vx::matrixemu;
using vx::test::pumpUntil;

namespace {

enum class LaterLink { Pty, Udp, Tcp };

const char* laterLinkName(LaterLink t) {
    return t == LaterLink::Pty ? "pty" : t == LaterLink::Udp ? "udp" : "tcp";
}

constexpr int kReplyWaitMs = 150;

// A Korvane matrix of 16 x 16 at address 1, its answers waited for kReplyWaitMs.
void setKorvaneMatrix(MatrixSet& set) {
    set.valid = true;
    set.devAddr = 1;
    set.factory = QStringLiteral("Korvane");
    set.inCount = 16;
    set.outCount = 16;
    set.comSet.delay = kReplyWaitMs;
}

// A device manager on loopback over `settings`, its serial ports open for a pseudo-terminal.
std::unique_ptr<DeviceMagr> startLaterMagr(std::shared_ptr<StaticLinkSettings> settings,
                                           LaterLink t) {
    DeviceMagr::Options o;
    o.settings = std::move(settings);
    o.deviceSocketBasePort = 0;
    auto magr = std::make_unique<DeviceMagr>(std::move(o));
    magr->setActive(true);
    if (t == LaterLink::Pty) {
        EXPECT_TRUE(magr->openComPorts(nullptr));
    }
    return magr;
}

// The emulator on one transport, the frames it received with when they came, and a device
// manager whose VGA matrix uses it.
struct LaterRig {
    MatrixEmulatorCore core;
    UdpFrontEnd udp{core};
    TcpFrontEnd tcp{core};
    PtyFrontEnd pty{core};
    std::shared_ptr<StaticLinkSettings> settings = std::make_shared<StaticLinkSettings>();
    std::unique_ptr<DeviceMagr> magr;
    QElapsedTimer clock;
    QStringList received;            // "<-" lines only
    std::vector<qint64> receivedAt;  // when each came

    LaterRig(LaterLink t, const QString& protocol, ComType kind = ComType::ctMatrixVga,
             int matrixInputs = 16)
        : core(matrixInputs, 16) {
        QString error;
        EXPECT_TRUE(udp.bind(QHostAddress::LocalHost, 0, &error)) << qPrintable(error);
        EXPECT_TRUE(tcp.listen(QHostAddress::LocalHost, 0, &error)) << qPrintable(error);
        EXPECT_TRUE(pty.open(&error)) << qPrintable(error);
        MatrixSet& set = settings->devices[toIndex(kind)];
        set.valid = true;
        set.devAddr = 1;
        set.comSet.delay = kReplyWaitMs;
        set.comSet.remoteIP = QStringLiteral("127.0.0.1");
        if (t == LaterLink::Pty) {
            set.comSet.comType = link_kind::kSerial;
            set.comSet.comName = pty.slavePath();
        } else if (t == LaterLink::Udp) {
            set.comSet.comType = link_kind::kUdp;
            set.comSet.remotePort = udp.port();
        } else {
            set.comSet.comType = link_kind::kTcp;
            set.comSet.remotePort = tcp.port();
        }
        if (!protocol.isEmpty())
            setMatrixObj(kind, matrixRegistry().create(protocol));
        magr = startLaterMagr(settings, t);
        clock.start();
        QObject::connect(&core, &MatrixEmulatorCore::logged, [this](const QString& line) {
            if (!line.contains(QStringLiteral(" <- ")))
                return;
            received << line;
            receivedAt.push_back(clock.elapsed());
        });
    }
    ~LaterRig() { clearMatrixObjs(); }
    // Marks the moment the sends begin.
    void markStart() { startedAt = clock.elapsed(); }
    // Each frame after the first went no earlier than `pauseMs` after the one before it, so
    // frame i arrived at least i pauses after the sends began. A busy machine can only make a
    // frame arrive later, never a timer release it early (beyond a coarse timer's 5 %), so this
    // holds under load where the gap between two arrivals need not (a late first frame
    // shortens it).
    void expectPausesKept(int pauseMs) const {
        for (size_t i = 1; i < receivedAt.size(); ++i) {
            const qint64 pauses = qint64(i) * pauseMs;
            EXPECT_GE(receivedAt[i] - startedAt, pauses - pauses / 20 - 10) << i;
        }
    }
    qint64 startedAt = 0;
    BaseMatrix* driver() const { return matrixObj(ComType::ctMatrixVga); }
    // The frames received, without the transport's peer name.
    QStringList frames() const {
        QStringList out;
        for (const QString& line : received)
            out << line.mid(line.indexOf(QStringLiteral(" <- ")));
        return out;
    }
};

// Counts the ticks of a timer on the window's thread.
struct Ticker {
    QTimer timer;
    int ticks = 0;
    Ticker() {
        timer.setInterval(5);
        QObject::connect(&timer, &QTimer::timeout, [this] { ++ticks; });
        timer.start();
    }
};

struct SwitchCase {
    LaterLink link;
    const char* protocol;
    bool silent;
    int frames;           // received for two switches
    const char* shown;    // as the emulator logs them, joined by "#"
    int result;           // of each switch
};

// The frames of two switches (3 -> 5, 12 -> 16) as the emulator logs them.
const char* const kKorvaneShown = " <- 3,5,1,D,V# <- 12,16,1,D,V";
const char* const kHexShown = " <- 96 01 01 04 A0 04 02 42# <- 96 01 01 04 A0 0F 0B 56";
// STX "CMD:W73594-73594" ETX, then STX "CMD:H05CS003" ETX and STX "CMD:H16CS012" ETX.
#define VX_PANASONIC_LOGIN " <- 02 43 4D 44 3A 57 37 33 35 39 34 2D 37 33 35 39 34 03"
const char* const kPanasonicShown =
    VX_PANASONIC_LOGIN "# <- 02 43 4D 44 3A 48 30 35 43 53 30 30 33 03"
                       "# <- 02 43 4D 44 3A 48 31 36 43 53 30 31 32 03";
const char* const kPanasonicLogInsShown = VX_PANASONIC_LOGIN "#" VX_PANASONIC_LOGIN;
#undef VX_PANASONIC_LOGIN

}  // namespace

TEST(MatrixExchangesLater, SwitchesSendTheirFramesWithoutWaitingOnTheWindow) {
    const SwitchCase cases[] = {
        {LaterLink::Pty, "Korvane", false, 2, kKorvaneShown, 0},
        // Korvane answers every switch: silent, each is told as unanswered.
        {LaterLink::Udp, "Korvane", true, 2, kKorvaneShown, DeviceMagr::kDeviceUnanswered},
        {LaterLink::Udp, "TRICOLORHEX", false, 2, kHexShown, 0},
        {LaterLink::Tcp, "TRICOLORHEX", true, 2, kHexShown, 0},
        {LaterLink::Pty, "Panasonic", false, 3, kPanasonicShown, 0},
        {LaterLink::Udp, "Panasonic", false, 3, kPanasonicShown, 0},
        {LaterLink::Tcp, "Panasonic", false, 3, kPanasonicShown, 0},
        // A matrix that does not answer its log-in gets no switch: the log-in is tried again.
        {LaterLink::Udp, "Panasonic", true, 2, kPanasonicLogInsShown, -1},
    };
    for (const SwitchCase& c : cases) {
        SCOPED_TRACE(std::string(laterLinkName(c.link)) + " " + c.protocol +
                     (c.silent ? " silent" : ""));
        const MatrixRoute routes[] = {{3, 0, 5, 1}, {12, 0, 16, 1}};
        LaterRig rig(c.link, QString::fromLatin1(c.protocol));
        rig.core.faults.silent = c.silent;
        Ticker ticker;
        const int waitsBefore = rig.magr->ownerThreadWaits();
        std::vector<int> results;
        QStringList told;
        QObject::connect(rig.magr.get(), &DeviceMagr::matrixSwitch,
                         [&told](int kind, int in, int out) {
                             told << QStringLiteral("%1:%2>%3").arg(kind).arg(in).arg(out);
                         });
        QObject owner;
        rig.markStart();
        for (const MatrixRoute& r : routes)
            EXPECT_TRUE(
                rig.magr->switchMatrixLater(ComType::ctMatrixVga, 0xA0, r, &owner,
                                            [&results](int result) { results.push_back(result); }));
        // Sent later, and told as made once sent.
        EXPECT_TRUE(told.isEmpty());
        EXPECT_TRUE(results.empty());
        const int ticksBefore = ticker.ticks;
        ASSERT_TRUE(pumpUntil([&] { return results.size() == 2u; }, 20000));
        EXPECT_EQ(rig.magr->ownerThreadWaits(), waitsBefore);
        if (c.silent) {
            EXPECT_GT(ticker.ticks, ticksBefore + 1);
        }
        EXPECT_EQ(results, (std::vector<int>{c.result, c.result}));
        const QStringList made{QStringLiteral("1:3>5"), QStringLiteral("1:12>16")};
        EXPECT_EQ(told, c.result == 0 ? made : QStringList());
        ASSERT_TRUE(pumpUntil([&] { return rig.received.size() >= c.frames; }, 10000));
        EXPECT_EQ(rig.frames().join(u'#'), QString::fromLatin1(c.shown));
        EXPECT_EQ(rig.received.size(), c.frames) << rig.received.join(u'\n').toStdString();
        if (c.silent) {
            // Each frame waited out the matrix's reply time before the next went.
            rig.expectPausesKept(kReplyWaitMs);
        } else {
            EXPECT_TRUE(pumpUntil([&] { return rig.core.routeOf(16) == 12; }, 10000));
            EXPECT_EQ(rig.core.routeOf(5), 3);
        }
    }
}

namespace {

// A matrix console over a device manager, with what it told: the routes told as made
// ("kind:input>output") and the operator's error texts.
struct ToldConsole {
    QObject context;
    QStringList told;
    QStringList errors;
    DeviceMagrMatrixPort port;
    std::unique_ptr<MatrixConsole> console;

    ToldConsole(DeviceMagr& magr, const MatrixSet& set, ComType kind) : port(magr) {
        QObject::connect(&magr, &DeviceMagr::matrixSwitch, &context,
                         [this](int k, int in, int out) {
                             told << QStringLiteral("%1:%2>%3").arg(k).arg(in).arg(out);
                         });
        MatrixConsole::Environment env;
        env.settings = [&set, kind](ComType k) { return k == kind ? set : MatrixSet(); };
        env.showError = [this](const QString& t) { errors << t; };
        console = std::make_unique<MatrixConsole>(std::move(env), port);
    }
};

}  // namespace

// A TCP matrix whose program is gone takes no connection: each way a switch or a command
// line goes to it ends as not sent, nothing is told as switched, and the console tells the
// operator; the same matrix back again takes them.
TEST(MatrixExchangesLater, AMatrixWithoutTcpConnectionIsToldAsNotSwitched) {
    enum class Way { Switch, ConsoleRoute, CommandLines };
    const struct {
        const char* what;
        Way way;
    } ways[] = {
        {"switch", Way::Switch},
        {"console route", Way::ConsoleRoute},
        {"command lines", Way::CommandLines},
    };
    for (const auto& w : ways) {
        for (const bool gone : {true, false}) {
            SCOPED_TRACE(std::string(w.what) + (gone ? " gone" : " listening"));
            LaterRig rig(LaterLink::Tcp, QStringLiteral("Korvane"));
            MatrixSet& set = rig.settings->devices[toIndex(ComType::ctMatrixVga)];
            if (gone)
                set.comSet.remotePort = vx::test::freeTcpPort();
            setKorvaneMatrix(set);
            ToldConsole watched(*rig.magr, set, ComType::ctMatrixVga);
            MatrixConsole& console = *watched.console;
            const QStringList& told = watched.told;
            const QStringList& errors = watched.errors;
            ASSERT_TRUE(console.reloadDrivers());
            std::optional<int> result;
            QObject owner;
            switch (w.way) {
                case Way::Switch:
                    ASSERT_TRUE(rig.magr->switchMatrixLater(ComType::ctMatrixVga, 0xA0,
                                                            {3, 0, 5, 1}, &owner,
                                                            [&result](int r) { result = r; }));
                    break;
                case Way::ConsoleRoute:
                    ASSERT_TRUE(console.route(ComType::ctMatrixVga, 3, 5));
                    break;
                case Way::CommandLines:
                    rig.magr->sendDeviceCommandsLater(
                        {"3,5,1,D,V"}, ComType::ctMatrixVga, &owner,
                        [&result](int, bool all) { result = all ? 0 : -1; });
                    break;
            }
            ASSERT_TRUE(pumpUntil(
                [&] { return w.way == Way::ConsoleRoute ? !console.isBusy() : result.has_value(); },
                10000));
            if (w.way != Way::ConsoleRoute) {
                EXPECT_EQ(*result, gone ? -1 : 0);
            }
            if (w.way == Way::ConsoleRoute) {
                const QStringList notSent{QStringLiteral("矩阵切换命令发送失败！")};
                EXPECT_EQ(errors, gone ? notSent : QStringList());
            }
            if (w.way == Way::Switch) {
                const QStringList made{QStringLiteral("1:3>5")};
                EXPECT_EQ(told, gone ? QStringList() : made);
            }
            if (!gone) {
                EXPECT_TRUE(pumpUntil([&] { return rig.core.routeOf(5) == 3; }, 10000));
            }
        }
    }
}

namespace {

// What a device manager tells of its switches: each settled by a late answer
// ("input>output made" or "... refused") and each told as made ("input>output").
struct SwitchWatch {
    QStringList late;
    QStringList made;
    SwitchWatch(DeviceMagr& magr, QObject& owner) {
        QObject::connect(&magr, &DeviceMagr::matrixSwitchAnsweredLate, &owner,
                         [this](int, int input, int output, bool ok) {
                             late << QStringLiteral("%1>%2 %3").arg(input).arg(output).arg(
                                 ok ? QStringLiteral("made") : QStringLiteral("refused"));
                         });
        QObject::connect(&magr, &DeviceMagr::matrixSwitch, &owner,
                         [this](int, int input, int output) {
                             made << QStringLiteral("%1>%2").arg(input).arg(output);
                         });
    }
};

// The console takes the rig's matrix of eight inputs for one of 16 x 16: a switch of input 12
// is sent and refused in the matrix's answer.
MatrixSet& askBeyondEightInputs(LaterRig& rig, bool longConnection) {
    MatrixSet& set = rig.settings->devices[toIndex(ComType::ctMatrixVga)];
    set.inCount = 16;
    set.outCount = 16;
    set.comSet.tcpLongConn = longConnection;
    return set;
}

// One switch (2 -> 1) the matrix answers in time: it is then known to answer its switches.
bool answeredInTime(LaterRig& rig, QObject& owner) {
    std::optional<int> outcome;
    return rig.magr->switchMatrixLater(ComType::ctMatrixVga, 0xA0, {2, 0, 1, 1}, &owner,
                                       [&outcome](int r) { outcome = r; }) &&
           pumpUntil([&] { return outcome.has_value(); }, 10000) && *outcome == 0;
}

}  // namespace

// A TCP matrix stopped while the console sends it two switches answers both once it goes on,
// each on the connection its switch came on: a link without a long connection makes one for
// every frame, and the earlier one is kept for its answer when the next frame goes. Each late
// answer settles its own switch (made or refused), whichever comes first, and a route the
// matrix refused never shows as made; on a long connection both answers come on one stream,
// in the order of the switches.
TEST(MatrixExchangesLater, EachLateTcpAnswerSettlesTheSwitchItAnswers) {
    struct Row {
        const char* name;
        bool longConnection;
        int firstInput;  // inputs above 8 are refused by this matrix
        int secondInput;
    };
    const Row rows[] = {
        {"both made", false, 3, 4},
        {"first refused", false, 12, 4},
        {"second refused", false, 3, 12},
        {"both made, long connection", true, 3, 4},
        {"first refused, long connection", true, 12, 4},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        LaterRig rig(LaterLink::Tcp, QStringLiteral("Korvane"), ComType::ctMatrixVga, 8);
        MatrixSet& set = rig.settings->devices[toIndex(ComType::ctMatrixVga)];
        set.inCount = 16;
        set.outCount = 16;
        set.comSet.tcpLongConn = row.longConnection;
        QObject owner;
        // Answered in time first: this matrix answers its switches.
        ASSERT_TRUE(answeredInTime(rig, owner));
        SwitchWatch watch(*rig.magr, owner);
        QStringList& late = watch.late;
        QStringList& made = watch.made;
        // Each answer comes well after the console stopped waiting for both.
        rig.core.faults.delayMs = 8 * kReplyWaitMs;
        std::vector<int> outcomes;
        ASSERT_TRUE(rig.magr->switchMatrixLater(ComType::ctMatrixVga, 0xA0,
                                                {row.firstInput, 0, 5, 1}, &owner,
                                                [&outcomes](int r) { outcomes.push_back(r); }));
        ASSERT_TRUE(rig.magr->switchMatrixLater(ComType::ctMatrixVga, 0xA0,
                                                {row.secondInput, 0, 6, 1}, &owner,
                                                [&outcomes](int r) { outcomes.push_back(r); }));
        ASSERT_TRUE(pumpUntil([&] { return outcomes.size() == 2u; }, 10000));
        EXPECT_EQ(outcomes, (std::vector<int>{DeviceMagr::kDeviceUnanswered,
                                              DeviceMagr::kDeviceUnanswered}));
        EXPECT_TRUE(late.isEmpty()) << late.join(u'|').toStdString();

        const auto settled = [](int input, int output) {
            return QStringLiteral("%1>%2 %3")
                .arg(input)
                .arg(output)
                .arg(input <= 8 ? QStringLiteral("made") : QStringLiteral("refused"));
        };
        ASSERT_TRUE(pumpUntil([&] { return late.size() >= 2; }, 10000))
            << late.join(u'|').toStdString() << "\n"
            << rig.core.log().join(u'\n').toStdString();
        // A moment more: nothing else may come.
        pumpUntil([] { return false; }, 3 * kReplyWaitMs);
        QStringList expected{settled(row.firstInput, 5), settled(row.secondInput, 6)};
        late.sort();
        expected.sort();
        EXPECT_EQ(late, expected);
        QStringList expectedMade;
        for (const auto& [input, output] : {std::pair{row.firstInput, 5}, {row.secondInput, 6}}) {
            if (input <= 8)
                expectedMade << QStringLiteral("%1>%2").arg(input).arg(output);
        }
        made.sort();
        EXPECT_EQ(made, expectedMade);
        // What the matrix routes now is what was told as made.
        EXPECT_EQ(rig.core.routeOf(5), row.firstInput <= 8 ? row.firstInput : 0);
        EXPECT_EQ(rig.core.routeOf(6), row.secondInput <= 8 ? row.secondInput : 0);
        // No connection is kept once no switch waits on it.
        EXPECT_EQ(rig.magr->deviceNet().keptTcpCount(toIndex(ComType::ctMatrixVga)), 0);
    }
}

namespace {

// A device the console drives on a link of its own, through the matrix emulator on one
// transport. kill() ends the emulator's side: the UDP socket closes, the TCP port refuses,
// the pseudo-terminal hangs up and its path goes.
// The Korvane commands of a protocol that does not say it answers them.
QString quietKorvaneProtocol() {
    static const bool registered = [] {
        MatrixRules rules = korvaneRules(false);
        rules.answersEveryCommand = false;
        matrixRegistry().registerClass(ruleRow("TQuietKorvane_Matrix",
                                               QStringLiteral("QuietKorvane"),
                                               QStringLiteral("QuietKorvane"), std::move(rules)));
        return true;
    }();
    (void)registered;
    return QStringLiteral("QuietKorvane");
}

struct KindRig {
    MatrixEmulatorCore core{16, 16};
    std::unique_ptr<UdpFrontEnd> udp;
    std::unique_ptr<TcpFrontEnd> tcp;
    std::unique_ptr<PtyFrontEnd> pty;
    QTemporaryDir dir;
    QString ttyPath;
    std::shared_ptr<StaticLinkSettings> settings = std::make_shared<StaticLinkSettings>();
    std::unique_ptr<DeviceMagr> magr;
    int received = 0;

    KindRig(LaterLink t, ComType kind, const QString& protocol = QStringLiteral("Korvane")) {
        QObject::connect(&core, &MatrixEmulatorCore::logged, [this](const QString& line) {
            received += line.contains(QStringLiteral(" <- ")) ? 1 : 0;
        });
        QString error;
        MatrixSet& set = settings->devices[toIndex(kind)];
        setKorvaneMatrix(set);
        set.factory = protocol;
        set.comSet.remoteIP = QStringLiteral("127.0.0.1");
        if (t == LaterLink::Udp) {
            udp = std::make_unique<UdpFrontEnd>(core);
            EXPECT_TRUE(udp->bind(QHostAddress::LocalHost, 0, &error)) << qPrintable(error);
            set.comSet.comType = link_kind::kUdp;
            set.comSet.remotePort = udp->port();
        } else if (t == LaterLink::Tcp) {
            tcp = std::make_unique<TcpFrontEnd>(core);
            EXPECT_TRUE(tcp->listen(QHostAddress::LocalHost, 0, &error)) << qPrintable(error);
            set.comSet.comType = link_kind::kTcp;
            set.comSet.remotePort = tcp->port();
        } else {
            pty = std::make_unique<PtyFrontEnd>(core);
            EXPECT_TRUE(pty->open(&error)) << qPrintable(error);
            ttyPath = dir.filePath(QStringLiteral("ttyDevice"));
            EXPECT_TRUE(QFile::link(pty->slavePath(), ttyPath));
            set.comSet.comType = link_kind::kSerial;
            set.comSet.comName = ttyPath;
        }
        if (isMatrixDevice(toIndex(kind)))
            setMatrixObj(kind, matrixRegistry().create(protocol));
        magr = startLaterMagr(settings, t);
    }
    ~KindRig() { clearMatrixObjs(); }
    void kill() {
        udp.reset();
        tcp.reset();
        pty.reset();
        if (!ttyPath.isEmpty())
            QFile::remove(ttyPath);
    }
};

// Every device kind the console drives on a link of its own (from the kinds of the device
// links: the matrices and the power sequencer), on UDP, TCP and a serial port, x the
// operator's ways to drive it (a matrix switch, a switch from the matrix panel, command lines
// as plans and custom commands send them) x the device's state: each cell either happens
// (the device got it, nothing is told) or is told (the outcome says it did not go out or was
// not answered, nothing shows as switched, the panel says why). A device that answered before
// and is then stopped or killed leaves the command unanswered (a stopped one may still carry
// it out); a killed one on TCP refuses the connection and a gone serial port takes nothing:
// not sent. One that answers late (stopped, then going on) is told as unanswered first; its
// late answer to a switch then shows the route as made, on every link. A matrix whose protocol
// answers every command tells its silence from the first command, before it was ever heard,
// and its late answer then settles the switch as from one heard before; a device never heard
// answering whose protocol does not say it answers (the power sequencer, a quiet matrix
// protocol) cannot tell anything by its silence: its commands count as done at their send.
// The other kinds are driven elsewhere and are covered
// there: the controller (the window command table), the display walls (the panel links'
// tests) and the joystick (an input device the console only reads). One case per link.
class MatrixExchangesLaterByLink : public ::testing::TestWithParam<LaterLink> {};

TEST_P(MatrixExchangesLaterByLink, EveryDeviceKindActionAndStateHappensOrIsTold) {
    const LaterLink link = GetParam();
    enum class Way { Switch, ConsoleRoute, CommandLines };
    enum class State {
        Answering,
        Stopped,
        AnsweredLate,
        Killed,
        NeverAnswered,
        LateFromTheStart,
        QuietProtocolNeverAnswered,
    };
    const char* const stateNames[] = {"answering",       "stopped",
                                      "answered late",   "killed",
                                      "never answered",  "late from the start",
                                      "quiet protocol never answered"};
    const char* const wayNames[] = {"switch", "console route", "command lines"};
    std::vector<ComType> driven;
    for (int k = 0; k < kComTypeCount; ++k) {
        const bool ownLink = isMatrixDevice(k) || k == kTimeSchedulerDevice;
        const bool elsewhere = k == kCtrlDevice || isWallDevice(k) || k == kJoystickDevice;
        ASSERT_NE(ownLink, elsewhere) << "device kind " << kComTypeIdents[size_t(k)]
                                      << " is in no row and in no other test";
        if (ownLink)
            driven.push_back(ComType(k));
    }
    const QString unansweredText =
        QStringLiteral("矩阵没有应答切换命令：切换可能没有生效，也可能稍后生效。");
    const QString notSentText = QStringLiteral("矩阵切换命令发送失败！");
    for (const ComType kind : driven) {
        const bool matrix = isMatrixDevice(toIndex(kind));
        for (const State state :
             {State::Answering, State::Stopped, State::AnsweredLate, State::Killed,
              State::NeverAnswered, State::LateFromTheStart, State::QuietProtocolNeverAnswered}) {
            const bool quiet = state == State::QuietProtocolNeverAnswered;
            if (quiet && !matrix)
                continue;  // only a matrix has a protocol
            KindRig rig(link, kind,
                        quiet ? quietKorvaneProtocol() : QStringLiteral("Korvane"));
            ToldConsole watched(*rig.magr, rig.settings->devices[toIndex(kind)], kind);
            MatrixConsole& console = *watched.console;
            QStringList& told = watched.told;
            QStringList& errors = watched.errors;
            if (matrix) {
                ASSERT_TRUE(console.reloadDrivers());
            }
            QObject owner;
            rig.core.faults.silent = state == State::NeverAnswered || quiet;
            // A device never heard before does not tell its silence unless its protocol
            // answers every command.
            const bool neverHeard = state == State::NeverAnswered ||
                                    state == State::LateFromTheStart;
            const bool late = state == State::AnsweredLate ||
                              (state == State::LateFromTheStart && matrix);
            if (state == State::Stopped || state == State::Killed || late) {
                // A first command the device answers.
                std::optional<int> first;
                rig.magr->sendDeviceCommandsLater(
                    {"2,2,1,D,V"}, kind, &owner,
                    [&first](int outcome, bool) { first = outcome; });
                ASSERT_TRUE(pumpUntil([&] { return first.has_value(); }, 10000));
                ASSERT_EQ(*first, 0) << kComTypeIdents[size_t(toIndex(kind))];
            }
            if (state == State::Stopped)
                rig.core.faults.silent = true;
            // Answers after the console stopped waiting for them.
            if (state == State::AnsweredLate || state == State::LateFromTheStart)
                rig.core.faults.delayMs = 8 * kReplyWaitMs;
            int arrivals = 0;
            QObject::connect(rig.magr.get(), &DeviceMagr::linkDataArrived, &owner,
                             [&arrivals] { ++arrivals; });
            if (state == State::Killed)
                rig.kill();
            for (const Way way : {Way::Switch, Way::ConsoleRoute, Way::CommandLines}) {
                if (!matrix && way != Way::CommandLines)
                    continue;  // only a matrix switches
                SCOPED_TRACE(std::string(kComTypeIdents[size_t(toIndex(kind))]) + " " +
                             laterLinkName(link) + " " + stateNames[int(state)] + " " +
                             wayNames[int(way)]);
                told.clear();
                errors.clear();
                const int receivedBefore = rig.received;
                const int arrivalsBefore = arrivals;
                std::optional<int> outcome;
                switch (way) {
                    case Way::Switch:
                        ASSERT_TRUE(rig.magr->switchMatrixLater(
                            kind, 0xA0, {3, 0, 5, 1}, &owner,
                            [&outcome](int r) { outcome = r; }));
                        break;
                    case Way::ConsoleRoute:
                        ASSERT_TRUE(console.route(kind, 3, 5));
                        break;
                    case Way::CommandLines:
                        rig.magr->sendDeviceCommandsLater(
                            {"3,5,1,D,V"}, kind, &owner,
                            [&outcome](int r, bool) { outcome = r; });
                        break;
                }
                ASSERT_TRUE(pumpUntil(
                    [&] {
                        return way == Way::ConsoleRoute ? !console.isBusy()
                                                        : outcome.has_value();
                    },
                    10000));
                // What happened at the device.
                const bool reached = state != State::Killed;
                if (reached) {
                    EXPECT_TRUE(pumpUntil([&] { return rig.received > receivedBefore; }, 10000));
                    EXPECT_EQ(rig.core.routeOf(5), 3);
                } else {
                    EXPECT_EQ(rig.received, receivedBefore);
                }
                // What the console took it for.
                const bool done =
                    state == State::Answering || quiet || (neverHeard && !matrix);
                const bool notSent = state == State::Killed && link != LaterLink::Udp;
                const int expected = done      ? 0
                                     : notSent ? -1
                                               : DeviceMagr::kDeviceUnanswered;
                if (way != Way::ConsoleRoute) {
                    EXPECT_EQ(*outcome, expected);
                }
                if (way == Way::Switch) {
                    const QStringList made{
                        QStringLiteral("%1:3>5").arg(toIndex(kind))};
                    EXPECT_EQ(told, done ? made : QStringList());
                }
                if (way == Way::ConsoleRoute) {
                    const QStringList why{notSent ? notSentText : unansweredText};
                    EXPECT_EQ(errors, done ? QStringList() : why);
                }
                if (late) {
                    // The late answer comes; a switch's route then shows as made.
                    ASSERT_TRUE(pumpUntil([&] { return arrivals > arrivalsBefore; }, 10000));
                    const bool shown = way != Way::CommandLines;
                    const QStringList made{QStringLiteral("%1:3>5").arg(toIndex(kind))};
                    if (shown) {
                        EXPECT_TRUE(pumpUntil([&] { return !told.isEmpty(); }, 10000));
                    }
                    EXPECT_EQ(told, shown ? made : QStringList());
                }
            }
        }
    }
}

// A matrix answers in order on the link's one stream (UDP, a serial port, TCP with a long
// connection). Stopped a moment, it answers an earlier switch while the reply to the next
// switch is being read, and that switch's own answer after the read: the earlier answer settles
// the earlier switch (made or refused), the next switch is told as unanswered and its own
// answer settles it, so a refused route never shows as made and a made one always does.
TEST_P(MatrixExchangesLaterByLink, AnEarlierSwitchsAnswerInsideTheNextReadSettlesTheEarlierSwitch) {
    const LaterLink link = GetParam();
    // Each answer comes half a reply wait after the next switch's read began.
    constexpr int kWaitMs = 400;
    constexpr int kDelayMs = kWaitMs * 3 / 2;
    for (const bool firstMade : {true, false}) {
        for (const bool secondMade : {true, false}) {
            SCOPED_TRACE(std::string(laterLinkName(link)) + (firstMade ? " first made" : " first refused") +
                         (secondMade ? ", second made" : ", second refused"));
            // Eight inputs: input 12 is refused.
            LaterRig rig(link, QStringLiteral("Korvane"), ComType::ctMatrixVga, 8);
            askBeyondEightInputs(rig, true).comSet.delay = kWaitMs;
            QObject owner;
            // Answered in time first: this matrix answers its switches.
            ASSERT_TRUE(answeredInTime(rig, owner));
            SwitchWatch watch(*rig.magr, owner);
            QStringList& late = watch.late;
            QStringList& made = watch.made;
            rig.core.faults.delayMs = kDelayMs;
            const int firstInput = firstMade ? 3 : 12;
            const int secondInput = secondMade ? 4 : 12;
            std::vector<int> outcomes;
            QStringList lateAtSecondOutcome;
            ASSERT_TRUE(rig.magr->switchMatrixLater(ComType::ctMatrixVga, 0xA0,
                                                    {firstInput, 0, 5, 1}, &owner,
                                                    [&outcomes](int r) { outcomes.push_back(r); }));
            ASSERT_TRUE(rig.magr->switchMatrixLater(
                ComType::ctMatrixVga, 0xA0, {secondInput, 0, 6, 1}, &owner,
                [&outcomes, &late, &lateAtSecondOutcome](int r) {
                    outcomes.push_back(r);
                    lateAtSecondOutcome = late;
                }));
            ASSERT_TRUE(pumpUntil([&] { return outcomes.size() == 2u; }, 10000));
            EXPECT_EQ(outcomes, (std::vector<int>{DeviceMagr::kDeviceUnanswered,
                                                  DeviceMagr::kDeviceUnanswered}))
                << rig.core.log().join(u'\n').toStdString();
            const auto settled = [](int input, int output, bool ok) {
                return QStringLiteral("%1>%2 %3").arg(input).arg(output).arg(
                    ok ? QStringLiteral("made") : QStringLiteral("refused"));
            };
            // The earlier switch is settled by the time the next one is told as unanswered.
            EXPECT_EQ(lateAtSecondOutcome.join(u'|'), settled(firstInput, 5, firstMade))
                << rig.core.log().join(u'\n').toStdString();
            ASSERT_TRUE(pumpUntil([&] { return late.size() >= 2; }, 10000))
                << late.join(u'|').toStdString() << "\n"
                << rig.core.log().join(u'\n').toStdString();
            // A moment more: nothing else may come.
            pumpUntil([] { return false; }, kWaitMs);
            EXPECT_EQ(late.join(u'|'), settled(firstInput, 5, firstMade) + u'|' +
                                           settled(secondInput, 6, secondMade));
            QStringList expectedMade;
            if (firstMade)
                expectedMade << QStringLiteral("3>5");
            if (secondMade)
                expectedMade << QStringLiteral("4>6");
            EXPECT_EQ(made.join(u'|'), expectedMade.join(u'|'));
            // What the matrix routes is what was told as made.
            EXPECT_EQ(rig.core.routeOf(5), firstMade ? 3 : 0);
            EXPECT_EQ(rig.core.routeOf(6), secondMade ? 4 : 0);
        }
    }
}

// A matrix stopped while the console sends it two switches (each told as unanswered), and a
// third asked while it is still stopped: once it goes on it answers all three at once, in
// order. On every link (a serial port, UDP, TCP with a long connection or a connection per
// frame) each answer settles its own switch, made or refused, the third's read takes the two
// owed answers before its own, and what is told as made is what the matrix routes.
TEST_P(MatrixExchangesLaterByLink, ABacklogAnsweredAtOnceAfterAStopSettlesEachSwitch) {
    const LaterLink link = GetParam();
    for (const bool longConnection : {true, false}) {
        if (!longConnection && link != LaterLink::Tcp)
            continue;
        SCOPED_TRACE(std::string(laterLinkName(link)) +
                     (longConnection ? "" : ", a connection per frame"));
        // Eight inputs: input 12 is refused.
        LaterRig rig(link, QStringLiteral("Korvane"), ComType::ctMatrixVga, 8);
        askBeyondEightInputs(rig, longConnection);
        QObject owner;
        ASSERT_TRUE(answeredInTime(rig, owner));
        SwitchWatch watch(*rig.magr, owner);
        rig.core.setStopped(true);
        std::vector<int> outcomes;
        const auto record = [&outcomes](int r) { outcomes.push_back(r); };
        ASSERT_TRUE(
            rig.magr->switchMatrixLater(ComType::ctMatrixVga, 0xA0, {3, 0, 5, 1}, &owner, record));
        ASSERT_TRUE(
            rig.magr->switchMatrixLater(ComType::ctMatrixVga, 0xA0, {12, 0, 6, 1}, &owner, record));
        ASSERT_TRUE(pumpUntil([&] { return outcomes.size() == 2u; }, 10000));
        EXPECT_EQ(outcomes, (std::vector<int>{DeviceMagr::kDeviceUnanswered,
                                              DeviceMagr::kDeviceUnanswered}));
        ASSERT_TRUE(
            rig.magr->switchMatrixLater(ComType::ctMatrixVga, 0xA0, {4, 0, 7, 1}, &owner, record));
        pumpUntil([] { return false; }, kReplyWaitMs / 3);
        rig.core.setStopped(false);
        ASSERT_TRUE(pumpUntil([&] { return outcomes.size() == 3u; }, 10000));
        // The third is answered in time (its own answer came while its read ran) or late.
        ASSERT_TRUE(pumpUntil([&] { return watch.late.size() >= 2; }, 10000))
            << watch.late.join(u'|').toStdString() << "\n"
            << rig.core.log().join(u'\n').toStdString();
        pumpUntil([] { return false; }, 3 * kReplyWaitMs);
        QStringList late = watch.late;
        if (outcomes[2] == DeviceMagr::kDeviceUnanswered) {
            EXPECT_EQ(late.size(), 3) << late.join(u'|').toStdString();
        } else {
            EXPECT_EQ(outcomes[2], 0);
        }
        late.removeAll(QStringLiteral("4>7 made"));
        late.sort();
        EXPECT_EQ(late, (QStringList{QStringLiteral("12>6 refused"), QStringLiteral("3>5 made")}));
        QStringList made = watch.made;
        made.sort();
        EXPECT_EQ(made, (QStringList{QStringLiteral("3>5"), QStringLiteral("4>7")}));
        EXPECT_EQ(rig.core.routeOf(5), 3);
        EXPECT_EQ(rig.core.routeOf(6), 0);
        EXPECT_EQ(rig.core.routeOf(7), 4);
    }
}

// A matrix that answers a switch in time with a refusal did not make it: the switch's outcome
// says refused, the route is never told as made, and the matrix panel tells the refusal; a
// switch answered with its OK is made and told as before.
TEST_P(MatrixExchangesLaterByLink, ASwitchRefusedInTimeIsToldAndNeverShownAsMade) {
    const LaterLink link = GetParam();
    const QString refusedText = QStringLiteral("矩阵拒绝了切换命令：切换没有生效。");
    for (const bool refused : {false, true}) {
        for (const bool fromPanel : {false, true}) {
            SCOPED_TRACE(std::string(laterLinkName(link)) + (refused ? " refused" : " made") +
                         (fromPanel ? " from the panel" : ""));
            // Eight inputs: input 12 is refused.
            LaterRig rig(link, QStringLiteral("Korvane"), ComType::ctMatrixVga, 8);
            MatrixSet& set = rig.settings->devices[toIndex(ComType::ctMatrixVga)];
            setKorvaneMatrix(set);
            ToldConsole watched(*rig.magr, set, ComType::ctMatrixVga);
            ASSERT_TRUE(watched.console->reloadDrivers());
            const int input = refused ? 12 : 3;
            std::optional<int> outcome;
            QObject owner;
            if (fromPanel) {
                ASSERT_TRUE(watched.console->route(ComType::ctMatrixVga, input, 5));
            } else {
                ASSERT_TRUE(rig.magr->switchMatrixLater(ComType::ctMatrixVga, 0xA0,
                                                        {input, 0, 5, 1}, &owner,
                                                        [&outcome](int r) { outcome = r; }));
            }
            ASSERT_TRUE(pumpUntil(
                [&] { return fromPanel ? !watched.console->isBusy() : outcome.has_value(); },
                10000));
            ASSERT_TRUE(pumpUntil([&] { return !rig.core.log().isEmpty(); }, 10000));
            if (!fromPanel) {
                EXPECT_EQ(*outcome, refused ? DeviceMagr::kDeviceRefused : 0);
            }
            EXPECT_EQ(watched.told.join(u'|'),
                      refused ? QString() : QStringLiteral("1:3>5"));
            EXPECT_EQ(watched.errors.join(u'|'), refused && fromPanel ? refusedText : QString());
            EXPECT_EQ(rig.core.routeOf(5), refused ? 0 : 3);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Links, MatrixExchangesLaterByLink,
                         ::testing::Values(LaterLink::Udp, LaterLink::Tcp, LaterLink::Pty),
                         [](const ::testing::TestParamInfo<LaterLink>& info) {
                             return std::string(laterLinkName(info.param));
                         });

}  // namespace

TEST(MatrixExchangesLater, SequencesAskedTogetherGoOutWholeInTheOrderAsked) {
    // A log-in matrix answering late: a switch (log-in and switch frames), a command line and
    // a second switch asked at once do not mix.
    LaterRig rig(LaterLink::Udp, QStringLiteral("Panasonic"));
    rig.core.faults.delayMs = 40;
    // Every frame is answered, and an answer ends the wait: the log-in's answer is waited for
    // as long as a busy machine needs.
    rig.settings->devices[toIndex(ComType::ctMatrixVga)].comSet.delay = 5000;
    QObject owner;
    QStringList done;
    ASSERT_TRUE(
        rig.magr->switchMatrixLater(ComType::ctMatrixVga, 0xA0, {3, 0, 5, 1}, &owner,
                                    [&done](int r) { done << QStringLiteral("a%1").arg(r); }));
    rig.magr->sendDeviceCommandsLater(
        {"7,8,1,D,V"}, ComType::ctMatrixVga, &owner,
        [&done](int r, bool all) { done << QStringLiteral("c%1%2").arg(r).arg(all); });
    ASSERT_TRUE(
        rig.magr->switchMatrixLater(ComType::ctMatrixVga, 0xA0, {4, 0, 6, 1}, &owner,
                                    [&done](int r) { done << QStringLiteral("b%1").arg(r); }));
    ASSERT_TRUE(pumpUntil([&] { return done.size() == 3; }, 20000));
    EXPECT_EQ(done,
              (QStringList{QStringLiteral("a0"), QStringLiteral("c01"), QStringLiteral("b0")}));
    const QStringList frames = rig.frames();
    ASSERT_EQ(frames.size(), 4) << frames.join(u'\n').toStdString();
    // The emulator shows frames framed by STX and ETX in hexadecimal.
    const auto hex = [](const char* text) {
        return QString::fromLatin1(QByteArray(text).toHex(' ').toUpper());
    };
    EXPECT_TRUE(frames[0].contains(hex("CMD:W")));                 // the log-in, once
    EXPECT_TRUE(frames[1].contains(hex("05CS")));                  // the first switch
    EXPECT_TRUE(frames[2].contains(QStringLiteral("7,8,1,D,V")));  // the command line
    EXPECT_TRUE(frames[3].contains(hex("06CS")));                  // the second switch
    EXPECT_TRUE(rig.driver()->loggedIn);
}

TEST(MatrixExchangesLater, ASequenceWhoseOwnerGoesSendsNothingAfter) {
    // Three commands to a silent matrix; the owner goes once the first arrived.
    for (LaterLink link : {LaterLink::Pty, LaterLink::Udp}) {
        SCOPED_TRACE(laterLinkName(link));
        LaterRig rig(link, QStringLiteral("Korvane"));
        rig.core.faults.silent = true;
        auto owner = std::make_unique<QObject>();
        bool told = false;
        rig.magr->sendDeviceCommandsLater({"1,1,1,D,V", "2,2,1,D,V", "3,3,1,D,V"},
                                          ComType::ctMatrixVga, owner.get(),
                                          [&told](int, bool) { told = true; });
        ASSERT_TRUE(pumpUntil([&] { return rig.received.size() == 1; }, 10000));
        owner.reset();
        // Well past the reply waits of all three: nothing more arrives, nobody is told, and
        // the next sequence runs.
        bool next = false;
        rig.magr->sendDeviceCommandsLater({"4,4,1,D,V"}, ComType::ctMatrixVga, nullptr,
                                          [&next](int, bool) { next = true; });
        ASSERT_TRUE(pumpUntil([&] { return next; }, 10000));
        EXPECT_FALSE(told);
        EXPECT_EQ(rig.frames().size(), 2) << rig.received.join(u'\n').toStdString();
        EXPECT_TRUE(rig.frames().last().contains(QStringLiteral("4,4,1,D,V")));
    }
}

TEST(MatrixExchangesLater, TheConsoleRoutesBatchesAndKeysWithoutWaitingAndStopsWhenItGoes) {
    struct Case {
        const char* what;
        LaterLink link;
        bool silent;
    } cases[] = {
        {"udp answering", LaterLink::Udp, false},
        {"pty silent", LaterLink::Pty, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LaterRig rig(c.link, QString());
        rig.core.faults.silent = c.silent;
        std::map<ComType, MatrixSet> sets;
        sets[ComType::ctMatrixVga] = rig.settings->devices[toIndex(ComType::ctMatrixVga)];
        sets[ComType::ctMatrixVga].factory = QStringLiteral("Korvane");
        sets[ComType::ctMatrixVga].inCount = 16;
        sets[ComType::ctMatrixVga].outCount = 16;
        DeviceMagrMatrixPort port(*rig.magr);
        QStringList errors;
        MatrixConsole::Environment env;
        env.settings = [&sets](ComType k) { return sets.count(k) ? sets.at(k) : MatrixSet(); };
        env.showError = [&errors](const QString& t) { errors << t; };
        auto console = std::make_unique<MatrixConsole>(std::move(env), port);
        ASSERT_TRUE(console->reloadDrivers());
        Ticker ticker;
        const int waitsBefore = rig.magr->ownerThreadWaits();

        rig.markStart();
        EXPECT_TRUE(console->route(ComType::ctMatrixVga, 2, 1));
        const std::vector<int> in{5, 6, 7};
        const std::vector<int> out{2, 3, 4};
        EXPECT_TRUE(console->batchSwitch(ComType::ctMatrixVga, in, out));
        EXPECT_TRUE(console->isBusy());
        const int ticksBefore = ticker.ticks;
        ASSERT_TRUE(pumpUntil([&] { return !console->isBusy(); }, 20000));
        EXPECT_EQ(rig.magr->ownerThreadWaits(), waitsBefore);
        if (c.silent) {
            EXPECT_GT(ticker.ticks, ticksBefore + 1);
        }
        // Korvane answers every switch: a silent matrix's route and batch are told once each.
        const QString unanswered =
            QStringLiteral("矩阵没有应答切换命令：切换可能没有生效，也可能稍后生效。");
        const QStringList told =
            c.silent ? QStringList{unanswered, unanswered} : QStringList();
        EXPECT_EQ(errors, told);
        EXPECT_EQ(rig.frames(),
                  (QStringList{QStringLiteral(" <- 2,1,1,D,V"), QStringLiteral(" <- 5,2,1,D,V"),
                               QStringLiteral(" <- 6,3,1,D,V"), QStringLiteral(" <- 7,4,1,D,V")}))
            << rig.received.join(u'\n').toStdString();
        if (c.silent)
            rig.expectPausesKept(kReplyWaitMs);

        // The console goes while a batch is under way: nothing is sent after the frame on the
        // wire, and nobody is told.
        rig.core.faults.silent = true;
        EXPECT_TRUE(console->batchSwitch(ComType::ctMatrixVga, in, out));
        ASSERT_TRUE(pumpUntil([&] { return rig.received.size() == 5; }, 10000));
        console.reset();
        bool next = false;
        rig.magr->sendDeviceCommandsLater({"9,9,1,D,V"}, ComType::ctMatrixVga, nullptr,
                                          [&next](int, bool) { next = true; });
        ASSERT_TRUE(pumpUntil([&] { return next; }, 10000));
        EXPECT_EQ(rig.received.size(), 6) << rig.received.join(u'\n').toStdString();
        EXPECT_TRUE(rig.frames().last().contains(QStringLiteral("9,9,1,D,V")));
        EXPECT_EQ(errors, told);
    }
}

TEST(MatrixExchangesLater, KeysGoToAKeyDrivenMatrixInOrderWithoutWaiting) {
    LaterRig rig(LaterLink::Udp, QString(), ComType::ctMatrixVideo);
    std::map<ComType, MatrixSet> sets;
    sets[ComType::ctMatrixVideo] = rig.settings->devices[toIndex(ComType::ctMatrixVideo)];
    sets[ComType::ctMatrixVideo].factory = QStringLiteral("Merrowick");
    sets[ComType::ctMatrixVideo].inCount = 16;
    sets[ComType::ctMatrixVideo].outCount = 16;
    DeviceMagrMatrixPort port(*rig.magr);
    MatrixConsole::Environment env;
    env.settings = [&sets](ComType k) { return sets.count(k) ? sets.at(k) : MatrixSet(); };
    env.supportDirect = [] { return true; };
    MatrixConsole console(std::move(env), port);
    ASSERT_TRUE(console.reloadDrivers());
    const int waitsBefore = rig.magr->ownerThreadWaits();
    // Selecting output 3 types MON 3 ENT on the keys; keys pressed meanwhile follow.
    ASSERT_TRUE(console.selectOutput(ComType::ctMatrixVideo, 3));
    std::unique_ptr<RemoteCtrl> keypad = console.buildKeypad();
    ASSERT_NE(keypad, nullptr);
    const auto* key = dynamic_cast<const RemoteKey*>(keypad->getRow(0)->getItem(0));
    ASSERT_NE(key, nullptr);
    EXPECT_TRUE(console.sendKey(*keypad, *key, 0));
    EXPECT_TRUE(console.sendKey(*keypad, *key, 1));
    CmdList expected;
    ASSERT_TRUE(matrixDriver(ComType::ctMatrixVideo)->addSelectOutputCmds(1, 0, 3, expected).ok());
    for (int action : {0, 1})
        ASSERT_TRUE(matrixDriver(ComType::ctMatrixVideo)
                        ->addRemoteKeyCmds(1, 0, *keypad, *key, quint8(action), expected)
                        .ok());
    ASSERT_TRUE(pumpUntil([&] { return !console.isBusy(); }, 20000));
    EXPECT_EQ(rig.magr->ownerThreadWaits(), waitsBefore);
    ASSERT_TRUE(pumpUntil([&] { return rig.received.size() >= expected.count(); }, 10000));
    EXPECT_EQ(rig.received.size(), expected.count()) << rig.received.join(u'\n').toStdString();
    // MON 3 ENT arrived whole and in order.
    EXPECT_TRUE(rig.core.log().contains(QStringLiteral("keypad monitor 3")))
        << rig.core.log().join(u'\n').toStdString();
}

TEST(MatrixExchangesLater, CustomCommandLinesPauseThroughTimersAndStopWithTheRunner) {
    // The display wall's serial link is the emulator's pseudo-terminal; each line is a basic
    // switch the emulator logs.
    LaterRig rig(LaterLink::Udp, QString());
    WallLinkSettings& wall = rig.settings->walls[toIndex(ComType::ctLargeScr)];
    rig.settings->editionFlags.supportLargeScr = true;
    wall.exists = true;
    wall.connMode = ConnMode::cmCOM;
    wall.comPorts = {rig.pty.slavePath()};
    wall.baundRate = 115200;
    ASSERT_TRUE(rig.magr->openComPorts(nullptr));
    DeviceMagrMatrixPort port(*rig.magr);
    CustomInfo command;
    command.delay = 200;
    for (int n = 1; n <= 3; ++n)
        command.data << QString::fromLatin1(QByteArray::number(n) + "," + QByteArray::number(n) +
                                            ",1,D,V")
                            .toLatin1()
                            .toHex(' ');
    Ticker ticker;
    const int waitsBefore = rig.magr->ownerThreadWaits();
    {
        CustomCommandRunner runner(port);
        rig.markStart();
        ASSERT_TRUE(runner.send(command));
        ASSERT_TRUE(pumpUntil([&] { return !runner.sending(); }, 20000));
        EXPECT_EQ(rig.magr->ownerThreadWaits(), waitsBefore);
        EXPECT_GT(ticker.ticks, 2);
        EXPECT_EQ(rig.frames(),
                  (QStringList{QStringLiteral(" <- 1,1,1,D,V"), QStringLiteral(" <- 2,2,1,D,V"),
                               QStringLiteral(" <- 3,3,1,D,V")}))
            << rig.received.join(u'\n').toStdString();
        // The pause after each line is kept.
        rig.expectPausesKept(command.delay);
    }
    // A runner that goes during the pause after its first line sends nothing more.
    rig.received.clear();
    {
        CustomCommandRunner runner(port);
        ASSERT_TRUE(runner.send(command));
        ASSERT_TRUE(pumpUntil([&] { return rig.received.size() == 1; }, 10000));
    }
    bool next = false;
    rig.magr->delayLater(3 * command.delay, [&next] { next = true; });
    ASSERT_TRUE(pumpUntil([&] { return next; }, 10000));
    EXPECT_EQ(rig.received.size(), 1) << rig.received.join(u'\n').toStdString();
}

// A matrix whose serial port goes away and comes back on the same path: a switch meanwhile
// fails and says so in the console's language without reaching the matrix; the first switch
// after the port's return opens it again and reaches the matrix, with nothing stale before it.
TEST(MatrixExchangesLater, AMatrixPortThatGoesAwaySaysSoAndWorksAgainOnceBack) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("ttyMatrix"));
    MatrixEmulatorCore core{16, 16};
    QStringList received;
    QObject::connect(&core, &MatrixEmulatorCore::logged, [&received](const QString& line) {
        if (line.contains(QStringLiteral(" <- ")))
            received << line.mid(line.indexOf(QStringLiteral(" <- ")));
    });
    std::unique_ptr<PtyFrontEnd> pty;
    auto plugIn = [&] {
        pty = std::make_unique<PtyFrontEnd>(core);
        QString error;
        ASSERT_TRUE(pty->open(&error)) << error.toStdString();
        QFile::remove(path);
        ASSERT_TRUE(QFile::link(pty->slavePath(), path));
    };
    plugIn();

    auto settings = std::make_shared<StaticLinkSettings>();
    MatrixSet& set = settings->devices[toIndex(ComType::ctMatrixVga)];
    setKorvaneMatrix(set);
    set.comSet.comType = link_kind::kSerial;
    set.comSet.comName = path;
    set.comSet.comBaund = 9600;
    DeviceMagr::Options o;
    o.settings = settings;
    o.deviceSocketBasePort = 0;
    DeviceMagr magr(std::move(o));
    magr.setActive(true);
    ASSERT_TRUE(magr.openComPorts(nullptr));
    DeviceMagrMatrixPort port(magr);
    QStringList errors;
    MatrixConsole::Environment env;
    env.settings = [set](ComType k) { return k == ComType::ctMatrixVga ? set : MatrixSet(); };
    env.showError = [&errors](const QString& t) { errors << t; };
    MatrixConsole console(std::move(env), port);
    ASSERT_TRUE(console.reloadDrivers());
    registerLanguageTexts(matrixConsoleTexts());  // as the console does at its start
    resourceTexts().translate([](const QString& name) {
        return name == QStringLiteral("SMatrixSwitchNotSent")
                   ? QStringLiteral("The matrix switch command could not be sent!")
                   : QString();
    });
    struct Reset {
        ~Reset() {
            resourceTexts().reset();
            clearMatrixObjs();
        }
    } reset;
    auto route = [&](int input) {
        EXPECT_TRUE(console.route(ComType::ctMatrixVga, input, 1));
        EXPECT_TRUE(pumpUntil([&] { return !console.isBusy(); }, 20000));
    };

    route(2);
    ASSERT_TRUE(pumpUntil([&] { return core.routeOf(1) == 2; }, 10000));
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'|').toStdString();

    // The port goes with its path (the pseudo-terminal's number may soon serve another).
    pty.reset();
    QFile::remove(path);
    route(3);
    EXPECT_EQ(errors, QStringList{QStringLiteral("The matrix switch command could not be sent!")});

    plugIn();
    route(4);
    ASSERT_TRUE(pumpUntil([&] { return core.routeOf(1) == 4; }, 10000));
    EXPECT_EQ(errors.size(), 1) << errors.join(u'|').toStdString();
    EXPECT_EQ(received, (QStringList{QStringLiteral(" <- 2,1,1,D,V"), QStringLiteral(" <- 4,1,1,D,V")}));
}
