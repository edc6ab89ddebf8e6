#pragma once
// Matrix software cycling data, kept inside a plan's matrix cycling step: a time window, an
// automatic list (one item per matrix kind: its inputs are dealt in turn to every controller
// input that kind feeds) and a manual list (one item per matrix output), each item with its
// own dwell time and input list text ("2-9,15,20").

#include "foundation/config/data_collection.h"
#include "foundation/settings/com_type.h"

#include <QList>
#include <QString>
#include <optional>

namespace vx {
class PropertyTable;
}

namespace vx::plans {

// One day as the time values of the plan file count it (a fraction of a day).
inline constexpr double kOneMinute = 1.0 / (24 * 60);
inline constexpr double kOneSecond = 1.0 / (24 * 60 * 60);

// The matrix input list of a cycling item: items separated by commas or blanks (comma text
// rules: double quotes group); an integer of at least 1 is one input, "a-b" with
// 0 < a <= b the inputs a..b; anything else is ignored. Order and duplicates are kept
// ("3,1-3" gives 3, 1, 2, 3).
QList<int> parseCycleInputs(const QString& text);

class MatrixCycleItem : public DataCollectionItem {
public:
    bool enabled = false;
    double interval = 0;  // dwell (a day fraction); 0: the group's default
    ComType matrix = ComType::ctMatrixVga;
    int output = 0;  // the matrix output of a manual item

    const QString& inputs() const { return inputs_; }
    // Stores the trimmed text and parses it into inputList (also while a file is read).
    void setInputs(const QString& text);

    // Not stored: the parsed inputs, the index of the next one to switch, and the steady
    // clock's milliseconds at the last switch (none yet: the first dwell is already over).
    QList<int> inputList;
    int position = 0;
    std::optional<qint64> lastTick;

    QString streamClassName() const override { return QStringLiteral("TMatrixCycleItem"); }
    void declareProperties(PropertyTable& table) override;

private:
    QString inputs_;
};

using MatrixCycleGroup = DataCollection<MatrixCycleItem>;

// A published sub-object of a cycling step: its properties are written with the step's
// property name and a dot in front ("Group.StartTime").
class MatrixCycleGroupData {
public:
    QString name;
    bool enabled = false;
    double startTime = 0;  // time of day (a day fraction)
    double endTime = 0;
    bool autoMode = true;
    MatrixCycleGroup group;     // manual list
    MatrixCycleGroup autoList;  // automatic list, stored as "Auto"
    double defaultInterval = kOneMinute;

    // Declares the properties as "<prefix>.<name>", in stream order.
    void declareProperties(PropertyTable& table, const QString& prefix);
};

}  // namespace vx::plans
