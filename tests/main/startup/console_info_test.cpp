#include "main/startup/console_info.h"

#include <gtest/gtest.h>

using namespace vx;

TEST(ConsoleInfo, HelpAndVersionAnswerWithoutStartingAndOnlyWhenAsked) {
    const struct {
        QStringList args;
        const char* expectStart;  // nullptr: the console starts
    } cases[] = {
        {{"/usr/bin/videowall-console", "--help"}, "Usage: videowall-console"},
        {{"videowall-console", "-h"}, "Usage: videowall-console"},
        {{"videowall-console", "-NLOGIN", "--version"}, "videowall-console 5.00"},
        {{"videowall-console"}, nullptr},
        {{"videowall-console", "-Silent", "-MINRUN"}, nullptr},
        // A data root may be called "--help": it is a folder, not the option.
        {{"videowall-console", "--data-root", "--help"}, nullptr},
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
    // The help names every option the console takes.
    const QString help = consoleHelpText("videowall-console");
    for (const char* option : {"--data-root", "-Silent", "-NLOGIN", "-MINRUN", "-AUTORUN",
                               "-NAUTORUN", "-autoimport", "-oemcfgdata", "-demo", "-devmode",
                               "--version", "xvfb-run"})
        EXPECT_TRUE(help.contains(QString::fromLatin1(option))) << option;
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
}
