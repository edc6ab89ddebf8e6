#pragma once
// The base map settings of the walls as the base map dialog edits them: the controller's
// settings are a flat list of triples (base map, shown flag, wall number); each triple of a
// wall 1..4 is one row of the dialog, and OK writes the rows back as triples.

#include <QString>
#include <QStringList>
#include <array>
#include <optional>
#include <vector>

namespace vx {

struct BaseMapRow {
    int wall = 0;  // 1..4
    QString wallName;
    bool shown = false;
    QString baseMap;
};

// "开启" and "关闭".
QString baseMapOnText();
QString baseMapOffText();

// The rows of the triples whose wall number is 1..4 (a wall number that is no number counts
// as 5, so its triple is dropped); the wall's name from `wallNames`, or "大屏幕<n>" when
// that is empty. An incomplete last triple is ignored.
std::vector<BaseMapRow> baseMapRows(const QStringList& settings,
                                    const std::array<QString, 4>& wallNames);

// A change of the show box or the base map list while row `selected` is selected: the row's
// state follows `show`; a chosen base map becomes the base map of every row, no choice sets
// the selected row's base map to "-1".
void applyBaseMapChoice(std::vector<BaseMapRow>& rows, int selected, bool show,
                        const std::optional<QString>& baseMap);

// The rows as triples: base map, "1" or "0", wall number.
QStringList baseMapSettings(const std::vector<BaseMapRow>& rows);

}  // namespace vx
