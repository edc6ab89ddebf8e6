/*
 * Parses a step's comma text lines into rows of two cells and writes the rows back as lines. The
 * constructor first fills the candidate lists from the context, then resolves each line's fields
 * against them. From then on a cell is an index into those lists, which stay fixed for the life of
 * the model, while the edits touch rows_ alone. lines() turns each index back into a channel, id,
 * name or mode, and a cell that matched nothing gives back its stored fields.
 */
#include "plans/step_rows_model.h"

#include "foundation/delphi/comma_text.h"
#include "foundation/delphi/format_text.h"
#include "foundation/delphi/number_text.h"
#include "plans/plan_dialog_texts.h"
#include "plans/plan_edit_rules.h"
#include "plans/plan_texts.h"

#include <algorithm>

namespace vx::plans {
namespace {

int offeredModeIndex(int mode) {
    const auto* it =
        std::find(std::begin(kOfferedDecoderModes), std::end(kOfferedDecoderModes), mode);
    return it == std::end(kOfferedDecoderModes) ? -1 : int(it - std::begin(kOfferedDecoderModes));
}

// Mode 1 becomes candidate 1 with nothing stored. Mode 5 is not offered, so it gives candidate -1
// and stored "5", which lines() writes back instead of falling to 0.
StepCell modeCell(int mode) {
    StepCell cell;
    cell.candidate = offeredModeIndex(mode);
    if (cell.candidate < 0)
        cell.stored = {QString::number(mode)};
    return cell;
}

// A stored value shown with the marker of a reference that no longer resolves.
QString notFoundText(const QString& stored) {
    return delphiFormat(dialogText("SPlanDlgNotFound"), {stored});
}

}  // namespace

StepRowsModel::StepRowsModel(StepTable table, const QStringList& lines,
                             const PlanEditContext& context)
    : table_(table) {
    for (const PlanChannel& in : context.channels()) {
        // A mode line carries a channel without a sub-channel, so its inputs are limited to
        // sub-channel 0. The other two tables also require the input to be listed.
        const bool wanted =
            table == StepTable::DecoderMode     ? isNetSwitched(in) && in.subChannel == 0
            : table == StepTable::DecoderSource ? isDecoderOrStreamMedia(in) && in.listed
                                                : in.vnc && in.listed;
        if (wanted)
            inputs_.push_back(in);
    }
    if (table == StepTable::DecoderSource)
        sources_ = context.decoderSources();
    if (table == StepTable::Capture)
        clients_ = context.captureClients();

    for (const QString& line : lines) {
        const QStringList f = splitCommaText(line);
        // A skipped line gets no row, so lines() will not return it either.
        if (f.size() != fieldCount())
            continue;
        StepRow row;
        if (table == StepTable::DecoderMode) {
            // Text that is no number reads as -1. If no input matches, the trimmed text itself is
            // kept, while an empty field leaves the cell unset and lines() later drops the row.
            const int channel = strToIntDef(f[0].trimmed(), -1);
            row.first.candidate = findInput(inputs_, channel, 0);
            if (row.first.candidate < 0 && !f[0].trimmed().isEmpty())
                row.first.stored = {f[0].trimmed()};
            row.second = modeCell(strToIntDef(f[1].trimmed(), 0));
        } else {
            const QString key = f[0].trimmed();
            if (table == StepTable::DecoderSource) {
                // Source ids must match exactly, unlike the client names below.
                const auto it =
                    std::find_if(sources_.begin(), sources_.end(),
                                 [&key](const PlanDecoderSource& s) { return s.id == key; });
                row.first.candidate = it == sources_.end() ? -1 : int(it - sources_.begin());
            } else {
                const auto it =
                    std::find_if(clients_.begin(), clients_.end(),
                                 [&key](const PlanCaptureClient& c) {
                                     // Client ids are matched as the runner finds them: in
                                     // any case.
                                     return c.name.compare(key, Qt::CaseInsensitive) == 0;
                                 });
                row.first.candidate = it == clients_.end() ? -1 : int(it - clients_.begin());
            }
            if (row.first.candidate < 0 && !key.isEmpty())
                row.first.stored = {key};
            const QString channel = f[1].trimmed();
            const QString sub = f[2].trimmed();
            row.second.candidate =
                findInput(inputs_, strToIntDef(channel, -1), strToIntDef(sub, -1));
            // Both fields are stored even when the sub-channel is empty: "12" and "" become "12"
            // and "0". The line written back then has its three fields and can be read again.
            if (row.second.candidate < 0 && !channel.isEmpty())
                row.second.stored = {channel, sub.isEmpty() ? QStringLiteral("0") : sub};
        }
        rows_.push_back(row);
    }
}

int StepRowsModel::findInput(const std::vector<PlanChannel>& list, int channel,
                             int subChannel) const {
    for (size_t i = 0; i < list.size(); ++i) {
        if (list[i].channel == channel && list[i].subChannel == subChannel)
            return int(i);
    }
    return -1;
}

QStringList StepRowsModel::candidates(int column) const {
    QStringList out;
    // The input column is the first for modes and the second otherwise. Column 1 of the capture
    // table compares false with false, which is true, so it lists the inputs. The names must come
    // in the order of the vectors, since a cell's index is used for both.
    const bool inputColumn = (column == 0) == (table_ == StepTable::DecoderMode);
    if (inputColumn) {
        for (const PlanChannel& in : inputs_)
            out << in.name;
    } else if (table_ == StepTable::DecoderMode) {
        for (int mode : kOfferedDecoderModes)
            out << decoderModeName(mode);
    } else if (table_ == StepTable::DecoderSource) {
        for (const PlanDecoderSource& s : sources_)
            out << s.name;
    } else {
        for (const PlanCaptureClient& c : clients_)
            out << c.displayName;
    }
    return out;
}

const StepCell& StepRowsModel::cell(int row, int column) const {
    // A row out of range throws here, a negative one too because the cast makes it huge; choose()
    // ignores such a row instead.
    const StepRow& r = rows_.at(size_t(row));
    return column == 0 ? r.first : r.second;
}

QString StepRowsModel::cellText(int row, int column) const {
    const StepCell& c = cell(row, column);
    if (c.candidate >= 0) {
        const QStringList names = candidates(column);
        return c.candidate < names.size() ? names[c.candidate] : QString();
    }
    if (c.stored.isEmpty())
        return {};
    // A mode that is not offered still has a name, so it is shown without the marker.
    if (table_ == StepTable::DecoderMode && column == 1)
        return decoderModeName(strToIntDef(c.stored.front(), 0));
    const bool inputColumn = (column == 0) == (table_ == StepTable::DecoderMode);
    // The sub-channel is shown when it is not 0: stored "12","2" reads 12-2, while "12","0" reads
    // 12.
    if (inputColumn && c.stored.size() == 2 && c.stored[1] != u"0")
        return notFoundText(c.stored[0] + QLatin1Char('-') + c.stored[1]);
    return notFoundText(c.stored.front());
}

void StepRowsModel::choose(int row, int column, int candidate) {
    if (row < 0 || row >= int(rows_.size()))
        return;
    StepRow& r = rows_[size_t(row)];
    StepCell& c = column == 0 ? r.first : r.second;
    // An index past the list counts as none. Clearing the stored fields makes the choice final:
    // the unresolved value of the line is gone, even when the cell is only emptied.
    c.candidate = candidate >= 0 && candidate < candidates(column).size() ? candidate : -1;
    c.stored.clear();
}

int StepRowsModel::addRow() {
    StepRow row;
    if (table_ == StepTable::DecoderMode)
        row.second = modeCell(0);
    if (hasAutoFill() && autoFill && !rows_.empty()) {
        // This reference points into rows_, so it must not be used after the push_back below,
        // which may move the rows.
        const StepRow& last = rows_.back();
        const auto next = [this](const StepCell& c, int column) {
            StepCell out;
            // With five candidates, a last cell at 3 gives 4, and one at 4 gives an empty cell. A
            // cell with only stored fields has candidate -1 and gives an empty cell as well.
            if (c.candidate >= 0 && c.candidate + 1 < candidates(column).size())
                out.candidate = c.candidate + 1;
            return out;
        };
        row.first = next(last.first, 0);
        row.second = next(last.second, 1);
    }
    rows_.push_back(row);
    return int(rows_.size()) - 1;
}

void StepRowsModel::removeRows(std::span<const int> rows) {
    std::vector<int> sorted(rows.begin(), rows.end());
    // Erasing from the highest index down keeps the lower ones valid: for rows 1 and 3, row 3 goes
    // first and row 1 is still at 1.
    std::sort(sorted.begin(), sorted.end(), std::greater<>());
    // A repeated index would otherwise erase the row that slid into its place.
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    for (int r : sorted) {
        if (r >= 0 && r < int(rows_.size()))
            rows_.erase(rows_.begin() + r);
    }
}

std::vector<int> StepRowsModel::moveRows(std::span<const int> rows, bool up) {
    std::vector<int> order = moveOnePlace(int(rows_.size()), rows, up);
    // The move is already applied to rows_ when the order is returned, so row indexes a caller
    // took before the call are out of date.
    applyOrder(rows_, order);
    return order;
}

std::vector<int> StepRowsModel::moveUp(std::span<const int> rows) {
    return moveRows(rows, true);
}

std::vector<int> StepRowsModel::moveDown(std::span<const int> rows) {
    return moveRows(rows, false);
}

// The candidate must be an index into the list passed in. Without the sub-channel, one field at
// most is returned, as a mode line needs.
QStringList StepRowsModel::inputFields(const StepCell& cell, const std::vector<PlanChannel>& list,
                                       bool withSub) const {
    if (cell.candidate >= 0) {
        const PlanChannel& in = list[size_t(cell.candidate)];
        QStringList out = {QString::number(in.channel)};
        if (withSub)
            out << QString::number(in.subChannel);
        return out;
    }
    return withSub ? cell.stored : cell.stored.mid(0, 1);
}

QStringList StepRowsModel::lines() const {
    QStringList out;
    for (const StepRow& r : rows_) {
        if (table_ == StepTable::DecoderMode) {
            if (!r.first.isSet())
                continue;
            // An emptied mode cell is written as mode 0, so it does not cost the row its line;
            // only a missing input does.
            const QString mode = r.second.candidate >= 0
                                     ? QString::number(kOfferedDecoderModes[r.second.candidate])
                                 : r.second.stored.isEmpty() ? QStringLiteral("0")
                                                             : r.second.stored.front();
            out << joinCommaText(inputFields(r.first, inputs_, false) << mode);
            continue;
        }
        if (!r.first.isSet() || !r.second.isSet())
            continue;
        QString key;
        if (r.first.candidate >= 0) {
            // A matched client is written with the name from the list, so a line that differed
            // from it in case changes to the list's spelling.
            key = table_ == StepTable::DecoderSource ? sources_[size_t(r.first.candidate)].id
                                                     : clients_[size_t(r.first.candidate)].name;
        } else {
            // The cell is set and has no candidate, so stored holds at least one field.
            key = r.first.stored.front();
        }
        out << joinCommaText(QStringList{key} + inputFields(r.second, inputs_, true));
    }
    return out;
}

}  // namespace vx::plans
