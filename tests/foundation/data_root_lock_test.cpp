// One console on a data root: the lock a running console holds refuses a second holder, in
// another process or in this one, and goes with its process however that ends.
#include "foundation/app/data_root_lock.h"

#include "testsupport/event_wait.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>
#include <csignal>
#include <sys/types.h>

namespace vx {
namespace {

constexpr char kHolderRootVariable[] = "VX_TEST_LOCK_HOLDER_ROOT";
constexpr char kHolderChildVariable[] = "VX_TEST_LOCK_HOLDER_CHILD";

// The holder in another process: this test program, started again by HolderProcess with
// only this test, takes the lock of the data root it is given, says "held <pid>" (and the id of
// the program it started, when asked to start one) and waits to be killed.
TEST(DataRootLockHolder, HoldsTheDataRootItIsGiven) {
    const QString root = qEnvironmentVariable(kHolderRootVariable);
    if (root.isEmpty())
        GTEST_SKIP() << "runs only as the other process of the DataRootLock tests";
    DataRootLock lock;
    ASSERT_EQ(lock.take(root), DataRootLock::State::Held);
    qint64 child = 0;
    if (qEnvironmentVariableIsSet(kHolderChildVariable))
        QProcess::startDetached(QStringLiteral("sleep"), {QStringLiteral("60")}, {}, &child);
    std::printf("held %lld %lld\n", qint64(QCoreApplication::applicationPid()), child);
    std::fflush(stdout);
    for (int i = 0; i < 600; ++i)  // killed long before
        QThread::msleep(100);
}

class HolderProcess {
public:
    // Starts the holder of `root`; `withChild`: it first starts a program that outlives it.
    HolderProcess(const QString& root, bool withChild) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Not one of this run's shards, nor its report: the holder runs its one test.
        for (const QString& name : env.keys())
            if (name.startsWith(QStringLiteral("GTEST_")))
                env.remove(name);
        env.insert(QString::fromLatin1(kHolderRootVariable), root);
        if (withChild)
            env.insert(QString::fromLatin1(kHolderChildVariable), QStringLiteral("1"));
        process_.setProcessEnvironment(env);
        process_.start(QCoreApplication::applicationFilePath(),
                       {QStringLiteral("--gtest_filter=DataRootLockHolder.*")});
    }
    ~HolderProcess() {
        if (child_ > 0)
            ::kill(pid_t(child_), SIGKILL);
        process_.kill();
        process_.waitForFinished(10000);
    }
    // Waits for the holder to say it holds the lock (after the test program's own lines).
    bool holds() {
        QList<QByteArray> words;
        const bool said = test::pumpUntil(
            [this, &words] {
                output_ += process_.readAllStandardOutput();
                const QList<QByteArray> lines = output_.split('\n');
                for (qsizetype i = 0; i + 1 < lines.size(); ++i)  // whole lines only
                    if (lines[i].startsWith("held "))
                        words = lines[i].split(' ');
                return !words.isEmpty() || process_.state() == QProcess::NotRunning;
            },
            30000);
        if (!said || words.size() != 3)
            return false;
        child_ = words[2].toLongLong();
        return true;
    }
    // Ends the holder as a crash would: no destructor, no clean-up.
    bool crash() {
        ::kill(pid_t(process_.processId()), SIGKILL);
        return process_.waitForFinished(10000);
    }
    qint64 pid() const { return process_.processId(); }
    qint64 child() const { return child_; }

private:
    QProcess process_;
    QByteArray output_;
    qint64 child_ = 0;
};

TEST(DataRootLock, ASecondProcessOnTheDataRootIsRefusedUntilTheFirstEnds) {
    struct Case {
        const char* what;
        bool holderStartsAProgram;
    };
    const Case cases[] = {
        {"the holder crashes", false},
        {"the holder crashes while a program it started runs on", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir root;
        HolderProcess holder(root.path(), c.holderStartsAProgram);
        ASSERT_TRUE(holder.holds());
        if (c.holderStartsAProgram) {
            ASSERT_GT(holder.child(), 0);
        }
        DataRootLock second;
        EXPECT_EQ(second.take(root.path()), DataRootLock::State::InUse);
        EXPECT_EQ(DataRootLock::holderOf(root.path()), holder.pid());
        const QString text = dataRootInUseText(root.path(), holder.pid());
        EXPECT_TRUE(text.contains(root.path())) << text.toStdString();
        EXPECT_TRUE(text.contains(QString::number(holder.pid()))) << text.toStdString();

        ASSERT_TRUE(holder.crash());
        // The file the crash left stays, naming the dead process; it blocks nothing.
        EXPECT_TRUE(QFile::exists(dataRootLockFile(root.path())));
        EXPECT_EQ(second.take(root.path()), DataRootLock::State::Held);
        EXPECT_EQ(DataRootLock::holderOf(root.path()), QCoreApplication::applicationPid());
    }
}

TEST(DataRootLock, TwoHoldersInOneProcessTakeTurns) {
    QTemporaryDir root;
    QTemporaryDir other;
    DataRootLock first;
    DataRootLock second;
    ASSERT_EQ(first.take(root.path()), DataRootLock::State::Held);
    EXPECT_EQ(second.take(root.path()), DataRootLock::State::InUse);
    // Another data root is free.
    EXPECT_EQ(second.take(other.path()), DataRootLock::State::Held);
    first.release();
    EXPECT_EQ(second.take(root.path()), DataRootLock::State::Held);
    EXPECT_EQ(first.take(root.path()), DataRootLock::State::InUse);
    // A data root without a place for the file guards nothing and refuses nothing.
    EXPECT_EQ(first.take(root.filePath(QStringLiteral("missing/folder"))),
              DataRootLock::State::NoLock);
}

}  // namespace
}  // namespace vx
