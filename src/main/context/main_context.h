#pragma once
// The state the main window shares with its logic classes: the main configuration file
// Config/Config.ini, the current device folder's "Config.ini" (replaced on every controller
// connection), the four wall canvases (owned by the window's widgets), the busy counter,
// the offline/demo/walls-read flags, the current wall group, the window options, and the
// neighbouring services. No widgets here beyond the canvas pointers; logic classes take it
// by reference.

#include "main/context/main_options.h"
#include "main/context/operation_log_writer.h"
#include "main/services/main_services.h"

#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <array>
#include <memory>

namespace vx {

class ChannelList;
class EncryptIniFile;
class WndMgr;

class MainContext {
public:
    static constexpr int kGroupCount = 4;

    // Opens Config/Config.ini below the data root (automatic save on). Services that are
    // not given are "not available".
    explicit MainContext(MainServices services = {});
    ~MainContext();
    MainContext(const MainContext&) = delete;
    MainContext& operator=(const MainContext&) = delete;

    // --- Files ---------------------------------------------------------------------------
    EncryptIniFile& config() { return *config_; }
    const EncryptIniFile& config() const { return *config_; }
    // The device folder's "Config.ini"; null until openDeviceData().
    EncryptIniFile* deviceData() const { return deviceData_.get(); }
    // Frees the device-data file (writing it when changed) and opens "Config.ini" of the
    // current device folder (scrambled, automatic save on).
    EncryptIniFile& openDeviceData();
    void closeDeviceData();
    // Writes both files now when their content changed (before the process ends); the files
    // that could not be written. A write of either file that fails while the console runs
    // (a full disk) is told once, without a box, through the refused-file notes, until a
    // write of that file works again.
    QStringList flushFiles();

    // --- Wall canvases -------------------------------------------------------------------
    // The canvas of group 0..3; null outside the range or before the window made it.
    WndMgr* canvas(int group) const;
    void setCanvas(int group, WndMgr* canvas);
    int currentGroup() const { return currentGroup_; }
    void setCurrentGroup(int group);
    WndMgr* currentCanvas() const { return canvas(currentGroup_); }
    // Scene folder of group g: "Scene/" for group 0, "Scene<g>/" for 1..3, below the data
    // root.
    static QString sceneFolder(int group);

    // --- Input channels ------------------------------------------------------------------
    // The controller's input channels (rebuilt on every connection).
    ChannelList& channels() { return *channels_; }
    const ChannelList& channels() const { return *channels_; }

    // --- Busy counter --------------------------------------------------------------------
    // Timers and list refreshes skip their work while busy.
    void beginBusy() { ++busy_; }
    void endBusy();
    bool isBusy() const { return busy_ > 0; }
    int busyCount() const { return busy_; }

    // --- Flags ---------------------------------------------------------------------------
    bool offlineMode() const { return offlineMode_; }
    void setOfflineMode(bool value) { offlineMode_ = value; }
    bool demoChosen() const { return demoChosen_; }
    void setDemoChosen(bool value) { demoChosen_ = value; }
    bool wallsRead() const { return wallsRead_; }
    void setWallsRead(bool value) { wallsRead_ = value; }

    // --- Options, account, services, log -------------------------------------------------
    MainOptions& options() { return options_; }
    const MainOptions& options() const { return options_; }
    EncDecAccount& encDecAccount() { return encDecAccount_; }
    const EncDecAccount& encDecAccount() const { return encDecAccount_; }
    MainServices& services() { return services_; }
    // Frees the services (they write what they keep); "not available" ones take their place.
    void releaseServices();
    OperationLogWriter& operationLog() { return *opLog_; }
    // Replaces the operation-log writer (null: back to the debug-log writer).
    void setOperationLog(std::shared_ptr<OperationLogWriter> writer);

private:
    void watchWrites(EncryptIniFile& file);

    std::unique_ptr<EncryptIniFile> config_;
    std::unique_ptr<EncryptIniFile> deviceData_;
    std::array<QPointer<WndMgr>, kGroupCount> canvases_;
    std::unique_ptr<ChannelList> channels_;
    int currentGroup_ = 0;
    int busy_ = 0;
    bool offlineMode_ = false;
    bool demoChosen_ = false;
    bool wallsRead_ = false;
    MainOptions options_;
    // The files whose last write failed (told once).
    std::shared_ptr<QSet<QString>> failingWrites_ = std::make_shared<QSet<QString>>();
    EncDecAccount encDecAccount_;
    MainServices services_;
    std::shared_ptr<OperationLogWriter> opLog_;
};

}  // namespace vx
