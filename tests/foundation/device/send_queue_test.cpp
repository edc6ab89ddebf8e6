#include "foundation/device/send_queue.h"

#include "foundation/device/manual_clock.h"

#include <gtest/gtest.h>

#include <deque>

using namespace vx;

namespace {

class FakeLink final : public SendQueueLink {
public:
    bool sendFrame(const QByteArray& frame) override {
        if (!writable)
            return false;
        sent.push_back(frame);
        return true;
    }
    std::optional<QByteArray> takeReply() override {
        if (replies.empty())
            return std::nullopt;
        QByteArray r = replies.front();
        replies.pop_front();
        return r;
    }
    int replyAllowanceMs() const override { return allowance; }
    bool offlineMode() const override { return offline; }
    bool stillSending() const override { return sending; }

    std::vector<QByteArray> sent;
    std::deque<QByteArray> replies;
    bool writable = true;
    bool offline = false;
    int allowance = 0;
    bool sending = false;  // the last frame's bytes are still leaving
};

struct Recorder {
    std::vector<int> progress;
    std::vector<QByteArray> timeouts;
    std::vector<QueuedFrameResult> results;
    std::vector<QByteArray> signalStates;
    std::vector<std::pair<int, QByteArray>> statuses;

    SendQueueEvents events() {
        SendQueueEvents e;
        e.progress = [this](int p) { progress.push_back(p); };
        e.timeout = [this](const QByteArray& k) { timeouts.push_back(k); };
        e.finished = [this](const QueuedFrameResult& r) { results.push_back(r); };
        e.inputSignal = [this](const QByteArray& s) { signalStates.push_back(s); };
        e.inputStatus = [this](int c, const QByteArray& s) { statuses.emplace_back(c, s); };
        return e;
    }
};

struct QueueFixture : ::testing::Test {
    test::ManualClock clock;
    FakeLink link;
    Recorder rec;
    SendQueue queue{link, clock};

    void SetUp() override { queue.setEvents(rec.events()); }

    // Ticks every 10 ms for `ms` milliseconds.
    void run(int ms) {
        for (int t = 0; t < ms; t += 10) {
            queue.tick();
            clock.advance(10);
        }
    }
};

TEST_F(QueueFixture, SendsOneFrameAtATimeInOrder) {
    EXPECT_EQ(queue.queueCommand("<open,1>", 2000), 0);
    EXPECT_EQ(queue.queueCommand("<move,1>", 2000), 0);
    EXPECT_EQ(queue.queueCommand("", 2000), -1);
    EXPECT_TRUE(link.sent.empty());  // queuing sends nothing
    queue.tick();
    ASSERT_EQ(link.sent.size(), 1u);
    queue.tick();
    EXPECT_EQ(link.sent.size(), 1u);  // waits for the reply
    link.replies.push_back("OPEN,ok");
    queue.tick();
    ASSERT_EQ(link.sent.size(), 2u);
    EXPECT_EQ(link.sent[1], QByteArray("<move,1>"));
    link.replies.push_back("move,OK");
    queue.tick();
    EXPECT_FALSE(queue.isBusy());
    ASSERT_EQ(rec.results.size(), 2u);
    EXPECT_EQ(rec.results[0].outcome, FrameOutcome::Confirmed);
    EXPECT_EQ(rec.results[1].outcome, FrameOutcome::Confirmed);
    EXPECT_EQ(rec.progress, (std::vector<int>{0, 50, 100}));
}

TEST_F(QueueFixture, AFrameWithoutReplyIsSentThreeTimesThenTheNextGoes) {
    // The controller answers only the second frame.
    queue.queueCommand("<shut,1>", 100);
    queue.queueCommand("<shut,2>", 100);
    queue.queueCommand("<shut,3>", 100);
    run(400);
    ASSERT_GE(link.sent.size(), 4u);
    EXPECT_EQ(std::count(link.sent.begin(), link.sent.end(), QByteArray("<shut,1>")), 3);
    EXPECT_EQ(link.sent[3], QByteArray("<shut,2>"));
    EXPECT_EQ(rec.timeouts, (std::vector<QByteArray>{"shut"}));
    ASSERT_EQ(rec.results.size(), 1u);
    EXPECT_EQ(rec.results[0].outcome, FrameOutcome::TimedOut);
    EXPECT_EQ(rec.results[0].sends, 3);
    link.replies.push_back("shut,OK");
    run(20);
    EXPECT_EQ(link.sent.back(), QByteArray("<shut,3>"));
    ASSERT_EQ(rec.results.size(), 2u);
    EXPECT_EQ(rec.results[1].outcome, FrameOutcome::Confirmed);
}

// A frame may go fewer times: a write that must not arrive twice goes once (a controller
// that does not answer may still hold it and carry it out later), and ends as timed out
// after one time-out. Asking for more than three sends gives three.
TEST_F(QueueFixture, AFrameSentOnceEndsAfterOneTimeOut) {
    struct Case {
        int maxSends;
        int sends;
    };
    for (const Case c : {Case{1, 1}, Case{2, 2}, Case{0, 1}, Case{9, 3}}) {
        SCOPED_TRACE(c.maxSends);
        link.sent.clear();
        rec.results.clear();
        ASSERT_TRUE(queue.enqueue("<wipc,3,44,01>", 100, c.maxSends));
        run(500);
        EXPECT_EQ(std::count(link.sent.begin(), link.sent.end(), QByteArray("<wipc,3,44,01>")),
                  c.sends);
        ASSERT_EQ(rec.results.size(), 1u);
        EXPECT_EQ(rec.results[0].outcome, FrameOutcome::TimedOut);
        EXPECT_EQ(rec.results[0].sends, c.sends);
    }
    // An answer within the one time-out confirms it as ever.
    link.sent.clear();
    rec.results.clear();
    queue.enqueue("<wipc,3,44,01>", 100, 1);
    queue.tick();
    link.replies.push_back("wipc,OK");
    run(20);
    ASSERT_EQ(rec.results.size(), 1u);
    EXPECT_EQ(rec.results[0].outcome, FrameOutcome::Confirmed);
}

TEST_F(QueueFixture, AnUnrelatedReplyNeitherCompletesNorOvertakes) {
    queue.queueCommand("<open,1>", 1000);
    queue.queueCommand("<move,1>", 1000);
    queue.tick();
    link.replies.push_back("REID,1,2,3,4");
    link.replies.push_back("move,OK");
    run(50);
    EXPECT_EQ(link.sent, (std::vector<QByteArray>{"<open,1>"}));
    EXPECT_TRUE(rec.results.empty());
    EXPECT_TRUE(queue.inFlight());
    link.replies.push_back("open,OK");
    run(20);
    EXPECT_EQ(link.sent.back(), QByteArray("<move,1>"));
    EXPECT_EQ(rec.results.at(0).outcome, FrameOutcome::Confirmed);
}

TEST_F(QueueFixture, ErrRefusesTheFrameInFlight) {
    queue.queueCommand("<open,1>", 1000);
    queue.tick();
    link.replies.push_back("ERR");
    queue.tick();
    ASSERT_EQ(rec.results.size(), 1u);
    EXPECT_EQ(rec.results[0].outcome, FrameOutcome::Refused);
    EXPECT_TRUE(rec.timeouts.empty());
}

TEST_F(QueueFixture, InputSignalRepliesRaiseEventsAndKeepTheFrameInFlight) {
    queue.queueCommand("<rcis>", 2000);
    queue.tick();
    link.replies.push_back("RCIS,1,0,1");
    queue.tick();
    ASSERT_EQ(rec.signalStates.size(), 1u);
    EXPECT_EQ(rec.signalStates[0], QByteArray("\x01\x00\x01", 3));
    EXPECT_TRUE(queue.inFlight());
    link.replies.push_back("rcis,OK");
    queue.tick();
    EXPECT_FALSE(queue.inFlight());
    EXPECT_EQ(rec.signalStates.size(), 1u);  // the closing line carries no states
    EXPECT_EQ(rec.results.at(0).outcome, FrameOutcome::Confirmed);
}

TEST_F(QueueFixture, InputStatusRepliesCarryCountAndHexStates) {
    struct Case {
        const char* reply;
        int count;
        QByteArray states;
    };
    const Case cases[] = {
        {"RIS2,3,0A1F", 3, QByteArray("\x0A\x1F")},
        {"RIS2,OK", 0, QByteArray()},
        {"RIS2,2", 0, QByteArray()},
        {"RIS2,x,0G1", 0, QByteArray(1, '\0')},  // bad pair gives 0, odd tail ignored
    };
    for (const Case& c : cases) {
        rec.statuses.clear();
        link.replies.clear();
        queue.queueCommand("<RIS2,1>", 2000);
        queue.tick();
        link.replies.push_back(c.reply);
        queue.tick();
        ASSERT_EQ(rec.statuses.size(), 1u) << c.reply;
        EXPECT_EQ(rec.statuses[0].first, c.count) << c.reply;
        EXPECT_EQ(rec.statuses[0].second, c.states) << c.reply;
        link.replies.push_back("RIS2,OK");
        queue.tick();
    }
}

// Offline nothing answers: a frame is written once and ends as sent (not as confirmed, not
// as lost), and the next one follows at the next step.
TEST_F(QueueFixture, OfflineEachFrameIsWrittenOnceAndEndsAsSent) {
    link.offline = true;
    queue.queueCommand("<open,1>", 2000);
    queue.queueCommand("<move,1>", 2000);
    for (int i = 0; i < 6; ++i)
        queue.tick();  // the clock does not move at all
    EXPECT_EQ(link.sent, (std::vector<QByteArray>{"<open,1>", "<move,1>"}));
    ASSERT_EQ(rec.results.size(), 2u);
    for (const QueuedFrameResult& r : rec.results) {
        EXPECT_EQ(r.outcome, FrameOutcome::Sent) << r.frame.constData();
        EXPECT_EQ(r.sends, 1) << r.frame.constData();
    }
    EXPECT_TRUE(rec.timeouts.empty());
    EXPECT_EQ(rec.progress, (std::vector<int>{0, 50, 100}));
    EXPECT_FALSE(queue.isBusy());
}

// The operator goes on without the controller while a frame waits for its answer: it ends as
// sent at the next step instead of being sent again.
TEST_F(QueueFixture, AFrameInFlightWhenTheConsoleGoesOfflineEndsAsSent) {
    queue.queueCommand("<open,1>", 100);
    queue.tick();
    clock.advance(150);
    queue.tick();  // its time-out passed: sent again
    ASSERT_EQ(link.sent.size(), 2u);
    link.offline = true;
    clock.advance(150);
    queue.tick();
    EXPECT_EQ(link.sent.size(), 2u);
    ASSERT_EQ(rec.results.size(), 1u);
    EXPECT_EQ(rec.results[0].outcome, FrameOutcome::Sent);
    EXPECT_EQ(rec.results[0].sends, 2);
    EXPECT_TRUE(rec.timeouts.empty());
}

TEST_F(QueueFixture, AFailedResendDropsTheQueueOnce) {
    queue.queueCommand("<open,1>", 100);
    queue.queueCommand("<move,1>", 100);
    queue.queueCommand("<size,1>", 100);
    queue.tick();
    link.writable = false;
    run(300);
    EXPECT_EQ(rec.timeouts, (std::vector<QByteArray>{"open"}));  // reported once, no storm
    ASSERT_EQ(rec.results.size(), 3u);
    for (const QueuedFrameResult& r : rec.results)
        EXPECT_EQ(r.outcome, FrameOutcome::Dropped);
    EXPECT_FALSE(queue.isBusy());
}

// A frame the link cannot take (its port gone) is dropped at once with what waits behind it,
// said once, and never sent later when the link takes frames again; offline it is not counted
// as sent either.
TEST_F(QueueFixture, AHeadThatCannotBeWrittenIsDroppedWithTheQueueNotSentLate) {
    for (const bool offline : {false, true}) {
        SCOPED_TRACE(offline ? "offline" : "online");
        link = FakeLink();
        rec = Recorder();
        queue.setEvents(rec.events());
        link.offline = offline;
        link.writable = false;
        queue.queueCommand("<open,1>", 100);
        queue.queueCommand("<move,1>", 100);
        run(50);
        ASSERT_EQ(rec.results.size(), 2u);
        for (const QueuedFrameResult& r : rec.results) {
            EXPECT_EQ(r.outcome, FrameOutcome::Dropped);
            EXPECT_EQ(r.sends, 0);
        }
        EXPECT_EQ(rec.timeouts, (std::vector<QByteArray>{"open"}));
        EXPECT_FALSE(queue.isBusy());
        link.writable = true;
        run(50);
        EXPECT_TRUE(link.sent.empty());
        EXPECT_EQ(rec.results.size(), 2u);
    }
}

TEST_F(QueueFixture, TheSerialPauseLengthensEveryTimeOut) {
    link.allowance = 40;
    queue.queueCommand("<open,1>", 100);
    queue.tick();
    clock.advance(120);
    queue.tick();
    EXPECT_EQ(link.sent.size(), 1u);  // 120 < 100 + 40
    clock.advance(30);
    queue.tick();
    EXPECT_EQ(link.sent.size(), 2u);
}

TEST_F(QueueFixture, TheTimeOutCountsFromWhenTheFrameHasLeft) {
    queue.queueCommand("<logo,1>", 100);
    queue.tick();
    link.sending = true;  // a long frame still going out on a slow line
    clock.advance(500);
    queue.tick();
    EXPECT_EQ(link.sent.size(), 1u);
    EXPECT_TRUE(rec.timeouts.empty());
    link.sending = false;
    clock.advance(60);
    queue.tick();
    EXPECT_EQ(link.sent.size(), 1u);  // 60 ms since it left, of 100
    link.replies.push_back("logo,OK");
    queue.tick();
    ASSERT_EQ(rec.results.size(), 1u);
    EXPECT_EQ(rec.results[0].outcome, FrameOutcome::Confirmed);
}

TEST_F(QueueFixture, AFrameThatNeverLeavesStillTimesOut) {
    queue.queueCommand("<logo,1>", 100);
    queue.tick();
    link.sending = true;  // a line that never takes the bytes
    clock.advance(SendQueue::kLongestSendMs);
    queue.tick();
    clock.advance(110);
    queue.tick();
    EXPECT_EQ(link.sent.size(), 2u);  // timed out and written again
}

}  // namespace
