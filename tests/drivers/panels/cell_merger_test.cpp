#include "drivers/panels/cell_merger.h"

#include <gtest/gtest.h>

#include <vector>

using namespace vx;

namespace {

struct Wish {
    int row, col;
    Rect rect;
    int value;
};

struct MergeCase {
    const char* name;
    int rows, cols;
    std::vector<Wish> wishes;
    std::vector<CellMerger::Entry> expected;  // in sending order
};

void PrintTo(const MergeCase& c, std::ostream* os) {
    *os << c.name;
}

class CellMergerCases : public ::testing::TestWithParam<MergeCase> {};

TEST_P(CellMergerCases, SendingOrder) {
    const MergeCase& c = GetParam();
    CellMerger merger(c.rows, c.cols);
    for (const Wish& w : c.wishes)
        merger.setCell(w.row, w.col, w.rect, w.value);
    merger.merge();
    ASSERT_EQ(merger.count(), static_cast<int>(c.expected.size()));
    for (int i = 0; i < merger.count(); ++i) {
        const CellMerger::Entry e = merger.getItem(i);
        EXPECT_TRUE(sameRect(e.rect, c.expected[static_cast<size_t>(i)].rect)) << "entry " << i;
        EXPECT_EQ(e.value, c.expected[static_cast<size_t>(i)].value) << "entry " << i;
    }
}

const Rect kWall22(1, 1, 2, 2);

INSTANTIATE_TEST_SUITE_P(
    Walls, CellMergerCases,
    ::testing::Values(
        MergeCase{
            "OneSharedRegion",
            2,
            2,
            {{1, 1, kWall22, 30}, {1, 2, kWall22, 30}, {2, 1, kWall22, 30}, {2, 2, kWall22, 30}},
            {{kWall22, 30}}},
        MergeCase{"CellOverwritingPartOfARegionGoesLast",
                  2,
                  2,
                  {{1, 1, kWall22, 30},
                   {1, 2, kWall22, 30},
                   {2, 1, kWall22, 30},
                   {2, 2, Rect(2, 2, 2, 2), 24}},
                  {{kWall22, 30}, {Rect(2, 2, 2, 2), 24}}},
        MergeCase{
            "LaterRegionOverlapsEarlierOne",
            1,
            3,
            {{1, 1, Rect(1, 1, 2, 1), 1}, {1, 2, Rect(2, 1, 3, 1), 2}, {1, 3, Rect(2, 1, 3, 1), 2}},
            {{Rect(1, 1, 2, 1), 1}, {Rect(2, 1, 3, 1), 2}}},
        MergeCase{"RegionClampedToTheGrid",
                  3,
                  4,
                  {{1, 1, Rect(0, 0, 9, 9), 5}},
                  // The clamped region comes first: the other cells still want themselves
                  // and are taken (sent) after it.
                  {{Rect(1, 1, 4, 3), 5},
                   {Rect(2, 1, 2, 1), 0},
                   {Rect(3, 1, 3, 1), 0},
                   {Rect(4, 1, 4, 1), 0},
                   {Rect(1, 2, 1, 2), 0},
                   {Rect(2, 2, 2, 2), 0},
                   {Rect(3, 2, 3, 2), 0},
                   {Rect(4, 2, 4, 2), 0},
                   {Rect(1, 3, 1, 3), 0},
                   {Rect(2, 3, 2, 3), 0},
                   {Rect(3, 3, 3, 3), 0},
                   {Rect(4, 3, 4, 3), 0}}},
        MergeCase{"MutualConflictFewerConflictsTakenFirst",
                  1,
                  4,
                  // A = (1..3) wanted by cells 1 and 3; B = (2..4) wanted by cells 2 and 4.
                  {{1, 1, Rect(1, 1, 3, 1), 1},
                   {1, 2, Rect(2, 1, 4, 1), 2},
                   {1, 3, Rect(1, 1, 3, 1), 1},
                   {1, 4, Rect(2, 1, 4, 1), 2}},
                  // A: cell 2 differs -> 1 conflict; B: cell 3 differs -> 1 conflict. Equal
                  // counts: B, found later in row-major order, is taken first and sent last.
                  {{Rect(1, 1, 3, 1), 1}, {Rect(2, 1, 4, 1), 2}}},
        MergeCase{"MutualConflictUnequalCounts",
                  1,
                  4,
                  // A = (1..2) wanted by cell 1 only; B = (2..4) wanted by cells 2, 4;
                  // cell 3 wants B with another channel.
                  {{1, 1, Rect(1, 1, 2, 1), 1},
                   {1, 2, Rect(2, 1, 4, 1), 2},
                   {1, 3, Rect(2, 1, 4, 1), 3},
                   {1, 4, Rect(2, 1, 4, 1), 2}},
                  // A: 1 conflict (cell 2); B/2: 1 conflict (cell 3); B/3: 2 conflicts.
                  // Pass 1 takes B/2 (highest index among the best); then B/3 has none
                  // left and A has none: both taken in pass 2 (B/3 first, downwards).
                  {{Rect(1, 1, 2, 1), 1}, {Rect(2, 1, 4, 1), 3}, {Rect(2, 1, 4, 1), 2}}}),
    [](const ::testing::TestParamInfo<MergeCase>& info) { return info.param.name; });

TEST(CellMerger, NewCellsWantThemselves) {
    CellMerger merger(2, 3);
    const CellMerger::Cell& cell = merger.getCell(2, 3);
    EXPECT_TRUE(sameRect(cell.rect, Rect(3, 2, 3, 2)));
    EXPECT_EQ(cell.value, 0);
    EXPECT_FALSE(cell.done);
}

}  // namespace
