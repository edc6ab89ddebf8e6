// Scene layout files and local scene files: the stored form (XOR-wrapped INI), round trips
// through a canvas, files written by hand, and the command lines rebuilt from a layout.

#include "scenes/scene_files.h"
#include "foundation/config/scramble_keys.h"
#include "foundation/config/xor_filter.h"
#include "foundation/ini/ini_file.h"
#include "foundation/ini/xor_ini_file.h"
#include "foundation/text/gbk_codec.h"
#include "scenes/local_scene_files.h"
#include "testsupport/temp_data_root.h"
#include "wall/wnd_mgr.h"

#include <gtest/gtest.h>
#include <QFile>

namespace vx {
namespace {

// Builds the stored form straight from the GBK encoder and the XOR filter, without encodeXorIni.
// The writer can therefore be compared with it, and files planted with it test the reader on its
// own.
QByteArray stored(const QString& iniText) {
    return xorBytes(gbk::encode(iniText),
                    QByteArrayView(keys::kSceneFileXor.data(), keys::kSceneFileXor.size()));
}

// The canvas creates the window; the returned pointer lets a test set further fields. The channel
// is narrowed to eight bits, so 256 would become 0; the tests stay at 200 or below.
WndObj* addWindow(WndMgr& canvas, int id, int channel, Rect rect) {
    WndObj* w = canvas.addWnd();
    w->wndId = id;
    w->channel = std::uint8_t(channel);
    w->wndRect = rect;
    w->wndType = SignalType::HDMI;
    w->caption = QStringLiteral("窗口%1").arg(id);
    return w;
}

void setupGrid(WndMgr& canvas, int rows, int cols) {
    WallSetup s;
    s.rowCount = rows;
    s.colCount = cols;
    s.combWidth = 1920;
    s.combHeight = 1080;
    canvas.setupWall(s);
}

TEST(SceneStorage, StoredBytesAreTheGbkTextXoredWithTheRepeatingKey) {
    IniFile ini;
    ini.writeString(QStringLiteral("0"), QStringLiteral("wCaption"), QStringLiteral("大厅"));
    const QByteArray bytes = encodeXorIni(ini);
    EXPECT_EQ(bytes, stored(ini.text()));
    // Bytes 0 and 5 use the same key byte, bytes 0 and 1 different ones.
    const QByteArray plain = gbk::encode(ini.text());
    // XORing a stored byte with its plain byte leaves the key byte. Equality five positions apart
    // fits a key that repeats there, and the inequality that follows rules out a key of one single
    // value, which would pass the first check too.
    EXPECT_EQ(uchar(bytes[0] ^ plain[0]), uchar(bytes[5] ^ plain[5]));
    EXPECT_NE(uchar(bytes[0] ^ plain[0]), uchar(bytes[1] ^ plain[1]));
    EXPECT_EQ(decodeXorIni(bytes).readString(QStringLiteral("0"), QStringLiteral("wCaption")),
              QStringLiteral("大厅"));
}

TEST(SceneStorage, MissingFileReadsEmptyAndWriteReplacesWhole) {
    test::TempDataRoot root;
    EXPECT_TRUE(readXorIniFile(root.file(QStringLiteral("none.dat"))).isEmpty());
    IniFile ini;
    ini.writeInteger(QStringLiteral("Setting"), QStringLiteral("RowCount"), 3);
    ASSERT_TRUE(writeXorIniFile(ini, root.file(QStringLiteral("a/b.dat"))));
    EXPECT_EQ(readXorIniFile(root.file(QStringLiteral("a/b.dat")))
                  .readInteger(QStringLiteral("Setting"), QStringLiteral("RowCount"), 0),
              3);
}

TEST(SceneLayoutFiles, NamesFollowGroupAndSceneAndRefuseOutsideValues) {
    test::TempDataRoot root;
    SceneLayoutFiles files(root.path());
    // The name carries no extension: the layout adds .dat and the picture .png, which keeps the
    // two files of a scene paired.
    EXPECT_EQ(files.sceneFileName(1, 12), root.path() + QStringLiteral("/Sights/1.12"));
    EXPECT_TRUE(QFile::exists(root.path() + QStringLiteral("/Sights")));
    // Groups run from 0 to 3 and scenes from 1 to 255; the rows step just over each end, plus one
    // clearly negative scene. A refusal is an empty optional, so there is no path to use by
    // mistake.
    const struct {
        int group;
        int scene;
    } refused[] = {{-1, 1}, {4, 1}, {0, 0}, {0, 256}, {0, -3}};
    for (const auto& c : refused)
        EXPECT_FALSE(files.sceneFileName(c.group, c.scene)) << c.group << "." << c.scene;
}

TEST(SceneLayoutFiles, GridLayoutRoundTripsThroughTheFile) {
    test::TempDataRoot root;
    SceneLayoutFiles files(root.path());
    WndMgr source;
    setupGrid(source, 2, 3);
    WndObj* a = addWindow(source, 4, 7, Rect(0, 0, 1920, 1080));
    a->subChannel = 2;
    a->mode = WndMode::wmSub9;
    a->subValid = true;
    a->subRect = Rect(10, 20, 300, 400);
    addWindow(source, 9, 200, Rect(100, 50, 2000, 900));
    ASSERT_TRUE(files.saveSceneSnapAndData(2, 17, source));

    WndMgr target;
    // The target starts as a 1 by 1 wall, so the 2 rows and 3 columns checked below can only come
    // from the file.
    setupGrid(target, 1, 1);
    ASSERT_TRUE(files.getSceneDataFromFile(2, 17, target));
    EXPECT_EQ(target.rowCount(), 2);
    EXPECT_EQ(target.colCount(), 3);
    EXPECT_EQ(target.combWidth(), 1920);
    ASSERT_EQ(target.getWndCount(), 2);
    const WndObj* r = target.getWnd(0);
    EXPECT_EQ(r->wndId, 4);
    EXPECT_EQ(r->channel, 7);
    EXPECT_EQ(r->subChannel, 2);
    EXPECT_EQ(r->mode, WndMode::wmSub9);
    EXPECT_EQ(r->wndType, SignalType::HDMI);
    EXPECT_TRUE(r->subValid);
    EXPECT_EQ(r->subRect, Rect(10, 20, 300, 400));
    EXPECT_EQ(target.getWnd(1)->channel, 200);
    EXPECT_EQ(target.getWnd(1)->wndRect, Rect(100, 50, 2000, 900));

    const QImage picture(root.path() + QStringLiteral("/Sights/2.17.png"));
    EXPECT_EQ(picture.size(), QSize(600, 400));
    EXPECT_FALSE(files.getSceneDataFromFile(2, 18, target));
}

TEST(SceneLayoutFiles, HandWrittenFileWithMissingKeysTakesTheDefaults) {
    test::TempDataRoot root;
    // Section 0 lacks the id, the channel and Top, section 1 holds a type and a mode that are not
    // accepted, and there is no section 2.
    root.write(QStringLiteral("Sights/0.5.dat"),
               stored(QStringLiteral("[Setting]\r\nRowCount=4\r\n\r\n[0]\r\nLeft=5\r\n"
                                     "Right=50\r\nBottom=60\r\n\r\n[1]\r\nwID=30\r\nwChannel=3\r\n"
                                     "wType=99\r\nMode=9\r\n\r\n[3]\r\nwID=77\r\n")));
    WndMgr canvas;
    setupGrid(canvas, 2, 2);
    int refreshed = 0;
    ASSERT_TRUE(SceneLayoutFiles(root.path()).getSceneDataFromFile(0, 5, canvas, [&](WndObj&) {
        ++refreshed;
    }));
    EXPECT_EQ(canvas.rowCount(), 4);
    EXPECT_EQ(canvas.colCount(), 2);     // the canvas's own value stays
    ASSERT_EQ(canvas.getWndCount(), 2);  // section 3 follows a gap and is not read
    EXPECT_EQ(refreshed, 2);
    EXPECT_EQ(canvas.getWnd(0)->wndId, 1);
    EXPECT_EQ(canvas.getWnd(0)->channel, 1);
    EXPECT_EQ(canvas.getWnd(0)->wndRect, Rect(5, 0, 50, 60));
    EXPECT_EQ(canvas.getWnd(1)->wndId, 30);
    EXPECT_EQ(canvas.getWnd(1)->wndType, SignalType::NoType);  // out of range
    // The stored 9 does not select wmSub9; the reader falls back to the single mode.
    EXPECT_EQ(canvas.getWnd(1)->mode, WndMode::wmSingle);
}

// Refusal is all or nothing: size, wall kind, screens and windows stay what they were before the
// call.
TEST(SceneLayoutFiles, LayoutOfNoWallIsRefusedAndTheCanvasKept) {
    // Stored files whose "Setting" (or LED screens) describe far more than any wall.
    const struct {
        const char* what;
        bool led;
        const char* setting;
    } cases[] = {
        {"rows", false, "RowCount=100000\r\nColCount=2"},
        {"columns", false, "ColCount=256"},
        {"cell rows", false, "SubRowCount=70000"},
        {"negative columns", false, "ColCount=-1"},
        {"screen width", false, "CombWidth=2000000000"},
        {"gap", false, "CombSpcH=-3000000"},
        {"full width", false, "FullWidth=2147483647"},
        {"LED cells", true, "SubColCount=1000\r\n\r\n[LED0]\r\nWidth=10"},
        {"LED screen", true,
         "SubColCount=2\r\n\r\n[LED0]\r\nWidth=10\r\n\r\n[LED1]\r\n"
         "StartX=5\r\nWidth=2000000000"},
    };
    for (const auto& c : cases) {
        test::TempDataRoot root;
        // The file also offers a window 9, so a reader that took over windows despite the bad wall
        // would fail the checks on count and id.
        root.write(QStringLiteral("Sights/0.5.dat"),
                   stored(QStringLiteral("[Setting]\r\n") + QString::fromLatin1(c.setting) +
                          QStringLiteral("\r\n\r\n[0]\r\nwID=9\r\n")));
        WndMgr canvas;
        if (c.led) {
            // The LED rows need a canvas that is already an LED wall, because the kind comes from
            // the canvas and a grid passes over LED sections.
            canvas.setupLEDWall(2, 2);
            canvas.addLEDScreen()->width = 100;
        } else {
            setupGrid(canvas, 2, 3);
        }
        addWindow(canvas, 1, 4, Rect(0, 0, 100, 100));
        EXPECT_FALSE(SceneLayoutFiles(root.path()).getSceneDataFromFile(0, 5, canvas)) << c.what;
        if (!c.led) {
            EXPECT_EQ(canvas.rowCount(), 2) << c.what;
            EXPECT_EQ(canvas.colCount(), 3) << c.what;
            EXPECT_EQ(canvas.combWidth(), 1920) << c.what;
        }
        EXPECT_EQ(canvas.ledWallMode(), c.led) << c.what;
        EXPECT_EQ(canvas.subColCount(), 2) << c.what;
        // In the last row LED0 is acceptable and only LED1 is too wide. Appending screens one by
        // one while reading would leave two here instead of the one the canvas began with.
        EXPECT_EQ(canvas.getLEDCount(), c.led ? 1 : 0) << c.what;
        ASSERT_EQ(canvas.getWndCount(), 1) << c.what;
        EXPECT_EQ(canvas.getWnd(0)->wndId, 1) << c.what;
    }
    // The largest wall there is still reads.
    test::TempDataRoot root;
    // The accepted end of the range: 255 columns pass where 256 were refused above, and a negative
    // gap is allowed as such, here -65535 against the refused -3000000.
    root.write(QStringLiteral("Sights/0.6.dat"),
               stored(QStringLiteral("[Setting]\r\nRowCount=255\r\nColCount=255\r\n"
                                     "SubRowCount=255\r\nCombWidth=65535\r\nCombSpcW=-65535\r\n")));
    WndMgr canvas;
    setupGrid(canvas, 2, 3);
    EXPECT_TRUE(SceneLayoutFiles(root.path()).getSceneDataFromFile(0, 6, canvas));
    EXPECT_EQ(canvas.colCount(), 255);
}

TEST(SceneLayoutFiles, LedLayoutAppendsScreensAndKeepsTheCanvasKind) {
    WndMgr source;
    source.setupLEDWall(3, 4);
    for (int i = 0; i < 2; ++i) {
        LEDScreen* led = source.addLEDScreen();
        led->number = i + 1;
        // The screens stand side by side, 0 to 500 and 500 to 1000. For the second one x is 500,
        // number 2 and ownerValue1 1, so mixed-up keys are noticed.
        led->x = i * 500;
        led->width = 500;
        led->height = 400;
        led->ownerValue1 = i;
        led->ownerValue2 = 7;
    }
    source.sortLEDScreens();
    addWindow(source, 1, 2, Rect(0, 0, 400, 300));
    IniFile ini;
    SceneLayoutFiles::writeSceneData(source, ini);
    EXPECT_FALSE(ini.valueExists(QStringLiteral("Setting"), QStringLiteral("RowCount")));
    EXPECT_EQ(ini.readInteger(QStringLiteral("LED1"), QStringLiteral("StartX"), 0), 500);
    // PhyX carries ownerValue1, not a pixel position; that is StartX.
    EXPECT_EQ(ini.readInteger(QStringLiteral("LED1"), QStringLiteral("PhyX"), 0), 1);

    WndMgr led;
    led.setupLEDWall(1, 1);
    led.addLEDScreen()->width = 10;
    // Sub-rows and sub-columns are replaced (1 by 1 becomes 3 by 4), whereas screens are added:
    // one present plus two read makes three.
    SceneLayoutFiles::readSceneData(led, ini);
    EXPECT_TRUE(led.ledWallMode());
    EXPECT_EQ(led.getLEDCount(), 3);  // the existing screen stays
    EXPECT_EQ(led.subRowCount(), 3);
    EXPECT_EQ(led.subColCount(), 4);
    EXPECT_EQ(led.getWndCount(), 1);

    WndMgr grid;
    setupGrid(grid, 2, 2);
    // The same data read into a grid: the canvas decides the kind, the LED sections are passed
    // over and the window still arrives.
    SceneLayoutFiles::readSceneData(grid, ini);
    EXPECT_FALSE(grid.ledWallMode());
    EXPECT_EQ(grid.getLEDCount(), 0);
    EXPECT_EQ(grid.getWndCount(), 1);
}

TEST(SceneLayoutFiles, CommandLinesCopyStoredTexts) {
    test::TempDataRoot root;
    root.write(QStringLiteral("x.dat"),
               stored(QStringLiteral("[0]\r\nwID=3\r\nwChannel=12\r\nwSubChannel=1\r\nLeft=0\r\n"
                                     "Top=0\r\nRight=960\r\nBottom=540\r\n\r\n"
                                     "[1]\r\nwSubValid=1\r\nLeft=$10\r\nwSubRight=100\r\n\r\n"
                                     "[2]\r\nwSubValid=0\r\nwChannel=2\r\n")));
    const QStringList lines =
        SceneLayoutFiles::sceneFileToCmdList(root.file(QStringLiteral("x.dat")));
    // wSubValid=1 selects ope2, which appends the four crop edges to the fields of open;
    // wSubRight=100 thus lands second to last. A missing wID becomes the section number plus one
    // (section 1 gives 2, section 2 gives 3) and a missing channel becomes 1. Left=$10 is copied
    // as text, not converted to a number.
    const QStringList expected{
        QStringLiteral("open,3,12,1,0,0,960,540"),
        QStringLiteral("ope2,2,1,0,$10,0,0,0,0,0,100,0"),
        QStringLiteral("open,3,2,0,0,0,0,0"),
    };
    EXPECT_EQ(lines, expected);
}

TEST(LocalSceneFiles, NamesIdsAndFolders) {
    LocalSceneFiles files(QStringLiteral("/data"));
    EXPECT_EQ(files.folder(0), QStringLiteral("/data/Scene/"));
    EXPECT_EQ(files.folder(3), QStringLiteral("/data/Scene3/"));
    EXPECT_EQ(files.folder(4), QString());
    EXPECT_EQ(files.softFile(1, 7), QStringLiteral("/data/Scene1/7.scd"));
    EXPECT_FALSE(files.softFile(1, 0));
    EXPECT_FALSE(files.softFile(1, 300));
    // Slashes, line breaks and square brackets are dropped while dots stay: ../../etc/x keeps its
    // four dots, and with the one after the id that makes five. A name left empty by this is
    // refused, as are the ids 0 and 256.
    const struct {
        int id;
        QString name;
        std::optional<QString> file;
    } cases[] = {
        {7, QStringLiteral("Lobby"), QStringLiteral("7.Lobby.scd")},
        {7, QStringLiteral("../../etc/x"), QStringLiteral("7.....etcx.scd")},
        {7, QStringLiteral("a\nb[c]"), QStringLiteral("7.abc.scd")},
        {7, QStringLiteral("//"), std::nullopt},
        {0, QStringLiteral("Lobby"), std::nullopt},
        {256, QStringLiteral("Lobby"), std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LocalSceneFiles::namedFileName(c.id, c.name), c.file) << c.name.toStdString();
    EXPECT_EQ(LocalSceneFiles::idOf(QStringLiteral("/x/Scene/7.Lobby.scd")), QStringLiteral("7"));
    EXPECT_EQ(LocalSceneFiles::idOf(QStringLiteral("12.scd")), QStringLiteral("12"));
}

TEST(LocalSceneFiles, NamedAndSoftFormsWriteTheirOwnKeys) {
    WndMgr canvas;
    setupGrid(canvas, 2, 2);
    WndObj* w = addWindow(canvas, 5, 9, Rect(1, 2, 3, 4));
    w->subChannel = 3;
    w->mode = WndMode::wmSub4;
    w->showCaption = false;
    // The 4 differs from the canvas's 2 by 2 grid, so the checks show that the fingerprint is
    // written as handed in and not taken from the canvas.
    const SceneFingerprint fp{4, 2, 1920, 1080};
    const struct {
        LocalSceneForm form;
        bool hasSub;
    } forms[] = {{LocalSceneForm::Named, false}, {LocalSceneForm::Soft, true}};
    for (const auto& f : forms) {
        const IniFile ini = LocalSceneFiles::write(canvas, fp, f.form);
        EXPECT_EQ(ini.readInteger(QStringLiteral("Setting"), QStringLiteral("OutResolutionX"), 0),
                  1920);
        EXPECT_EQ(ini.valueExists(QStringLiteral("0"), QStringLiteral("wSubChannel")), f.hasSub);
        EXPECT_EQ(ini.valueExists(QStringLiteral("0"), QStringLiteral("Mode")), f.hasSub);
        EXPECT_FALSE(ini.valueExists(QStringLiteral("0"), QStringLiteral("wSubValid")));
        EXPECT_EQ(ini.readString(QStringLiteral("0"), QStringLiteral("ShowCaption")),
                  QStringLiteral("0"));
        // The fallback is a default-made fingerprint, so equality with fp shows that the values
        // were read from the file.
        EXPECT_EQ(LocalSceneFiles::readFingerprint(ini, {}), fp);

        WndMgr back;
        setupGrid(back, 2, 2);
        // Returns the number of windows added. Reading a Named file leaves sub-channel 0 and the
        // single mode although the source had 3 and wmSub4; that loss belongs to the form.
        EXPECT_EQ(LocalSceneFiles::addWindows(back, ini, f.form), 1);
        EXPECT_EQ(back.getWnd(0)->subChannel, f.hasSub ? 3 : 0);
        EXPECT_EQ(back.getWnd(0)->mode, f.hasSub ? WndMode::wmSub4 : WndMode::wmSingle);
        EXPECT_FALSE(back.getWnd(0)->showCaption);
        EXPECT_EQ(back.getWnd(0)->wndRect, Rect(1, 2, 3, 4));
    }
    // A file without fingerprint matches whatever the group holds.
    EXPECT_EQ(LocalSceneFiles::readFingerprint(IniFile(), fp), fp);
}

}  // namespace
}  // namespace vx
