// A window command the controller never confirmed is told and its group's windows are read
// again, once per burst; everything else passes unnoticed.
#include "main/wallops/window_command_watch.h"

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

TEST(WindowCommandWatch, UnconfirmedWindowCommandsAreToldAndTheirGroupsReadAgainOnce) {
    QStringList told;
    std::vector<int> reread;
    WindowCommandWatch watch({[&told](const QString& t) { told << t; },
                              [&reread](int g) {
                                  reread.push_back(g);
                                  return true;
                              }});
    // Confirmed commands, commands sent while offline (nothing answers there) and other
    // frames are nothing to tell.
    watch.frameFinished(finished("<open,1,2,0,0,0,100,100,2>", FrameOutcome::Confirmed, 1));
    watch.frameFinished(finished("<open,1,2,0,0,0,100,100,3>", FrameOutcome::Sent, 1));
    watch.frameFinished(finished("<shut,1,1>", FrameOutcome::Sent, 1));
    watch.frameFinished(finished("<CALL,5>", FrameOutcome::TimedOut));
    EXPECT_TRUE(told.isEmpty());

    const QueuedFrameResult lost = finished("<open,1,2,0,0,0,100,100,2>", FrameOutcome::TimedOut);
    watch.frameFinished(lost);
    watch.frameFinished(finished("<move,1,2,0,0,0,200,100,2>", FrameOutcome::Refused, 1));
    watch.frameFinished(finished("<shut,4>", FrameOutcome::Dropped, 1));
    ASSERT_EQ(told.size(), 3);
    EXPECT_EQ(told[0], windowCommandFailedText(lost));
    EXPECT_TRUE(told[0].contains(QStringLiteral("<open,1,2,0,0,0,100,100,2>")));
    EXPECT_TRUE(told[0].contains(u'3'));
    EXPECT_TRUE(reread.empty());  // read after the burst, not in the middle of it
    EXPECT_TRUE(QTest::qWaitFor([&] { return reread.size() == 2; }, 30000));
    EXPECT_EQ(reread, (std::vector<int>{0, 2}));
    QTest::qWait(WindowCommandWatch::kRereadDelayMs * 2);
    EXPECT_EQ(reread.size(), 2u);
}

TEST(WindowCommandWatch, ABusyConsoleReadsOnceItCan) {
    int tries = 0;
    bool busy = true;
    WindowCommandWatch watch({{}, [&](int) {
                                  ++tries;
                                  return !busy;
                              }});
    watch.frameFinished(finished("<sall,1>", FrameOutcome::TimedOut));
    EXPECT_TRUE(QTest::qWaitFor([&] { return tries >= 2; }, 30000));
    busy = false;
    EXPECT_TRUE(QTest::qWaitFor([&] { return !busy && tries >= 3; }, 30000));
    const int done = tries;
    QTest::qWait(WindowCommandWatch::kRereadDelayMs * 2);
    EXPECT_EQ(tries, done);  // read once it could, then no more
}

}  // namespace
}  // namespace vx
