#pragma once
// Binds the main window to the screen labels, logos and backgrounds of its walls: screen
// titles and their keeping on top, screens in use, the controller's logo switches, a
// channel's logo (read, edited, sent with its 1,024-byte mask), the no-signal colour, the
// DDR3 counters, an input's EDID, an input's properties and the controller's base maps. It answers
// the canvases' label question (as a delegate owner of the wall operations) and pops a screen menu
// on a right-click outside windows.

#include "main/cells/cell_titles.h"
#include "wall/wall_owner.h"

#include <QObject>
#include <QPoint>
#include <functional>

class QMenu;
class QSpinBox;
class QWidgetAction;

namespace vx {

class ChannelData;
class ControllerDialogs;
class ChlFlagItem;
class DeviceMagr;
class MainWindow;
class WallOperations;
struct ControllerInfo;

class WindowCells : public QObject, public WallCanvasOwner {
    Q_OBJECT
public:
    struct Hooks {
        // The title question (the text prompt unless a test gives another); nullopt when
        // cancelled.
        std::function<std::optional<QString>(const QString& current)> askTitle;
        // The logo dialog; true on OK.
        std::function<bool(ChlFlagItem& item, bool& shown)> editLogo;
        // The logo dialog with the switch not read (no controller: demo mode).
        std::function<void(const ChlFlagItem& item)> showLogoNothingRead;
        // The base map dialog; true on OK with the edited settings.
        std::function<bool(const QStringList& baseMaps, QStringList& settings)> editBaseMaps;
        // The base map dialog with nothing read (no controller: demo mode).
        std::function<void()> showBaseMapsNothingRead;
        // The transparency spin box of the screen menu changed (unset: the box is not shown).
        std::function<void(int alpha)> setAlpha;
        // Reads a chosen file's text; nullopt when it cannot be read.
        std::function<std::optional<QString>(const QString& fileName)> readText;
    };

    WindowCells(MainWindow& window, DeviceMagr& magr, const ControllerInfo& info,
                WallOperations& ops, Hooks hooks = {});
    ~WindowCells() override;

    CellTitles& titles() { return titles_; }
    void loadCellTitles();
    void saveCellTitles();
    // The screen the screen menu was opened on: column and row, or the LED index.
    void setClickedCell(int col, int row, int ledIndex);
    QPoint clickedCell() const { return clicked_; }

    bool editCellTitle();
    void toggleTitlesOnTop();
    bool toggleCellValid();
    void toggleLogoDisplay();
    void showAllLogos(bool show);
    // The selected input's logo shown or hidden (the menu item's new tick).
    bool showChannelLogo(bool show);
    // Reads the selected input's logo switch on the device manager's worker, then (on the
    // window's thread) opens the logo dialog and, on OK, sends the values, the picture and
    // the switch on the worker. True when the read was started; what follows comes later.
    // Without a controller (demo mode) nothing is read: the dialog opens at once on the
    // stored settings, says there is nothing to read and sends nothing.
    bool editChannelLogo();
    bool setupBackgroundColor();
    // The DDR3 error counters of the controller.
    void showDDR3Status();
    // Sends an EDID file to the selected input (or the input of the selected crop) when it
    // takes an EDID.
    bool sendEdid();
    // Reads the base map list and settings on the worker, then opens the dialog and writes
    // what the operator confirms on the worker. True when the read was started. A list the
    // controller does not give, settings it does not give whole and a write it refuses are
    // each said in a box.
    bool editBaseMaps();
    // The selected input's properties (not for normal users): a network background input
    // reads its record from the controller on the worker, then opens the dialog on it and
    // sends what the operator confirms (true when the read was started); other inputs open
    // the controller dialogs' property dialog.
    bool editInputProperties();

    QMenu* cellMenu() const { return cellMenu_; }
    // "透明度" in the screen menu: shown on a canvas with a background picture, with the
    // canvas's foreground alpha.
    QSpinBox* alphaBox() const { return alphaBox_; }
    QWidgetAction* alphaAction() const { return alphaAction_; }
    // Readies the screen menu for a right-click on `canvas` at its client point; false when
    // no menu opens there.
    bool prepareCellMenu(WndMgr& canvas, QPoint clientPoint);

    // WallCanvasOwner
    void getCellId(QObject* sender, int row, int col, QString& id, int& size,
                   TColor& fontColor) override;

private:
    // The logo read came back: the dialog, then the send.
    void channelLogoRead(int channel, int subChannel, int result, bool shown);
    // The logo dialog of an input with nothing read (demo mode).
    void channelLogoNothingRead(int channel, int subChannel);
    QString applicationTitleCaption() const;
    const ChannelData* selectedInput() const;
    // The selected input, or the input a selected crop belongs to.
    const ChannelData* selectedInputOrCropOwner() const;
    // The controller dialogs, or null after saying they are not part of this build.
    ControllerDialogs* controllerDialogs();
    int currentGroup() const;
    std::array<WndMgr*, CellTitles::kGroups> canvases() const;

    MainWindow& window_;
    DeviceMagr& magr_;
    const ControllerInfo& info_;
    WallOperations& ops_;
    Hooks hooks_;
    CellTitles titles_;
    QPoint clicked_{-1, -1};
    int clickedLed_ = -1;
    QMenu* cellMenu_ = nullptr;
    QSpinBox* alphaBox_ = nullptr;
    QWidgetAction* alphaAction_ = nullptr;
    bool alphaUpdating_ = false;
    QStringList wired_;
};

}  // namespace vx
