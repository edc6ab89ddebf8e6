// Scene name lists, list attributes, user rights and the scene attributes of the
// device-data "Config.ini".

#include "scenes/scene_store.h"
#include "foundation/ini/encrypt_ini_file.h"
#include "foundation/lang/resource_texts.h"
#include "foundation/users/user_mgr.h"
#include "scenes/scene_attrs.h"
#include "testsupport/temp_data_root.h"
#include "wall/wnd_mgr.h"

#include <gtest/gtest.h>

namespace vx {
namespace {

// The whole text must be plain decimal digits. A leading zero is accepted and does not mean octal,
// so "071" gives 71. A space, a sign, a path prefix, a "$" hex form or an empty text yields
// nullopt, as do 0 and 256, the values just outside the range.
TEST(SceneTerms, IdsFromOutsideAreOneTo255Only) {
    const struct {
        QString text;
        std::optional<int> id;
    } cases[] = {{QStringLiteral("1"), 1},
                 {QStringLiteral("255"), 255},
                 {QStringLiteral("071"), 71},
                 {QStringLiteral("0"), std::nullopt},
                 {QStringLiteral("256"), std::nullopt},
                 {QStringLiteral("-1"), std::nullopt},
                 {QStringLiteral(" 5"), std::nullopt},
                 {QStringLiteral("../5"), std::nullopt},
                 {QStringLiteral("$1F"), std::nullopt},
                 {QString(), std::nullopt}};
    for (const auto& c : cases)
        EXPECT_EQ(scene::parseSceneId(c.text), c.id) << c.text.toStdString();
}

// Characters are dropped, not replaced, so "a/b\c:d" closes up to "abcd". Blanks go only at the
// ends: "大厅 1" keeps its inner space. The comma survives although the angle brackets around it do
// not.
TEST(SceneTerms, NamesLosePathControlAndBracketCharacters) {
    const struct {
        QString in;
        QString out;
    } cases[] = {{QStringLiteral("大厅 1"), QStringLiteral("大厅 1")},
                 {QStringLiteral("a/b\\c:d"), QStringLiteral("abcd")},
                 {QStringLiteral("x\r\ny\t"), QStringLiteral("xy")},
                 {QStringLiteral("[Names]<call,1>"), QStringLiteral("Namescall,1")},
                 {QStringLiteral("  pad  "), QStringLiteral("pad")}};
    for (const auto& c : cases)
        EXPECT_EQ(scene::cleanSceneName(c.in), c.out) << c.in.toStdString();
}

// A line needs exactly six comma-separated fields after the "RSNL" word, the last two being the
// scene id and the name. The name is percent-coded UTF-8: %4C%6F gives "Lo". An empty or uncoded
// name falls back to the default name, while a bad id or a wrong field count rejects the whole
// line.
TEST(SceneTerms, ControllerListLinesNameOneSceneEach) {
    const struct {
        const char* line;
        std::optional<SceneEntry> entry;
    } cases[] = {
        {"RSNL,0,1,0,5,%4C%6F", SceneEntry{5, QStringLiteral("Lo")}},
        {"RSNL,0,1,0,5,%E5%A4%A7%E5%8E%85", SceneEntry{5, QStringLiteral("大厅")}},
        {"RSNL,0,1,0,255,", SceneEntry{255, scene::defaultSceneName(255)}},
        {"RSNL,0,1,0,7,%2F%61", SceneEntry{7, QStringLiteral("a")}},        // no path characters
        {"RSNL,0,1,0,7,Lobby", SceneEntry{7, scene::defaultSceneName(7)}},  // not coded
        {"RSNL,0,1,0,0,%41", std::nullopt},
        {"RSNL,0,1,0,256,%41", std::nullopt},
        {"RSNL,0,1,0,5", std::nullopt},
        {"RSNL,0,1,0,5,%41,x", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(scene::sceneEntryOfListLine(QString::fromUtf8(c.line)), c.entry) << c.line;
}

class SceneIniTest : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture object for each test, so keys written here by one test are
    // not in the object that the next test sees.
    EncryptIniFile ini{QString(), false};
};

TEST_F(SceneIniTest, NamesSectionsReadSortedWithDefaultsSpeltOut) {
    // The ids are chosen so that number order and text order differ: as text "12" would come
    // before "7", but the list must read 7, 12, 80. The keys "x" and "300" are not valid ids and
    // drop out, and "../c" is cleaned to "..c" while it is read.
    ini.writeString(QStringLiteral("Scene2\\Names"), QStringLiteral("12"), QStringLiteral("B"));
    ini.writeString(QStringLiteral("Scene2\\Names"), QStringLiteral("7"), QStringLiteral("_"));
    ini.writeString(QStringLiteral("Scene2\\Names"), QStringLiteral("x"), QStringLiteral("bad"));
    ini.writeString(QStringLiteral("Scene2\\Names"), QStringLiteral("300"), QStringLiteral("big"));
    ini.writeString(QStringLiteral("Scene2\\Names"), QStringLiteral("80"), QStringLiteral("../c"));
    const SceneNameList list = scene::readNamesSection(ini, scene::namesSection(2));
    const SceneNameList expected{
        {7, QStringLiteral("场景7")}, {12, QStringLiteral("B")}, {80, QStringLiteral("..c")}};
    EXPECT_EQ(list, expected);

    // The list now holds "场景7" spelt out, yet the writer must turn it back into "_" because it
    // equals the default name of id 7. The section is written through channelModeNamesSection and
    // checked by its literal name, which pins the spelling of that section in the file.
    scene::writeNamesSection(ini, scene::channelModeNamesSection(2), list);
    EXPECT_EQ(ini.readString(QStringLiteral("ChannelModeScene2\\Names"), QStringLiteral("7")),
              QStringLiteral("_"));
    EXPECT_EQ(scene::readNamesSection(ini, QStringLiteral("ChannelModeScene2\\Names")), list);
}

// The default name follows the language the console shows; a name stored in a file keeps
// the text it was stored with, and the default name is stored as "_" whatever the language.
TEST_F(SceneIniTest, DefaultNamesFollowTheLanguageAndStoredNamesStay) {
    ini.writeString(QStringLiteral("Scene\\Names"), QStringLiteral("2"), QStringLiteral("_"));
    ini.writeString(QStringLiteral("Scene\\Names"), QStringLiteral("3"), QStringLiteral("场景3"));
    const struct {
        const char* language;
        const char16_t* defaultName;        // of scene 2
        const char16_t* chineseNameStored;  // how "场景3" of scene 3 is stored
    } cases[] = {{"Chinese", u"场景2", u"_"}, {"English", u"Scene 2", u"场景3"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        // The texts are shared by the whole process, so each round starts from the reset state,
        // which gives the Chinese defaults. For English the order matters: reset, register through
        // defaultSceneName, then translate.
        resourceTexts().reset();
        if (QByteArrayView(c.language) == "English") {
            (void)scene::defaultSceneName(1);  // registers the texts
            // The replacement text keeps the %d placeholder, which the scene id fills: id 2 gives
            // "Scene 2".
            resourceTexts().translate([](const QString& name) {
                return name == u"SSceneDefaultName" ? QStringLiteral("Scene %d") : QString();
            });
        }
        const QString shown = QString::fromUtf16(c.defaultName);
        EXPECT_EQ(scene::defaultSceneName(2), shown);
        const SceneNameList expected{{2, shown}, {3, QStringLiteral("场景3")}};
        EXPECT_EQ(scene::readNamesSection(ini, scene::namesSection(0)), expected);
        // A separate, new store for each language makes sure that a "_" written in the Chinese
        // round cannot satisfy the checks of the English round.
        EncryptIniFile written{QString(), false};
        scene::writeNamesSection(written, scene::namesSection(1),
                                 {{2, shown}, {3, QStringLiteral("场景3")}});
        EXPECT_EQ(written.readString(QStringLiteral("Scene1\\Names"), QStringLiteral("2")),
                  QStringLiteral("_"));
        // The same text is stored differently because the writer compares it with the current
        // default. In Chinese "场景3" is the default of scene 3 and becomes "_"; in English the
        // default would be "Scene 3", so "场景3" is kept as it is.
        EXPECT_EQ(written.readString(QStringLiteral("Scene1\\Names"), QStringLiteral("3")),
                  QString::fromUtf16(c.chineseNameStored));
    }
    // Later tests expect Chinese default names such as "场景7", so the shared English text must not
    // outlive this test. The EXPECT checks above do not end the test on failure, so this line is
    // still reached.
    resourceTexts().reset();
}

// setEntry inserts in id order and overwrites the name when the id is already there, so setting 9
// twice leaves one entry. removeEntry returns whether there was something to remove.
TEST_F(SceneIniTest, EntriesKeepIdOrderAndProposeTheNextId) {
    SceneNameList list;
    EXPECT_EQ(scene::proposedId(list), 1);
    scene::setEntry(list, 9, QStringLiteral("nine"));
    scene::setEntry(list, 3, QStringLiteral("three"));
    scene::setEntry(list, 9, QStringLiteral("NINE"));
    // This is an ASSERT because the next lines index the list; with fewer entries they would read
    // past its end.
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].id, 3);
    EXPECT_EQ(list[1].name, QStringLiteral("NINE"));
    // The proposal is the highest id plus one, here 9 + 1 = 10, not the lowest gap, which would be
    // 1.
    EXPECT_EQ(scene::proposedId(list), 10);
    scene::setEntry(list, 255, QString());
    // With 255 in the list there is no valid id above the highest one, so the proposal comes back
    // to 1, which is free here.
    EXPECT_EQ(scene::proposedId(list), 1);
    EXPECT_TRUE(scene::removeEntry(list, 3));
    EXPECT_FALSE(scene::removeEntry(list, 3));
}

TEST_F(SceneIniTest, ListAttributesDefaultsAndRoundTrip) {
    // Nothing has been written for scene 4 of group 1 yet, so these values are the defaults a
    // scene without stored attributes gets.
    const SceneListAttrs d = scene::readListAttrs(ini, 1, 4);
    EXPECT_EQ(d.imageIndex, 66);
    EXPECT_EQ(d.userPower, QStringLiteral("{Normal}"));
    EXPECT_FALSE(d.button);
    SceneListAttrs a;
    a.imageIndex = 58;
    a.hotKey = QStringLiteral("Ctrl+F5");
    a.button = true;
    a.userPower = QStringLiteral("{Admin}");
    a.sysHotKey = true;
    // The last argument decides whether the rights are written. With false the "{Admin}" in the
    // attributes is left out, and reading back still gives the default "{Normal}"; the second call
    // below passes true and stores it.
    scene::writeListAttrs(ini, 1, 4, a, false);
    const SceneListAttrs r = scene::readListAttrs(ini, 1, 4);
    EXPECT_EQ(r.imageIndex, 58);
    EXPECT_EQ(r.hotKey, QStringLiteral("Ctrl+F5"));
    EXPECT_TRUE(r.button && r.sysHotKey);
    EXPECT_EQ(r.userPower, QStringLiteral("{Normal}"));  // without the rights column
    scene::writeListAttrs(ini, 1, 4, a, true);
    EXPECT_EQ(ini.readString(QStringLiteral("Scene1\\4"), QStringLiteral("UserPower")),
              QStringLiteral("{Admin}"));
}

// Each line has the form group.id=name, so "0.4=Hall" names scene 4 of group 0. Old entries do not
// survive the import: "old" is overwritten and "gone" disappears, although no line mentions group
// 2. Lines with an id that is no number or above 255, or without an equals sign, are skipped, and
// names are cleaned.
TEST_F(SceneIniTest, SyncedNamesReplaceEachGroupsSection) {
    ini.writeString(QStringLiteral("Scene\\Names"), QStringLiteral("4"), QStringLiteral("old"));
    ini.writeString(QStringLiteral("Scene2\\Names"), QStringLiteral("9"), QStringLiteral("gone"));
    scene::importSyncSceneNames(
        ini,
        {QStringLiteral("0.4=Hall"), QStringLiteral("0.7=场景7"), QStringLiteral("1.3=../x"),
         QStringLiteral("1.300=big"), QStringLiteral("0.a=bad"), QStringLiteral("no equals")},
        4);
    const SceneNameList g0{{4, QStringLiteral("Hall")}, {7, QStringLiteral("场景7")}};
    EXPECT_EQ(scene::readNamesSection(ini, scene::namesSection(0)), g0);
    // Reading alone would show "场景7" either way, so the raw value is checked too: an imported
    // default name is stored as "_".
    EXPECT_EQ(ini.readString(QStringLiteral("Scene\\Names"), QStringLiteral("7")),
              QStringLiteral("_"));
    const SceneNameList g1{{3, QStringLiteral("..x")}};
    EXPECT_EQ(scene::readNamesSection(ini, scene::namesSection(1)), g1);
    // A group without keys in the file ends up empty.
    EXPECT_TRUE(scene::readNamesSection(ini, scene::namesSection(2)).empty());
}

// A scene's power is empty, a role in braces or a user name. Empty admits everybody. The roles go
// by mode: {Admin} needs 0, {Super} admits 1 but not 2, {Normal} admits 2. Roles and user names
// ignore case. A user name must match the current user and also exist in the collection, so
// "Nobody" is refused despite matching itself, and mode 0 gives no pass for a scene bound to
// "Wang".
TEST(SceneRights, UserPowerAgainstTheCurrentUser) {
    test::TempDataRoot root;
    UserMgr users(root.file(QStringLiteral("Config/UserData.vdt")), {});
    auto& item = users.UserCollection.add();
    item.UserName = QStringLiteral("Wang");
    item.UserType = 2;
    const struct {
        QString power;
        int mode;
        QString user;
        bool allowed;
    } cases[] = {
        {QString(), 2, QStringLiteral("x"), true},
        {QStringLiteral("{admin}"), 0, QString(), true},
        {QStringLiteral("{Admin}"), 1, QString(), false},
        {QStringLiteral("{Super}"), 1, QString(), true},
        {QStringLiteral("{Super}"), 2, QString(), false},
        {QStringLiteral("{Normal}"), 2, QString(), true},
        {QStringLiteral("wang"), 2, QStringLiteral("WANG"), true},
        {QStringLiteral("Wang"), 0, QStringLiteral("admin"), false},
        {QStringLiteral("Nobody"), 2, QStringLiteral("Nobody"), false},
    };
    // One UserMgr serves every case, so mode and user are both set anew before each call.
    for (const auto& c : cases) {
        users.CurrentUserMode = c.mode;
        users.CurrentUser = c.user;
        EXPECT_EQ(scene::canCallScene(c.power, users), c.allowed)
            << c.power.toStdString() << " mode " << c.mode;
    }
}

TEST_F(SceneIniTest, WindowAttributesRoundTripAndGroupsShareTheFirstMembersLock) {
    WndMgr canvas;
    for (int id = 1; id <= 4; ++id)
        canvas.addWnd()->wndId = id;
    canvas.findWnd(1)->locked = true;
    canvas.findWnd(2)->wndGroup = 2;
    canvas.findWnd(3)->wndGroup = 2;
    canvas.findWnd(3)->locked = true;
    canvas.findWnd(4)->ratio = 3;
    // Each property is stored as a list of window ids rather than per window. Windows 1 and 3 are
    // locked, giving "1,3"; windows 1 to 3 still have ratio 0, so they are listed under
    // WindowRatios0. Group 1 has no members and reads as an empty text.
    scene::saveWindowAttrs(ini, 0, 5, canvas);
    EXPECT_EQ(ini.readString(QStringLiteral("Scene\\5"), QStringLiteral("LockWindows")),
              QStringLiteral("1,3"));
    EXPECT_EQ(ini.readString(QStringLiteral("Scene\\5"), QStringLiteral("Group2")),
              QStringLiteral("2,3"));
    EXPECT_EQ(ini.readString(QStringLiteral("Scene\\5"), QStringLiteral("Group1")), QString());
    EXPECT_EQ(ini.readString(QStringLiteral("Scene\\5"), QStringLiteral("WindowRatios0")),
              QStringLiteral("1,2,3"));

    // A window listed in two groups ends in the later one; unknown ids are skipped.
    ini.writeString(QStringLiteral("Scene\\5"), QStringLiteral("Group3"), QStringLiteral("3,x,99"));
    // Locks and groups are cleared so that the checks after loading can only be met by values that
    // came from the store.
    for (int i = 0; i < canvas.getWndCount(); ++i) {
        canvas.getWnd(i)->locked = false;
        canvas.getWnd(i)->wndGroup = 0;
    }
    scene::loadWindowAttrs(ini, 0, 5, canvas);
    EXPECT_TRUE(canvas.findWnd(1)->locked);
    EXPECT_EQ(canvas.findWnd(2)->wndGroup, 2);
    // Window 3 is listed in both Group2 and Group3, and the later one wins. It is then the only
    // known member of group 3 and so its first member, which is why it keeps its own lock and does
    // not take the unlocked state of window 2.
    EXPECT_EQ(canvas.findWnd(3)->wndGroup, 3);
    EXPECT_FALSE(canvas.findWnd(2)->locked);  // first member of group 2 is itself
    EXPECT_TRUE(canvas.findWnd(3)->locked);
    EXPECT_EQ(canvas.findWnd(4)->ratio, 3);
}

// Records what a recall switches.
class FakeRouteDevices : public SceneRouteDevices {
public:
    bool custom = true;
    // This value selects the path a recall takes: with 1 each route goes through switchRoute, with
    // more the routes go in ranges through switchRoutes.
    int maxPerCommand = 1;
    std::map<SceneMatrixKind, std::vector<SceneRoute>> onWall;
    std::vector<SceneNetSource> sourcesOnWall;
    std::vector<std::pair<SceneMatrixKind, SceneRoute>> switched;
    std::vector<std::pair<SceneMatrixKind, SceneRoute>> status;
    // Kind, first and last index of each batch. Both indexes are inclusive, so a batch of one
    // route has first equal to last.
    std::vector<std::tuple<SceneMatrixKind, int, int>> batches;
    std::vector<SceneNetSource> netSwitched;

    bool useCustomInputSrc() const override { return custom; }
    std::vector<SceneRoute> routesOnWall(SceneMatrixKind kind, int) override {
        // For a kind the test did not set, operator[] adds an empty list, so saving sees no routes
        // for it.
        return onWall[kind];
    }
    std::vector<SceneNetSource> netSourcesOnWall(int) override { return sourcesOnWall; }
    bool matrixReady(SceneMatrixKind kind) const override { return kind != SceneMatrixKind::SDI; }
    int portStart(SceneMatrixKind kind) const override {
        // The offset is added to the stored output when a route is recalled, so a stored "4=9" for
        // DVI must arrive as output 104 with input 9.
        return kind == SceneMatrixKind::DVI ? 100 : 0;
    }
    int maxSwitchesPerCommand(SceneMatrixKind) const override { return maxPerCommand; }
    void switchRoute(SceneMatrixKind kind, const SceneRoute& r) override {
        switched.emplace_back(kind, r);
    }
    void setMatrixStatus(SceneMatrixKind kind, const SceneRoute& r) override {
        status.emplace_back(kind, r);
    }
    void switchRoutes(SceneMatrixKind kind, const std::vector<SceneRoute>&, int first,
                      int last) override {
        batches.emplace_back(kind, first, last);
    }
    bool switchNetSource(const SceneNetSource& s) override {
        netSwitched.push_back(s);
        return true;
    }
};

// Routes are stored as output=input pairs, one key per matrix kind. The recall is run twice on the
// same scene, first one route at a time and then in batches, because the two paths treat output-0
// pairs and status reports differently.
TEST_F(SceneIniTest, MatrixRoutesAreStoredPerKindAndRecalledSecondMatricesFirst) {
    FakeRouteDevices dev;
    dev.onWall[SceneMatrixKind::VGA] = {{1, 5}, {2, 6}};
    dev.onWall[SceneMatrixKind::DVI2] = {{3, 0}};
    scene::saveMatrixRoutes(ini, 1, 8, dev);
    EXPECT_EQ(ini.readString(QStringLiteral("Scene1\\8"), QStringLiteral("Matrix_VGA")),
              QStringLiteral("1=5,2=6"));
    EXPECT_EQ(ini.readString(QStringLiteral("Scene1\\8"), QStringLiteral("Matrix_DVI2")),
              QStringLiteral("3=0"));
    // A kind without routes on the wall still gets its key, with nothing in it.
    EXPECT_TRUE(ini.valueExists(QStringLiteral("Scene1\\8"), QStringLiteral("Matrix_SDI2")));
    ini.writeString(QStringLiteral("Scene1\\8"), QStringLiteral("Matrix_DVI"),
                    QStringLiteral("4=9"));
    ini.writeString(QStringLiteral("Scene1\\8"), QStringLiteral("Matrix_SDI"),
                    QStringLiteral("1=1"));

    scene::recallMatrixRoutes(ini, 1, 8, dev);
    // One pair per command: output 0 is skipped; DVI adds its port start; SDI has no driver.
    const std::vector<std::pair<SceneMatrixKind, SceneRoute>> expected{
        {SceneMatrixKind::VGA, {1, 5}},
        {SceneMatrixKind::VGA, {2, 6}},
        {SceneMatrixKind::DVI, {104, 9}}};
    EXPECT_EQ(dev.switched, expected);

    // The fake only appends, so the routes of the first recall must go before the second one can
    // be shown to use no single switches.
    dev.switched.clear();
    dev.maxPerCommand = 2;
    ini.writeString(QStringLiteral("Scene1\\8"), QStringLiteral("Matrix_VGA"),
                    QStringLiteral("1=5,2=6,3=7"));
    scene::recallMatrixRoutes(ini, 1, 8, dev);
    EXPECT_TRUE(dev.switched.empty());
    // The status list was not cleared, so the total also shows that the single-route path reported
    // none. The batch path reports each route: 1 for DVI2, 3 for VGA and 1 for DVI make 5.
    EXPECT_EQ(dev.status.size(), 5u);  // DVI2's output-0 pair takes part in a batch
    const std::vector<std::tuple<SceneMatrixKind, int, int>> batches{{SceneMatrixKind::DVI2, 0, 0},
                                                                     {SceneMatrixKind::VGA, 0, 1},
                                                                     {SceneMatrixKind::VGA, 2, 2},
                                                                     {SceneMatrixKind::DVI, 0, 0}};
    // Three VGA routes with at most two per command split into indexes 0 to 1 and 2 to 2. DVI2
    // comes before VGA and DVI, and SDI is absent because its matrix is not ready.
    EXPECT_EQ(dev.batches, batches);
}

TEST_F(SceneIniTest, RoutesAndSourcesApplyOnlyWithTheCustomTreeAndAnId) {
    FakeRouteDevices dev;
    dev.sourcesOnWall = {{QStringLiteral("{SRC-1}"), 9, 2}, {QStringLiteral("vnc-a"), 10, 0}};
    scene::saveNetSources(ini, 0, 3, dev);
    // The two numbers of a source are packed into one, the second counting 256 each: 9 + 2 * 256 =
    // 521, and 10 + 0 * 256 = 10.
    EXPECT_EQ(ini.readString(QStringLiteral("Scene\\3"), QStringLiteral("NET")),
              QStringLiteral("{SRC-1}=521,vnc-a=10"));
    // Id 0 stands for no scene: saving must not even create the section.
    scene::saveNetSources(ini, 0, 0, dev);
    EXPECT_FALSE(ini.sectionExists(QStringLiteral("Scene\\0")));

    ini.writeString(QStringLiteral("Scene\\3"), QStringLiteral("Matrix_VGA"),
                    QStringLiteral("1=1"));
    // The entries with 0 and -4 must be skipped by the recall without stopping it, since "vnc-a"
    // after them is still expected.
    ini.writeString(QStringLiteral("Scene\\3"), QStringLiteral("NET"),
                    QStringLiteral("{SRC-1}=521,zero=0,neg=-4,vnc-a=10"));
    // The first row meets all three conditions, and each other row breaks exactly one: the custom
    // tree, the UseMatrixScene setting or the id.
    const struct {
        bool custom;
        bool useMatrixScene;
        int id;
        bool applied;
    } cases[] = {{true, true, 3, true},
                 {false, true, 3, false},
                 {true, false, 3, false},
                 {true, true, 0, false}};
    for (const auto& c : cases) {
        dev.custom = c.custom;
        dev.switched.clear();
        dev.netSwitched.clear();
        // The setting lives in the same store as the scenes and is read from there by the recall,
        // so it has to be written before the two calls.
        ini.writeBool(QStringLiteral("InputSrc"), QStringLiteral("UseMatrixScene"),
                      c.useMatrixScene);
        scene::recallMatrixRoutes(ini, 0, c.id, dev);
        scene::recallNetSources(ini, 0, c.id, dev);
        EXPECT_EQ(!dev.switched.empty(), c.applied);
        if (c.applied) {
            // Unpacking reverses the stored sum: 521 is 2 * 256 with 9 left over, which gives back
            // 9 and 2.
            const std::vector<SceneNetSource> expected{{QStringLiteral("{SRC-1}"), 9, 2},
                                                       {QStringLiteral("vnc-a"), 10, 0}};
            EXPECT_EQ(dev.netSwitched, expected);
        } else {
            EXPECT_TRUE(dev.netSwitched.empty());
        }
    }
}

}  // namespace
}  // namespace vx
