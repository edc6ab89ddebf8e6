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

#include <QFile>
#include <algorithm>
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

LogInfoDBHelper::LogInfoDBHelper(const QString& path, const QByteArray& key)
    : path_(path), key_(key.isEmpty() ? logDatabaseKey() : key) {
    if (QFile::exists(path_))
        return;
    QString error;
    if (!db_.open(path_, key_, true, &error) || !db_.exec(createTableSql(), {}, &error)) {
        db_.close();
        report(error);
    }
}

void LogInfoDBHelper::report(const QString& message) {
    debugLog(QStringLiteral("LogInfo"), message);
    if (onError)
        onError(message);
}

bool LogInfoDBHelper::connect() {
    if (db_.isOpen())
        return true;
    QString error;
    if (!db_.open(path_, key_, false, &error)) {
        report(error);
        return false;
    }
    return true;
}

bool LogInfoDBHelper::addLog(const OptActTbl& row) {
    if (!connect())
        return false;
    QString error;
    if (!db_.exec(QStringLiteral("INSERT INTO OptActTbl (User, IP, Action, Content, CreateTime, "
                                 "DeleteTime) VALUES (?, ?, ?, ?, ?, ?)"),
                  {row.User, row.IP, row.Action, maskSecrets(row.Content), row.CreateTime,
                   row.DeleteTime},
                  &error)) {
        report(error);
        return false;
    }
    return true;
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

std::vector<OptActTbl> LogInfoDBHelper::readPage(int pageSize, int page, int rowCount,
                                                 const LogFilter& filter) {
    std::vector<OptActTbl> rows;
    if (pageSize <= 0 || page < 1)
        return rows;
    const qint64 skipped = qint64{pageSize} * (page - 1);
    const bool fromNewest = skipped > rowCount / 2;
    SqlClause query = buildLogPageSQL(pageSize, page, filter);
    if (fromNewest) {
        // The page's rows counted from the newest: those after it are skipped.
        const qint64 after = qMax<qint64>(0, qint64{rowCount} - skipped - pageSize);
        const qint64 take = qMin<qint64>(pageSize, qint64{rowCount} - skipped);
        if (take <= 0)
            return rows;
        query = filter.toSql();
        query.text = QStringLiteral("select * from OptActTbl where (1=1)") + query.text +
                     QStringLiteral(" order by Id desc limit ? offset ?");
        query.binds.append(take);
        query.binds.append(after);
    }
    const auto previous = std::exchange(onRow, [&rows](const OptActTbl& row) { rows.push_back(row); });
    queryRows(query);
    onRow = previous;
    if (fromNewest)
        std::reverse(rows.begin(), rows.end());
    return rows;
}

bool LogInfoDBHelper::deleteExpired() {
    if (!connect())
        return false;
    QString error;
    if (!db_.exec(QStringLiteral("Delete from OptActTbl where Date(DeleteTime) <= "
                                 "DATE('now', '0 day', 'localtime')"),
                  {}, &error)) {
        report(error);
        return false;
    }
    return true;
}

QString LogInfoDBHelper::exportLine(const QStringList& fields, bool csv) {
    return csv ? csvLine(fields, CsvBlanks::Bare) : fields.join(u' ');
}

bool LogInfoDBHelper::exportToFile(const QString& fileName, const LogFilter& filter, bool csv) {
    if (!connect())
        return false;
    const SqlClause where = filter.toSql();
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
        report(error);
        return false;
    }
    QString text;
    for (const QString& line : lines)
        text += line + QStringLiteral("\r\n");
    errno = 0;
    if (!writeFileAtomic(fileName, gbk::encode(text))) {
        report(fileNotWrittenText(fileName, errno));
        return false;
    }
    return true;
}

int LogInfoDBHelper::calcPageCount(int count, int pageSize) {
    if (pageSize <= 0 || count <= 0)
        return 0;
    return (count + pageSize - 1) / pageSize;
}

SqlClause LogInfoDBHelper::buildLogPageSQL(int pageSize, int page, const LogFilter& filter) {
    SqlClause c = filter.toSql();
    c.text = QStringLiteral("select * from OptActTbl where (1=1)") + c.text +
             QStringLiteral(" order by Id limit ? offset ?");
    c.binds.append(pageSize);
    c.binds.append(qint64{pageSize} * (page - 1));
    return c;
}

}  // namespace vx
