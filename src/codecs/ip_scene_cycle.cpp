/*
 * Holds at most one current cycle thread, built by the caller's factory, and supplies three
 * operator texts about the cycle. start() wires the thread to delete itself before running it;
 * stop() lets go of it, signals it to end and does not wait. Both report through runningChanged.
 */
#include "codecs/ip_scene_cycle.h"

#include "foundation/lang/lang_mgr.h"
#include "foundation/lang/resource_texts.h"

#include <mutex>

namespace vx::codecs {

IpSceneCycle::IpSceneCycle(ThreadFactory make, std::function<void(QThread*)> stopThread,
                           QObject* parent)
    : QObject(parent), make_(std::move(make)), stopThread_(std::move(stopThread)) {}

IpSceneCycle::~IpSceneCycle() {
    stop();
}

bool IpSceneCycle::running() const {
    return thread_ && !thread_->isFinished();
}

bool IpSceneCycle::start() {
    if (running() || !make_)
        return false;
    QThread* t = make_();
    if (!t)
        return false;
    thread_ = t;
    // The thread frees itself once it ended, whoever asked it to.
    t->setParent(nullptr);
    // thread_ is a QPointer, so it turns null by itself once this deletion has happened.
    connect(t, &QThread::finished, t, &QObject::deleteLater);
    // Sends the state at that moment, not a fixed false: a thread stopped earlier may finish after
    // a new start(), and then a cycle does run.
    connect(t, &QThread::finished, this, [this] { Q_EMIT runningChanged(running()); });
    t->start();
    Q_EMIT runningChanged(true);
    return true;
}

QString ipSceneCycleNoScenesText() {
    static std::once_flag registered;
    static const RegisteredText kText{"SIPSceneCycleNoScenes", u"没有可以轮巡的解码卡场景。"};
    // Registers the text once, ahead of the first lookup; concurrent first callers wait here.
    std::call_once(registered, [] { registerLanguageTexts({&kText, 1}); });
    return resText(kText.name, QString::fromUtf16(kText.builtin));
}

QString ipSceneCycleNotResumedText() {
    static std::once_flag registered;
    static const RegisteredText kText{"SIPSceneCycleNotResumed",
                                      u"上次退出时解码卡场景轮巡在运行，但没有可以轮巡的场景，轮巡没有重新开启。"};
    std::call_once(registered, [] { registerLanguageTexts({&kText, 1}); });
    return resText(kText.name, QString::fromUtf16(kText.builtin));
}

QString ipSceneCycleNotResumedOfflineText() {
    static std::once_flag registered;
    static const RegisteredText kText{
        "SIPSceneCycleNotResumedOffline",
        u"上次退出时解码卡场景轮巡在运行，但没有连上控制器，读不到它的解码卡场景，轮巡没有重新开启。"};
    std::call_once(registered, [] { registerLanguageTexts({&kText, 1}); });
    return resText(kText.name, QString::fromUtf16(kText.builtin));
}

void IpSceneCycle::stop() {
    if (!thread_)
        return;
    QThread* t = thread_;
    // Cleared before the callback and the signal, so a stop() called from either finds nothing
    // left to do.
    thread_ = nullptr;
    if (stopThread_)
        stopThread_(t);
    t->requestInterruption();
    Q_EMIT runningChanged(false);
}

}  // namespace vx::codecs
