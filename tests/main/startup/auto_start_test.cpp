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
    QTemporaryDir xdg;
    test::ScopedEnv env{"XDG_CONFIG_HOME", xdg.path().toLocal8Bit()};
};

TEST_F(AutoStartTest, EntryLivesInTheUsersAutostartFolder) {
    EXPECT_EQ(autoStartFilePath(),
              xdg.path() + QStringLiteral("/autostart/Tessivar Controller.desktop"));
}

TEST_F(AutoStartTest, WritesADesktopEntryAndRemovesIt) {
    ASSERT_TRUE(setAutoRun(true, QStringLiteral(" -NLogin"), QStringLiteral("/opt/vx/console")));
    QFile f(autoStartFilePath());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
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
    EXPECT_FALSE(setAutoRun(true, QString(), QStringLiteral("/a/b")));
}

struct ExecCase {
    const char* path;
    const char* args;
    const char* exec;
};

class AutoStartExecTest : public ::testing::TestWithParam<ExecCase> {};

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
