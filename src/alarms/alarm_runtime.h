#pragma once
// The alarm runtime: arms, disarms and clears the network alarm hosts through their plug-in,
// receives the hosts' callbacks on the plug-in's threads, queues each alarm for a pool of
// workers (up to 50) and runs the configured linkage of the entries it triggers: sound,
// picture, camera pop-up or input window, mail, plan, scene, camera window on the wall.
//
// Threads. Callbacks only post list rows and queue events. A worker decides which entries an
// event triggers and marks them under the runtime's one lock (test and set together, so two
// events never both start one entry), then runs each step that touches the window or a
// device on the runtime's (main) thread through a queued call it waits for; mail is sent on
// the worker itself. Replacing the configuration takes the same lock and keeps the alarm
// state of the entries that stay, so workers never read entries while they are replaced and
// the dialog never resets live alarms. The runtime is created and destroyed on the main
// thread; destruction disarms, stops taking callbacks and waits for the workers (which give
// up their waits at once).

#include "alarms/alarm_config.h"
#include "foundation/mail/send_mail.h"

#include <QMutex>
#include <QObject>
#include <QThreadPool>
#include <atomic>
#include <deque>
#include <functional>
#include <memory>

namespace vx {
class IxPluginsSrv;
class IxPlugin;
}  // namespace vx

namespace vx::alarms {

// The plug-in every alarm host is armed through, whatever its stored factory.
inline constexpr char16_t kAlarmHostPlugin[] = u"HKNetSDK";

// What linkage asks of the main window. Called on the runtime's thread only.
class AlarmLinkage {
public:
    virtual ~AlarmLinkage() = default;
    // Starts the sound (returns at once); false when it cannot be played.
    virtual bool playSound(const QString& file) = 0;
    // A silent picture of the camera at that address into the folder; the file, or empty.
    virtual QString capturePicture(const QString& cameraIp, const QString& folder, int mode) = 0;
    // The display name of the first catalogue camera with that address (empty: none).
    virtual QString cameraName(const QString& cameraIp) = 0;
    // Queues the camera in the alarm video pop-up and plays it.
    virtual void popupCamera(const IpcItem& camera) = 0;
    // The controller input with that key exists.
    virtual bool hasInput(const QString& inputKey) = 0;
    // Shows the input on a screen (1-based) of the current wall.
    virtual bool showInputOnScreen(const QString& inputKey, int screenId) = 0;
    enum class PlanCall { Taken, NotFound, NotTaken };
    // Runs the plan of that Guid through the plan runner.
    virtual PlanCall callPlan(const QString& guid, QString* why) = 0;
    // Recalls a controller scene (1..255) of a wall group without preview.
    virtual bool recallScene(int sceneId, int group) = 0;
    // -1: no catalogue camera with that address and channel; else whether it was shown.
    virtual int showCameraOnScreen(const QString& cameraIp, int channel, int screenId) = 0;
};

class AlarmRuntime : public QObject {
    Q_OBJECT
public:
    // `plugins` null: no plug-in host (nothing can be armed; said so when asked).
    AlarmRuntime(IxPluginsSrv* plugins, AlarmLinkage& linkage, QObject* parent = nullptr);
    ~AlarmRuntime() override;

    // --- Configuration ----------------------------------------------------------------------
    AlarmConfig config() const;
    // Replaces the configuration; entries that stay (same host name and input) keep their
    // alarm state. In-flight requests of the previous configuration stop at their next entry.
    void setConfig(const AlarmConfig& config);
    // The alarm state of entry `index` (0 idle).
    int alarmState(int index) const;

    // --- Plug-in operations -----------------------------------------------------------------
    IxPluginsSrv* plugins() const { return plugins_; }
    struct LoginResult {
        bool ok = false;
        int inputs = 0;
        int outputs = 0;
        QString error;  // why it failed
    };
    // Logs a host in through the plug-in (the dialog's add and edit).
    LoginResult loginPluginDevice(const QString& host, const QString& userName,
                                  const QString& password, int port,
                                  const QString& pluginName = QString::fromUtf16(kAlarmHostPlugin));

    bool armed() const { return armed_; }
    // "布防": logs in and arms every configured host. Armed only when at least one host was
    // armed. A missing plug-in or plug-in host is logged.
    void arm();
    // "撤防": disarms every host object; armed is cleared.
    void disarm();
    // "消警": clears every host's alarms; armed is cleared.
    void clearAlarms();

    // --- Events -------------------------------------------------------------------------------
    // Queues an event for the pool (any thread). Returns false when a waiting event is its
    // duplicate or the queue is full.
    bool queueEvent(const AlarmEvent& event);
    // The plug-in callbacks' work, callable from any thread.
    void onFault(const QString& host, int code, const QString& message);
    void onSwitch(const QString& host, int alarmType, int input, const QString& message);
    void onCid(const QString& host, int alarmType, int input, const QString& message);

    // Waits (bounded) until the queue is empty and no worker runs; tests and shutdown.
    bool waitIdle(int timeoutMs);
    int pendingEvents() const;
    // Events refused because the queue was full, since start.
    int droppedEvents() const { return dropped_; }
    static constexpr int kMaxWaitingEvents = 10000;
    static constexpr int kMaxWorkers = 50;

    // Mail goes through this function (tests: an SMTP fake on loopback is enough).
    void setMailSender(std::function<int(const MailRequest&, QString* error)> send) {
        sendMail_ = std::move(send);
    }

Q_SIGNALS:
    // One event's linkage is done (tests and the storm benchmark); raised on the runtime's
    // thread.
    void requestFinished(const vx::alarms::AlarmEvent& event, int entriesRun);
    void armedChanged(bool armed);

private:
    void processNext();
    void process(const AlarmEvent& event);
    // Runs `fn` on the runtime's thread and waits; false when the runtime stops first.
    bool onMain(const std::function<void()>& fn);
    enum class StepEnd { Go, Stop, Abort };
    StepEnd runLinkage(const AlarmEvent& event, const AlarmCfgItem& entry, const AlarmConfig& params);
    void log(const QString& source, const QString& category, const QString& text);
    void logLinkage(const QString& text);
    IxPlugin* alarmPlugin(bool logMissing);

    IxPluginsSrv* plugins_;
    AlarmLinkage& linkage_;
    std::function<int(const MailRequest&, QString*)> sendMail_;

    mutable QMutex mutex_;  // config_, generation_, waiting_
    AlarmConfig config_;
    quint64 generation_ = 0;
    std::deque<AlarmEvent> waiting_;
    std::atomic<int> running_{0};
    std::atomic<int> dropped_{0};
    std::atomic<bool> stopping_{false};
    bool armed_ = false;

    QObject* mainContext_;  // queued steps run in its thread; gone with the runtime
    QThreadPool pool_;
};

}  // namespace vx::alarms

Q_DECLARE_METATYPE(vx::alarms::AlarmEvent)
