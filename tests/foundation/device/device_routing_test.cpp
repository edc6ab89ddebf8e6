// How the device manager reaches each device: the controller on a serial port (a
// pseudo-terminal here), shared serial ports, the hot-standby copy, devices on their own UDP
// and TCP links, the controller over TCP with its forward port, and the broadcast.

#include "foundation/device/com_port_pool.h"
#include "foundation/device/device_magr.h"
#include "foundation/device/device_net_links.h"
#include "foundation/device/frame_assembler.h"
#include "foundation/device/loopback_peers.h"
#include "foundation/device/manual_clock.h"
#include "foundation/monitor/monitor_data_list.h"
#include "testsupport/device_drain.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QThread>
#include <QTimer>
#include <QUdpSocket>

using namespace vx;
using vx::test::waitFor;

namespace {

// The controller on the serial port of a pseudo-terminal.
std::shared_ptr<StaticLinkSettings> serialControllerLink(const test::PtyPeer& pty, int baud) {
    auto settings = std::make_shared<StaticLinkSettings>();
    // Controller frames take the serial route with netSelect off and comSelect on; the tests below
    // that want the controller on the network set netSelect instead.
    settings->ctl.netSelect = false;
    settings->ctl.comSelect = true;
    settings->ctl.comName = pty.devicePath();
    settings->ctl.comBaund = baud;
    return settings;
}

// The settings are shared, not handed over: a test that keeps its own pointer can change a field
// later, as the hot-standby and long-connection tests do, and the manager goes by the new value at
// its next frame.
std::unique_ptr<DeviceMagr> makeMagr(std::shared_ptr<StaticLinkSettings> settings,
                                     const MonotonicClock* clock = nullptr,
                                     ControllerNetLink::Options net = {}) {
    DeviceMagr::Options o;
    o.settings = std::move(settings);
    // Zero instead of a fixed number keeps these managers off any particular port; a test that has
    // to reach the shared device socket asks udpLocalPort() for it.
    o.deviceSocketBasePort = 0;
    o.clock = clock;
    o.net = std::move(net);
    auto magr = std::make_unique<DeviceMagr>(std::move(o));
    magr->setActive(true);
    return magr;
}

// One reply of a device, read as the console reads it (a queued exchange), waited for here.
std::optional<QByteArray> readReplyNow(DeviceMagr& magr, int timeoutMs, ComType device) {
    // The outer optional tells whether the callback has run, the inner one whether the device
    // answered. With a single level, "no answer" could not be told from "still waiting" and the
    // wait below would always run to its end on silence.
    std::optional<std::optional<QByteArray>> reply;
    magr.readReplyLater(timeoutMs, false, device,
                        [&reply](std::optional<QByteArray> r) { reply = std::move(r); });
    waitFor([&] { return reply.has_value(); });
    // A callback that did not come within waitFor's own limit is returned as an empty reply too,
    // so callers see one kind of "nothing".
    return reply.value_or(std::nullopt);
}

// Takes the link, sends the frame and waits for the reply word, on the device manager's
// worker as the command families' reads run.
QByteArray keywordReplyOnWorker(DeviceMagr& magr, const QByteArray& frame, const QByteArray& word) {
    // Frame and word are captured by value because the lambda runs on the worker, not in this
    // scope.
    return test::onDeviceWorker(magr,
                                [frame, word](ControllerChannel& ch) -> QByteArray {
                                    // The session lives until the lambda returns, so the send and
                                    // the wait for its reply happen under one hold of the link.
                                    ExclusiveSession session(ch, false, 1000);
                                    // Each way to fail returns its own text, none of which can
                                    // equal an expected reply, so a failed comparison names the
                                    // step that went wrong.
                                    if (!session)
                                        return "(link not taken)";
                                    if (!ch.sendToController(frame))
                                        return "(not sent)";
                                    return ch.waitReplyOf(word, 2000);
                                })
        .value_or("(no end)");
}

// Opens a serial controller at 115200 baud on a pseudo-terminal whose default script confirms
// frames; tests replace the script when they need other answers. Members are destroyed in reverse
// order, so the manager goes before the terminal it has open, and the order of declaration must
// stay.
struct SerialControllerFixture : ::testing::Test {
    std::shared_ptr<StaticLinkSettings> settings;
    test::PtyPeer pty;
    std::unique_ptr<DeviceMagr> magr;

    void SetUp() override {
        // A failed ASSERT here keeps the test body from running, so the tests may use the manager
        // without checking the port again.
        ASSERT_TRUE(pty.isOpen());
        settings = serialControllerLink(pty, 115200);
        magr = makeMagr(settings);
        QString message;
        ASSERT_TRUE(magr->openComPorts(&message)) << message.toStdString();
    }
};

TEST_F(SerialControllerFixture, QueuedFramesAreConfirmedOverTheSerialPort) {
    std::vector<QueuedFrameResult> results;
    // Connected before anything is queued, so that no result can be missed.
    QObject::connect(magr.get(), &DeviceMagr::frameFinished,
                     [&](const QueuedFrameResult& r) { results.push_back(r); });
    magr->queueCommand("<open,1,2,0,0,0,100,100>", 1000);
    magr->queueCommand("<ENSW>", 1000);
    ASSERT_TRUE(waitFor([&] { return results.size() == 2; }));
    // The peer's received list holds one entry per frame in order of arrival, while its bytes
    // member, used further down, is the plain stream for data without angle brackets.
    EXPECT_EQ(pty.received, (QByteArrayList{"<open,1,2,0,0,0,100,100>", "<ENSW>"}));
    EXPECT_EQ(results[0].outcome, FrameOutcome::Confirmed);
    EXPECT_EQ(results[1].outcome, FrameOutcome::Confirmed);
    EXPECT_EQ(magr->lastTarget(), QStringLiteral("COM"));
    EXPECT_EQ(magr->controllerLinkName(), QStringLiteral("COM"));
}

// The pause a slow serial link needs after a frame is kept by holding the queue, never by
// putting the window's thread to sleep.
TEST(SerialPorts, APauseAfterAFrameHoldsTheQueueInsteadOfTheThread) {
    test::PtyPeer pty(nullptr);
    ASSERT_TRUE(pty.isOpen());
    // 600 baud gives the longest pause in the table of TheSlowestOpenedRateSetsThePause, 100 ms,
    // which makes a slept pause easy to measure.
    auto settings = serialControllerLink(pty, 600);
    // The pause is counted on this clock, which moves only when the test advances it; real time
    // spent below does not end a pause.
    test::ManualClock clock;
    auto magr = makeMagr(settings, &clock);
    ASSERT_TRUE(magr->openComPorts(nullptr));
    ASSERT_EQ(magr->sendPause(), 100);

    // Thirty pauses of 100 ms slept would take three seconds; far less than half of that
    // passes even on a busy machine when none is slept.
    constexpr int kFrames = 30;
    QElapsedTimer took;
    took.start();
    // Direct sends are not held back by the pause: all thirty return 0 although the manual clock
    // never moves between them.
    for (int i = 0; i < kFrames; ++i)
        EXPECT_EQ(magr->sendToDevice("<RYX1>", ComType::ctCtrl), 0);
    EXPECT_LT(took.elapsed(), kFrames * 100 / 2);
    ASSERT_TRUE(waitFor([&] { return pty.received.size() == kFrames; }));

    // A queued frame waits for the pause after the last frame, on the link's clock.
    magr->queueCommand("<ENSW>", 1000);
    // Runs the event loop for 50 ms of real time, long enough for a frame released too early to
    // show up at the peer.
    waitFor([] { return false; }, 50);
    // The tick is driven by hand. The clock still stands where the last direct frame left it, so 0
    // of the 100 ms have passed and the count has to stay at 30.
    magr->queueTimer();
    EXPECT_EQ(pty.received.size(), kFrames);
    // Exactly the pause, not more: the frame must be free to go once the 100 ms are reached, and
    // the next tick sends it as number 31.
    clock.advance(100);
    magr->queueTimer();
    ASSERT_TRUE(waitFor([&] { return pty.received.size() == kFrames + 1; }));
    EXPECT_EQ(pty.received.last(), QByteArray("<ENSW>"));
}

TEST_F(SerialControllerFixture, BlockingReadsCollectFramesAcrossSerialChunks) {
    // The three pieces join to "<RCOR,1,255,0><RCOR,OK>". The middle one both closes the first
    // frame and opens the second, so a reader that treats a chunk as a frame fails here.
    pty.setScript([this](const QByteArray&) -> QByteArrayList {
        // The answer arrives in pieces well within the 200 ms character gap.
        pty.write("<RCOR,1,2");
        // The sleeps keep the pieces from merging into one read; at 30 ms each they stay far from
        // the gap that would break the frame.
        QThread::msleep(30);
        pty.write("55,0><RC");
        QThread::msleep(30);
        return {"OR,OK>"};
    });
    // The wait returns at the first frame with the word and gives its content without the
    // brackets; the "<RCOR,OK>" behind it does not replace it.
    EXPECT_EQ(keywordReplyOnWorker(*magr, "<RCOR,1>", "RCOR"), QByteArray("RCOR,1,255,0"));
}

TEST_F(SerialControllerFixture, AFrameBrokenByALongGapFailsTheRead) {
    // Without a script the peer stays silent, so the two halves below are all the reader gets.
    pty.setScript(nullptr);
    using Line = std::optional<QByteArray>;
    // The read runs on the worker while this thread goes on to write the answer. Three levels of
    // optional come back: whether the run ended, whether the frame was sent, and the line itself.
    test::DeviceWorkerRun read(*magr, [](ControllerChannel& ch) -> std::optional<Line> {
        ExclusiveSession session(ch, false, 1000);
        if (!session || !ch.sendToController("<REID>"))
            return std::nullopt;
        return ch.readControllerLine(1000);
    });
    // The first half is written only after the request has arrived, so it cannot come in before
    // the exchange has begun.
    ASSERT_TRUE(waitFor([&] { return !pty.received.isEmpty(); }));
    pty.write("<REID,1,");
    // 400 ms is past the 200 ms character gap but well inside the 1000 ms of the read, so it is
    // the gap and not the time-out that fails it, although the halves would join to a whole frame.
    QTimer::singleShot(400, &pty, [this] { pty.write("2,3,4>"); });
    const std::optional<std::optional<Line>> line = read.wait();
    // Checked apart from the line: a link not taken or a frame not sent would otherwise pass for
    // the expected empty read.
    ASSERT_TRUE(line.has_value() && line->has_value()) << "the frame was not sent";
    EXPECT_EQ(**line, std::nullopt);
}

// Noise on the serial line before the answer fails one read (the gap after it breaks the
// frame it might have begun), not the keyword wait around it: the wait reads on and takes the
// answer that follows.
TEST_F(SerialControllerFixture, NoiseBeforeTheAnswerDoesNotEndAKeywordWait) {
    pty.setScript([this](const QByteArray&) -> QByteArrayList {
        // The noise contains a "<", so the reader takes "<ise" for the start of a frame. Without
        // it the bytes could simply be skipped and the broken-frame path would not be reached.
        pty.write("\x13no<ise");
        // The answer follows after 400 ms, longer than the character gap, so the begun frame has
        // been given up by then and the answer is not glued onto it.
        QTimer::singleShot(400, &pty, [this] { pty.write("<RCOR,OK>"); });
        return {};
    });
    const QByteArray reply =
        test::onDeviceWorker(*magr, [](ControllerChannel& ch) -> QByteArray {
            // Limits of 30000 are far beyond the 400 ms delay, so only a wait that gives up on the
            // first failed read can miss the answer.
            ExclusiveSession session(ch, false, 30000);
            if (!session)
                return "(link not taken)";
            if (!ch.sendToController("<RCOR,1>"))
                return "(not sent)";
            return ch.waitReplyOf("RCOR", 30000);
        }).value_or("(no end)");
    // "<RCOR,OK>" comes back as plain "OK", whereas the data frame "<RCOR,1,255,0>" in the test
    // above keeps its keyword.
    EXPECT_EQ(reply, QByteArray("OK"));
}

// Bytes that keep coming on the serial line without ever closing a frame end a read at its
// own deadline, whatever the line's speed: the read is not held open for as long as the noise
// lasts. The read waited, so it ends with nothing but not as one that could not wait.
TEST(SerialPorts, NoiseThatNeverClosesAFrameEndsTheReadAtItsDeadline) {
    // Being constexpr, it can be used in the captureless lambda below.
    constexpr int kDeadlineMs = 1000;
    for (const int baud : {9600, 115200}) {
        SCOPED_TRACE(baud);
        test::PtyPeer pty(nullptr);
        ASSERT_TRUE(pty.isOpen());
        auto settings = serialControllerLink(pty, baud);
        // The read's deadline runs on this clock, so the loop decides how much time passes and a
        // slow machine does not stretch the result.
        test::ManualClock clock;
        auto magr = makeMagr(settings, &clock);
        ASSERT_TRUE(magr->openComPorts(nullptr));
        ComObject* port = magr->comPorts().ports().first();

        test::DeviceWorkerRun read(*magr,
                                   [](ControllerChannel& ch) { return ch.readLine(kDeadlineMs); });
        const qint64 start = clock.nowMs();
        // A chunk of noise every 100 ms of the link's clock, far longer than the deadline.
        for (int chunk = 0; chunk < 300 && !read.finished(); ++chunk) {
            // Each chunk opens a frame again and none closes one, so bytes keep coming but no line
            // can be completed.
            pty.write("<no frame ");
            // The clock moves on only once the port has stamped this chunk with the present time.
            // Advancing earlier would stamp it late and put a gap into the noise that the test
            // does not mean to have.
            ASSERT_TRUE(
                waitFor([&] { return port->lastReceiveMs() == clock.nowMs() || read.finished(); }));
            clock.advance(100);
            // Past the latest end the rule allows, the read is given time to see it before
            // the clock goes on.
            const bool pastEnd =
                clock.nowMs() - start >= kDeadlineMs + FrameAssembler::kDefaultStaleAfterMs;
            // Before the latest allowed end 20 ms of real time per step are enough, as the read is
            // expected to be open still. After it the read gets up to 10 s, so a busy machine does
            // not add further steps to the measured time.
            waitFor([&] { return read.finished(); }, pastEnd ? 10000 : 20);
        }
        ASSERT_TRUE(read.finished()) << "the read was still open after " << clock.nowMs() - start
                                     << " ms of noise";
        // The run has finished, so nothing is left to wait for and the value is there.
        const LineRead result = read.wait(0).value();
        EXPECT_FALSE(result.line.has_value());
        // An empty line alone does not tell a read that waited in vain from one that was not able
        // to wait; this flag does.
        EXPECT_FALSE(result.couldNotWait);
        // At most three more 100 ms steps after the deadline. The lower bound on the next line
        // catches a read that gives up early, for instance on the first piece of noise.
        EXPECT_LE(clock.nowMs() - start, kDeadlineMs + 300);
        EXPECT_GE(clock.nowMs() - start, kDeadlineMs);
    }
}

TEST(SerialPorts, DevicesOnOnePortNameShareItAndEachSetsItsBaudRate) {
    test::PtyPeer pty(nullptr);
    ASSERT_TRUE(pty.isOpen());
    auto settings = std::make_shared<StaticLinkSettings>();
    // With the controller on the network the two devices are the only users of the serial port.
    settings->ctl.netSelect = true;
    for (int d : {1, 3}) {
        settings->devices[d].valid = true;
        settings->devices[d].comSet.comType = link_kind::kSerial;
    }
    settings->devices[1].comSet.comName = pty.devicePath();
    settings->devices[1].comSet.comBaund = 9600;
    settings->devices[3].comSet.comName = pty.devicePath().toUpper();  // the same port, other case
    settings->devices[3].comSet.comBaund = 4800;
    auto magr = makeMagr(settings);
    ASSERT_TRUE(magr->openComPorts(nullptr));
    // One port for two names that differ only in case: names are compared without regard to it,
    // and opening the same device twice is avoided.
    ASSERT_EQ(magr->comPorts().ports().size(), 1);
    ComObject* port = magr->comPorts().ports().first();
    EXPECT_TRUE(port->usedBy(1) && port->usedBy(3));
    // Device 1 opened the port at 9600, which gives 10 ms; device 3's 4800 would give 20 by the
    // table further down.
    EXPECT_EQ(magr->sendPause(), 10);  // only the first opener counts for the slowest rate

    // The rate is switched for the device that sends, to 4800 here and back to 9600 for device 1
    // below, because the port keeps whatever the last sender set.
    EXPECT_EQ(magr->sendToDevice("\x01\x02", ComType(3)), 0);
    EXPECT_EQ(port->baudRate(), 4800);
    EXPECT_EQ(magr->sendToDevice("\x03", ComType(1)), 0);
    EXPECT_EQ(port->baudRate(), 9600);
    // Two bytes from device 3 and one from device 1, counted on the raw stream since they form no
    // bracketed frame.
    ASSERT_TRUE(waitFor([&] { return pty.bytes.size() == 3; }));
    EXPECT_EQ(pty.bytes, QByteArray("\x01\x02\x03"));
}

// Devices behind a serial controller, a matrix on its loop-out port and the power
// controller, go out on the controller's serial port and never to its network forward port.
TEST(SerialPorts, DevicesBehindASerialControllerGoOutOnTheControllersPort) {
    // Bound but never read during the cases: a datagram sent to the forward port by mistake would
    // stay queued here until the check at the end.
    QUdpSocket forward;
    ASSERT_TRUE(forward.bind(QHostAddress::LocalHost, 0));
    const struct {
        ComType device;
        QByteArray frame;
    } cases[] = {
        {ComType::ctMatrixDVI, "SW 1 2\r"},
        {ComType::ctTimeScheduler, "PWR ON"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(toIndex(c.device));
        test::PtyPeer pty(nullptr);
        auto settings = std::make_shared<StaticLinkSettings>();
        settings->ctl.netSelect = false;
        settings->ctl.comSelect = true;
        settings->ctl.comName = pty.devicePath();
        settings->ctl.netIP = QStringLiteral("127.0.0.1");
        // The forward port is a real, reachable one, so a wrong route would deliver the frame
        // there and be noticed instead of failing silently.
        settings->ctl.forwardPort = forward.localPort();
        settings->devices[toIndex(ComType::ctMatrixDVI)].comSet.comType =
            link_kind::kControllerLoopOut;
        auto magr = makeMagr(settings);
        ASSERT_TRUE(magr->openComPorts(nullptr));
        EXPECT_TRUE(magr->sendRaw(c.frame, c.device));
        ASSERT_TRUE(waitFor([&] { return pty.bytes == c.frame; }));
    }
    // One check after both cases is enough, as the socket outlives them; it waits 200 ms for a
    // datagram still on its way.
    EXPECT_FALSE(forward.waitForReadyRead(200));
}

TEST(SerialPorts, AMatrixReplyIsReadUntilTheLineGoesQuiet) {
    test::PtyPeer pty([](const QByteArray&) { return QByteArrayList{}; });
    auto settings = std::make_shared<StaticLinkSettings>();
    settings->devices[1].valid = true;
    settings->devices[1].comSet.comType = link_kind::kSerial;
    settings->devices[1].comSet.comName = pty.devicePath();
    // Both pieces of the answer fall within this delay: the first comes after 50 ms, the second 70
    // ms later at 120 ms, so they have to be returned as one reply.
    settings->devices[1].comSet.delay = 150;
    auto magr = makeMagr(settings);
    ASSERT_TRUE(magr->openComPorts(nullptr));
    QTimer::singleShot(50, &pty, [&] { pty.write("OK"); });
    QTimer::singleShot(120, &pty, [&] { pty.write("\r\n"); });
    std::optional<std::pair<int, QByteArray>> answer;
    // The call returns at once and the callback brings the result, 0 for success and the bytes
    // collected, so the timers above can fire in the event loop meanwhile.
    magr->sendDeviceCommandLater("\xAA\x01", ComType(1),
                                 [&answer](int r, QByteArray reply) { answer = {r, reply}; });
    ASSERT_TRUE(waitFor([&] { return answer.has_value(); }));
    EXPECT_EQ(answer->first, 0);
    EXPECT_EQ(answer->second, QByteArray("OK\r\n"));
    EXPECT_EQ(pty.bytes, QByteArray("\xAA\x01"));
}

TEST(SerialPorts, TakingARawReplyNeverWaits) {
    // A reader that polls (the display walls) takes what the port holds and nothing more.
    test::PtyPeer pty([](const QByteArray&) { return QByteArrayList{}; });
    auto settings = std::make_shared<StaticLinkSettings>();
    settings->devices[1].valid = true;
    settings->devices[1].comSet.comType = link_kind::kSerial;
    settings->devices[1].comSet.comName = pty.devicePath();
    auto magr = makeMagr(settings);
    ASSERT_TRUE(magr->openComPorts(nullptr));
    bool otherHandlerRan = false;
    // A zero timer fires as soon as any event loop runs. If takeRawReply waited in a nested loop,
    // the flag would be set by the time it returns.
    QTimer::singleShot(0, [&] { otherHandlerRan = true; });
    EXPECT_EQ(magr->takeRawReply(ComType(1)), std::nullopt);
    EXPECT_FALSE(otherHandlerRan);
    pty.write("OK");
    // The bytes must have reached the port's buffer first, because the take below does not wait
    // for them.
    ASSERT_TRUE(waitFor([&] { return !magr->comPorts().ports().first()->received().isEmpty(); }));
    EXPECT_EQ(magr->takeRawReply(ComType(1)), QByteArray("OK"));
    // Taking empties the buffer, so the same answer is not handed out twice.
    EXPECT_EQ(magr->takeRawReply(ComType(1)), std::nullopt);
}

TEST(SerialPorts, OpeningReportsTheTextForTheOperator) {
    struct Case {
        const char* name;
        // Changes fresh default settings, so a row states only what differs from a configuration
        // with nothing serial in it.
        std::function<void(StaticLinkSettings&)> setup;
        bool ok;
        QString message;
        // 10 in every row: with no port opened, the pause stays at its smallest value.
        int pause;
    };
    const Case cases[] = {
        {"nothing serial", [](StaticLinkSettings&) {}, true, QString(), 10},
        {"controller without port name",
         [](StaticLinkSettings& s) {
             s.ctl.comSelect = true;
             s.ctl.comName.clear();
         },
         false, QStringLiteral("控制器使用的 COM 口为空，请重新设置！"), 10},
        {"matrix port missing",
         [](StaticLinkSettings& s) {
             s.devices[3].valid = true;
             s.devices[3].comSet.comType = link_kind::kSerial;
             // A path that cannot be opened; the message has to name both the device, here index
             // 3, and this port.
             s.devices[3].comSet.comName = QStringLiteral("/nonexistent/tty");
         },
         false,
         QStringLiteral("Video 矩阵使用的 COM 口 /nonexistent/tty 不可用！\r\n请在 \"接口设置\" "
                        "中选择正确的端口！"),
         10},
        {"wall port name empty",
         [](StaticLinkSettings& s) {
             s.walls[12].exists = true;
             s.walls[12].connMode = ConnMode::cmCOM;
             // A list with one empty entry, not an empty list: the wall does have a port, only its
             // name is missing.
             s.walls[12].comPorts = QStringList{QString()};
         },
         false, QStringLiteral("大屏幕 使用的 COM 口为空，请重新设置！"), 10},
        {"channel edition skips the controller",
         [](StaticLinkSettings& s) {
             // The controller's name is empty as in the second row, yet opening succeeds without a
             // message, because this edition does not look at the controller's port at all.
             s.editionFlags.channelVersion = true;
             s.ctl.comSelect = true;
             s.ctl.comName.clear();
         },
         true, QString(), 10},
    };
    for (const Case& c : cases) {
        auto settings = std::make_shared<StaticLinkSettings>();
        c.setup(*settings);
        auto magr = makeMagr(settings);
        QString message;
        EXPECT_EQ(magr->openComPorts(&message), c.ok) << c.name;
        EXPECT_EQ(message, c.message) << c.name;
        EXPECT_EQ(magr->sendPause(), c.pause) << c.name;
        // The last target reads "COM" after a failed opening too, and even when there was nothing
        // to open.
        EXPECT_EQ(magr->lastTarget(), QStringLiteral("COM")) << c.name;
    }
}

TEST(SerialPorts, TheSlowestOpenedRateSetsThePause) {
    struct Case {
        int baud;
        int pause;
    };
    // The values fit 96000 divided by the baud rate, kept between 10 and 100: 2400 gives 40 and
    // 1200 gives 80, while 115200 would give less than 1 and is raised to 10, and 600 would give
    // 160 and is cut to 100.
    for (const Case c : {Case{115200, 10}, Case{9600, 10}, Case{4800, 20}, Case{2400, 40},
                         Case{1200, 80}, Case{600, 100}}) {
        test::PtyPeer pty(nullptr);
        auto settings = std::make_shared<StaticLinkSettings>();
        settings->ctl.comSelect = true;
        settings->ctl.comName = pty.devicePath();
        settings->ctl.comBaund = c.baud;
        auto magr = makeMagr(settings);
        ASSERT_TRUE(magr->openComPorts(nullptr)) << c.baud;
        EXPECT_EQ(magr->sendPause(), c.pause) << c.baud;
    }
}

TEST(HotStandby, ControllerFramesGoToTheRunningControllerAndCopiesToTheOther) {
    // The master answers nothing, so any confirmation can come only from the slave.
    test::UdpPeer master(nullptr, QHostAddress(QStringLiteral("127.0.0.2")));
    // Both controllers share one port number on different loopback addresses, since the settings
    // hold a single remotePort for the two; the next check makes sure the slave really got it.
    test::UdpPeer slave(test::answerOk, QHostAddress(QStringLiteral("127.0.0.3")), master.port());
    ASSERT_EQ(slave.port(), master.port());
    auto settings = std::make_shared<StaticLinkSettings>();
    settings->ctl.netIP = QStringLiteral("127.0.0.1");
    settings->ctl.remotePort = master.port();
    settings->standbyLink.enabled = true;
    settings->standbyLink.masterIp = QStringLiteral("127.0.0.2");
    settings->standbyLink.slaveIp = QStringLiteral("127.0.0.3");
    settings->standbyLink.runDeviceNo = 2;
    auto magr = makeMagr(settings);
    ASSERT_TRUE(magr->connectNet(0, master.port(), master.port(), "127.0.0.1", false));

    // The two messages differ only in the MsgType inside the Base64 text, and only 116 is copied,
    // so the choice depends on the decoded content and not on the "TMSG" keyword.
    const QByteArray tmsg118 =
        "<TMSG,1,1," + QByteArray(R"({"MsgType":118,"Param":{}})").toBase64() + ">";
    const QByteArray tmsg116 =
        "<TMSG,1,1," + QByteArray(R"({"MsgType":116,"Param":{}})").toBase64() + ">";
    // Five frames of which the slave gets all and the master three: "<wdc2,1,2>" and the message
    // of type 118 are not copied.
    for (const QByteArray& f :
         {QByteArray("<open,1>"), QByteArray("<wdc2,1,2>"), tmsg118, tmsg116, QByteArray("<rnet>")})
        ASSERT_TRUE(magr->sendRaw(f, ComType::ctCtrl));
    ASSERT_TRUE(waitFor([&] { return slave.received.size() == 5; }));
    ASSERT_TRUE(waitFor([&] { return master.received.size() == 3; }));
    // Gives a copy that should not exist time to arrive before the exact list is compared.
    waitFor([] { return false; }, 50);
    EXPECT_EQ(master.received, (QByteArrayList{"<open,1>", tmsg116, "<rnet>"}));
    EXPECT_EQ(magr->lastTarget(), QStringLiteral("127.0.0.3"));

    // Either controller's state flag off: no copies at all.
    settings->standbyLink.masterState = false;
    ASSERT_TRUE(magr->sendRaw("<move,1>", ComType::ctCtrl));
    ASSERT_TRUE(waitFor([&] { return slave.received.size() == 6; }));
    waitFor([] { return false; }, 50);
    EXPECT_EQ(master.received.size(), 3);
}

TEST(DeviceLinks, AUdpDeviceGetsItsDatagramAndItsAnswerIsItsReply) {
    test::UdpPeer matrix([](const QByteArray&) { return QByteArrayList{"ACK"}; });
    auto settings = std::make_shared<StaticLinkSettings>();
    settings->devices[7].comSet.comType = link_kind::kUdp;
    settings->devices[7].comSet.remoteIP = QStringLiteral("127.0.0.1");
    settings->devices[7].comSet.remotePort = matrix.port();
    settings->names[7] = QStringLiteral("HDMI矩阵");
    auto magr = makeMagr(settings);
    // The list is shared by the whole program, so entries of earlier tests would upset the count
    // and the indexes below.
    monitorDataList().clear();
    EXPECT_TRUE(magr->sendRaw("SWITCH 1 2", ComType(7)));
    // Entry 0 is the frame going out and entry 1 the answer, marked with "<-" and the device's
    // name.
    ASSERT_TRUE(waitFor([&] { return monitorDataList().count() == 2; }));
    EXPECT_EQ(matrix.received, QByteArrayList{"SWITCH 1 2"});
    EXPECT_EQ(monitorDataList().at(1).kindText, QStringLiteral("<-HDMI矩阵"));
    EXPECT_EQ(monitorDataList().at(1).data, QByteArray("ACK"));
    // Showing the answer in the monitor does not use it up; it is still there for the reader.
    EXPECT_EQ(readReplyNow(*magr, 50, ComType(7)), QByteArray("ACK"));
    EXPECT_EQ(readReplyNow(*magr, 50, ComType(7)), std::nullopt);  // taken once
    // Another device's link gets nothing of it.
    EXPECT_EQ(readReplyNow(*magr, 20, ComType(5)), std::nullopt);
    EXPECT_EQ(magr->lastTarget(), QStringLiteral("127.0.0.1"));
}

TEST(DeviceLinks, ADevicesReplyBufferIsBoundedAndStrangersAreDropped) {
    // The matrix answers with more than a reply buffer holds; a stranger on the matrix's
    // address but another port sends too.
    test::UdpPeer matrix([](const QByteArray&) {
        // 120000 bytes in three datagrams, each small enough for UDP on its own; together they
        // pass the bound of one reply buffer.
        return QByteArrayList{QByteArray(40000, 'a'), QByteArray(40000, 'b'),
                              QByteArray(40000, 'c')};
    });
    auto settings = std::make_shared<StaticLinkSettings>();
    settings->devices[7].comSet.comType = link_kind::kUdp;
    settings->devices[7].comSet.remoteIP = QStringLiteral("127.0.0.1");
    settings->devices[7].comSet.remotePort = matrix.port();
    auto magr = makeMagr(settings);
    QUdpSocket stranger;
    ASSERT_TRUE(stranger.bind(QHostAddress::LocalHost, 0));
    EXPECT_TRUE(magr->sendRaw("QUERY", ComType(7)));
    ASSERT_TRUE(waitFor([&] { return matrix.received.size() == 1; }));
    // Sent to the shared device socket itself, so only the sender's port tells this datagram from
    // the matrix's.
    stranger.writeDatagram("forged", QHostAddress::LocalHost, magr->deviceNet().udpLocalPort());
    // Both counters must have moved before the reply is read. Reading earlier would empty the
    // buffer, and the datagrams still to come might then fit without an overflow.
    ASSERT_TRUE(waitFor([&] {
        return magr->deviceNet().overflowBytes() > 0 && magr->deviceNet().strangerDatagrams() > 0;
    }));
    const std::optional<QByteArray> reply = readReplyNow(*magr, 50, ComType(7));
    ASSERT_TRUE(reply);
    // Filled exactly to the bound, so the datagram that passes it is cut and not dropped as a
    // whole.
    EXPECT_EQ(reply->size(), DeviceNetLinks::kMaxReplyBytes);
    // The earliest bytes are kept: all of the first datagram and the start of the second; what is
    // lost comes off the end.
    EXPECT_TRUE(reply->startsWith(QByteArray(40000, 'a').append('b')));
    EXPECT_FALSE(reply->contains("forged"));
}

TEST(DeviceLinks, ALongTcpConnectionIsKeptForFramesLessThan30SecondsApart) {
    test::TcpPeer matrix(nullptr);
    test::ManualClock clock;
    auto settings = std::make_shared<StaticLinkSettings>();
    settings->devices[9].comSet.comType = link_kind::kTcp;
    settings->devices[9].comSet.remoteIP = QStringLiteral("127.0.0.1");
    settings->devices[9].comSet.remotePort = matrix.port();
    settings->devices[9].comSet.tcpLongConn = true;
    auto magr = makeMagr(settings, &clock);

    EXPECT_TRUE(magr->sendRaw("<a>", ComType(9)));
    // 10 s after the first frame is within the 30 s, so "<b>" uses the same connection; the 40 s
    // below are past it, and "<c>" opens the second.
    clock.advance(10'000);
    EXPECT_TRUE(magr->sendRaw("<b>", ComType(9)));
    ASSERT_TRUE(waitFor([&] { return matrix.received.size() == 2; }));
    EXPECT_EQ(matrix.connections, 1);
    clock.advance(40'000);
    EXPECT_TRUE(magr->sendRaw("<c>", ComType(9)));
    ASSERT_TRUE(waitFor([&] { return matrix.received.size() == 3; }));
    EXPECT_EQ(matrix.connections, 2);

    settings->devices[9].comSet.tcpLongConn = false;  // every frame on a new connection
    EXPECT_TRUE(magr->sendRaw("<d>", ComType(9)));
    EXPECT_TRUE(magr->sendRaw("<e>", ComType(9)));
    ASSERT_TRUE(waitFor([&] { return matrix.received.size() == 5; }));
    // "<d>" and "<e>" each open one, added to the two from before.
    EXPECT_EQ(matrix.connections, 4);
}

// The send does not wait for the connection: the frame is handed over, and its loss is told
// once the connection is refused.
TEST(DeviceLinks, ATcpDeviceThatIsNotListeningLosesTheFrameAndTellsIt) {
    quint16 closedPort = 0;
    {
        // Listening once and closing again yields a port number that nobody serves, so a
        // connection to it is refused quickly instead of running into a time-out.
        test::TcpPeer gone(nullptr);
        closedPort = gone.port();
    }
    auto settings = std::make_shared<StaticLinkSettings>();
    settings->devices[9].comSet.comType = link_kind::kTcp;
    settings->devices[9].comSet.remoteIP = QStringLiteral("127.0.0.1");
    settings->devices[9].comSet.remotePort = closedPort;
    auto magr = makeMagr(settings);
    std::vector<std::pair<int, qsizetype>> lost;
    QObject::connect(&magr->deviceNet(), &DeviceNetLinks::tcpSendFailed,
                     [&lost](int device, qsizetype bytes) { lost.emplace_back(device, bytes); });
    // True means only that the frame was taken over; the failure comes later through
    // tcpSendFailed.
    EXPECT_TRUE(magr->sendRaw("<a>", ComType(9)));
    EXPECT_TRUE(lost.empty()) << "told inside the send";
    ASSERT_TRUE(waitFor([&] { return !lost.empty(); }));
    // Told once, with device 9 and the three bytes of "<a>".
    EXPECT_EQ(lost, (std::vector<std::pair<int, qsizetype>>{{9, 3}}));
}

TEST(ControllerTcp, FramesAndForwardedFramesUseTheirOwnConnections) {
    test::TcpPeer ctrl;
    test::TcpPeer forward;
    auto settings = std::make_shared<StaticLinkSettings>();
    settings->ctl.netIP = QStringLiteral("127.0.0.1");
    settings->ctl.netUsetcp = true;
    settings->ctl.remotePort = ctrl.port();
    settings->ctl.forwardPort = forward.port();
    // Device 1 sits behind the controller's loop-out, so its frames go to the forward port, while
    // controller frames keep to the remote port.
    settings->devices[1].comSet.comType = link_kind::kControllerLoopOut;
    auto magr = makeMagr(settings);
    ASSERT_TRUE(magr->connectNet(0, ctrl.port(), forward.port(), "127.0.0.1", true));
    std::vector<QueuedFrameResult> results;
    QObject::connect(magr.get(), &DeviceMagr::frameFinished,
                     [&](const QueuedFrameResult& r) { results.push_back(r); });
    // Any value but zero will do: the exchange of "<open,1>" has to set the count back, which the
    // check after it shows.
    magr->setTcpIdleTicks(7);
    magr->queueCommand("<open,1>", 1000);
    ASSERT_TRUE(waitFor([&] { return results.size() == 1; }));
    EXPECT_EQ(results[0].outcome, FrameOutcome::Confirmed);
    EXPECT_EQ(magr->tcpIdleTicks(), 0);
    EXPECT_TRUE(magr->sendRaw("<vga,1,2>", ComType(1)));
    ASSERT_TRUE(waitFor([&] { return forward.received.size() == 1; }));
    EXPECT_EQ(forward.received.first(), QByteArray("<vga,1,2>"));
    EXPECT_EQ(ctrl.received, QByteArrayList{"<open,1>"});
}

// Over a TCP connection that stands, a frame the controller does not answer is written once:
// its bytes are there already, and written again they would only pile up at a controller
// that does not read (a stopped one carries them all out late). It still waits its three
// time-outs for the answer. A controller whose connections are refused gets nothing: its
// frame ends at once as not sent, with the frames behind it.
TEST(ControllerTcp, AnUnansweredFrameIsWrittenOnceAndARefusedLinkDropsItAtOnce) {
    // Accepts connections and reads, but answers nothing.
    test::TcpPeer ctrl(nullptr);
    test::TcpPeer forward(nullptr);
    quint16 refusing = 0;
    {
        test::TcpPeer gone(nullptr);
        refusing = gone.port();
    }
    const struct {
        const char* what;
        quint16 port;
        QByteArrayList received;
        FrameOutcome outcome;
        int sends;
    } cases[] = {
        {"stopped", ctrl.port(), {"<move,1>"}, FrameOutcome::TimedOut, 1},
        {"refused", refusing, {}, FrameOutcome::Dropped, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto settings = std::make_shared<StaticLinkSettings>();
        settings->ctl.netIP = QStringLiteral("127.0.0.1");
        settings->ctl.netUsetcp = true;
        settings->ctl.remotePort = c.port;
        settings->ctl.forwardPort = forward.port();
        auto magr = makeMagr(settings);
        ASSERT_TRUE(magr->connectNet(0, c.port, forward.port(), "127.0.0.1", true));
        // Only the listening peer can come up. Waiting for it makes the first case about a
        // connection that stands; for the refused port this wait would never succeed.
        if (c.port == ctrl.port()) {
            ASSERT_TRUE(waitFor([&] { return magr->controllerNet().controllerTcpUp(); }));
        }
        std::vector<QueuedFrameResult> results;
        QObject::connect(magr.get(), &DeviceMagr::frameFinished,
                         [&](const QueuedFrameResult& r) { results.push_back(r); });
        // The peer serves all cases, so frames of the case before must not count in this one.
        ctrl.received.clear();
        magr->queueCommand("<move,1>", 100);
        magr->queueCommand("<size,1>", 100);
        ASSERT_TRUE(waitFor([&] { return results.size() == 2; }));
        EXPECT_EQ(results[0].outcome, c.outcome);
        EXPECT_EQ(results[0].sends, c.sends);
        // Only the refused link takes the second frame down with the first; for the stopped
        // controller nothing is claimed about it.
        if (c.outcome == FrameOutcome::Dropped) {
            EXPECT_EQ(results[1].outcome, FrameOutcome::Dropped);
        }
        // Only the first entry is compared, as "<size,1>" may follow it; on the refused link both
        // lists are empty.
        EXPECT_EQ(ctrl.received.mid(0, 1), c.received);
        // A second write of the unanswered frame would make this 2, although the first entry would
        // still match.
        EXPECT_EQ(ctrl.received.count("<move,1>"), c.received.size());
    }
}

TEST(ControllerTcp, RepliesSplitOverReadsAndMergedInOneReadAreCut) {
    // The first piece stops in the middle of a frame and the second ends it and brings another one
    // whole. The reader has to join across reads and still cut at the bracket, returning
    // "RCOR,1,255,0" alone.
    test::TcpPeer ctrl([](const QByteArray& f) -> QByteArrayList {
        if (f == "<RCOR,1>")
            return {"<RCOR,1,2", "55,0><RCOR,OK>"};
        return {};
    });
    test::TcpPeer forward(nullptr);
    auto settings = std::make_shared<StaticLinkSettings>();
    settings->ctl.netIP = QStringLiteral("127.0.0.1");
    settings->ctl.netUsetcp = true;
    settings->ctl.remotePort = ctrl.port();
    settings->ctl.forwardPort = forward.port();
    auto magr = makeMagr(settings);
    ASSERT_TRUE(magr->connectNet(0, ctrl.port(), forward.port(), "127.0.0.1", true));
    EXPECT_EQ(keywordReplyOnWorker(*magr, "<RCOR,1>", "RCOR"), QByteArray("RCOR,1,255,0"));
}

TEST(Broadcast, GoesOutOnEveryAdapterAndCollectsEveryAnswer) {
    test::UdpPeer peer([](const QByteArray&) { return QByteArrayList{"<RNET,1,2,3,4>"}; });
    auto settings = std::make_shared<StaticLinkSettings>();
    // No peer of this test listens on the controller's own address, so the answers counted below
    // can come only through the broadcast.
    settings->ctl.netIP = QStringLiteral("127.0.0.9");
    settings->ctl.remotePort = peer.port();
    ControllerNetLink::Options net;
    net.broadcastBasePort = 0;
    // Replaces the machine's real adapters with a single one whose address and broadcast address
    // are both loopback, so nothing leaves the machine and the number of datagrams is known.
    net.adapters = [] {
        return QList<BroadcastAdapter>{
            {QHostAddress(QStringLiteral("127.0.0.1")), QHostAddress(QStringLiteral("127.0.0.1"))}};
    };
    // The limited broadcast goes to the same peer. One datagram for the adapter and one for this
    // address make the two that are expected.
    net.limitedBroadcast = QHostAddress(QStringLiteral("127.0.0.1"));
    auto magr = makeMagr(settings, nullptr, std::move(net));
    ASSERT_TRUE(magr->connectNet(0, peer.port(), peer.port(), "127.0.0.9", false));
    // On the window's thread a broadcast is refused: its pauses would be waits.
    EXPECT_FALSE(magr->sendToController("<rnet>", true, true));
    // The search as the console makes it: on the worker, its pauses timers.
    struct Search {
        bool sent = false;
        int answers = 0;
    };
    const std::optional<Search> search = test::onDeviceWorker(*magr, [](ControllerChannel& ch) {
        Search out;
        ExclusiveSession session(ch, false, 1000);
        out.sent = session && ch.sendToController("<rnet>", true, true);
        // Reads as many answers as datagrams went out, up to 500 ms each, and none if the send
        // failed. The two answers are identical, so a reader that dropped repeats would count only
        // one.
        for (int i = 0; out.sent && i < 2; ++i)
            out.answers += ch.readControllerLine(500, true).has_value() ? 1 : 0;
        return out;
    });
    ASSERT_TRUE(search.has_value());
    EXPECT_TRUE(search->sent);
    ASSERT_TRUE(waitFor([&] { return peer.received.size() == 2; }));
    EXPECT_EQ(search->answers, 2);
    // The pauses of the broadcast and the reads were all waited for on the worker; not one of them
    // held up the window's thread.
    EXPECT_EQ(magr->ownerThreadWaits(), 0);
}

}  // namespace
