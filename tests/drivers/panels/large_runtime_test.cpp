/*
 * Runs a LargeRuntime against a small wall with no hardware behind it. A test sets the shared
 * config, builds the runtime through makeRuntime() and calls it; the bytes it would send arrive in
 * the fixture's hooks, which record them and answer as the test has arranged. Commands finish
 * through a callback, so runToEnd() or pumpUntil() keeps the event loop going before results are
 * compared. Most checks pair what was sent with the state kept for each cell, since a cell's
 * record may change only when its command really went out. Rect takes column before row, while
 * readCellInfo() takes row before column.
 */
#include "drivers/panels/large_runtime.h"
#include "drivers/panels/cell_merger.h"
#include "drivers/panels/large_scr_registry.h"
#include "foundation/delphi/date_time.h"

#include "panel_fixture.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

using namespace vx;
using test::hex;
using test::pumpUntil;
using test::runToEnd;

namespace {

// A protocol that writes what it was asked into the command: 'O'/'C', the rect and the
// whole-wall flag. Its class-level answers come from the globals below.
LargeScrCaps gRecorderCaps = kCapCell | kCapAll;
// In seconds. It is a global because the runtime creates the protocol by name and a test never
// holds the instance; SetUp() resets it and the capabilities so that one test's values do not
// reach the next.
int gRecorderMinOff = 0;

class RecorderScr : public BaseLargeScr {
public:
    QString className() const override { return QStringLiteral("TRecorder_LargeScr"); }
    int getCmdDelay() const override { return 0; }
    int getMinOffSeconds() const override { return gRecorderMinOff; }
    LargeScrCaps getOpenCloseCaps() const override { return gRecorderCaps; }
    LargeChannelArray getChannels() const override {
        return {LargeChannel::lcVGA, LargeChannel::lcDVI};
    }
    QByteArray getOpenCmd(const Rect& r, bool all, int, int&) override { return text('O', r, all); }
    QByteArray getCloseCmd(const Rect& r, bool all, int, int&) override {
        return text('C', r, all);
    }
    // Row 1, column 2 sent to channel 30 with region 2,1,2,1 and the flag set gives "S1.2>30
    // 2,1,2,1*". The position is row first, the region column first.
    QByteArray getChannelCmd(int row, int col, const Rect& region, std::uint8_t channel, bool flag,
                             int, int&) override {
        return QStringLiteral("S%1.%2>%3 %4,%5,%6,%7%8")
            .arg(row)
            .arg(col)
            .arg(channel)
            .arg(region.left)
            .arg(region.top)
            .arg(region.right)
            .arg(region.bottom)
            .arg(flag ? "*" : "")
            .toLatin1();
    }

private:
    static QByteArray text(char op, const Rect& r, bool all) {
        // A whole-wall command drops the rectangle, so "O*" looks the same whatever area was asked
        // for.
        if (all)
            return QByteArray(1, op) + "*";
        return QStringLiteral("%1%2,%3,%4,%5")
            .arg(op)
            .arg(r.left)
            .arg(r.top)
            .arg(r.right)
            .arg(r.bottom)
            .toLatin1();
    }
};

// The value is never needed; initialising it registers the class before the tests run. Tests then
// select it with the factory name "Recorder", without the prefix and suffix of the registered
// name.
const bool gRegistered = [] {
    registerLargeScrClass(QStringLiteral("TRecorder_LargeScr"),
                          [] { return std::make_unique<RecorderScr>(); });
    return true;
}();

// The hooks given to the runtime capture the fixture, so a runtime must not outlive its test; each
// one is held in a local of the test body.
class RuntimeTest : public test::PanelTest {
protected:
    void SetUp() override {
        test::PanelTest::SetUp();
        // Short reply waits keep the tests quick.
        root.write(QStringLiteral("Config/Config2.ini"), "[Option]\r\nDelay=300\r\n");
        gRecorderCaps = kCapCell | kCapAll;
        gRecorderMinOff = 0;
        // Not owned here. It is the object the runtime works from, so a change made after the
        // runtime is built still takes effect, as the controller channel test relies on.
        cfg = getLargeConfig(0, 0);
        cfg->connMode = ConnMode::cmCtrl;
        // Takes the gap between commands from the config instead of the protocol, and 0 removes
        // it. Tests about timing set one of these two fields again before building the runtime.
        cfg->useCmdDelay = true;
        cfg->cmdDelay = 0;
        cfg->allowOpenClose = true;
        cfg->allowOpenCloseCell = true;
        // Time stands still unless a test moves it, so the open and close times recorded can be
        // compared exactly.
        clock = QDateTime(QDate(2026, 3, 2), QTime(9, 0));
        since.start();
    }

    // A 2 x 2 main wall of group 0 on the controller link, whose sends are recorded.
    std::unique_ptr<LargeRuntime> makeRuntime(const QString& factory, int rows = 2, int cols = 2) {
        cfg->factory = factory;
        LargeRuntime::Options o;
        o.now = [this] { return clock; };
        o.deviceSend = [this](const QByteArray& bytes, ComType port) {
            sent << QString::fromLatin1(bytes);
            sentAt << since.elapsed();
            sentPorts << port;
            // Looked up at each send. The bytes were recorded above either way, so the list counts
            // attempts and not successes.
            return deviceUp;
        };
        // Each read gets the same answer until the test changes it; unset by default, which stands
        // for a device that says nothing.
        o.deviceRead = [this](ComType) -> std::optional<QByteArray> { return deviceAnswer; };
        o.statusFolder = statusDir.path();
        o.openFile = [this](const QString& f) { opened << f; };
        o.relayBasePort = 0;
        auto rt = std::make_unique<LargeRuntime>(0, 0, o);
        rt->setRows(rows);
        rt->setCols(cols);
        rt->updateProtocol();
        rt->updateConnection();
        return rt;
    }

    LargeConfig* cfg = nullptr;
    QDateTime clock;
    QElapsedTimer since;
    QStringList sent;
    QList<qint64> sentAt;
    QList<ComType> sentPorts;
    bool deviceUp = true;
    std::optional<QByteArray> deviceAnswer;
    QTemporaryDir statusDir;
    QStringList opened;
};

TEST_F(RuntimeTest, PowerSequencingFollowsCapabilitiesAndOrder) {
    struct Case {
        const char* name;
        LargeScrCaps caps;
        OpenCloseType type;
        bool allowWhole;
        QStringList expected;
    };
    // Single cells go row by row with the column running fastest, so "O2,1,2,1" is the second
    // command. A row is "O1,1,2,1" and a column "O1,1,1,2". Capabilities outrank the type asked
    // for: octAll without the whole-wall bit falls back to four cells, and octStep on a protocol
    // that has only that bit still sends "O*".
    const Case cases[] = {
        {"whole wall by default", kCapCell | kCapAll, OpenCloseType::octDefault, true, {"O*"}},
        {"cells when whole wall not allowed",
         kCapCell | kCapAll,
         OpenCloseType::octDefault,
         false,
         {"O1,1,1,1", "O2,1,2,1", "O1,2,1,2", "O2,2,2,2"}},
        {"by rows",
         kCapCell | kCapRegion,
         OpenCloseType::octStepRow,
         true,
         {"O1,1,2,1", "O1,2,2,2"}},
        {"by columns",
         kCapCell | kCapRegion,
         OpenCloseType::octStepCol,
         true,
         {"O1,1,1,2", "O2,1,2,2"}},
        {"cell by cell without whole-wall bit",
         kCapCell,
         OpenCloseType::octAll,
         true,
         {"O1,1,1,1", "O2,1,2,1", "O1,2,1,2", "O2,2,2,2"}},
        {"whole-wall only protocol", kCapAll, OpenCloseType::octStep, true, {"O*"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gRecorderCaps = c.caps;
        cfg->openCloseType = c.type;
        sent.clear();
        auto rt = makeRuntime(QStringLiteral("Recorder"));
        const CellCommandResult r = runToEnd(
            [&](CellCommandDone d) { return rt->openScreen(Rect(1, 1, 2, 2), c.allowWhole, d); });
        EXPECT_TRUE(r.ok);
        EXPECT_EQ(sent, c.expected);
        EXPECT_EQ(sentPorts.last(), ComType::ctLargeScr);
        // However the wall was switched, by one command or by four, each cell it covers has to be
        // recorded as on.
        for (int row = 1; row <= 2; ++row)
            for (int col = 1; col <= 2; ++col)
                EXPECT_TRUE(rt->readCellInfo(row, col).isOn) << row << "." << col;
        EXPECT_FALSE(rt->isBusy());
    }
}

TEST_F(RuntimeTest, MinimumOffTimeSkipsCoolingCells) {
    gRecorderCaps = kCapCell;
    gRecorderMinOff = 60;
    auto rt = makeRuntime(QStringLiteral("Recorder"));
    rt->setMinOffTimeCheck(true);
    ASSERT_TRUE(
        runToEnd([&](CellCommandDone d) { return rt->closeScreen(Rect(1, 1, 2, 2), true, d); }).ok);
    // The close time is what the minimum is measured from; cell 2,2 is the last of the four to be
    // closed.
    EXPECT_DOUBLE_EQ(rt->readCellInfo(2, 2).closeTime, toDelphiDateTime(clock));

    // 30 of the 60 seconds have passed, so all four cells are refused before anything is sent.
    clock = clock.addSecs(30);
    sent.clear();
    CellCommandResult r =
        runToEnd([&](CellCommandDone d) { return rt->openScreen(Rect(1, 1, 2, 2), true, d); });
    EXPECT_FALSE(r.ok);
    // Ids count from 1 along the rows, so on this wall row 2, column 1 is 3. Refused cells are
    // listed as failed and not as unanswered, because no command was tried.
    EXPECT_EQ(r.failedIds, QStringLiteral("1,2,3,4"));
    EXPECT_TRUE(r.unansweredIds.isEmpty());
    EXPECT_TRUE(sent.isEmpty());
    EXPECT_FALSE(rt->readCellInfo(1, 1).isOn);

    // With the check off the same 30 seconds are no obstacle. This leaves cell 1 on for the last
    // step.
    rt->setMinOffTimeCheck(false);
    r = runToEnd([&](CellCommandDone d) { return rt->openScreen(Rect(1, 1, 1, 1), true, d); });
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(sent, QStringList{"O1,1,1,1"});

    rt->setMinOffTimeCheck(true);
    // 30 + 31 = 61 seconds since the close, just past the 60 required.
    clock = clock.addSecs(31);
    sent.clear();
    r = runToEnd([&](CellCommandDone d) { return rt->openScreen(Rect(1, 1, 2, 2), true, d); });
    EXPECT_TRUE(r.ok) << r.failedIds.toStdString();
    // Four and not three: cell 1 is already on, yet it is sent its command again.
    EXPECT_EQ(sent.size(), 4);
}

TEST_F(RuntimeTest, FailedSendIsReportedAndNotRecorded) {
    gRecorderCaps = kCapCell;
    auto rt = makeRuntime(QStringLiteral("Recorder"));
    // The hook now reports failure for each send, so neither of the two cells may be recorded as
    // on.
    deviceUp = false;
    const CellCommandResult r =
        runToEnd([&](CellCommandDone d) { return rt->openScreen(Rect(1, 1, 2, 1), true, d); });
    EXPECT_FALSE(r.ok);
    // The panels were not reached: not listed as off or cooling down.
    EXPECT_EQ(r.unansweredIds, QStringLiteral("1,2"));
    EXPECT_TRUE(r.failedIds.isEmpty());
    EXPECT_FALSE(rt->readCellInfo(1, 1).isOn);
    EXPECT_FALSE(rt->isBusy());
}

TEST_F(RuntimeTest, ToggleFramesLeaveTheCellStateAlone) {
    auto rt = makeRuntime(QStringLiteral("WP"));
    LargeCellInfo before = rt->readCellInfo(1, 1);
    // Starting from on, with a made-up open time, lets the checks below notice either a switch to
    // off or a fresh time stamp.
    before.isOn = true;
    before.openTime = 100.0;
    rt->writeCellInfo(1, 1, before);

    // The one key flips the panel; which way it went is not known, so nothing is recorded.
    ASSERT_TRUE(runToEnd([&](CellCommandDone d) {
                    return rt->closeScreen(Rect(1, 1, 2, 1), false, d);
                }).ok);
    // One key press for each of the two cells: the commands do go out, and only the record is left
    // as it was.
    EXPECT_EQ(sent.size(), 2);
    EXPECT_TRUE(rt->readCellInfo(1, 1).isOn);
    EXPECT_DOUBLE_EQ(rt->readCellInfo(1, 1).openTime, 100.0);
    EXPECT_DOUBLE_EQ(rt->readCellInfo(1, 1).closeTime, 0.0);
    ASSERT_TRUE(
        runToEnd([&](CellCommandDone d) { return rt->openScreen(Rect(1, 1, 2, 1), false, d); }).ok);
    // The opposite direction: this cell was never marked on, and a successful open does not mark
    // it either.
    EXPECT_FALSE(rt->readCellInfo(1, 2).isOn);
}

TEST_F(RuntimeTest, CustomWallSendsConfiguredLinesOnce) {
    // A leading # marks a line as text, which is sent without the mark. The blank line is skipped,
    // and the last one is read as hex and becomes two bytes.
    cfg->setCmdOpen({QStringLiteral("#WALL ON"), QStringLiteral("  "), QStringLiteral("AA 55")});
    auto rt = makeRuntime(QStringLiteral("Custom"));
    LargeCellInfo before = rt->readCellInfo(2, 1);
    // A channel and a region that opening must not touch. The checks after the command show that
    // only the power state and its time were rewritten.
    before.channel = 24;
    before.r = Rect(1, 1, 2, 2);
    rt->writeCellInfo(2, 1, before);

    const CellCommandResult r =
        runToEnd([&](CellCommandDone d) { return rt->openScreen(Rect(1, 1, 2, 2), true, d); });
    EXPECT_TRUE(r.ok);
    // Four cells are covered, but the configured lines go out as one set for the whole wall.
    EXPECT_EQ(sent, (QStringList{"WALL ON", QString::fromLatin1("\xAA\x55")}));
    const LargeCellInfo after = rt->readCellInfo(2, 1);
    EXPECT_TRUE(after.isOn);
    EXPECT_DOUBLE_EQ(after.openTime, toDelphiDateTime(clock));
    EXPECT_EQ(after.channel, 24);
    EXPECT_EQ(after.r.right, 2);

    // Cell by cell the custom wall has nothing to send: reported, not recorded.
    sent.clear();
    const CellCommandResult cells =
        runToEnd([&](CellCommandDone d) { return rt->closeScreen(Rect(1, 1, 2, 1), false, d); });
    EXPECT_FALSE(cells.ok);
    EXPECT_EQ(cells.unansweredIds, QStringLiteral("1,2"));
    EXPECT_TRUE(sent.isEmpty());
    EXPECT_TRUE(rt->readCellInfo(1, 1).isOn);
}

TEST_F(RuntimeTest, RegionTilingIsOneCommandAndRecordedInEveryCell) {
    cfg->channels = {LargeChannel::lcHDMI, LargeChannel::lcVGA};
    // Only HDMI may be shown as one picture over several cells. VGA is left out, so the same
    // request for it further down is split into four commands.
    cfg->channelMerges = {LargeChannel::lcHDMI};
    auto rt = makeRuntime(QStringLiteral("OrvaskLCD"));
    const auto hdmi = static_cast<int>(LargeChannel::lcHDMI);
    const auto vga = static_cast<int>(LargeChannel::lcVGA);

    EXPECT_TRUE(runToEnd([&](CellCommandDone d) {
                    return rt->switchChannel(Rect(1, 1, 2, 2), hdmi, true, d);
                }).ok);
    EXPECT_EQ(sent, QStringList{QString::fromLatin1("\xF5\x8F\x11\x22\x30\x0F\xBE")});
    for (int row = 1; row <= 2; ++row)
        for (int col = 1; col <= 2; ++col) {
            // Each cell keeps the full region and not its own square, which is what allows the
            // picture to be restored later as one.
            const LargeCellInfo info = rt->readCellInfo(row, col);
            EXPECT_EQ(info.channel, hdmi);
            EXPECT_TRUE(sameRect(info.r, Rect(1, 1, 2, 2)));
        }

    sent.clear();
    EXPECT_TRUE(runToEnd([&](CellCommandDone d) {
                    return rt->switchChannel(Rect(1, 1, 2, 2), vga, true, d);
                }).ok);
    EXPECT_EQ(sent.size(), 4);
    // Row 2, column 1 now holds a region of just itself: left and right 1, top and bottom 2. The
    // merged region from before must not linger.
    const LargeCellInfo one = rt->readCellInfo(2, 1);
    EXPECT_EQ(one.channel, vga);
    EXPECT_EQ(one.r.left, 1);
    EXPECT_EQ(one.r.top, 2);
    EXPECT_EQ(one.r.right, 1);
    EXPECT_EQ(one.r.bottom, 2);
}

TEST_F(RuntimeTest, ControllerChannelNoneLeavesPanelsAlone) {
    cfg->channels = {LargeChannel::lcVGA, LargeChannel::lcDVI};
    cfg->ctrlChannel = QStringLiteral("lcNone");
    auto rt = makeRuntime(QStringLiteral("Recorder"));
    // Set beforehand so that the check after enterCtrlMode() shows the mode being cleared even
    // though no command is sent.
    rt->setChannelMode(true);

    rt->enterCtrlMode();
    EXPECT_TRUE(sent.isEmpty());
    EXPECT_FALSE(rt->isChannelMode());
    EXPECT_FALSE(rt->isBusy());

    rt->enterChannelMode();
    EXPECT_TRUE(sent.isEmpty());
    // With lcNone configured, entering channel mode does not turn the mode on either.
    EXPECT_FALSE(rt->isChannelMode());
    EXPECT_FALSE(rt->isBusy());

    // Changed on the living runtime: the next call reads the new value and switches all four
    // cells. The gap is 0, so the commands have gone out by the time the call returns.
    cfg->ctrlChannel = QStringLiteral("lcDVI");
    rt->enterCtrlMode();
    EXPECT_EQ(sent.size(), 4);
    // Row 1, column 1 comes first, and the recorder prints lcDVI as 30.
    EXPECT_TRUE(sent[0].startsWith(QStringLiteral("S1.1>30 ")));
}

TEST_F(RuntimeTest, ChannelModeRestoresStoredRegionsThroughTheMerger) {
    cfg->channels = {LargeChannel::lcHDMI, LargeChannel::lcDVI};
    cfg->channelMerges = {LargeChannel::lcHDMI};
    auto rt = makeRuntime(QStringLiteral("OrvaskLCD"));
    for (int row = 1; row <= 2; ++row)
        for (int col = 1; col <= 2; ++col) {
            LargeCellInfo info = rt->readCellInfo(row, col);
            info.channel = static_cast<std::uint8_t>(LargeChannel::lcHDMI);
            info.r = Rect(1, 1, 2, 2);
            rt->writeCellInfo(row, col, info);
        }
    // Cell 2,2 leaves the HDMI picture for a channel of its own, while the other three still name
    // the full region 1,1,2,2.
    LargeCellInfo own = rt->readCellInfo(2, 2);
    own.channel = static_cast<std::uint8_t>(LargeChannel::lcDVI);
    own.r = Rect(2, 2, 2, 2);
    rt->writeCellInfo(2, 2, own);

    rt->enterChannelMode();
    // The region goes first, over all four cells, and the single cell after it. The other way
    // round, the HDMI picture would cover cell 2,2 again. The third and fourth bytes follow the
    // corners: 11 and 22 for the region, 22 and 22 for the cell.
    EXPECT_EQ(sent, (QStringList{QString::fromLatin1("\xF5\x8F\x11\x22\x30\x0F\xBE"),
                                 QString::fromLatin1("\xF5\x8F\x22\x22\x30\x0E\xBE")}));
    EXPECT_TRUE(rt->isChannelMode());
}

TEST_F(RuntimeTest, LampRegionCommandListsCellsThatAreOff) {
    cfg->allowChangeLamp = true;
    auto rt = makeRuntime(QStringLiteral("OrvaskORB1100"));
    for (int col = 1; col <= 2; ++col) {
        LargeCellInfo info = rt->readCellInfo(1, col);
        // Only the first cell is on; the second one, id 2, is the one expected in the failed list.
        info.isOn = col == 1;
        info.lampId = kLampA;
        rt->writeCellInfo(1, col, info);
    }
    const CellCommandResult r = runToEnd(
        [&](CellCommandDone d) { return rt->switchLamp(Rect(1, 1, 2, 1), kLampB, false, d); });
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.failedIds, QStringLiteral("2"));
    EXPECT_TRUE(r.unansweredIds.isEmpty());
    // One frame is sent for the area even though one of its cells is off. That cell is reported as
    // failed and keeps its old lamp in the record, while the cell that is on gets the new one.
    EXPECT_EQ(sent, QStringList{QString::fromLatin1("\xD5\x11\x21\x81\x02\x33")});
    EXPECT_EQ(rt->readCellInfo(1, 1).lampId, kLampB);
    EXPECT_EQ(rt->readCellInfo(1, 2).lampId, kLampA);
}

TEST_F(RuntimeTest, CellStateSurvivesARestart) {
    {
        // Destroyed at the end of the block, so what the second runtime knows cannot come from
        // this object and has to be read back from storage.
        auto rt = makeRuntime(QStringLiteral("Korvane"));
        ASSERT_TRUE(runToEnd([&](CellCommandDone d) {
                        return rt->openScreen(Rect(2, 1, 2, 1), false, d);
                    }).ok);
        rt->setChannelMode(true);
    }
    auto again = makeRuntime(QStringLiteral("Korvane"));
    // The rectangle 2,1,2,1 above is column 2 of row 1, hence row 1, column 2 here.
    EXPECT_TRUE(again->readCellInfo(1, 2).isOn);
    EXPECT_FALSE(again->readCellInfo(1, 1).isOn);
    EXPECT_TRUE(again->isChannelMode());
    EXPECT_TRUE(QFile::exists(getDeviceConfigPath() + QStringLiteral("/ScrData.ldt")));
}

TEST_F(RuntimeTest, CommandGapSpacesSendsWithoutHoldingTheCaller) {
    cfg->useCmdDelay = false;  // the protocol's 200 ms
    auto rt = makeRuntime(QStringLiteral("Korvane"));
    // Taken just after the runtime was built, so the first gap is already running. The limits
    // below are 190 and not 200 to allow for timer rounding.
    const qint64 made = since.elapsed();
    // True means that the command was accepted into the queue; nothing has been sent yet.
    EXPECT_TRUE(rt->sendCmd(Rect(1, 1, 1, 1), false, "x"));
    EXPECT_TRUE(rt->sendCmd(Rect(1, 1, 1, 1), false, "y"));
    // An empty command sends nothing but still costs its gap.
    EXPECT_TRUE(rt->sendCmd(Rect(1, 1, 1, 1), false, {}));
    // The calls only queued: the first gap, counted from the runtime's start, runs on.
    EXPECT_TRUE(sent.isEmpty());
    EXPECT_FALSE(rt->isIdle());
    ASSERT_TRUE(pumpUntil([&] { return rt->isIdle(); }, 30000));
    const qint64 idleAt = since.elapsed();
    EXPECT_EQ(sent, (QStringList{"x", "y"}));
    ASSERT_EQ(sentAt.size(), 2);
    EXPECT_GE(sentAt[0] - made, 190);
    EXPECT_GE(sentAt[1] - sentAt[0], 190);
    // With gaps of 200 ms, x goes out at about 200, y at about 400 and the queue is idle at about
    // 600. The last stretch belongs to the empty command.
    EXPECT_GE(idleAt - sentAt[1], 190);
}

TEST_F(RuntimeTest, TheGapNeverRunsOtherHandlersInsideTheCall) {
    // A gap long enough for the timer to fire during it if sendCmd() waited by running the event
    // loop.
    cfg->cmdDelay = 100;
    auto rt = makeRuntime(QStringLiteral("Korvane"));
    // A timer of the window's thread must not fire while a call into the runtime runs.
    test::TicksInsideCalls timer;
    timer.inside([&] {
        rt->sendCmd(Rect(1, 1, 1, 1), false, "x");
        rt->sendCmd(Rect(1, 1, 1, 1), false, "y");
    });
    ASSERT_TRUE(pumpUntil([&] { return sent.size() == 2; }, 30000));
    // Shows that the timer was alive at all; without this, a count of zero inside the calls would
    // prove nothing.
    EXPECT_GT(timer.ticks, 0);
    EXPECT_EQ(timer.insideCalls, 0);
}

TEST_F(RuntimeTest, DevicePortsPerWallAndGroup) {
    // The first number picks the wall within a group, the second the group. Group numbers start at
    // 0 while the port names count from 1, so group 1 uses ctLargeScr2.
    const struct {
        int kind, group;
        ComType port;
    } cases[] = {
        {0, 0, ComType::ctLargeScr},  {1, 0, ComType::ctLargeLeft}, {4, 2, ComType::ctLargeBottom},
        {0, 1, ComType::ctLargeScr2}, {0, 3, ComType::ctLargeScr4},
    };
    for (const auto& c : cases) {
        LargeRuntime::Options o;
        o.relayBasePort = 0;
        LargeRuntime rt(c.kind, c.group, o);
        EXPECT_EQ(rt.devicePort(), c.port) << c.kind << "/" << c.group;
        // Of these cases, only wall 0 of group 0 has a relay port, and it is not zero even though
        // the base port given is 0.
        EXPECT_EQ(rt.relayPort() != 0, c.kind == 0 && c.group == 0);
    }
}

TEST_F(RuntimeTest, StatusReadoutWritesAndReplacesLines) {
    auto rt = makeRuntime(QStringLiteral("OrvaskDLP2"));
    deviceAnswer = QByteArray::fromHex("020151010103");
    rt->debugCells(Rect(1, 1, 2, 1));
    // A readout waits for each answer without holding the caller, the pointer showing it.
    EXPECT_TRUE(rt->isBusy());
    // Fatal on purpose, since the next line dereferences the pointer.
    ASSERT_TRUE(QApplication::overrideCursor());
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::WaitCursor);
    ASSERT_TRUE(pumpUntil([&] { return !rt->isBusy(); }));
    EXPECT_FALSE(QApplication::overrideCursor());
    ASSERT_EQ(sent.size(), 2);
    // The two requests differ only in the second byte, which follows the cell's id: 01, then 02.
    EXPECT_EQ(hex(sent[0].toLatin1()), "02 01 51 01 01 00 00 03");
    EXPECT_EQ(hex(sent[1].toLatin1()), "02 02 51 01 01 00 00 03");
    const QString file = statusDir.filePath(QStringLiteral("Screen_Data.txt"));
    EXPECT_EQ(opened.value(0), file);
    // A different answer for cell 1, so that a replaced line can be told from one left over.
    deviceAnswer = QByteArray::fromHex("0201AA03");
    rt->logCells(Rect(1, 1, 1, 1));
    rt->debugCells(Rect(1, 1, 1, 1));  // refused: the readout before it runs
    ASSERT_TRUE(pumpUntil([&] { return !rt->isBusy(); }));
    rt->debugCells(Rect(1, 1, 1, 1));
    ASSERT_TRUE(pumpUntil([&] { return !rt->isBusy(); }));
    // Two sends from the first readout, one from logCells() and one from the debugCells() call
    // made when idle. The refused call adds none.
    EXPECT_EQ(sent.size(), 4);
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // debugCells() writes S lines and logCells() R lines. The second readout of cell 1 replaces
    // its S line in place, so cell 2 keeps its older answer and the R line, though written before
    // that, stays last.
    EXPECT_EQ(f.readAll(), QByteArray("S[1](1-1): 02 01 AA 03\r\n"
                                      "S[2](1-2): 02 01 51 01 01 03\r\n"
                                      "R[1](1-1): 02 01 AA 03\r\n"));
    // A wall that goes while busy gives the pointer back.
    rt->debugCells(Rect(1, 1, 1, 1));
    ASSERT_TRUE(rt->isBusy());
    // Destroys the runtime in the middle of a readout. The override cursor belongs to the whole
    // application, so it would stay a wait cursor if the runtime did not restore it as it goes.
    rt.reset();
    EXPECT_FALSE(QApplication::overrideCursor());
}

}  // namespace
