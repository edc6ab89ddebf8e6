#pragma once
// The main window's operation-log writer: every operator action on the wall becomes one row
// of the operation-log database with the current user, the controller link address, the
// action tag, the content text, the time of writing and the day from which the row may be
// purged (the log retention choice). Records are written on remote, timer and alarm paths
// too, so a failed write is told without a box (the window's status line and log list,
// refusedFileNotices()): once when writing stops, and again when it works again.
//
// The window's own records (queueOperationLog: a window opened, a scene recalled, a user
// switched) are written on the log's writer thread, never on the window's: each write is a
// wait for the disk, and a split layout of thousands of windows writes a record per window.
// The records queued while the writer writes go in together, in one transaction.
//
// The retention choice (0..5, [Loginfo] DeleteTime of the main configuration file, default
// 5) is kept here and written back when the operator changes it in the log viewer.

#include "foundation/lang/resource_texts.h"
#include "foundation/oplog/log_info_db_helper.h"
#include "foundation/oplog/opt_act_row.h"

#include <QDateTime>
#include <QString>
#include <functional>
#include <memory>
#include <span>

namespace vx {

class EncryptIniFile;

class OperationLog {
public:
    // Where the record's user, address and time come from. Empty functions take the
    // console's own: the user manager's current user, the device manager's link address and
    // the local clock.
    struct Sources {
        std::function<QString()> userName;
        std::function<QString()> linkAddress;
        std::function<QDateTime()> now;
    };

    // Reads the retention choice from `mainConfig` ([Loginfo] DeleteTime) and opens the log
    // database at `databasePath`.
    OperationLog(EncryptIniFile& mainConfig, Sources sources = {},
                 const QString& databasePath = LogInfoDBHelper::defaultPath());
    ~OperationLog();
    OperationLog(const OperationLog&) = delete;
    OperationLog& operator=(const OperationLog&) = delete;

    // Writes one record; false when the database refused it. The first refusal after a
    // write that worked is told, and so is the first write that works after refusals.
    bool addOperationLog(const QString& action, const QString& content);
    // The record is made now (its user, address and time) and written on the writer thread;
    // a refusal is told as addOperationLog tells it once the writer met it.
    void queueOperationLog(const QString& action, const QString& content);
    // Runs `done` on this thread once every record queued before it was written or refused.
    void whenQueuedWritten(std::function<void()> done);
    // Returns once the records queued were written or refused: for the end of the process,
    // which ends without waiting for the writer thread.
    void writeQueuedNow();
    // The record as addOperationLog fills it (without writing it).
    OptActTbl makeRecord(const QString& action, const QString& content) const;

    int retention() const { return retention_; }
    // Stores the choice and writes it as [Loginfo] DeleteTime.
    void setLogRetention(int choice);

    LogInfoDBHelper& database() { return *db_; }

private:
    class Writer;
    // A write of the writer thread ended (on this thread).
    void noteWritten(bool written, DatabaseFailure failure);

    EncryptIniFile& config_;
    Sources sources_;
    QString databasePath_;
    std::unique_ptr<LogInfoDBHelper> db_;
    OptActTbl row_;  // one record, reused for every write
    int retention_;
    bool failing_ = false;  // the last write was refused (and that was told)
    std::unique_ptr<QObject> alive_;  // receives the writer's reports on this thread
    std::unique_ptr<Writer> writer_;  // goes first: its last writes end before the rest
};

// "操作日志无法写入数据库 %s，新的操作记录将会丢失！" and "操作日志又可以写入了。"
QString operationLogNotWrittenText(const QString& path);
// The same with the reason: "操作日志无法写入数据库 %s（%s），新的操作记录将会丢失！".
QString operationLogNotWrittenText(const QString& path, const QString& why);
QString operationLogWrittenAgainText();
std::span<const RegisteredText> operationLogTexts();

}  // namespace vx
