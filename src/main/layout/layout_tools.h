#pragma once
// The main window's window layout tools, apart from widgets: crops of an input, whole-wall
// split layouts, fitting windows to screens, window groups and aspect locks, pre-editing
// (changes made on the canvas first and sent together), the canvas transparency, the
// monitor groups' visibility, the controller's output channel mode, the test-pattern window
// and VGA automatic adjustment. Each handler checks its own preconditions and rights.

#include "main/services/window_dialogs.h"

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace vx {

class ChannelData;
class DeviceMagr;
class MainContext;
struct SubWinData;
class WallOperations;
class WndMgr;
class SplitLayoutJob;
class WndObj;
struct ControllerInfo;

class LayoutTools {
public:
    struct Hooks {
        // Progress 0..100 on the status bar.
        std::function<void(int percent)> setProgress;
        // The input tree shows the input's crops again (after one was added, renamed or
        // deleted), the input selected.
        std::function<void(const ChannelData& input)> refreshInputTree;
        // Re-reads the current group's windows from the controller.
        std::function<void()> refreshCurrentWall;
        std::function<void()> saveLayout;
        // The pre-edit buttons: entered (Enter off, Apply and Cancel on) or not.
        std::function<void(bool editing)> preEditButtons;
        QWidget* dialogParent = nullptr;
    };

    LayoutTools(MainContext& context, WallOperations& ops, DeviceMagr& controller,
                const ControllerInfo& info, Hooks hooks);
    ~LayoutTools();

    // --- Crops -----------------------------------------------------------------------------
    // The default name of a crop: "信号源裁剪" + number.
    static QString defaultCropName(int number);
    // The crop whose rectangle equals `rect` among the input's other crops (not `except`).
    static const SubWinData* findDuplicateCrop(const ChannelData& input, int left, int top,
                                               int right, int bottom,
                                               const SubWinData* except = nullptr);
    bool addCrop();
    bool editCrop();
    bool deleteCrop();
    bool setWndCrop();

    // --- Split layouts ---------------------------------------------------------------------
    // Clears the wall and lays the windows out in slices (the window stays live); true once
    // under way. A split chosen while one runs replaces it.
    bool splitLayout(int tag);
    bool splitRunning() const;

    // --- Fitting, groups, ratios -----------------------------------------------------------
    bool maxToSingleScreen();
    bool maxToCurScreen();
    bool maxToFullScreen();
    bool maxAllToSingleScreen();
    bool setWndGroup(int group);
    bool setRatio(int ratio);

    // --- Pre-editing -----------------------------------------------------------------------
    void preEditEnter();
    void preEditApply();
    void preEditCancel();
    bool preEditing() const { return preEditing_; }

    // --- Canvas and controller -------------------------------------------------------------
    void setAlpha(int alpha);
    void toggleSmallScrVisible();
    // False when the user may not clear the wall or the windows could not all be closed.
    bool outputChannelMode(int mode);
    void testWnd();
    // On the selected input, or on the selected window's input: the second card variant
    // adjusts at once; otherwise the card's feature is read on the device manager's worker
    // and the adjustment (or the refusal) follows. True when sent or read started.
    bool vgaAuto(bool ofWindow);

private:
    WndMgr* canvas() const;
    WndObj* selectedWnd() const;
    int deviceGroup() const;
    // The selected input and crop of the controller input tree.
    ChannelData* selectedInput() const;
    std::optional<int> selectedCropIndex() const;
    bool editCropValues(SourceCropValues& values, std::optional<CropPreview> preview);
    void saveInput(const ChannelData& input);
    void fit(const std::function<void(WndMgr&, WndObj*)>& how);

    MainContext& context_;
    WallOperations& ops_;
    DeviceMagr& controller_;
    const ControllerInfo& info_;
    Hooks hooks_;
    bool preEditing_ = false;
    // Lives as long as this object: the receiver of the worker's completions.
    std::unique_ptr<QObject> alive_ = std::make_unique<QObject>();
    std::unique_ptr<SplitLayoutJob> split_;
};

}  // namespace vx
