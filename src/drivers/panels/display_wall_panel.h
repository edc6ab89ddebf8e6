#pragma once
// The display-wall panel: the cells of the current wall with their power state and input,
// and the commands for the whole wall and for the selected cells (power, lamps, automatic
// adjustment and colour, inputs with and without tiling, direct and window mode). The work
// is done by DisplayWalls; this widget only shows and forwards.

#include "drivers/panels/display_walls.h"

#include "foundation/lang/resource_texts.h"

#include <QWidget>

#include <functional>
#include <span>

class QGridLayout;
class QLabel;
class QTableWidget;
class QToolButton;
class QHBoxLayout;

namespace vx {

// The registered texts of the display-wall panel (for the language files).
std::span<const RegisteredText> displayWallPanelTexts();
// One of them in the current language ("SWallPanel_actScrOpenCell", "SWallPanelLamp0" ...);
// the canvas's screen menu shares the panel's texts.
QString displayWallPanelText(const QString& name);
// The refusal of a command for the display wall of a group (0-based) that still carries out
// an operation: nothing was sent.
QString displayWallBusyText(int group);
// When `wall` still carries out an operation, tells the operator so (nothing was sent) in a
// wall notice (see tellWallNotice) and gives true; false for an idle wall or none.
bool tellIfWallBusy(const LargeControl* wall);

class DisplayWallPanel : public QWidget {
    Q_OBJECT
public:
    DisplayWallPanel(DisplayWalls& walls, QWidget* parent = nullptr);

    void setGroup(int group);
    void setSelectedKind(int kind);
    int group() const { return group_; }
    // The selected cells (1-based, inclusive); the whole wall when nothing is selected.
    Rect selection() const;
    void selectCells(const Rect& cells);
    // Reads the cells and the wall's offers again.
    void refresh();

    // Buttons by object name (for tests and the main window's ribbon twins).
    QToolButton* button(const QString& name) const;

    // Which wall groups the current user may work on: a wall of a group he may not work on
    // offers no command, and a command asked of it anyway is refused and `refused` tells why.
    // Without a rule every group is open.
    void setGroupRule(std::function<bool(int group)> allowed,
                      std::function<void(int group)> refused);

private:
    LargeControl* wall() const { return walls_.current(kind_, group_); }
    // wall(), or the operator is told that the group has none.
    LargeControl* wallOrTell();
    void tellNoWall();
    // wallOrTell() while it carries out no operation; a busy wall is told and gives none.
    LargeControl* idleWallOrTell();
    void powerWall(bool open);
    bool groupAllowed() const { return !groupAllowed_ || groupAllowed_(group_); }
    // groupAllowed(), or the refusal is told.
    bool groupAllowedOrTell();
    void rebuildChannelButtons(LargeControl* c);
    QToolButton* addButton(QHBoxLayout* row, const QString& name,
                           std::function<void()> action);

    DisplayWalls& walls_;
    int group_ = 0;
    int kind_ = 0;
    QLabel* title_ = nullptr;
    QTableWidget* cells_ = nullptr;
    QWidget* channelBox_ = nullptr;
    QHBoxLayout* channelRow_ = nullptr;
    std::function<bool(int)> groupAllowed_;
    std::function<void(int)> groupRefused_;
};

}  // namespace vx
