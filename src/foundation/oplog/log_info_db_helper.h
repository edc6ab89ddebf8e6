#pragma once
// The operation-log database "Config/LogInfo.dat": an SQLite file encrypted under the log
// key, with the one table "OptActTbl". Every statement binds its values. Database failures
// never escape: they go to onError with the reason and the operation reports false or 0.

#include "foundation/db/encrypted_database.h"
#include "foundation/lang/resource_texts.h"
#include "foundation/oplog/log_filter.h"
#include "foundation/oplog/opt_act_row.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <span>
#include <vector>

namespace vx {

// What a purge of the expired rows did.
struct LogPurge {
    enum class Outcome {
        Purged,          // the expired rows were removed (none, perhaps)
        KeptClockAhead,  // nothing removed: the clock stands past the keeping time of every
                         // row written before its last day
        KeptRowsAhead,   // nothing removed: rows are dated more than a day after the clock
        Failed,          // the database could not be read or changed (onError told why)
    };
    Outcome outcome = Outcome::Purged;
    int removed = 0;
    QDate today;   // the clock's day the purge went by
    QDate latest;  // Kept*: the newest row's day (ahead), or the newest one before the last day
};

class LogInfoDBHelper {
public:
    // The database file below the data root.
    static QString defaultPath();

    // Creates the file with its table when it does not exist or is empty (a start that could
    // not finish making it, on a full disk, leaves it so); a database without the table gets
    // it at its first use. The file is opened only through the data root's gate: a link
    // leading out of the root or to nothing, or no file in its place, is refused (told, and
    // nothing is made). A file that is not a database under the key, or whose pages are
    // damaged, is set aside whole ("<name>.damaged-<time>", told with its name) and a new
    // database takes its place, unless `setAsideDamaged` is off (a reader beside the one
    // that writes, such as an export).
    explicit LogInfoDBHelper(const QString& path = defaultPath(), const QByteArray& key = {});

    const QString& path() const { return path_; }
    const QByteArray& key() const { return key_; }

    // The failure for the debug log (English, with SQLite's words).
    std::function<void(const QString& message)> onError;
    std::function<void(const OptActTbl& row)> onRow;
    bool setAsideDamaged = true;

    // Why the last read or export failed, in the operator's language (the database named).
    const QString& failureText() const { return failureText_; }
    // Why the database last failed (None after an operation that worked).
    DatabaseFailure lastFailure() const { return failure_; }

    bool connect();
    bool addLog(const OptActTbl& row);
    // The rows in one transaction (one write to the disk for all of them); false, with none
    // of them written, when the database refused them.
    bool addLogs(std::span<const OptActTbl> rows);
    int getRecordCount(const LogFilter& filter);
    // Appends the distinct addresses, highest first.
    void getIPList(QStringList& list);
    // Runs a row query and calls onRow per row; true when all rows were read.
    bool queryRows(const SqlClause& query);
    // Removes the rows whose DeleteTime is `now`'s day or earlier, unless the clock cannot be
    // trusted for it: a clock set forward (a dead clock battery, a time server's step, a date
    // typed wrong) would otherwise take the whole log with it. Nothing is removed when rows
    // are dated more than a day after `now` (the clock went back, or stood ahead when they
    // were written), nor when the purge would remove every row written before `now`'s last
    // day (the clock stands past the keeping time of the log's latest activity). A log left
    // unused for longer than it keeps rows is trimmed at a later opening, once it holds rows
    // of a day before.
    LogPurge deleteExpired(const QDateTime& now = QDateTime::currentDateTime());
    // Writes every filtered row as one line (User, IP, action, content, CreateTime; action
    // and content in the current language; see exportLine) in the system code page. A file
    // that was there stays as it was when the write fails; onError tells why.
    bool exportToFile(const QString& fileName, const LogFilter& filter, bool csv);
    // One exported row: CSV fields quoted as spreadsheets read them, or the text form
    // (fields joined by a blank, as they are).
    static QString exportLine(const QStringList& fields, bool csv);

    static int calcPageCount(int count, int pageSize);
    // The rows of one page (1-based) in writing order.
    static SqlClause buildLogPageSQL(int pageSize, int page, const LogFilter& filter);
    // The rows of one page (1-based) of the `rowCount` rows under the filter, in writing
    // order. A page in the later half is read from the newest row backwards, so the latest
    // page costs as little as the first whatever the log's size.
    std::vector<OptActTbl> readPage(int pageSize, int page, int rowCount, const LogFilter& filter);

    static QString createTableSql();

private:
    void report(const QString& message);
    // Opens the file (making it or its table where needed); false, told, when it cannot be.
    bool openDatabase();
    // After a statement failed: a damaged file is set aside and a new one opened (true: try
    // the statement again).
    bool replaceDamaged(DatabaseFailure failure);

    QString path_;
    QByteArray key_;
    EncryptedDatabase db_;
    OptActTbl row_;
    QString failureText_;
    DatabaseFailure failure_ = DatabaseFailure::None;
};

// "操作日志数据库 %s 无法读取（%s），已另存为 %s；新的操作记录写入新建的数据库。"
QString logDatabaseSetAsideText(const QString& path, const QString& why, const QString& keptAs);
// "无法读取操作日志数据库 %s（%s）": a read or export that failed.
QString logDatabaseUnreadText(const QString& path, const QString& why);
// Why a purge kept the expired rows (empty for a purge that ran or failed): the clock, the
// newest row's day and what the operator can do, in the operator's language.
QString logPurgeKeptText(const LogPurge& purge);
std::span<const RegisteredText> logDatabaseTexts();

}  // namespace vx
