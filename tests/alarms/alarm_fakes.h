/*
 * Stands in for the plug-in layer and the linkage, so that alarm code can run without devices.
 * Code under test finds the plug-in in FakePluginList by name or index and gets hosts and players
 * from it, while the test reads and sets the same objects through their public fields. A host
 * keeps the callbacks given to it at setup, and its fire methods send alarms back through them.
 * RecordingLinkage notes a device step first and then answers it in the way `answers` selects. Its
 * mutex guards the step and thread lists only, so results and modes have to be set before the
 * steps that use them.
 */
#pragma once
// In-process fakes for the alarm tests: a plug-in list with one alarm-host plug-in whose
// hosts record what the console asked, and a linkage that records every step.

#include "alarms/alarm_runtime.h"
#include "foundation/plugins/plugin_interfaces.h"

#include <QCoreApplication>
#include <QMutex>
#include <QStringList>
#include <QThread>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vx::alarms::test {

// Mail settings that send to the test's SMTP peer on 127.0.0.1:2525, pictures kept in `folder`.
inline void mailToTestPeer(AlarmConfig& config, const QString& folder) {
    // Only the mail and picture fields are set; hosts, entries and the other settings in `config`
    // keep their values.
    config.localSavePath = folder;
    config.smtp = QStringLiteral("127.0.0.1");
    config.port = 2525;
    config.userName = QStringLiteral("u");
    config.password = QStringLiteral("p");
    config.setRecipientsText(QStringLiteral("a@x.org"));
    config.sFrom = QStringLiteral("c@x.org");
}

// Reference counting does nothing here: addRef and release return 1 and free nothing. A host made
// by the plug-in lives as long as FakeAlarmPlugin::hosts holds it.
class FakeAlarmHost final : public IxAlarmHost {
public:
    std::int32_t addRef() override { return 1; }
    std::int32_t release() override { return 1; }
    void* queryInterface(const char*) override { return nullptr; }
    // The pointer leads into `ip` and is good until the next setIP.
    const char16_t* getIP() override { return ip.c_str(); }
    void setIP(const char16_t* a) override { ip = a; }
    void setPort(const char16_t* p) override { port = p; }
    void setUserName(const char16_t* u) override { user = u; }
    void setPassword(const char16_t* p) override { password = p; }
    // The one session number clearAlarm accepts.
    std::int32_t getSession() override { return 7; }
    // The count and the thread are noted before onLogin runs, so the attempt is already recorded
    // when the hook is entered.
    std::int32_t login() override {
        ++logins;
        loginThreads.push_back(QThread::currentThread());
        if (onLogin)
            onLogin();
        // A result of 0 or more passes through only when a password was set: loginResult 1 with an
        // empty password gives -1, and loginResult -5 gives -1 with any password.
        return loginResult >= 0 && !password.empty() ? loginResult : -1;
    }
    // The callbacks are kept whatever setupResult says, so a test can still fire alarms after a
    // setup that reported failure.
    std::int32_t setupAlarm(const AlarmCallbacks& c) override {
        callbacks = c;
        ++setups;
        return setupResult;
    }
    bool closeAlarm() override {
        ++closes;
        // With the callbacks emptied, the fire methods do nothing until the next setupAlarm.
        callbacks = {};
        return true;
    }
    bool clearAlarm(std::int32_t session, std::int32_t zone) override {
        // Noted before the session is checked, so a call with a wrong session changes clearedZone
        // too.
        clearedZone = zone;
        return session == 7;
    }
    std::int32_t getAlarmInCount() override { return 8; }

    // Fires a callback as the SDK would.
    void fireSwitch(int type, int input, const std::u16string& message = u"switch") {
        // The callback runs on the caller's thread and ends before fireSwitch returns. Its texts
        // point into `ip` and `message`, and a default message is gone after the calling
        // statement, so a receiver that keeps them must copy.
        if (callbacks.switchAlarm)
            callbacks.switchAlarm(callbacks.context, ip.c_str(), type, input, message.c_str());
    }
    void fireCid(int type, int input, const std::u16string& message = u"cid") {
        if (callbacks.cidAlarm)
            callbacks.cidAlarm(callbacks.context, ip.c_str(), type, input, message.c_str());
    }
    void fireFault(int code, const std::u16string& message = u"fault") {
        if (callbacks.fault)
            callbacks.fault(callbacks.context, ip.c_str(), code, message.c_str());
    }

    std::u16string ip, port, user, password;
    // For hosts made by FakeAlarmPlugin, loginResult is overwritten with the plug-in's
    // nextLoginResult right after construction.
    int loginResult = 1, setupResult = 0;
    int logins = 0, setups = 0, closes = 0, clearedZone = 0;
    AlarmCallbacks callbacks;
    // A slow host: runs in the log-in, on the thread that logs in.
    std::function<void()> onLogin;
    // One entry per log-in in call order, so its size matches `logins`.
    std::vector<QThread*> loginThreads;
};

// A camera player that records logins and plays.
class FakePlayer final : public IxDevice {
public:
    std::int32_t addRef() override { return 1; }
    std::int32_t release() override { return 1; }
    void* queryInterface(const char*) override { return nullptr; }
    std::int32_t ptzUp(std::int32_t, std::int32_t) override { return 0; }
    std::int32_t ptzDown(std::int32_t, std::int32_t) override { return 0; }
    std::int32_t ptzLeft(std::int32_t, std::int32_t) override { return 0; }
    std::int32_t ptzRight(std::int32_t, std::int32_t) override { return 0; }
    std::int32_t ptzUpLeft(std::int32_t, std::int32_t) override { return 0; }
    std::int32_t ptzDownLeft(std::int32_t, std::int32_t) override { return 0; }
    std::int32_t ptzUpRight(std::int32_t, std::int32_t) override { return 0; }
    std::int32_t ptzDownRight(std::int32_t, std::int32_t) override { return 0; }
    std::int32_t ptzStop() override { return 0; }
    std::int32_t zoomIn(std::int32_t, std::int32_t) override { return 0; }
    std::int32_t zoomOut(std::int32_t, std::int32_t) override { return 0; }
    std::int32_t focusFar(std::int32_t, std::int32_t) override { return 0; }
    std::int32_t focusNear(std::int32_t, std::int32_t) override { return 0; }
    std::int32_t irisOpen(std::int32_t, std::int32_t) override { return 0; }
    std::int32_t irisClose(std::int32_t, std::int32_t) override { return 0; }
    std::int32_t stopLens(std::int32_t) override { return 0; }
    std::int32_t getMinSpeed() override { return 1; }
    std::int32_t getMaxSpeed() override { return 7; }
    const char16_t* getIP() override { return ip.c_str(); }
    void setIP(const char16_t* a) override { ip = a; }
    const char16_t* getPort() override { return port.c_str(); }
    void setPort(const char16_t* p) override { port = p; }
    void setUserName(const char16_t*) override {}
    void setPassword(const char16_t* p) override { password = p; }
    std::int32_t getChannel() override { return channel; }
    void setChannel(std::int32_t c) override { channel = c; }
    std::int32_t getLoginHandle() override { return handle; }
    void setLoginHandle(std::int32_t h) override { handle = h; }
    std::uintptr_t getPlayWindow() override { return window; }
    void setPlayWindow(std::uintptr_t w) override { window = w; }
    // Counts in the plug-in's total rather than in the player, so the number outlives a removed
    // player. The handle is not stored here; that takes a setLoginHandle call.
    std::int32_t login() override {
        ++(*logins);
        return password.empty() ? -1 : 5;
    }
    std::int32_t startPlay() override { return playing = true, 0; }
    std::int32_t stopPlay() override { return playing = false, 0; }
    std::int32_t checkPTZ() override { return 0; }
    void setCaptureMode(std::int32_t m) override { captureMode = m; }
    // No picture file is written. With onCapture set, its result is returned and `captured` stays
    // as it was; otherwise the path is noted and the capture succeeds.
    bool capture(const char16_t* file) override {
        if (onCapture)
            return onCapture(file);
        return captured = file, true;
    }

    std::u16string ip, port, password, captured;
    // The -1 values last until the matching setter is called, so a test can tell "not set" from 0.
    int channel = 0, handle = -1, captureMode = -1;
    std::uintptr_t window = 0;
    bool playing = false;
    // Set by createPlayer and used by login without a null check, so a player built directly by a
    // test needs it set first.
    int* logins = nullptr;
    // Replaces the picture (a slow plug-in); called on the thread that asks for it.
    std::function<bool(const char16_t* file)> onCapture;
};

// Owns the hosts and players and hands out raw pointers. When a vector grows only the unique_ptrs
// move, so earlier pointers stay good; a player's pointer ends with removePlayer or deletePlayer.
class FakeAlarmPlugin final : public IxPlugin {
public:
    std::int32_t addRef() override { return 1; }
    std::int32_t release() override { return 1; }
    void* queryInterface(const char*) override { return nullptr; }
    bool initialize() override { return initialized = true; }
    const char16_t* getName() override { return name.c_str(); }
    IxDevice* createPlayer() override {
        players.push_back(std::make_unique<FakePlayer>());
        players.back()->logins = &playerLogins;
        return players.back().get();
    }
    void removePlayer(IxDevice* p) override {
        // A pointer that is not in the list matches nothing and changes nothing.
        std::erase_if(players, [p](const auto& x) { return x.get() == p; });
    }
    // The index must be in range. Later players move down: after deletePlayer(0) the former player
    // 1 is player 0.
    void deletePlayer(std::int32_t i) override { players.erase(players.begin() + i); }
    std::int32_t playerCount() override { return std::int32_t(players.size()); }
    IxDevice* getPlayer(std::int32_t i) override { return players[std::size_t(i)].get(); }
    // The first playing one in order of creation, or null when none plays.
    FakePlayer* playing() const {
        for (const auto& p : players) {
            if (p->playing)
                return p.get();
        }
        return nullptr;
    }
    bool isInitialized() override { return initialized; }
    IxAlarmHost* createAlarmHost() override {
        hosts.push_back(std::make_unique<FakeAlarmHost>());
        // Copied once, so changing nextLoginResult later affects new hosts only; an existing host
        // is changed through its own loginResult.
        hosts.back()->loginResult = nextLoginResult;
        return hosts.back().get();
    }
    std::int32_t alarmHostCount() override { return std::int32_t(hosts.size()); }
    IxAlarmHost* getAlarmHost(std::int32_t i) override { return hosts[std::size_t(i)].get(); }

    std::u16string name = u"HKNetSDK";
    bool initialized = false;
    int nextLoginResult = 1;
    std::vector<std::unique_ptr<FakeAlarmHost>> hosts;
    std::vector<std::unique_ptr<FakePlayer>> players;
    int playerLogins = 0;
};

// With `present` false the list looks empty: count is 0 and both lookups give null, while the test
// can still reach `plugin` and what it owns.
class FakePluginList final : public IxPluginsSrv {
public:
    std::int32_t addRef() override { return 1; }
    std::int32_t release() override { return 1; }
    void* queryInterface(const char*) override { return nullptr; }
    std::int32_t addPlugin(IxPlugin*, void*) override { return -1; }
    std::int32_t removePlugin(const char16_t*) override { return 0; }
    std::int32_t releasePlugin(std::int32_t) override { return 0; }
    IxPlugin* findPlugin(const char16_t* n) override {
        // The null check has to come before the string is built from `n`. The name must match
        // exactly, including case.
        return present && n && std::u16string(n) == plugin.name ? &plugin : nullptr;
    }
    IxPlugin* getPlugin(std::int32_t i) override { return present && i == 0 ? &plugin : nullptr; }
    std::int32_t count() override { return present ? 1 : 0; }

    bool present = true;
    FakeAlarmPlugin plugin;
};

// Records the linkage steps in order ("sound", "scene 0/9", "plan {G}" ...), each with the
// thread it ran on.
class RecordingLinkage final : public AlarmLinkage {
public:
    bool playSound(const QString& f) override { return add(QStringLiteral("sound ") + f), true; }
    // No file is made; only a path is answered. Folder "/tmp/p" gives "/tmp/p/shot.jpg", and
    // pictureTaken false gives a null string.
    void capturePicture(const QString& ip, const QString& folder, int,
                        std::function<void(QString)> done) override {
        add(QStringLiteral("picture ") + ip);
        // A QString of its own: the sum alone would keep a reference to `folder`.
        const QString file = pictureTaken ? folder + QStringLiteral("/shot.jpg") : QString();
        // Both are captured by value because the answer may run after this call has returned.
        answer([done, file] { done(file); });
    }
    QString cameraName(const QString& ip) override { return QStringLiteral("Cam ") + ip; }
    void popupCamera(const IpcItem& c) override {
        add(QStringLiteral("popup ") + c.ipcName + u' ' + c.host);
    }
    // A query, not a step: it is not recorded, and only this one key is known.
    bool hasInput(const QString& key) override { return key == QLatin1String("InCard_1.0"); }
    bool showInputOnScreen(const QString& key, int screen) override {
        return add(QStringLiteral("input %1 on %2").arg(key).arg(screen)), true;
    }
    PlanCall callPlan(const QString& guid, QString* why) override {
        add(QStringLiteral("plan ") + guid);
        // `why` is written only for NotTaken and must then point to a string.
        if (planResult == PlanCall::NotTaken)
            *why = QStringLiteral("busy");
        return planResult;
    }
    void recallScene(int scene, int group, std::function<void(SceneRecall)> done) override {
        add(QStringLiteral("scene %1/%2").arg(group).arg(scene));
        // sceneUnanswered wins over sceneResult. The outcome is fixed now, so changing the fields
        // later does not alter a held or queued answer.
        const SceneRecall r = sceneUnanswered ? SceneRecall::NoAnswer
                              : sceneResult   ? SceneRecall::Recalled
                                              : SceneRecall::NotRecalled;
        answer([done, r] { done(r); });
    }
    void showCameraOnScreen(const QString& ip, int channel, int screen,
                            std::function<void(int)> done) override {
        add(QStringLiteral("camera %1/%2 on %3").arg(ip).arg(channel).arg(screen));
        answer([done, shown = cameraResult] { done(shown); });
    }

    QStringList steps() const {
        QMutexLocker lock(&mutex);
        return steps_;
    }
    // Also true when no step was recorded, so a test should check steps() as well.
    bool allOnThread(QThread* t) const {
        QMutexLocker lock(&mutex);
        for (QThread* s : threads_) {
            if (s != t)
                return false;
        }
        return true;
    }

    // Adds a line that is no step (a marker a test posts between steps).
    void mark(const QString& s) {
        // Adds no thread and does not call onStep, so markers do not affect allOnThread.
        QMutexLocker lock(&mutex);
        steps_ << s;
    }

    PlanCall planResult = PlanCall::Taken;
    bool pictureTaken = true;  // false: no player shows the camera, so no picture comes back
    bool sceneResult = true;
    bool sceneUnanswered = false;  // the controller did not answer the recall
    int cameraResult = 1;
    // How the device steps (picture, scene, camera) answer: in a later turn of the event loop (as a
    // device does), at once (nothing was sent), or when the test calls release().
    enum class Answer { Later, AtOnce, Held };
    Answer answers = Answer::Later;
    // The held list is used without the mutex, so held steps, this count and release() belong on
    // one thread.
    int heldAnswers() const { return int(held_.size()); }
    void release() {
        // Moved out first because an answer may start another step that is held as well. Pushing
        // into the vector being walked would break the loop; such new answers wait for the next
        // release().
        auto held = std::move(held_);
        held_.clear();
        for (auto& f : held)
            f();
    }
    // Called after each step is recorded, on the step's thread.
    std::function<void(const QString& step)> onStep;

private:
    // The inner block drops the lock before onStep runs. The mutex is not recursive, so a hook
    // that calls steps() or mark() would otherwise deadlock.
    void add(const QString& s) {
        {
            QMutexLocker lock(&mutex);
            steps_ << s;
            threads_.push_back(QThread::currentThread());
        }
        if (onStep)
            onStep(s);
    }
    void answer(std::function<void()> f) {
        switch (answers) {
            case Answer::AtOnce:
                // `done` runs inside the step's own call, before that call returns to the code
                // under test.
                f();
                break;
            case Answer::Later:
                // Queued to the application object, so the answer runs on that object's thread
                // even if the step came from a worker. It needs a QCoreApplication and an event
                // loop that turns.
                QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(f),
                                          Qt::QueuedConnection);
                break;
            case Answer::Held:
                held_.push_back(std::move(f));
                break;
        }
    }
    mutable QMutex mutex;
    std::vector<std::function<void()>> held_;
    QStringList steps_;
    std::vector<QThread*> threads_;
};

}  // namespace vx::alarms::test
