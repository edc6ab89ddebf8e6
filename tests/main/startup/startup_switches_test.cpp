/*
 * Checks how a command line becomes StartupSwitches and when a chosen data folder is reported as a
 * problem. A table of argument lists runs through one parameterised test that compares the flags
 * and the rebuilt argument text; plain tests cover the data-root option, the folder check and the
 * program name. Parsing comes first, and its result goes together with the environment's value
 * into chosenDataRootProblem. That value is passed as an ordinary string, so the tests leave the
 * real environment alone.
 */
#include "main/startup/startup_switches.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace vx {
namespace {

// Rows are filled by position, so a field added in the middle or moved must be carried through the
// whole table. Seven bools stand side by side, and two swapped values would still compile.
struct SwitchCase {
    const char* name;
    QStringList args;  // without the program name
    bool silent, noLogin, minRun, autoRun, noAutoRun, autoImport, oemCfgData;
    // The expected text has a space before each switch and a fixed order: -MINRUN followed by
    // /nlogin still gives " -NLogin -MinRun". The autorun switch itself is not part of it.
    const char* autoRunArgs;
};

class StartupSwitchesTest : public ::testing::TestWithParam<SwitchCase> {};

TEST_P(StartupSwitchesTest, ReadsTheSwitches) {
    const SwitchCase& c = GetParam();
    // The program name goes in front so that a row's first argument does not land in the place
    // that is skipped.
    const StartupSwitches s = parseStartupSwitches(QStringList{QStringLiteral("console")} + c.args);
    EXPECT_EQ(s.silent, c.silent);
    EXPECT_EQ(s.noLogin, c.noLogin);
    EXPECT_EQ(s.minRun, c.minRun);
    EXPECT_EQ(s.autoRun, c.autoRun);
    EXPECT_EQ(s.noAutoRun, c.noAutoRun);
    EXPECT_EQ(s.autoImport, c.autoImport);
    EXPECT_EQ(s.oemCfgData, c.oemCfgData);
    // QString treats null and empty as equal, so a row with "" matches either.
    EXPECT_EQ(s.autoRunArgs, QString::fromLatin1(c.autoRunArgs));
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Table, StartupSwitchesTest, ::testing::Values(
    SwitchCase{"None", {}, false, false, false, false, false, false, false, ""},
    SwitchCase{"AutoRunUpperHyphen", {"-AUTORUN"}, false, false, false, true, false, false, false, ""},
    SwitchCase{"AutoRunLowerSlash", {"/autorun"}, false, false, false, true, false, false, false, ""},
    SwitchCase{"AutoRunMixed", {"-AutoRun"}, false, false, false, true, false, false, false, ""},
    SwitchCase{"NoAutoRunIsNotAutoRun", {"-NAUTORUN"}, false, false, false, false, true, false, false, ""},
    SwitchCase{"BothAutoRuns", {"/AUTORUN", "-nautorun"}, false, false, false, true, true, false, false, ""},
    SwitchCase{"NLoginMinRunAutoRun", {"-MINRUN", "/nlogin", "-AUTORUN"}, false, true, true, true, false, false, false, " -NLogin -MinRun"},
    SwitchCase{"MinRunOnly", {"/MinRun"}, false, false, true, false, false, false, false, " -MinRun"},
    SwitchCase{"Silent", {"-silent"}, true, false, false, false, false, false, false, ""},
    SwitchCase{"ToolModes", {"-autoimport", "/OEMCFGDATA"}, false, false, false, false, false, true, true, ""},
    SwitchCase{"NoPrefixIsNoSwitch", {"AUTORUN", "NLOGIN"}, false, false, false, false, false, false, false, ""},
    SwitchCase{"LongerWordIsNoSwitch", {"-AUTORUNX", "-NLOGIN2"}, false, false, false, false, false, false, false, ""},
    SwitchCase{"DataRootValueIsNoSwitch", {"--data-root", "/NLOGIN"}, false, false, false, false, false, false, false, ""}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

TEST(StartupSwitches, DataRootInBothForms) {
    EXPECT_EQ(parseStartupSwitches({"console", "--data-root", "/tmp/a"}).dataRoot,
              QStringLiteral("/tmp/a"));
    // The value ends with its own argument; the -silent after it must not be drawn in.
    EXPECT_EQ(parseStartupSwitches({"console", "--data-root=/tmp/b", "-silent"}).dataRoot,
              QStringLiteral("/tmp/b"));
    // An absent option leaves the optional unset, which differs from an option given without a
    // folder: that one is reported as a problem below.
    EXPECT_FALSE(parseStartupSwitches({"console", "-silent"}).dataRoot.has_value());
}

// A data folder the option or the environment chose is used only when it is there; an
// option without a folder is told, never taken for the program's folder.
TEST(StartupSwitches, AChosenDataFolderMustBeThere) {
    QTemporaryDir there;
    // filePath only builds the name, so neither of the two levels exists on disk.
    const QString missing = there.filePath(QStringLiteral("not/made"));
    const QString aFile = there.filePath(QStringLiteral("a-file"));
    {
        // Leaving this block closes the file, so it is on disk with no open handle when the folder
        // is checked and later removed.
        QFile f(aFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    const struct {
        const char* what;
        QStringList args;
        // A null string means the environment chose nothing.
        QString environment;
        const char* problem;  // what the text says; nullptr: none
    } cases[] = {
        {"nothing chosen", {}, QString(), nullptr},
        {"an existing folder", {"--data-root", there.path()}, QString(), nullptr},
        {"the environment's existing folder", {}, there.path(), nullptr},
        {"a folder that is not there", {"--data-root", missing}, QString(), "不存在"},
        {"the environment's folder that is not there", {}, missing, "不存在"},
        {"the option before the environment", {"--data-root=" + missing}, there.path(), "不存在"},
        {"the option last without a folder", {"-silent", "--data-root"}, there.path(), "缺少"},
        {"the option with an empty folder", {"--data-root="}, QString(), "缺少"},
        {"a file where the folder goes", {"--data-root", aFile}, QString(), "不是文件夹"},
        {"the environment's file", {}, aFile, "不是文件夹"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const StartupSwitches s = parseStartupSwitches(QStringList{QStringLiteral("console")} + c.args);
        const std::optional<QString> problem = chosenDataRootProblem(s, c.environment);
        // This must hold before the texts are compared: once both sides agree, a problem that is
        // there also means c.problem is not null and may be converted below.
        ASSERT_EQ(problem.has_value(), c.problem != nullptr);
        if (problem) {
            EXPECT_TRUE(problem->contains(QString::fromUtf8(c.problem))) << problem->toStdString();
            // The message must also name the folder. In the row where the environment's folder
            // exists but the option's does not, this shows that the text is about the option's
            // choice.
            if (QString::fromUtf8(c.problem) == QStringLiteral("不存在")) {
                EXPECT_TRUE(problem->contains(QDir::toNativeSeparators(missing)));
            }
            if (QString::fromUtf8(c.problem) == QStringLiteral("不是文件夹")) {
                EXPECT_TRUE(problem->contains(QDir::toNativeSeparators(aFile)));
            }
        }
    }
    // The check looks at the folder and must not create it on the way.
    EXPECT_FALSE(QFileInfo::exists(missing));
}

TEST(StartupSwitches, ProgramNameIsNoSwitch) {
    // The sole entry sits in the program name's place, so a match would mean the search began at
    // index 0.
    EXPECT_FALSE(hasSwitch({QStringLiteral("-silent")}, QStringLiteral("Silent")));
}

}  // namespace
}  // namespace vx
