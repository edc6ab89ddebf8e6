#include "main/startup/startup_sequence.h"
#include "foundation/app/data_root_lock.h"
#include "foundation/config/oem_config.h"
#include "foundation/users/user_mgr.h"
#include "main/startup/auto_start.h"
#include "main/support/process_state.h"
#include "main/support/prompt_recorder.h"
#include "testsupport/temp_data_root.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>
#include <functional>
#include <optional>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vx {
namespace {

const QString kExe = QStringLiteral("/opt/vx/videowall-console");

struct SequenceCase {
    const char* name;
    QStringList args;
    bool editionValid = true;
    const char* appName = "";
    bool loginAccepted = true;
    const char* autoLoginUser = "";
    // Expected.
    StartupOutcome outcome = StartupOutcome::RunConsole;
    QStringList prompts;
    bool loginShown = true;
    int imports = 0;
    int exports = 0;
    QStringList notes;                  // what a tool mode tells on standard error instead
    std::optional<QString> storedExec;  // nullopt: no entry afterwards
    const char* title = "拼接控制器";
    const char* currentUser = "";  // checked when not empty
    bool stepFails = false;        // the tool mode's step fails
    bool editionFileMissing = false;
    int exitCode = 0;
    const char* failure = "";      // what the failure text holds (none when empty)
    const char* loginNotice = "";  // what the login form's notice holds (none when empty)
};

// endStartThatStops(result) in a child process: the code it ended with, nothing when it
// returned, crashed or did not end within a minute.
std::optional<int> exitCodeOfEnd(const StartupResult& result) {
    constexpr int kReturned = 99;
    const pid_t child = ::fork();
    if (child == 0) {
        endStartThatStops(result);
        ::_exit(kReturned);
    }
    if (child < 0)
        return std::nullopt;
    int status = 0;
    for (int waited = 0; ::waitpid(child, &status, WNOHANG) == 0; waited += 10) {
        if (waited >= 60000) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            return std::nullopt;
        }
        QThread::msleep(10);
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) == kReturned)
        return std::nullopt;
    return WEXITSTATUS(status);
}

class StartupSequenceTest : public ::testing::TestWithParam<SequenceCase> {
protected:
    void SetUp() override { test::freeProcessState(); }
    void TearDown() override { test::freeProcessState(); }

    test::TempDataRoot root;
    QTemporaryDir xdg;
};

TEST_P(StartupSequenceTest, RunsTheChecksInOrder) {
    const SequenceCase& c = GetParam();
    test::ScopedEnv env("XDG_CONFIG_HOME", xdg.path().toLocal8Bit());
    test::PromptRecorder prompts;
    StartupSteps steps;

    OEMConfig edition;
    edition.valid = c.editionValid;
    edition.appName = QString::fromUtf8(c.appName);
    steps.editionFile = root.file(QStringLiteral("Config/Version.edt"));
    if (!c.editionFileMissing)
        root.write(QStringLiteral("Config/Version.edt"), "damaged");
    // The console's own accounts, as a first start makes them: not written yet.
    const QString accountsFile = root.file(QStringLiteral("Config/UserData.vdt"));
    UserMgr& users = userMgr();
    ASSERT_FALSE(QFileInfo::exists(accountsFile));
    UserItem& oper = users.UserCollection.add();
    oper.UserName = QStringLiteral("oper");
    oper.UserType = 2;
    oper.setGroup(3);

    int logins = 0, imports = 0, exports = 0;
    QString notice;
    steps.setAutoRun = [](bool enable, const QString& args, QString& why) {
        return setAutoRun(enable, args, kExe, &why);
    };
    steps.showLogin = [&](const QString& shownNotice) {
        ++logins;
        notice = shownNotice;
        return c.loginAccepted;
    };
    auto toolStep = [&c](int& count) {
        return [&c, &count](QString& why) {
            ++count;
            if (c.stepFails)
                why = QStringLiteral("the disk is full");
            return !c.stepFails;
        };
    };
    steps.importEditionBackup = toolStep(imports);
    steps.exportOemCfgData = toolStep(exports);
    steps.autoLoginUser = QString::fromUtf8(c.autoLoginUser);

    const StartupResult r =
        runStartupChecks(parseStartupSwitches(QStringList{QStringLiteral("console")} + c.args),
                         edition, users, steps);

    EXPECT_EQ(r.outcome, c.outcome);
    EXPECT_EQ(r.exitCode, c.exitCode);
    if (*c.failure)
        EXPECT_TRUE(r.failure.contains(QString::fromUtf8(c.failure))) << r.failure.toStdString();
    else
        EXPECT_TRUE(r.failure.isEmpty()) << r.failure.toStdString();
    if (c.editionFileMissing) {
        const QString told = QStringLiteral("缺少版本文件“%1”，控制台无法启动。")
                                 .arg(QDir::toNativeSeparators(steps.editionFile));
        EXPECT_EQ(prompts.summary(), QStringList{QStringLiteral("E:") + told});
    } else {
        EXPECT_EQ(prompts.summary(), c.prompts);
    }
    EXPECT_EQ(r.notes, c.notes);
    EXPECT_EQ(logins > 0, c.loginShown);
    if (*c.loginNotice)
        EXPECT_TRUE(notice.contains(QString::fromUtf8(c.loginNotice))) << notice.toStdString();
    else
        EXPECT_TRUE(notice.isEmpty()) << notice.toStdString();
    EXPECT_EQ(imports, c.imports);
    EXPECT_EQ(exports, c.exports);
    EXPECT_EQ(storedAutoStartExec(), c.storedExec);
    if (c.outcome == StartupOutcome::RunConsole) {
        EXPECT_EQ(r.title, QString::fromUtf8(c.title));
    }
    if (*c.currentUser) {
        EXPECT_EQ(users.CurrentUser, QString::fromUtf8(c.currentUser));
        EXPECT_EQ(users.CurrentUserMode, 2);
        EXPECT_EQ(users.CurrentGroup, 3);
    }

    // A start that stops here ends the process with its code; an invalid edition writes
    // nothing, not even the default accounts, while every other stop keeps them.
    if (c.outcome != StartupOutcome::RunConsole) {
        const std::optional<int> code = exitCodeOfEnd(r);
        ASSERT_TRUE(code.has_value());
        EXPECT_EQ(*code, c.exitCode);
        EXPECT_EQ(QFileInfo::exists(accountsFile), c.outcome != StartupOutcome::InvalidEdition);
    }
}

SequenceCase make(const char* name, QStringList args) {
    SequenceCase c;
    c.name = name;
    c.args = std::move(args);
    return c;
}

// A start whose edition is not valid: no login, code 1 and the failure's text.
SequenceCase invalidEdition(const char* name, QStringList args, const char* failure) {
    SequenceCase c = make(name, std::move(args));
    c.editionValid = false;
    c.outcome = StartupOutcome::InvalidEdition;
    c.loginShown = false;
    c.exitCode = 1;
    c.failure = failure;
    return c;
}

// A tool mode that runs its steps and ends without a login; one whose step fails ends with
// code 1 and its reason.
SequenceCase toolMode(const char* name, QStringList args, int imports, int exports,
                      const char* failure = "") {
    SequenceCase c = make(name, std::move(args));
    c.outcome = StartupOutcome::ToolModeDone;
    c.loginShown = false;
    c.imports = imports;
    c.exports = exports;
    if (*failure) {
        c.stepFails = true;
        c.exitCode = 1;
        c.failure = failure;
    }
    return c;
}

std::vector<SequenceCase> cases() {
    const QString ok = QStringLiteral("I:自动启动设置成功.");
    const QString removed = QStringLiteral("I:自动设置取消成功.");
    const QString invalid = QStringLiteral("E:数据文件错误，请重新安装软件！");
    std::vector<SequenceCase> v;

    SequenceCase c = make("AutoRunHyphenUpper", {"-AUTORUN"});
    c.prompts = {ok};
    c.storedExec = kExe;
    v.push_back(c);

    c = make("AutoRunSlashLower", {"/autorun"});
    c.prompts = {ok};
    c.storedExec = kExe;
    v.push_back(c);

    c = make("AutoRunRepeatsNLoginAndMinRun", {"-MINRUN", "-NLOGIN", "-AUTORUN"});
    c.prompts = {ok};
    c.storedExec = kExe + QStringLiteral(" -NLogin -MinRun");
    c.loginNotice = "AutoLoginUser";
    v.push_back(c);

    c = make("AutoRunThenNAutoRun", {"-AUTORUN", "/NAUTORUN"});
    c.prompts = {ok, removed};
    v.push_back(c);

    c = make("NAutoRunWithoutEntry", {"-nautorun"});
    c.prompts = {removed};
    v.push_back(c);

    // A tool mode shows no box (it runs without a display too): the failure goes to the
    // standard error stream.
    v.push_back(invalidEdition("InvalidEditionWithOemCfgData", {"-oemcfgdata"}, "数据文件错误"));

    // A data folder without its edition file says which file is missing.
    c = invalidEdition("MissingEditionFileIsNamed", {}, "Version.edt");
    c.editionFileMissing = true;
    v.push_back(c);

    c = invalidEdition("InvalidEditionStillHandlesAutoRun", {"-AUTORUN", "-autoimport"},
                       "数据文件错误");
    c.notes = {ok.mid(2)};
    c.storedExec = kExe;
    v.push_back(c);

    c = invalidEdition("InvalidEditionShowsItsBox", {"-AUTORUN"}, "数据文件错误");
    c.prompts = {ok, invalid};
    c.storedExec = kExe;
    v.push_back(c);

    v.push_back(toolMode("AutoImportAndOemCfgDataRunOnlyTheImport",
                         {"-oemcfgdata", "/AUTOIMPORT"}, 1, 0));
    v.push_back(toolMode("OemCfgDataAlone", {"/oemcfgdata"}, 0, 1));
    v.push_back(toolMode("FailedAutoImportEndsWithItsReason", {"-autoimport"}, 1, 0,
                         "autoimport: the disk is full"));
    v.push_back(toolMode("FailedOemCfgDataEndsWithItsReason", {"-oemcfgdata"}, 0, 1,
                         "oemcfgdata: the disk is full"));

    c = make("EditionTitle", {});
    c.appName = "Wall One";
    c.title = "Wall One";
    v.push_back(c);

    c = make("LoginCancelled", {});
    c.loginAccepted = false;
    c.outcome = StartupOutcome::LoginCancelled;
    v.push_back(c);

    // NLOGIN that logs nobody in shows the form and says why there.
    c = make("NLoginWithoutAccountShowsTheForm", {"-NLOGIN"});
    c.loginNotice = "AutoLoginUser";
    v.push_back(c);

    c = make("NLoginWithUnknownAccountShowsTheForm", {"-NLOGIN"});
    c.autoLoginUser = "nobody";
    c.loginNotice = "“nobody”";
    c.loginAccepted = false;
    c.outcome = StartupOutcome::LoginCancelled;
    v.push_back(c);

    c = make("NLoginWithAccountTakesItsRights", {"/nlogin"});
    c.autoLoginUser = "OPER";
    c.loginShown = false;
    c.currentUser = "oper";
    v.push_back(c);

    c = make("AccountWithoutNLoginShowsTheForm", {});
    c.autoLoginUser = "oper";
    v.push_back(c);
    return v;
}

INSTANTIATE_TEST_SUITE_P(Table, StartupSequenceTest, ::testing::ValuesIn(cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// A start on a folder without a valid edition (the program's own folder, started without a
// data root) refuses and leaves the folder as it found it: the lock file and the empty device
// folder it made go, what was there before stays.
TEST(RefusedStart, LeavesTheFolderAsItFoundIt) {
    const struct {
        const char* what;
        QStringList before;  // files there before the start
        QStringList after;   // what stays
    } cases[] = {
        {"an empty folder", {}, {}},
        {"the program alone", {"videowall-console"}, {"videowall-console"}},
        {"a lock file of an earlier run", {"console.lock"}, {"console.lock"}},
        // A data folder of its own (with "Config") is no folder the start made.
        {"a configuration folder with a file", {"Config/Notes.txt"},
         {"Config", "Config/00-00-00-00", "Config/00-00-00-00/Sights", "Config/Notes.txt"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const QString root = dir.path();
        for (const QString& f : c.before) {
            QDir().mkpath(QFileInfo(root + u'/' + f).absolutePath());
            QFile file(root + u'/' + f);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
        const DataRootFootprint before = dataRootFootprint(root);
        DataRootLock lock;
        ASSERT_EQ(lock.take(root), DataRootLock::State::Held);
        // What a start makes before it reads the edition: the device folder.
        ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("/Config/00-00-00-00/Sights")));
        removeWhatTheStartMade(root, before, lock);
        QStringList left;
        QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            left << QDir(root).relativeFilePath(it.next());
        left.sort();
        EXPECT_EQ(left, c.after);
    }
}

TEST(StartupTexts, EditionInvalidTextIsTheSystemsOwn) {
    EXPECT_EQ(editionInvalidText(), QStringLiteral("数据文件错误，请重新安装软件！"));
    EXPECT_EQ(noAutoRunFailText(), QStringLiteral("自动设置取消失败."));
    EXPECT_EQ(autoRunFailText(), QStringLiteral("自动启动设置失败."));
}

// Something other than a file where the edition file goes is named as such: it is not damaged,
// and installing again would not remove it.
TEST(StartupEdition, SomethingNotAFileWhereTheEditionGoesIsNamed) {
    const struct {
        const char* what;
        std::function<bool(const QString& path)> make;
    } cases[] = {
        {"a folder", [](const QString& path) { return QDir().mkpath(path); }},
        {"a pipe", [](const QString& path) {
             return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDataRoot root;
        ASSERT_TRUE(QDir().mkpath(root.file(QStringLiteral("Config"))));
        StartupSteps steps;
        steps.editionFile = root.file(QStringLiteral("Config/Version.edt"));
        ASSERT_TRUE(c.make(steps.editionFile));
        QString told;
        steps.refuse = [&told](const QString& text) { told = text; };
        OEMConfig edition;
        edition.valid = false;
        const StartupResult r = runStartupChecks(parseStartupSwitches({QStringLiteral("console")}),
                                                 edition, userMgr(), steps);
        EXPECT_EQ(r.outcome, StartupOutcome::InvalidEdition);
        EXPECT_EQ(told, r.failure);
        EXPECT_TRUE(r.failure.contains(QStringLiteral("不是文件"))) << r.failure.toStdString();
        EXPECT_TRUE(r.failure.contains(QDir::toNativeSeparators(steps.editionFile)));
        test::freeProcessState();
    }
}

}  // namespace
}  // namespace vx
