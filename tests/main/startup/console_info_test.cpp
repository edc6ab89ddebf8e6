#include "main/startup/console_info.h"

#include "foundation/lang/text_table.h"

#include <gtest/gtest.h>

using namespace vx;

namespace {

// The built-in language of the start-up texts for one test, Chinese again afterwards.
struct BuiltInLanguage {
    explicit BuiltInLanguage(int lcid) { setBuiltInTextLanguage(lcid); }
    ~BuiltInLanguage() { setBuiltInTextLanguage(2052); }
};

}  // namespace

TEST(ConsoleInfo, HelpAndVersionAnswerWithoutStartingAndOnlyWhenAsked) {
    const struct {
        QStringList args;
        const char* expectStart;  // nullptr: the console starts
    } cases[] = {
        {{"/usr/bin/videowall-console", "--help"}, "Usage: videowall-console"},
        {{"videowall-console", "-h"}, "Usage: videowall-console"},
        {{"videowall-console", "-NLOGIN", "--version"}, "videowall-console " VX_PROJECT_VERSION "\n"},
        {{"videowall-console"}, nullptr},
        {{"videowall-console", "-Silent", "-MINRUN"}, nullptr},
        // A data root may be called "--help": it is a folder, not the option.
        {{"videowall-console", "--data-root", "--help"}, nullptr},
        // "/" in place of "-", and any letter case, as the help says of the switches (these
        // were once refused as unknown options).
        {{"videowall-console", "-help"}, "Usage: videowall-console"},
        {{"videowall-console", "/HELP"}, "Usage: videowall-console"},
        {{"videowall-console", "/?"}, "Usage: videowall-console"},
        {{"videowall-console", "-H"}, "Usage: videowall-console"},
        {{"videowall-console", "--Version"}, "videowall-console " VX_PROJECT_VERSION "\n"},
        {{"videowall-console", "/version"}, "videowall-console " VX_PROJECT_VERSION "\n"},
    };
    for (const auto& c : cases) {
        const auto info = infoRequested(c.args);
        ASSERT_EQ(info.has_value(), c.expectStart != nullptr) << c.args.join(' ').toStdString();
        if (info) {
            EXPECT_TRUE(info->text.startsWith(QString::fromUtf8(c.expectStart)))
                << info->text.toStdString();
            EXPECT_EQ(info->exitCode, 0);
        }
    }
    // The help names every option the console takes, and its exit codes.
    const QString help = consoleHelpText("videowall-console");
    for (const char* option : {"--data-root", "--version", "xvfb-run", "Exit codes"})
        EXPECT_TRUE(help.contains(QString::fromLatin1(option))) << option;
    for (const char* name : consoleSwitchNames())
        EXPECT_TRUE(help.contains(u'-' + QString::fromLatin1(name))) << name;
}

// A mistyped option must not start a console on the default data root: the console ends with
// the usage lines and code 2, in the start-up language, before it needs a display.
TEST(ConsoleInfo, AnArgumentTheConsoleDoesNotTakeEndsItWithTheUsageAndCodeTwo) {
    const struct {
        QStringList args;
        const char* refused;  // the argument named; nullptr: taken
    } cases[] = {
        {{"videowall-console", "--data-root", "/d", "--bogus", "/x"}, "--bogus"},
        {{"videowall-console", "--data-rot", "/d"}, "--data-rot"},
        {{"videowall-console", "-NLOGINX"}, "-NLOGINX"},
        {{"videowall-console", "/minrun", "/Silentt"}, "/Silentt"},
        {{"videowall-console", "stray"}, "stray"},
        {{"videowall-console", "--bogus", "--help"}, "--bogus"},
        {{"videowall-console", "-platform"}, "-platform"},         // its value is missing
        {{"videowall-console", "-platform=xcb"}, "-platform=xcb"},  // the toolkit ignores that form
        {{"videowall-console", "--data-root", "/d", "-Silent", "/nlogin", "-MinRun", "-autorun",
          "/NAUTORUN", "-AutoImport", "-oemcfgdata", "-demo", "-DEVMODE"},
         nullptr},
        {{"videowall-console", "--data-root=/d", "-platform", "offscreen", "-style=fusion",
          "--style", "fusion", "-session", "1a2b", "-reverse", "-qwindowgeometry", "800x600"},
         nullptr},
        // A folder named like an option is the folder.
        {{"videowall-console", "--data-root", "--bogus"}, nullptr},
        // No folder at all: refused here, before anything starts (it once ended with code 1
        // after a box that needs a display).
        {{"videowall-console", "--data-root"}, "--data-root"},
        {{"videowall-console", "--data-root="}, "--data-root="},
        {{"videowall-console", "-Silent", "--data-root", ""}, "--data-root"},
    };
    for (const int lcid : {2052, 1033}) {
        const BuiltInLanguage language(lcid);
        for (const auto& c : cases) {
            SCOPED_TRACE(c.args.join(' ').toStdString() + (lcid == 1033 ? " (English)" : ""));
            const auto info = infoRequested(c.args);
            if (!c.refused) {
                EXPECT_TRUE(!info || info->exitCode == 0);
                continue;
            }
            ASSERT_TRUE(info.has_value());
            EXPECT_EQ(info->exitCode, 2);
            EXPECT_TRUE(info->toStandardError);
            const QString first = info->text.section(u'\n', 0, 0);
            EXPECT_TRUE(first.startsWith(QStringLiteral("videowall-console"))) << first.toStdString();
            EXPECT_TRUE(first.contains(QString::fromLatin1(c.refused))) << first.toStdString();
            EXPECT_EQ(first.contains(QStringLiteral("控制台")) || first.contains(QStringLiteral("选项")),
                      lcid == 2052)
                << first.toStdString();
            EXPECT_TRUE(info->text.contains(QStringLiteral("\nUsage: videowall-console [--data-root DIR]")))
                << info->text.toStdString();
        }
    }
}

TEST(ConsoleInfo, WithoutADisplayTheConsoleSaysHowToRunIt) {
    const struct {
        QStringList args;
        const char* platform;
        const char* display;
        const char* wayland;
        bool refused;
    } cases[] = {
        {{"videowall-console"}, "", "", "", true},
        {{"videowall-console"}, "xcb", "", "wayland-0", true},
        {{"videowall-console"}, "wayland", ":0", "", true},
        {{"videowall-console"}, "", ":0", "", false},
        {{"videowall-console"}, "", "", "wayland-0", false},
        {{"videowall-console"}, "xcb", ":99", "", false},
        {{"videowall-console"}, "offscreen", "", "", false},
        {{"videowall-console"}, "minimal", "", "", false},
        {{"videowall-console", "-platform", "offscreen"}, "", "", "", false},
        {{"videowall-console", "-platform", "xcb"}, "offscreen", "", "", true},
    };
    for (const auto& c : cases) {
        const auto why = missingDisplay(c.args, QString::fromLatin1(c.platform),
                                        QString::fromLatin1(c.display),
                                        QString::fromLatin1(c.wayland));
        EXPECT_EQ(why.has_value(), c.refused)
            << c.args.join(' ').toStdString() << " platform=" << c.platform
            << " display=" << c.display << " wayland=" << c.wayland;
        if (why) {
            EXPECT_TRUE(why->contains("xvfb-run -a videowall-console")) << why->toStdString();
        }
    }
    // Told in the start-up language.
    const QStringList none{QStringLiteral("videowall-console")};
    for (const int lcid : {2052, 1033}) {
        const BuiltInLanguage language(lcid);
        const QString why = missingDisplay(none, {}, {}, {}).value_or(QString());
        EXPECT_EQ(why.contains(QStringLiteral("no display to open a window on")), lcid == 1033)
            << why.toStdString();
        EXPECT_EQ(why.contains(QStringLiteral("没有可以打开窗口的显示")), lcid == 2052)
            << why.toStdString();
    }
}
