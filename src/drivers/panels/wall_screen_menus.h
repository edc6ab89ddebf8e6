#pragma once
// The screen menus of the display walls: one per wall group for the main wall's cells and
// one per side wall (left, right, top, bottom) for its monitors. Each menu holds the cell
// commands (power, status readouts, adjustment, colour, lamps) and one item per input the
// wall may switch to, plus a tiling item per input it may tile. A menu is filled for the
// selection it opens on; the commands go to DisplayWalls.

#include "drivers/panels/display_walls.h"

#include <QObject>
#include <QPointer>
#include <array>
#include <vector>

class QAction;
class QMenu;
class QWidget;

namespace vx {

class WallScreenMenus : public QObject {
    Q_OBJECT
public:
    WallScreenMenus(DisplayWalls& walls, QWidget* parent);

    // The action that renames a monitor; shown first in the side-wall menus and alone in the
    // rename menu (optional).
    void setRenameAction(QAction* rename);

    // Fills the menu of a wall for a selection of its cells (1-based): kind 0 is the screen
    // menu of `group`, kinds 1..4 the side walls. nullptr when the wall offers no menu (a
    // side wall without protocol gets the rename menu instead, when there is one).
    QMenu* prepare(int kind, int group, const Rect& selection);
    QMenu* renameMenu() const { return rename_; }
    // Puts the input items of one cell (1-based; row or column 0: no screen) of the group's
    // main wall at the end of the screen properties menu, replacing those it put there
    // before; a click switches that cell alone.
    void fillCellChannels(QMenu* menu, int group, int row, int col);
    QMenu* menu(int kind, int group) const;

Q_SIGNALS:
    // A command changed the cells of a group's walls (repaint).
    void cellsChanged(int group);

private:
    QMenu* makeMenu(const QString& name, QWidget* parent);
    void fill(QMenu* menu, const DisplayWalls::MenuOffers& offers);
    LargeControl* target() const { return walls_.control(kind_, group_); }
    // A wall that still carries out an operation takes no command: the operator is told so.
    bool tellIfBusy(const LargeControl& wall, int group) const;

    DisplayWalls& walls_;
    std::array<QMenu*, DisplayWalls::kGroups> groupMenus_{};
    std::array<QMenu*, DisplayWalls::kKinds> sideMenus_{};  // index 1..4
    QMenu* rename_ = nullptr;
    QAction* renameAction_ = nullptr;
    // What the prepared menu acts on.
    int kind_ = 0;
    int group_ = 0;
    Rect selection_;
    // The separator and input items last put into a screen properties menu.
    std::vector<QPointer<QAction>> cellItems_;
};

}  // namespace vx
