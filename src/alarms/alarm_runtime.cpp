#include "alarms/alarm_runtime.h"

#include "alarms/alarm_texts.h"
#include "alarms/wide_text.h"
#include "foundation/plugins/alarm_log.h"
#include "foundation/plugins/plugin_interfaces.h"

#include <QDir>
#include <QFileInfo>
#include <QMutexLocker>
#include <QThread>
#include <chrono>
#include <future>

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


// Where an entry is the same entry after the configuration was replaced.
bool sameEntry(const AlarmCfgItem& a, const AlarmCfgItem& b) {
    return a.alarmHostName == b.alarmHostName && a.alarmInPortNum == b.alarmInPortNum;
}

}  // namespace

AlarmRuntime::AlarmRuntime(IxPluginsSrv* plugins, AlarmLinkage& linkage, QObject* parent)
    : QObject(parent),
      plugins_(plugins),
      linkage_(linkage),
      sendMail_([](const MailRequest& r, QString* e) { return vx::sendMail(r, configuredMailSettings(), e); }),
      mainContext_(new QObject(this)) {
    qRegisterMetaType<AlarmEvent>();
    registerAlarmTexts();
    pool_.setMaxThreadCount(kMaxWorkers);
    pool_.setExpiryTimeout(10000);
    QMutexLocker lock(&gAlarmSink.mutex);
    gAlarmSink.target = this;
}

AlarmRuntime::~AlarmRuntime() {
    {
        QMutexLocker lock(&gAlarmSink.mutex);
        if (gAlarmSink.target == this)
            gAlarmSink.target = nullptr;
    }
    if (armed_)
        disarm();
    stopping_ = true;
    {
        QMutexLocker lock(&mutex_);
        waiting_.clear();
    }
    pool_.clear();
    pool_.waitForDone(2000);
    delete mainContext_;  // queued steps still waiting are dropped with it
    mainContext_ = nullptr;
    pool_.waitForDone();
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

void AlarmRuntime::arm() {
    const QString app = alarmText("sAlarm_Application");
    const QString category = alarmText("sAlarm_DeployLog");
    if (armed_) {
        log(app, category, alarmText("sAlarm_DeployRepeat"));
        return;
    }
    IxPlugin* plugin = alarmPlugin(true);
    if (!plugin)
        return;
    const std::vector<HostInfo> hosts = config().hosts;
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
            log(app, category, alarmFormat("sAlarm_DeploySucc", {ip}));
        } else {
            log(app, category, alarmFormat("sAlarm_DeployErr", {ip}));
        }
    }
    if (any != armed_) {
        armed_ = any;
        Q_EMIT armedChanged(armed_);
    }
}

void AlarmRuntime::disarm() {
    const QString app = alarmText("sAlarm_Application");
    if (IxPlugin* plugin = alarmPlugin(false)) {
        for (int i = 0; i < plugin->alarmHostCount(); ++i) {
            IxAlarmHost* h = plugin->getAlarmHost(i);
            if (!h)
                continue;
            const QString ip = fromWide(h->getIP());
            log(app, alarmText("sAlarm_DisarmLog"),
                alarmFormat(h->closeAlarm() ? "sAlarm_DisarmSucc" : "sAlarm_DisarmErr", {ip}));
        }
    }
    if (armed_) {
        armed_ = false;
        Q_EMIT armedChanged(false);
    }
}

void AlarmRuntime::clearAlarms() {
    const QString app = alarmText("sAlarm_Application");
    if (IxPlugin* plugin = alarmPlugin(false)) {
        for (int i = 0; i < plugin->alarmHostCount(); ++i) {
            IxAlarmHost* h = plugin->getAlarmHost(i);
            if (!h)
                continue;
            const QString ip = fromWide(h->getIP());
            log(app, alarmText("sAlarm_ClearLog"),
                alarmFormat(h->clearAlarm(h->getSession(), -1) ? "sAlarm_ClearSucc"
                                                               : "sAlarm_ClearErr",
                            {ip}));
        }
    }
    if (armed_) {
        armed_ = false;
        Q_EMIT armedChanged(false);
    }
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

// --- The pool -----------------------------------------------------------------------------

bool AlarmRuntime::queueEvent(const AlarmEvent& event) {
    if (stopping_)
        return false;
    {
        QMutexLocker lock(&mutex_);
        for (const AlarmEvent& w : waiting_) {
            if (w.duplicate(event, false))
                return false;
        }
        if (int(waiting_.size()) >= kMaxWaitingEvents) {
            const int n = ++dropped_;
            lock.unlock();
            log(alarmText("sAlarm_ApplicationThread"), alarmText("sAlarm_Linkage"),
                alarmFormat("sAlarm_Dropped", {n}));
            return false;
        }
        waiting_.push_back(event);
    }
    pool_.start([this] { processNext(); });
    return true;
}

int AlarmRuntime::pendingEvents() const {
    QMutexLocker lock(&mutex_);
    return int(waiting_.size()) + running_;
}

bool AlarmRuntime::waitIdle(int timeoutMs) {
    return pool_.waitForDone(timeoutMs);
}

void AlarmRuntime::processNext() {
    AlarmEvent event;
    {
        QMutexLocker lock(&mutex_);
        if (waiting_.empty() || stopping_)
            return;
        event = waiting_.front();
        waiting_.pop_front();
        ++running_;
    }
    process(event);
    --running_;
}

bool AlarmRuntime::onMain(const std::function<void()>& fn) {
    if (stopping_)
        return false;
    if (QThread::currentThread() == thread()) {
        fn();
        return true;
    }
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> finished = done->get_future();
    if (!QMetaObject::invokeMethod(mainContext_, [fn, done] {
            fn();
            done->set_value();
        }, Qt::QueuedConnection))
        return false;
    // The main thread may be ending: give up the wait then, bounded by the stop flag.
    while (finished.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready) {
        if (stopping_)
            return false;
    }
    return true;
}

void AlarmRuntime::process(const AlarmEvent& event) {
    QString hostName;
    quint64 generation = 0;
    {
        QMutexLocker lock(&mutex_);
        generation = generation_;
        if (const HostInfo* h = config_.hostByAddress(event.host))
            hostName = h->hostName;
    }
    int run = 0;
    // Announced on the runtime's thread, whichever worker finished.
    auto finish = [this, &event, &run] {
        if (stopping_)
            return;
        QMetaObject::invokeMethod(
            mainContext_, [this, event, run] { Q_EMIT requestFinished(event, run); },
            Qt::QueuedConnection);
    };
    if (hostName.isEmpty()) {
        finish();
        return;
    }
    for (int i = 0;; ++i) {
        AlarmCfgItem entry;
        AlarmConfig params;
        bool start = false;
        QString typeLine;
        {
            QMutexLocker lock(&mutex_);
            if (generation != generation_ || i >= int(config_.items.size()))
                break;
            AlarmCfgItem& item = config_.items[i];
            if (item.alarmHostName != hostName)
                continue;
            switch (event.alarmType) {
                case alarm_type::kCidZone:
                case alarm_type::kSwitchShort:
                case alarm_type::kSwitchOpen:
                    // The test and the set under one lock: one event starts an entry.
                    if (item.alarmType == 0 && item.alarmInPortNum == event.alarmInPortNum) {
                        item.alarmType = event.alarmType;
                        entry = item;
                        start = true;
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
                    typeLine = alarmFormat("sAlarm_TypeLine", {item.alarmType, item.alarmInPortNum});
                    break;
            }
            if (start) {
                params = config_;
                params.items.clear();
                params.hosts.clear();
            }
        }
        if (!typeLine.isEmpty())
            logLinkage(typeLine);
        if (!start)
            continue;
        ++run;
        const StepEnd end = runLinkage(event, entry, params);
        if (end != StepEnd::Go)
            break;
    }
    finish();
}

AlarmRuntime::StepEnd AlarmRuntime::runLinkage(const AlarmEvent& event, const AlarmCfgItem& entry,
                                               const AlarmConfig& params) {
    // a. Sound.
    if (entry.playVoice == 1) {
        logLinkage(alarmText("sAlarm_PlayVoiceBegin"));
        if (QFileInfo(params.alarmVoice).isFile()) {
            bool played = false;
            if (!onMain([&] { played = linkage_.playSound(params.alarmVoice); }))
                return StepEnd::Abort;
            if (played)
                logLinkage(alarmText("sAlarm_PlayVoiceEnd"));
        }
    }
    // b. Picture.
    QString picture;
    if (entry.capturePicture == 1) {
        if (!params.localSavePath.isEmpty() && QFileInfo(params.localSavePath).isDir()) {
            if (!onMain([&] {
                    picture = linkage_.capturePicture(entry.deviceIP, params.localSavePath,
                                                      params.capturePictureMode);
                }))
                return StepEnd::Abort;
        } else {
            logLinkage(alarmText("sAlarm_PictureNone"));
        }
    }
    // c. Camera pop-up or controller input window.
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
        if (!onMain([&] {
                camera.ipcName = linkage_.cameraName(entry.deviceIP);
                linkage_.popupCamera(camera);
            }))
            return StepEnd::Abort;
        logLinkage(alarmText("sAlarm_PicturePopupEnd"));
    } else if (entry.isInput()) {
        bool found = false;
        if (!onMain([&] {
                found = linkage_.hasInput(entry.inputSrc);
                if (found) {
                    logLinkage(alarmFormat("sAlarm_OpenWindowsBegin", {entry.inputSrc}));
                    linkage_.showInputOnScreen(entry.inputSrc, entry.screenId);
                    logLinkage(alarmFormat("sAlarm_WindowsId", {entry.screenId}));
                }
            }))
            return StepEnd::Abort;
    }
    // d. Mail, sent from this worker: a slow server never holds the window.
    if (entry.sendEmail == 1) {
        if (params.mailComplete()) {
            MailRequest mail;
            mail.host = params.smtp;
            mail.port = quint16(params.port);
            mail.userName = params.userName;
            mail.password = params.password;
            mail.recipients = params.recipientsText();
            mail.sender = params.sFrom;
            mail.subject = alarmText("sAlarm_EmailNotice");
            mail.body = alarmFormat("sAlarm_EmailBody", {event.host, event.caption, entry.deviceIP});
            mail.attachments = picture;
            QString error;
            const int result = sendMail_ ? sendMail_(mail, &error) : -1;
            if (result == 0)
                logLinkage(alarmText("sAlarm_EmailSendSucc"));
            else
                logLinkage(alarmFormat("sAlarm_EmailSendFail", {error}));
        } else {
            logLinkage(alarmText("sAlarm_ParametersNone"));
        }
    }
    if (stopping_)
        return StepEnd::Abort;
    // e. Plan: the stop mark only when the runner took the call.
    bool stop = false;
    if (!entry.vxProjectId.isEmpty()) {
        AlarmLinkage::PlanCall call = AlarmLinkage::PlanCall::NotFound;
        QString why;
        if (!onMain([&] {
                logLinkage(alarmText("sAlarm_ProjectBegin"));
                call = linkage_.callPlan(entry.vxProjectId, &why);
            }))
            return StepEnd::Abort;
        switch (call) {
            case AlarmLinkage::PlanCall::Taken:
                stop = true;
                logLinkage(alarmText("sAlarm_ProjectEnd"));
                break;
            case AlarmLinkage::PlanCall::NotFound:
                logLinkage(alarmFormat("sAlarm_PlanNotFound", {entry.vxProjectId}));
                break;
            case AlarmLinkage::PlanCall::NotTaken:
                logLinkage(alarmFormat("sAlarm_PlanNotTaken", {why}));
                break;
        }
        if (stop)
            return StepEnd::Stop;
    }
    // f. Scene.
    int group = 0, scene = 0;
    if (entry.sceneId > 0 && decodeSceneId(entry.sceneId, &group, &scene)) {
        bool recalled = false;
        if (!onMain([&] { recalled = linkage_.recallScene(scene, group); }))
            return StepEnd::Abort;
        logLinkage(alarmFormat(recalled ? "sAlarm_SceneLoadSucc" : "sAlarm_SceneLoadFail",
                               {entry.sceneId}));
        if (recalled)
            return StepEnd::Stop;
    }
    // g. Camera on the wall.
    if (entry.screenId > 0 && !entry.isInput()) {
        int shown = -1;
        if (!onMain([&] {
                shown = linkage_.showCameraOnScreen(entry.deviceIP, entry.deviceChannel,
                                                    entry.screenId);
            }))
            return StepEnd::Abort;
        if (shown >= 0)
            logLinkage(alarmFormat(shown > 0 ? "sAlarm_WindowsPopupSucc" : "sAlarm_WindowsPopupFail",
                                   {entry.screenId}));
    }
    return StepEnd::Go;
}

}  // namespace vx::alarms
