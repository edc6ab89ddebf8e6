#include "main/wallops/window_command_watch.h"

#include "foundation/app/debug_log.h"
#include "foundation/delphi/format_text.h"
#include "foundation/device/device_magr.h"
#include "foundation/device/window_commands.h"
#include "foundation/lang/lang_mgr.h"

#include <QTimer>

namespace vx {
namespace {

constexpr RegisteredText kWatchTexts[] = {
    {"SWndCmdNotConfirmed",
     u"控制器没有确认窗口命令 %s（发送 %d 次），已从控制器重新读取这一组的窗口。"},
};

}  // namespace

std::span<const RegisteredText> windowCommandWatchTexts() {
    return kWatchTexts;
}

QString windowCommandFailedText(const QueuedFrameResult& result) {
    static const bool registered = [] {
        registerLanguageTexts(kWatchTexts);
        return true;
    }();
    (void)registered;
    return delphiFormat(resText("SWndCmdNotConfirmed"),
                        {QString::fromLatin1(result.frame), result.sends});
}

WindowCommandWatch::WindowCommandWatch(Hooks hooks, QObject* parent)
    : QObject(parent), hooks_(std::move(hooks)), timer_(new QTimer(this)) {
    timer_->setSingleShot(true);
    timer_->setInterval(kRereadDelayMs);
    connect(timer_, &QTimer::timeout, this, &WindowCommandWatch::rereadPending);
}

void WindowCommandWatch::watch(DeviceMagr& magr) {
    connect(&magr, &DeviceMagr::frameFinished, this, &WindowCommandWatch::frameFinished);
}

void WindowCommandWatch::frameFinished(const QueuedFrameResult& result) {
    // Offline nothing answers: a frame sent there is no failure, and there is no controller
    // to read the windows from.
    if (frameTaken(result.outcome))
        return;
    const std::optional<int> group = windowFrameGroup(result.frame);
    if (!group)
        return;
    const QString text = windowCommandFailedText(result);
    debugLog(QStringLiteral("WindowCommand"), text);
    if (hooks_.tell)
        hooks_.tell(text);
    pending_.insert(*group);
    tries_ = 0;
    timer_->start();
}

void WindowCommandWatch::rereadPending() {
    std::set<int> left;
    for (const int group : pending_) {
        if (hooks_.reread && !hooks_.reread(group))
            left.insert(group);
    }
    pending_ = std::move(left);
    if (!pending_.empty() && ++tries_ < kMaxRereadTries)
        timer_->start();
    else
        pending_.clear();
}

}  // namespace vx
