#pragma once
// The operation-log database "Config/LogInfo.dat": an SQLite file encrypted under the log
// key, with the one table "OptActTbl". Every statement binds its values. Database failures
// never escape: they go to onError with the reason and the operation reports false or 0.

#include "foundation/db/encrypted_database.h"
#include "foundation/oplog/log_filter.h"
#include "foundation/oplog/opt_act_row.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace vx {

class LogInfoDBHelper {
public:
    // The database file below the data root.
    static QString defaultPath();

    // Creates the file with its table when it does not exist. An existing file is never
    // replaced, also when it cannot be opened.
    explicit LogInfoDBHelper(const QString& path = defaultPath(), const QByteArray& key = {});

    const QString& path() const { return path_; }
    const QByteArray& key() const { return key_; }

    std::function<void(const QString& message)> onError;
    std::function<void(const OptActTbl& row)> onRow;

    bool connect();
    bool addLog(const OptActTbl& row);
    int getRecordCount(const LogFilter& filter);
    // Appends the distinct addresses, highest first.
    void getIPList(QStringList& list);
    // Runs a row query and calls onRow per row; true when all rows were read.
    bool queryRows(const SqlClause& query);
    // Removes the rows whose DeleteTime is today or earlier.
    bool deleteExpired();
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

    QString path_;
    QByteArray key_;
    EncryptedDatabase db_;
    OptActTbl row_;
};

}  // namespace vx
