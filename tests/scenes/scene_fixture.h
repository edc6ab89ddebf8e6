/*
 * Drives SceneOperations end to end against an emulated controller. SetUp starts the emulator,
 * hands the ports it got to the link settings, connects the device manager and builds the
 * operations last, as they are given the manager by reference. Recalls and stores report through a
 * completion, so the helpers start one and pump events until it has filled a shared result. A test
 * prepares the emulator's state and the host's canvases, runs an operation and then looks at both
 * sides and at what the host recorded. Teardown runs the other way round, so nothing outlives what
 * it uses.
 */
#pragma once
// Scene tests against a controller emulator on loopback: a device manager linked to it, a
// host whose four canvases, busy counter, log and answers the test sets, and the prompts
// recorded and answered from a script.

#include "controller_emulator/controller_emulator.h"
#include "controller_emulator/state_preset.h"
#include "foundation/device/device_magr.h"
#include "foundation/device/link_settings.h"
#include "foundation/ini/encrypt_ini_file.h"
#include "foundation/ui/prompt.h"
#include "foundation/users/user_mgr.h"
#include "scenes/scene_operations.h"
#include "testsupport/device_drain.h"
#include "testsupport/event_wait.h"
#include "testsupport/recording_prompts.h"
#include "testsupport/temp_data_root.h"
#include "wall/read_back_windows.h"
#include "wall/wnd_mgr.h"
#include "testsupport/loopback_links.h"
#include "testsupport/emulator_windows.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QHostAddress>
#include <deque>
#include <functional>
#include <memory>

namespace vx::test {

// Answers come from public fields that a test may change between two calls; notifications are kept
// in lists and counters for the test to read afterwards.
class FakeSceneHost : public SceneHost {
public:
    explicit FakeSceneHost(const QString& root)
        : users_(root + QStringLiteral("/Config/UserData.vdt"), {}) {
        // All four walls get the same 2 by 2 grid of 1920 by 1080, the values fp starts with, so
        // by default canvas and fingerprint agree.
        for (auto& c : canvases) {
            c = std::make_unique<WndMgr>();
            WallSetup s;
            s.rowCount = 2;
            s.colCount = 2;
            s.combWidth = 1920;
            s.combHeight = 1080;
            c->setupWall(s);
        }
    }

    // Ownership stays with the host. The group indexes the array without a check and must be 0 to
    // 3.
    WndMgr* canvas(int group) const override { return canvases[size_t(group)].get(); }
    int currentGroup() const override { return current; }
    bool isGroupValid(int group) const override { return group == 0 || group < validGroups; }
    // Without groups the device number is 0; with them it counts from 1, so group 2 gives 3.
    int deviceGroupNo(int group) const override { return groups ? group + 1 : 0; }
    bool isBusy() const override { return busy > 0; }
    void beginBusy() override { ++busy; }
    void endBusy() override { --busy; }
    int controllerGeneration() const override { return generation; }
    // Nothing is returned while format2Known is false. The answer passed to sceneFormat2Found is
    // kept, so the next call returns it, and format2Probes counts how often one was reported.
    std::optional<bool> sceneFormat2() const override {
        return format2Known ? std::optional<bool>(format2) : std::nullopt;
    }
    void sceneFormat2Found(bool found) override {
        format2 = found;
        format2Known = true;
        ++format2Probes;
    }
    std::optional<SignalType> channelSignalType(int channel) const override {
        if (channel >= 1 && channel <= 16)
            return SignalType::HDMI;
        return std::nullopt;
    }
    void updateWndCaption(WndObj&) override { ++refreshed; }
    void addOperationLog(const QString& tag, const QString& text) override {
        log.push_back(tag + u'|' + text);
    }
    SceneFingerprint fingerprint(int) const override { return fp; }
    EncryptIniFile* deviceData() const override { return ini.get(); }
    const UserMgr& users() const override { return users_; }
    UserMgr& users() { return users_; }
    void closeAllWindows(int group) override { canvas(group)->clearWnds(); }
    void sceneListChanged(int group, int newId) override { listChanges.push_back({group, newId}); }
    bool saveSceneAsPlan(int id, int, const QString& name) override {
        plans.push_back(QString::number(id) + u'=' + name);
        return true;
    }
    void controllerScenesListed(int group, const std::bitset<256>& ids) override {
        listed.emplace_back(group, ids);
    }
    void reportDone(const QString& text) override { done.push_back(text); }
    bool confirmScenePreview(int id, int group) override {
        // The hook runs before the answer is read, so it can look at the files as they are at the
        // moment of the preview and may still change previewAnswer.
        if (onPreview)
            onPreview(id, group);
        return previewAnswer;
    }

    std::array<std::unique_ptr<WndMgr>, 4> canvases;
    std::unique_ptr<EncryptIniFile> ini = std::make_unique<EncryptIniFile>(QString(), false);
    int current = 0;
    int validGroups = 1;
    bool groups = false;
    int busy = 0;
    int generation = 1;
    bool format2 = false;
    bool format2Known = true;  // false: the recall asks the controller
    int format2Probes = 0;
    int refreshed = 0;
    bool previewAnswer = true;
    std::function<void(int id, int group)> onPreview;  // what the preview sees
    SceneFingerprint fp{2, 2, 1920, 1080};
    QStringList log;
    QStringList done;  // what went through, as the status bar tells it
    QStringList plans;
    std::vector<std::pair<int, int>> listChanges;
    std::vector<std::pair<int, std::bitset<256>>> listed;  // what the controller listed

private:
    UserMgr users_;
};

class SceneEmulatorTest : public ::testing::Test {
protected:
    void SetUp() override {
        previousPrompts = setPromptService(prompts);
        emulator = std::make_unique<emu::ControllerEmulator>(emu::defaultState());
        emu::EmulatorOptions o;
        // Port 0 lets the system pick a free port, so test processes running side by side do not
        // collide; the ports really bound are read back from the emulator below.
        o.udpPort = 0;
        o.forwardPort = 0;
        QString error;
        ASSERT_TRUE(emulator->start(o, &error)) << error.toStdString();
        test::linkControllerOnLoopback(*settings, emulator->udpPort(), emulator->forwardPort());
        DeviceMagr::Options mo;
        mo.settings = settings;
        mo.deviceSocketBasePort = 0;
        mo.net.broadcastBasePort = 0;
        // The only adapter offered is loopback, serving as its own broadcast address, so
        // broadcasts stay on this machine.
        mo.net.adapters = [] {
            const QHostAddress loopback(QStringLiteral("127.0.0.1"));
            return QList<BroadcastAdapter>{{loopback, loopback}};
        };
        mo.net.limitedBroadcast = QHostAddress(QStringLiteral("127.0.0.1"));
        magr = std::make_unique<DeviceMagr>(std::move(mo));
        magr->setActive(true);
        ASSERT_TRUE(magr->connectNet(0, emulator->udpPort(), emulator->forwardPort(),
                                     QStringLiteral("127.0.0.1"), false));
        makeOperations();
    }

    void TearDown() override {
        // The operations use the manager and its jobs, and the manager is linked to the emulator,
        // so each goes before what it depends on. The prompt service is restored last, which lets
        // prompts raised during shutdown still reach the recorder.
        ops.reset();
        magr.reset();
        emulator.reset();
        setPromptService(previousPrompts);
    }

    // May be called again for another edition. The new operations are built before the assignment
    // destroys the old ones, so both exist for a moment on the same manager and host.
    void makeOperations(SceneEdition edition = {}) {
        ops = std::make_unique<SceneOperations>(*magr, magr->jobs(), host, devices,
                                                SceneLayoutFiles(root.path()),
                                                LocalSceneFiles(root.path()), edition);
    }

    // How long a test waits for a completion at most (a loaded machine under ASan).
    static constexpr int kCompletionWaitMs = 60000;

    // A recall through the worker, its result once the completion ran; nothing when it did not
    // run in time.
    std::optional<SceneRecallResult> recall(int id, int group = 0, bool preview = false,
                                            bool checked = false) {
        // Held by a shared pointer that the completion copies: if the wait runs out and this
        // function returns, a late completion still writes to live memory.
        auto result = std::make_shared<std::optional<SceneRecallResult>>();
        const auto done = [result](SceneRecallResult r) { *result = r; };
        if (checked)
            ops->recallSceneChecked(id, group, preview, done);
        else
            ops->recallScene(id, group, preview, done);
        pumpUntil([&] { return result->has_value(); }, kCompletionWaitMs);
        return *result;
    }
    // Recalls begun elsewhere (panel, keys) have ended: the busy counter is back at 0.
    bool recallsEnded() {
        return pumpUntil([&] { return host.busy == 0; }, kCompletionWaitMs);
    }
    // A store through the worker; false also when the completion did not run in time.
    bool save(int id, const QString& name, int group = 0, bool alsoAsPlan = false,
              FailureNotice notice = FailureNotice::Box) {
        auto result = std::make_shared<std::optional<bool>>();
        ops->saveSceneToDevice(id, name, group, alsoAsPlan, notice,
                               [result](bool saved) { *result = saved; });
        pumpUntil([&] { return result->has_value(); }, kCompletionWaitMs);
        return result->value_or(false);
    }

    // Puts windows on the emulator's wall 0 and the same on canvas 0.
    void showOnWall(const std::vector<emu::Window>& windows) {
        emulator->state().walls[0].windows = windows;
        WndMgr& c = *host.canvas(0);
        // Without the clearing, a second call would leave the earlier windows on the canvas while
        // the wall has only the new ones.
        c.clearWnds();
        for (const emu::Window& w : windows)
            addReadBackWindow(c, {w.id, w.channel, w.subChannel, w.rect, w.cropped, w.crop});
    }

    // The canvas's windows as the emulator keeps them.
    std::vector<emu::Window> canvasWindows(int group = 0) const {
        std::vector<emu::Window> out;
        const WndMgr& c = *host.canvas(group);
        for (int i = 0; i < c.getWndCount(); ++i) {
            const WndObj* o = c.getWnd(i);
            emu::Window w;
            w.id = o->wndId;
            w.channel = o->channel;
            w.subChannel = o->subChannel;
            w.rect = o->wndRect;
            w.cropped = o->subValid;
            // Without a valid crop the rectangle is left empty, so a stale subRect on the canvas
            // cannot make two equal windows compare as different.
            w.crop = o->subValid ? o->subRect : Rect();
            out.push_back(w);
        }
        return out;
    }

    bool drain() { return vx::test::drainDevice(*magr, 10000); }

    // Declared before the host, which takes its path while being constructed; members are built in
    // this order and destroyed in reverse.
    TempDataRoot root;
    FakeSceneHost host{root.path()};
    UnavailableSceneRouteDevices devices;
    std::shared_ptr<RecordingPrompts> prompts = std::make_shared<RecordingPrompts>();
    std::shared_ptr<PromptService> previousPrompts;
    std::shared_ptr<StaticLinkSettings> settings = std::make_shared<StaticLinkSettings>();
    std::unique_ptr<emu::ControllerEmulator> emulator;
    std::unique_ptr<DeviceMagr> magr;
    std::unique_ptr<SceneOperations> ops;
};

}  // namespace vx::test
