/*
 * Connects the alarm runtime to the main window. When an alarm fires, the runtime calls the nested
 * Linkage, which looks up cameras, inputs, plans and scenes in the parts given by attach() and
 * answers by return value or through a completion. Those parts are null before attach() and after
 * shutdown(), so the steps that use them check first. The runtime holds the current configuration;
 * loadConfig() and configure() work on a copy and hand it back, and applyConfig() then brings the
 * video window and the log panel into line. Sound and database failures go through report() to the
 * alarm log.
 */
#include "main/services/alarm_service.h"

#include "alarms/alarm_config_dialog.h"
#include "alarms/alarm_database.h"
#include "alarms/alarm_runtime.h"
#include "alarms/alarm_texts.h"
#include "alarms/alarm_video_popup.h"
#include "alarms/camera_capture.h"
#include "alarms/sound_player.h"
#include "codecs/sources/dec_source.h"
#include "foundation/config/oem_config.h"
#include "foundation/plugins/alarm_log.h"
#include "foundation/plugins/frame_service.h"
#include "foundation/ui/prompt.h"
#include "foundation/users/user_mgr.h"
#include "main/channels/channel_data.h"
#include "main/channels/channel_list.h"
#include "main/context/main_context.h"
#include "main/services/catalogue_sources.h"
#include "main/services/main_services.h"
#include "main/services/scene_service.h"
#include "main/shell/action_set.h"
#include "main/shell/main_window.h"
#include "main/video/mz_video_window.h"
#include "main/wallops/wall_operations.h"
#include "plans/plan_runner.h"
#include "scenes/scene_operations.h"
#include "wall/wnd_mgr.h"

#include <QSplitter>

namespace vx {

// The linkage steps on the window's parts; each reports failure where a part is missing.
class MainAlarms::Linkage final : public alarms::AlarmLinkage {
public:
    explicit Linkage(MainAlarms& owner) : owner_(owner) {}

    bool playSound(const QString& file) override {
        QString error;
        if (!owner_.sound_->play(file, &error)) {
            owner_.report(error);
            return false;
        }
        return true;
    }
    // The plug-in writes the picture on the capture worker.
    void capturePicture(const QString& ip, const QString& folder, int mode,
                        std::function<void(QString)> done) override {
        // `done` still runs, with an empty string, so the caller gets its answer even when there
        // is nothing to take the picture with.
        if (!owner_.capture_) {
            done(QString());
            return;
        }
        owner_.capture_->captureLater(ip, folder, mode, std::move(done));
    }
    // Channel -1 matches every channel, so for a device with several channels this gives the name
    // of the one listed first.
    QString cameraName(const QString& ip) override {
        if (const codecs::DecSource* s = findCamera(ip, -1))
            return s->dispName();
        return {};
    }
    void popupCamera(const alarms::IpcItem& camera) override {
        // The pop-up is built for the first camera and reused for later ones.
        if (!owner_.popup_) {
            QWidget* parent = owner_.parts_.window;
            owner_.popup_ = std::make_unique<alarms::AlarmVideoPopup>(owner_.plugins_, parent);
        }
        owner_.popup_->addAlarm(camera);
    }
    bool hasInput(const QString& key) override { return findInput(key) != nullptr; }
    bool showInputOnScreen(const QString& key, int screenId) override {
        // An unknown key, an empty key and missing wall operations all end in false, without the
        // wall being touched.
        const ChannelData* entry = findInput(key);
        return entry && owner_.parts_.wallOps &&
               owner_.parts_.wallOps->showChannelOnScreen(entry, screenId, false);
    }
    // `why` is written only together with NotTaken; with NotFound or Taken it keeps what the
    // caller had in it.
    PlanCall callPlan(const QString& guid, QString* why) override {
        if (!owner_.parts_.plans || !owner_.parts_.plans->available())
            return PlanCall::NotFound;
        // The plan is named as the plan list shows it, and why it did not run in the
        // operator's language.
        QString name = guid;
        // Looked up before the call, because both refusal texts need the caption. If no plan has
        // this guid, the name stays the guid itself.
        for (const plans::Project* p : owner_.parts_.plans->runner().projects()) {
            if (p->guid().compare(guid, Qt::CaseInsensitive) == 0) {
                name = p->shownCaption();
                break;
            }
        }
        switch (owner_.parts_.plans->runner().callProjectByGuid(guid)) {
            case plans::CallResult::Ran:
                return PlanCall::Taken;
            case plans::CallResult::NotFound:
                return PlanCall::NotFound;
            case plans::CallResult::Busy:
                *why = alarms::alarmFormat("sAlarm_PlanBusy", {name});
                return PlanCall::NotTaken;
            case plans::CallResult::Refused:
            case plans::CallResult::GroupRefused:
                *why = name + QStringLiteral(" (") + rightsErrorText() + u')';
                return PlanCall::NotTaken;
        }
        // Reached only if the runner answers with a value outside the cases above, each of which
        // returns.
        return PlanCall::NotTaken;
    }
    // The scene is read on the device manager's worker; the wall follows in the completion.
    void recallScene(int sceneId, int group, std::function<void(SceneRecall)> done) override {
        if (!owner_.parts_.scenes) {
            done(SceneRecall::NotRecalled);
            return;
        }
        owner_.parts_.scenes->operations().recallScene(
            sceneId, group, false, [done](SceneRecallResult result) {
                // NoReply is passed on as an outcome of its own, so the caller can tell a silent
                // controller from a recall that failed; results other than Done and NoReply become
                // NotRecalled.
                done(result == SceneRecallResult::Done      ? SceneRecall::Recalled
                     : result == SceneRecallResult::NoReply ? SceneRecall::NoAnswer
                                                            : SceneRecall::NotRecalled);
            });
    }
    // A decoder input for the camera (busy ones allowed) takes the source without waiting;
    // the input is shown on the screen once it took it.
    void showCameraOnScreen(const QString& ip, int channel, int screenId,
                            std::function<void(int)> done) override {
        // The number given to `done` is the outcome: -1 when no catalogue source matches the
        // address and channel, 0 when there are no wall operations or the source was not shown, 1
        // when it was.
        const codecs::DecSource* s = findCamera(ip, channel);
        if (!s) {
            done(-1);
            return;
        }
        if (!owner_.parts_.wallOps) {
            done(0);
            return;
        }
        // Only a description of the source goes on, not the pointer into the catalogue list,
        // because the completion may come after a reload has replaced the entries.
        owner_.parts_.wallOps->showDecSourceOnScreen(CatalogueSources::describe(*s), screenId,
                                                     false,
                                                     [done](bool shown) { done(shown ? 1 : 0); });
    }

    // Returns the first match in list order, or null. The address must be equal character for
    // character; a negative channel matches every channel. With channels 1 and 2 of one device
    // listed in that order, channel 2 finds the second entry and -1 the first. The pointer belongs
    // to the list, so use it at once and do not keep it.
    const codecs::DecSource* findCamera(const QString& ip, int channel) const {
        if (!owner_.parts_.catalogue)
            return nullptr;
        const codecs::DecSourceList& list = owner_.parts_.catalogue->catalogue().activeList();
        for (int i = 0; i < list.count(); ++i) {
            const codecs::DecSource* s = list.at(i);
            if (s->ip == ip && (channel < 0 || s->channel == channel))
                return s;
        }
        return nullptr;
    }
    // An empty key is refused up front, since it would otherwise match an input whose key name is
    // empty too. Other keys are compared without regard to case.
    const ChannelData* findInput(const QString& key) const {
        if (!owner_.parts_.window || key.isEmpty())
            return nullptr;
        for (const ChannelData* e : owner_.parts_.window->context().channels().validChannels()) {
            if (e->keyName.compare(key, Qt::CaseInsensitive) == 0)
                return e;
        }
        return nullptr;
    }

private:
    // The steps read the parts through the owner at the time of each call, so they see what
    // attach() or shutdown() did in the meantime.
    MainAlarms& owner_;
};

// Members are built in the order the header declares them, so linkage_ exists by the time the
// runtime is given it; keep that order. Linkage only stores the reference to this object, which is
// not finished yet.
MainAlarms::MainAlarms(IxPluginsSrv* plugins)
    : plugins_(plugins),
      linkage_(std::make_unique<Linkage>(*this)),
      db_(std::make_unique<alarms::AlarmDatabase>()),
      capture_(std::make_unique<alarms::CameraCapture>(plugins)),
      runtime_(std::make_unique<alarms::AlarmRuntime>(plugins, *linkage_)),
      sound_(std::make_unique<alarms::SoundPlayer>()) {
    // The handler can be set only once the database object exists, so an error from its creation
    // cannot arrive this way; createError() is asked for it below.
    db_->onError = [this](const QString& m) { report(m); };
    // A sound player that could not start or play is told after the step went on.
    QObject::connect(sound_.get(), &alarms::SoundPlayer::finished, this,
                     [this](bool ok, const QString& why) {
                         if (!ok)
                             report(why);
                     });
    if (!db_->createError().isEmpty())
        report(db_->createError());
}

// The owner may have called shutdown() already: a second run resets pointers that are null and
// changes nothing.
MainAlarms::~MainAlarms() {
    shutdown();
}

// Leaves runtime_ null, which is what arm(), disarm(), clearAlarms(), configure() and loadConfig()
// test for. runtime() does not test and must not be called afterwards. The database and the sound
// player stay until destruction.
void MainAlarms::shutdown() {
    // The workers end before the parts they use (a picture being written before its player
    // goes); the pop-up's players before the plug-ins.
    runtime_.reset();
    capture_.reset();
    popup_.reset();
    // Also drops the refreshActions callback and whatever it captured.
    parts_ = {};
}

// Empty text is dropped, so callers can pass on an error string without looking at it first.
void MainAlarms::report(const QString& text) {
    if (!text.isEmpty())
        alarmLogChannel().addAlarmLog(alarms::alarmText("sAlarm_Application"),
                                      alarms::alarmText("sAlarm_AbnormalLog"), QDateTime(), text);
}

// Null until the first camera popped up, and again after shutdown().
alarms::AlarmVideoPopup* MainAlarms::popup() const {
    return popup_.get();
}

bool MainAlarms::hasHosts() const {
    return runtime_ && !runtime_->config().hosts.empty();
}

bool MainAlarms::loadConfig() {
    if (!runtime_)
        return false;
    // The database fills a copy, so a load that fails halfway leaves the runtime's configuration
    // as it was. The window does not follow until applyConfig() is called.
    alarms::AlarmConfig config = runtime_->config();
    if (!db_->load(config))
        return false;
    runtime_->setConfig(config);
    return true;
}

void MainAlarms::applyConfig() {
    MainWindow* w = parts_.window;
    if (!w)
        return;
    // The local video window's split follows SplitStyle; the alarm list shows when hosts
    // are configured.
    if (parts_.videoWindow && runtime_) {
        // A stored value without a matching style leaves the split as it is.
        if (const auto index = paneStyleIndex(runtime_->config().splitStyle))
            parts_.videoWindow->setSplitStyle(PaneStyle(*index));
    }
    const bool visible = getOEMConfig().supportLocPlay && pluginHost() != nullptr && hasHosts();
    if (QWidget* panel = w->logPanel()) {
        panel->setVisible(visible);
        if (visible) {
            if (auto* split = qobject_cast<QSplitter*>(panel->parentWidget())) {
                const QList<int> sizes = split->sizes();
                // The height is set only when the second pane has none, so one the operator
                // dragged stays. A splitter 800 high asks for 578 and 222; one 200 high asks for 1
                // and 222, since 200 - 222 would be negative, and the splitter fits both to its
                // room.
                if (sizes.size() == 2 && sizes[1] <= 0)
                    split->setSizes({std::max(1, split->height() - 222), 222});
            }
        }
    }
}

std::optional<int> MainAlarms::paneStyleIndex(int splitStyle) {
    // applyConfig() casts the position in this table to PaneStyle, so the order has to follow that
    // enumeration: 16 gives 3, while 5 is not listed and gives nothing. The loop bound has to grow
    // with the table.
    const int styles[] = {1, 4, 9, 16, 25, 36, 49};
    for (int i = 0; i < 7; ++i) {
        if (styles[i] == splitStyle)
            return i;
    }
    return std::nullopt;
}

void MainAlarms::attach(const Parts& parts) {
    parts_ = parts;
    if (!parts_.window)
        return;
    // The handlers hold a plain pointer to this object, so the actions must not be triggered once
    // it is destroyed.
    ActionSet& actions = parts_.window->actions();
    actions.setHandler(QStringLiteral("actSetupAlarmChan"), [this] { arm(); });
    actions.setHandler(QStringLiteral("ActCloseAlarmChan"), [this] { disarm(); });
    actions.setHandler(QStringLiteral("actAlarmHostClearAlarm"), [this] { clearAlarms(); });
    actions.setHandler(QStringLiteral("actSetupAlarmHost"), [this] { configure(); });
    // Shows a configuration loaded before this call; one loaded later needs its own applyConfig().
    applyConfig();
}

void MainAlarms::arm() {
    if (runtime_)
        runtime_->arm();
}

void MainAlarms::disarm() {
    if (runtime_)
        runtime_->disarm();
}

void MainAlarms::clearAlarms() {
    if (runtime_)
        runtime_->clearAlarms();
}

// Works in a fixed order: check the rights, check that nothing is armed, read the database again,
// let the dialog edit a copy, and hand the copy to the runtime on OK. Cancel drops the edits but
// not the reload.
void MainAlarms::configure() {
    if (!runtime_)
        return;
    QWidget* parent = parts_.window;
    if (!userMgr().isAdmin()) {
        showError(rightsErrorText(), parent);
        return;
    }
    // An arm still under way counts as well, because the reload below would replace the
    // configuration it is working with.
    if (runtime_->armed() || runtime_->arming()) {
        PromptRequest r;
        r.kind = PromptKind::Warning;
        r.caption = alarms::alarmText("sAlarm_DisarmNone");
        r.text = alarms::alarmText("sAlarm_DisarmFirst");
        r.parent = parent;
        prompts().ask(r);
        return;
    }
    // Opening the dialog reads the stored configuration again, and every entry starts idle
    // (the alarm states are not stored): an entry left in alarm is reset here. A database
    // that cannot be read leaves the configuration as it was (the reason is logged).
    alarms::AlarmConfig config = runtime_->config();
    db_->load(config);
    runtime_->reloadConfig(config);
    // The dialog starts from what the runtime holds after the reload, not from the copy that was
    // read.
    config = runtime_->config();
    bool ok = false;
    // A replacement dialog gets only the configuration and the parent; the device and plan lists
    // are not built for it.
    if (openDialog_) {
        ok = openDialog_(config, parent);
    } else {
        alarms::AlarmDialogContext context;
        context.load = [this](alarms::AlarmConfig& c, QString* e) { return db_->load(c, e); };
        // Storing is left to the dialog through this function: after OK, configure() itself hands
        // the result only to the runtime.
        context.save = [this](const alarms::AlarmConfig& c, QString* e) { return db_->save(c, e); };
        // On the runtime's plug-in worker, after any arm or disarm asked before.
        context.login = [this](const alarms::HostInfo& h,
                               std::function<void(const alarms::AlarmRuntime::LoginResult&)> done) {
            runtime_->loginPluginDeviceLater(h, std::move(done));
        };
        std::vector<alarms::DeviceCandidate> devices;
        if (parts_.catalogue) {
            const codecs::DecSourceList& list = parts_.catalogue->catalogue().activeList();
            for (int i = 0; i < list.count(); ++i) {
                const codecs::DecSource* s = list.at(i);
                devices.push_back({true, s->dispName(), s->ip, s->effectiveSdkPort(),
                                   s->effectiveUserName(), s->effectivePassword(), s->channel,
                                   s->factory ? s->factory->sdkName : QString()});
            }
        }
        if (parts_.window) {
            for (const ChannelData* e : parts_.window->context().channels().validChannels()) {
                // Inputs of the types listed are not offered; every other type is, including one
                // added to the enumeration later. `continue` moves on to the next input, not just
                // out of the switch.
                switch (e->signalType) {
                    case SignalType::NoType:
                    case SignalType::DECODER:
                    case SignalType::DECODER2:
                    case SignalType::DECODERII:
                    case SignalType::IPH2:
                    case SignalType::IPH24K:
                        continue;
                    default:
                        // The leading flag tells the two kinds apart: false for an input, true for
                        // a catalogue source. An input puts its key name where a source has its
                        // address and its channel where a source has its port, and has no login.
                        devices.push_back({false, e->getDisplayName(), e->keyName, e->channel,
                                           QString(), QString(), e->subChannel, QString()});
                }
            }
            // A canvas of 2 rows and 4 columns gives 8 screens; without a canvas the context keeps
            // its default.
            if (const WndMgr* canvas = parts_.window->context().currentCanvas())
                context.screenCount = canvas->rowCount() * canvas->colCount();
        }
        context.devices = alarms::buildDeviceList(devices);
        std::vector<alarms::PlanCandidate> planList;
        if (parts_.plans && parts_.plans->available()) {
            for (const plans::Project* p : parts_.plans->runner().projects())
                planList.push_back({p->shownCaption(), p->guid()});
        }
        context.plans = alarms::buildPlanList(planList);
        ok = alarms::showAlarmConfigDialog(config, std::move(context), parent);
    }
    if (!ok)
        return;
    // The runtime comes first, because applyConfig() reads the split style and the hosts from it;
    // the ribbon follows last.
    runtime_->setConfig(config);
    applyConfig();
    if (parts_.refreshActions)
        parts_.refreshActions();
}

// A service that is already available stays and the answer is null, as it is without local
// playback; an UnavailableAlarmConfig is replaced. The returned pointer is owned by `services`.
MainAlarms* addAlarmService(MainServices& services, IxPluginsSrv* plugins) {
    if (!getOEMConfig().supportLocPlay || (services.alarms && services.alarms->available()))
        return nullptr;
    auto service = std::make_unique<MainAlarms>(plugins);
    MainAlarms* raw = service.get();
    services.alarms = std::move(service);
    return raw;
}

}  // namespace vx
