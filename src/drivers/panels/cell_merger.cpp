/*
 * Turns the wishes of single cells into a short, ordered list of region commands. The constructor
 * gives each cell a default wish, setCell replaces it, merge builds the list, and count and
 * getItem read it, so they report nothing before merge. The list holds indices into the cell
 * array, not copies. The done flags that merge sets are not cleared again, so an object serves one
 * merge.
 */
#include "drivers/panels/cell_merger.h"

#include <algorithm>
#include <limits>

namespace vx {

bool sameRect(const Rect& a, const Rect& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// A negative size counts as 0 and gives an empty grid, on which merge yields no entries.
CellMerger::CellMerger(int rows, int cols) : rows_(std::max(rows, 0)), cols_(std::max(cols, 0)) {
    cells_.resize(static_cast<size_t>(rows_) * static_cast<size_t>(cols_));
    for (int r = 1; r <= rows_; ++r)
        for (int c = 1; c <= cols_; ++c)
            cells_[index(r, c)].rect = Rect(c, r, c, r);
}

void CellMerger::setCell(int row, int col, const Rect& rect, int value) {
    if (row < 1 || row > rows_ || col < 1 || col > cols_)
        return;
    Cell& cell = cells_[index(row, col)];
    // On a wall of 4 columns a rect from column 3 to 6 is stored as 3 to 4. Clamping also lets
    // wishes that differ only outside the wall compare as equal.
    cell.rect = Rect(std::max(rect.left, 1), std::max(rect.top, 1), std::min(rect.right, cols_),
                     std::min(rect.bottom, rows_));
    cell.value = value;
}

// Counts the cells under the entry's rect that want something else. Done cells do not count: the
// entry that covered them is sent later and repaints them.
int CellMerger::conflicts(const Cell& entry) const {
    int n = 0;
    for (int r = std::max(entry.rect.top, 1); r <= std::min(entry.rect.bottom, rows_); ++r)
        for (int c = std::max(entry.rect.left, 1); c <= std::min(entry.rect.right, cols_); ++c) {
            const Cell& cell = cells_[index(r, c)];
            if (!cell.done && (!sameRect(cell.rect, entry.rect) || cell.value != entry.value))
                ++n;
        }
    return n;
}

void CellMerger::takeInto(size_t regionIndex, std::vector<size_t>& stack) {
    const size_t cellIndex = regions_[regionIndex];
    const Rect rect = cells_[cellIndex].rect;
    for (int r = std::max(rect.top, 1); r <= std::min(rect.bottom, rows_); ++r)
        for (int c = std::max(rect.left, 1); c <= std::min(rect.right, cols_); ++c)
            cells_[index(r, c)].done = true;
    regions_.erase(regions_.begin() + static_cast<std::ptrdiff_t>(regionIndex));
    stack.push_back(cellIndex);
}

// Works backwards: the entry taken first is sent last. If cell 1 wants columns 1 to 2 and cell 2
// only itself, cell 2 is taken first, and the final order is the wide region, then cell 2.
void CellMerger::merge() {
    regions_.clear();
    for (size_t i = 0; i < cells_.size(); ++i) {
        const Cell& cell = cells_[i];
        const bool known = std::any_of(regions_.begin(), regions_.end(), [&](size_t j) {
            return sameRect(cells_[j].rect, cell.rect) && cells_[j].value == cell.value;
        });
        if (!known)
            regions_.push_back(i);
    }

    std::vector<size_t> stack;
    // Every pass takes at least one entry, so the loop ends after at most one pass per entry.
    while (!regions_.empty()) {
        int best = std::numeric_limits<int>::max();
        int bestIndex = -1;
        // Scanning from the end keeps the indices still to be visited valid when takeInto erases
        // an entry.
        for (int i = static_cast<int>(regions_.size()) - 1; i >= 0; --i) {
            const int c = conflicts(cells_[regions_[static_cast<size_t>(i)]]);
            if (c == 0) {
                takeInto(static_cast<size_t>(i), stack);
                best = 0;
            } else if (c < best) {
                best = c;
                bestIndex = i;
            }
        }
        // Reached only when nothing was erased in this pass, so bestIndex still fits. Taking the
        // entry with the fewest conflicts keeps the loop moving.
        if (best > 0 && bestIndex >= 0)
            takeInto(static_cast<size_t>(bestIndex), stack);
    }
    regions_.assign(stack.rbegin(), stack.rend());
}

CellMerger::Entry CellMerger::getItem(int index) const {
    if (index < 0 || index >= count())
        return {};
    const Cell& cell = cells_[regions_[static_cast<size_t>(index)]];
    return {cell.rect, cell.value};
}

}  // namespace vx
