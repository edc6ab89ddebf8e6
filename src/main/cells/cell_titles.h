#pragma once
// Screen (cell) labels of the wall canvases: per wall group a list of titles keyed "col_row"
// (grid walls, 0-based) or "LED<index>" (irregular walls), whether titles stay on top of
// windows, and which screens are in use. Kept in the device folder's "Config.ini":
// [CellTitle] CellTitleStayOnTop and Title<g>, [CellValid<g>] "col_row", where <g> is empty
// for group 0 and the group number for groups 1..3.

#include "foundation/delphi/color.h"

#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <optional>

namespace vx {

class EncryptIniFile;
class WndMgr;

QString cellTitleKey(int col, int row);
QString ledTitleKey(int index);
// "" for group 0, else the number.
QString groupSuffix(int group);

class CellTitles {
public:
    static constexpr int kGroups = 4;

    QString title(int group, const QString& key) const;
    // Stores the title (an empty one too: the screen shows its id again).
    void setTitle(int group, const QString& key, const QString& title);
    const QStringList& lines(int group) const { return lines_[size_t(group)]; }
    bool stayOnTop() const { return stayOnTop_; }
    void setStayOnTop(bool value) { stayOnTop_ = value; }

    // Reads titles and screen use into the lists and the canvases (null ones skipped).
    void load(const EncryptIniFile& ini, const std::array<WndMgr*, kGroups>& canvases);
    void save(EncryptIniFile& ini, const std::array<WndMgr*, kGroups>& canvases) const;

private:
    std::array<QStringList, kGroups> lines_;
    bool stayOnTop_ = false;
};

// What a screen's label is made from.
struct CellLabelInput {
    int row = 0;  // the LED index on irregular walls
    int col = 0;
    bool irregular = false;
    int screenId = 0;   // the display wall's number of the screen (grid walls)
    int groupRows = 0;  // the group's row count
    bool bottomMonitor = false;
    bool styleCZ = false;
    QString title;  // the screen's title; empty for none
};

struct CellLabel {
    QString id;
    std::optional<int> size;
    std::optional<TColor> fontColor;
};

// The label: the LED number (row + 1), else the screen id, "监视器%d" (col + 1) on the
// bottom monitor row; a title replaces it.
CellLabel cellLabel(const CellLabelInput& in,
                    const std::function<QString(const QString&)>& modifyText = {});

}  // namespace vx
