// The base map rows, the source group visibility and the status dot pictures.

#include "main/sources/base_map_rules.h"
#include "main/sources/input_images.h"
#include "main/sources/source_group_rules.h"

#include <gtest/gtest.h>

using namespace vx;

// The flat list is read three strings at a time, in the order base map, shown flag, wall number.
// Five groups go in and two rows come out, so the row index and the wall number part ways: rows[1]
// is wall 4.
TEST(BaseMapRules, RowsOfWallsOneToFour) {
    const QStringList settings{
        QStringLiteral("3"),  QStringLiteral("1"), QStringLiteral("1"),  // wall 1 shows map 3
        QStringLiteral("-1"), QStringLiteral("0"), QStringLiteral("5"),  // wall 5: dropped
        QStringLiteral("2"),  QStringLiteral("0"), QStringLiteral("x"),  // no number: dropped
        QStringLiteral("7"),  QStringLiteral("2"), QStringLiteral("4"),  // "2" is not shown
        QStringLiteral("9"),  QStringLiteral("1"),                       // incomplete
    };
    // The names go by wall, not by row: wall 4 looks at the fourth one, finds it empty and falls
    // back to "大屏幕" plus its number.
    const std::array<QString, 4> names{QStringLiteral("Hall"), QString(), QString(), QString()};
    std::vector<BaseMapRow> rows = baseMapRows(settings, names);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].wall, 1);
    EXPECT_EQ(rows[0].wallName, QStringLiteral("Hall"));
    EXPECT_TRUE(rows[0].shown);
    EXPECT_EQ(rows[0].baseMap, QStringLiteral("3"));
    EXPECT_EQ(rows[1].wallName, QStringLiteral("大屏幕4"));
    EXPECT_FALSE(rows[1].shown);

    // A chosen base map goes to every row; no choice marks only the selected row.
    applyBaseMapChoice(rows, 1, true, QStringLiteral("5"));
    EXPECT_EQ(rows[0].baseMap, QStringLiteral("5"));
    EXPECT_EQ(rows[1].baseMap, QStringLiteral("5"));
    EXPECT_TRUE(rows[1].shown);
    // The flag reaches the selected row alone: wall 1 turns hidden here while wall 4 stays shown,
    // as the "0" and "1" in the settings below prove.
    applyBaseMapChoice(rows, 0, false, std::nullopt);
    EXPECT_EQ(rows[0].baseMap, QStringLiteral("-1"));
    EXPECT_EQ(rows[1].baseMap, QStringLiteral("5"));
    applyBaseMapChoice(rows, 5, true, QStringLiteral("1"));  // no row selected: nothing
    EXPECT_EQ(rows[1].baseMap, QStringLiteral("5"));

    // Writing back uses the same order of three. Groups dropped while reading do not return, so
    // the entry for wall 5 is lost on a round trip.
    EXPECT_EQ(baseMapSettings(rows),
              (QStringList{QStringLiteral("-1"), QStringLiteral("0"), QStringLiteral("1"),
                           QStringLiteral("5"), QStringLiteral("1"), QStringLiteral("4")}));
}

// Each row after the first changes one fact, or one pair of facts, against the first, so a failing
// row points at its rule. Kind 3 turns off the third field but leaves the fourth.
TEST(SourceGroupRules, CustomListReplacesTheFixedLists) {
    struct Case {
        bool custom;
        bool restricted;
        int kind;
        bool vncIn;
        bool decIn;
        bool supportVNC;
        bool supportDec;
        // Two of the fields can be empty: without support they hold no value, which is not equal
        // to false, so "not supported" and "hidden" stay apart.
        SourceGroupVisibility expected;
    };
    const Case cases[] = {
        {false, false, 2, true, true, true, true, {false, true, true, true}},
        {true, false, 2, true, true, true, true, {true, false, false, false}},
        {false, true, 2, true, true, true, true, {false, false, false, false}},
        {false, false, 3, true, true, true, true, {false, true, false, true}},
        {false, false, 2, false, false, true, true, {false, true, false, false}},
        {false, false, 2, true, true, false, false, {false, true, std::nullopt, std::nullopt}},
    };
    for (const Case& c : cases) {
        SourceGroupFacts f;
        f.customTreeInUse = c.custom;
        f.restrictedNormalUser = c.restricted;
        f.deviceKind = c.kind;
        f.vncInputs = c.vncIn;
        f.decoderInputs = c.decIn;
        f.supportVNC = c.supportVNC;
        f.supportDecoder = c.supportDec;
        EXPECT_EQ(sourceGroupVisibility(f), c.expected)
            << c.custom << c.restricted << c.kind << c.vncIn << c.supportVNC;
    }
}

// In whole numbers the centre is 14025 / 256 = 54 for red and blue and 65025 / 256 = 254 for
// green.
TEST(InputImages, StatusDotFadesFromItsCentre) {
    QImage white(16, 16, QImage::Format_ARGB32);
    white.fill(qRgb(255, 255, 255));
    const QImage green = withStatusDot(white, qRgb(0, 255, 0));
    // Centre: weight 55 of the image, 200 of the dot.
    EXPECT_EQ(green.pixel(12, 12),
              qRgb(255 * 55 / 256, (255 * 55 + 200 * 255) / 256, 255 * 55 / 256));
    // Radius 4: weight 255, the image's colour scaled by 255/256.
    EXPECT_EQ(green.pixel(12, 8), qRgb(254, 254, 254));
    // Outside the dot nothing changes.
    EXPECT_EQ(green.pixel(7, 12), qRgb(255, 255, 255));
    EXPECT_EQ(green.pixel(0, 0), qRgb(255, 255, 255));

    QImage clear(16, 16, QImage::Format_ARGB32);
    clear.fill(Qt::transparent);
    const QImage red = withStatusDot(clear, qRgb(255, 0, 0));
    EXPECT_EQ(qAlpha(red.pixel(0, 0)), 0);  // stays transparent
    // A transparent pixel under the dot is blended as if it were white, hence 54 and not 0 in
    // green and blue, and it becomes opaque.
    EXPECT_EQ(red.pixel(12, 12),
              qRgb((255 * 55 + 200 * 255) / 256, 255 * 55 / 256, 255 * 55 / 256));

    const InputImageList& list = inputImages();
    EXPECT_EQ(list.count(), 3 * list.baseCount());
    EXPECT_GE(list.baseCount(), 69);
    // One past the end and below zero both give a null picture, so callers need no range check.
    EXPECT_TRUE(list.image(list.count()).isNull());
    EXPECT_TRUE(list.icon(-1).isNull());
}
