// The job thread: results come back in order on the owner's thread, a job may ask the owner's
// thread for something, and destroying the thread ends a job that waits for the owner without
// a deadlock and delivers nothing afterwards.

#include "codecs/job_thread.h"

#include <QElapsedTimer>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>

namespace vx::codecs {
namespace {

TEST(JobThread, ResultsComeBackInOrderOnTheOwnersThread) {
    JobThread jobs;
    QList<int> got;
    QList<bool> onOwner;
    QThread* owner = QThread::currentThread();
    for (int i = 0; i < 5; ++i) {
        jobs.run(
            [i, owner, &jobs] {
                // The job asks the owner's thread and gets its answer.
                const std::optional<bool> there =
                    jobs.callOnOwner([owner] { return QThread::currentThread() == owner; });
                return QThread::currentThread() != owner && there.value_or(false) ? i : -1;
            },
            [&got, &onOwner, owner](int r) {
                got << r;
                onOwner << (QThread::currentThread() == owner);
            });
    }
    EXPECT_TRUE(jobs.busy());
    ASSERT_TRUE(QTest::qWaitFor([&jobs] { return !jobs.busy(); }, 30000));
    EXPECT_EQ(got, (QList<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(onOwner, (QList<bool>{true, true, true, true, true}));
}

TEST(JobThread, GoingAwayEndsAJobWaitingForTheOwnerAndDeliversNothing) {
    std::atomic<bool> asked{false};
    std::optional<int> answer = 7;
    int delivered = 0;
    QElapsedTimer t;
    {
        JobThread jobs;
        jobs.run(
            [&] {
                asked = true;
                // The owner never runs this: it is busy going away.
                answer = jobs.callOnOwner([] { return 1; });
                jobs.pause(120000);  // ends at once as well
                return 0;
            },
            [&delivered](int) { ++delivered; });
        while (!asked.load())
            QThread::msleep(1);
        t.start();
    }
    EXPECT_LT(t.elapsed(), 60000);  // the pause was not waited out
    EXPECT_FALSE(answer.has_value());
    QTest::qWait(20);
    EXPECT_EQ(delivered, 0);
}

}  // namespace
}  // namespace vx::codecs
