// The connection and the read-backs read the controller in sequences on the device manager's
// worker: the window's thread never waits for the controller (no blocking exchange runs on
// it, and a timer on it keeps ticking while a silent controller is read), the results are
// applied as the controller gave them, the busy counter is held from the start to the end,
// a connection asked for while one runs comes after it, never alongside, and a connection
// ended mid-read runs nothing more.

#include "connection_fixture.h"

#include "main/connection/window_readback.h"
#include "testsupport/emulator_windows.h"

#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <functional>

using namespace vx;
using namespace vx::test;

namespace {

// A timer on the window's thread. While `running` holds it counts its ticks, the deepest
// event loop level they ran at, and whether the busy counter was held at each.
class Ticker {
public:
    Ticker(std::function<bool()> running, std::function<bool()> busy)
        : running_(std::move(running)), busy_(std::move(busy)) {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            if (!running_())
                return;
            ++ticks;
            deepest = std::max(deepest, QThread::currentThread()->loopLevel());
            busyAtEveryTick = busyAtEveryTick && busy_();
        });
        timer_.start(10);
    }
    int ticks = 0;
    int deepest = 0;
    bool busyAtEveryTick = true;

private:
    std::function<bool()> running_;
    std::function<bool()> busy_;
    QTimer timer_;
};

enum class Op { Connect, Reconnect, ReadWalls, ApplyWallConfig, ReadLogo };

struct OpCase {
    const char* name;
    Op op;
};

const OpCase kOps[] = {{"Connect", Op::Connect},
                       {"Reconnect", Op::Reconnect},
                       {"ReadWallsBack", Op::ReadWalls},
                       {"ApplyWallConfig", Op::ApplyWallConfig},
                       {"ReadLogoState", Op::ReadLogo}};

class ConnectJobs : public ConnectionTest, public ::testing::WithParamInterface<OpCase> {
protected:
    // A controller of generation 3 with two windows and a 3 x 2 wall, logo on.
    emu::ControllerState controller() {
        emu::ControllerState s = emu::defaultState();
        s.reportedKind = 2;
        s.logoEnabled = true;
        s.walls[0].combination.scrLine = 3;
        s.walls[0].combination.scrColumn = 2;
        s.walls[0].windows = {window(3, 2, {0, 0, 960, 540}),
                              window(1, 4, {100, 200, 1100, 900})};
        return s;
    }

    bool needsConnection(Op op) const { return op != Op::Connect && op != Op::Reconnect; }

    // Starts the operation; `ended` turns true when it finished (or ended unfinished).
    void start(Op op) {
        ended = std::make_shared<bool>(false);
        auto flag = ended;
        switch (op) {
        case Op::Connect:
            connection->connectDevice(true, [flag] { *flag = true; });
            break;
        case Op::Reconnect:
            connection->reconnectDevice([flag] { *flag = true; });
            break;
        case Op::ReadWalls:
            WindowReadback(*connection).readWallsFromDevice([this, flag](bool all) {
                wallsRead = all;
                *flag = true;
            });
            break;
        case Op::ApplyWallConfig:
            connection->applyDeviceConfig([flag](bool) { *flag = true; });
            break;
        case Op::ReadLogo:
            connection->readLogoState([flag] { *flag = true; });
            break;
        }
    }

    bool finished() const { return (*ended || !connection->connecting()) && host->busy == 0; }

    std::shared_ptr<bool> ended = std::make_shared<bool>(false);
    std::optional<bool> wallsRead;
};

TEST_P(ConnectJobs, AnsweringControllerIsReadWithoutTheWindowWaiting) {
    const Op op = GetParam().op;
    startEmulator(controller());
    if (needsConnection(op)) {
        connectAndWait(true);
        host->logoChecked = false;
        state().walls[0].combination.scrLine = 4;  // the wall grew since
    }
    const int waitsBefore = magr->ownerThreadWaits();

    start(op);
    // The busy counter is held from the start; nothing was applied yet.
    EXPECT_GT(host->busy, 0);
    EXPECT_FALSE(*ended);
    ASSERT_TRUE(QTest::qWaitFor([this] { return *ended && host->busy == 0; }, 60000));

    EXPECT_EQ(magr->ownerThreadWaits(), waitsBefore) << "the window's thread waited";
    EXPECT_FALSE(connection->connecting());
    switch (op) {
    case Op::Connect:
    case Op::Reconnect:
        EXPECT_EQ(info().deviceKind, 3);
        EXPECT_EQ(info().cardCount, int(state().cards.size()));
        EXPECT_EQ(currentDeviceId(), QStringLiteral("12-34-56-78"));
        EXPECT_EQ(host->status[StatusPanel::DeviceId], QStringLiteral("ID: 12-34-56-78"));
        EXPECT_TRUE(host->logoChecked);
        EXPECT_EQ(canvas(0).colCount(), 3);
        EXPECT_EQ(canvas(0).rowCount(), 2);
        EXPECT_EQ(host->wallsRead, op == Op::Reconnect);
        EXPECT_EQ(host->count(QStringLiteral("readWallsFromDevice")), op == Op::Reconnect);
        break;
    case Op::ReadWalls:
        EXPECT_EQ(wallsRead, std::optional<bool>(true));
        ASSERT_EQ(canvas(0).getWndCount(), 2);
        EXPECT_EQ(canvas(0).getWnd(0)->wndId, 3);
        EXPECT_EQ(canvas(0).getWnd(1)->wndRect, Rect(100, 200, 1100, 900));
        break;
    case Op::ApplyWallConfig:
        EXPECT_EQ(canvas(0).colCount(), 4);
        EXPECT_EQ(canvas(0).rowCount(), 2);
        break;
    case Op::ReadLogo:
        EXPECT_TRUE(host->logoChecked);
        break;
    }
}

TEST_P(ConnectJobs, SilentControllerLeavesTheWindowTicking) {
    const Op op = GetParam().op;
    options.supportDemo = true;  // no answer: the operator chooses demo mode
    startEmulator(controller());
    if (needsConnection(op)) {
        connectAndWait(true);
        canvas(0).clearWnds();
        host->logoChecked = false;
    }
    emulator->faults().setGlobal(emu::FaultRule::silent());
    promptsService->answers = {PromptButton::Cancel};
    const int waitsBefore = magr->ownerThreadWaits();
    const int framesBefore = emulator->totalFrames();
    const int ownLevel = QThread::currentThread()->loopLevel();
    Ticker ticker([this] { return !finished(); }, [this] { return host->busy > 0; });

    start(op);
    ASSERT_TRUE(QTest::qWaitFor([&] { return emulator->totalFrames() > framesBefore; }, 10000))
        << "nothing was asked of the controller";
    ASSERT_TRUE(QTest::qWaitFor([this] { return finished(); }, 120000));
    // While the controller stayed silent the window's timer ticked at the window's own
    // level, the busy counter held.
    EXPECT_GE(ticker.ticks, 5);
    EXPECT_LE(ticker.deepest, ownLevel) << "a local loop ran inside a handler";
    EXPECT_TRUE(ticker.busyAtEveryTick);
    EXPECT_EQ(magr->ownerThreadWaits(), waitsBefore) << "the window's thread waited";
    switch (op) {
    case Op::Connect:
    case Op::Reconnect:
        EXPECT_EQ(promptsService->asked.size(), 1u);
        EXPECT_TRUE(magr->offlineMode());
        EXPECT_TRUE(magr->demoChosen());
        EXPECT_FALSE(host->wallsRead);
        EXPECT_EQ(host->count(QStringLiteral("readWallsFromDevice")), 0);
        break;
    case Op::ReadWalls:
        EXPECT_EQ(wallsRead, std::optional<bool>(false));
        EXPECT_EQ(canvas(0).getWndCount(), 0);
        break;
    case Op::ApplyWallConfig:
        EXPECT_EQ(canvas(0).colCount(), 3);  // as stored from the last answer
        break;
    case Op::ReadLogo:
        EXPECT_FALSE(host->logoChecked);
        break;
    }
}

INSTANTIATE_TEST_SUITE_P(Reads, ConnectJobs, ::testing::ValuesIn(kOps),
                         [](const ::testing::TestParamInfo<OpCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(ConnectionTest, ConnectionAskedWhileOneRunsComesAfterIt) {
    options.supportInputStatus = false;  // no queued status frame after a connection
    startEmulator(emu::defaultState());
    QSignalSpy connections(connection.get(), &ControllerConnection::connected);
    int firstDone = 0;
    int secondDone = 0;
    connection->connectDevice(true, [&] { ++firstDone; });
    connection->connectDevice(false, [&] { ++secondDone; });
    connection->connectDevice(false, [&] { ++secondDone; });  // joins the waiting one
    EXPECT_TRUE(connection->connecting());
    EXPECT_EQ(host->busy, 1);

    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return connections.count() == 2 && !connection->connecting() && host->busy == 0; },
        60000));
    QTest::qWait(50);
    EXPECT_EQ(connections.count(), 2);
    EXPECT_EQ(firstDone, 1);
    EXPECT_EQ(secondDone, 2);
    // The second connection's frames all come after the first's: the same list twice.
    const QList<QByteArray> frames = emulator->receivedFrames();
    ASSERT_EQ(frames.size() % 2, 0) << frames.join(' ').toStdString();
    EXPECT_EQ(frames.mid(0, frames.size() / 2), frames.mid(frames.size() / 2));
    EXPECT_EQ(host->count(QStringLiteral("connectionFinished")), 2);
}

TEST_F(ConnectionTest, ConnectionFramesComeInTheirOrder) {
    emu::ControllerState s = emu::defaultState();
    s.reportedKind = 2;
    s.groups = true;
    s.wallCount = 2;
    startEmulator(s);

    connectAndWait(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return emulator->frameCount(QStringLiteral("RIS2")) == 1; },
                                30000));
    // The card list and the id, the groups, the base maps, the LED wall probe, each group's
    // combination with the rotation after the first, the version, the logo switch and the
    // channel logos, the output map probe, the input port counts, the first statuses.
    const QList<QByteArray> expected{"rcn5",    "REID", "rcng", "RBML",     "ryx1,1",
                                     "rcn2,1",  "rrot", "rcn2,2", "rdvs",   "rlog",
                                     "rpis,1,0", "rotc,1", "RIS1", "RIS2,0"};
    EXPECT_EQ(emulator->receivedFrames(), expected)
        << emulator->receivedFrames().join(' ').toStdString();
}

TEST_F(ConnectionTest, ConnectionEndedMidReadRunsNothingMore) {
    startEmulator(emu::defaultState());
    emulator->faults().setGlobal(emu::FaultRule::silent());
    const int waitsBefore = magr->ownerThreadWaits();
    QSignalSpy connections(connection.get(), &ControllerConnection::connected);
    bool then = false;
    connection->connectDevice(true, [&then] { then = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return emulator->totalFrames() > 0; }, 10000));
    EXPECT_EQ(host->busy, 1);

    connection.reset();
    // The busy counter went back with the connection; nothing of it runs afterwards.
    EXPECT_EQ(host->busy, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return magr->pendingWaits() == 0 && !magr->exclusive(); },
                                30000));
    QTest::qWait(100);
    EXPECT_FALSE(then);
    EXPECT_EQ(connections.count(), 0);
    EXPECT_TRUE(host->steps.isEmpty()) << host->steps.join(u'|').toStdString();
    EXPECT_TRUE(promptsService->asked.empty());
    EXPECT_EQ(host->busy, 0);
    EXPECT_EQ(magr->ownerThreadWaits(), waitsBefore);
}

}  // namespace
