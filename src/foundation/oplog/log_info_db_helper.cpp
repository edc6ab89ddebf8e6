/*
 * Keeps operation records in an encrypted SQLite table and counts, pages, purges and exports them.
 * Each database operation first calls connect, which opens the file if it is not open and creates
 * a missing table. When opening or inserting finds the file damaged, replaceDamaged moves it away
 * and the step is tried once more on a new file; a query that fails after a successful open is
 * only reported. Rows read by queryRows travel through row_ to onRow, which readPage borrows for
 * the length of its own query.
 */
#include "foundation/oplog/log_info_db_helper.h"

#include "foundation/app/data_root.h"
#include "foundation/app/debug_log.h"
#include "foundation/app/file_io.h"
#include "foundation/app/refused_files.h"
#include "foundation/monitor/secret_masking.h"
#include "foundation/oplog/log_database_key.h"
#include "foundation/oplog/log_localize.h"
#include "foundation/text/csv_line.h"
#include "foundation/text/gbk_codec.h"

#include "foundation/delphi/format_text.h"
#include "foundation/lang/lang_mgr.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <array>
#include <cerrno>
#include <utility>

namespace vx {

QString LogInfoDBHelper::defaultPath() {
    return configFile(QStringLiteral("LogInfo.dat"));
}

QString LogInfoDBHelper::createTableSql() {
    return QStringLiteral(
        "CREATE TABLE \"OptActTbl\" (\"Id\" INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL, "
        "\"User\" TEXT(256) NOT NULL, \"IP\" TEXT(256) NOT NULL, \"Action\" TEXT(256) NOT NULL, "
        "\"Content\" TEXT(512) NOT NULL, \"CreateTime\" TEXT(256) NOT NULL, "
        "\"DeleteTime\" TEXT(256) NOT NULL)");
}

namespace {

// The callers fill the %s places in order, so a reworded text must keep that order. The two purge
// texts differ: the first takes the clock's day and then the log's day, the second the reverse.
constexpr std::array<RegisteredText, 4> kLogDatabaseTexts{{
    {"SLogDbSetAside",
     u"操作日志数据库 %s 无法读取（%s），已另存为 %s；新的操作记录写入新建的数据库。"},
    {"SLogDbUnread", u"无法读取操作日志数据库 %s（%s）"},
    {"SLogPurgeKeptClockAhead",
     u"操作日志未清理：系统时间 %s 已超过 %s 及以前所有记录的保存期限，时钟可能被调快。"
     u"请检查系统时间；时间正确时，过期记录将在以后打开日志时清理。"},
    {"SLogPurgeKeptRowsAhead",
     u"操作日志未清理：有记录的日期 %s 晚于系统时间 %s，时钟可能被调慢或曾被调快。"
     u"请检查系统时间；在此之前不删除任何记录。"},
}};

// The static initialiser registers the texts once, at the first lookup and before resText needs
// them; C++ makes this initialisation safe between threads.
QString logDbText(const char* name) {
    static const bool registered = [] {
        registerLanguageTexts(kLogDatabaseTexts);
        return true;
    }();
    (void)registered;
    return resText(name);
}

// Only these two failures justify moving the file away; after any other one it stays in place.
bool isDamagedDatabase(DatabaseFailure f) {
    return f == DatabaseFailure::NotADatabase || f == DatabaseFailure::Damaged;
}

}  // namespace

std::span<const RegisteredText> logDatabaseTexts() {
    return kLogDatabaseTexts;
}

QString logDatabaseSetAsideText(const QString& path, const QString& why, const QString& keptAs) {
    return delphiFormat(logDbText("SLogDbSetAside"),
                        {QDir::toNativeSeparators(path), why, QDir::toNativeSeparators(keptAs)});
}

QString logPurgeKeptText(const LogPurge& purge) {
    const QString today = purge.today.toString(QStringLiteral("yyyy-MM-dd"));
    const QString latest = purge.latest.toString(QStringLiteral("yyyy-MM-dd"));
    switch (purge.outcome) {
        case LogPurge::Outcome::KeptClockAhead:
            return delphiFormat(logDbText("SLogPurgeKeptClockAhead"), {today, latest});
        case LogPurge::Outcome::KeptRowsAhead:
            return delphiFormat(logDbText("SLogPurgeKeptRowsAhead"), {latest, today});
        case LogPurge::Outcome::Purged:
        case LogPurge::Outcome::Failed:
            break;
    }
    // Reached for Purged and Failed, which have no text to show here.
    return {};
}

QString logDatabaseUnreadText(const QString& path, const QString& why) {
    return delphiFormat(logDbText("SLogDbUnread"), {QDir::toNativeSeparators(path), why});
}

LogInfoDBHelper::LogInfoDBHelper(const QString& path, const QByteArray& key)
    : path_(path), key_(key.isEmpty() ? logDatabaseKey() : key) {
    // An empty file is one whose making did not finish: it is made now, as a missing one.
    const QFileInfo file(path_);
    // Leaving a filled file unopened lets the owner set onError and setAsideDamaged before the
    // first use can need them.
    if (file.exists() && file.size() > 0)
        return;  // opened at its first use
    // onError cannot be set yet, so a failure here reaches only the debug log. The database stays
    // closed, and the next operation tries again through connect.
    openDatabase();
}

void LogInfoDBHelper::report(const QString& message) {
    debugLog(QStringLiteral("LogInfo"), message);
    if (onError)
        onError(message);
}

// The second pass runs only after replaceDamaged has moved a damaged file away; any other failure
// ends the loop in the first pass.
bool LogInfoDBHelper::openDatabase() {
    for (int attempt = 0; attempt < 2; ++attempt) {
        QString error;
        bool ok = db_.open(path_, key_, true, &error);
        // A failed count also converts to 0, so the empty error text is what tells a missing table
        // from a failed read. Without that test a create statement would run against an unreadable
        // file.
        if (ok &&
            db_.scalar(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND "
                                      "name = 'OptActTbl'"),
                       {}, &error)
                    .toInt() == 0)
            ok = error.isEmpty() && db_.exec(createTableSql(), {}, &error);
        if (ok) {
            failureText_.clear();
            failure_ = DatabaseFailure::None;
            return true;
        }
        // Taken before close(), so that the reason belongs to the step that failed.
        const DatabaseFailure failure = db_.failure();
        db_.close();
        report(error);
        if (attempt == 0 && isDamagedDatabase(failure) && replaceDamaged(failure))
            continue;
        failure_ = failure;
        failureText_ = logDatabaseUnreadText(path_, databaseFailureText(failure));
        return false;
    }
    return false;
}

// Moves the files and adds the operator's notice, but opens nothing: the caller's second pass does
// that. False means the file was not moved, and the caller then records the failure.
bool LogInfoDBHelper::replaceDamaged(DatabaseFailure failure) {
    if (!setAsideDamaged)
        return false;
    // addLogs arrives here with the database still open, and Windows normally refuses to rename an
    // open file.
    db_.close();
    const QString keptAs = keepDamagedFileAside(path_);
    if (keptAs.isEmpty())
        return false;
    // Its journal goes with it: the new file would take it for its own.
    const QString journal = path_ + QStringLiteral("-journal");
    if (QFileInfo::exists(journal))
        QFile::rename(journal, keptAs + QStringLiteral("-journal"));
    refusedFileNotices().addNote(
        logDatabaseSetAsideText(path_, databaseFailureText(failure), keptAs));
    return true;
}

bool LogInfoDBHelper::connect() {
    return db_.isOpen() || openDatabase();
}

bool LogInfoDBHelper::addLog(const OptActTbl& row) {
    return addLogs(std::span<const OptActTbl>(&row, 1));
}

bool LogInfoDBHelper::addLogs(std::span<const OptActTbl> rows) {
    // An empty batch succeeds without opening or creating the database.
    if (rows.empty())
        return true;
    // More than one row goes in one transaction: one write to the disk for all of them.
    const bool together = rows.size() > 1;
    // A retry repeats the whole batch from BEGIN, since the new database holds none of its rows.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (!connect())
            return false;
        QString error;
        // IMMEDIATE takes SQLite's write lock at the start, so a competing writer is met before
        // the first insert and not halfway through the rows. A single row needs no BEGIN, because
        // SQLite wraps a lone statement in its own transaction.
        bool ok = !together || db_.exec(QStringLiteral("BEGIN IMMEDIATE"), {}, &error);
        for (size_t i = 0; ok && i < rows.size(); ++i) {
            const OptActTbl& row = rows[i];
            ok = db_.exec(QStringLiteral("INSERT INTO OptActTbl (User, IP, Action, Content, "
                                         "CreateTime, DeleteTime) VALUES (?, ?, ?, ?, ?, ?)"),
                          {row.User, row.IP, row.Action, maskSecrets(row.Content), row.CreateTime,
                           row.DeleteTime},
                          &error);
        }
        // A failed COMMIT is handled like a failed insert and ends in the ROLLBACK below.
        if (ok && together)
            ok = db_.exec(QStringLiteral("COMMIT"), {}, &error);
        if (ok) {
            failure_ = DatabaseFailure::None;
            return true;
        }
        // Read before ROLLBACK runs, because that is another statement on the same database and
        // could replace the reason.
        const DatabaseFailure failure = db_.failure();
        if (together)
            db_.exec(QStringLiteral("ROLLBACK"));  // none of the rows stays
        report(error);
        // A file found damaged only now (its first pages were whole) is set aside as well.
        if (attempt == 0 && isDamagedDatabase(failure) && replaceDamaged(failure))
            continue;
        failure_ = failure;
        return false;
    }
    return false;
}

int LogInfoDBHelper::getRecordCount(const LogFilter& filter) {
    if (!connect())
        return 0;
    const SqlClause where = filter.toSql();
    QString error;
    const QVariant v = db_.scalar(
        QStringLiteral("select count(*) as totalRecord from OptActTbl where (1=1)") + where.text,
        where.binds, &error);
    if (!error.isEmpty())
        report(error);
    // 0 stands both for no matching rows and for a failed count; only the report tells them apart.
    return v.isValid() ? v.toInt() : 0;
}

void LogInfoDBHelper::getIPList(QStringList& list) {
    if (!connect())
        return;
    QString error;
    if (!db_.query(
            QStringLiteral("select IP from OptActTbl group by IP order by ip desc"), {},
            [&](const SqlRow& row) {
                list.append(row.text(QStringLiteral("IP")));
                return true;
            },
            &error))
        report(error);
}

bool LogInfoDBHelper::queryRows(const SqlClause& query) {
    if (!connect())
        return false;
    QString error;
    const bool ok = db_.query(
        query.text, query.binds,
        [&](const SqlRow& r) {
            // row_ is reused for each row, so a handler that wants to keep one must copy it.
            row_.Id = r.integer(QStringLiteral("Id"));
            row_.User = r.text(QStringLiteral("User"));
            row_.IP = r.text(QStringLiteral("IP"));
            row_.Action = r.text(QStringLiteral("Action"));
            row_.Content = r.text(QStringLiteral("Content"));
            row_.CreateTime = r.text(QStringLiteral("CreateTime"));
            row_.DeleteTime = r.text(QStringLiteral("DeleteTime"));
            if (onRow)
                onRow(row_);
            return true;
        },
        &error);
    if (!ok)
        report(error);
    return ok;
}

// Reads the page from whichever end of the log is nearer. With 95 rows and a page size of 10, page
// 3 skips 20 rows and is read from the oldest, while page 10 would skip 90, more than 47, and is
// read from the newest.
std::vector<OptActTbl> LogInfoDBHelper::readPage(int pageSize, int page, int rowCount,
                                                 const LogFilter& filter) {
    std::vector<OptActTbl> rows;
    if (pageSize <= 0 || page < 1)
        return rows;
    // Widened before multiplying, so a high page number cannot overflow int.
    const qint64 skipped = qint64{pageSize} * (page - 1);
    const bool fromNewest = skipped > rowCount / 2;
    SqlClause query = buildLogPageSQL(pageSize, page, filter);
    if (fromNewest) {
        // The page's rows counted from the newest: those after it are skipped.
        const qint64 after = qMax<qint64>(0, qint64{rowCount} - skipped - pageSize);
        // For page 10 of those 95 rows, after is 0 and take is 5; for page 6 they are 35 and 10.
        const qint64 take = qMin<qint64>(pageSize, qint64{rowCount} - skipped);
        // A page past the end stops here. SQLite reads a negative limit as no limit, so the query
        // would otherwise return the whole log.
        if (take <= 0)
            return rows;
        query = filter.toSql();
        query.text = QStringLiteral("select * from OptActTbl where (1=1)") + query.text +
                     QStringLiteral(" order by Id desc limit ? offset ?");
        // These two follow the filter's values, matching the placeholders' order in the text.
        query.binds.append(take);
        query.binds.append(after);
    }
    // The caller's onRow is put aside so that it does not see these rows, and it is restored right
    // after the query. The collector copies each row out of row_.
    const auto previous = std::exchange(onRow, [&rows](const OptActTbl& row) { rows.push_back(row); });
    queryRows(query);
    onRow = previous;
    // The descending query delivered the newest row first; reversing restores writing order.
    if (fromNewest)
        std::reverse(rows.begin(), rows.end());
    return rows;
}

// Runs its checks on the clock before deleting anything. The outcome starts as Purged and changes
// only when a check or a statement fails. Each query runs only if the earlier ones left no error,
// so the error reported at the end is the first one.
LogPurge LogInfoDBHelper::deleteExpired(const QDateTime& now) {
    LogPurge out;
    out.today = now.date();
    if (!connect()) {
        out.outcome = LogPurge::Outcome::Failed;
        return out;
    }
    const auto stamp = [](const QDateTime& t) {
        return t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    };
    const QString today = out.today.toString(QStringLiteral("yyyy-MM-dd"));
    // The margin is a full day: at noon on 10 May, only rows later than noon on 11 May count as
    // ahead. SQL's max over no rows is NULL, which is how "none" is recognised below.
    QString error;
    // The rows' own times against the clock; a time that is no date (NULL) counts for none.
    const QVariant ahead = db_.scalar(
        QStringLiteral("select max(datetime(CreateTime)) from OptActTbl "
                       "where datetime(CreateTime) > datetime(?)"),
        {stamp(now.addDays(1))}, &error);
    QVariant before;
    QVariant kept;
    // The newest row more than a day old. Rows of the last day are left out, because those written
    // under a wrong clock would seem to confirm it.
    if (error.isEmpty())
        before = db_.scalar(QStringLiteral("select max(datetime(CreateTime)) from OptActTbl "
                                           "where datetime(CreateTime) < datetime(?)"),
                            {stamp(now.addDays(-1))}, &error);
    // Counts the rows more than a day old that the purge would leave; 0 means it would take all
    // the dated ones.
    if (error.isEmpty())
        kept = db_.scalar(QStringLiteral("select count(*) from OptActTbl where datetime(CreateTime) "
                                         "< datetime(?) and not (Date(DeleteTime) <= Date(?))"),
                          {stamp(now.addDays(-1)), today}, &error);
    if (error.isEmpty()) {
        const auto dayOf = [](const QVariant& v) {
            // The first ten characters of "2024-05-09 08:15:00" are its date.
            return QDate::fromString(v.toString().left(10), QStringLiteral("yyyy-MM-dd"));
        };
        // Rows ahead of the clock are tested first, so that outcome wins when both conditions
        // hold.
        if (!ahead.isNull() && ahead.isValid()) {
            out.outcome = LogPurge::Outcome::KeptRowsAhead;
            out.latest = dayOf(ahead);
        } else if (!before.isNull() && before.isValid() && kept.toInt() == 0) {
            // Say the log ends on 3 January with its last rows due on 2 April, and the clock reads
            // 1 June: before is 3 January and kept is 0, so nothing is removed. Once a row written
            // on 1 June is more than a day old and not yet due, kept is 1 and the purge goes
            // ahead.
            out.outcome = LogPurge::Outcome::KeptClockAhead;
            out.latest = dayOf(before);
        }
        if (out.outcome != LogPurge::Outcome::Purged) {
            debugLog(QStringLiteral("LogInfo"),
                     QStringLiteral("expired rows kept: the clock reads %1, the log's latest "
                                    "day %2 (%3)")
                         .arg(stamp(now), out.latest.toString(Qt::ISODate),
                              out.outcome == LogPurge::Outcome::KeptRowsAhead
                                  ? QStringLiteral("rows dated ahead of the clock")
                                  : QStringLiteral("every earlier row past its keeping time")));
            return out;
        }
        // Counted before the delete, with the same condition, because afterwards the rows are
        // gone.
        const QVariant removed = db_.scalar(
            QStringLiteral("select count(*) from OptActTbl where Date(DeleteTime) <= Date(?)"),
            {today}, &error);
        if (error.isEmpty() &&
            db_.exec(QStringLiteral("Delete from OptActTbl where Date(DeleteTime) <= Date(?)"),
                     {today}, &error)) {
            out.removed = removed.toInt();
            return out;
        }
    }
    report(error);
    out.outcome = LogPurge::Outcome::Failed;
    return out;
}

QString LogInfoDBHelper::exportLine(const QStringList& fields, bool csv) {
    return csv ? csvLine(fields, CsvBlanks::Bare) : fields.join(u' ');
}

bool LogInfoDBHelper::exportToFile(const QString& fileName, const LogFilter& filter, bool csv) {
    if (!connect())
        return false;
    const SqlClause where = filter.toSql();
    // All lines are collected before the file is touched, so a failed read leaves an existing
    // export as it was.
    QStringList lines;
    QString error;
    const bool ok = db_.query(
        QStringLiteral("select * from OptActTbl where (1=1)") + where.text + u" order by Id",
        where.binds,
        [&](const SqlRow& r) {
            lines.append(exportLine({r.text(QStringLiteral("User")), r.text(QStringLiteral("IP")),
                                     localiseLogAction(r.text(QStringLiteral("Action"))),
                                     localiseLogContent(r.text(QStringLiteral("Content"))),
                                     r.text(QStringLiteral("CreateTime"))},
                                    csv));
            return true;
        },
        &error);
    if (!ok) {
        failure_ = db_.failure();
        failureText_ = logDatabaseUnreadText(path_, databaseFailureText(failure_));
        report(error);
        return false;
    }
    QString text;
    // Each line, the last one included, ends in CR LF; a filter that matches nothing produces an
    // empty text, which is still written.
    for (const QString& line : lines)
        text += line + QStringLiteral("\r\n");
    // Cleared so that an error number left by an earlier call cannot be given as the reason this
    // write failed.
    errno = 0;
    if (!writeFileAtomic(fileName, gbk::encode(text))) {
        // Only the text changes here: failure_ describes the database, and its read succeeded.
        failureText_ = fileNotWrittenText(fileName, errno);
        report(failureText_);
        return false;
    }
    return true;
}

int LogInfoDBHelper::calcPageCount(int count, int pageSize) {
    if (pageSize <= 0 || count <= 0)
        return 0;
    // Rounds up: 95 rows at 10 a page give 104 / 10 = 10 pages, and 100 rows give 109 / 10, also
    // 10.
    return (count + pageSize - 1) / pageSize;
}

// Page 3 at 20 rows a page binds limit 20 and offset 40, after the filter's own values. It does
// not check its arguments; readPage rejects a page below 1 or a size below 1 before calling it.
SqlClause LogInfoDBHelper::buildLogPageSQL(int pageSize, int page, const LogFilter& filter) {
    SqlClause c = filter.toSql();
    c.text = QStringLiteral("select * from OptActTbl where (1=1)") + c.text +
             QStringLiteral(" order by Id limit ? offset ?");
    c.binds.append(pageSize);
    c.binds.append(qint64{pageSize} * (page - 1));
    return c;
}

}  // namespace vx
