// One console on a data root: the lock a running console holds refuses a second holder, in
// another process or in this one, and goes with its process however that ends.
#include "foundation/app/data_root_lock.h"

#include "testsupport/event_wait.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstdio>
#include <csignal>
#include <functional>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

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
}

// The take of a lock whose place holds no file of the console's own, or one it may not
// open, runs in a process of another system user.
DataRootLock::State takeAsAnotherUser(const QString& root, int* refusal) {
    if (::geteuid() != 0) {
        // Not the superuser: a lock without rights for anyone stands for another user's.
        ::chmod(QFile::encodeName(dataRootLockFile(root)).constData(), 0);
        DataRootLock lock;
        const DataRootLock::State state = lock.take(root);
        *refusal = lock.refusal();
        return state;
    }
    int fds[2];
    if (::pipe(fds) != 0)
        return DataRootLock::State::Held;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(fds[0]);
        int answer[2] = {int(DataRootLock::State::Held), 0};
        if (::setgid(65534) == 0 && ::setuid(65534) == 0) {
            DataRootLock lock;
            answer[0] = int(lock.take(root));
            answer[1] = lock.refusal();
        }
        (void)!::write(fds[1], answer, sizeof answer);
        ::_exit(0);
    }
    ::close(fds[1]);
    int answer[2] = {int(DataRootLock::State::Held), 0};
    const bool read = ::read(fds[0], answer, sizeof answer) == ssize_t(sizeof answer);
    ::close(fds[0]);
    ::waitpid(child, nullptr, 0);
    *refusal = answer[1];
    return read ? DataRootLock::State(answer[0]) : DataRootLock::State::Held;
}

// A lock that cannot be taken is refused with its reason, and nothing it leads to is touched:
// no link is followed, no file elsewhere is cut or made, no pipe holds the start.
TEST(DataRootLock, ALockThatCannotBeTakenIsRefusedWithItsReason) {
    QTemporaryDir elsewhere;
    const QString otherFile = elsewhere.filePath(QStringLiteral("precious.txt"));
    struct Case {
        const char* what;
        std::function<bool(const QString& root)> make;
        int why;
        bool asAnotherUser = false;
    };
    auto lockOf = [](const QString& root) { return dataRootLockFile(root); };
    const Case cases[] = {
        {"a link to a file elsewhere",
         [&](const QString& root) { return QFile::link(otherFile, lockOf(root)); },
         DataRootLock::kNotAFile},
        {"a link to nothing",
         [&](const QString& root) {
             return QFile::link(elsewhere.filePath(QStringLiteral("made.txt")), lockOf(root));
         },
         DataRootLock::kNotAFile},
        {"a folder", [&](const QString& root) { return QDir().mkpath(lockOf(root)); },
         DataRootLock::kNotAFile},
        {"a pipe",
         [&](const QString& root) {
             return ::mkfifo(QFile::encodeName(lockOf(root)).constData(), 0600) == 0;
         },
         DataRootLock::kNotAFile},
        {"another system user's lock",
         [&](const QString& root) {
             QFile f(lockOf(root));
             return ::chmod(QFile::encodeName(root).constData(), 0777) == 0 &&
                    f.open(QIODevice::WriteOnly) && f.write("1\n") == 2 &&
                    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
         },
         EACCES, true},
        {"a data root that is not there",
         [&](const QString& root) { return QDir(root).removeRecursively(); }, ENOENT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir holder;
        const QString root = holder.filePath(QStringLiteral("root"));
        ASSERT_TRUE(QDir().mkpath(root));
        {
            QFile f(otherFile);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("keep me\n");
        }
        ASSERT_TRUE(::chmod(QFile::encodeName(holder.path()).constData(), 0755) == 0);
        ASSERT_TRUE(c.make(root));
        int refusal = 0;
        DataRootLock lock;
        const DataRootLock::State state =
            c.asAnotherUser ? takeAsAnotherUser(root, &refusal) : lock.take(root);
        if (!c.asAnotherUser)
            refusal = lock.refusal();
        EXPECT_EQ(state, DataRootLock::State::Refused);
        EXPECT_EQ(refusal, c.why);
        QFile f(otherFile);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), QByteArray("keep me\n"));
        EXPECT_FALSE(QFile::exists(elsewhere.filePath(QStringLiteral("made.txt"))));
        const QString text = dataRootLockRefusedText(root, refusal);
        EXPECT_TRUE(text.contains(root)) << text.toStdString();
        EXPECT_GT(text.size(), root.size() + 10) << text.toStdString();
        QFile::remove(lockOf(root));
    }
}

}  // namespace
}  // namespace vx
