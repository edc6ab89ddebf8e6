/*
 * Stamps operator actions with user, address, time and deletion date and writes them to the log
 * database. A record is either written at once on the caller's thread or queued to a writer thread
 * with its own connection, which writes whatever has gathered in one batch. Both ways end in
 * noteWritten, which posts a notice only when writing starts to fail or works again.
 */
#include "main/oplog/operation_log.h"

#include "foundation/app/refused_files.h"
#include "foundation/delphi/format_text.h"
#include "foundation/device/device_magr.h"
#include "foundation/ini/encrypt_ini_file.h"
#include "foundation/lang/lang_mgr.h"
#include "foundation/oplog/log_retention.h"
#include "foundation/users/user_mgr.h"

#include <QMutex>
#include <QMutexLocker>
#include <QThread>
#include <utility>
#include <vector>

namespace vx {

namespace {

const QString kOpLogSection = QStringLiteral("Loginfo");
const QString kKey = QStringLiteral("DeleteTime");

constexpr RegisteredText kOperationLogTexts[] = {
    {"SOpLogNotWritten", u"操作日志无法写入数据库 %s，新的操作记录将会丢失！"},
    {"SOpLogWrittenAgain", u"操作日志又可以写入了。"},
    {"SOpLogNotWrittenWhy", u"操作日志无法写入数据库 %s（%s），新的操作记录将会丢失！"},
};

QString operationLogText(const char* name) {
    static const bool registered = [] {
        registerLanguageTexts(kOperationLogTexts);
        return true;
    }();
    (void)registered;
    return resText(name);
}

}  // namespace

// The writer thread: its own connection to the database, the records queued and not yet
// written, and one write under way at most (the records queued meanwhile follow together).
class OperationLog::Writer {
public:
    Writer(const QString& path, QObject& reportsTo) : path_(path), reportsTo_(&reportsTo) {
        thread_.setObjectName(QStringLiteral("operation log"));
        thread_.start();
        inThread_.moveToThread(&thread_);
    }
    ~Writer() {
        // What was queued is written before the thread ends.
        QMetaObject::invokeMethod(&inThread_, [this] {
            // Calls queued earlier run first, and quit() comes after the last write, so wait()
            // below returns with those records handled.
            writeQueued();
            thread_.quit();
        });
        thread_.wait();
    }
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    void add(OptActTbl row) {
        QMutexLocker locker(&lock_);
        queued_.push_back(std::move(row));
        // The old value tells whether a call is already on its way: three records added before the
        // thread wakes cause one call and one batch of three.
        if (std::exchange(writeAsked_, true))
            return;
        locker.unlock();
        QMetaObject::invokeMethod(&inThread_, [this] { writeQueued(); });
    }
    // `done` runs on the reports' thread after the records queued before it.
    void after(std::function<void()> done) {
        QMetaObject::invokeMethod(&inThread_, [this, done = std::move(done)]() mutable {
            // Any report of this write is posted to the same object first, so onWritten has run
            // before done does.
            writeQueued();
            QMetaObject::invokeMethod(reportsTo_, std::move(done));
        });
    }
    // Returns after the write, but the report still waits for the event loop of its thread.
    // Calling this on the writer thread would deadlock.
    void writeNow() {
        QMetaObject::invokeMethod(&inThread_, [this] { writeQueued(); },
                                  Qt::BlockingQueuedConnection);
    }
    std::function<void(bool written, DatabaseFailure failure)> onWritten;

private:
    void writeQueued() {
        std::vector<OptActTbl> rows;
        {
            QMutexLocker locker(&lock_);
            // Taking the rows and clearing the flag under one lock leaves no gap: a record added
            // later finds the flag clear and asks for a new write. The lock is not held during the
            // database work.
            rows.swap(queued_);
            writeAsked_ = false;
        }
        if (rows.empty())
            return;
        if (!db_)
            db_ = std::make_unique<LogInfoDBHelper>(path_);
        const bool written = db_->addLogs(rows);
        const DatabaseFailure failure = db_->lastFailure();
        QMetaObject::invokeMethod(reportsTo_, [report = onWritten, written, failure] {
            if (report)
                report(written, failure);
        });
    }

    QString path_;
    QObject* reportsTo_;  // outlives the writer
    QThread thread_;
    QObject inThread_;
    std::unique_ptr<LogInfoDBHelper> db_;  // made, used and freed on the thread
    QMutex lock_;
    std::vector<OptActTbl> queued_;
    bool writeAsked_ = false;
};

QString operationLogNotWrittenText(const QString& path) {
    return delphiFormat(operationLogText("SOpLogNotWritten"), {path});
}

QString operationLogNotWrittenText(const QString& path, const QString& why) {
    if (why.isEmpty())
        return operationLogNotWrittenText(path);
    return delphiFormat(operationLogText("SOpLogNotWrittenWhy"), {path, why});
}

QString operationLogWrittenAgainText() {
    return operationLogText("SOpLogWrittenAgain");
}

std::span<const RegisteredText> operationLogTexts() {
    return kOperationLogTexts;
}

OperationLog::OperationLog(EncryptIniFile& mainConfig, Sources sources, const QString& databasePath)
    : config_(mainConfig),
      sources_(std::move(sources)),
      databasePath_(databasePath),
      db_(std::make_unique<LogInfoDBHelper>(databasePath)),
      retention_(mainConfig.readInteger(kOpLogSection, kKey, kDefaultLogRetention)),
      alive_(std::make_unique<QObject>()),
      writer_(std::make_unique<Writer>(databasePath, *alive_)) {
    // Set before a record can be queued, as the writer thread reads it without a lock. Reports go
    // to alive_, so those not yet run when it is destroyed are dropped and do not reach a dead
    // log.
    writer_->onWritten = [this](bool written, DatabaseFailure failure) {
        noteWritten(written, failure);
    };
    if (!sources_.userName)
        sources_.userName = [] { return userMgr().CurrentUser; };
    if (!sources_.linkAddress)
        sources_.linkAddress = [] { return getDeviceMagr().controllerLinkName(); };
    if (!sources_.now)
        sources_.now = [] { return QDateTime::currentDateTime(); };
}

OperationLog::~OperationLog() = default;

// Runs on the calling thread for queued records too, so user and time are those of the action, not
// of the later write.
OptActTbl OperationLog::makeRecord(const QString& action, const QString& content) const {
    const QDateTime now = sources_.now();
    OptActTbl row;
    row.User = sources_.userName();
    row.IP = sources_.linkAddress();
    row.Action = action;
    row.CreateTime = now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    row.DeleteTime = logDeleteDate(retention_, now.date()).toString(QStringLiteral("yyyy-MM-dd"));
    row.Content = content;
    return row;
}

bool OperationLog::addOperationLog(const QString& action, const QString& content) {
    row_ = makeRecord(action, content);
    // This connection does not wait for the writer, so the record can land before ones queued
    // earlier.
    const bool written = db_->addLog(row_);
    noteWritten(written, db_->lastFailure());
    return written;
}

void OperationLog::queueOperationLog(const QString& action, const QString& content) {
    writer_->add(makeRecord(action, content));
}

void OperationLog::whenQueuedWritten(std::function<void()> done) {
    writer_->after(std::move(done));
}

void OperationLog::writeQueuedNow() {
    writer_->writeNow();
}

void OperationLog::noteWritten(bool written, DatabaseFailure failure) {
    // Equal values mean a change of state. From failing_ false, the results true, false, false,
    // true give two notes, one at the first false and one at the last true.
    if (written != failing_)
        return;
    failing_ = !written;
    refusedFileNotices().addNote(written ? operationLogWrittenAgainText()
                                         : operationLogNotWrittenText(
                                               databasePath_, databaseFailureText(failure)));
}

void OperationLog::setLogRetention(int choice) {
    // Records already made keep the deletion date they got.
    retention_ = choice;
    config_.writeInteger(kOpLogSection, kKey, choice);
}

}  // namespace vx
