/*
 * Parses the input text of cycling items into lists of matrix inputs and binds the cycling data to
 * named entries of a property table. An item's text enters through setInputs, which replaces the
 * trimmed text and the parsed list together so that the two agree. The group puts its step's
 * prefix in front of each name it declares.
 */
#include "plans/matrix_cycle.h"

#include "foundation/config/property_table.h"
#include "foundation/delphi/comma_text.h"
#include "foundation/delphi/number_text.h"

namespace vx::plans {

QList<int> parseCycleInputs(const QString& text) {
    QList<int> out;
    for (const QString& field : splitCommaText(text)) {
        const QString item = field.trimmed();
        const int single = strToIntDef(item, 0);
        if (single >= 1) {
            out << single;
            continue;
        }
        // For "2-9" the parts are "2" and "9". A leading minus as in "-5" leaves nothing to the
        // left of the dash, which counts as 0, so the item is dropped.
        const qsizetype dash = item.indexOf(QLatin1Char('-'));
        if (dash < 0)
            continue;
        const int a = strToIntDef(QStringView(item).left(dash).trimmed(), 0);
        const int b = strToIntDef(QStringView(item).mid(dash + 1).trimmed(), 0);
        if (a > 0 && b > 0 && b >= a) {
            for (int v = a; v <= b; ++v)
                out << v;
        }
    }
    return out;
}

void MatrixCycleItem::setInputs(const QString& text) {
    inputs_ = text.trimmed();
    inputList = parseCycleInputs(inputs_);
}

void MatrixCycleItem::declareProperties(PropertyTable& t) {
    t.add(QStringLiteral("Enabled"), enabled);
    t.add(QStringLiteral("Interval"), interval).alwaysStored();
    t.addEnum(QStringLiteral("Matrix"), matrix, kComTypeIdents);
    // Bound through functions, not to the field, so that a value read into the property also
    // rebuilds inputList.
    t.add(QStringLiteral("Inputs"), [this] { return inputs_; },
          [this](const QString& v) { setInputs(v); });
    t.add(QStringLiteral("Output"), output);
}

void MatrixCycleGroupData::declareProperties(PropertyTable& t, const QString& prefix) {
    const auto named = [&prefix](const char* name) -> QString {
        return prefix + QLatin1Char('.') + QLatin1String(name);
    };
    t.add(named("Name"), name);
    t.add(named("Enabled"), enabled);
    t.add(named("StartTime"), startTime).alwaysStored();
    t.add(named("EndTime"), endTime).alwaysStored();
    t.add(named("AutoMode"), autoMode);
    t.add(named("Group"), group);
    t.add(named("Auto"), autoList);
    t.add(named("DefaultInterval"), defaultInterval).alwaysStored();
}

}  // namespace vx::plans
