/*
 * Decides whether a start reaches the main window, and cleans up or ends the process when it does
 * not. runStartupChecks goes through the auto-start switches, the edition, the tool modes and the
 * login, and returns at the first stage that stops the start. It ends nothing itself:
 * endStartThatStops later turns the result into the process end. dataRootFootprint has to be taken
 * before the lock and the data files are opened, because removeWhatTheStartMade compares against
 * it.
 */
#include "main/startup/startup_sequence.h"

#include "foundation/app/data_root.h"
#include "foundation/app/data_root_lock.h"
#include "foundation/config/oem_config.h"
#include "foundation/lang/resource_texts.h"
#include "foundation/ui/prompt.h"
#include "foundation/users/user_mgr.h"
#include "main/startup/app_title.h"
#include "main/startup/auto_login.h"
#include "main/startup/process_exit.h"
#include "foundation/delphi/format_text.h"
#include "foundation/lang/text_table.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <array>

namespace vx {
namespace {

constexpr std::array<TranslatedText, 4> kStartupSequenceTexts{{
    {"SEditionFileMissing", u"缺少版本文件“%s”，控制台无法启动。",
     "The edition file \"%s\" is missing; the console cannot start."},
    {"SEditionFileNotAFile",
     u"版本文件“%s”的位置上是文件夹、管道或设备，不是文件，控制台无法启动。请把它换成版本文件。",
     "A folder, a pipe or a device stands where the edition file \"%s\" goes, not a file; the "
     "console cannot start. Put the edition file in its place."},
    {"SAutoLoginNotSet",
     u"启动参数 NLOGIN：设置中没有指定自动登录的账户（Config/Setting.ini 的 [Security] "
     u"AutoLoginUser），请在这里登录。",
     "NLOGIN: no account is named for automatic login ([Security] AutoLoginUser of "
     "Config/Setting.ini); log in here."},
    {"SAutoLoginNoAccount", u"启动参数 NLOGIN：自动登录的账户“%s”不存在，请在这里登录。",
     "NLOGIN: the account \"%s\" named for automatic login does not exist; log in here."},
}};

// The arguments must match the placeholders of the named text in number and order; a text without
// any takes an empty list.
QString startupText(const char* name, std::initializer_list<QVariant> args) {
    static std::once_flag registered;
    return delphiFormat(tableText(kStartupSequenceTexts, registered, name), args);
}

}  // namespace

std::span<const TranslatedText> startupSequenceTexts() {
    return kStartupSequenceTexts;
}

QString editionFileMissingText(const QString& path) {
    return startupText("SEditionFileMissing", {QDir::toNativeSeparators(path)});
}

QString autoLoginFailedText(const QString& userName) {
    return userName.isEmpty() ? startupText("SAutoLoginNotSet", {})
                              : startupText("SAutoLoginNoAccount", {userName});
}

QString autoRunOkText() {
    return resText("sAutoRunCMDSucc");
}
QString autoRunFailText() {
    return resText("sAutoRunCMDFail");
}
QString noAutoRunOkText() {
    return resText("sNAutoRunCMDSucc");
}
QString noAutoRunFailText() {
    return resText("sNAutoRunCMDFail");
}
QString editionInvalidText() {
    return resText("SDataFileLost");
}

StartupResult runStartupChecks(const StartupSwitches& switches, const OEMConfig& edition,
                               UserMgr& users, const StartupSteps& steps) {
    StartupResult result;
    // A tool mode shows no window, not even a box (it may run without a display, where a box
    // would wait for ever): what a box would say goes to the standard error stream.
    const bool toolMode = switches.autoImport || switches.oemCfgData;
    // The box functions are passed as pointers, so one call serves both ways: in a tool mode the
    // text is kept in the notes for the caller to write out, otherwise the box is shown without a
    // parent window.
    auto tell = [&result, toolMode](void (*show)(const QString&, QWidget*), const QString& text) {
        if (toolMode)
            result.notes << text;
        else
            show(text, nullptr);
    };
    // A failure's box names the file and the reason below the text.
    auto withReason = [](const QString& text, const QString& why) {
        return why.isEmpty() ? text : text + QStringLiteral("\r\n") + why;
    };
    if (switches.autoRun) {
        QString why;
        // A step that is not set counts as failed, with no reason below the text. This runs before
        // the edition check, so the entry changes even when the start then stops.
        const bool ok = steps.setAutoRun && steps.setAutoRun(true, switches.autoRunArgs, why);
        tell(showInformation, ok ? autoRunOkText() : withReason(autoRunFailText(), why));
    }
    // Not an alternative to the switch above: with both given, the entry is written and then
    // removed, and two messages are told.
    if (switches.noAutoRun) {
        QString why;
        const bool ok = steps.setAutoRun && steps.setAutoRun(false, QString(), why);
        tell(showInformation, ok ? noAutoRunOkText() : withReason(noAutoRunFailText(), why));
    }

    if (!edition.valid) {
        // With no path given neither special case applies and the general text for bad edition
        // data is used. The same text serves a regular file whose content was not valid.
        const bool missing = !steps.editionFile.isEmpty() && !QFileInfo::exists(steps.editionFile);
        // Not damaged, and installing again would not remove it.
        const bool notAFile = !steps.editionFile.isEmpty() && !missing &&
                              !QFileInfo(steps.editionFile).isFile();
        QString text = missing    ? editionFileMissingText(steps.editionFile)
                       : notAFile ? startupText("SEditionFileNotAFile",
                                                {QDir::toNativeSeparators(steps.editionFile)})
                                  : editionInvalidText();
        if (missing && !steps.editionNextStep.isEmpty())
            text += u'\n' + steps.editionNextStep;
        // A tool mode shows no box: its caller reads the failure on standard error.
        if (!toolMode) {
            if (steps.refuse)
                steps.refuse(text);
            else
                showError(text);
        }
        // The text is returned as well as shown, so a tool mode, which got no box, still carries
        // its reason.
        result.outcome = StartupOutcome::InvalidEdition;
        result.exitCode = 1;
        result.failure = text;
        return result;
    }
    if (switches.autoImport || switches.oemCfgData) {
        // With both tool switches given only the import runs.
        const auto& step = switches.autoImport ? steps.importEditionBackup : steps.exportOemCfgData;
        QString why;
        const bool done = step && step(why);
        // Set for a failed tool run too; only the exit code and the failure text tell the two
        // apart.
        result.outcome = StartupOutcome::ToolModeDone;
        if (!done) {
            result.exitCode = 1;
            result.failure = (switches.autoImport ? QStringLiteral("autoimport: ")
                                                  : QStringLiteral("oemcfgdata: ")) +
                             (why.isEmpty() ? QStringLiteral("failed") : why);
        }
        return result;
    }

    result.title = editionTitle(edition);

    // Automatic login is tried only with the switch. When it fails, the start falls back to the
    // form instead of stopping.
    const bool autoLoggedIn = switches.noLogin && loginAutomatically(users, steps.autoLoginUser);
    // NLOGIN that found no account to log in: the login form says why it is shown.
    const QString notice =
        switches.noLogin && !autoLoggedIn ? autoLoginFailedText(steps.autoLoginUser) : QString();
    // An unset login step counts as a cancelled form, so nobody gets past this point without a
    // login. The exit code stays 0.
    if (!autoLoggedIn && !(steps.showLogin && steps.showLogin(notice))) {
        result.outcome = StartupOutcome::LoginCancelled;
        return result;
    }
    result.outcome = StartupOutcome::RunConsole;
    return result;
}

DataRootFootprint dataRootFootprint(const QString& root) {
    const QFileInfo lock(dataRootLockFile(root));
    // exists() follows a link and is false when its target is gone, so a dangling link is asked
    // for separately: it was there before and must not be removed as if this start had made it.
    return {lock.exists() || lock.isSymLink(),
            QFileInfo::exists(resolveCaseInsensitive(root, QStringLiteral("Config")))};
}

void removeWhatTheStartMade(const QString& root, const DataRootFootprint& before,
                            DataRootLock& lock) {
    // When the lock file was there before, the file stays and the lock is not released here.
    if (!before.hadLockFile) {
        lock.release();
        QFile::remove(dataRootLockFile(root));
    }
    if (before.hadConfig)
        return;
    // The folders made (the device folder below "Config"), deepest first; rmdir leaves any
    // folder that holds something.
    const QString config = resolveCaseInsensitive(root, QStringLiteral("Config"));
    QStringList folders{config};
    // The list grows while it is walked, hence the index and not an iterator. Parents come before
    // their children: Config, Config/a, Config/a/b. No more folders are read once 64 are listed;
    // whatever lies deeper stays, and so do the folders holding it.
    for (int i = 0; i < folders.size() && folders.size() < 64; ++i) {
        for (const QFileInfo& e : QDir(folders[i]).entryInfoList(
                 QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::NoSymLinks))
            folders << e.absoluteFilePath();
    }
    // Backwards, so that Config/a/b goes before Config/a; a parent can only be removed once it is
    // empty.
    for (auto it = folders.crbegin(); it != folders.crend(); ++it)
        QDir().rmdir(*it);
}

void endStartThatStops(const StartupResult& result) {
    // Must come first and must not return: an invalid edition also meets the next condition, whose
    // end saves the accounts.
    if (result.outcome == StartupOutcome::InvalidEdition)
        endProcessWithoutSaving(result.exitCode);
    if (result.outcome != StartupOutcome::RunConsole)
        endProcessNow(result.exitCode);
}

}  // namespace vx
