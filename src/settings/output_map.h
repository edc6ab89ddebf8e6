#pragma once
// The output map: which output channel of the controller drives each screen of the walls.
// Cells are numbered across the wall groups (group g's cells follow those of the groups
// before it, row by row); entry k holds the output (1..128) of cell k, or 255 for none.

#include <QList>
#include <QString>
#include <array>
#include <optional>

namespace vx {

class OutputMapModel {
public:
    static constexpr int kNoOutput = 255;
    static constexpr int kMaxOutput = 128;
    static constexpr int kMaxEntries = 1024;

    OutputMapModel(QList<int> entries, const std::array<int, 4>& rows,
                   const std::array<int, 4>& columns);

    const QList<int>& entries() const { return entries_; }
    int rows(int group) const { return rows_[size_t(group)]; }
    int columns(int group) const { return columns_[size_t(group)]; }
    // The first cell of a group.
    int base(int group) const;
    // The entry of a cell; nothing beyond the map's 1,024 entries.
    std::optional<int> cellIndex(int group, int row, int column) const;
    // The output a cell shows (255 for none or for a cell beyond the entries read).
    int outputAt(int group, int row, int column) const;
    // Sets a cell; a cell beyond the entries read extends the map (the cells between get no
    // output) so it is checked and sent. False for a cell beyond 1,024 or a value that is no
    // output.
    bool assign(int group, int row, int column, int output);
    // The list offered: 255 first, then every output not in use.
    QList<int> freeOutputs() const;
    // Entry k shows output k + 1.
    void restoreDefaults();
    // The first output used twice, nothing when none.
    std::optional<int> firstDuplicate() const;
    // The first entry holding neither an output nor 255.
    std::optional<int> firstInvalid() const;
    // Every such entry, in order.
    QList<int> invalidEntries() const;

private:
    QList<int> entries_;
    std::array<int, 4> rows_;
    std::array<int, 4> columns_;
};

}  // namespace vx
