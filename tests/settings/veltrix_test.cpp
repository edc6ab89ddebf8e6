// Display serial control: the command set file, the frames per display maker and the order
// and pacing of sending.

#include "foundation/device/device_magr.h"
#include "foundation/text/hex_digits.h"
#include "panel_emulator/panel_emulator.h"
#include "settings/settings_fixture.h"
#include "settings/veltrix.h"
#include "settings/veltrix_form.h"
#include "testsupport/wall_serial_link.h"

#include <QFile>
#include <QTableWidget>

namespace vx {
namespace {

QString hexOf(const QByteArray& b) {
    return QString::fromLatin1(b.toHex(' ').toUpper());
}

TEST(VeltrixFrames, PerMaker) {
    struct Case {
        const char* name;
        const char* product;
        VeltrixCommand command;
        CellSelection selection;
        int columns;
        QStringList frames;
    };
    const Case cases[] = {
        {"samsung id and checksum", "samsung", {"On", "11", "11", "01"}, {2, 1, 2, 1}, 4,
         {"AA 11 07 01 01 1A"}},
        {"NEC first display", "NEC", {"In", "41", "00 60", "00 11"}, {0, 0, 0, 0}, 4,
         {"01 30 41 30 41 30 41 02 00 60 00 11 03 " +
          hexOf(QByteArray(1, char(0x30 ^ 0x41 ^ 0x30 ^ 0x41 ^ 0x30 ^ 0x41 ^ 0x02 ^ 0x00 ^
                                   0x60 ^ 0x00 ^ 0x11 ^ 0x03))) +
          " 0D"}},
        {"WP column by column", "WP", {"Off", "01", "02", ""}, {0, 0, 1, 1}, 2,
         {"D5 EE 01 01 02 A8", "D5 EE 03 01 02 A8", "D5 EE 02 01 02 A8", "D5 EE 04 01 02 A8"}},
        {"generic: one frame with first and last cell", "", {"Src", "", "A0 01", "FF"},
         {0, 0, 3, 1}, 4, {"A0 01 11 24 FF"}},
    };
    for (const Case& c : cases) {
        QString error;
        const auto frames =
            buildVeltrixFrames(QString::fromLatin1(c.product), c.command, c.selection, c.columns,
                               &error);
        ASSERT_TRUE(frames) << c.name << ": " << error.toStdString();
        QStringList got;
        for (const VeltrixFrame& f : *frames)
            got << hexOf(f.bytes);
        EXPECT_EQ(got, c.frames) << c.name;
    }
}

// Lumens lines go out as text: displays numbered from 0, no CR, and a check number of
// -1 - ((display + 104) mod 65536) that leaves the value out.
TEST(VeltrixFrames, LumensTextLines) {
    struct Case {
        const char* name;
        VeltrixCommand command;
        CellSelection selection;
        int columns;
        QList<QByteArray> lines;
    };
    const Case cases[] = {
        {"first display", {"On", "", "1", ""}, {0, 0, 0, 0}, 4, {"Y 0 2 2 100 1 -105"}},
        {"second display, value left out of the check", {"Src", "", "7", ""}, {1, 0, 1, 0}, 4,
         {"Y 1 2 2 100 7 -106"}},
        {"column by column over two rows", {"Src", "", " 3 ", ""}, {2, 0, 3, 1}, 4,
         {"Y 2 2 2 100 3 -107", "Y 6 2 2 100 3 -111", "Y 3 2 2 100 3 -108",
          "Y 7 2 2 100 3 -112"}},
        {"negative value", {"Src", "", "-2", ""}, {0, 1, 0, 1}, 3, {"Y 3 2 2 100 -2 -108"}},
    };
    for (const Case& c : cases) {
        QString error;
        const auto frames = buildVeltrixFrames(QStringLiteral("LUMENS"), c.command, c.selection,
                                               c.columns, &error);
        ASSERT_TRUE(frames) << c.name << ": " << error.toStdString();
        QList<QByteArray> got;
        for (const VeltrixFrame& f : *frames) {
            EXPECT_FALSE(f.hex) << c.name;
            got << f.bytes;
        }
        EXPECT_EQ(got, c.lines) << c.name;
    }
}

TEST(VeltrixFrames, RefusalsSendNothing) {
    struct Case {
        const char* product;
        VeltrixCommand command;
        CellSelection selection;
        int columns;
    };
    const Case cases[] = {
        {"samsung", {"Bad", "11", "1G", "01"}, {0, 0, 3, 0}, 4},  // not hex
        {"NEC", {"Bad", "zz", "00", "00"}, {0, 0, 0, 0}, 4},
        {"", {"Bad", "", "", "01"}, {0, 0, 0, 0}, 4},          // generic needs its first field
        {"", {"Far", "", "01", "02"}, {0, 0, 15, 0}, 16},      // column 16: no cell code
        {"samsung", {"Far", "11", "11", "01"}, {0, 16, 0, 16}, 16},  // id 257
        {"LUMENS", {"Src", "", "2a", ""}, {0, 0, 0, 0}, 4},          // not a decimal number
    };
    for (const Case& c : cases) {
        QString error;
        EXPECT_FALSE(buildVeltrixFrames(QString::fromLatin1(c.product), c.command, c.selection,
                                        c.columns, &error))
            << c.command.text.toStdString();
        EXPECT_FALSE(error.isEmpty());
    }
}

class VeltrixDialog : public ::testing::Test {
protected:
    void SetUp() override { test::freeSettingsState(); }
    void TearDown() override { test::freeSettingsState(); }
    test::TempDataRoot root;
    test::RecordedPrompts prompts;
};

TEST_F(VeltrixDialog, FileMenusAndPacedSending) {
    QFile file(root.path() + QStringLiteral("/config/Veltrix.ini"));
    QDir().mkpath(root.path() + QStringLiteral("/config"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[Config]\r\nEnable=1\r\nProduct=samsung\r\n"
               "[Menu1]\r\nCmd=11\r\nText=On\r\nData1=11\r\nData2=01\r\n"
               "[Menu2]\r\nText=Skipped\r\n"
               "[Menu3]\r\nCmd=11\r\nText=Bad\r\nData1=11\r\nData2=XY\r\n"
               "[Menu5]\r\nCmd=11\r\nText=Unread\r\n");
    file.close();
    const VeltrixSet set = loadVeltrixSet(veltrixSetPath());
    EXPECT_TRUE(set.enabled);
    EXPECT_TRUE(isVeltrixEnabled());
    ASSERT_EQ(set.commands.size(), 2);
    EXPECT_EQ(set.commands[1].text, QStringLiteral("Bad"));

    QList<QByteArray> sent;
    FrmVeltrix form(set, 2, 2, [&](const QByteArray& b, int* pause, std::function<void(bool)>) {
        sent << b;
        *pause = 5;
        return 0;
    });
    form.grid->setRangeSelected(QTableWidgetSelectionRange(0, 0, 1, 1), true);
    EXPECT_FALSE(form.runCommand(1));  // not hex: nothing at all
    EXPECT_TRUE(sent.isEmpty());
    EXPECT_TRUE(prompts.shown.value(0).startsWith(QStringLiteral("E:")));
    ASSERT_TRUE(form.runCommand(0));
    EXPECT_EQ(sent.size(), 1);  // the rest follow after the link's pause
    ASSERT_TRUE(test::eventually([&] { return sent.size() == 4; }));
    EXPECT_EQ(hexOf(sent[1]), QStringLiteral("AA 11 03 01 01 16"));  // column 0, row 1

    int calls = 0;
    FrmVeltrix failing(set, 1, 2,
                       [&](const QByteArray&, int*, std::function<void(bool)>) { return ++calls, -1; });
    failing.grid->setRangeSelected(QTableWidgetSelectionRange(0, 0, 0, 1), true);
    ASSERT_TRUE(failing.runCommand(0));
    EXPECT_EQ(calls, 1);  // the first failure stops the rest, and says so
    EXPECT_EQ(failing.pendingFrames(), 0);
    EXPECT_EQ(prompts.shown.size(), 2);
    EXPECT_TRUE(prompts.shown[1].contains(QStringLiteral("AA 11 01 01 01 14")));

    // A failed frame of 30,000 bytes is named by its start and its length: the box stays
    // readable.
    VeltrixSet big;
    big.commands = {{QStringLiteral("Big"), QString(), QStringLiteral("A0 01"),
                     QString(QStringLiteral("5A ")).repeated(30000 - 4).trimmed()}};
    FrmVeltrix huge(big, 1, 1, [](const QByteArray&, int*, std::function<void(bool)>) { return -1; });
    huge.grid->setRangeSelected(QTableWidgetSelectionRange(0, 0, 0, 0), true);
    ASSERT_TRUE(huge.runCommand(0));
    ASSERT_EQ(prompts.shown.size(), 3);
    EXPECT_LT(prompts.shown[2].size(), 300);
    EXPECT_TRUE(prompts.shown[2].contains(QStringLiteral("A0 01 11 11 5A")))
        << prompts.shown[2].toStdString();
    EXPECT_TRUE(prompts.shown[2].contains(QStringLiteral("30000")));
}

// The frames of each maker reach a wall of emulated displays on the console's serial link,
// sent by the device manager as the dialog sends them, and the displays act on them.
TEST_F(VeltrixDialog, MakersDisplaysOnTheSerialLinkActOnTheFrames) {
    emu::PanelEmulator::Options o;
    o.rows = 2;
    o.cols = 2;
    o.pty = true;
    o.tcp = false;
    o.udpAddresses.clear();
    emu::PanelEmulator emulator(o);
    QString error;
    ASSERT_TRUE(emulator.start(&error)) << error.toStdString();
    ASSERT_TRUE(test::openWallOnSerial(emulator.ptyPath(), &error)) << error.toStdString();

    struct Case {
        const char* product;
        VeltrixCommand command;
        std::function<bool(const emu::PanelWall&)> done;  // on the lower right display
    };
    const Case cases[] = {
        {"samsung", {"On", "11", "11", "01"},
         [](const emu::PanelWall& w) { return w.cell(2, 2).power; }},
        {"samsung", {"HDMI", "14", "14", "21"},
         [](const emu::PanelWall& w) { return w.cell(2, 2).source == 0x21; }},
        // NEC: set the input (op code 0060) to 0011.
        {"NEC", {"HDMI", "45", "30 30 36 30", "30 30 31 31"},
         [](const emu::PanelWall& w) { return w.cell(2, 2).source == 0x11; }},
        {"WP", {"VGA", "24", "01", ""},
         [](const emu::PanelWall& w) { return w.cell(2, 2).source == 0x24; }},
        {"LUMENS", {"VGA4", "Y", "3", ""},
         [](const emu::PanelWall& w) { return w.cell(2, 2).source == 3; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.product) + " " + c.command.text.toStdString());
        VeltrixSet set;
        set.product = QString::fromLatin1(c.product);
        set.commands = {c.command};
        const qsizetype logged = emulator.log().size();
        FrmVeltrix form(set, 2, 2, [](const QByteArray& b, int* pause, std::function<void(bool)>) {
            return getDeviceMagr().sendToDeviceNoWait(b, ComType::ctLargeScr, pause);
        });
        form.grid->setRangeSelected(QTableWidgetSelectionRange(1, 1, 1, 1), true);
        ASSERT_TRUE(form.runCommand(0));
        ASSERT_TRUE(test::eventually([&] { return c.done(emulator.wall()); }))
            << emulator.log().mid(logged).join(u'\n').toStdString();
        for (const QString& line : emulator.log().mid(logged)) {
            EXPECT_FALSE(line.contains(QLatin1String("bad check"))) << line.toStdString();
            EXPECT_FALSE(line.contains(QLatin1String("no panel"))) << line.toStdString();
        }
        EXPECT_FALSE(emulator.wall().cell(1, 1).power);  // only the selected display
    }
    test::closeWallOnSerial();
}

}  // namespace
}  // namespace vx
