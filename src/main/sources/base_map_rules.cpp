/*
 * Converts between the flat triples of the settings and the dialog's rows, and applies an edit to
 * the rows. baseMapRows reads the triples, applyBaseMapChoice changes the rows in place, and
 * baseMapSettings writes them out in the same field order.
 */
#include "main/sources/base_map_rules.h"

#include "foundation/delphi/number_text.h"
#include "foundation/lang/resource_texts.h"
#include "main/look/shell_texts.h"

namespace vx {

QString baseMapOnText() {
    return shellText("SBaseMapOn");
}

QString baseMapOffText() {
    return shellText("SBaseMapOff");
}

std::vector<BaseMapRow> baseMapRows(const QStringList& settings,
                                    const std::array<QString, 4>& wallNames) {
    std::vector<BaseMapRow> rows;
    // Needs a whole triple: with 7 strings i takes 0 and 3, and the seventh string is left out.
    for (int i = 0; i + 2 < settings.size(); i += 3) {
        // The default 5 lies outside 1..4, so the check below also drops text that is no number.
        const int wall = strToIntDef(settings.at(i + 2), 5);
        if (wall < 1 || wall > 4)
            continue;
        BaseMapRow row;
        row.wall = wall;
        row.wallName = wallNames[size_t(wall - 1)];
        if (row.wallName.isEmpty())
            row.wallName = shellText("SWallNameFmt").arg(wall);
        // Only the exact text "1" means shown.
        row.shown = settings.at(i + 1) == QLatin1String("1");
        row.baseMap = settings.at(i);
        rows.push_back(row);
    }
    return rows;
}

void applyBaseMapChoice(std::vector<BaseMapRow>& rows, int selected, bool show,
                        const std::optional<QString>& baseMap) {
    if (selected < 0 || selected >= int(rows.size()))
        return;
    // The shown flag belongs to the selected row alone, even when the map goes to all.
    rows[size_t(selected)].shown = show;
    if (baseMap) {
        for (BaseMapRow& r : rows)
            r.baseMap = *baseMap;
    } else {
        rows[size_t(selected)].baseMap = QStringLiteral("-1");
    }
}

QStringList baseMapSettings(const std::vector<BaseMapRow>& rows) {
    QStringList out;
    for (const BaseMapRow& r : rows) {
        out << r.baseMap << (r.shown ? QStringLiteral("1") : QStringLiteral("0"))
            << QString::number(r.wall);
    }
    return out;
}

}  // namespace vx
