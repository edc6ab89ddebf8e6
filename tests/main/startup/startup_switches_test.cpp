#include "main/startup/startup_switches.h"

#include <gtest/gtest.h>

namespace vx {
namespace {

struct SwitchCase {
    const char* name;
    QStringList args;  // without the program name
    bool silent, noLogin, minRun, autoRun, noAutoRun, autoImport, oemCfgData;
    const char* autoRunArgs;
};

class StartupSwitchesTest : public ::testing::TestWithParam<SwitchCase> {};

TEST_P(StartupSwitchesTest, ReadsTheSwitches) {
    const SwitchCase& c = GetParam();
    const StartupSwitches s = parseStartupSwitches(QStringList{QStringLiteral("console")} + c.args);
    EXPECT_EQ(s.silent, c.silent);
    EXPECT_EQ(s.noLogin, c.noLogin);
    EXPECT_EQ(s.minRun, c.minRun);
    EXPECT_EQ(s.autoRun, c.autoRun);
    EXPECT_EQ(s.noAutoRun, c.noAutoRun);
    EXPECT_EQ(s.autoImport, c.autoImport);
    EXPECT_EQ(s.oemCfgData, c.oemCfgData);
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
    EXPECT_EQ(parseStartupSwitches({"console", "--data-root=/tmp/b", "-silent"}).dataRoot,
              QStringLiteral("/tmp/b"));
    EXPECT_FALSE(parseStartupSwitches({"console", "-silent"}).dataRoot.has_value());
}

TEST(StartupSwitches, ProgramNameIsNoSwitch) {
    EXPECT_FALSE(hasSwitch({QStringLiteral("-silent")}, QStringLiteral("Silent")));
}

}  // namespace
}  // namespace vx
