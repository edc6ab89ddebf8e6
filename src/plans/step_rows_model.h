#pragma once
// The rules of the three network-video step dialogs without their widgets: decoder display
// modes ("IP 解码卡模式切换"), decoder sources ("IP 视频源切换") and screen-capture clients
// ("网络抓屏切换"). Each edits a step's command lines as a table of rows with two cells; a
// cell names a candidate of its column, or keeps the stored value of a line whose reference
// no longer resolves (shown with a marker and written back as stored), or is empty.
//
//              first column              second column
//   modes      decoder input (channel)   display mode (0 and 1 offered)
//   sources    decoder source (its id)   decoder input (channel, sub-channel)
//   capture    capture client (name)     capture input (channel, sub-channel)

#include "plans/plan_edit_context.h"

#include <QString>
#include <QStringList>
#include <span>
#include <vector>

namespace vx::plans {

enum class StepTable { DecoderMode, DecoderSource, Capture };

struct StepCell {
    int candidate = -1;  // index into the column's candidates
    // The fields of a line this cell stands for when no candidate matches them (the source
    // id, or the channel and sub-channel); for the mode column a mode that is not offered.
    QStringList stored;
    bool isSet() const { return candidate >= 0 || !stored.isEmpty(); }
};

struct StepRow {
    StepCell first;
    StepCell second;
};

class StepRowsModel {
public:
    // Reads the step's lines: a line with another number of fields than the table's (2 for
    // modes, 3 for sources and capture) is left out.
    StepRowsModel(StepTable table, const QStringList& lines, const PlanEditContext& context);

    StepTable table() const { return table_; }
    // Sources and capture have the check box "新增项时自动填充" (ticked at first).
    bool hasAutoFill() const { return table_ != StepTable::DecoderMode; }
    bool autoFill = true;

    // The candidates of a column (0 or 1) as its drop-down lists them.
    QStringList candidates(int column) const;
    const std::vector<StepRow>& rows() const { return rows_; }
    const StepCell& cell(int row, int column) const;
    // What a cell shows: the candidate's name, the stored value with the marker "（未找到）"
    // (a mode by its name), or nothing.
    QString cellText(int row, int column) const;
    // Stores a candidate (-1: none) in a cell.
    void choose(int row, int column, int candidate);

    // "新增": appends a row and returns its index. With auto-fill and a row before it, each
    // cell takes the candidate after the last row's one (none after the last candidate or an
    // empty cell). A new mode cell holds mode 0.
    int addRow();
    // "删除" of the rows (indexes in any order).
    void removeRows(std::span<const int> rows);
    // One place; the new order (element k: the old index of the row now at k).
    std::vector<int> moveUp(std::span<const int> rows);
    std::vector<int> moveDown(std::span<const int> rows);

    // "确定": one comma text line per row whose needed cells are set (modes: the input;
    // sources and capture: both), in row order.
    QStringList lines() const;

private:
    int fieldCount() const { return table_ == StepTable::DecoderMode ? 2 : 3; }
    std::vector<int> moveRows(std::span<const int> rows, bool up);
    // The candidate index of an input by channel and sub-channel; -1 when none.
    int findInput(const std::vector<PlanChannel>& list, int channel, int subChannel) const;
    QStringList inputFields(const StepCell& cell, const std::vector<PlanChannel>& list,
                            bool withSub) const;

    StepTable table_;
    std::vector<PlanChannel> inputs_;  // the input column's candidates
    std::vector<PlanDecoderSource> sources_;
    std::vector<PlanCaptureClient> clients_;
    std::vector<StepRow> rows_;
};

// The display modes the mode column offers.
inline constexpr int kOfferedDecoderModes[] = {0, 1};

}  // namespace vx::plans
