#pragma once
// The alarm runtime: arms, disarms and clears the network alarm hosts through their plug-in,
// receives the hosts' callbacks on the plug-in's threads and runs the configured linkage of
// the entries an alarm triggers: sound, picture, camera pop-up or input window, mail, plan,
// scene, camera window on the wall.
//
// Threads. A callback settles its event at once under the runtime's one lock: a clearing
// ends the alarm states it names; a trigger becomes a run of the entries it starts (those
// idle and not already held by a run), and a trigger for an entry whose run is queued or
// running is merged into that run and counted. So the backlog holds at most one run per
// entry, however many triggers arrive. Runs go through the linkage on the runtime's (main)
// thread in slices: each slice is one step of one entry and returns to the event loop, and
// the steps of one entry keep their order (sound, picture, pop-up or input, mail, plan,
// scene, camera). Mail is sent on a worker while the run waits aside and other runs go on.
// The picture, scene and camera steps ask devices: the runtime asks and returns to the event loop,
// and no step of any run goes on until the answer came (the device sees the steps' frames
// in the order they always had); triggers meanwhile are settled and merged as ever.
// A finished run whose entries took merged triggers says how many in the alarm list.
// Replacing the configuration takes the same lock; runs of the previous configuration stop
// at their next step. The runtime is created and destroyed on the main thread; destruction
// disarms, stops taking callbacks and drops the runs.

#include "alarms/alarm_config.h"
#include "foundation/mail/send_mail.h"

#include <QMutex>
#include <QObject>
#include <QThreadPool>
#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

namespace vx {
class IxPluginsSrv;
class IxPlugin;
class IxAlarmHost;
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
    // A silent picture of the camera at that address into the folder, written by the
    // camera's plug-in on a worker: returns at once and calls `done(file)` (empty: none)
    // later on the runtime's thread (or at once when no camera can give one), exactly once;
    // the linkage goes on when it was called.
    virtual void capturePicture(const QString& cameraIp, const QString& folder, int mode,
                                std::function<void(QString file)> done) = 0;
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
    // The steps below reach devices: they return at once and call `done` later on the
    // runtime's thread (or at once when nothing is sent), exactly once; the linkage goes on
    // when it was called.
    // Recalls a controller scene (1..255) of a wall group without preview; `done` says whether
    // the wall shows it, or whether the controller did not answer (it may still take effect).
    enum class SceneRecall { Recalled, NotRecalled, NoAnswer };
    virtual void recallScene(int sceneId, int group, std::function<void(SceneRecall)> done) = 0;
    // Shows the catalogue camera with that address and channel on a screen of the wall;
    // `done(-1)`: no such camera, else `done(1)` when it was shown and `done(0)` when not.
    virtual void showCameraOnScreen(const QString& cameraIp, int channel, int screenId,
                                    std::function<void(int)> done) = 0;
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
    // alarm state. Runs of the previous configuration stop at their next step.
    void setConfig(const AlarmConfig& config);
    // Replaces the configuration with one read from the database: every entry starts idle
    // (the alarm states are not stored), as when the configuration dialog opens.
    void reloadConfig(const AlarmConfig& stored);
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
    // Logs a host in through the plug-in, in the call (the plug-in worker; tests).
    LoginResult loginPluginDevice(const QString& host, const QString& userName,
                                  const QString& password, int port,
                                  const QString& pluginName = QString::fromUtf16(kAlarmHostPlugin));
    // The same on the plug-in worker (the dialog's add and edit): `done` runs later on the
    // runtime's thread, after the calls asked before it; nothing runs when the runtime ended.
    void loginPluginDeviceLater(const HostInfo& host, std::function<void(const LoginResult&)> done,
                                const QString& pluginName = QString::fromUtf16(kAlarmHostPlugin));

    // The hosts' plug-in calls (log-in, arming, disarming, clearing) run on the runtime's
    // plug-in worker, one after another in the order asked, never on the window's thread;
    // their outcome comes back on the runtime's thread.
    bool armed() const { return armed_; }
    // An arm is on the plug-in worker.
    bool arming() const { return arming_; }
    // "布防": logs in and arms every configured host on the plug-in worker; armed() and
    // armedChanged follow once that is done (armed only when at least one host was armed,
    // and only when no disarm or clearing was asked meanwhile). A missing plug-in or plug-in
    // host is logged. An arm asked while armed or arming is refused with its log line.
    void arm();
    // "撤防": disarms every host object; armed is cleared at once.
    void disarm();
    // "消警": clears every host's alarms and ends the alarm state of every entry (the next
    // alarm of an input runs its linkage again); armed is cleared at once.
    void clearAlarms();
    // Plug-in calls asked and not yet told back.
    int pendingHostCalls() const { return hostCalls_; }

    // --- Events -------------------------------------------------------------------------------
    // Settles an event (any thread): a clearing ends alarm states, a trigger queues a run of
    // the entries it starts or is merged into the runs that hold them. True when it queued a
    // run.
    bool queueEvent(const AlarmEvent& event);
    // The plug-in callbacks' work, callable from any thread.
    void onFault(const QString& host, int code, const QString& message);
    void onSwitch(const QString& host, int alarmType, int input, const QString& message);
    void onCid(const QString& host, int alarmType, int input, const QString& message);

    // Runs queued, running or waiting for their mail.
    int pendingEvents() const;
    // Runs queued or running: at most one per entry of the configuration.
    int queuedRuns() const;
    // Triggers merged into a queued or running run, since start.
    int mergedTriggers() const { return merged_; }
    // Events refused because the runtime was ending.
    int droppedEvents() const { return dropped_; }
    static constexpr int kMaxMailWorkers = 8;

    // Mail goes through this function (tests: an SMTP fake on loopback is enough). It runs
    // on a worker thread.
    void setMailSender(std::function<int(const MailRequest&, QString* error)> send) {
        sendMail_ = std::move(send);
    }

Q_SIGNALS:
    // One event is settled (tests and the storm benchmark): a run when its linkage ended,
    // on the runtime's thread, with the entries it ran; any other event (a clearing, a
    // merged or ignored trigger, an unknown host) at once on the thread that reported it,
    // with 0.
    void requestFinished(const vx::alarms::AlarmEvent& event, int entriesRun);
    void armedChanged(bool armed);

private:
    struct Run;
    struct MailReturn;
    // Wait: the run went aside for its mail; Await: it waits for a device's answer.
    enum class StepEnd { Go, Stop, Wait, Await };
    void wakeLocked();
    void slice();
    // Runs the next step of `run`; false when the run has ended.
    bool advance(Run& run);
    StepEnd runStep(Run& run);
    // The step of the front run `run` waits for a device: the queue holds until the
    // completion returned gets its answer.
    std::function<void(int, QString)> awaitAnswer(Run& run, int step);
    // Ends a step that waited, with its answer.
    StepEnd answeredStep(Run& run);
    void finishEntry(Run& run, bool stop);
    void endRun(Run& run);
    void releaseLocked(Run& run, int index);
    // Clears the holds and takes the queued runs (they end: the configuration changed).
    std::vector<std::shared_ptr<Run>> resetHoldsLocked();
    void log(const QString& source, const QString& category, const QString& text);
    void logLinkage(const QString& text);
    IxPlugin* alarmPlugin(bool logMissing);
    // Runs `work` on the plug-in worker; what it returns runs later on the runtime's thread
    // (dropped when the runtime ended).
    void onHostWorker(std::function<std::function<void()>()> work);
    // The plug-in side of arm, disarm and clearAlarms (the plug-in worker, or the end).
    bool armHosts(const std::vector<HostInfo>& hosts);
    void disarmHosts();
    void clearHosts();
    // disarm and clearAlarms: `endHosts` on the plug-in worker; armed is cleared at once.
    void endHostsOnWorker(void (AlarmRuntime::*endHosts)());
    // Does `act` on every plug-in host, logging each host's outcome under `categoryKey`.
    void forEachHost(const char* categoryKey, const std::function<bool(IxAlarmHost*)>& act,
                     const char* doneKey, const char* failedKey);

    IxPluginsSrv* plugins_;
    AlarmLinkage& linkage_;
    std::function<int(const MailRequest&, QString*)> sendMail_;

    mutable QMutex mutex_;  // config_, generation_, holders_, ready_, waiting_, awaiting_,
                            // wakePosted_
    AlarmConfig config_;
    quint64 generation_ = 0;
    // Per entry of config_: the run that holds it (queued or running), or none.
    std::vector<std::shared_ptr<Run>> holders_;
    std::deque<std::shared_ptr<Run>> ready_;  // the front one is worked on
    int waiting_ = 0;                         // runs aside while their mail goes out
    bool awaiting_ = false;                   // the front run waits for a device's answer
    bool wakePosted_ = false;
    std::atomic<int> merged_{0};
    std::atomic<int> dropped_{0};
    std::atomic<bool> stopping_{false};
    bool armed_ = false;
    bool arming_ = false;          // an arm is on the plug-in worker
    quint64 hostOp_ = 0;           // arm, disarm and clear asked, counted
    int hostCalls_ = 0;
    std::atomic<bool> hostsArmed_{false};  // the plug-in worker armed hosts not disarmed since

    std::shared_ptr<MailReturn> mailReturn_;
    QObject* mainContext_;  // slices run in its thread; gone with the runtime
    QThreadPool pool_;      // mail
    QThreadPool hostPool_;  // the hosts' plug-in calls, one at a time
};

}  // namespace vx::alarms

Q_DECLARE_METATYPE(vx::alarms::AlarmEvent)
