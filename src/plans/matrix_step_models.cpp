/*
 * Holds the rules of the two dialogs without any widgets. The cycling model turns stored items
 * into table rows, limits which rows can be removed, and writes the rows back with apply. The
 * routing model splits "input=output" lines into one row per controller input the matrix feeds and
 * a rest of extra lines, and lines() joins them again. Both models copy what they need, so the
 * source data stays unchanged until the caller writes the result back.
 */
#include "plans/matrix_step_models.h"

#include "foundation/delphi/comma_text.h"
#include "foundation/delphi/format_text.h"
#include "foundation/delphi/number_text.h"
#include "plans/plan_dialog_texts.h"
#include "plans/plan_edit_rules.h"

#include <algorithm>

namespace vx::plans {
namespace {

bool isBlank(const QString& text) {
    return text.trimmed().isEmpty();
}

// The input and output of a routing line; none unless both are numbers above 0.
std::optional<std::pair<int, int>> routeOfLine(const QString& line) {
    if (!line.contains(QLatin1Char('=')))
        return std::nullopt;
    // Blanks around the numbers are allowed: " 3 = 5 " gives input 3 and output 5. Text that is no
    // number becomes 0 and so fails the test below.
    const int in = strToIntDef(nameOf(line).trimmed(), 0);
    const int out = strToIntDef(valueOf(line).trimmed(), 0);
    if (in <= 0 || out <= 0)
        return std::nullopt;
    return std::pair{in, out};
}

QString routeLine(int input, int output) {
    return QStringLiteral("%1=%2").arg(input).arg(output);
}

}  // namespace

// --- Matrix cycling --------------------------------------------------------------------------

MatrixCycleModel::MatrixCycleModel(const MatrixCycleGroupData& data, const PlanEditContext& context)
    : startTime(data.startTime),
      endTime(data.endTime),
      defaultInterval(data.defaultInterval),
      autoMode(data.autoMode) {
    const auto fillAuto = [](CycleAutoRow& row, const MatrixCycleItem& item) {
        row.enabled = item.enabled;
        row.interval = item.interval;
        row.inputs = item.inputs();
    };
    for (int i = 0; i < kComTypeCount; ++i) {
        const auto link = ComType(i);
        if (!context.isMatrixReady(link))
            continue;
        // Filled in the same pass as the rows, so the drop-down of a custom row lists the ready
        // links in ComType order.
        typeChoices_.push_back(link);
        CycleAutoRow row;
        row.link = link;
        for (const MatrixCycleItem& item : data.autoList) {
            if (item.matrix == link) {
                fillAuto(row, item);
                // The first stored item of a link wins. Later ones for the same link get no row
                // and are therefore gone after apply.
                break;
            }
        }
        autoRows.push_back(row);
    }
    // Stored items of links that are not ready keep a row of their own (the first per link).
    for (const MatrixCycleItem& item : data.autoList) {
        const bool hasRow =
            std::any_of(autoRows.begin(), autoRows.end(),
                        [&item](const CycleAutoRow& r) { return r.link == item.matrix; });
        if (hasRow)
            continue;
        CycleAutoRow row;
        row.link = item.matrix;
        // This affects the displayed type. apply writes the row like the others, so the settings
        // of a link survive while it is not ready.
        row.ready = false;
        fillAuto(row, item);
        autoRows.push_back(row);
    }

    // The manual list: one row per controller input a matrix feeds, filled from the first
    // stored item of its matrix and output; the items left become custom rows.
    std::vector<const MatrixCycleItem*> left;
    // The pointers refer to items inside data.group and are used only within this constructor.
    for (const MatrixCycleItem& item : data.group)
        left.push_back(&item);
    for (const PlanChannel& in : context.channels()) {
        const std::optional<ComType> feeding = feedingMatrix(in);
        if (!feeding)
            continue;
        CycleManualRow row;
        row.custom = false;
        row.inputName = in.name;
        row.link = *feeding;
        row.output = in.matrixPort;
        // A matched item is taken out of the list, so it fills one row at most. With two stored
        // items for output 3 and one channel on port 3 of that matrix, the first item fills the
        // channel's row and the second becomes a custom row.
        const auto it = std::find_if(left.begin(), left.end(), [&row](const MatrixCycleItem* item) {
            return item->matrix == *row.link && item->output == row.output;
        });
        if (it != left.end()) {
            row.enabled = (*it)->enabled;
            row.interval = (*it)->interval;
            row.inputs = (*it)->inputs();
            left.erase(it);
        }
        manualRows.push_back(row);
    }
    for (const MatrixCycleItem* item : left) {
        CycleManualRow row;
        row.enabled = item->enabled;
        row.link = item->matrix;
        row.output = item->output;
        row.interval = item->interval;
        row.inputs = item->inputs();
        manualRows.push_back(row);
    }
}

QString MatrixCycleModel::autoTypeText(int row) const {
    const CycleAutoRow& r = autoRows.at(size_t(row));
    const QString name = comTypeToStr(r.link);
    return r.ready ? name : delphiFormat(dialogText("SPlanDlgNotReady"), {name});
}

QString MatrixCycleModel::manualTypeText(int row) const {
    const CycleManualRow& r = manualRows.at(size_t(row));
    return r.link ? comTypeToStr(*r.link) : QString();
}

// Without a ready link the row keeps its default link. As long as its inputs are blank, apply
// leaves it out.
int MatrixCycleModel::addCustomRow() {
    CycleManualRow row;
    if (!typeChoices_.empty())
        row.link = typeChoices_.front();
    manualRows.push_back(row);
    return int(manualRows.size()) - 1;
}

// Erases from the highest index down, so that the indexes still to come do not shift: for {1, 3}
// row 3 goes first and row 1 is still row 1. Duplicates are removed beforehand, otherwise {3, 3}
// could also take the row that moved up into place 3. Generated rows and indexes out of range are
// skipped and not counted.
int MatrixCycleModel::removeRows(std::span<const int> rows) {
    std::vector<int> sorted(rows.begin(), rows.end());
    std::sort(sorted.begin(), sorted.end(), std::greater<>());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    int removed = 0;
    for (int r : sorted) {
        if (r >= 0 && r < int(manualRows.size()) && manualRows[size_t(r)].custom) {
            manualRows.erase(manualRows.begin() + r);
            ++removed;
        }
    }
    return removed;
}

// custom is the test handed to moveOnePlace for each row. The order it returns is applied to the
// rows and also passed back, so that the caller can follow them.
std::vector<int> MatrixCycleModel::moveRows(std::span<const int> rows, bool up) {
    std::vector<int> order = moveOnePlace(int(manualRows.size()), rows, up,
                                          [this](int i) { return manualRows[size_t(i)].custom; });
    applyOrder(manualRows, order);
    return order;
}

std::vector<int> MatrixCycleModel::moveUp(std::span<const int> rows) {
    return moveRows(rows, true);
}

std::vector<int> MatrixCycleModel::moveDown(std::span<const int> rows) {
    return moveRows(rows, false);
}

// Rebuilds both lists from scratch. A row with blank inputs is not stored, so clearing that cell
// also gives up the row's interval and enabled state. The group's name and enabled flag are left
// alone. New items start with position 0 and no lastTick.
void MatrixCycleModel::apply(MatrixCycleGroupData& data) const {
    data.startTime = startTime;
    data.endTime = endTime;
    data.defaultInterval = defaultInterval;
    data.autoMode = autoMode;
    data.autoList.clear();
    for (const CycleAutoRow& r : autoRows) {
        if (isBlank(r.inputs))
            continue;
        MatrixCycleItem& item = data.autoList.add();
        item.matrix = r.link;
        item.enabled = r.enabled;
        item.interval = r.interval;
        item.setInputs(r.inputs);
    }
    data.group.clear();
    for (const CycleManualRow& r : manualRows) {
        if (isBlank(r.inputs))
            continue;
        MatrixCycleItem& item = data.group.add();
        item.enabled = r.enabled;
        // An item must have a matrix type, so a row without a link is stored as VGA.
        item.matrix = r.link.value_or(ComType::ctMatrixVga);
        item.output = r.output;
        item.interval = r.interval;
        item.setInputs(r.inputs);
    }
}

// --- Matrix routing --------------------------------------------------------------------------

MatrixRouteModel::MatrixRouteModel(ComType link, const QStringList& lines,
                                   const PlanEditContext& context)
    : names_(context.matrixInputNames(link)) {
    for (const PlanChannel& in : context.channels()) {
        if (feedingMatrix(in) == link)
            rows.push_back({in.name, in.matrixPort, 0});
    }
    QStringList extras;
    // Goes from the last line to the first, so that the earliest line for an output is written
    // last and wins: with "3=5" and "4=5" the row on port 5 gets 4, then 3. prepend restores the
    // original order of the extra lines. Lines that are no route are dropped.
    for (qsizetype i = lines.size() - 1; i >= 0; --i) {
        const std::optional<std::pair<int, int>> route = routeOfLine(lines[i]);
        if (!route)
            continue;
        const auto row = std::find_if(rows.begin(), rows.end(), [&route](const RouteRow& r) {
            return r.port == route->second;
        });
        if (row != rows.end())
            row->matrixInput = route->first;
        else
            extras.prepend(lines[i]);
    }
    extraLines = extras;
}

// The empty entry in front means no input and makes the index equal to the matrix input number.
QStringList MatrixRouteModel::choices() const {
    return QStringList{QString()} + names_;
}

QString MatrixRouteModel::matrixInputText(int row) const {
    const int input = rows.at(size_t(row)).matrixInput;
    if (input <= 0)
        return {};
    // Inputs count from 1 and names_ from 0. With 4 names, input 2 shows names_[1] and input 7
    // shows "7".
    return input <= names_.size() ? names_[input - 1] : QString::number(input);
}

// Index 0 clears the route. An index outside the choices is ignored, so a stored input beyond the
// names stays until a valid choice is made.
void MatrixRouteModel::choose(int row, int index) {
    if (row >= 0 && row < int(rows.size()) && index >= 0 && index <= names_.size())
        rows[size_t(row)].matrixInput = index;
}

// Rows come first and take precedence over extra lines for the same output. With input 3 on port 5
// and the extra lines "4=5", "2=8" and "6=8", the result is "3=5", "2=8". A row without an input
// does not claim its port, so an extra line for that port is still written.
QStringList MatrixRouteModel::lines() const {
    QStringList out;
    std::vector<int> outputs;
    for (const RouteRow& r : rows) {
        if (r.matrixInput > 0) {
            out << routeLine(r.matrixInput, r.port);
            outputs.push_back(r.port);
        }
    }
    for (const QString& line : extraLines) {
        const std::optional<std::pair<int, int>> route = routeOfLine(line);
        if (!route || std::find(outputs.begin(), outputs.end(), route->second) != outputs.end())
            continue;
        out << routeLine(route->first, route->second);
        outputs.push_back(route->second);
    }
    return out;
}

}  // namespace vx::plans
