/*
 * Checks the desktop entry that starts the console at log-in. setAutoRun() writes or removes the
 * file, storedAutoStartExec() reads its command back, and autoStartExec() does the quoting. The
 * file tests point XDG_CONFIG_HOME at a temporary folder of their own, so the user's real entry is
 * not touched. The data folder chosen for this start goes through autoStartDataRootArgs() into the
 * entry and through sessionRestartCommand() into the session's command, and both have to name the
 * same folder.
 */
#include "main/startup/auto_start.h"
#include "main/support/process_state.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace vx {
namespace {

class AutoStartTest : public ::testing::Test {
protected:
    // Must stay above env: members are built in order of declaration, and env takes its value from
    // this folder's path.
    QTemporaryDir xdg;
    test::ScopedEnv env{"XDG_CONFIG_HOME", xdg.path().toLocal8Bit()};
};

TEST_F(AutoStartTest, EntryLivesInTheUsersAutostartFolder) {
    EXPECT_EQ(autoStartFilePath(),
              xdg.path() + QStringLiteral("/autostart/Tessivar Controller.desktop"));
}

TEST_F(AutoStartTest, WritesADesktopEntryAndRemovesIt) {
    // The switches are joined straight to the program path, so they bring their own leading space.
    ASSERT_TRUE(setAutoRun(true, QStringLiteral(" -NLogin"), QStringLiteral("/opt/vx/console")));
    QFile f(autoStartFilePath());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    // The group header has to come first in the file. The line breaks around the other two texts
    // make sure that they fill a whole line, with nothing after the switches.
    EXPECT_TRUE(text.startsWith(QStringLiteral("[Desktop Entry]\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("\nType=Application\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("\nExec=/opt/vx/console -NLogin\n")));
    f.close();

    ASSERT_TRUE(setAutoRun(false, QString()));
    EXPECT_FALSE(QFileInfo::exists(autoStartFilePath()));
    // Removing what is not there is fine.
    EXPECT_TRUE(setAutoRun(false, QString()));
}

TEST_F(AutoStartTest, ChangedSwitchesReplaceTheEntry) {
    ASSERT_TRUE(setAutoRun(true, QStringLiteral(" -NLogin -MinRun"), QStringLiteral("/a/b")));
    ASSERT_TRUE(setAutoRun(true, QString(), QStringLiteral("/a/b")));
    EXPECT_EQ(storedAutoStartExec(), QStringLiteral("/a/b"));
}

TEST_F(AutoStartTest, AnUnwritableFolderIsReportedAsFailure) {
    // A file where the autostart folder should be: nothing can be written below it.
    QFile blocker(xdg.path() + QStringLiteral("/autostart"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QString why;
    EXPECT_FALSE(setAutoRun(true, QString(), QStringLiteral("/a/b"), &why));
    // The box names the file and why.
    EXPECT_TRUE(why.contains(QDir::toNativeSeparators(autoStartFilePath()))) << why.toStdString();
    // A message that ends in ": " would have the file name but no reason after it.
    EXPECT_TRUE(why.contains(QStringLiteral(": ")) && !why.endsWith(QStringLiteral(": ")))
        << why.toStdString();
}

struct ExecCase {
    const char* path;
    const char* args;
    const char* exec;
};

class AutoStartExecTest : public ::testing::TestWithParam<ExecCase> {};

// A space in the path puts it in quotes. A dollar sign needs quotes and a backslash, and the file
// format doubles that backslash again, so two stand before the "$". A percent sign is doubled,
// because a single one starts a field code, and needs no quotes. Other letters pass unchanged.
TEST_P(AutoStartExecTest, QuotesWhatTheDesktopEntryFormatNeeds) {
    const ExecCase& c = GetParam();
    EXPECT_EQ(autoStartExec(QString::fromUtf8(c.path), QString::fromUtf8(c.args)),
              QString::fromUtf8(c.exec));
}

INSTANTIATE_TEST_SUITE_P(
    Table, AutoStartExecTest,
    ::testing::Values(ExecCase{"/opt/vx/console", " -MinRun", "/opt/vx/console -MinRun"},
                      ExecCase{"/opt/my wall/console", "", "\"/opt/my wall/console\""},
                      ExecCase{"/opt/a$b/console", "", "\"/opt/a\\\\$b/console\""},
                      ExecCase{"/opt/100%/console", "", "/opt/100%%/console"},
                      ExecCase{"/opt/拼接/console", " -NLogin", "/opt/拼接/console -NLogin"}));

}  // namespace
}  // namespace vx

namespace vx {
namespace {

// The entry, and the command the session's manager runs at the next log-in, start the console
// on the data folder the start that wrote them used, whichever way it was chosen; the option
// comes before the environment variable.
TEST_F(AutoStartTest, TheEntryKeepsTheDataFolderThatWasChosen) {
    // A relative folder is stored as an absolute path, since the program may be started from
    // another working directory at log-in.
    const QString relative = QDir::current().absoluteFilePath(QStringLiteral("rel/data"));
    const struct {
        const char* what;
        // No value means that the option was not given; the environment variable counts only then.
        std::optional<QString> option;
        QString environment;
        QString exec;
        QStringList folder;  // the data folder's arguments of the session's command
    } cases[] = {
        {"neither", std::nullopt, QString(), QStringLiteral("/opt/vx/console -NLogin -MinRun"), {}},
        {"the option", QStringLiteral("/srv/wall data"), QString(),
         QStringLiteral("/opt/vx/console -NLogin -MinRun --data-root \"/srv/wall data\""),
         {QStringLiteral("--data-root"), QStringLiteral("/srv/wall data")}},
        {"a relative option", QStringLiteral("rel/data"), QString(),
         QStringLiteral("/opt/vx/console -NLogin -MinRun --data-root ") + relative,
         {QStringLiteral("--data-root"), relative}},
        {"the environment", std::nullopt, QStringLiteral("/srv/env"),
         QStringLiteral("/opt/vx/console -NLogin -MinRun --data-root /srv/env"),
         {QStringLiteral("--data-root"), QStringLiteral("/srv/env")}},
        {"both", QStringLiteral("/srv/opt"), QStringLiteral("/srv/env"),
         QStringLiteral("/opt/vx/console -NLogin -MinRun --data-root /srv/opt"),
         {QStringLiteral("--data-root"), QStringLiteral("/srv/opt")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString args = QStringLiteral(" -NLogin -MinRun") +
                             autoStartDataRootArgs(c.option, c.environment);
        ASSERT_TRUE(setAutoRun(true, args, QStringLiteral("/opt/vx/console")));
        EXPECT_EQ(storedAutoStartExec(), c.exec);
        // This is a list of arguments, not a command line: "/srv/wall data" is one element without
        // quotes, while the entry has to quote it. The log-in switches are not part of it, and the
        // session id comes last.
        const QStringList restart = QStringList{QStringLiteral("/opt/vx/console")} + c.folder +
                                    QStringList{QStringLiteral("-session"), QStringLiteral("s1")};
        EXPECT_EQ(sessionRestartCommand(QStringLiteral("/opt/vx/console"), c.option,
                                        c.environment, QStringLiteral("s1")),
                  restart);
    }
}

}  // namespace
}  // namespace vx
