// A window command the controller never confirmed is told at once, naming its window (marked
// on the canvas when the canvas shows it); its group's windows are read again once per burst,
// and how that read ended is told after it ended; everything else passes unnoticed.
#include "main/wallops/window_command_watch.h"

#include "foundation/lang/lang_mgr.h"

#include <gtest/gtest.h>
#include <QTest>

namespace vx {
namespace {

QueuedFrameResult finished(const char* frame, FrameOutcome outcome, int sends = 3) {
    QueuedFrameResult r;
    r.frame = frame;
    r.outcome = outcome;
    r.sends = sends;
    return r;
}

// A watch whose canvas shows the windows in `shown` and whose reads end when the test says.
struct WatchProbe {
    QStringList told;
    std::vector<int> reread;
    std::vector<std::function<void(bool)>> reads;  // the reads started, not yet ended
    std::set<int> shown;
    std::map<int, bool> marks;  // window id -> marked
    bool busy = false;
    std::set<int> groups;  // the device groups the controller has; empty: every group
    WindowCommandWatch watch{{[this](const QString& t) { told << t; },
                              [this](int g, std::function<void(bool)> done) {
                                  if (busy)
                                      return false;
                                  reread.push_back(g);
                                  reads.push_back(std::move(done));
                                  return true;
                              },
                              [this](int, int wndId, bool unconfirmed) {
                                  if (!shown.count(wndId))
                                      return false;
                                  marks[wndId] = unconfirmed;
                                  return true;
                              },
                              [this](int g) { return groups.empty() || groups.count(g) > 0; }}};
};

TEST(WindowCommandWatch, UnconfirmedWindowCommandsAreToldAndTheirGroupsReadAgainOnce) {
    WatchProbe p;
    p.shown = {1, 9};
    // Confirmed commands, commands sent while offline (nothing answers there) and other
    // frames are nothing to tell.
    p.watch.frameFinished(finished("<open,1,2,0,0,0,100,100,2>", FrameOutcome::Confirmed, 1));
    p.watch.frameFinished(finished("<open,1,2,0,0,0,100,100,3>", FrameOutcome::Sent, 1));
    p.watch.frameFinished(finished("<shut,1,1>", FrameOutcome::Sent, 1));
    p.watch.frameFinished(finished("<CALL,5>", FrameOutcome::TimedOut));
    EXPECT_TRUE(p.told.isEmpty());
    EXPECT_FALSE(p.marks[1]);

    const QueuedFrameResult lost = finished("<open,1,2,0,0,0,100,100,2>", FrameOutcome::TimedOut);
    p.watch.frameFinished(lost);
    p.watch.frameFinished(finished("<move,4,2,0,0,0,200,100,2>", FrameOutcome::Refused, 1));
    p.watch.frameFinished(finished("<shut,4>", FrameOutcome::Dropped, 1));
    ASSERT_EQ(p.told.size(), 3);
    // Window 1 is on the canvas and marked there; window 4 is not (nothing to mark).
    EXPECT_EQ(p.told[0], windowCommandFailedText(lost, true));
    EXPECT_TRUE(p.told[0].contains(QStringLiteral("<open,1,2,0,0,0,100,100,2>")));
    EXPECT_TRUE(p.told[0].contains(u'3'));
    EXPECT_TRUE(p.marks[1]);
    EXPECT_EQ(p.told[1], windowCommandFailedText(
                             finished("<move,4,2,0,0,0,200,100,2>", FrameOutcome::Refused, 1)));
    EXPECT_FALSE(p.marks.count(4));
    // Nothing claims a read that has not happened yet.
    for (const QString& t : p.told)
        EXPECT_NE(t, windowRereadText(2, true));
    EXPECT_TRUE(p.reread.empty());  // read after the burst, not in the middle of it
    EXPECT_TRUE(QTest::qWaitFor([&] { return p.reread.size() == 2; }, 30000));
    EXPECT_EQ(p.reread, (std::vector<int>{0, 2}));
    QTest::qWait(WindowCommandWatch::kRereadDelayMs * 2);
    EXPECT_EQ(p.reread.size(), 2u);
    EXPECT_EQ(p.told.size(), 3);  // the reads have not ended: nothing told of them yet

    // Each read's end is told as it ended.
    p.reads[1](true);
    p.reads[0](false);
    ASSERT_EQ(p.told.size(), 5);
    EXPECT_EQ(p.told[3], windowRereadText(2, true));
    EXPECT_EQ(p.told[4], windowRereadText(0, false));

    // A confirmed placement carries the whole window: its mark goes.
    p.watch.frameFinished(finished("<size,1,2,0,0,0,300,100,2>", FrameOutcome::Confirmed, 1));
    EXPECT_FALSE(p.marks[1]);
    EXPECT_EQ(p.told.size(), 5);
}

// What is told of each kind of window command the controller did not confirm, and of one
// that never left because the link went (a serial port pulled out): that it was not sent.
TEST(WindowCommandWatch, TheTextNamesTheWindowAndWhatTheWallMayShow) {
    struct Row {
        const char* frame;
        bool shown;  // the canvas shows the window it names
        const char* key;
        std::vector<QVariant> args;
        FrameOutcome outcome = FrameOutcome::TimedOut;
        int sends = 3;
    };
    const Row rows[] = {
        {"<size,2,5,0,0,0,3840,2160>", true, "SWndCmdNotConfirmedMarked", {2, "<size,2,5,0,0,0,3840,2160>", 3}},
        {"<open,7,5,0,0,0,100,100,2>", false, "SWndCmdNotConfirmed", {"<open,7,5,0,0,0,100,100,2>", 3}},
        {"<movz,7,1,2>", true, "SWndCmdNotConfirmedMarked", {7, "<movz,7,1,2>", 3}},
        {"<shut,7,2>", false, "SWndCloseNotConfirmed", {7, "<shut,7,2>", 3}},
        {"<sall,2>", false, "SWndCloseAllNotConfirmed", {"<sall,2>", 3}},
        {"<move,2,5,0,0,0,960,540>", true, "SWndCmdNotSentMarked", {2, "<move,2,5,0,0,0,960,540>"},
         FrameOutcome::Dropped, 0},
        {"<open,7,5,0,0,0,100,100,2>", false, "SWndCmdNotSent", {"<open,7,5,0,0,0,100,100,2>"},
         FrameOutcome::Dropped, 0},
        {"<shut,7,2>", false, "SWndCmdNotSent", {"<shut,7,2>"}, FrameOutcome::Dropped, 0},
        // Sent before the link went: not confirmed, as sent.
        {"<move,2,5,0,0,0,960,540>", true, "SWndCmdNotConfirmedMarkedOnce",
         {2, "<move,2,5,0,0,0,960,540>", 1}, FrameOutcome::Dropped, 1},
    };
    for (const Row& r : rows) {
        WatchProbe p;
        if (r.shown)
            p.shown = {2, 7};
        p.watch.frameFinished(finished(r.frame, r.outcome, r.sends));
        ASSERT_EQ(p.told.size(), 1) << r.frame;
        QString expected = resText(r.key);
        for (const QVariant& a : r.args)
            expected.replace(expected.indexOf(u'%'), 2, a.toString());
        EXPECT_EQ(p.told[0], expected) << r.frame;
        EXPECT_EQ(p.marks.size(), r.shown ? 1u : 0u) << r.frame;
    }
}

// How often a command was sent reads right in each shipped language, for every text that
// counts the sends: once, twice, three times.
TEST(WindowCommandWatch, TheSendCountReadsRightInEachLanguage) {
    const char* const frames[] = {"<size,2,5,0,0,0,3840,2160>", "<open,7,5,0,0,0,100,100,2>",
                                  "<shut,7,2>", "<sall,2>"};
    const struct {
        int language;
        int sends;
        const char* count;
    } rows[] = {
        {1033, 1, "(sent 1 time)"},  {1033, 2, "(sent 2 times)"}, {1033, 3, "(sent 3 times)"},
        {2052, 1, "（发送 1 次）"}, {2052, 3, "（发送 3 次）"},
    };
    LangMgr& m = getLangManager();
    m.setLanguagePath(QStringLiteral(VX_SHIPPED_LANG_DIR));
    for (const auto& r : rows) {
        ASSERT_TRUE(m.setCurrentIndex(m.indexOfLanguage(r.language)));
        for (const char* frame : frames) {
            SCOPED_TRACE(std::string(frame) + " " + std::to_string(r.language) + " sent " +
                         std::to_string(r.sends));
            WatchProbe p;
            p.shown = {2};
            p.watch.frameFinished(finished(frame, FrameOutcome::TimedOut, r.sends));
            ASSERT_EQ(p.told.size(), 1);
            EXPECT_TRUE(p.told[0].contains(QString::fromUtf8(r.count))) << p.told[0].toStdString();
        }
    }
    m.setLanguagePath(QString());
}

TEST(WindowCommandWatch, ABusyConsoleReadsOnceItCanAndSaysSoWhenItNeverCan) {
    WatchProbe p;
    p.busy = true;
    int tries = 0;
    WindowCommandWatch watch({[&p](const QString& t) { p.told << t; },
                              [&](int, std::function<void(bool)> done) {
                                  ++tries;
                                  if (p.busy)
                                      return false;
                                  done(true);
                                  return true;
                              },
                              {},
                              {}});
    watch.frameFinished(finished("<sall,1>", FrameOutcome::TimedOut));
    EXPECT_TRUE(QTest::qWaitFor([&] { return tries >= 2; }, 30000));
    p.busy = false;
    EXPECT_TRUE(QTest::qWaitFor([&] { return p.told.size() == 2; }, 30000));
    EXPECT_EQ(p.told[1], windowRereadText(1, true));
    const int done = tries;
    QTest::qWait(WindowCommandWatch::kRereadDelayMs * 2);
    EXPECT_EQ(tries, done);  // read once it could, then no more

    // Busy for good: given up, and told that the windows were not read.
    p.busy = true;
    watch.frameFinished(finished("<sall,1>", FrameOutcome::TimedOut));
    EXPECT_TRUE(QTest::qWaitFor([&] { return p.told.size() == 4; }, 60000));
    EXPECT_EQ(p.told[3], windowRereadText(1, false));
    EXPECT_EQ(tries, done + WindowCommandWatch::kMaxRereadTries);
}

// A user switch clears all four groups, also those the controller does not have: their
// unconfirmed commands are neither told nor read again; those of its own groups are.
TEST(WindowCommandWatch, GroupsTheControllerDoesNotHaveAreNeitherToldNorReadAgain) {
    WatchProbe p;
    p.groups = {1, 2};
    for (const char* frame : {"<sall,1>", "<sall,2>", "<sall,3>", "<sall,4>"})
        p.watch.frameFinished(finished(frame, FrameOutcome::TimedOut));
    ASSERT_EQ(p.told.size(), 2);
    EXPECT_EQ(p.told[0], windowCommandFailedText(finished("<sall,1>", FrameOutcome::TimedOut)));
    EXPECT_EQ(p.told[1], windowCommandFailedText(finished("<sall,2>", FrameOutcome::TimedOut)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return p.reread.size() == 2; }, 30000));
    EXPECT_EQ(p.reread, (std::vector<int>{1, 2}));
    for (auto& read : p.reads)
        read(false);
    EXPECT_EQ(p.told.mid(2), (QStringList{windowRereadText(1, false), windowRereadText(2, false)}));
}

}  // namespace
}  // namespace vx
