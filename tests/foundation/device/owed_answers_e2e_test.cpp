// Every answer of the controller settles the command it answers, on UDP, TCP and a serial
// line, against the controller emulator stopped and going on as a program under kill -STOP
// does (what arrives waits unread, then is all read in order and answered at once): window
// commands of the send queue and reads of the wall's windows, answered in time, late, late
// inside the next read, as a backlog at once after a stop, never (lost on the way), or by a
// controller killed and started again. After the controller is back, a read of the wall lists the windows the
// controller holds, never an earlier answer's, and a command is confirmed by its own answer.

#include "foundation/device/emulator_link_fixture.h"
#include "foundation/device/scene_commands.h"

#include <QStringList>

#include <optional>

using namespace vx;
using vx::test::DeviceWorkerRun;
using vx::test::pumpUntil;
using vx::test::Via;

namespace {

constexpr int kQueueWaitMs = 300;

struct WallRead {
    int result = -1;
    QStringList lines;
};

auto wallRead() {
    return [](ControllerChannel& ch) {
        WallRead r;
        r.result = SceneCommands(ch).readSceneFromDevice2(0, 0, r.lines);
        return r;
    };
}

class ControllerOwedAnswers : public test::EmulatorLinkTest {
protected:
    void stop() { emulator->core().setStopped(true); }
    void resume() { emulator->core().setStopped(false); }

    // Queues a frame and waits for its outcome.
    FrameOutcome command(const QByteArray& frame) {
        const size_t before = results.size();
        magr->queueCommand(frame, kQueueWaitMs);
        EXPECT_TRUE(pumpUntil([&] { return results.size() > before; }, 20000));
        return results.size() > before ? results.back().outcome : FrameOutcome::Dropped;
    }
    WallRead read() { return test::onDeviceWorker(*magr, wallRead()).value_or(WallRead{}); }
    // A read asked while the controller is stopped, which goes on `afterMs` later and answers
    // everything it holds at once.
    WallRead readAcrossTheReturn(int afterMs) {
        DeviceWorkerRun next(*magr, wallRead());
        pumpUntil([] { return false; }, afterMs);
        resume();
        return next.wait().value_or(WallRead{});
    }

    // "id:left,top,right,bottom" of each window a read listed, as the controller lists them.
    static QStringList placesRead(const WallRead& r) {
        QStringList out;
        for (const QString& line : r.lines) {
            const QStringList f = line.split(u',');
            if (f.size() >= 7 && f[1] != QStringLiteral("OK"))
                out << f[1] + u':' + QStringList(f.mid(3, 4)).join(u',');
        }
        return out;
    }
    // The same of what the controller holds now.
    QStringList placesHeld() {
        QStringList out;
        for (const emu::Window& w : state().walls[0].windows)
            out << QStringLiteral("%1:%2,%3,%4,%5")
                       .arg(w.id)
                       .arg(w.rect.left)
                       .arg(w.rect.top)
                       .arg(w.rect.right)
                       .arg(w.rect.bottom);
        return out;
    }
    // The controller killed and started again on the same ports, holding what it held; the
    // console sets its link up again.
    void restartController() {
        emu::ControllerState held = state();
        const quint16 udp = emulator->udpPort();
        const quint16 tcp = emulator->tcpPort();
        const quint16 forward = emulator->forwardPort();
        emulator.reset();
        emulator = std::make_unique<emu::ControllerEmulator>(std::move(held));
        emu::EmulatorOptions o;
        o.udpPort = udp;
        o.tcpPort = tcp;
        o.forwardPort = forward;
        o.pty = GetParam() == Via::Serial;
        QString error;
        ASSERT_TRUE(emulator->start(o, &error)) << error.toStdString();
        if (GetParam() == Via::Serial) {
            settings->ctl.comName = emulator->ptyPath();
            QString message;
            ASSERT_TRUE(magr->openComPorts(&message)) << message.toStdString();
        } else {
            ASSERT_TRUE(magr->connectNet(0, settings->ctl.remotePort, forward,
                                         QStringLiteral("127.0.0.1"), GetParam() == Via::Tcp));
        }
    }
    int owed() const { return magr->controllerAnswers().answersOwed(); }
};

enum class When { InTime, Late, LateInsideNextRead, BacklogAfterStop, Never, Restarted };

TEST_P(ControllerOwedAnswers, EveryAnswerSettlesItsOwnCommand) {
    const char* const names[] = {"answered in time", "answered late",
                                 "answered late inside the next read",
                                 "a backlog answered at once after a stop", "never answered",
                                 "killed and started again"};
    // Written once over a TCP connection that stands, three times elsewhere.
    const int sends = GetParam() == Via::Tcp ? 1 : 3;
    for (const When when : {When::InTime, When::Late, When::LateInsideNextRead,
                            When::BacklogAfterStop, When::Never, When::Restarted}) {
        SCOPED_TRACE(names[int(when)]);
        startWith(emu::defaultState());
        ASSERT_EQ(command("<open,1,1,0,0,0,960,540>"), FrameOutcome::Confirmed);
        const QStringList before = placesHeld();
        switch (when) {
            case When::InTime: {
                EXPECT_EQ(command("<move,1,1,0,960,540,1920,1080>"), FrameOutcome::Confirmed);
                break;
            }
            case When::Late: {
                stop();
                EXPECT_EQ(command("<move,1,1,0,960,540,1920,1080>"), FrameOutcome::TimedOut);
                EXPECT_EQ(read().result, -1);
                EXPECT_EQ(owed(), sends + 1);
                resume();
                // The late answers settle what they answer, and nothing else.
                EXPECT_TRUE(pumpUntil([&] { return owed() == 0; }, 10000)) << owed();
                break;
            }
            case When::LateInsideNextRead: {
                stop();
                EXPECT_EQ(read().result, -1);
                EXPECT_EQ(command("<move,1,1,0,960,540,1920,1080>"), FrameOutcome::TimedOut);
                // A read asked while the controller is still stopped gets its own answer once
                // it goes on: the earlier read's (the window at its old place) comes first.
                const WallRead r = readAcrossTheReturn(300);
                EXPECT_EQ(r.result, 0);
                EXPECT_EQ(placesRead(r), placesHeld());
                EXPECT_NE(placesRead(r), before);
                break;
            }
            case When::BacklogAfterStop: {
                stop();
                EXPECT_EQ(command("<move,1,1,0,960,540,1920,1080>"), FrameOutcome::TimedOut);
                EXPECT_EQ(read().result, -1);
                EXPECT_EQ(command("<open,9,2,0,0,540,960,1080>"), FrameOutcome::TimedOut);
                EXPECT_EQ(read().result, -1);
                // The controller goes on and answers everything at once while the next read is
                // already asked for; then a new command.
                const WallRead r = readAcrossTheReturn(100);
                EXPECT_EQ(r.result, 0);
                EXPECT_EQ(placesRead(r), placesHeld());
                const int opens = emulator->frameCount(QStringLiteral("open"));
                EXPECT_EQ(command("<open,7,3,0,960,0,1920,540>"), FrameOutcome::Confirmed);
                EXPECT_EQ(emulator->frameCount(QStringLiteral("open")), opens + 1);
                break;
            }
            case When::Never: {
                emulator->faults().setFor(QStringLiteral("CAL2"), emu::FaultRule::answerLost(1));
                EXPECT_EQ(command("<move,1,1,0,960,540,1920,1080>"), FrameOutcome::Confirmed);
                EXPECT_EQ(read().result, -1);
                // The lost answer costs no other read: the next read's reply, the one answer
                // after it, is that read's own.
                EXPECT_EQ(owed(), 1);
                break;
            }
            case When::Restarted: {
                stop();
                EXPECT_EQ(command("<move,1,1,0,960,540,1920,1080>"), FrameOutcome::TimedOut);
                EXPECT_EQ(read().result, -1);
                // The stopped controller is killed: what it owed never comes.
                restartController();
                EXPECT_EQ(owed(), 0);
                break;
            }
        }
        // However it went, a read now lists what the controller holds, and a command is
        // confirmed by its own answer.
        const WallRead now = read();
        EXPECT_EQ(now.result, 0);
        EXPECT_EQ(placesRead(now), placesHeld());
        const int shuts = emulator->frameCount(QStringLiteral("shut"));
        EXPECT_EQ(command("<shut,1>"), FrameOutcome::Confirmed);
        EXPECT_EQ(emulator->frameCount(QStringLiteral("shut")), shuts + 1);
        EXPECT_EQ(state().walls[0].findWindow(1), nullptr);
    }
}

INSTANTIATE_TEST_SUITE_P(Links, ControllerOwedAnswers,
                         ::testing::Values(Via::Udp, Via::Tcp, Via::Serial), test::viaName);

}  // namespace
