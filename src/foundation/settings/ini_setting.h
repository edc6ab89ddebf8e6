#pragma once
// The process-wide settings object: how the wall controller is reached and the built-in
// web server (Config/Setting.ini), and, per connected controller, how each matrix switcher
// and the joystick are linked, plus small-screen, bottom-monitor, wall-group and
// logical-size options (Setting.ini in the device folder). It also opens the output
// resolution files. Everything is read once when the object is loaded and written by
// save(); the files are scrambled settings files that write themselves shortly after a
// change.
//
// Matrix logins (user and password) stay in the scrambled per-device file as its format
// demands; they are never logged.

#include "foundation/settings/com_type.h"
#include "foundation/settings/link_settings.h"
#include "foundation/settings/resolution.h"

#include <QString>
#include <array>
#include <memory>

namespace vx {

class EncryptIniFile;

inline constexpr int kSettingGroupCount = 4;

// What the settings object holds, apart from its files: a copy taken before an operator's
// change puts everything back when the change cannot be stored (saveNowOrRestore).
struct IniSettingValues {
    // Console-wide.
    CtlSet ctlSet;
    bool webServerUse = true;
    int webServerPort = 80;

    // Per device, indexed by link kind.
    std::array<MatrixSet, kComTypeCount> matrixSet;
    MatrixSet& matrix(ComType kind) { return matrixSet[static_cast<size_t>(toIndex(kind))]; }
    const MatrixSet& matrix(ComType kind) const {
        return matrixSet[static_cast<size_t>(toIndex(kind))];
    }
    bool smallScrVisible = false;
    bool bottomMonitor = false;
    int bottomMonitorCount = 0;
    std::array<bool, kSettingGroupCount> useLogicScreenSize{};
    std::array<bool, kSettingGroupCount> hideSubGroup{};
    std::array<QString, kSettingGroupCount> groupName;
    std::array<int, kSettingGroupCount> fullWidth{};
    std::array<int, kSettingGroupCount> fullHeight{};
    std::array<bool, kSettingGroupCount> fullMode{true, true, true, true};

    // Wall options.
    bool supportGroup = false;
    std::array<bool, kSettingGroupCount> groupValid{true, false, false, false};
    std::array<quint8, kSettingGroupCount> scrLine{2, 2, 2, 2};
    std::array<quint8, kSettingGroupCount> scrColumn{2, 2, 2, 2};
    std::array<quint8, kSettingGroupCount> scrSubLine{2, 2, 2, 2};
    std::array<quint8, kSettingGroupCount> scrSubColumn{2, 2, 2, 2};
    std::array<int, kSettingGroupCount> scrWidth{1024, 1024, 1024, 1024};
    std::array<int, kSettingGroupCount> scrHeight{768, 768, 768, 768};
    std::array<int, kSettingGroupCount> scrEdgeX{};
    std::array<int, kSettingGroupCount> scrEdgeY{};
    quint8 scrRotate = 0;  // one value for all groups, kept in section Option3
};

class IniSetting : public IniSettingValues {
public:
    static constexpr int kGroupCount = kSettingGroupCount;

    // Creates Config/ when missing and opens Config/Setting.ini and the resolution files.
    IniSetting();
    ~IniSetting();
    IniSetting(const IniSetting&) = delete;
    IniSetting& operator=(const IniSetting&) = delete;

    // Reads the console-wide settings, opens the device folder's Setting.ini and reads the
    // entries of the matrix kinds 1..11 and the joystick, then the per-device options.
    bool load();
    // Writes everything load() reads.
    bool save();
    // save(), then writes both files now (each that holds something not written yet): false
    // when one could not be written (its path in `failedFile`). A file not written holds its
    // previous values in memory again (no later write stores what was not stored); the
    // caller puts its members back and save()s (saveNowOrRestore does both).
    bool saveNow(QString* failedFile = nullptr);
    // saveNow() for an operator's change made since `before` was copied: when a file cannot be
    // written, every value goes back to `before` (nothing of the change stays to be written
    // by a later save) and false tells the caller to say so where the change was made, whose
    // fields still show it for the next try.
    bool saveNowOrRestore(const IniSettingValues& before, QString* failedFile = nullptr);
    // Opens the current device folder's Setting.ini again.
    void openDeviceSettings();

    // True when a matrix of kinds 1..10 is valid, or with includeAudio the audio matrix.
    bool hasValidMatrix(bool includeAudio) const;

    // The wall options, read from and written to a settings file given by the caller.
    void readWallOptions(const EncryptIniFile& file);
    void writeWallOptions(EncryptIniFile& file) const;

    // "" for 0, else the decimal number.
    static QString indexSuffix(int index);

    ResolutionFiles& resolutions() { return *resolutions_; }
    // Config/Setting.ini itself, for the sections other features keep there.
    EncryptIniFile& settingFile() { return *setting_; }

private:
    void readMatrixSet(ComType kind);
    void writeMatrixSet(ComType kind);
    MatrixSet defaultMatrixSet(ComType kind) const;

    std::unique_ptr<EncryptIniFile> setting_;        // Config/Setting.ini
    std::unique_ptr<EncryptIniFile> deviceSetting_;  // <device folder>/Setting.ini
    std::unique_ptr<ResolutionFiles> resolutions_;
};

// The process-wide instance, created and loaded on first use.
IniSetting& getIniSetting();
// Frees the instance (when the current device changes), so the next getIniSetting() reads
// the new device folder's files.
void freeIniSetting();

}  // namespace vx
