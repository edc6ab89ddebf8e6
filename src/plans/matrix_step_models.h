#pragma once
// The rules of the two matrix step dialogs without their widgets: matrix software cycling
// ("矩阵巡切设置": an automatic table with one row per ready matrix link and a manual table
// with one row per controller input a matrix feeds plus custom rows) and matrix routing
// ("矩阵场景设置": one row per controller input the step's matrix feeds, the matrix input
// routed to it, and the routing lines that match no row kept aside).

#include "foundation/settings/com_type.h"
#include "plans/matrix_cycle.h"
#include "plans/plan_edit_context.h"

#include <QString>
#include <QStringList>
#include <optional>
#include <span>
#include <vector>

namespace vx::plans {

// --- Matrix cycling --------------------------------------------------------------------------

struct CycleAutoRow {
    ComType link = ComType::ctMatrixVga;
    // False for a stored item whose link is not ready now: its row is kept (marked) so that
    // OK does not drop the item.
    bool ready = true;
    bool enabled = true;
    double interval = 0;  // 0: the default interval
    QString inputs;
};

struct CycleManualRow {
    bool custom = true;  // a custom row; else the row of a controller input
    QString inputName;   // the controller input of an input row
    bool enabled = true;
    std::optional<ComType> link;  // none: no type (stored as the VGA matrix)
    int output = 1;
    double interval = 0;
    QString inputs;
};

class MatrixCycleModel {
public:
    MatrixCycleModel(const MatrixCycleGroupData& data, const PlanEditContext& context);

    double startTime = 0;
    double endTime = 0;
    double defaultInterval = 0;
    bool autoMode = true;
    std::vector<CycleAutoRow> autoRows;
    std::vector<CycleManualRow> manualRows;

    // The links the manual type drop-down offers (the ready ones, in link order).
    const std::vector<ComType>& typeChoices() const { return typeChoices_; }
    // The type cells' text: the link's name (marked when the link is not ready) or nothing.
    QString autoTypeText(int row) const;
    QString manualTypeText(int row) const;

    // "增加": a custom row on the first offered type, output 1; returns its index.
    int addCustomRow();
    // "删除" of the selected rows: only custom rows go. Returns how many went.
    int removeRows(std::span<const int> rows);
    // Custom rows move past custom neighbours only; the new order (element k: the old index
    // of the row now at k).
    std::vector<int> moveUp(std::span<const int> rows);
    std::vector<int> moveDown(std::span<const int> rows);

    // "确定": the times and the mode, and both lists rebuilt from the rows whose input text is
    // not blank (whatever mode is chosen).
    void apply(MatrixCycleGroupData& data) const;

private:
    std::vector<int> moveRows(std::span<const int> rows, bool up);

    std::vector<ComType> typeChoices_;
};

// --- Matrix routing --------------------------------------------------------------------------

struct RouteRow {
    QString inputName;    // the controller input
    int port = 0;         // the matrix output wired to it
    int matrixInput = 0;  // the matrix input routed to it; 0 none
};

class MatrixRouteModel {
public:
    // Reads the lines from the last to the first: a line whose input or output is not a
    // number above 0 goes; a line whose output is a row's port sets that row (the first such
    // row; of two lines for one output the earlier wins); the others are extra lines, in the
    // order of the step's lines.
    MatrixRouteModel(ComType link, const QStringList& lines, const PlanEditContext& context);

    std::vector<RouteRow> rows;
    QStringList extraLines;

    // The drop-down of the matrix input cells: an empty item, then the matrix's input names
    // (item k naming matrix input k).
    QStringList choices() const;
    // What a row's matrix input cell shows: the input's name, or its number when the matrix
    // names fewer inputs.
    QString matrixInputText(int row) const;
    // Stores drop-down item `index` (0: none) in a row.
    void choose(int row, int index);

    // "确定": the lines of the rows with a matrix input ("input=port"), then each extra line
    // with numbers above 0 whose output no line already written uses.
    QStringList lines() const;

private:
    QStringList names_;
};

}  // namespace vx::plans
