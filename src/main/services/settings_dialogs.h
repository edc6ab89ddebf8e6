#pragma once
// The controller settings feature behind the main window's dialog services: communication
// settings, device information, the no-signal colour, the DDR3 counters and the EDID file
// (ControllerDialogs), and the window property, source crop and input choice dialogs
// (WindowDialogs). The entries of dialogs this build does not hold (hot standby, users,
// power controller, per-display control, test patterns) say "not available".

#include "main/services/controller_dialogs.h"
#include "main/services/window_dialogs.h"

#include <functional>

namespace vx {

struct MainServices;

class SettingsControllerDialogs final : public ControllerDialogs {
public:
    // `isAdmin` decides who may re-address controllers and reset links (unset: the
    // process-wide users).
    explicit SettingsControllerDialogs(std::function<bool()> isAdmin = {});

    bool available() const override { return true; }
    bool showIOSetting(QWidget* parent) override;
    bool showHotStandbyConfig(QWidget* parent) override;
    bool showHotStandbySwitch(QWidget* parent) override;
    void showDeviceInfo(QWidget* parent) override;
    void showUserMgr(bool hasGroups, QWidget* parent) override;
    bool isVeltrixEnabled() const override;
    void showVeltrixForm(int rows, int cols, LargeControl* wall, QWidget* parent) override;
    void showTimeScheduleForm(QWidget* parent) override;
    void loadTimeScheduleConfig() override;
    void showScreenTest(bool hasGroups, int height, int width, const QString& resolution, int group,
                        QWidget* parent) override;
    void setupWallBackgroundColor(int channel, QWidget* parent) override;
    void showDDR3Status(QWidget* parent) override;
    bool selectEDIDFile(QString& fileName, QWidget* parent) override;
    bool editNetBackground(std::optional<NetBackgroundRecord>& record, QWidget* parent) override;
    bool editPreviewSettings(QList<PreviewRecord>& cards, bool streamMode,
                             PreviewShowChoices& choices, bool withoutController,
                             QWidget* parent) override;
    bool showCombSet(int controllerKind, int availableChannels, QWidget* parent) override;
    bool showCombSet2(QWidget* parent) override;
    bool showYxCombSet(QWidget* parent) override;
    bool showSmallScrForm(WndMgr& wall, QWidget* parent) override;
    bool editOutputChannels(bool hasGroups, const std::array<bool, 4>& valid,
                            const std::array<int, 4>& rows, const std::array<int, 4>& columns,
                            bool showScreenIds, QWidget* parent) override;
    bool editInputProperties(int signalType, int channel, int subChannel, int vgaCardKind,
                             bool readFailuresAllowed, QWidget* parent) override;
    bool hasInputProperties(int signalType, int subChannel) const override;

private:
    std::function<bool()> isAdmin_;
};

class SettingsWindowDialogs final : public WindowDialogs {
public:
    bool editWindowProperty(WindowPropertyValues& values, QWidget* parent) override;
    int selectInputChannel(const QString& kindName, const QList<InputPortRow>& ports,
                           QWidget* parent) override;
    bool editSourceCrop(SourceCropValues& values, std::optional<CropPreview> preview,
                        QWidget* parent) override;
};

// Puts the settings dialogs into the services where none is set yet.
void addSettingsDialogs(MainServices& services);

}  // namespace vx
