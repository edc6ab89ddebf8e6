/*
 * Holds the list that pairs each wall cell with a controller output, and answers questions about
 * it. A group, row and column become one index by adding up the cells of the groups before it, and
 * reading and assigning share that index. The list may be shorter than the walls need, so a valid
 * index can still have no entry yet. The checks for repeated and invalid values only report and
 * leave the entries alone.
 */
#include "settings/output_map.h"

#include <algorithm>
#include <set>

namespace vx {

OutputMapModel::OutputMapModel(QList<int> entries, const std::array<int, 4>& rows,
                               const std::array<int, 4>& columns)
    : entries_(std::move(entries)), rows_(rows), columns_(columns) {
    if (entries_.size() > kMaxEntries)
        entries_.resize(kMaxEntries);
    // Negative sizes become 0, so such a group takes no cells and cannot pull the index of later
    // groups backwards.
    for (int g = 0; g < 4; ++g) {
        rows_[size_t(g)] = std::max(0, rows_[size_t(g)]);
        columns_[size_t(g)] = std::max(0, columns_[size_t(g)]);
    }
}

int OutputMapModel::base(int group) const {
    int b = 0;
    for (int h = 0; h < group && h < 4; ++h)
        b += rows_[size_t(h)] * columns_[size_t(h)];
    return b;
}

std::optional<int> OutputMapModel::cellIndex(int group, int row, int column) const {
    if (group < 0 || group > 3 || row < 0 || column < 0 || row >= rows(group) ||
        column >= columns(group))
        return std::nullopt;
    // With group 0 at 2 rows by 3 columns and group 1 at 2 by 2, row 1, column 0 of group 1 gives
    // 6 + 1 * 2 + 0 = 8.
    const int index = base(group) + row * columns(group) + column;
    if (index >= kMaxEntries)
        return std::nullopt;
    return index;
}

int OutputMapModel::outputAt(int group, int row, int column) const {
    const std::optional<int> i = cellIndex(group, row, column);
    return i && *i < entries_.size() ? entries_[*i] : kNoOutput;
}

bool OutputMapModel::assign(int group, int row, int column, int output) {
    const std::optional<int> i = cellIndex(group, row, column);
    if (!i || !(output == kNoOutput || (output >= 1 && output <= kMaxOutput)))
        return false;
    while (entries_.size() <= *i)
        entries_.append(kNoOutput);
    entries_[*i] = output;
    return true;
}

QList<int> OutputMapModel::freeOutputs() const {
    const std::set<int> used(entries_.begin(), entries_.end());
    QList<int> list{kNoOutput};
    for (int n = 1; n <= kMaxOutput; ++n) {
        if (!used.count(n))
            list.append(n);
    }
    return list;
}

void OutputMapModel::restoreDefaults() {
    // Entry 127 gets output 128; entry 128 and those after it get 255, since there are no more
    // outputs to hand out.
    for (int k = 0; k < entries_.size(); ++k)
        entries_[k] = k + 1 <= kMaxOutput ? k + 1 : kNoOutput;
}

std::optional<int> OutputMapModel::firstDuplicate() const {
    for (int k = 0; k < entries_.size(); ++k) {
        if (entries_[k] == kNoOutput)
            continue;
        for (int m = k + 1; m < entries_.size(); ++m) {
            if (entries_[m] == entries_[k])
                return entries_[k];
        }
    }
    return std::nullopt;
}

std::optional<int> OutputMapModel::firstInvalid() const {
    const QList<int> invalid = invalidEntries();
    return invalid.isEmpty() ? std::nullopt : std::optional<int>(invalid.first());
}

QList<int> OutputMapModel::invalidEntries() const {
    QList<int> invalid;
    for (int k = 0; k < entries_.size(); ++k) {
        const int v = entries_[k];
        if (v != kNoOutput && (v < 1 || v > kMaxOutput))
            invalid << k;
    }
    return invalid;
}

}  // namespace vx
