// Serial writes that do not wait for the line: over a pseudo-terminal whose far side the test
// reads only when it chooses, so bytes are still going out when write() returns.
#include "foundation/device/com_port_pool.h"
#include "foundation/device/monotonic_clock.h"
#include "testsupport/event_wait.h"
#include "emulator_links/emulator_links.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

namespace vx {
namespace {

// The line's far side: read only through drain(), so the near side's output backs up.
class HeldPty {
public:
    HeldPty() {
        const std::optional<emulinks::RawPty> pty = emulinks::openRawPty();
        if (!pty)
            return;
        master_ = pty->master;
        slave_ = pty->slave;
        // The line is named through a link of its own, which goes with the line: the
        // pseudo-terminal's number may soon serve another program.
        if (!dir_.isValid() || !QFile::link(pty->slavePath, dir_.filePath(QStringLiteral("line"))))
            return;
        path_ = dir_.filePath(QStringLiteral("line"));
        // The slave stays open only through the port under test: closing the master then
        // takes the line away.
        ::close(slave_);
        slave_ = -1;
    }
    ~HeldPty() { closeFar(); }
    bool ok() const { return !path_.isEmpty(); }
    QString path() const { return path_; }
    // Reads what has arrived, at most `limit` bytes in this call.
    qsizetype drain(qsizetype limit = 1 << 30) {
        char buf[4096];
        qsizetype got = 0;
        while (master_ >= 0 && got < limit) {
            const ssize_t n = ::read(master_, buf, size_t(qMin<qsizetype>(sizeof buf, limit - got)));
            if (n <= 0)
                break;
            bytes.append(buf, n);
            got += n;
        }
        return got;
    }
    void closeFar() {
        if (master_ >= 0)
            ::close(master_);
        master_ = -1;
        if (!path_.isEmpty())
            QFile::remove(path_);
    }
    QByteArray bytes;

private:
    int master_ = -1;
    int slave_ = -1;
    QTemporaryDir dir_;
    QString path_;
};

// More than a pseudo-terminal holds, so part of it stays queued until the far side reads.
QByteArray bigFrame(char tag, qsizetype size) {
    QByteArray out(size, tag);
    for (qsizetype i = 0; i < size; i += 97)
        out[i] = char('0' + (i / 97) % 10);
    return out;
}

class ComPortWriteTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(pty_.ok());
        SerialLineSettings s;
        s.portName = pty_.path();
        s.baudRate = 9600;
        ASSERT_TRUE(pool_.addComPort(0, s));
        port_ = pool_.ports().first();
    }
    HeldPty pty_;
    ComPortPool pool_{steadyClock()};
    ComObject* port_ = nullptr;
};

TEST_F(ComPortWriteTest, ReturnsWhileBytesGoOutAndTheyArriveWholeInOrder) {
    QSignalSpy written(&pool_, &ComPortPool::allWritten);
    QSignalSpy failed(&pool_, &ComPortPool::writeFailed);
    const QByteArrayList frames = {bigFrame('a', 300000), QByteArray("<small,1>"),
                                   bigFrame('b', 200000), QByteArray(270, 'L')};
    QByteArray expected;
    for (const QByteArray& f : frames) {
        ASSERT_TRUE(port_->write(f));
        expected += f;
    }
    // Nothing was read yet: the window's thread came back with bytes still queued.
    EXPECT_TRUE(port_->writing());
    EXPECT_TRUE(pool_.writing(1u));
    EXPECT_FALSE(pool_.writing(2u));  // no port of device 1
    EXPECT_TRUE(written.isEmpty());

    ASSERT_TRUE(test::pumpUntil(
        [&] {
            pty_.drain(65536);
            return pty_.bytes.size() >= expected.size() && !port_->writing();
        },
        20000));
    EXPECT_EQ(pty_.bytes.size(), expected.size());
    EXPECT_TRUE(pty_.bytes == expected) << "bytes out of order or changed";
    EXPECT_TRUE(test::pumpUntil([&] { return !written.isEmpty(); }, 5000));
    EXPECT_TRUE(failed.isEmpty());
}

TEST_F(ComPortWriteTest, PurgeKeepsQueuedFramesWhole) {
    // A purge before the next frame drops received bytes; frames written before it still
    // leave whole.
    ASSERT_TRUE(port_->write(bigFrame('p', 150000)));
    port_->purge(false);
    ASSERT_TRUE(port_->write("<next>"));
    ASSERT_TRUE(test::pumpUntil(
        [&] {
            pty_.drain(65536);
            return !port_->writing() && pty_.bytes.endsWith("<next>");
        },
        20000));
    EXPECT_EQ(pty_.bytes, bigFrame('p', 150000) + "<next>");
}

TEST_F(ComPortWriteTest, ALineTakenAwayMidWriteIsReported) {
    struct Case {
        const char* what;
        bool closePort;  // the console closes its port, else the far side goes
    };
    for (const Case& c : {Case{"far side gone", false}, Case{"port closed", true}}) {
        SCOPED_TRACE(c.what);
        HeldPty pty;
        ASSERT_TRUE(pty.ok());
        ComPortPool pool(steadyClock());
        SerialLineSettings s;
        s.portName = pty.path();
        ASSERT_TRUE(pool.addComPort(3, s));
        QSignalSpy failed(&pool, &ComPortPool::writeFailed);
        QSignalSpy lost(&pool, &ComPortPool::portLost);
        ASSERT_TRUE(pool.ports().first()->write(bigFrame('x', 400000)));
        pty.drain(1000);  // some left, most still queued
        ASSERT_TRUE(pool.writing(1u << 3));
        if (c.closePort)
            pool.closeAll();
        else
            pty.closeFar();
        ASSERT_TRUE(test::pumpUntil([&] { return !failed.isEmpty(); }, 10000));
        EXPECT_EQ(failed.first().at(0).toString(), pty.path());
        EXPECT_FALSE(failed.first().at(1).toString().isEmpty());
        test::pumpUntil([] { return false; }, 200);
        EXPECT_EQ(failed.size(), 1);  // told once, not on every wake-up of a dead line
        if (!c.closePort) {
            // The port told it went away; the next write tries to open it again, is refused
            // while the line stays away, and adds no word to the loss told once.
            EXPECT_EQ(lost.size(), 1);
            EXPECT_FALSE(pool.ports().first()->write("<again>"));
            EXPECT_EQ(failed.size(), 1);
            EXPECT_EQ(lost.size(), 1);
        } else {
            EXPECT_TRUE(lost.isEmpty());  // closed by the console: nothing went away
        }
    }
}

TEST_F(ComPortWriteTest, BytesTheLineDoesNotTakeInTimeAreReported) {
    // Nobody reads the far side: the queued bytes make no progress and the port says so
    // after their wire time and a margin (here the speed is high, so the wait is short).
    port_->setBaudRate(921600);
    QSignalSpy failed(&pool_, &ComPortPool::writeFailed);
    ASSERT_TRUE(port_->write(bigFrame('s', 200000)));
    ASSERT_TRUE(test::pumpUntil([&] { return !failed.isEmpty(); }, 30000));
    EXPECT_TRUE(failed.first().at(1).toString().contains(u"not written"));
}

TEST_F(ComPortWriteTest, AClosedPortRefusesAtOnceAndSaysSo) {
    ComObject lone(QStringLiteral("/nonexistent/tty"), steadyClock());
    QSignalSpy failed(&lone, &ComObject::writeFailed);
    EXPECT_FALSE(lone.write("<x>"));
    EXPECT_FALSE(lone.writing());
    EXPECT_EQ(failed.size(), 1);  // said, not silent
}

}  // namespace
}  // namespace vx
