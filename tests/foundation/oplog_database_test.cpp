// The operation-log database: encrypted file, paging, bound filters, purge, localised export.

#include "foundation/db/encrypted_database.h"
#include "foundation/lang/resource_texts.h"
#include "foundation/oplog/log_database_key.h"
#include "foundation/oplog/log_info_db_helper.h"
#include "foundation/oplog/log_localize.h"
#include "foundation/oplog/log_retention.h"
#include "foundation/text/gbk_codec.h"
#include "foundation/app/file_io.h"
#include "foundation/app/refused_files.h"
#include "testsupport/file_size_limit.h"
#include "testsupport/temp_data_root.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <chrono>
#include <functional>
#include <thread>

namespace vx {
namespace {

// The default delete day lies far ahead, so a purge by an ordinary clock finds the row not yet
// due. A test about purging gives its own day. The content is the same in each row, which the
// export test relies on.
OptActTbl makeRow(const QString& user, const QString& ip, const QString& action,
                  const QString& created, const QString& deleteDay = QStringLiteral("2099-01-01")) {
    OptActTbl r;
    r.User = user;
    r.IP = ip;
    r.Action = action;
    r.Content = QStringLiteral("Group:1 WndId:2");
    r.CreateTime = created;
    r.DeleteTime = deleteDay;
    return r;
}

// The data root is declared first and so goes last: the helper closes its file before the folder
// is removed. The error list likewise outlives the helper whose callback writes into it.
struct LogDbFixture : ::testing::Test {
    test::TempDataRoot root;
    QStringList errors;
    std::unique_ptr<LogInfoDBHelper> db;

    void SetUp() override {
        db = std::make_unique<LogInfoDBHelper>();
        db->onError = [this](const QString& m) { errors.append(m); };
    }
    // Runs a query and gathers the user names in the order the rows come. Tests put a telling name
    // into User, so the returned list shows both which rows matched and their order. A query that
    // fails is reported, and the test goes on with the rows it has.
    QStringList usersOf(const SqlClause& q) {
        QStringList users;
        db->onRow = [&](const OptActTbl& r) { users.append(r.User); };
        EXPECT_TRUE(db->queryRows(q));
        return users;
    }
};

TEST_F(LogDbFixture, FileIsEncryptedAndOpensOnlyWithItsKey) {
    ASSERT_TRUE(db->addLog(makeRow("Admin", "192.168.1.5", "Login", "2026-01-02 10:00:00")));
    // Closes the database, so that the bytes read next are those of a finished file.
    db.reset();
    const QByteArray raw = root.read(QStringLiteral("Config/LogInfo.dat"));
    ASSERT_FALSE(raw.isEmpty());
    // A plain SQLite file opens with this header and holds table names and short texts readable in
    // its pages. None of the three may be found, neither the header nor the schema nor a value
    // from the row.
    EXPECT_FALSE(raw.startsWith("SQLite format 3"));
    EXPECT_FALSE(raw.contains("OptActTbl"));
    EXPECT_FALSE(raw.contains("192.168.1.5"));

    const QString path = LogInfoDBHelper::defaultPath();
    for (const QByteArray& wrong : {QByteArray(), QByteArray("not-the-key")}) {
        EncryptedDatabase plain;
        EXPECT_FALSE(plain.open(path, wrong, false)) << wrong.constData();
    }
    // The helper was given no key of its own, so the file must open with the default one, and the
    // row must be there.
    EncryptedDatabase keyed;
    ASSERT_TRUE(keyed.open(path, QByteArray(kDefaultLogDatabaseKey), false));
    EXPECT_EQ(keyed.scalar(QStringLiteral("select count(*) from OptActTbl")).toInt(), 1);
}

TEST_F(LogDbFixture, KeyComesFromTheSetting) {
    // The file made under the default key has to go first: a helper with another key could not
    // read it.
    db.reset();
    QFile::remove(LogInfoDBHelper::defaultPath());
    setLogDatabaseKey(QStringLiteral("site-key"));
    {
        // The block closes this helper, and with it the file, before the file is opened directly
        // below.
        LogInfoDBHelper other;
        EXPECT_TRUE(other.addLog(makeRow("A", "x", "Login", "2026-01-02 10:00:00")));
    }
    // The setting is shared by the whole process and would otherwise reach later tests. The two
    // opens below pass their key themselves and do not depend on it.
    setLogDatabaseKey(QString());
    EncryptedDatabase d;
    EXPECT_FALSE(d.open(LogInfoDBHelper::defaultPath(), QByteArray(kDefaultLogDatabaseKey), false));
    EXPECT_TRUE(d.open(LogInfoDBHelper::defaultPath(), "site-key", false));
}

// A start on a full disk cannot make the database's table and leaves the file empty; the
// next start with space back makes it and writes, where every record was refused before.
TEST_F(LogDbFixture, AFileAStartLeftEmptyIsMadeAtTheNextStart) {
    db.reset();
    const QString path = LogInfoDBHelper::defaultPath();
    ASSERT_TRUE(QFile::remove(path));
    {
        // The limit holds until the end of the block, so the second start can write again. Without
        // the check that it is active, a system that ignores the limit would let the record
        // through and the test would say nothing about a full disk.
        test::FileSizeLimit full(0);
        ASSERT_TRUE(full.active());
        LogInfoDBHelper firstStart;
        EXPECT_FALSE(firstStart.addLog(makeRow("A", "x", "Login", "2026-01-02 10:00:00")));
        EXPECT_NE(firstStart.lastFailure(), DatabaseFailure::None);
    }
    ASSERT_EQ(QFileInfo(path).size(), 0);
    // The second start finds no table and has to make it before its record goes in. The count of 1
    // also shows that the record refused before is not written later on its own.
    LogInfoDBHelper nextStart;
    QStringList errs;
    nextStart.onError = [&](const QString& m) { errs.append(m); };
    EXPECT_TRUE(nextStart.addLog(makeRow("A", "x", "Login", "2026-01-02 10:00:00")));
    EXPECT_EQ(nextStart.getRecordCount({}), 1);
    EXPECT_TRUE(errs.isEmpty()) << errs.join(u'\n').toStdString();
}

// A file that is no database under the key (junk, a cut copy) is set aside whole and told;
// the records go into a new database. Only the writer sets it aside, never an export.
TEST_F(LogDbFixture, ADamagedFileIsSetAsideWholeAndANewOneTakesTheRecords) {
    ASSERT_TRUE(db->addLog(makeRow("A", "x", "Login", "2026-01-02 10:00:00")));
    db.reset();
    const QString path = LogInfoDBHelper::defaultPath();
    // The bytes of a sound file, from which the two cut copies are made. They keep a valid
    // beginning, unlike the junk.
    const QByteArray whole = root.read(QStringLiteral("Config/LogInfo.dat"));
    const struct {
        const char* what;
        QByteArray bytes;
    } cases[] = {
        {"junk", QByteArray(4096, 'x')},
        {"cut to a quarter", whole.left(whole.size() / 4)},
        {"cut to a half", whole.left(whole.size() / 2)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        root.write(QStringLiteral("Config/LogInfo.dat"), c.bytes);
        // Takes away the notes left so far, so that the count below is of this case alone.
        refusedFileNotices().takeNotes();
        {
            LogInfoDBHelper reader(path);
            // With this off, the damaged file stays where it is, byte for byte, and the export
            // fails with a text that names the path. An export runs beside the writer, and moving
            // the file from there would pull it away from under it.
            reader.setAsideDamaged = false;
            EXPECT_FALSE(reader.exportToFile(root.file(QStringLiteral("out.csv")), {}, true));
            EXPECT_TRUE(reader.failureText().contains(QDir::toNativeSeparators(path)));
            EXPECT_EQ(root.read(QStringLiteral("Config/LogInfo.dat")), c.bytes);
        }
        // The writer keeps the default setting. Its first record moves the damaged file aside and
        // goes into a new database, so the count is 1 and no old record is carried over.
        LogInfoDBHelper writer(path);
        EXPECT_TRUE(writer.addLog(makeRow("B", "x", "Login", "2026-01-02 10:00:00")));
        EXPECT_EQ(writer.getRecordCount({}), 1);
        const QStringList notes = refusedFileNotices().takeNotes();
        ASSERT_EQ(notes.size(), 1);
        EXPECT_TRUE(notes.first().contains(QDir::toNativeSeparators(path)));
        // The kept copy lies beside the database, under its name with ".damaged-" and a suffix.
        // The notice must give both names, so that a reader of it can find the old file.
        const QStringList kept =
            QDir(root.file(QStringLiteral("Config"))).entryList({QStringLiteral("LogInfo.dat.damaged-*")});
        ASSERT_EQ(kept.size(), 1);
        EXPECT_EQ(root.read(QStringLiteral("Config/") + kept.first()), c.bytes);
        EXPECT_TRUE(notes.first().contains(kept.first()));
        // Removed so that the next case again finds exactly one kept copy.
        QFile::remove(root.file(QStringLiteral("Config/") + kept.first()));
    }
}

// The database is opened only through the data root's gate: a link leading out of the root
// or to nothing, or a pipe in its place, is refused (nothing read, written or made outside
// the root, nothing waited on); a link that stays inside the root is followed.
TEST_F(LogDbFixture, TheDatabaseIsOpenedOnlyThroughTheGate) {
    db.reset();
    const QString path = LogInfoDBHelper::defaultPath();
    // A folder of its own, outside the data root. Whatever appears or changes in it has got past
    // the gate.
    QTemporaryDir elsewhere;
    const QString outsideFile = elsewhere.filePath(QStringLiteral("other.dat"));
    // Each case puts something in the place of the database; writes tells whether a record may
    // then go in. An assertion that fails inside one of these functions leaves just that function,
    // not the test. The pipe has no writer, so a plain open for reading would wait for ever, and a
    // gate that missed it would show as a test that hangs.
    const struct {
        const char* what;
        std::function<void()> make;
        bool writes;
    } cases[] = {
        {"a link to a file outside the root",
         [&] { ASSERT_TRUE(QFile::link(outsideFile, path)); }, false},
        {"a link to nothing", [&] {
             ASSERT_TRUE(QFile::link(elsewhere.filePath(QStringLiteral("none.dat")), path));
         }, false},
        {"the folder linked outside the root", [&] {
             // The real folder has to go before a link can take its name.
             ASSERT_TRUE(QDir(root.file(QStringLiteral("Config"))).removeRecursively());
             ASSERT_TRUE(QFile::link(elsewhere.path(), root.file(QStringLiteral("Config"))));
         }, false},
        {"a journal linked outside the root", [&] {
             // SQLite keeps its rollback journal beside the database under the name with
             // "-journal". A link there would carry pages out of the root although the database
             // file itself is in its place.
             ASSERT_TRUE(QFile::link(elsewhere.filePath(QStringLiteral("journal")),
                                     path + QStringLiteral("-journal")));
         }, false},
        {"a pipe", [&] { ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0); },
         false},
        {"a link inside the root", [&] {
             // The target exists but is empty. The gate follows the link, and the helper makes its
             // table in the empty file.
             root.write(QStringLiteral("Store/LogInfo.dat"), QByteArray());
             ASSERT_TRUE(QFile::link(root.file(QStringLiteral("Store/LogInfo.dat")), path));
         }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Puts the place back as each case expects it. Removing "Config" takes away a link but
        // fails on a real folder, which then stays; the mkpath after it makes the folder again
        // where a link had stood.
        QFile::remove(path);
        QFile::remove(path + QStringLiteral("-journal"));
        QFile::remove(root.file(QStringLiteral("Config")));  // a link left by the case before
        ASSERT_TRUE(QDir().mkpath(root.file(QStringLiteral("Config"))));
        // The System filter is needed to list links that lead to nothing and pipes, which a
        // listing of plain files passes over.
        for (const QString& f : QDir(elsewhere.path()).entryList(QDir::Files | QDir::System))
            QFile::remove(elsewhere.filePath(f));
        {
            QFile f(outsideFile);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("outside");
        }
        c.make();
        refusedFileNotices().takeNotes();
        LogInfoDBHelper log(path);
        EXPECT_EQ(log.addLog(makeRow("A", "x", "Login", "2026-01-02 10:00:00")), c.writes);
        if (!c.writes) {
            // Refused is told apart from a disk or key failure, so that the user can be given the
            // right reason.
            EXPECT_EQ(log.lastFailure(), DatabaseFailure::Refused);
            EXPECT_FALSE(databaseFailureText(log.lastFailure()).isEmpty());
        }
        // The folder may hold the one file the test put there, with its old content. A journal, a
        // new database or a followed link would show up here as a second entry.
        EXPECT_EQ(QDir(elsewhere.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System),
                  QStringList{QStringLiteral("other.dat")});
        EXPECT_EQ(readWholeFile(outsideFile), QByteArray("outside"));
    }
    QFile::remove(path);
}

// An export reads on a connection of its own while the window's thread writes records: a
// write in progress is waited for, also by the check of the key, and never told as a
// failure.
TEST_F(LogDbFixture, AnExportWaitsForAWriteInProgress) {
    // Makes the file and its table first, so that the exporter has something to read and the
    // second connection can open it.
    ASSERT_TRUE(db->addLog(makeRow("A", "x", "Login", "2026-01-02 10:00:00")));
    EncryptedDatabase writer;
    ASSERT_TRUE(writer.open(db->path(), db->key(), false));
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        // The writer holds the file as a commit does, and lets go a moment later.
        ASSERT_TRUE(writer.exec(QStringLiteral("BEGIN EXCLUSIVE")));
        // The exporter starts while the lock is held, so already the read that checks its key
        // meets a locked file. Without waiting it would fail at once, well within the 300 ms. The
        // connection is used by this thread alone until the join.
        std::thread release([&writer] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            writer.exec(QStringLiteral("COMMIT"));
        });
        LogInfoDBHelper exporter(db->path(), db->key());
        exporter.setAsideDamaged = false;
        // The result is kept and checked after the join, so the writer has let go before anything
        // is compared or the next round begins.
        const bool exported = exporter.exportToFile(root.file(QStringLiteral("out.csv")), {}, true);
        release.join();
        EXPECT_TRUE(exported) << exporter.failureText().toStdString();
        EXPECT_TRUE(exporter.failureText().isEmpty());
    }
}

TEST_F(LogDbFixture, PagesOf41RowsBy20) {
    // 41 rows make two full pages and one row over, the smallest case in which the last page holds
    // a single row.
    for (int i = 1; i <= 41; ++i) {
        ASSERT_TRUE(db->addLog(makeRow(QStringLiteral("u%1").arg(i), "10.0.0.1", "WindowMove",
                                       "2026-03-04 08:00:00")));
    }
    const int count = db->getRecordCount({});
    EXPECT_EQ(count, 41);
    // The page count rounds up: 41 rows by 20 give 3 pages, 40 give 2, and none give 0.
    EXPECT_EQ(LogInfoDBHelper::calcPageCount(count, 20), 3);
    EXPECT_EQ(LogInfoDBHelper::calcPageCount(0, 20), 0);
    EXPECT_EQ(LogInfoDBHelper::calcPageCount(40, 20), 2);
    // Pages count from 1. Page 3 skips (3 - 1) * 20 = 40 rows, and the binds carry the page size
    // first, then that offset. Rows come in the order they were written, so what is left is u41.
    const SqlClause page3 = LogInfoDBHelper::buildLogPageSQL(20, 3, {});
    EXPECT_EQ(page3.binds, QVariantList({20, qint64{40}}));
    EXPECT_EQ(usersOf(page3), QStringList{"u41"});
    EXPECT_EQ(usersOf(LogInfoDBHelper::buildLogPageSQL(20, 1, {})).size(), 20);
}

TEST_F(LogDbFixture, FiltersAreBoundValues) {
    ASSERT_TRUE(db->addLog(makeRow("Admin", "10.0.0.1", "WindowCreate", "2026-03-04 08:00:00")));
    ASSERT_TRUE(db->addLog(makeRow("O'Brien", "10.0.0.2", "SaveScene", "2026-03-05 09:00:00")));
    ASSERT_TRUE(db->addLog(makeRow("Admin", "COM", "Logout", "2026-03-05 10:00:00")));
    ASSERT_TRUE(
        db->addLog(makeRow("User", "unkown", "LoadSceneFromDevice", "2026-03-06 10:00:00")));

    // The filter's fields are user, address, kind of action and day, and an empty field or kind 0
    // does not restrict. Here kind 1 finds WindowCreate, kind 2 the two scene actions and kind 3
    // Logout. Given together they must all hold: Admin with kind 3 on 5 March leaves one of
    // Admin's two rows. The user "x' or '1'='1" is compared as a plain name and matches nobody.
    const struct {
        LogFilter filter;
        QStringList users;
    } cases[] = {
        {{}, {"Admin", "O'Brien", "Admin", "User"}},
        {{QStringLiteral("Admin"), {}, 0, {}}, {"Admin", "Admin"}},
        {{QStringLiteral("O'Brien"), {}, 0, {}}, {"O'Brien"}},
        {{QStringLiteral("x' or '1'='1"), {}, 0, {}}, {}},
        {{{}, QStringLiteral("COM"), 0, {}}, {"Admin"}},
        {{{}, {}, 1, {}}, {"Admin"}},
        {{{}, {}, 2, {}}, {"O'Brien", "User"}},
        {{{}, {}, 3, {}}, {"Admin"}},
        {{{}, {}, 0, QDate(2026, 3, 5)}, {"O'Brien", "Admin"}},
        {{QStringLiteral("Admin"), {}, 3, QDate(2026, 3, 5)}, {"Admin"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(usersOf(LogInfoDBHelper::buildLogPageSQL(20, 1, c.filter)), c.users)
            << c.filter.toSql().text.toStdString();
        // The count goes by the same filter as the page, or the number of pages would not fit the
        // rows shown.
        EXPECT_EQ(db->getRecordCount(c.filter), c.users.size());
        // No quote may stand in the SQL text, so no value, not even a fixed one, is written into
        // it as a string literal.
        EXPECT_FALSE(c.filter.toSql().text.contains(u'\''));
    }
    EXPECT_TRUE(errors.isEmpty());

    // The list already holds an entry for "everything", and the addresses are added behind it.
    QStringList ips(QStringLiteral("全部"));
    db->getIPList(ips);
    EXPECT_EQ(ips, QStringList({"全部", "unkown", "COM", "10.0.0.2", "10.0.0.1"}));
}

TEST_F(LogDbFixture, PurgeRemovesRowsDueTodayOrEarlier) {
    // This test uses the real clock, since deleteExpired is called without a time. The days are
    // therefore counted from today.
    const QDate today = QDate::currentDate();
    const auto day = [&](int offset) { return today.addDays(offset).toString("yyyy-MM-dd"); };
    ASSERT_TRUE(db->addLog(makeRow("yesterday", "x", "Login", "2026-01-01 00:00:00", day(-1))));
    ASSERT_TRUE(db->addLog(makeRow("today", "x", "Login", "2026-01-01 00:00:00", day(0))));
    ASSERT_TRUE(db->addLog(makeRow("tomorrow", "x", "Login", "2026-01-01 00:00:00", day(1))));
    // A row is due on its delete day itself: "today" goes along with "yesterday", and "tomorrow"
    // stays.
    EXPECT_EQ(db->deleteExpired().outcome, LogPurge::Outcome::Purged);
    EXPECT_EQ(usersOf(LogInfoDBHelper::buildLogPageSQL(20, 1, {})), QStringList{"tomorrow"});
}

// The purge goes by the clock only where the log agrees with it: a clock set forward past
// the keeping time of every earlier row, or one behind rows already written, removes nothing
// and says why; a clock in step trims as before.
TEST_F(LogDbFixture, PurgeKeepsTheLogWhenTheClockJumped) {
    // A week's keeping: written on a day, removable seven days later.
    const auto row = [](const char* user, const char* created) {
        const QDateTime at =
            QDateTime::fromString(QString::fromLatin1(created), "yyyy-MM-dd HH:mm:ss");
        return makeRow(QString::fromLatin1(user), "x", "Login", QString::fromLatin1(created),
                       logDeleteDate(kDefaultLogRetention, at.date()).toString("yyyy-MM-dd"));
    };
    // With seven days' keeping, these rows fall due on 8, 17, 24 and 25 December.
    const std::vector<OptActTbl> weeks{row("d01", "2026-12-01 08:00:00"),
                                       row("d10", "2026-12-10 08:00:00"),
                                       row("d17", "2026-12-17 08:00:00"),
                                       row("d18", "2026-12-18 09:00:00")};
    // Works on a copy, so the rows of one case do not reach the next.
    const auto with = [&weeks](std::initializer_list<OptActTbl> later) {
        std::vector<OptActTbl> rows = weeks;
        rows.insert(rows.end(), later);
        return rows;
    };
    const QStringList all{"d01", "d10", "d17", "d18"};
    using O = LogPurge::Outcome;
    // The rows, the clock given to the purge and what must remain, in the order written. An empty
    // latest stands for a purge that took place, where no day is reported.
    struct Case {
        const char* what;
        std::vector<OptActTbl> rows;
        const char* now;
        O outcome;
        QStringList left;
        const char* latest;
    };
    // On the 18th and the 21st, d01 and d10 are due and d17 is not, so the purge goes ahead. On
    // the 26th all four are past their time, and the log-in of that same day does not count as
    // proof of the clock; the rows stay and the 18th is named as the log's last day. On the 10th
    // d01 would be due, but d17 and d18 lie ahead of the clock, so it stays as well. A row ten
    // hours ahead on the same day is still accepted.
    const Case cases[] = {
        {"clock in step", weeks, "2026-12-18 10:00:00", O::Purged, {"d17", "d18"}, ""},
        {"clock in step, a row a few hours ahead (another zone)",
         with({row("zone", "2026-12-18 20:00:00")}), "2026-12-18 10:00:00", O::Purged,
         {"d17", "d18", "zone"}, ""},
        {"clock 3 days forward: only rows past their time", weeks, "2026-12-21 10:00:00",
         O::Purged, {"d17", "d18"}, ""},
        {"clock set 8 days forward, a log-in written under it",
         with({row("login", "2026-12-26 09:59:00")}), "2026-12-26 10:00:00", O::KeptClockAhead,
         all + QStringList{"login"}, "2026-12-18"},
        {"clock far ahead (a dead clock battery)", weeks, "2099-01-01 00:00:00",
         O::KeptClockAhead, all, "2026-12-18"},
        {"clock set back behind written rows", weeks, "2026-12-10 10:00:00", O::KeptRowsAhead,
         all, "2026-12-18"},
        {"a log of today only", {row("t1", "2026-12-18 08:00:00"), row("t2", "2026-12-18 09:00:00")},
         "2026-12-18 23:00:00", O::Purged, {"t1", "t2"}, ""},
        {"an empty log", {}, "2026-12-18 10:00:00", O::Purged, {}, ""},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A log of its own for each case.
        LogInfoDBHelper log(root.file(QStringLiteral("Config/LogInfo%1.dat").arg(++n)));
        log.onError = [this](const QString& m) { errors.append(m); };
        for (const OptActTbl& r : c.rows)
            ASSERT_TRUE(log.addLog(r));
        const LogPurge p = log.deleteExpired(
            QDateTime::fromString(QString::fromLatin1(c.now), "yyyy-MM-dd HH:mm:ss"));
        EXPECT_EQ(p.outcome, c.outcome);
        // Where the rows are kept, left equals what was written and the number removed must be 0.
        EXPECT_EQ(p.removed, int(c.rows.size()) - c.left.size());
        QStringList left;
        log.onRow = [&left](const OptActTbl& r) { left.append(r.User); };
        EXPECT_TRUE(log.queryRows(LogInfoDBHelper::buildLogPageSQL(20, 1, {})));
        EXPECT_EQ(left, c.left);
        EXPECT_EQ(p.latest.toString("yyyy-MM-dd"), QString::fromLatin1(c.latest));
        // Told with the clock's day and the log's, only when rows were kept.
        const QString told = logPurgeKeptText(p);
        // A text is given exactly when rows were kept. It must name both days, as the user needs
        // them to see which of the two is wrong.
        EXPECT_EQ(told.isEmpty(), c.outcome == O::Purged) << told.toStdString();
        if (c.outcome != O::Purged) {
            EXPECT_TRUE(told.contains(QString::fromLatin1(c.latest))) << told.toStdString();
            EXPECT_TRUE(told.contains(QString::fromLatin1(c.now).left(10))) << told.toStdString();
        }
    }
    EXPECT_TRUE(errors.isEmpty()) << errors.join(u'\n').toStdString();
}

// A log left unused for longer than it keeps rows keeps them at the first opening and is
// trimmed once it holds rows of a day before.
TEST_F(LogDbFixture, PurgeAfterALongPauseTrimsAtALaterOpening) {
    const auto row = [](const char* user, const QDate& day) {
        return makeRow(QString::fromLatin1(user), "x", "Login",
                       day.toString("yyyy-MM-dd") + QStringLiteral(" 08:00:00"),
                       logDeleteDate(kDefaultLogRetention, day).toString("yyyy-MM-dd"));
    };
    const QDate before(2026, 11, 1);
    const QDate back(2026, 12, 1);
    // "old" is due on 8 November and "back" on 8 December. On 1 December the one row from an
    // earlier day is past its time, which looks the same as a clock set forward, so nothing goes.
    ASSERT_TRUE(db->addLog(row("old", before)));
    ASSERT_TRUE(db->addLog(row("back", back)));
    EXPECT_EQ(db->deleteExpired(QDateTime(back, QTime(9, 0))).outcome,
              LogPurge::Outcome::KeptClockAhead);
    EXPECT_EQ(usersOf(LogInfoDBHelper::buildLogPageSQL(20, 1, {})), (QStringList{"old", "back"}));
    // Two days later "back" is itself a row from an earlier day and not yet due. It bears the
    // clock out, and "old" is removed.
    const LogPurge next = db->deleteExpired(QDateTime(back.addDays(2), QTime(9, 0)));
    EXPECT_EQ(next.outcome, LogPurge::Outcome::Purged);
    EXPECT_EQ(next.removed, 1);
    EXPECT_EQ(usersOf(LogInfoDBHelper::buildLogPageSQL(20, 1, {})), QStringList{"back"});
}

TEST(LogRetention, DaysPerIndex) {
    const QDate d(2026, 1, 1);
    // Days and indices are read side by side: index 0 keeps a year, index 5 a week. Index 6 and
    // the invalid -1 both give 0 days, so the delete day is the day of writing.
    const int days[] = {365, 183, 90, 30, 15, 7, 0, 0};
    const int index[] = {0, 1, 2, 3, 4, 5, 6, -1};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(logDeleteDate(index[i], d), d.addDays(days[i])) << index[i];
    EXPECT_EQ(logRetentionNames().at(kDefaultLogRetention), QStringLiteral("一个星期"));
}

TEST(LogLocalise, LongerKeywordsFirstAndCaseIgnored) {
    // The texts are shared by the process; the reset keeps the expected Chinese words from
    // depending on what an earlier test loaded.
    resourceTexts().reset();
    EXPECT_EQ(localiseLogAction(QStringLiteral("WindowCloseAll")), resText("SLog_WindowCloseAll"));
    EXPECT_EQ(localiseLogAction(QStringLiteral("windowcreate")), QStringLiteral("开窗"));
    EXPECT_EQ(localiseLogAction(QStringLiteral("LoadSceneFromDevice")),
              resText("SLog_LoadSceneFromDevice"));
    // The device notices' tags are shown in the chosen language too.
    EXPECT_EQ(localiseLogAction(QStringLiteral("Matrix")), QStringLiteral("矩阵"));
    EXPECT_EQ(localiseLogAction(QStringLiteral("CustomCommand")), QStringLiteral("自定义命令"));
    // "SubChannel" contains "Channel". If the shorter keyword were replaced first, "Sub" would be
    // left in front of its translation and the longer one would no longer be found.
    EXPECT_EQ(localiseLogContent(QStringLiteral("SubChannel:2")),
              resText("SLog_SubChannel") + QStringLiteral(":2"));
    // Both keywords in one text: each gets its own translation, and the numbers, colons and the
    // space between stay as they are.
    EXPECT_EQ(localiseLogContent(QStringLiteral("Channel:1 SubChannel:2")),
              resText("SLog_Channel") + QStringLiteral(":1 ") + resText("SLog_SubChannel") +
                  QStringLiteral(":2"));
}

TEST_F(LogDbFixture, ExportWritesLocalisedLinesInTheSystemCodePage) {
    resourceTexts().reset();
    ASSERT_TRUE(db->addLog(makeRow("管理员", "10.0.0.1", "WindowCreate", "2026-03-04 08:00:00")));
    ASSERT_TRUE(db->addLog(makeRow("User", "10.0.0.2", "Login", "2026-03-05 08:00:00")));
    const QString file = root.file(QStringLiteral("out.csv"));
    LogFilter f;
    f.ip = QStringLiteral("10.0.0.1");
    ASSERT_TRUE(db->exportToFile(file, f, true));
    const QString expected = QStringLiteral("管理员,10.0.0.1,开窗,") +
                             localiseLogContent(QStringLiteral("Group:1 WndId:2")) +
                             QStringLiteral(",2026-03-04 08:00:00\r\n");
    // The whole file is compared, so it has no heading line and no byte order mark. A line holds
    // user, address, action, content and time of writing, ends in CR LF, and leaves the delete day
    // out.
    EXPECT_EQ(root.read(QStringLiteral("out.csv")), gbk::encode(expected));
}

}  // namespace
}  // namespace vx
