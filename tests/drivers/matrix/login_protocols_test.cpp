// Matrices that need a log-in: Panasonic ASC970 and the MS750 keyboard protocol, and how the
// communications monitor shows their frames.

#include "drivers/matrix/login_protocols.h"
#include "drivers/matrix/matrix_cases.h"
#include "drivers/matrix/matrix_registry.h"
#include "foundation/device/device_magr.h"
#include "foundation/device/link_settings.h"
#include "foundation/monitor/monitor_data_list.h"
#include "testsupport/event_wait.h"

#include <QNetworkDatagram>
#include <QUdpSocket>
#include <optional>

using namespace vx;
using namespace vx::matrix;
using namespace vx::matrix::test;

namespace {

// Puts a '|' between commands, so one comparison checks the bytes, the order and where each
// command ends; an empty list gives an empty array.
QByteArray joined(const CmdList& list) {
    QByteArrayList parts;
    for (int i = 0; i < list.count(); ++i)
        parts << list.getCmd(i);
    return parts.join('|');
}

}  // namespace

// The output is padded to two digits and the input to three, and larger numbers widen the field:
// input 1 to output 2 gives H02CS001, input 1234 to output 100 gives H100CS1234. Address and kind
// leave no trace in the frame: neither 9 nor 0xA5 shows in the second row. A scene call has no
// output and sends H00.
TEST(LoginProtocols, PanasonicCommands) {
    const CmdCase rows[] = {
        {"Panasonic", Op::Switch, 1, 0xA0, 1, 2, "\002CMD:H02CS001\003"},
        {"Panasonic", Op::Switch, 9, 0xA5, 1234, 100, "\002CMD:H100CS1234\003"},
        {"Panasonic", Op::CycleGroup, 1, 0xA0, 3, 2, "\002CMD:H02ST03\003"},
        {"Panasonic", Op::Call, 1, 0xA0, 5, 0, "\002CMD:H00SG05\003"},
        {"Panasonic", Op::Save, 1, 0xA0, 5, 0, "", true},  // the matrix cannot save scenes
    };
    for (const CmdCase& c : rows)
        expectCase(c);
    PanasonicMatrix p;
    EXPECT_TRUE(p.needLogin() && p.needLogout() && p.supportsScene() && p.supportsCycleGroup());
    // With no user and no password given, both fields take their default, and both defaults are
    // 73594.
    EXPECT_EQ(p.getLoginCmd(1, 0xA0, QString(), QString()).bytes, "\002CMD:W73594-73594\003");
    EXPECT_EQ(p.getLoginCmd(1, 0xA0, QStringLiteral("7"), QStringLiteral("pw")).bytes,
              "\002CMD:W7-pw\003");
    // loginSecret gives the password as it stands in the log-in frame, so here the default and not
    // the empty string.
    EXPECT_EQ(p.loginSecret({}, {}), QStringLiteral("73594"));
}

// The driver remembers the outputs its list operations used: 2 twice, then 5, then 7 from cycle
// group 4. The log-out sends one LG frame for each distinct output.
TEST(LoginProtocols, PanasonicLogsOutEveryMonitorUsedOnce) {
    PanasonicMatrix p;
    CmdList list;
    ASSERT_TRUE(p.addSwitchCmds(1, 0xA0, MatrixRoute{1, 0, 2, 1}, list).ok());
    ASSERT_TRUE(p.addSwitchCmds(1, 0xA0, MatrixRoute{1, 0, 2, 1}, list).ok());
    ASSERT_TRUE(p.addSwitchCmds(1, 0xA0, MatrixRoute{3, 0, 5, 1}, list).ok());
    ASSERT_TRUE(p.addCycleGroupCmds(1, 4, 7, 0xA0, list).ok());
    // Building a single command (the protocol table, the lookup) remembers nothing.
    (void)p.getSwitchCmd(1, 0xA0, MatrixRoute{1, 0, 9, 1});
    CmdList logout;
    ASSERT_TRUE(p.addLogoutCmds(1, 0xA0, {}, {}, logout).ok());
    EXPECT_EQ(joined(logout), "\002CMD:H02LG\003|\002CMD:H05LG\003|\002CMD:H07LG\003");
    // The first log-out used up the remembered outputs, so a second one succeeds with nothing to
    // send.
    CmdList again;
    ASSERT_TRUE(p.addLogoutCmds(1, 0xA0, {}, {}, again).ok());
    EXPECT_EQ(again.count(), 0);
}

TEST(LoginProtocols, Ms750Commands) {
    Ms750Matrix m;
    struct Row {
        int addr;
        const char* user;
        const char* pass;
        QByteArray login;
    };
    // The address becomes one character, starting at '0' for address 1: 2 gives '1', 10 gives '9'
    // and 11 gives ':', the next ASCII character; 0 gives '0' as well. In these rows a
    // two-character user and a five-character password are kept, while other lengths fall back to
    // the defaults: "7" becomes 01, and both "1234" and "123456" become 80796.
    const Row rows[] = {
        {1, "7", "1234",
         "\002"
         "00CM:W01-80796\003"},
        {0, "ab", "12345",
         "\002"
         "00CM:Wab-12345\003"},
        {2, "", "",
         "\002"
         "10CM:W01-80796\003"},
        {10, "ab", "123456",
         "\002"
         "90CM:Wab-80796\003"},
        {11, "ab", "12345", "\002:0CM:Wab-12345\003"},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(m.getLoginCmd(quint8(r.addr), 0xA0, QString::fromLatin1(r.user),
                                QString::fromLatin1(r.pass))
                      .bytes,
                  r.login)
            << r.addr << r.user << r.pass;
    }
    EXPECT_EQ(m.loginSecret(QStringLiteral("ab"), QStringLiteral("1234")), QStringLiteral("80796"));
    // A switch takes two frames in a fixed order: MS02 names output 2 first, then CS001 names
    // input 1.
    CmdList list;
    ASSERT_TRUE(m.addSwitchCmds(1, 0xA0, MatrixRoute{1, 0, 2, 1}, list).ok());
    EXPECT_EQ(joined(list),
              "\002"
              "00CM:MS02\003|\002"
              "00CM:CS001\003");
    // Address 3 gives '2'. The log-out is a single LO frame without an output number, and the user
    // and password passed in do not appear in it.
    CmdList logout;
    ASSERT_TRUE(m.addLogoutCmds(3, 0xA0, QStringLiteral("x"), QStringLiteral("y"), logout).ok());
    EXPECT_EQ(joined(logout),
              "\002"
              "20CM:LO\003");
    // A route needs two frames here, so the single-command call gives empty bytes; a caller has to
    // use the list operation.
    EXPECT_TRUE(m.getSwitchCmd(1, 0xA0, MatrixRoute{1, 0, 2, 1}).bytes.isEmpty());
    EXPECT_FALSE(m.supportsScene());
    // A refused address leaves the list empty, so neither frame of the pair can go out alone.
    CmdList none;
    EXPECT_FALSE(m.addSwitchCmds(255, 0xA0, MatrixRoute{1, 0, 2, 1}, none).ok());
    EXPECT_EQ(none.count(), 0);
}

// The defaults are shared by the whole test program, so they are saved and put back. The checks in
// between are EXPECT, which goes on to the restore after a mismatch; an ASSERT would return early
// and leave 11111 and 22222 to later tests.
TEST(LoginProtocols, DefaultsAreSettings) {
    const MatrixLoginDefaults saved = matrixLoginDefaults();
    MatrixLoginDefaults d;
    d.panasonicPassword = QStringLiteral("11111");
    d.ms750Password = QStringLiteral("22222");
    setMatrixLoginDefaults(d);
    EXPECT_EQ(PanasonicMatrix().getLoginCmd(1, 0, {}, {}).bytes, "\002CMD:W73594-11111\003");
    EXPECT_EQ(Ms750Matrix().getLoginCmd(1, 0, {}, {}).bytes,
              "\002"
              "00CM:W01-22222\003");
    setMatrixLoginDefaults(saved);
}

TEST(LoginProtocols, ARefusalIsNotALogIn) {
    // An empty reply counts as accepted. NG is a refusal but ANGLE, which holds the same two
    // letters, is not, so a plain search for NG would be wrong. \x15 is the ASCII NAK character.
    const std::pair<QByteArray, bool> rows[] = {
        {"", true},
        {"OK", true},
        {"\002ACK\003", true},
        {"ERR 3", false},
        {"login failed", false},
        {"\x15", false},
        {"NG", false},
        {"ANGLE", true},
    };
    for (const auto& [reply, accepted] : rows) {
        EXPECT_EQ(PanasonicMatrix().checkLoginReply(reply), accepted) << reply.constData();
        EXPECT_EQ(Ms750Matrix().checkLoginReply(reply), accepted) << reply.constData();
    }
}

// Every log-in protocol through the device manager over UDP, to a matrix that accepts every
// frame: the monitor shows the log-in with its password masked (every place it occurs, also a
// user equal to it) and the switch and the log-out after five idle seconds as they are.
TEST(LoginProtocols, TheMonitorMasksThePasswordOfTheLogInOnly) {
    // The mask has one asterisk per password character. The length of shown also says how many
    // frames to wait for: three for Panasonic, four for MS750, whose switch takes two.
    const struct {
        const char* protocol;
        const char* user;
        const char* pass;
        QByteArrayList shown;  // the frames sent, as the monitor records them
    } cases[] = {
        {"Panasonic", "7", "4321",
         {"\002CMD:W7-****\003", "\002CMD:H05CS003\003", "\002CMD:H05LG\003"}},
        {"Panasonic", "", "",  // the default user and password are both 73594
         {"\002CMD:W*****-*****\003", "\002CMD:H05CS003\003", "\002CMD:H05LG\003"}},
        {"MS750", "ab", "12345",
         {"\002"
          "00CM:Wab-*****\003",
          "\002"
          "00CM:MS05\003",
          "\002"
          "00CM:CS003\003",
          "\002"
          "00CM:LO\003"}},
        {"MS750", "", "",
         {"\002"
          "00CM:W01-*****\003",
          "\002"
          "00CM:MS05\003",
          "\002"
          "00CM:CS003\003",
          "\002"
          "00CM:LO\003"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.protocol) + " " + c.user + " " + c.pass);
        QUdpSocket matrix;
        // Port 0 lets the system pick a free port, which localPort() hands to the link settings
        // below.
        ASSERT_TRUE(matrix.bind(QHostAddress::LocalHost, 0));
        QByteArrayList received;
        QObject::connect(&matrix, &QUdpSocket::readyRead, [&matrix, &received] {
            // Reads until nothing is pending, because QUdpSocket does not signal again while an
            // earlier datagram is unread.
            while (matrix.hasPendingDatagrams()) {
                const QNetworkDatagram d = matrix.receiveDatagram();
                received << d.data();
                matrix.writeDatagram("\002OK\003", d.senderAddress(), quint16(d.senderPort()));
            }
        });
        auto settings = std::make_shared<StaticLinkSettings>();
        MatrixSet& vga = settings->devices[toIndex(ComType::ctMatrixVga)];
        vga.valid = true;
        vga.devAddr = 1;
        vga.comSet.comType = link_kind::kUdp;
        vga.comSet.remoteIP = QStringLiteral("127.0.0.1");
        vga.comSet.remotePort = matrix.localPort();
        vga.comSet.delay = 5000;  // ends when the answer comes
        vga.comSet.user = QString::fromLatin1(c.user);
        vga.comSet.pass = QString::fromLatin1(c.pass);
        // A new driver for each case keeps the log-in state and remembered outputs of the case
        // before out of its frames. The pointer fetched next does not own the driver and must not
        // be used after clearMatrixObjs().
        setMatrixObj(ComType::ctMatrixVga, matrixRegistry().create(QLatin1String(c.protocol)));
        BaseMatrix* driver = matrixObj(ComType::ctMatrixVga);
        ASSERT_NE(driver, nullptr);
        DeviceMagr::Options o;
        o.settings = settings;
        o.deviceSocketBasePort = 0;
        DeviceMagr magr(std::move(o));
        magr.setActive(true);
        // The monitor list outlives a case; without this, frames of the case before would end up
        // in shown.
        monitorDataList().clear();

        // Empty until the callback runs, so a switch that ended with 0 can be told from one still
        // waiting.
        std::optional<int> switched;
        ASSERT_TRUE(magr.switchMatrixLater(ComType::ctMatrixVga, 0xA0, MatrixRoute{3, 0, 5, 1},
                                           nullptr, [&switched](int r) { switched = r; }));
        ASSERT_TRUE(vx::test::pumpUntil([&] { return switched.has_value(); }, 30000));
        EXPECT_EQ(*switched, 0);
        ASSERT_TRUE(driver->loggedIn);
        // Moving the last activity back by 6000 ms passes the idle limit without a real wait, and
        // calling pollTimer() by hand runs the idle check at once.
        driver->lastActiveTick -= 6000;  // idle for more than five seconds
        magr.pollTimer();
        EXPECT_FALSE(driver->loggedIn);
        // The driver already counts as logged out when pollTimer() returns, but the frames may
        // still be on their way. Wait for the expected number and an idle manager before reading
        // the monitor.
        ASSERT_TRUE(vx::test::pumpUntil(
            [&] { return received.size() == c.shown.size() && !magr.isBusy(); }, 30000))
            << received.join('|').constData();

        QByteArrayList shown;
        // Records marked "->" are the frames sent; the answers of the matrix are left out.
        for (const MonitorRecord& r : monitorDataList().records()) {
            if (r.kindText.startsWith(QStringLiteral("->")))
                shown << r.data;
        }
        EXPECT_EQ(shown, c.shown) << shown.join('|').constData();
        clearMatrixObjs();
    }
}
