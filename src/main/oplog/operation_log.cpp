#include "main/oplog/operation_log.h"

#include "foundation/app/refused_files.h"
#include "foundation/delphi/format_text.h"
#include "foundation/device/device_magr.h"
#include "foundation/ini/encrypt_ini_file.h"
#include "foundation/lang/lang_mgr.h"
#include "foundation/oplog/log_retention.h"
#include "foundation/users/user_mgr.h"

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
      retention_(mainConfig.readInteger(kOpLogSection, kKey, kDefaultLogRetention)) {
    if (!sources_.userName)
        sources_.userName = [] { return userMgr().CurrentUser; };
    if (!sources_.linkAddress)
        sources_.linkAddress = [] { return getDeviceMagr().controllerLinkName(); };
    if (!sources_.now)
        sources_.now = [] { return QDateTime::currentDateTime(); };
}

OperationLog::~OperationLog() = default;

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
    const bool written = db_->addLog(row_);
    if (written == failing_) {
        failing_ = !written;
        refusedFileNotices().addNote(
            written ? operationLogWrittenAgainText()
                    : operationLogNotWrittenText(
                          databasePath_, databaseFailureText(db_->lastFailure())));
    }
    return written;
}

void OperationLog::setLogRetention(int choice) {
    retention_ = choice;
    config_.writeInteger(kOpLogSection, kKey, choice);
}

}  // namespace vx
