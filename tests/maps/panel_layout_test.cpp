// The panel layout file (plain and scrambled), layout names, preset grids and drawn panels.
#include "maps/layouts/panel_layout.h"
#include "maps/map_fixtures.h"

#include "foundation/app/file_io.h"
#include "foundation/ini/scrambled_stream.h"
#include "testsupport/temp_data_root.h"

#include <gtest/gtest.h>
#include <QFile>

using namespace vx;
using namespace vx::maps;

namespace {

// Checks how panel layouts are stored, named and laid out, by comparing what PanelLayout reads
// with expected values kept here. These constants serve both the committed fixtures and the save
// test, so changing them means changing the fixture files as well. The file tests go through
// save() and a new PanelLayout on the same path, since reading happens on construction. Name
// lookups work on layouts in memory, and the grid and drawing tests call plain functions that
// touch no file.
const std::vector<NamedLayout> kFixtureNamed = {
    {QStringLiteral("会议室 A"), {{600, 400, 0, 0, 1}, {580, 400, 0, 600, 2}}},
    // "Panel2" is missing and "Panel3" has two fields only.
    {QStringLiteral("Wall left"), {{300, 200, 10, 20, 0}, {120, 80, 0, 0, 0}}},
};
// Items hold width, height, top, left and index, so the second panel sits 393 pixels to the right
// of the first.
const NamedLayout kFixtureJoint = {QStringLiteral("拼接模式"),
                                   {{393, 124, 0, 0, 0}, {393, 124, 0, 393, 1}}};

TEST(PanelLayoutFile, PlainAndScrambledFixturesReadTheSame) {
    // VX_WRITE_MAP_FIXTURES=1 writes the scrambled fixture again from the plain one.
    if (qEnvironmentVariableIsSet("VX_WRITE_MAP_FIXTURES")) {
        const PanelLayout plain(test::mapFixture(QStringLiteral("layout-plain/PanelLayout.dat")));
        PanelLayout out(QString{});
        // Assigned from the scrambled fixture for its file name, so that save() writes there. Its
        // contents are replaced by the plain ones in the next two lines.
        out = PanelLayout(test::mapFixture(QStringLiteral("layout-scrambled/PanelLayout.dat")));
        out.named() = plain.named();
        out.joint() = plain.joint();
        ASSERT_TRUE(out.save());
    }
    for (const char* folder : {"layout-plain", "layout-scrambled"}) {
        SCOPED_TRACE(folder);
        const QString file = test::mapFixture(QStringLiteral("%1/PanelLayout.dat").arg(QLatin1String(folder)));
        // A missing file reads as an empty layout, so without this check the failure below would
        // look like a parsing error.
        ASSERT_TRUE(QFile::exists(file));
        const PanelLayout layout(file);
        EXPECT_EQ(layout.named(), kFixtureNamed);
        EXPECT_EQ(layout.joint(), kFixtureJoint);
    }
    // The scrambled one really is scrambled.
    const auto bytes = readWholeFile(test::mapFixture(QStringLiteral("layout-scrambled/PanelLayout.dat")));
    ASSERT_TRUE(bytes);
    // A section name in clear text would mean the fixture had been saved plain, and the loop above
    // would have tested the same format twice.
    EXPECT_FALSE(bytes->contains("[Custom]"));
}

TEST(PanelLayoutFile, SavedLayoutsReadBackAndAreScrambled) {
    test::TempDataRoot root;
    const QString file = root.file(QStringLiteral("WebGIS/PanelLayout.dat"));
    {
        // A missing file is no error: there are no named layouts, and the joint one has its name
        // but no panels.
        const PanelLayout missing(file);
        EXPECT_TRUE(missing.named().empty());
        EXPECT_TRUE(missing.joint().items.empty());
        EXPECT_EQ(missing.joint().name, QStringLiteral("拼接模式"));
    }
    PanelLayout layout(file);
    layout.named() = kFixtureNamed;
    // The comparison with kFixtureNamed after reading back holds only because this entry
    // disappears.
    layout.findOrAdd(QStringLiteral("Empty"));  // no panels: its count is 0, not read back
    layout.joint() = kFixtureJoint;
    ASSERT_TRUE(layout.save());
    const auto bytes = readWholeFile(file);
    ASSERT_TRUE(bytes);
    EXPECT_FALSE(bytes->contains("Panel1"));
    // Undoing the scrambling by hand shows that the bytes hold the usual sections, not merely
    // something unreadable.
    const auto plain = decryptStream(*bytes, false);
    ASSERT_TRUE(plain);
    EXPECT_TRUE(plain->contains("[Custom]"));

    const PanelLayout back(file);
    EXPECT_EQ(back.named(), kFixtureNamed);
    EXPECT_EQ(back.joint(), kFixtureJoint);
}

TEST(PanelLayoutFile, NamesAreFoundFirstForwardAndDeletedFromTheBack) {
    PanelLayout layout(QString{});
    layout.named() = {{QStringLiteral("A"), {{1, 1, 0, 0, 0}}},
                      {QStringLiteral("B"), {}},
                      {QStringLiteral("A"), {{2, 2, 0, 0, 0}}}};
    EXPECT_EQ(layout.findByName(QStringLiteral("A")), &layout.named()[0]);
    // The search runs from the back and gives 2, while findByName() gives the first "A". With
    // duplicate names the two calls point to different entries.
    EXPECT_EQ(layout.indexOfName(QStringLiteral("A")), 2);
    // Lookups respect case, unlike checkNewName(), which refuses "LOBBY" when "Lobby" exists.
    EXPECT_EQ(layout.indexOfName(QStringLiteral("a")), -1);
    // An existing name returns the stored entry itself, so nothing is added.
    EXPECT_EQ(&layout.findOrAdd(QStringLiteral("B")), &layout.named()[1]);
    layout.deleteByName(QStringLiteral("A"));
    ASSERT_EQ(layout.named().size(), 2u);
    // Width 1 belongs to the first "A": the deletion took the later duplicate, and just that one.
    EXPECT_EQ(layout.named()[0].items[0].width, 1);
    // Deleting an unknown name changes nothing.
    layout.deleteByName(QStringLiteral("none"));
    EXPECT_EQ(layout.names(), QStringList({QStringLiteral("A"), QStringLiteral("B")}));
}

TEST(PanelLayoutFile, NamesThatWouldBreakTheFileAreRefused) {
    PanelLayout layout(QString{});
    layout.named() = {{QStringLiteral("Lobby"), {}}};
    struct Case {
        const char16_t* name;
        LayoutNameCheck check;
    };
    // A semicolon is refused at the start of a name, but "a,b; c" further down shows that one
    // inside it survives the file.
    const Case cases[] = {
        {u"会议室 A", LayoutNameCheck::Ok},
        {u"", LayoutNameCheck::Empty},
        {u"  ", LayoutNameCheck::Empty},
        {u"a=b", LayoutNameCheck::BadCharacter},
        {u"[x", LayoutNameCheck::BadCharacter},
        {u"x]", LayoutNameCheck::BadCharacter},
        {u"two\nlines", LayoutNameCheck::BadCharacter},
        {u"two\rlines", LayoutNameCheck::BadCharacter},
        {u";comment", LayoutNameCheck::BadCharacter},
        {u"Custom", LayoutNameCheck::Reserved},
        {u"joint", LayoutNameCheck::Reserved},
        {u"拼接模式", LayoutNameCheck::Reserved},
        {u"Lobby", LayoutNameCheck::Exists},
        {u"LOBBY", LayoutNameCheck::Exists},
    };
    for (const Case& c : cases) {
        const QString name = QString::fromUtf16(c.name);
        EXPECT_EQ(layout.checkNewName(name), c.check) << name.toStdString();
    }
    // What is accepted reads back whole.
    test::TempDataRoot root;
    PanelLayout saved(root.file(QStringLiteral("PanelLayout.dat")));
    saved.named() = {{QStringLiteral("会议室 A"), {{5, 6, 7, 8, 0}}},
                     {QStringLiteral("a,b; c"), {{1, 2, 3, 4, 5}}}};
    ASSERT_TRUE(saved.save());
    // Read again from disk, so the names are compared after passing through the file format.
    EXPECT_EQ(PanelLayout(saved.fileName()).named(), saved.named());
}

TEST(PanelLayoutGrid, CellsShareTheClientAreaWithoutGaps) {
    // One pixel is left off each side, giving 1179 × 371 to share. 1179 = 3 × 393 divides evenly,
    // while 371 = 3 × 123 + 2 makes the first two rows 124 high and the last 123.
    const std::vector<QRect> cells = gridCells({1180, 372}, 3, 3);
    ASSERT_EQ(cells.size(), 9u);
    EXPECT_EQ(cells[0], QRect(0, 0, 393, 124));
    EXPECT_EQ(cells[2], QRect(786, 0, 393, 124));
    EXPECT_EQ(cells[3], QRect(0, 124, 393, 124));
    EXPECT_EQ(cells[8], QRect(786, 248, 393, 123));
    EXPECT_EQ(gridCells({101, 51}, 1, 1), std::vector<QRect>{QRect(0, 0, 100, 50)});
    // 7 × 7 over 100 × 50: 99 = 7 × 14 + 1, 49 = 7 × 7.
    const std::vector<QRect> seven = gridCells({100, 50}, 7, 7);
    ASSERT_EQ(seven.size(), 49u);
    // The one spare pixel of the width goes to the first column, and the others stay at 14.
    EXPECT_EQ(seven[0].width(), 15);
    EXPECT_EQ(seven[1].width(), 14);
    EXPECT_EQ(seven[48].bottom() + 1, 49);
    EXPECT_EQ(seven[48].right() + 1, 99);
}

TEST(PanelLayoutGrid, DrawingInAnyDirectionGivesAPositiveRectangle) {
    const QPoint start(100, 80);
    EXPECT_EQ(drawnRect(start, {150, 120}), QRect(100, 80, 50, 40));
    // The smaller coordinates become the top left corner: 100 - 40 = 60 wide and 80 - 30 = 50
    // high.
    EXPECT_EQ(drawnRect(start, {40, 30}), QRect(40, 30, 60, 50));   // up and left
    EXPECT_EQ(drawnRect(start, {40, 120}), QRect(40, 80, 60, 40));  // left
    EXPECT_EQ(drawnRect(start, {150, 30}), QRect(100, 30, 50, 50));  // up
    // A drag of no length still gives a 1 × 1 rectangle, never an empty one.
    EXPECT_EQ(drawnRect(start, start), QRect(100, 80, 1, 1));
}

}  // namespace
