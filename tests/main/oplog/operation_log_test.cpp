// The operation log's records: tags and content texts as the database stores them, the
// record's user, link address, times and purge day, and the retention choice.

#include "main/oplog/operation_log.h"
#include "foundation/app/refused_files.h"
#include "foundation/db/encrypted_database.h"
#include "foundation/oplog/log_database_key.h"
#include "foundation/ini/encrypt_ini_file.h"
#include "foundation/oplog/log_info_db_helper.h"
#include "main/oplog/operation_log_texts.h"
#include "testsupport/event_wait.h"
#include "testsupport/temp_data_root.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QTimer>

#include <vector>

using namespace vx;

namespace {

struct TextCase {
    QString got;
    const char* expected;
};

TEST(OperationLogTexts, ContentFormatsAreExact) {
    oplog::WindowLogValues w;
    w.group = 2;
    w.wndId = 7;
    w.caption = QStringLiteral("信号 %1");  // a caption with a marker stays as typed
    w.channel = 5;
    w.subChannel = 1;
    w.left = -10;
    w.top = 20;
    w.width = 1920;
    w.height = 1080;
    const std::vector<TextCase> cases{
        {oplog::userLoginText(QStringLiteral("admin")), "User:admin login."},
        {oplog::userLogoutText(QStringLiteral("admin")), "User:admin logout."},
        {oplog::windowText(w),
         "Group:2 WndId:7 Caption:信号 %1 Channel:5 SubChannel:1 Left:-10 Top:20 Width:1920 "
         "Height:1080"},
        {oplog::windowCloseText(1, 3), "Group:1 WndId:3"},
        {oplog::windowCloseAllText(0), "Group:0 "},
        {oplog::sceneText(3, 12), "Group:3 SceneId:12"},
        {oplog::sceneLoadText(3, 12), "Group:3  SceneId:12"},
    };
    for (const TextCase& c : cases)
        EXPECT_EQ(c.got, QString::fromUtf8(c.expected));
}

class OperationLogTest : public ::testing::Test {
protected:
    OperationLog::Sources fixedSources() {
        return {[this] { return user; }, [this] { return address; }, [this] { return now; }};
    }

    // Turns the loop until the records queued so far were written or refused (at most 30 s).
    static bool queuedWritten(OperationLog& log) {
        bool written = false;
        log.whenQueuedWritten([&written] { written = true; });
        return test::eventually([&written] { return written; }, 30000);
    }

    std::vector<OptActTbl> storedRows(OperationLog& log) {
        std::vector<OptActTbl> rows;
        log.database().onRow = [&rows](const OptActTbl& row) { rows.push_back(row); };
        log.database().queryRows(LogInfoDBHelper::buildLogPageSQL(100, 1, {}));
        return rows;
    }

    test::TempDataRoot root;
    EncryptIniFile config{root.file(QStringLiteral("Config/Config.ini")), false};
    QString user = QStringLiteral("operator1");
    QString address = QStringLiteral("192.168.1.100");
    QDateTime now{QDate(2024, 2, 28), QTime(23, 5, 9)};
};

TEST_F(OperationLogTest, RecordCarriesUserAddressTimesAndContent) {
    OperationLog log(config, fixedSources());
    ASSERT_TRUE(log.addOperationLog(QString::fromLatin1(oplog::kWindowClose),
                                    oplog::windowCloseText(1, 4)));
    address = QStringLiteral("COM");
    user = QStringLiteral("operator2");
    ASSERT_TRUE(
        log.addOperationLog(QString::fromLatin1(oplog::kLogout), oplog::userLogoutText(user)));

    const std::vector<OptActTbl> rows = storedRows(log);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].User, QStringLiteral("operator1"));
    EXPECT_EQ(rows[0].IP, QStringLiteral("192.168.1.100"));
    EXPECT_EQ(rows[0].Action, QStringLiteral("WindowClose"));
    EXPECT_EQ(rows[0].Content, QStringLiteral("Group:1 WndId:4"));
    EXPECT_EQ(rows[0].CreateTime, QStringLiteral("2024-02-28 23:05:09"));
    EXPECT_EQ(rows[0].DeleteTime, QStringLiteral("2024-03-06"));  // 7 days by default
    EXPECT_EQ(rows[1].User, QStringLiteral("operator2"));
    EXPECT_EQ(rows[1].IP, QStringLiteral("COM"));
    EXPECT_EQ(rows[1].Action, QStringLiteral("Logout"));
    EXPECT_EQ(rows[1].Content, QStringLiteral("User:operator2 logout."));
}

TEST_F(OperationLogTest, RetentionChoiceSetsThePurgeDay) {
    struct Case {
        int choice;
        const char* deleteTime;
    };
    const std::vector<Case> cases{
        {0, "2025-02-27"},  // 365 days
        {1, "2024-08-29"},  // 183 days
        {2, "2024-05-28"},  // 90
        {3, "2024-03-29"},  // 30
        {4, "2024-03-14"},  // 15
        {5, "2024-03-06"},  // 7
        {6, "2024-02-28"},  // any other choice: the day of writing
        {-1, "2024-02-28"},
    };
    OperationLog log(config, fixedSources());
    for (const Case& c : cases) {
        log.setLogRetention(c.choice);
        EXPECT_EQ(log.makeRecord(QStringLiteral("Login"), QString()).DeleteTime,
                  QString::fromLatin1(c.deleteTime))
            << "choice " << c.choice;
    }
}

TEST_F(OperationLogTest, RetentionIsReadFromAndWrittenToTheMainConfiguration) {
    {
        OperationLog log(config, fixedSources());
        EXPECT_EQ(log.retention(), 5);  // missing key
        log.setLogRetention(1);
        EXPECT_EQ(config.readInteger(QStringLiteral("Loginfo"), QStringLiteral("DeleteTime"), -1),
                  1);
    }
    OperationLog again(config, fixedSources());
    EXPECT_EQ(again.retention(), 1);
}

TEST_F(OperationLogTest, FailedWriteIsReportedToTheCaller) {
    // A database path inside a file cannot be created: the write fails quietly.
    root.write(QStringLiteral("blocker"), "x");
    OperationLog log(config, fixedSources(), root.file(QStringLiteral("blocker/LogInfo.dat")));
    QStringList errors;
    log.database().onError = [&errors](const QString& m) { errors << m; };
    EXPECT_FALSE(log.addOperationLog(QStringLiteral("Login"), QStringLiteral("User:a login.")));
    EXPECT_FALSE(errors.isEmpty());
    refusedFileNotices().takeNotes();  // told; not for the tests that follow
}

// Records are written on remote, timer and alarm paths too: a database that stops taking
// writes (as on a full disk) is told once, on the status line and log list without a box,
// and told again once records are written again; the records written before stay.
TEST_F(OperationLogTest, WritesThatStopAndWorkAgainAreToldOnceEach) {
    const QString path = root.file(QStringLiteral("Config/LogInfo.dat"));
    OperationLog log(config, fixedSources(), path);
    refusedFileNotices().takeNotes();
    const auto write = [&log] {
        return log.addOperationLog(QStringLiteral("Login"), QStringLiteral("User:a login."));
    };
    ASSERT_TRUE(write());
    EXPECT_TRUE(refusedFileNotices().takeNotes().isEmpty());

    // The database cannot make its journal: every write fails.
    ASSERT_TRUE(QDir().mkpath(path + QStringLiteral("-journal")));
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(write());
    // Told with the reason in the operator's language.
    const QString told = operationLogNotWrittenText(
        path, databaseFailureText(log.database().lastFailure()));
    EXPECT_NE(log.database().lastFailure(), DatabaseFailure::None);
    EXPECT_EQ(refusedFileNotices().takeNotes(), QStringList{told});

    ASSERT_TRUE(QDir(path + QStringLiteral("-journal")).removeRecursively());
    for (int i = 0; i < 2; ++i)
        EXPECT_TRUE(write());
    EXPECT_EQ(refusedFileNotices().takeNotes(), QStringList{operationLogWrittenAgainText()});
    EXPECT_EQ(storedRows(log).size(), 3u);

    // A second stop is told again.
    ASSERT_TRUE(QDir().mkpath(path + QStringLiteral("-journal")));
    EXPECT_FALSE(write());
    EXPECT_EQ(refusedFileNotices().takeNotes(), QStringList{told});
}

// The window's own records are written on the log's writer thread: while another connection
// holds the file (an export, a second reader) the window goes on, and the records wait for
// the file instead of being lost. Written on the window's thread, the first record would hold
// the window until the wait for the file ran out, and be refused.
TEST_F(OperationLogTest, QueuedRecordsWaitForAHeldFileWithoutHoldingTheWindow) {
    const QString path = root.file(QStringLiteral("Config/LogInfo.dat"));
    OperationLog log(config, fixedSources(), path);
    ASSERT_TRUE(log.addOperationLog(QStringLiteral("Login"), QStringLiteral("User:a login.")));
    refusedFileNotices().takeNotes();

    EncryptedDatabase holder;
    ASSERT_TRUE(holder.open(path, logDatabaseKey(), false));
    ASSERT_TRUE(holder.exec(QStringLiteral("BEGIN EXCLUSIVE")));
    // Let go well within the time a write waits for the file, from the window's loop.
    bool released = false;
    QTimer::singleShot(kDatabaseBusyWaitMs / 5,
                       [&] { released = holder.exec(QStringLiteral("COMMIT")); });
    constexpr int kRecords = 40;
    for (int i = 0; i < kRecords; ++i)
        log.queueOperationLog(QString::fromLatin1(oplog::kWindowClose),
                              oplog::windowCloseText(1, i));
    ASSERT_TRUE(queuedWritten(log));
    EXPECT_TRUE(released);
    EXPECT_TRUE(refusedFileNotices().takeNotes().isEmpty());
    const std::vector<OptActTbl> rows = storedRows(log);
    ASSERT_EQ(rows.size(), size_t(kRecords + 1));
    EXPECT_EQ(rows.back().Content, oplog::windowCloseText(1, kRecords - 1));
    EXPECT_EQ(rows.back().User, QStringLiteral("operator1"));
}

// A queued record the database refuses is told as a written one is, once, and again once
// records are written again.
TEST_F(OperationLogTest, QueuedRecordsThatStopAndWorkAgainAreToldOnceEach) {
    const QString path = root.file(QStringLiteral("Config/LogInfo.dat"));
    OperationLog log(config, fixedSources(), path);
    ASSERT_TRUE(log.addOperationLog(QStringLiteral("Login"), QStringLiteral("User:a login.")));
    refusedFileNotices().takeNotes();
    const auto queue = [&log](int n) {
        for (int i = 0; i < n; ++i)
            log.queueOperationLog(QStringLiteral("Login"), QStringLiteral("User:a login."));
        return queuedWritten(log);
    };

    ASSERT_TRUE(queue(1));
    EXPECT_TRUE(refusedFileNotices().takeNotes().isEmpty());

    // The database cannot make its journal: every write fails.
    ASSERT_TRUE(QDir().mkpath(path + QStringLiteral("-journal")));
    ASSERT_TRUE(queue(3));
    const QStringList told = refusedFileNotices().takeNotes();
    // A write on this thread meets the same refusal, and is not told again.
    EXPECT_FALSE(log.addOperationLog(QStringLiteral("Login"), QStringLiteral("User:a login.")));
    EXPECT_EQ(told, QStringList{operationLogNotWrittenText(
                        path, databaseFailureText(log.database().lastFailure()))});
    EXPECT_TRUE(refusedFileNotices().takeNotes().isEmpty());

    ASSERT_TRUE(QDir(path + QStringLiteral("-journal")).removeRecursively());
    ASSERT_TRUE(queue(2));
    EXPECT_EQ(refusedFileNotices().takeNotes(), QStringList{operationLogWrittenAgainText()});
    EXPECT_EQ(storedRows(log).size(), 4u);
}

// The process ends without waiting for the writer thread: the records queued before its end
// are written first, without the loop turning.
TEST_F(OperationLogTest, QueuedRecordsAreWrittenBeforeTheProcessEnds) {
    OperationLog log(config, fixedSources());
    for (int i = 0; i < 3; ++i) {
        log.queueOperationLog(QString::fromLatin1(oplog::kWindowClose),
                              oplog::windowCloseText(1, i));
    }
    log.writeQueuedNow();
    const std::vector<OptActTbl> rows = storedRows(log);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows.back().Content, oplog::windowCloseText(1, 2));
}

}  // namespace
