#pragma once
// The controller settings, device, user and standby dialogs the main window opens, and the
// sequential power controller's settings. Without the controller settings feature
// UnavailableControllerDialogs answers every entry with "not done" (false) and every query
// with an empty result; callers check available() first and say "not available".

#include "foundation/device/input_param_commands.h"
#include "foundation/device/preview_card_commands.h"

#include <QString>
#include <array>
#include <memory>
#include <optional>

class QWidget;

namespace vx {

class LargeControl;
class WndMgr;

// What the main window reads of the sequential power controller's settings.
// How the input previews are shown, as the preview settings dialog edits them.
struct PreviewShowChoices {
    int maxFps = 10;
    QString bandwidth = QStringLiteral("low");
    int hintAlpha = 70;
    int hintSize = 50;
    bool inScreen = true;
    bool inInput = true;
};

class ControllerDialogs {
public:
    virtual ~ControllerDialogs() = default;

    // False when the dialogs are not part of this build.
    virtual bool available() const = 0;

    // The controller communication dialog; true on OK (the settings then changed and
    // stored).
    virtual bool showIOSetting(QWidget* parent) = 0;
    // Hot-standby settings; true on OK.
    virtual bool showHotStandbyConfig(QWidget* parent) = 0;
    // Hot-standby switch; true after a successful switch.
    virtual bool showHotStandbySwitch(QWidget* parent) = 0;
    virtual void showDeviceInfo(QWidget* parent) = 0;
    // User management; the group rights box only when hasGroups.
    virtual void showUserMgr(bool hasGroups, QWidget* parent) = 0;
    // The per-display control command set is enabled.
    virtual bool isVeltrixEnabled() const = 0;
    // Its frames go out over the link of `wall`, the displays' own.
    virtual void showVeltrixForm(int rows, int cols, LargeControl* wall, QWidget* parent) = 0;
    // The sequential power controller dialog.
    virtual void showTimeScheduleForm(QWidget* parent) = 0;
    // Loads the power controller's settings of the current device folder into the
    // process-wide settings the ribbon's four power buttons read.
    virtual void loadTimeScheduleConfig() = 0;
    // The test-pattern window of a wall group (its screen size and refresh rate text).
    virtual void showScreenTest(bool hasGroups, int height, int width, const QString& refresh,
                                int group, QWidget* parent) {}
    // The no-signal background colour of one output (all outputs for channel 255); sends it
    // on OK.
    virtual void setupWallBackgroundColor(int channel, QWidget* parent) {}
    // The DDR3 error counters of the controller's channels.
    virtual void showDDR3Status(QWidget* parent) {}
    // The EDID file dialog; true with the chosen file on OK.
    virtual bool selectEDIDFile(QString& fileName, QWidget* parent) { return false; }
    // The network background dialog of an input, on the record the controller reported;
    // true with the edited record on OK. Without a record (no controller to read it from:
    // demo mode) the dialog says there is nothing to read and gives nothing back (false).
    virtual bool editNetBackground(std::optional<NetBackgroundRecord>& record, QWidget* parent) {
        return false;
    }
    // The input preview settings: the preview cards' records as read (sorted by the dialog)
    // and how previews are shown; true with both edited on OK. `streamMode`: the previews
    // come from the controller's own preview server (device kind 3). `withoutController`:
    // there was no controller to read the cards from (demo mode); the dialog says so.
    virtual bool editPreviewSettings(QList<PreviewRecord>& cards, bool streamMode,
                                     PreviewShowChoices& choices, bool withoutController,
                                     QWidget* parent) {
        return false;
    }
    // The controller settings of grid walls (`controllerKind` 0..3, the output channels the
    // wall may use); true when settings were written (OK, or Cancel after an accepted apply).
    virtual bool showCombSet(int controllerKind, int availableChannels, QWidget* parent) {
        return false;
    }
    // The controller settings of LED walls; true when the controller accepted what OK wrote.
    virtual bool showYxCombSet(QWidget* parent) { return false; }
    // The monitor groups beside a wall canvas; true on OK (the canvas then holds them).
    virtual bool showSmallScrForm(WndMgr& wall, QWidget* parent) { return false; }
    // The wall layout of the edition without controller (screens across and down of the first
    // wall); true on OK.
    virtual bool showCombSet2(QWidget* parent) { return false; }
    // The output map: read from the controller, edited, sent; the groups' validity, rows and
    // columns come from the wall. True after an accepted OK. Says itself why it cannot open.
    virtual bool editOutputChannels(bool hasGroups, const std::array<bool, 4>& valid,
                                    const std::array<int, 4>& rows,
                                    const std::array<int, 4>& columns, bool showScreenIds,
                                    QWidget* parent) {
        return false;
    }
    // The property dialog of a controller input by its signal type: it opens at once and reads
    // the input's values into it (without a controller it says there is nothing to read), and
    // says itself why it cannot show them. False when the type has no such dialog.
    virtual bool editInputProperties(int signalType, int channel, int subChannel, int vgaCardKind,
                                     bool readFailuresAllowed, QWidget* parent) {
        return false;
    }
    // Whether a signal type has a property dialog in this build.
    virtual bool hasInputProperties(int signalType, int subChannel) const { return false; }
};

class UnavailableControllerDialogs final : public ControllerDialogs {
public:
    bool available() const override { return false; }
    bool showIOSetting(QWidget*) override { return false; }
    bool showHotStandbyConfig(QWidget*) override { return false; }
    bool showHotStandbySwitch(QWidget*) override { return false; }
    void showDeviceInfo(QWidget*) override {}
    void showUserMgr(bool, QWidget*) override {}
    bool isVeltrixEnabled() const override { return false; }
    void showVeltrixForm(int, int, LargeControl*, QWidget*) override {}
    void showTimeScheduleForm(QWidget*) override {}
    void loadTimeScheduleConfig() override {}
};

}  // namespace vx
