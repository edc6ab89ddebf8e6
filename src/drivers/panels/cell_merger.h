#pragma once
// Reduces what every cell of a wall wants (a tiling region and a channel) to the distinct
// (region, channel) pairs, in an order in which a later command never destroys a region
// that a cell still wants: regions partly overwritten by others go first, the regions whose
// cells all agree with them go last.

#include "foundation/delphi/rect.h"

#include <vector>

namespace vx {

class CellMerger {
public:
    struct Cell {
        Rect rect;  // 1-based inclusive cell rect
        bool done = false;
        int value = 0;
    };
    struct Entry {
        Rect rect;
        int value = 0;
    };

    // Every cell starts wanting itself with value 0.
    CellMerger(int rows, int cols);

    // Stores a cell's wish with the rect clamped to the grid.
    void setCell(int row, int col, const Rect& rect, int value);
    const Cell& getCell(int row, int col) const { return cells_[index(row, col)]; }
    void merge();
    int count() const { return static_cast<int>(regions_.size()); }
    Entry getItem(int index) const;

private:
    size_t index(int row, int col) const {
        return static_cast<size_t>((row - 1) * cols_ + col - 1);
    }
    int conflicts(const Cell& entry) const;
    void takeInto(size_t regionIndex, std::vector<size_t>& stack);

    int rows_;
    int cols_;
    std::vector<Cell> cells_;
    std::vector<size_t> regions_;  // indices into cells_
};

bool sameRect(const Rect& a, const Rect& b);

}  // namespace vx
