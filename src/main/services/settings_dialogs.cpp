/*
 * Opens the settings dialogs on request of the main window and turns the caller's values into
 * those the forms take, and back again after OK. Most methods only hand their arguments to a free
 * function of the same name in vx. The hot standby, user and time schedule methods instead run a
 * form on a process-wide object, and the standby and schedule forms store it through a callback.
 * Two dialogs also get hooks that keep the controller snapshot in step. addSettingsDialogs() at
 * the end installs both dialog classes in the services.
 */
#include "main/services/settings_dialogs.h"

#include "backup/backup_texts.h"
#include "backup/ctrl_snapshot.h"
#include "backup/hot_standby_forms.h"
#include "backup/time_schedule_form.h"
#include "backup/user_mgr_form.h"
#include "foundation/app/refused_files.h"
#include "foundation/config/oem_config.h"
#include "foundation/config/hot_standby_config.h"
#include "foundation/config/time_schedule_config.h"
#include "foundation/device/device_magr.h"
#include "foundation/lang/resource_texts.h"
#include "foundation/settings/device_paths.h"
#include "foundation/settings/ini_setting.h"
#include "foundation/ui/prompt.h"
#include "foundation/users/user_mgr.h"
#include "main/services/main_services.h"
#include "main/services/not_available.h"
#include "settings/comb_setup_form.h"
#include "settings/controller_status_forms.h"
#include "settings/input_adjust_forms.h"
#include "settings/led_setup_form.h"
#include "settings/monitor_setup_form.h"
#include "settings/output_map_form.h"
#include "settings/screen_test.h"
#include "settings/veltrix_form.h"
#include "settings/device_info_form.h"
#include "settings/io_setting_form.h"
#include "settings/preview_settings_form.h"
#include "settings/window_dialog_forms.h"

namespace vx {

namespace {

// The controller snapshot beside the device data follows what the dialogs wrote.
SnapshotHooks snapshotHooks() {
    // Built anew for each dialog that takes hooks: showCombSet() passes them for the combinations
    // and editOutputChannels() for the output map.
    SnapshotHooks hooks;
    hooks.combinations = backup::storeSnapshotGroups;
    hooks.outputMap = backup::storeSnapshotOutMap;
    return hooks;
}

}  // namespace

SettingsControllerDialogs::SettingsControllerDialogs(std::function<bool()> isAdmin)
    : isAdmin_(std::move(isAdmin)) {
    // An empty function would throw when called, so it is replaced here and isAdmin_() needs no
    // test later. The fallback asks userMgr() at each call, so its answer follows a change of the
    // logged-in user.
    if (!isAdmin_)
        isAdmin_ = [] { return userMgr().isAdmin(); };
}

bool SettingsControllerDialogs::showIOSetting(QWidget* parent) {
    IOSettingOptions options;
    // The function itself is handed over, not its present answer, so the dialog can ask at the
    // moment it needs to know.
    options.isAdmin = isAdmin_;
    return vx::showIOSetting(options, parent);
}

bool SettingsControllerDialogs::showHotStandbyConfig(QWidget* parent) {
    HotStandbyConfig& config = getHotStandbyConfig();
    // Taken before the form opens, because the form works on the shared config itself. The
    // callback holds its own copy, so after a failed attempt a second OK is still compared with
    // the state the dialog began with.
    const bool wasEnabled = config.enabled;
    QString seeded;
    backup::HotStandbyConfigForm form(
        config,
        [this, &config, &seeded, wasEnabled, parent] {
            // Switched on, the device folder becomes "hotstandby": an empty one starts with
            // the set-up of the controller in use, so the walls, matrices and plans stay.
            HotStandbySeed seed;
            // Only the change from off to on copies files and needs an administrator. With enabled
            // true and wasEnabled true, or with enabled false, the callback goes straight to
            // config.save().
            if (config.enabled && !wasEnabled) {
                if (!isAdmin_()) {
                    showError(resText("SOpNeedMgr"), parent);
                    return false;
                }
                // Seeding comes before the save: when a file cannot be copied the callback ends
                // here, and the enabled state is not stored for a folder that lacks its set-up.
                seed = seedHotStandbyFolder();
                if (!seed.ok()) {
                    showError(backup::textf("SHsSeedFailed", {seed.fromFolder}) + u'\n' +
                                  fileNotWrittenText(seed.failedFile),
                              parent);
                    return false;
                }
            }
            if (config.save()) {
                // The text is only composed here and shown once the form has closed. When nothing
                // was copied, seeded stays empty and no message appears.
                if (!seed.copied.isEmpty())
                    seeded = backup::textf("SHsSeeded", {seed.fromFolder, int(seed.copied.size()),
                                                         seed.copied.join(QStringLiteral(", "))});
                return true;
            }
            // The standby setting was not stored, so the files copied for it are taken back.
            // Without a seeding in this call, seed is still the empty default.
            undoHotStandbySeed(seed);
            showError(fileNotWrittenText(HotStandbyConfig::getFileName()), parent);
            return false;
        },
        parent);
    // exec() returns only after the form has closed, so the locals the callback holds by
    // reference, such as seeded, are alive whenever it runs.
    const bool accepted = form.exec() == QDialog::Accepted;
    if (accepted && !seeded.isEmpty())
        showInformation(seeded, parent);
    return accepted;
}

bool SettingsControllerDialogs::showHotStandbySwitch(QWidget* parent) {
    HotStandbyConfig& config = getHotStandbyConfig();
    backup::HotStandbySwitchForm form(
        config,
        [&config, parent](const QString& controllerIP) {
            // The relays have switched: what cannot be stored is told (and kept in memory for
            // the next save of the hot standby).
            if (!controllerIP.isEmpty()) {
                // The address is stored before the standby config; if that fails, the callback
                // returns without reaching config.save(). An empty address skips this step and
                // leaves the settings alone.
                IniSetting& settings = getIniSetting();
                // A full copy taken before netIP changes, which saveNowOrRestore() needs to put
                // the old values back when the file cannot be written.
                const IniSettingValues before = settings;
                settings.ctlSet.netIP = controllerIP;
                QString notWritten;
                if (!settings.saveNowOrRestore(before, &notWritten)) {
                    showError(fileNotWrittenText(notWritten), parent);
                    return false;
                }
            }
            if (config.save())
                return true;
            showError(fileNotWrittenText(HotStandbyConfig::getFileName()), parent);
            return false;
        },
        parent);
    return form.exec() == QDialog::Accepted;
}

void SettingsControllerDialogs::showDeviceInfo(QWidget* parent) {
    // The vx:: prefix is needed here and in the similar methods below: a plain
    // showDeviceInfo(parent) would find this member first and call itself without end.
    vx::showDeviceInfo(parent);
}

void SettingsControllerDialogs::showUserMgr(bool hasGroups, QWidget* parent) {
    const OEMConfig& edition = getOEMConfig();
    // Group permissions need both the edition and a controller with groups: supportGroupPermit
    // true with hasGroups false gives false.
    backup::UserMgrForm form(userMgr(),
                             {edition.supportGroupPermit && hasGroups, edition.minUserPermit}, parent);
    form.exec();
}

bool SettingsControllerDialogs::isVeltrixEnabled() const {
    return vx::isVeltrixEnabled();
}

void SettingsControllerDialogs::showVeltrixForm(int rows, int cols, LargeControl* wall,
                                                QWidget* parent) {
    vx::showVeltrixForm(rows, cols, wall, parent);
}

void SettingsControllerDialogs::showTimeScheduleForm(QWidget* parent) {
    TimeSheduleConfig& config = getTimeSheduleConfig();
    // Loaded before the form is built on the same shared object, so editing starts from the stored
    // schedule.
    config.loadConfig();
    backup::TimeScheduleForm form(config, [&config] { return config.saveConfig(); }, parent);
    form.exec();
}

void SettingsControllerDialogs::loadTimeScheduleConfig() {
    getTimeSheduleConfig().loadConfig();
}

void SettingsControllerDialogs::showScreenTest(bool hasGroups, int height, int width,
                                               const QString& resolution, int group,
                                               QWidget* parent) {
    vx::showScreenTest(hasGroups, height, width, resolution, group, parent);
}

void SettingsControllerDialogs::setupWallBackgroundColor(int channel, QWidget* parent) {
    vx::setupWallBackgroundColor(channel, parent);
}

void SettingsControllerDialogs::showDDR3Status(QWidget* parent) {
    vx::showDDR3Status(parent);
}

bool SettingsControllerDialogs::selectEDIDFile(QString& fileName, QWidget* parent) {
    return vx::selectEDIDFile(fileName, parent);
}

bool SettingsControllerDialogs::showCombSet(int controllerKind, int availableChannels,
                                            QWidget* parent) {
    return vx::showCombSet(controllerKind, availableChannels, parent, snapshotHooks());
}

bool SettingsControllerDialogs::showCombSet2(QWidget* parent) {
    return vx::showCombSet2(parent);
}

bool SettingsControllerDialogs::showYxCombSet(QWidget* parent) {
    return vx::showYxCombSet(parent);
}

bool SettingsControllerDialogs::showSmallScrForm(WndMgr& wall, QWidget* parent) {
    return vx::showSmallScrForm(wall, parent);
}

bool SettingsControllerDialogs::editOutputChannels(bool hasGroups,
                                                   const std::array<bool, 4>& valid,
                                                   const std::array<int, 4>& rows,
                                                   const std::array<int, 4>& columns,
                                                   bool showScreenIds, QWidget* parent) {
    // The three arrays share one index from 0 to 3, so valid[2], rows[2] and columns[2] describe
    // the same wall.
    OutChlCfgForm::Walls walls;
    walls.hasGroups = hasGroups;
    walls.valid = valid;
    walls.rows = rows;
    walls.columns = columns;
    walls.showScreenIds = showScreenIds;
    return vx::editOutputChannels(walls, parent, snapshotHooks());
}

bool SettingsControllerDialogs::editInputProperties(int signalType, int channel, int subChannel,
                                                    int vgaCardKind, bool readFailuresAllowed,
                                                    QWidget* parent) {
    return editInputAdjust(getDeviceMagr(), signalType, channel, subChannel, vgaCardKind,
                           readFailuresAllowed, parent);
}

bool SettingsControllerDialogs::hasInputProperties(int signalType, int subChannel) const {
    return hasInputAdjust(signalType, subChannel);
}

bool SettingsControllerDialogs::editNetBackground(std::optional<NetBackgroundRecord>& record,
                                                  QWidget* parent) {
    // Without a record the dialog still opens, with no values to edit.
    std::optional<NetBackgroundValues> values;
    if (record)
        values = netBackgroundFromRecord(*record);
    // The dialog call stands first so that it runs even without a record; the result is then false
    // and record stays as it was. Cancelling also leaves it unchanged.
    if (!vx::editNetBackground(values, parent) || !record || !values)
        return false;
    // The old record goes in beside the edited values, and the result replaces it only after the
    // conversion is done.
    record = netBackgroundToRecord(*values, *record);
    return true;
}

bool SettingsControllerDialogs::editPreviewSettings(QList<PreviewRecord>& cards, bool streamMode,
                                                    PreviewShowChoices& choices,
                                                    bool withoutController, QWidget* parent) {
    // The form edits this copy, so a cancelled dialog leaves choices as they were. The cards are
    // passed by reference and have no such copy. A field added to choices must be copied both here
    // and after the dialog; maxFps travels as refreshRate.
    PreviewDisplayValues v;
    v.refreshRate = choices.maxFps;
    v.bandwidth = choices.bandwidth;
    v.hintAlpha = choices.hintAlpha;
    v.hintSize = choices.hintSize;
    v.showInScreen = choices.inScreen;
    v.showInInput = choices.inInput;
    if (!vx::editPreviewSettings(cards, streamMode, 0, v, {}, withoutController, parent))
        return false;
    choices.maxFps = v.refreshRate;
    choices.bandwidth = v.bandwidth;
    choices.hintAlpha = v.hintAlpha;
    choices.hintSize = v.hintSize;
    choices.inScreen = v.showInScreen;
    choices.inInput = v.showInInput;
    return true;
}

bool SettingsWindowDialogs::editWindowProperty(WindowPropertyValues& v, QWidget* parent) {
    // The form edits a rectangle while the caller keeps position and size. These four numbers are
    // written back only after OK; the caption goes to the form directly.
    Rect rect = Rect::fromSize(v.x, v.y, v.width, v.height);
    if (!vx::editWindowProperty(v.caption, rect, parent))
        return false;
    v.x = rect.left;
    v.y = rect.top;
    v.width = rect.width();
    v.height = rect.height();
    return true;
}

int SettingsWindowDialogs::selectInputChannel(const QString& kindName,
                                              const QList<InputPortRow>& ports, QWidget* parent) {
    // The choices keep the order of ports, one for each row, and the dialog's result is returned
    // unchanged.
    QList<InputPortChoice> choices;
    for (const InputPortRow& p : ports)
        choices.append({p.caption, p.channel, p.subChannel});
    return vx::selectInputChannel(kindName, choices, parent);
}

bool SettingsWindowDialogs::editSourceCrop(SourceCropValues& values,
                                           std::optional<CropPreview> preview, QWidget* parent) {
    return vx::editSourceCrop(values, std::move(preview), parent);
}

void addSettingsDialogs(MainServices& services) {
    // Fills only empty places, so dialogs installed earlier are kept and a second call changes
    // nothing.
    if (!services.controllerDialogs)
        services.controllerDialogs = std::make_unique<SettingsControllerDialogs>();
    if (!services.windowDialogs)
        services.windowDialogs = std::make_unique<SettingsWindowDialogs>();
}

}  // namespace vx
