#pragma once
// The start-up checks that run before the main window: the auto-start switches, the edition
// check, the two tool modes, the application title and the login. The steps that need a
// screen or the file system beyond the data root are passed in, so tests run the whole
// sequence without a dialog.

#include "main/startup/startup_switches.h"

#include "foundation/lang/text_table.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <span>

namespace vx {

class BackupService;
class DataRootLock;
class OEMConfig;
class UserMgr;

enum class StartupOutcome {
    RunConsole,      // go on to the main window
    InvalidEdition,  // the edition data error was shown
    ToolModeDone,    // "autoimport" or "oemcfgdata" ran
    LoginCancelled,  // the login form was cancelled
};

struct StartupSteps {
    // Writes or removes the auto-start entry (setAutoRun by default); on failure `why` names
    // the file and the reason.
    std::function<bool(bool enable, const QString& args, QString& why)> setAutoRun;
    // Shows the login form with `notice` above its fields (none when empty); true when a user
    // logged in (showLogin by default).
    std::function<bool(const QString& notice)> showLogin;
    // The "autoimport" restore (importEditionBackup with the backup service by default) and
    // the "oemcfgdata" export (exportOemCfgData by default): true when done, else `why` says
    // what failed.
    std::function<bool(QString& why)> importEditionBackup;
    std::function<bool(QString& why)> exportOemCfgData;
    // The edition file: one that is not there is told by its name, not as damaged data, and
    // with `editionNextStep` (what to do about it) on a line of its own.
    QString editionFile;
    QString editionNextStep;
    // Tells why the start stops at an edition that is not valid (on standard error, then in
    // a box: refuseStart in the console); an error box through the prompt service when unset.
    std::function<void(const QString& text)> refuse;
    // The account named for automatic login ("NLOGIN").
    QString autoLoginUser;
};

struct StartupResult {
    StartupOutcome outcome = StartupOutcome::RunConsole;
    QString title;  // the application title (RunConsole only)
    // The code the process ends with when the console does not run: 0 after a tool mode that
    // did its work and a cancelled login, 1 after a failure, whose reason is `failure` (for
    // the standard error stream).
    int exitCode = 0;
    QString failure;
    // What boxes would have said in a tool mode, which shows none (for the standard error
    // stream, before the failure).
    QStringList notes;
};

// Texts of the start-up boxes.
QString autoRunOkText();       // "自动启动设置成功."
QString autoRunFailText();     // "自动启动设置失败."
QString noAutoRunOkText();     // "自动设置取消成功."
QString noAutoRunFailText();   // "自动设置取消失败."
QString editionInvalidText();  // "数据文件错误，请重新安装软件！"
// "缺少版本文件“%s”，控制台无法启动。": the edition file is not there.
QString editionFileMissingText(const QString& path);
// Why NLOGIN logged nobody in: no account is named for automatic login (`userName` empty),
// or the named one does not exist.
QString autoLoginFailedText(const QString& userName);
std::span<const TranslatedText> startupSequenceTexts();

// Runs the checks in order; boxes go through the prompt service, except in a tool mode
// ("autoimport", "oemcfgdata"), which shows none.
StartupResult runStartupChecks(const StartupSwitches& switches, const OEMConfig& edition,
                               UserMgr& users, const StartupSteps& steps);

// What a start found of the data root before it took the lock and opened its files.
struct DataRootFootprint {
    bool hadLockFile = false;
    bool hadConfig = false;
};
DataRootFootprint dataRootFootprint(const QString& root);
// For a start that stops on its edition, having taken on nothing: removes what it made in the
// data root, the lock file (`lock` is let go) and the "Config" folder with the empty folders
// below it, when they were not there before. A folder holding a file stays.
void removeWhatTheStartMade(const QString& root, const DataRootFootprint& before,
                            DataRootLock& lock);

// Ends the process with the result's code when the start stops at its checks; returns when
// the console goes on. An invalid edition ends before the console took on its data: nothing
// is written, not even the default accounts; the other stops save the accounts as every end
// does.
void endStartThatStops(const StartupResult& result);

}  // namespace vx
