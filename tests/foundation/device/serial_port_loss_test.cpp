// The controller on a serial port (a pseudo-terminal behind a fixed path) that goes away and
// comes back on the same path: the loss is told once, what cannot be sent meanwhile ends as
// dropped at once (never sent late), and the next frame after the port's return opens it
// again and reaches the controller.

#include "controller_emulator/controller_emulator.h"
#include "controller_emulator/state_preset.h"
#include "foundation/device/com_port_pool.h"
#include "foundation/device/device_magr.h"
#include "foundation/device/link_settings.h"
#include "foundation/lang/resource_texts.h"
#include "testsupport/event_wait.h"
#include "testsupport/recording_magr.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

using namespace vx;
using vx::test::pumpUntil;

namespace {

// The debug log's lines about serial ports, while a test collects them.
QStringList* portLogLines = nullptr;

void collectPortLog(QtMsgType, const QMessageLogContext&, const QString& message) {
    if (portLogLines && message.contains(QStringLiteral("[Com]")))
        portLogLines->append(message);
}

struct PortLogCapture {
    QStringList lines;
    QtMessageHandler previous;
    PortLogCapture() : previous(qInstallMessageHandler(collectPortLog)) { portLogLines = &lines; }
    ~PortLogCapture() {
        qInstallMessageHandler(previous);
        portLogLines = nullptr;
    }
};

class SerialPortLoss : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        path = dir.filePath(QStringLiteral("ttyController"));
        plugIn();
        auto settings = std::make_shared<StaticLinkSettings>();
        settings->ctl.netSelect = false;
        settings->ctl.comSelect = true;
        settings->ctl.comName = path;
        settings->ctl.comBaund = 115200;
        magr = vx::test::makeRecordingMagr(settings, results);
        QString message;
        ASSERT_TRUE(magr->openComPorts(&message)) << message.toStdString();
    }

    // A controller on a new pseudo-terminal, reached through the same path.
    void plugIn() {
        emulator = std::make_unique<emu::ControllerEmulator>(emu::defaultState());
        emu::EmulatorOptions o;
        o.pty = true;
        QString error;
        ASSERT_TRUE(emulator->start(o, &error)) << error.toStdString();
        QFile::remove(path);
        ASSERT_TRUE(QFile::link(emulator->ptyPath(), path));
    }

    // The line goes with its path (the pseudo-terminal's number may soon serve another): the
    // port finds out when it next writes.
    void unplug() {
        emulator->stop();
        QFile::remove(path);
    }

    // Queues the frame and waits for its result. The reply time is generous: a frame the
    // controller should confirm must not time out on a busy machine.
    QueuedFrameResult exchange(const QByteArray& frame) {
        const size_t before = results.size();
        EXPECT_EQ(magr->queueCommand(frame, 5000), 0);
        EXPECT_TRUE(pumpUntil([&] { return results.size() > before; }, 30000));
        return results.size() > before ? results.back() : QueuedFrameResult{};
    }

    QTemporaryDir dir;
    QString path;
    std::unique_ptr<emu::ControllerEmulator> emulator;
    std::unique_ptr<DeviceMagr> magr;
    std::vector<QueuedFrameResult> results;
};

TEST_F(SerialPortLoss, ALostPortIsToldOnceDropsWhatCannotGoAndOpensAgainOnItsNextUse) {
    EXPECT_EQ(exchange("<open,1,1,0,0,0,10,10>").outcome, FrameOutcome::Confirmed);

    QSignalSpy told(magr.get(), &DeviceMagr::serialPortLost);
    PortLogCapture log;
    unplug();

    // While the port is away each frame ends as dropped, none is held to go later; once the
    // loss is known a frame is not even written.
    for (const QByteArray frame : {"<open,2,1,0,0,0,10,10>", "<clra,1>", "<open,4,1,0,0,0,10,10>"}) {
        const QueuedFrameResult r = exchange(frame);
        EXPECT_EQ(r.frame, frame);
        EXPECT_EQ(r.outcome, FrameOutcome::Dropped);
    }
    EXPECT_EQ(results.back().sends, 0);
    EXPECT_FALSE(magr->isBusy());
    ASSERT_EQ(told.count(), 1);  // the loss is told once, and logged once
    EXPECT_EQ(told.at(0).at(0).toString(), resText("SComInvalid").arg(path));
    EXPECT_EQ(log.lines.filter(QStringLiteral("went away")).size(), 1)
        << log.lines.join(u'\n').toStdString();
    EXPECT_TRUE(log.lines.filter(QStringLiteral("not open")).isEmpty())
        << log.lines.join(u'\n').toStdString();

    plugIn();
    EXPECT_EQ(exchange("<open,3,1,0,0,0,10,10>").outcome, FrameOutcome::Confirmed);
    // Only the frame sent after the return reached the controller: nothing stale came late.
    EXPECT_EQ(emulator->receivedFrames(), QList<QByteArray>{"open,3,1,0,0,0,10,10"});
    EXPECT_EQ(told.count(), 1);
}

}  // namespace
