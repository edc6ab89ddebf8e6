// The controller-emulator program: its ready line, and refusing bad options.

#include "emulator_links.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

namespace vx::emu::test {
namespace {

// Beside the other tools of the build; ctest names the folder, a direct run finds it next
// to the tests folder.
QString programPath() {
    // An unset variable reads as an empty string and leads to the fallback beside the test
    // program.
    QString dir = qEnvironmentVariable("VX_TOOLS_DIR");
    if (dir.isEmpty())
        dir = QCoreApplication::applicationDirPath() + QStringLiteral("/../tools");
    return dir + QStringLiteral("/controller-emulator");
}

class EmulatorProgram : public ::testing::Test {
protected:
    void TearDown() override {
        // The program serves until it is stopped, and a failed ASSERT leaves the test body early,
        // so the kill is done here, where it runs in either case.
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(kWaitMs);
        }
    }
    QProcess process;
};

TEST_F(EmulatorProgram, PrintsOneReadyLineAndServes) {
    process.start(programPath(), {"--udp", "0", "--tcp", "0", "--forward", "0", "--pty", "--walls",
                                  "2", "--id", "1-2-3-4", "--cards", "VGA,HDMI"});
    ASSERT_TRUE(process.waitForStarted(kWaitMs)) << programPath().toStdString();
    // canReadLine turns true only once a whole line is in, so readLine below cannot return half of
    // the ready line.
    ASSERT_TRUE(QTest::qWaitFor([&] { return process.canReadLine(); }, kWaitMs));
    const QString ready = QString::fromUtf8(process.readLine()).trimmed();
    // The groups are 1 for the UDP port, 2 for TCP, 3 for the forward port and 4 for the terminal
    // path. The pattern is anchored at both ends, so extra text in the line fails the match.
    const QRegularExpression form(
        QStringLiteral("^controller-emulator ready udp=127\\.0\\.0\\.1:(\\d+) "
                       "tcp=127\\.0\\.0\\.1:(\\d+) forward=127\\.0\\.0\\.1:(\\d+) "
                       "pty=(\\S+) id=1-2-3-4$"));
    const auto m = form.match(ready);
    ASSERT_TRUE(m.hasMatch()) << ready.toStdString();

    UdpLink udp(quint16(m.captured(1).toUInt()));
    EXPECT_EQ(udp.exchange("<REID>"), (QStringList{"REID,1,2,3,4", "REID,OK"}));
    EXPECT_EQ(udp.exchange("<rcng>"), (QStringList{"RCNG,1,1,0,0", "RCNG,OK"}));
    TcpLink tcp(quint16(m.captured(2).toUInt()));
    EXPECT_EQ(tcp.exchange("<rcn3>"), (QStringList{"RCN3,33,36", "RCN3,OK"}));
    // The terminal path printed in the ready line is opened like a real serial port.
    SerialLink serial(m.captured(4));
    ASSERT_TRUE(serial.isOpen());
    EXPECT_EQ(serial.exchange("<rdvs>"), (QStringList{"RDVS,1", "RDVS,OK"}));
}

TEST_F(EmulatorProgram, InjectsTheFaultsItIsGiven) {
    process.start(programPath(),
                  {"--udp", "0", "--fault", "REID=refused/1", "--fault", "rdvs=silent", "--fault",
                   "open=unanswered"});
    ASSERT_TRUE(process.waitForStarted(kWaitMs)) << programPath().toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return process.canReadLine(); }, kWaitMs));
    const QString ready = QString::fromUtf8(process.readLine()).trimmed();
    const auto m = QRegularExpression(QStringLiteral("udp=127\\.0\\.0\\.1:(\\d+)")).match(ready);
    ASSERT_TRUE(m.hasMatch()) << ready.toStdString();

    UdpLink udp(quint16(m.captured(1).toUInt()));
    // "REID=refused/1" holds for one frame: this send gets ERR and the next one the normal answer.
    EXPECT_EQ(udp.exchange("<REID>"), (QStringList{"ERR"}));
    EXPECT_EQ(udp.exchange("<REID>"), (QStringList{"REID,12,34,56,78", "REID,OK"}));
    // Silence uses up the whole time-out, so 300 ms is given instead of the ten seconds of
    // kWaitMs.
    EXPECT_TRUE(udp.exchange("<rdvs>", 300).isEmpty());
    // The unanswered window command still opened its window.
    EXPECT_TRUE(udp.exchange("<open,1,1,0,0,0,10,10>", 300).isEmpty());
    EXPECT_EQ(udp.exchange("<CAL2,0>"), (QStringList{"CAL2,1,1,0,0,10,10,0,0,0,0,0", "CAL2,OK"}));

    // Every frame received and sent is a line of its output, a dropped one too.
    const QString peer = QStringLiteral("127.0.0.1:%1").arg(udp.localPort());
    // Each read drains the pipe and may end in the middle of a line, so the output is gathered and
    // searched as a whole. The rdvs frame was sent after both REID exchanges, so once its line is
    // there the REID lines stand before it.
    QString log;
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            log += QString::fromUtf8(process.readAllStandardOutput());
            return log.contains(QStringLiteral("rx udp %1 <rdvs>\n").arg(peer));
        },
        kWaitMs))
        << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("rx udp %1 <REID>\n").arg(peer)));
    EXPECT_TRUE(log.contains(QStringLiteral("tx udp %1 <ERR>\n").arg(peer)));
    EXPECT_TRUE(log.contains(QStringLiteral("tx udp %1 <REID,OK>\n").arg(peer)));
}

TEST_F(EmulatorProgram, RefusesBadOptions) {
    // Each row has one bad value. 70000 is above 65535, the highest port number, and the other
    // rows keep the valid "--udp 0" so that only their last option can be the cause.
    const QStringList bad[] = {
        {"--udp", "0", "--walls", "9"},
        {"--udp", "0", "--cards", "VGA,NOSUCH"},
        {"--udp", "70000"},
        {"--udp", "0", "--id", "12-34"},
        {"--udp", "0", "--bind", "not-an-address"},
        {"--udp", "0", "--state", "/nonexistent/state.ini"},
        {"--udp", "0", "--fault", "open=sometimes"},
    };
    for (const QStringList& args : bad) {
        // One QProcess serves all rows, which works because waitForFinished has seen the previous
        // run end.
        process.start(programPath(), args);
        ASSERT_TRUE(process.waitForFinished(kWaitMs)) << args.join(' ').toStdString();
        // A refusal means exit code 2, a message on standard error and nothing on standard output,
        // so a caller waiting for the ready line never sees one.
        EXPECT_EQ(process.exitCode(), 2) << args.join(' ').toStdString();
        EXPECT_TRUE(process.readAllStandardOutput().isEmpty());
        EXPECT_FALSE(process.readAllStandardError().isEmpty());
    }
}

}  // namespace
}  // namespace vx::emu::test
