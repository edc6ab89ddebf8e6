// Connecting to the controller emulator and reading the walls back: device kind and cards,
// the device id and its folder, wall groups, combination, rotation and LED walls on the
// canvases, and the wall options stored back.

#include "connection_fixture.h"

#include "foundation/device/wall_layout_commands.h"

#include <QDir>
#include <QTest>

using namespace vx;
using namespace vx::test;

namespace {

// The parameter reaches the test solely through startEmulator, which picks the link. All the
// expected values are therefore the same for UDP and TCP, and a result that depended on the
// transport would fail one of the two runs.
class ConnectReadback : public ConnectionTest, public ::testing::WithParamInterface<Via> {};

// Every changed combination field gets a value that can be recognised on the canvas, mostly unlike
// its neighbours, so exchanged fields show up: scrLine 3 must become three columns and scrColumn 2
// two rows, while edgeX 4 and edgeY 6 become the horizontal and vertical gap.
TEST_P(ConnectReadback, ControllerIsIdentifiedAndItsWallShown) {
    emu::ControllerState s = emu::defaultState();
    s.walls[0].combination.scrLine = 3;    // screens across
    s.walls[0].combination.scrColumn = 2;  // screens down
    s.walls[0].combination.edgeX = 4;
    s.walls[0].combination.edgeY = 6;
    s.walls[0].combination.scrSubLine = 2;
    s.walls[0].combination.scrSubColumn = 1;
    s.walls[0].combination.mode = 8;
    startEmulator(s, GetParam());

    connectAndWait(true);

    EXPECT_FALSE(magr->offlineMode());
    EXPECT_FALSE(magr->demoChosen());
    // Comparing the whole vector also fixes the number of reports: the offline state is announced
    // once, with both flags false, and not switched on and back in between.
    EXPECT_EQ(host->offlineFlags, (std::vector<std::pair<bool, bool>>{{false, false}}));
    EXPECT_TRUE(promptsService->asked.empty()) << promptsService->texts().join('|').toStdString();
    EXPECT_EQ(host->busy, 0);
    // The busy counter must have been held at each recorded step, while the check above shows it
    // back at zero after the end. An empty list would pass here too; the step list compared
    // further down shows that steps did run.
    EXPECT_TRUE(
        std::all_of(host->busyAtSteps.begin(), host->busyAtSteps.end(), [](bool b) { return b; }));
    EXPECT_EQ(info().deviceKind, 2);
    EXPECT_EQ(info().cardCount, int(state().cards.size()));
    EXPECT_EQ(info().readResult, int(state().cards.size()));
    EXPECT_EQ(host->rebuiltWithKind, 2);

    EXPECT_EQ(currentDeviceId(), QStringLiteral("12-34-56-78"));
    EXPECT_EQ(host->status[StatusPanel::DeviceId], QStringLiteral("ID: 12-34-56-78"));
    EXPECT_EQ(host->status[StatusPanel::HotStandby], QStringLiteral("单机模式"));
    ASSERT_NE(host->deviceData(), nullptr);
    // Both sides are made absolute before comparing, so a relative file name would not fail the
    // test. The file has to lie in the folder named after the id the controller gave, which shows
    // that the settings moved there once the id was known.
    EXPECT_EQ(
        QFileInfo(host->deviceData()->fileName()).absoluteFilePath(),
        QFileInfo(root.file(QStringLiteral("Config/12-34-56-78/Config.ini"))).absoluteFilePath());

    // The canvas: screen columns become rows, the edges the gaps.
    EXPECT_FALSE(info().hasGroups);
    EXPECT_EQ(info().outputChannelMode, 8);
    EXPECT_EQ(canvas(0).rowCount(), 2);
    EXPECT_EQ(canvas(0).colCount(), 3);
    EXPECT_EQ(canvas(0).combWidth(), 1920);
    EXPECT_EQ(canvas(0).combHeight(), 1080);
    EXPECT_EQ(canvas(0).combSpcW(), 4);
    EXPECT_EQ(canvas(0).combSpcH(), 6);
    EXPECT_EQ(canvas(0).subRowCount(), 2);
    EXPECT_EQ(canvas(0).subColCount(), 1);

    // The controller's values are stored as the wall options.
    EXPECT_EQ(mainConfigValue(QStringLiteral("Option"), QStringLiteral("ScrLine")), "3");
    EXPECT_EQ(mainConfigValue(QStringLiteral("Option"), QStringLiteral("ScrColumn")), "2");
    EXPECT_EQ(mainConfigValue(QStringLiteral("Option"), QStringLiteral("ScrWidth")), "1920");
    EXPECT_EQ(mainConfigValue(QStringLiteral("Option"), QStringLiteral("ScrHeight")), "1080");
    EXPECT_EQ(mainConfigValue(QStringLiteral("Option"), QStringLiteral("ScrEdgeX")), "4");
    EXPECT_EQ(mainConfigValue(QStringLiteral("Option"), QStringLiteral("ScrEdgeY")), "6");

    // The steps of the other parts in the connection's order.
    const QStringList expected{
        QStringLiteral("loadInputSources"),       QStringLiteral("initPlans"),
        QStringLiteral("reloadDeviceFolderData"), QStringLiteral("readCodecCards"),
        QStringLiteral("loadInputSources"),       QStringLiteral("initPlans"),
        QStringLiteral("reloadDeviceFolderData"), QStringLiteral("importSyncTextFiles"),
        QStringLiteral("wallOptionsRead"),        QStringLiteral("loadCellTitles(0)"),
        QStringLiteral("setupLargeControls(0)"),  QStringLiteral("loadSceneList(0)"),
        QStringLiteral("wallOptionsRead"),        QStringLiteral("updateGroupTabs"),
        QStringLiteral("rebuildInputChannels"),   QStringLiteral("reloadMatrixPortNames"),
        QStringLiteral("refreshInputPanels"),     QStringLiteral("connectionFinished"),
    };
    // The whole list is compared, so a step added, dropped or moved fails the test. Sources, plans
    // and folder data are loaded twice, before and after the codec cards are read, and the wall
    // options are announced on both sides of the steps for group 0. A change to the connection's
    // order has to be reflected here.
    EXPECT_EQ(host->steps, expected);
    // The link export is refreshed with the stored geometry first, then with what the
    // controller reported.
    ASSERT_FALSE(host->exportedGeometry.isEmpty());
    // The last export is the one that counts, as earlier ones may carry the stored geometry. The
    // text is scrLine, then scrColumn: 3 across and 2 down give 3x2. The emptiness check above has
    // to come first because last() needs an element.
    EXPECT_EQ(host->exportedGeometry.last(), QStringLiteral("3x2"));
    EXPECT_EQ(emulator->frameCount(QStringLiteral("rcn2")), 1);
    EXPECT_EQ(emulator->frameCount(QStringLiteral("rrot")), 1);
}

// The generator turns the link into the test name's suffix. A value other than Via::Udp would be
// named Tcp, so a third link needs its own branch here: googletest requires the names within a
// suite to be unique.
INSTANTIATE_TEST_SUITE_P(Links, ConnectReadback, ::testing::Values(Via::Udp, Via::Tcp),
                         [](const auto& info) {
                             return std::string(info.param == Via::Udp ? "Udp" : "Tcp");
                         });

// Groups are counted from 0 in the arrays and canvases, but from 1 in the frames. The controller
// has three walls with the middle one disabled, so groups 0 and 2 are read, with the numbers 1 and
// 3.
TEST_F(ConnectionTest, WallGroupsEachGetTheirCombination) {
    emu::ControllerState s = emu::defaultState();
    s.groups = true;
    s.wallCount = 3;
    s.walls[1].valid = false;  // group 1 disabled on the controller
    s.walls[0].combination.scrLine = 4;
    s.walls[0].combination.scrColumn = 1;
    s.walls[2].combination.scrLine = 2;
    s.walls[2].combination.scrColumn = 3;
    s.walls[2].combination.timing[1] = 1280;  // DE_LENGTH
    s.walls[2].combination.timing[6] = 720;   // DE_HEIGHT
    startEmulator(s);
    // Group 3 is valid in the settings, but the controller says otherwise.
    host->mainConfig().writeBool(QStringLiteral("Option3"), QStringLiteral("GroupValid"), true);

    connectAndWait(true);

    EXPECT_TRUE(info().hasGroups);
    // Group 1 is false because its wall is disabled, group 3 because the controller has just three
    // walls. The stored GroupValid for group 3 does not win over the controller's answer.
    EXPECT_EQ(info().deviceGroupValid, (std::array<bool, 4>{true, false, true, false}));
    EXPECT_TRUE(connection->isGroupValid(0));
    EXPECT_FALSE(connection->isGroupValid(1));
    EXPECT_TRUE(connection->isGroupValid(2));
    EXPECT_FALSE(connection->isGroupValid(3));
    EXPECT_EQ(connection->getDeviceGroupNo(2), 3);

    EXPECT_EQ(canvas(0).rowCount(), 1);
    EXPECT_EQ(canvas(0).colCount(), 4);
    // The wall of group 2 is 2 screens across and 3 down, which gives 3 rows and 2 columns. Its
    // size comes from the wall's own timing, 1280 x 720, so values carried over from group 0 would
    // be noticed.
    EXPECT_EQ(canvas(2).rowCount(), 3);
    EXPECT_EQ(canvas(2).colCount(), 2);
    EXPECT_EQ(canvas(2).combWidth(), 1280);
    EXPECT_EQ(canvas(2).combHeight(), 720);
    // The section name carries the zero-based group index: group 2 is stored in Option2, whereas
    // group 0 uses Option without a number.
    EXPECT_EQ(mainConfigValue(QStringLiteral("Option2"), QStringLiteral("ScrWidth")), "1280");

    // The controller was asked per group number; the rotation once.
    const QList<QByteArray> frames = emulator->receivedFrames();
    EXPECT_TRUE(frames.contains("rcn2,1"));
    EXPECT_TRUE(frames.contains("rcn2,3"));
    EXPECT_FALSE(frames.contains("rcn2,2"));
    EXPECT_EQ(emulator->frameCount(QStringLiteral("rrot")), 1);
    EXPECT_TRUE(host->steps.contains(QStringLiteral("loadCellTitles(2)")));
    // Cell titles are loaded for both valid groups, but the scene list for group 0 alone.
    EXPECT_EQ(host->count(QStringLiteral("loadSceneList(0)")), 1);
    EXPECT_FALSE(host->steps.contains(QStringLiteral("loadSceneList(2)")));
}

// Both groups are valid on the controller, so any difference between them comes from the user's
// rights.
TEST_F(ConnectionTest, GroupRightsOfTheUserLimitTheGroups) {
    emu::ControllerState s = emu::defaultState();
    s.groups = true;
    s.wallCount = 2;
    startEmulator(s);
    options.supportGroupPermit = true;
    // The option is changed after startEmulator, so the connection is made anew before it is used.
    makeConnection();
    // Bit n of the mask stands for zero-based group n. Bit 1 is set, so group 1 stays, which the
    // frames call number 2.
    host->groupMask = 0b10;  // group 1 only

    connectAndWait(true);
    EXPECT_FALSE(connection->isGroupValid(0));
    EXPECT_TRUE(connection->isGroupValid(1));
    const QList<QByteArray> frames = emulator->receivedFrames();
    // A group the user has no right to is not even asked for; it is left out before its
    // combination is read, not hidden afterwards.
    EXPECT_FALSE(frames.contains("rcn2,1"));
    EXPECT_TRUE(frames.contains("rcn2,2"));
}

// Rotation turns the single screen and not the grid: 1920 x 1080 becomes 1080 x 1920 and the gaps
// change places with it, so edgeX 4 ends up as the vertical gap, while 2 rows and 3 columns stay.
TEST_F(ConnectionTest, RotatedWallExchangesScreenWidthAndHeight) {
    emu::ControllerState s = emu::defaultState();
    s.rotation = 1;
    s.walls[0].combination.scrLine = 3;
    s.walls[0].combination.scrColumn = 2;
    s.walls[0].combination.edgeX = 4;
    startEmulator(s);

    connectAndWait(true);

    EXPECT_EQ(info().screenRotation, 1);
    // The rotation is kept in Option3 although wall 0 is the one shown here. Despite its number,
    // the section holds more than the options of group 3.
    EXPECT_EQ(mainConfigValue(QStringLiteral("Option3"), QStringLiteral("ScrRotate")), "1");
    EXPECT_EQ(canvas(0).rowCount(), 2);  // rows and columns as they were
    EXPECT_EQ(canvas(0).colCount(), 3);
    EXPECT_EQ(canvas(0).combWidth(), 1080);
    EXPECT_EQ(canvas(0).combHeight(), 1920);
    EXPECT_EQ(canvas(0).combSpcW(), 0);
    EXPECT_EQ(canvas(0).combSpcH(), 4);
}

// Three different values are in play: the controller has 1, the settings hold 2, and the refused
// request must lead to 0. The result can thus come neither from the controller's state nor from an
// earlier run's setting.
TEST_F(ConnectionTest, RefusedRotationMeansNone) {
    emu::ControllerState s = emu::defaultState();
    s.rotation = 1;
    startEmulator(s);
    host->mainConfig().writeInteger(QStringLiteral("Option3"), QStringLiteral("ScrRotate"), 2);
    emulator->faults().setFor(QStringLiteral("rrot"), emu::FaultRule::refused());

    connectAndWait(true);
    EXPECT_EQ(info().screenRotation, 0);
    EXPECT_EQ(mainConfigValue(QStringLiteral("Option3"), QStringLiteral("ScrRotate")), "0");
    // The width is not exchanged with the height, so the canvas follows the refusal as well as the
    // stored option.
    EXPECT_EQ(canvas(0).combWidth(), 1920);
}

// A scrLine of 0 makes the whole combination unusable, not just that field: the size is kept from
// the settings too, as 800 x 600 shows.
TEST_F(ConnectionTest, CombinationWithoutRowsKeepsTheStoredGeometry) {
    emu::ControllerState s = emu::defaultState();
    s.walls[0].combination.scrLine = 0;
    startEmulator(s);
    // Bound by reference so that the assignments reach the shared settings object; the write below
    // then puts the same values into the main config.
    IniSetting& stored = getIniSetting();
    stored.scrLine[0] = 5;
    stored.scrColumn[0] = 1;
    stored.scrWidth[0] = 800;
    stored.scrHeight[0] = 600;
    stored.writeWallOptions(host->mainConfig());

    connectAndWait(true);
    EXPECT_EQ(canvas(0).rowCount(), 1);
    EXPECT_EQ(canvas(0).colCount(), 5);
    EXPECT_EQ(canvas(0).combWidth(), 800);
    EXPECT_EQ(canvas(0).combHeight(), 600);
    // The zero from the controller must not be written over the stored 5, or the geometry would be
    // lost for the next start.
    EXPECT_EQ(mainConfigValue(QStringLiteral("Option"), QStringLiteral("ScrLine")), "5");
}

TEST_F(ConnectionTest, LogicalScreenSizeFoldsTheEdgesIn) {
    emu::ControllerState s = emu::defaultState();
    s.walls[0].combination.edgeX = 10;
    s.walls[0].combination.edgeY = 20;
    startEmulator(s);
    // A display option of the controller's own device folder.
    root.write(QStringLiteral("Config/12-34-56-78/Setting.ini"),
               "[Group]\r\nUseLogicScreenSize=1\r\n[Logic]\r\nFullWidth=3000\r\nFullHeight="
               "2000\r\nFullMode=0\r\n");

    connectAndWait(true);
    // Each edge is added to the screen size and the gap then dropped: 1920 + 10 = 1930 and 1080 +
    // 20 = 1100. The FullWidth and FullHeight of the folder's settings do not replace these sizes,
    // and FullMode=0 leaves full mode off.
    EXPECT_EQ(canvas(0).combWidth(), 1930);
    EXPECT_EQ(canvas(0).combHeight(), 1100);
    EXPECT_EQ(canvas(0).combSpcW(), 0);
    EXPECT_EQ(canvas(0).combSpcH(), 0);
    EXPECT_FALSE(canvas(0).fullMode());
}

// Builds two alike LED walls. The number of screens declared in the combination and the number
// actually listed are separate arguments, so a test can make them disagree.
emu::ControllerState ledState(int declared, int present) {
    emu::ControllerState s = emu::defaultState();
    s.groups = true;
    s.wallCount = 2;
    emu::IrregularCombination yx;
    yx.v1 = 2;
    yx.v2 = 3;
    yx.v3 = declared;
    s.walls[0].irregular = yx;
    s.walls[1].irregular = yx;
    // Positions run against the numbers: with three screens, number 1 lies at x 1280, number 2 at
    // 640 and number 3 at 0. Sorting by position instead of number would therefore be noticed.
    for (int n = 1; n <= present; ++n)
        s.walls[0].ledScreens.push_back({n, 640, 480, 10 + n, 20 + n, (present - n) * 640, 0});
    s.walls[1].ledScreens = s.walls[0].ledScreens;
    return s;
}

TEST_F(ConnectionTest, LedWallTakesItsScreensFromTheController) {
    startEmulator(ledState(3, 3));

    connectAndWait(true);

    EXPECT_TRUE(info().yxMode);
    // The irregular combination supplies v1 as sub rows, v2 as sub columns and v3 as the screen
    // count.
    EXPECT_EQ(info().groups[0].subRows, 2);
    EXPECT_EQ(info().groups[0].subColumns, 3);
    EXPECT_EQ(info().groups[0].ledCount, 3);
    WndMgr& c = canvas(0);
    EXPECT_TRUE(c.ledWallMode());
    EXPECT_EQ(c.subRowCount(), 2);
    EXPECT_EQ(c.subColCount(), 3);
    ASSERT_EQ(c.getLEDCount(), 3);
    // Sorted by number; owner values and sizes as the controller reported them.
    for (int i = 0; i < 3; ++i) {
        const LEDScreen* led = c.getLEDScreen(i);
        EXPECT_EQ(led->number, i + 1);
        EXPECT_EQ(led->ownerValue1, 11 + i);
        EXPECT_EQ(led->ownerValue2, 21 + i);
        EXPECT_EQ(led->width, 640);
        EXPECT_EQ(led->height, 480);
        EXPECT_EQ(led->x, (2 - i) * 640);
    }
    EXPECT_EQ(canvas(1).getLEDCount(), 3);
    EXPECT_TRUE(host->steps.contains(QStringLiteral("updateGroupTabs")));
    // An LED wall is described by its irregular combination and screen list, so the ordinary
    // combination is not requested for either group.
    EXPECT_EQ(emulator->frameCount(QStringLiteral("rcn2")), 0);
}

// A list shorter than declared is not applied in part. The canvas keeps its old content, the
// second group is not read and the rotation is not requested, yet the connection itself runs to
// its end.
TEST_F(ConnectionTest, ShortLedListAbandonsTheRestOfTheReadBack) {
    startEmulator(ledState(4, 3));         // four screens declared, three listed
    canvas(0).addLEDScreen()->number = 9;  // what the canvas showed before

    connectAndWait(true);

    // The LED mode is already noted in the device info when the list turns out short, while the
    // canvas has not been switched to it.
    EXPECT_TRUE(info().yxMode);
    ASSERT_EQ(canvas(0).getLEDCount(), 1);  // left as it was
    EXPECT_EQ(canvas(0).getLEDScreen(0)->number, 9);
    EXPECT_FALSE(canvas(0).ledWallMode());
    EXPECT_FALSE(host->steps.contains(QStringLiteral("loadCellTitles(0)")));
    EXPECT_FALSE(host->steps.contains(QStringLiteral("loadCellTitles(1)")));
    EXPECT_FALSE(host->steps.contains(QStringLiteral("updateGroupTabs")));
    // One request although there are two LED walls: reading stops at the first group's short list.
    EXPECT_EQ(emulator->frameCount(QStringLiteral("ryx2")), 1);
    EXPECT_EQ(emulator->frameCount(QStringLiteral("rrot")), 0);
    // The rest of the connection still runs.
    EXPECT_TRUE(host->steps.contains(QStringLiteral("connectionFinished")));
    EXPECT_EQ(host->busy, 0);
}

TEST_F(ConnectionTest, FeaturesTheControllerAnswersTo) {
    emu::ControllerState s = emu::defaultState();
    s.reportedKind = 2;  // device kind 3
    s.logoEnabled = true;
    s.baseMapNames = QStringList{QStringLiteral("a"), QStringLiteral("b")};
    s.version = 7;
    startEmulator(s);

    connectAndWait(true);

    EXPECT_EQ(info().deviceKind, 3);
    EXPECT_EQ(info().deviceVersion, 7);
    EXPECT_TRUE(info().baseMaps);
    EXPECT_TRUE(host->logoChecked);
    EXPECT_TRUE(info().channelLogoSupport);
    EXPECT_TRUE(info().outputMapSupport);
    EXPECT_EQ(info().inputStatusMode, 2);
    EXPECT_EQ(host->encoderButton, std::optional<bool>(false));  // no encoder cards found
    // The first input statuses are asked for at once, not only at the poll timer's tick.
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return emulator->frameCount(QStringLiteral("RIS2")) == 1; }, 30000));
    // The status request is the last frame, so it comes after all the reads of the connection and
    // does not mix with them.
    EXPECT_EQ(emulator->receivedFrames().last(), QByteArray("RIS2,0"));
    // Generation 3 lists windows with their crop: no probe.
    EXPECT_EQ(info().sceneFormat2, std::optional<bool>(true));
    EXPECT_EQ(emulator->frameCount(QStringLiteral("CAL2")), 0);

    // Without the edition's logo switch the channel logos are not offered.
    options.supportChlFlag = false;
    options.supportInputStatus = false;
    // A new connection takes up the changed options, and the counters are reset so that the first
    // connection's status frame is not counted below.
    makeConnection();
    emulator->resetCounters();
    connectAndWait(true);
    EXPECT_FALSE(info().channelLogoSupport);
    EXPECT_EQ(info().inputStatusMode, 0);
    // A status request could still be queued when the connection has ended; the wait gives it time
    // to arrive before the count of zero is checked.
    QTest::qWait(100);
    EXPECT_EQ(emulator->frameCount(QStringLiteral("RIS2")), 0);
}

// Either the first or the last flag switches the VNC and decoder groups off while the VNC timer
// stays wanted, so the timer does not simply follow the group. With all four flags false nothing
// is wanted.
TEST_F(ConnectionTest, SourceGroupsAreWishedFromTheChannelModel) {
    startEmulator(emu::defaultState());
    struct Case {
        SourcePanelFacts facts;
        bool vnc;
        bool vncTimer;
        bool decoder;
    };
    const std::vector<Case> cases{
        {{false, true, true, false}, true, true, true},
        {{true, true, true, false}, false, true, false},  // the custom tree replaces them
        {{false, true, true, true}, false, true, false},  // restricted normal user
        {{false, false, false, false}, false, false, false},
    };
    // The same host and connection serve all cases, so a wish left standing from the case before
    // would show: the decoder goes from true to false between the first two.
    for (const Case& c : cases) {
        host->facts = c.facts;
        connectAndWait(false);
        EXPECT_EQ(host->vncWish, std::optional<bool>(c.vnc));
        EXPECT_EQ(host->vncTimer, std::optional<bool>(c.vncTimer));
        EXPECT_EQ(host->decoderWish, std::optional<bool>(c.decoder));
    }
}

TEST_F(ConnectionTest, ReconnectReadsTheWallsBack) {
    startEmulator(emu::defaultState());
    // Set beforehand so that the clearing can be seen; the check after the call runs before any
    // waiting, so reconnectDevice has to clear the flag itself, before it returns.
    host->wallsRead = true;
    connection->reconnectDevice();
    EXPECT_FALSE(host->wallsRead);  // until the walls are read again
    waitConnectionEnded();
    EXPECT_TRUE(host->wallsRead);
    EXPECT_EQ(host->count(QStringLiteral("resetPreviewCardCheck")), 1);
    EXPECT_EQ(host->count(QStringLiteral("readWallsFromDevice")), 1);
    const int i = int(host->steps.indexOf(QStringLiteral("readWallsFromDevice")));
    // The walls are read back after the connection has finished, as a step of its own that a plain
    // connection does not take. The count of one above makes this index unambiguous.
    EXPECT_GT(i, host->steps.indexOf(QStringLiteral("connectionFinished")));
}

}  // namespace
