#pragma once
// Alarm linkage in the main window (editions with local playback): the alarm configuration
// and its database, the alarm runtime with its workers, the video pop-up, and the ribbon
// actions "布防", "撤防", "消警" and "报警联动". The linkage steps reach the window through
// the parts attach() hands over (scene recall, plan runner, wall operations, catalogue).

#include "alarms/alarm_config.h"
#include "main/services/alarm_services.h"

#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace vx {

class IxPluginsSrv;
class MainWindow;
class MainScenes;
class MZVideoWindow;
class PlanService;
class WallOperations;
class CatalogueSources;
struct MainServices;

namespace alarms {
class AlarmDatabase;
class AlarmRuntime;
class AlarmVideoPopup;
class CameraCapture;
class SoundPlayer;
}  // namespace alarms

class MainAlarms final : public QObject, public AlarmConfigService {
    Q_OBJECT
public:
    // `plugins` null: the console has no plug-in host.
    explicit MainAlarms(IxPluginsSrv* plugins);
    ~MainAlarms() override;

    bool available() const override { return true; }
    bool loadConfig() override;
    void applyConfig() override;

    // The window's parts; the actions work from here on.
    struct Parts {
        MainWindow* window = nullptr;
        MainScenes* scenes = nullptr;
        PlanService* plans = nullptr;
        WallOperations* wallOps = nullptr;
        CatalogueSources* catalogue = nullptr;
        MZVideoWindow* videoWindow = nullptr;  // the local video window
        // After the configuration changed: the ribbon's alarm actions follow.
        std::function<void()> refreshActions;
    };
    void attach(const Parts& parts);

    // Before the window's parts go: disarms, ends the workers and the pop-up; the actions
    // do nothing afterwards.
    void shutdown();

    alarms::AlarmRuntime& runtime() { return *runtime_; }
    alarms::AlarmDatabase& database() { return *db_; }
    alarms::AlarmVideoPopup* popup() const;
    bool hasHosts() const;

    // The actions.
    void arm();
    void disarm();
    void clearAlarms();
    void configure();

    // Replaces the configuration dialog (tests); it edits the configuration it is given and
    // returns true on OK.
    using ConfigDialog = std::function<bool(alarms::AlarmConfig& config, QWidget* parent)>;
    void setConfigDialog(ConfigDialog open) { openDialog_ = std::move(open); }

    // The local video window's split for a stored SplitStyle (1, 4 ... 49); other values none.
    static std::optional<int> paneStyleIndex(int splitStyle);

private:
    class Linkage;
    void report(const QString& text);

    IxPluginsSrv* plugins_;
    Parts parts_;
    std::unique_ptr<Linkage> linkage_;
    std::unique_ptr<alarms::AlarmDatabase> db_;
    std::unique_ptr<alarms::CameraCapture> capture_;  // the linkage's pictures
    std::unique_ptr<alarms::AlarmRuntime> runtime_;
    std::unique_ptr<alarms::SoundPlayer> sound_;
    std::unique_ptr<alarms::AlarmVideoPopup> popup_;
    ConfigDialog openDialog_;
};

// Installs the alarm service when the edition has local playback; returns it (null else).
MainAlarms* addAlarmService(MainServices& services, IxPluginsSrv* plugins);

}  // namespace vx
