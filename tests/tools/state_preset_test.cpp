// Presetting the emulator: defaults, a state file, command-line overrides.

#include "controller_emulator/state_preset.h"
#include "controller_emulator/card_types.h"

#include <gtest/gtest.h>
#include <QFile>
#include <QTemporaryDir>

namespace vx::emu {
namespace {

// Checks how a ControllerState is prepared before an emulator runs: from the defaults, from an INI
// file laid over them, and from overrides, together with the card type lookups these lean on. The
// fixture writes INI text into a temporary directory and hands back the path for loadStateFile,
// which changes a state the test has already filled with defaults, so a key left out keeps its
// default. Loading and overriding report failure by returning false with a reason in the error
// string. Walls and slots count from 1 in the file but from 0 in the state's containers, so
// [Wall2] is walls[1].
class StateFile : public ::testing::Test {
protected:
    QString write(const QByteArray& text) {
        // One name serves every call and Truncate drops the earlier text, so a path returned
        // before now leads to the newest content. Load each file before writing the next.
        const QString path = dir.filePath(QStringLiteral("state.ini"));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The text may still sit in QFile's buffer here; the destructor closes the file on return
        // and so flushes it before the loader opens the path.
        f.write(text);
        return path;
    }
    // Deletes the directory with its files when the fixture goes. Each test gets its own fixture,
    // so no state file carries over.
    QTemporaryDir dir;
};

TEST(StatePreset, DefaultControllerHasOneWallAndFourCards) {
    const ControllerState s = defaultState();
    EXPECT_EQ(s.wallCount, 1);
    EXPECT_FALSE(s.groups);
    ASSERT_EQ(s.cards.size(), 4u);
    EXPECT_EQ(s.cards[0].type, 1);
    EXPECT_EQ(s.cards[0].inputSignals, (std::vector<bool>{true, true}));
    EXPECT_EQ(s.outputMap, (std::vector<int>{1, 2, 3, 4}));
}

TEST_F(StateFile, ReadsEverySection) {
    ControllerState s = defaultState();
    QString error;
    ASSERT_TRUE(loadStateFile(write("[Controller]\r\nId=9-8-7-6\r\nVersion=3\r\nWalls=2\r\n"
                                    "MaxScene=10\r\n"
                                    "[Wall2]\r\nRows=3\r\nCols=4\r\nWidth=1280\r\nMode=8\r\nLed=1\r\n"
                                    "[Cards]\r\nSlots=VGA,,decoder2,31\r\n"
                                    "[Signals]\r\n1=1,0\r\n"
                                    "[Network]\r\nIP=10.0.0.5\r\nMAC=00-11-22-33-44-AA\r\n"
                                    "[PassThrough]\r\n116={\"MsgType\":117}\r\n"
                                    "4.200={\"MsgType\":201}\r\n"
                                    "[BaseMaps]\r\nNames=m1,m2\r\n"),
                              s, &error))
        << error.toStdString();
    EXPECT_EQ(s.id, QStringLiteral("9-8-7-6"));
    EXPECT_EQ(s.version, 3);
    EXPECT_EQ(s.wallCount, 2);
    // The file has no key for groups; asking for two walls turns them on.
    EXPECT_TRUE(s.groups);
    EXPECT_EQ(s.maxSceneNumber, 10);
    // Rows goes to scrColumn and Cols to scrLine: three rows make three screens in a column, four
    // columns make four in a line. Swapping the two would turn the wall on its side.
    EXPECT_EQ(s.walls[1].combination.scrColumn, 3);
    EXPECT_EQ(s.walls[1].combination.scrLine, 4);
    EXPECT_EQ(s.walls[1].combination.timing[1], 1280);
    // The rest of the timing follows the width (totals beyond the active area).
    EXPECT_EQ(s.walls[1].combination.timing, outputTiming(1280, 1080));
    EXPECT_EQ(s.walls[1].combination.mode, 8);
    // An LED wall of one screen-sized LED screen per screen, row by row.
    EXPECT_FALSE(s.walls[0].irregular);
    ASSERT_TRUE(s.walls[1].irregular);
    // The screen count of the LED wall, 3 rows x 4 columns = 12.
    EXPECT_EQ(s.walls[1].irregular->v3, 12);
    EXPECT_EQ(s.walls[1].irregular->timing[1], 1280);
    ASSERT_EQ(s.walls[1].ledScreens.size(), 12u);
    EXPECT_EQ(s.walls[1].ledScreens[11].number, 12);
    // Screen 12 has index 11; with four per row that is row 11 / 4 = 2 and column 11 % 4 = 3,
    // hence x = 3840 and y = 2160. The height 1080 is the default, as the file sets only the
    // width.
    EXPECT_EQ(s.walls[1].ledScreens[11].x, 3 * 1280);
    EXPECT_EQ(s.walls[1].ledScreens[11].y, 2 * 1080);
    ASSERT_EQ(s.cards.size(), 4u);
    // The empty item between the commas still takes up slot 2, as type 0. The other items show
    // that a name may be in lower case and that a plain number is taken as the type.
    EXPECT_EQ(s.cards[1].type, 0);
    EXPECT_EQ(s.cards[2].type, 10);
    EXPECT_EQ(s.cards[3].type, 31);
    EXPECT_EQ(s.cards[0].inputSignals, (std::vector<bool>{true, false}));
    EXPECT_EQ(s.network.ip, (std::array<int, 4>{10, 0, 0, 5}));
    EXPECT_EQ(s.network.mac[5], 0xAA);
    ASSERT_EQ(s.passThrough.size(), 2u);
    // A key without a slot gets -1, the entry that answers for every slot; "4.200" splits into
    // slot 4 and message type 200.
    EXPECT_EQ(s.passThrough[0].slot, -1);
    EXPECT_EQ(s.passThrough[1].slot, 4);
    EXPECT_EQ(s.passThrough[1].msgType, 200);
    EXPECT_EQ(s.baseMapNames, (QStringList{"m1", "m2"}));
    // Two walls of 2 x 2 and 3 x 4 screens.
    EXPECT_EQ(s.outputMap.size(), 16u);
}

TEST_F(StateFile, ScenesAreStoredOnTheirWallAndRecalledByTheirNumber) {
    ControllerState s = defaultState();
    QString error;
    ASSERT_TRUE(loadStateFile(write("[Controller]\r\nWalls=2\r\n"
                                    "[Wall2.Scene9]\r\nName=Rehearsal\r\n"
                                    "Window1=1,3,0,0,0,960,540\r\n"
                                    "Window2=2,5,1,960,0,1920,1080\r\n"
                                    "Window4=4,1,0,0,0,10,10\r\n"),
                              s, &error))
        << error.toStdString();
    ASSERT_EQ(s.scenes.size(), 1u);
    // [Wall2.Scene9] becomes the key {1, 9}: the wall is shifted to count from 0, the scene number
    // is kept.
    const auto it = s.scenes.find({1, 9});
    ASSERT_NE(it, s.scenes.end());
    EXPECT_EQ(it->second.name, QStringLiteral("Rehearsal"));
    // The windows are read up to the first number missing.
    ASSERT_EQ(it->second.windows.size(), 2u);
    EXPECT_EQ(it->second.windows[1].channel, 5);
    EXPECT_EQ(it->second.windows[1].subChannel, 1);
    EXPECT_EQ(it->second.windows[1].rect, Rect(960, 0, 1920, 1080));
}

TEST_F(StateFile, RefusesBadValues) {
    // Each text breaks one rule against the default state, which has one wall and four cards: slot
    // 7 and Wall2 do not exist there, scene numbers start at 1, and a window needs seven numbers.
    // The MAC is refused for its colons; the dashed form loads.
    const char* bad[] = {
        "[Controller]\r\nId=1-2-3\r\n",
        "[Controller]\r\nWalls=5\r\n",
        "[Wall1]\r\nRows=0\r\n",
        "[Cards]\r\nSlots=VGA,NOSUCH\r\n",
        "[Signals]\r\n7=1\r\n",
        "[Network]\r\nIP=10.0.0\r\n",
        "[Network]\r\nMAC=00:11:22:33:44:55\r\n",
        "[PassThrough]\r\nx=1\r\n",
        "[Wall2.Scene1]\r\nName=x\r\n",
        "[Wall1.Scene0]\r\nName=x\r\n",
        "[Wall1.Scene9]\r\nWindow1=1,3,0,0,0,960\r\n",
        "[Wall1.Scene9]\r\nWindow1=1,3,0,960,0,0,540\r\n",
    };
    for (const char* text : bad) {
        // A fresh state for each text, so that whatever a failed load has already changed cannot
        // influence the next case.
        ControllerState s = defaultState();
        QString error;
        EXPECT_FALSE(loadStateFile(write(text), s, &error)) << text;
        EXPECT_FALSE(error.isEmpty()) << text;
    }
    ControllerState s = defaultState();
    // Passes no error string, so the failing path has to cope with a null pointer.
    EXPECT_FALSE(loadStateFile(dir.filePath(QStringLiteral("missing.ini")), s, nullptr));
}

TEST(StatePreset, OverridesChangeEveryWall) {
    ControllerState s = defaultState();
    PresetOverrides o;
    o.walls = 2;
    o.rows = 2;
    o.cols = 3;
    o.id = QStringLiteral("5-6-7-8");
    o.cards = QList<int>{4, 4};
    QString error;
    ASSERT_TRUE(applyOverrides(o, s, &error)) << error.toStdString();
    EXPECT_TRUE(s.groups);
    EXPECT_EQ(s.walls[1].combination.scrLine, 3);
    // Two walls of 2 x 3 screens need 12 outputs, so the map is rebuilt to fit the new layout.
    EXPECT_EQ(s.outputMap.size(), 12u);
    EXPECT_EQ(s.cards.size(), 2u);
    EXPECT_EQ(s.id, QStringLiteral("5-6-7-8"));

    // The designated initializers leave the other overrides unset, so one value alone causes each
    // refusal. A given 0 must stay distinct from a value not given, or it would be silently
    // ignored.
    for (PresetOverrides bad : {PresetOverrides{.walls = 0}, PresetOverrides{.rows = 0},
                                PresetOverrides{.id = QStringLiteral("abc")}}) {
        ControllerState t = defaultState();
        EXPECT_FALSE(applyOverrides(bad, t, &error));
    }
}

TEST(CardTypes, NamesCodesAndPorts) {
    struct Case {
        const char* text;
        int type;
        int code;
        int ports;
    };
    // The code is the type plus 32 up to type 27 (27 gives 59) and plus 44 from type 28 (28 gives
    // 72), while the empty slot stays 0. The rows for 27 and 28 pin both sides of that step.
    const Case cases[] = {
        {"VGA", 1, 33, 2},     {"dvi", 2, 34, 2},     {"mVIDEO", 7, 39, 4},
        {"mVIDEO2", 8, 40, 8}, {"DECODER", 9, 41, 1}, {"FIBER", 27, 59, 2},
        {"MEDIA", 28, 72, 2},  {"IPCVBS", 34, 78, 2}, {"0", 0, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(parseCardType(QString::fromLatin1(c.text)), c.type) << c.text;
        EXPECT_EQ(cardListCode(c.type), c.code) << c.text;
        EXPECT_EQ(defaultPortCount(c.type), c.ports) << c.text;
    }
    // A number is accepted only when it is a known type: 31 loads from the state file above, 35
    // gives no value.
    EXPECT_FALSE(parseCardType(QStringLiteral("35")).has_value());
    EXPECT_FALSE(parseCardType(QStringLiteral("HDMI8K")).has_value());
}

}  // namespace
}  // namespace vx::emu
