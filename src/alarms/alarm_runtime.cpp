#include "alarms/alarm_runtime.h"

#include "alarms/alarm_texts.h"
#include "alarms/wide_text.h"
#include "foundation/plugins/alarm_log.h"
#include "foundation/plugins/plugin_interfaces.h"

#include <QDir>
#include <QFileInfo>
#include <QMutexLocker>
#include <QPointer>
#include <QThread>
#include <QUuid>
#include <optional>
#include <utility>

namespace vx::alarms {
namespace {

// The plug-ins hold one context pointer for as long as a host is armed. It points here, not
// at a runtime, so a callback that races the runtime's end finds no target instead of a
// freed object.
struct CallbackSink {
    QMutex mutex;
    AlarmRuntime* target = nullptr;
};
CallbackSink gAlarmSink;

// The answer of a scene step whose recall the controller did not answer (1: recalled, 0: not).
constexpr int kSceneUnanswered = 2;

// "{00000000-0000-0000-0000-000000000000}", in any letter case, with or without braces.
bool isNullGuidText(const QString& text) {
    const QString t = text.trimmed();
    return QUuid::fromString(t).isNull() && t.count(u'0') == 32 &&
           t.size() == (t.startsWith(u'{') ? 38 : 36);
}


void sinkFault(void*, const char16_t* host, std::int32_t code, const char16_t* message) {
    QMutexLocker lock(&gAlarmSink.mutex);
    if (gAlarmSink.target)
        gAlarmSink.target->onFault(fromWide(host), code, fromWide(message));
}
void sinkSwitch(void*, const char16_t* host, std::int32_t type, std::int32_t input,
                const char16_t* message) {
    QMutexLocker lock(&gAlarmSink.mutex);
    if (gAlarmSink.target)
        gAlarmSink.target->onSwitch(fromWide(host), type, input, fromWide(message));
}
void sinkCid(void*, const char16_t* host, std::int32_t type, std::int32_t input,
             const char16_t* message) {
    QMutexLocker lock(&gAlarmSink.mutex);
    if (gAlarmSink.target)
        gAlarmSink.target->onCid(fromWide(host), type, input, fromWide(message));
}

AlarmCallbacks sinkCallbacks() {
    AlarmCallbacks c;
    c.context = &gAlarmSink;
    c.fault = sinkFault;
    c.switchAlarm = sinkSwitch;
    c.cidAlarm = sinkCid;
    return c;
}


void logLinkageLine(const QString& text) {
    alarmLogChannel().addAlarmLog(alarmText("sAlarm_ApplicationThread"), alarmText("sAlarm_Linkage"),
                                  QDateTime(), text);
}

// Where an entry is the same entry after the configuration was replaced.
bool sameEntry(const AlarmCfgItem& a, const AlarmCfgItem& b) {
    return a.alarmHostName == b.alarmHostName && a.alarmInPortNum == b.alarmInPortNum;
}

}  // namespace

// One event's run through the linkage of the entries it started.
struct AlarmRuntime::Run {
    AlarmEvent event;
    quint64 generation = 0;
    std::vector<int> entries;  // held entries, in configuration order
    std::size_t next = 0;      // the next of `entries` to start
    int active = -1;           // the entry whose steps run now (under the lock)
    int merged = 0;            // triggers merged into this run (under the lock)
    int entriesRun = 0;
    bool finished = false;     // announced (under the lock)
    // The runtime's thread only:
    int step = 0;  // 0: start the next entry; 1..7: the linkage steps a..g
    int awaitedStep = 0;        // the step waiting for its device's answer (2, 6 or 7), or 0
    std::optional<int> answer;  // that answer, once it came (under the lock)
    QString answerFile;         // the picture step's file, with its answer (under the lock)
    AlarmCfgItem entry;
    AlarmConfig params;
    QString picture;
};

// Where a mail worker hands its run back; cut off when the runtime ends.
struct AlarmRuntime::MailReturn {
    QMutex mutex;
    std::function<void(std::shared_ptr<Run>)> resume;
};

AlarmRuntime::AlarmRuntime(IxPluginsSrv* plugins, AlarmLinkage& linkage, QObject* parent)
    : QObject(parent),
      plugins_(plugins),
      linkage_(linkage),
      sendMail_([](const MailRequest& r, QString* e) { return vx::sendMail(r, configuredMailSettings(), e); }),
      mailReturn_(std::make_shared<MailReturn>()),
      mainContext_(new QObject(this)) {
    qRegisterMetaType<AlarmEvent>();
    registerAlarmTexts();
    pool_.setMaxThreadCount(kMaxMailWorkers);
    pool_.setExpiryTimeout(10000);
    hostPool_.setMaxThreadCount(1);
    hostPool_.setExpiryTimeout(10000);
    mailReturn_->resume = [this](std::shared_ptr<Run> run) {
        QMutexLocker lock(&mutex_);
        --waiting_;
        if (stopping_)
            return;
        ready_.push_back(std::move(run));
        wakeLocked();
    };
    QMutexLocker lock(&gAlarmSink.mutex);
    gAlarmSink.target = this;
}

AlarmRuntime::~AlarmRuntime() {
    {
        QMutexLocker lock(&gAlarmSink.mutex);
        if (gAlarmSink.target == this)
            gAlarmSink.target = nullptr;
    }
    // The plug-in call under way ends (within the plug-in's own bounds); those not begun are
    // dropped. Hosts the worker armed are disarmed here, at the end.
    hostPool_.clear();
    hostPool_.waitForDone();
    if (hostsArmed_.load())
        disarmHosts();
    armed_ = false;
    {
        QMutexLocker lock(&mailReturn_->mutex);
        mailReturn_->resume = nullptr;
    }
    {
        QMutexLocker lock(&mutex_);
        stopping_ = true;
        ready_.clear();
        holders_.clear();
    }
    pool_.clear();
    delete mainContext_;  // slices still posted are dropped with it
    mainContext_ = nullptr;
    pool_.waitForDone();  // a mail on its way ends within the mail client's time-outs
}

AlarmConfig AlarmRuntime::config() const {
    QMutexLocker lock(&mutex_);
    return config_;
}

void AlarmRuntime::setConfig(const AlarmConfig& config) {
    QMutexLocker lock(&mutex_);
    AlarmConfig next = config;
    for (AlarmCfgItem& item : next.items) {
        item.alarmType = 0;
        for (const AlarmCfgItem& old : config_.items) {
            if (sameEntry(old, item) && old.alarmType != 0) {
                item.alarmType = old.alarmType;
                break;
            }
        }
    }
    config_ = std::move(next);
    ++generation_;
    const auto ended = resetHoldsLocked();
    lock.unlock();
    for (const auto& run : ended)
        Q_EMIT requestFinished(run->event, run->entriesRun);
}

void AlarmRuntime::reloadConfig(const AlarmConfig& stored) {
    QMutexLocker lock(&mutex_);
    config_ = stored;
    for (AlarmCfgItem& item : config_.items)
        item.alarmType = 0;
    ++generation_;
    const auto ended = resetHoldsLocked();
    lock.unlock();
    for (const auto& run : ended)
        Q_EMIT requestFinished(run->event, run->entriesRun);
}

std::vector<std::shared_ptr<AlarmRuntime::Run>> AlarmRuntime::resetHoldsLocked() {
    // Queued runs of the previous configuration end here; one whose mail is on its way ends
    // at its next step. None holds an entry of this configuration.
    holders_.assign(config_.items.size(), nullptr);
    std::vector<std::shared_ptr<Run>> ended(ready_.begin(), ready_.end());
    ready_.clear();
    for (const auto& run : ended)
        run->finished = true;
    return ended;
}

int AlarmRuntime::alarmState(int index) const {
    QMutexLocker lock(&mutex_);
    return index >= 0 && index < int(config_.items.size()) ? config_.items[index].alarmType : 0;
}

// --- Logs ---------------------------------------------------------------------------------

void AlarmRuntime::log(const QString& source, const QString& category, const QString& text) {
    alarmLogChannel().addAlarmLog(source, category, QDateTime(), text);
}

void AlarmRuntime::logLinkage(const QString& text) {
    log(alarmText("sAlarm_ApplicationThread"), alarmText("sAlarm_Linkage"), text);
}

// --- Plug-in operations -------------------------------------------------------------------

IxPlugin* AlarmRuntime::alarmPlugin(bool logMissing) {
    const QString name = QString::fromUtf16(kAlarmHostPlugin);
    IxPlugin* plugin = plugins_ ? plugins_->findPlugin(kAlarmHostPlugin) : nullptr;
    if (!plugin && logMissing) {
        log(alarmText("sAlarm_Application"), alarmText("sAlarm_DeployLog"),
            plugins_ ? alarmFormat("sAlarm_NoPlugin", {name}) : alarmText("sAlarm_NoPluginHost"));
    }
    if (plugin && !plugin->isInitialized())
        plugin->initialize();
    return plugin;
}

AlarmRuntime::LoginResult AlarmRuntime::loginPluginDevice(const QString& host,
                                                          const QString& userName,
                                                          const QString& password, int port,
                                                          const QString& pluginName) {
    LoginResult r;
    if (!plugins_) {
        r.error = alarmText("sAlarm_NoPluginHost");
        return r;
    }
    const std::u16string name = toWide(pluginName);
    IxPlugin* plugin = plugins_->findPlugin(name.c_str());
    if (!plugin) {
        r.error = alarmFormat("sAlarm_NoPlugin", {pluginName});
        return r;
    }
    if (!plugin->isInitialized())
        plugin->initialize();
    IxAlarmHost* h = plugin->alarmHostCount() > 0 ? plugin->getAlarmHost(0)
                                                  : plugin->createAlarmHost();
    if (!h) {
        r.error = alarmFormat("sAlarm_NoPlugin", {pluginName});
        return r;
    }
    h->setIP(toWide(host).c_str());
    h->setPort(toWide(QString::number(port)).c_str());
    h->setUserName(toWide(userName).c_str());
    h->setPassword(toWide(password).c_str());
    if (h->login() < 0) {
        r.error = password.isEmpty() ? alarmFormat("sAlarm_NoPassword", {host})
                                     : alarmFormat("sAlarm_LoginFailed", {host});
        return r;
    }
    r.ok = true;
    r.inputs = h->getAlarmInCount();
    return r;
}

void AlarmRuntime::onHostWorker(std::function<std::function<void()>()> work) {
    ++hostCalls_;
    // The runtime lives while a task runs (its end waits for the worker); the answer goes with
    // the main context when the runtime ends first.
    hostPool_.start([this, context = mainContext_, work = std::move(work)]() mutable {
        std::function<void()> finish = work();
        work = nullptr;
        QMetaObject::invokeMethod(
            context,
            [this, finish = std::move(finish)] {
                --hostCalls_;
                if (finish)
                    finish();
            },
            Qt::QueuedConnection);
    });
}

void AlarmRuntime::loginPluginDeviceLater(const HostInfo& host,
                                          std::function<void(const LoginResult&)> done,
                                          const QString& pluginName) {
    onHostWorker([this, host, pluginName, done = std::move(done)]() mutable -> std::function<void()> {
        const LoginResult r =
            loginPluginDevice(host.host, host.userName, host.password, host.port, pluginName);
        return [r, done = std::move(done)] {
            if (done)
                done(r);
        };
    });
}

void AlarmRuntime::arm() {
    if (armed_ || arming_) {
        log(alarmText("sAlarm_Application"), alarmText("sAlarm_DeployLog"),
            alarmText("sAlarm_DeployRepeat"));
        return;
    }
    arming_ = true;
    const quint64 op = ++hostOp_;
    onHostWorker([this, hosts = config().hosts, op]() -> std::function<void()> {
        const bool any = armHosts(hosts);
        return [this, any, op] {
            arming_ = false;
            if (op != hostOp_)
                return;  // a disarm or clearing asked later decides
            if (any != armed_) {
                armed_ = any;
                Q_EMIT armedChanged(armed_);
            }
        };
    });
}

bool AlarmRuntime::armHosts(const std::vector<HostInfo>& hosts) {
    const QString app = alarmText("sAlarm_Application");
    const QString category = alarmText("sAlarm_DeployLog");
    IxPlugin* plugin = alarmPlugin(true);
    if (!plugin)
        return false;
    bool any = false;
    for (const HostInfo& host : hosts) {
        IxAlarmHost* object = nullptr;
        for (int i = 0; i < plugin->alarmHostCount(); ++i) {
            IxAlarmHost* h = plugin->getAlarmHost(i);
            if (h && fromWide(h->getIP()) == host.host) {
                object = h;
                break;
            }
        }
        if (!object)
            object = plugin->createAlarmHost();
        if (!object)
            continue;
        // Every host's own settings, also on an object made earlier (by a login of the
        // dialog with other values).
        object->setIP(toWide(host.host).c_str());
        object->setPort(toWide(QString::number(host.port)).c_str());
        object->setUserName(toWide(host.userName).c_str());
        object->setPassword(toWide(host.password).c_str());
        if (object->login() < 0) {
            log(app, category,
                host.password.isEmpty() ? alarmFormat("sAlarm_NoPassword", {host.host})
                                        : alarmFormat("sAlarm_LoginFailed", {host.host}));
            continue;
        }
        const QString ip = fromWide(object->getIP());
        if (object->setupAlarm(sinkCallbacks()) >= 0) {
            any = true;
            hostsArmed_ = true;
            log(app, category, alarmFormat("sAlarm_DeploySucc", {ip}));
        } else {
            log(app, category, alarmFormat("sAlarm_DeployErr", {ip}));
        }
    }
    return any;
}

void AlarmRuntime::disarm() {
    endHostsOnWorker(&AlarmRuntime::disarmHosts);
}

void AlarmRuntime::clearAlarms() {
    // The operator cleared the alarms: every entry is out of alarm, so the next report of an
    // input in alarm runs its linkage again, whether or not the input reported normal first.
    {
        QMutexLocker lock(&mutex_);
        for (AlarmCfgItem& item : config_.items)
            item.alarmType = 0;
    }
    endHostsOnWorker(&AlarmRuntime::clearHosts);
}

void AlarmRuntime::endHostsOnWorker(void (AlarmRuntime::*endHosts)()) {
    ++hostOp_;
    onHostWorker([this, endHosts]() -> std::function<void()> {
        (this->*endHosts)();
        return {};
    });
    if (armed_) {
        armed_ = false;
        Q_EMIT armedChanged(false);
    }
}

void AlarmRuntime::forEachHost(const char* categoryKey,
                               const std::function<bool(IxAlarmHost*)>& act, const char* doneKey,
                               const char* failedKey) {
    const QString app = alarmText("sAlarm_Application");
    hostsArmed_ = false;
    if (IxPlugin* plugin = alarmPlugin(false)) {
        for (int i = 0; i < plugin->alarmHostCount(); ++i) {
            IxAlarmHost* h = plugin->getAlarmHost(i);
            if (!h)
                continue;
            const QString ip = fromWide(h->getIP());
            log(app, alarmText(categoryKey), alarmFormat(act(h) ? doneKey : failedKey, {ip}));
        }
    }
}

void AlarmRuntime::disarmHosts() {
    forEachHost("sAlarm_DisarmLog", [](IxAlarmHost* h) { return h->closeAlarm(); },
                "sAlarm_DisarmSucc", "sAlarm_DisarmErr");
}

void AlarmRuntime::clearHosts() {
    forEachHost("sAlarm_ClearLog",
                [](IxAlarmHost* h) { return h->clearAlarm(h->getSession(), -1); },
                "sAlarm_ClearSucc", "sAlarm_ClearErr");
}

// --- Callbacks ----------------------------------------------------------------------------

void AlarmRuntime::onFault(const QString& host, int code, const QString& message) {
    const QString category = code == alarm_type::kCidReport ? alarmText("sAlarm_CID")
                                                            : alarmText("sAlarm_HostErr");
    log(alarmFormat("sAlarm_HostName", {host}), category, message);
}

void AlarmRuntime::onSwitch(const QString& host, int alarmType, int input, const QString& message) {
    log(alarmFormat("sAlarm_HostName", {host}), alarmText("sAlarm_Switch"), message);
    if (alarmType == alarm_type::kSwitchNormal || alarmType == alarm_type::kSwitchShort ||
        alarmType == alarm_type::kSwitchOpen)
        queueEvent({message, false, QString(), host, input, alarmType});
}

void AlarmRuntime::onCid(const QString& host, int alarmType, int input, const QString& message) {
    log(alarmFormat("sAlarm_HostName", {host}), alarmText("sAlarm_CID"), message);
    if (alarmType == alarm_type::kCidZone || alarmType == alarm_type::kCidCleared)
        queueEvent({message, false, QString(), host, input, alarmType});
}

// --- Events and runs -----------------------------------------------------------------------

bool AlarmRuntime::queueEvent(const AlarmEvent& event) {
    if (stopping_) {
        ++dropped_;
        return false;
    }
    bool queued = false;
    QStringList typeLines;
    {
        QMutexLocker lock(&mutex_);
        const HostInfo* host = config_.hostByAddress(event.host);
        const QString hostName = host ? host->hostName : QString();
        if (!hostName.isEmpty()) {
            std::vector<int> start;
            for (int i = 0; i < int(config_.items.size()); ++i) {
                AlarmCfgItem& item = config_.items[std::size_t(i)];
                if (item.alarmHostName != hostName)
                    continue;
                switch (event.alarmType) {
                    case alarm_type::kCidZone:
                    case alarm_type::kSwitchShort:
                    case alarm_type::kSwitchOpen:
                        if (item.alarmInPortNum != event.alarmInPortNum)
                            break;
                        if (const std::shared_ptr<Run>& holder = holders_[std::size_t(i)]) {
                            // Its run is queued or running: merged into it. An entry whose
                            // steps run is in alarm again when it was ended meanwhile.
                            ++holder->merged;
                            ++merged_;
                            if (holder->active == i && item.alarmType == 0)
                                item.alarmType = event.alarmType;
                        } else if (item.alarmType == 0) {
                            start.push_back(i);
                        }
                        break;
                    case alarm_type::kCidCleared:
                        item.alarmType = 0;
                        break;
                    case alarm_type::kSwitchNormal:
                        if (item.alarmInPortNum == event.alarmInPortNum)
                            item.alarmType = 0;
                        break;
                    default:
                        typeLines << alarmFormat("sAlarm_TypeLine",
                                                 {item.alarmType, item.alarmInPortNum});
                        break;
                }
            }
            if (!start.empty() && !stopping_) {
                auto run = std::make_shared<Run>();
                run->event = event;
                run->generation = generation_;
                run->entries = std::move(start);
                for (int i : run->entries)
                    holders_[std::size_t(i)] = run;
                ready_.push_back(std::move(run));
                wakeLocked();
                queued = true;
            }
        }
    }
    for (const QString& line : typeLines)
        logLinkage(line);
    if (!queued)
        Q_EMIT requestFinished(event, 0);
    return queued;
}

int AlarmRuntime::pendingEvents() const {
    QMutexLocker lock(&mutex_);
    return int(ready_.size()) + waiting_;
}

int AlarmRuntime::queuedRuns() const {
    QMutexLocker lock(&mutex_);
    return int(ready_.size());
}

void AlarmRuntime::wakeLocked() {
    if (wakePosted_ || stopping_ || awaiting_ || !mainContext_)
        return;
    wakePosted_ = true;
    QMetaObject::invokeMethod(mainContext_, [this] { slice(); }, Qt::QueuedConnection);
}

void AlarmRuntime::releaseLocked(Run& run, int index) {
    if (run.generation == generation_ && index >= 0 && index < int(holders_.size()) &&
        holders_[std::size_t(index)].get() == &run)
        holders_[std::size_t(index)].reset();
}

void AlarmRuntime::slice() {
    std::shared_ptr<Run> run;
    {
        QMutexLocker lock(&mutex_);
        wakePosted_ = false;
        if (stopping_ || awaiting_ || ready_.empty())
            return;
        run = ready_.front();
    }
    // One step of one entry, then back to the event loop.
    StepEnd end = StepEnd::Go;
    bool ended = false;
    {
        bool stale = false;
        {
            QMutexLocker lock(&mutex_);
            stale = run->generation != generation_;
            if (!stale && run->step == 0) {
                // The next entry of the run starts: the test and the set under one lock.
                run->active = -1;
                while (run->next < run->entries.size()) {
                    const int i = run->entries[run->next++];
                    AlarmCfgItem& item = config_.items[std::size_t(i)];
                    if (item.alarmType == 0) {
                        item.alarmType = run->event.alarmType;
                        run->active = i;
                        run->entry = item;
                        run->params = config_;
                        run->params.items.clear();
                        run->params.hosts.clear();
                        break;
                    }
                    releaseLocked(*run, i);
                }
                if (run->active >= 0) {
                    run->step = 1;
                    run->picture.clear();
                    ++run->entriesRun;
                }
            }
        }
        if (stale || run->step == 0) {
            ended = true;
        } else {
            end = runStep(*run);
            if (end != StepEnd::Await && (end == StepEnd::Stop || run->step > 7)) {
                QMutexLocker lock(&mutex_);
                releaseLocked(*run, run->active);
                run->active = -1;
                run->step = 0;
                if (end == StepEnd::Stop) {
                    // A plan or scene was taken: the later entries are not examined.
                    while (run->next < run->entries.size())
                        releaseLocked(*run, run->entries[run->next++]);
                }
                ended = run->next >= run->entries.size();
            }
        }
    }
    int merged = 0;
    {
        QMutexLocker lock(&mutex_);
        if (ended && !ready_.empty() && ready_.front() == run)
            ready_.pop_front();
        if (!ready_.empty())
            wakeLocked();
        merged = run->merged;
        if (run->finished)
            ended = false;  // a new configuration ended it meanwhile and said so
        else if (ended)
            run->finished = true;
    }
    if (ended) {
        if (merged > 0)
            logLinkage(alarmFormat("sAlarm_Merged", {merged, run->event.host,
                                                     run->event.alarmInPortNum + 1}));
        Q_EMIT requestFinished(run->event, run->entriesRun);
    }
}

AlarmRuntime::StepEnd AlarmRuntime::runStep(Run& run) {
    const AlarmCfgItem& entry = run.entry;
    const AlarmConfig& params = run.params;
    const AlarmEvent& event = run.event;
    if (run.awaitedStep != 0)
        return answeredStep(run);
    // Steps that do not apply are passed in the same slice; each that reaches the window
    // ends the slice.
    while (run.step >= 1 && run.step <= 7) {
        const int step = run.step++;
        switch (step) {
            case 1:  // a. Sound.
                if (entry.playVoice == 1) {
                    logLinkage(alarmText("sAlarm_PlayVoiceBegin"));
                    if (QFileInfo(params.alarmVoice).isFile()) {
                        if (linkage_.playSound(params.alarmVoice))
                            logLinkage(alarmText("sAlarm_PlayVoiceEnd"));
                        return StepEnd::Go;
                    }
                }
                break;
            case 2:  // b. Picture, written by the plug-in on a worker: its answer ends the step.
                if (entry.capturePicture == 1) {
                    if (!params.localSavePath.isEmpty() && QFileInfo(params.localSavePath).isDir()) {
                        auto done = awaitAnswer(run, step);
                        linkage_.capturePicture(entry.deviceIP, params.localSavePath,
                                                params.capturePictureMode,
                                                [done](QString file) {
                                                    const int got = file.isEmpty() ? 0 : 1;
                                                    done(got, std::move(file));
                                                });
                        return StepEnd::Await;
                    }
                    logLinkage(alarmText("sAlarm_PictureNone"));
                }
                break;
            case 3:  // c. Camera pop-up or controller input window.
                if (entry.isIpc() && !entry.deviceIP.isEmpty() && !entry.deviceUserName.isEmpty() &&
                    !entry.devicePassword.isEmpty()) {
                    logLinkage(alarmFormat("sAlarm_PicturePopupBegin", {entry.deviceIP}));
                    IpcItem camera;
                    camera.hostName = event.hostName;
                    camera.host = event.host;
                    camera.ip = entry.deviceIP;
                    camera.userName = entry.deviceUserName;
                    camera.password = entry.devicePassword;
                    camera.port = entry.devicePort;
                    camera.channel = entry.deviceChannel;
                    camera.factory = entry.sdkName;
                    camera.alarmInPortNum = entry.alarmInPortNum;
                    camera.ipcName = linkage_.cameraName(entry.deviceIP);
                    linkage_.popupCamera(camera);
                    logLinkage(alarmText("sAlarm_PicturePopupEnd"));
                    return StepEnd::Go;
                }
                if (entry.isInput()) {
                    if (linkage_.hasInput(entry.inputSrc)) {
                        logLinkage(alarmFormat("sAlarm_OpenWindowsBegin", {entry.inputSrc}));
                        linkage_.showInputOnScreen(entry.inputSrc, entry.screenId);
                        logLinkage(alarmFormat("sAlarm_WindowsId", {entry.screenId}));
                    }
                    return StepEnd::Go;
                }
                break;
            case 4:  // d. Mail, sent from a worker: a slow server never holds the window.
                if (entry.sendEmail == 1) {
                    if (!params.mailComplete()) {
                        logLinkage(alarmText("sAlarm_ParametersNone"));
                        break;
                    }
                    MailRequest mail;
                    mail.host = params.smtp;
                    mail.port = quint16(params.port);
                    mail.userName = params.userName;
                    mail.password = params.password;
                    mail.recipients = params.recipientsText();
                    mail.sender = params.sFrom;
                    mail.subject = alarmText("sAlarm_EmailNotice");
                    mail.body = alarmFormat("sAlarm_EmailBody", {event.host, event.caption, entry.deviceIP});
                    if (!run.picture.isEmpty())
                        mail.attachmentFiles = {run.picture};  // whole: its folder may hold blanks
                    // The run waits aside; the others go on meanwhile.
                    std::shared_ptr<Run> self;
                    {
                        QMutexLocker lock(&mutex_);
                        if (ready_.empty() || ready_.front().get() != &run)
                            break;
                        self = ready_.front();
                        ready_.pop_front();
                        ++waiting_;
                    }
                    pool_.start([send = sendMail_, mail, back = mailReturn_, self] {
                        QString error;
                        const int result = send ? send(mail, &error) : -1;
                        if (result == 0)
                            logLinkageLine(alarmText("sAlarm_EmailSendSucc"));
                        else
                            logLinkageLine(mailFailureText(error));
                        QMutexLocker lock(&back->mutex);
                        if (back->resume)
                            back->resume(self);
                    });
                    return StepEnd::Wait;
                }
                break;
            case 5: {  // e. Plan: the stop mark only when the runner took the call.
                // No plan: an empty id or the null Guid (as the dialog stores "none"). A real
                // id whose plan is gone is said in the list, so the operator learns of it.
                if (entry.vxProjectId.isEmpty() || isNullGuidText(entry.vxProjectId))
                    break;
                logLinkage(alarmText("sAlarm_ProjectBegin"));
                QString why;
                switch (linkage_.callPlan(entry.vxProjectId, &why)) {
                    case AlarmLinkage::PlanCall::Taken:
                        logLinkage(alarmText("sAlarm_ProjectEnd"));
                        return StepEnd::Stop;
                    case AlarmLinkage::PlanCall::NotFound:
                        logLinkage(alarmFormat("sAlarm_PlanNotFound", {entry.vxProjectId}));
                        break;
                    case AlarmLinkage::PlanCall::NotTaken:
                        logLinkage(alarmFormat("sAlarm_PlanNotTaken", {why}));
                        break;
                }
                return StepEnd::Go;
            }
            case 6: {  // f. Scene: the controller's answer ends the step (answeredStep).
                int group = 0, scene = 0;
                if (entry.sceneId > 0 && decodeSceneId(entry.sceneId, &group, &scene)) {
                    auto done = awaitAnswer(run, step);
                    linkage_.recallScene(scene, group, [done](AlarmLinkage::SceneRecall r) {
                        done(r == AlarmLinkage::SceneRecall::Recalled   ? 1
                             : r == AlarmLinkage::SceneRecall::NoAnswer ? kSceneUnanswered
                                                                        : 0,
                             {});
                    });
                    return StepEnd::Await;
                }
                break;
            }
            case 7:  // g. Camera on the wall: the switch's answer ends the step.
                if (entry.screenId > 0 && !entry.isInput()) {
                    auto done = awaitAnswer(run, step);
                    linkage_.showCameraOnScreen(entry.deviceIP, entry.deviceChannel, entry.screenId,
                                                [done](int shown) { done(shown, {}); });
                    return StepEnd::Await;
                }
                break;
        }
    }
    return StepEnd::Go;
}

std::function<void(int, QString)> AlarmRuntime::awaitAnswer(Run& run, int step) {
    std::shared_ptr<Run> self;
    {
        QMutexLocker lock(&mutex_);
        // A run a new configuration ended meanwhile is no longer queued: nothing waits for
        // its answer.
        if (!ready_.empty() && ready_.front().get() == &run) {
            self = ready_.front();
            awaiting_ = true;
        }
        run.awaitedStep = step;
        run.answer.reset();
        run.answerFile.clear();
    }
    // The completion may come at once (nothing was sent) or later; after the runtime ended
    // it finds no context and does nothing.
    return [this, context = QPointer<QObject>(mainContext_), self, step](int answer, QString file) {
        if (!context || !self)
            return;
        QMutexLocker lock(&mutex_);
        if (!awaiting_ || self->awaitedStep != step || self->answer)
            return;  // answered already
        self->answer = answer;
        self->answerFile = std::move(file);
        awaiting_ = false;
        wakeLocked();
    };
}

AlarmRuntime::StepEnd AlarmRuntime::answeredStep(Run& run) {
    int answer = 0;
    QString file;
    {
        QMutexLocker lock(&mutex_);
        answer = run.answer.value_or(0);
        run.answer.reset();
        file = std::exchange(run.answerFile, QString());
    }
    const int step = std::exchange(run.awaitedStep, 0);
    if (step == 2) {
        run.picture = file;
        // No player showed the camera (or the capture failed): said, not passed over in silence.
        if (file.isEmpty())
            logLinkage(alarmFormat("sAlarm_PictureNotTaken", {run.entry.deviceIP}));
        return StepEnd::Go;
    }
    if (step == 6) {
        // A recall the controller did not answer may still take effect: said so, not failed.
        const char* text = answer == kSceneUnanswered ? "sAlarm_SceneUnanswered"
                           : answer > 0               ? "sAlarm_SceneLoadSucc"
                                                      : "sAlarm_SceneLoadFail";
        logLinkage(alarmFormat(text, {run.entry.sceneId}));
        return answer == 1 ? StepEnd::Stop : StepEnd::Go;
    }
    if (answer >= 0)
        logLinkage(alarmFormat(answer > 0 ? "sAlarm_WindowsPopupSucc" : "sAlarm_WindowsPopupFail",
                               {run.entry.screenId}));
    return StepEnd::Go;
}

}  // namespace vx::alarms
