// The console's device manager against the emulator: queued commands, reads on its worker,
// resends, refusals and unsolicited reports over UDP, TCP and the serial line.

#include "emulator_links.h"

#include "foundation/device/device_magr.h"
#include "foundation/device/link_settings.h"
#include "testsupport/device_drain.h"
#include "testsupport/event_wait.h"
#include "testsupport/recording_magr.h"

#include <gtest/gtest.h>
#include <QTest>

namespace vx::emu::test {
namespace {

// Gives each test an emulator of its own and settings that point at it. The device manager is not
// made in SetUp, so a test can still switch the link to TCP or serial before calling makeMagr.
class DeviceMagrInterop : public ::testing::Test {
protected:
    void SetUp() override {
        run = std::make_unique<RunningEmulator>(testState());
        ASSERT_TRUE(run->started) << run->error.toStdString();
        settings->ctl.netIP = QStringLiteral("127.0.0.1");
        settings->ctl.localPort = 0;
        settings->ctl.remotePort = emu().udpPort();
        settings->ctl.forwardPort = emu().forwardPort();
    }

    void makeMagr() { magr = ::vx::test::makeRecordingMagr(settings, results); }

    void connectUdp() {
        makeMagr();
        ASSERT_TRUE(magr->connectNet(0, emu().udpPort(), emu().forwardPort(),
                                     QStringLiteral("127.0.0.1"), false));
    }

    // Runs the event loop until at least n queued frames have ended, whatever their outcome;
    // callers check the outcomes themselves. False means that kWaitMs passed first.
    bool waitResults(size_t n) {
        return QTest::qWaitFor([&] { return results.size() >= n; }, kWaitMs);
    }

    // A read as every read command makes it, on the device manager's worker.
    QByteArray workerRead(const QByteArray& frame, const QByteArray& keyword) {
        // Every way this can fail gives a different value, so a failed comparison tells where the
        // read stopped: "busy" when the channel was not obtained, empty when the frame was not
        // sent, and "(no end)" when the worker call gave no value.
        return ::vx::test::onDeviceWorker(*magr,
                                          [frame, keyword](ControllerChannel& ch) -> QByteArray {
                                              if (!ch.beginExclusive(false, 2000))
                                                  return "busy";
                                              QByteArray reply;
                                              if (ch.sendToController(frame))
                                                  reply = ch.waitReplyOf(keyword, 1000);
                                              // Reached whether or not the send worked, so a
                                              // failed read still gives the channel back. The busy
                                              // return above skips it because nothing was obtained
                                              // there.
                                              ch.endExclusive();
                                              return reply;
                                          })
            .value_or("(no end)");
    }

    ControllerEmulator& emu() { return *run->emulator; }

    std::unique_ptr<RunningEmulator> run;
    std::shared_ptr<StaticLinkSettings> settings = std::make_shared<StaticLinkSettings>();
    std::unique_ptr<DeviceMagr> magr;
    std::vector<QueuedFrameResult> results;
};

TEST_F(DeviceMagrInterop, QueuedWindowCommandsAreConfirmedAndShowOnTheWall) {
    connectUdp();
    magr->queueCommand("<PRSW>", 2000);
    magr->queueCommand("<open,3,5,0,0,0,1920,1080>", 2000);
    magr->queueCommand("<move,3,5,0,10,10,970,550>", 2000);
    magr->queueCommand("<ENSW>", 10000);
    // One result is expected for each of the four queued frames, the opening and closing ones
    // included.
    ASSERT_TRUE(waitResults(4));
    for (const QueuedFrameResult& r : results)
        EXPECT_EQ(r.outcome, FrameOutcome::Confirmed) << r.frame.toStdString();
    // The move has to change the window opened before it: still one window, now at 10, 10 with
    // size values 970 and 550 in place of 1920 and 1080.
    ASSERT_EQ(emu().state().walls[0].windows.size(), 1u);
    EXPECT_EQ(emu().state().walls[0].windows[0].rect, Rect(10, 10, 970, 550));
}

TEST_F(DeviceMagrInterop, ReadsOnTheWorkerCollectTheDataLines) {
    connectUdp();
    // The three reads cover the three kinds of reply: a data line, an error and a bare OK.
    EXPECT_EQ(workerRead("<REID>", "REID"), QByteArray("REID,12,34,56,78"));
    EXPECT_EQ(workerRead("<rcng>", "rcng"), QByteArray("ERR"));
    EXPECT_EQ(workerRead("<rbp0>", "rbp0"), QByteArray("OK"));
    magr->queueCommand("<open,1,1,0,0,0,10,10>", 2000);
    magr->queueCommand("<open,2,2,0,0,0,20,20>", 2000);
    // Both windows must be open before the read below, or its reply could lack one of them.
    ASSERT_TRUE(waitResults(2));
    // The reply holds one CALL record per window, joined by a comma into a single byte array.
    EXPECT_EQ(workerRead("<CALL,0>", "CALL"),
              QByteArray("CALL,1,1,0,0,10,10,0,CALL,2,2,0,0,20,20,0"));
}

TEST_F(DeviceMagrInterop, LostFrameIsResentAndCountedByTheEmulator) {
    connectUdp();
    // Only the first open frame goes unanswered, so the resend gets through.
    emu().faults().setFor(QStringLiteral("open"), FaultRule::silent(1));
    magr->queueCommand("<open,1,1,0,0,0,10,10>", 200);
    ASSERT_TRUE(waitResults(1));
    EXPECT_EQ(results[0].outcome, FrameOutcome::Confirmed);
    EXPECT_EQ(results[0].sends, 2);
    // The emulator also counts the frame it left unanswered: one silent plus one answered makes 2,
    // the same as the sends counted by the manager.
    EXPECT_EQ(emu().frameCount("open"), 2);
}

TEST_F(DeviceMagrInterop, NeverAnsweredFrameTimesOutAfterThreeSends) {
    connectUdp();
    // Without a count the rule stays in force, so no resend is answered either.
    emu().faults().setFor(QStringLiteral("shut"), FaultRule::silent());
    // The short wait of 100 keeps the test quick, since it has to run out for each of the three
    // sends.
    magr->queueCommand("<shut,1>", 100);
    ASSERT_TRUE(waitResults(1));
    EXPECT_EQ(results[0].outcome, FrameOutcome::TimedOut);
    EXPECT_EQ(emu().frameCount("shut"), 3);
}

TEST_F(DeviceMagrInterop, RefusedFrameCompletes) {
    connectUdp();
    magr->queueCommand("<move,9,1,0,0,0,10,10>", 2000);  // no window 9
    ASSERT_TRUE(waitResults(1));
    // A refusal is a final answer with an outcome of its own, distinct from a timeout.
    EXPECT_EQ(results[0].outcome, FrameOutcome::Refused);
}

TEST_F(DeviceMagrInterop, SignalStatesAndCardReportsReachTheEvents) {
    connectUdp();
    // The data line reports the states; the closing line then reports "no states".
    std::vector<std::pair<int, QByteArray>> reports;
    // Connected before the command is queued, so that neither report is missed.
    QObject::connect(magr.get(), &DeviceMagr::inputStatus,
                     [&](int c, const QByteArray& s) { reports.emplace_back(c, s); });
    emu().state().setSignal(2, 1, false);
    magr->queueCommand("<RIS2,0>", 2000);
    ASSERT_TRUE(waitResults(1));
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0].first, emu().state().signalVersion);
    // The signal switched off above shows as the only zero bit: 0xFF less 0x20 is 0xDF.
    EXPECT_EQ(reports[0].second, QByteArray::fromHex("DF"));  // 11 01 11 11
    EXPECT_EQ(reports[1], std::make_pair(0, QByteArray()));

    std::optional<CardInfo> card;
    QObject::connect(magr.get(), &DeviceMagr::cardInfoReceived,
                     [&](const CardInfo& info) { card = info; });
    // No command is queued for this line, so the event can only come from the manager handling a
    // report it did not ask for.
    emu().sendUnsolicited(QStringLiteral("RCN4,1,2,3,4,5"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return card.has_value(); }, kWaitMs));
    EXPECT_EQ(card->value1, 1);
    // Of the numbers 1 to 5 sent, the first arrives as value1 and the last two as the list.
    EXPECT_EQ(card->values, (QList<int>{4, 5}));
}

TEST_F(DeviceMagrInterop, TcpLinkWithItsForwardConnection) {
    // The settings are changed before makeMagr, which hands them to the manager.
    settings->ctl.netUsetcp = true;
    settings->ctl.remotePort = emu().tcpPort();
    makeMagr();
    ASSERT_TRUE(magr->connectNet(0, emu().tcpPort(), emu().forwardPort(),
                                 QStringLiteral("127.0.0.1"), true));
    std::optional<bool> alive;
    magr->probeLinkLater([&alive](bool a) { alive = a; });
    // The probe answers through its callback, so the event loop has to run until a value is there;
    // the value itself is checked afterwards.
    ASSERT_TRUE(::vx::test::pumpUntil([&] { return alive.has_value(); }, 10000));
    EXPECT_TRUE(*alive);
    magr->queueCommand("<open,1,1,0,0,0,10,10>", 2000);
    magr->queueCommand("<sall>", 2000);
    ASSERT_TRUE(waitResults(2));
    EXPECT_EQ(results[1].outcome, FrameOutcome::Confirmed);
    // The keyword is given in lower case as in the command, while the expected data line starts
    // with capitals.
    EXPECT_EQ(workerRead("<rcn5>", "rcn5"), QByteArray("RCN5,1,33,34,36,37"));
}

TEST_F(DeviceMagrInterop, SerialLinkOnThePseudoTerminal) {
    // Network is switched off and serial on, so this test opens the port with openComPorts and
    // never calls connectNet.
    settings->ctl.netSelect = false;
    settings->ctl.comSelect = true;
    settings->ctl.comName = emu().ptyPath();
    makeMagr();
    QString message;
    ASSERT_TRUE(magr->openComPorts(&message)) << message.toStdString();
    magr->queueCommand("<open,1,1,0,0,0,10,10>", 2000);
    ASSERT_TRUE(waitResults(1));
    EXPECT_EQ(results[0].outcome, FrameOutcome::Confirmed);
    // Checks the emulator's own state too, so the frame must have taken effect there and not
    // merely been confirmed.
    EXPECT_EQ(emu().state().walls[0].windows.size(), 1u);
    EXPECT_EQ(workerRead("<rdvs>", "rdvs"), QByteArray("RDVS,1"));
}

}  // namespace
}  // namespace vx::emu::test
