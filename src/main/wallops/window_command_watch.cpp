/*
 * Turns finished window frames into operator messages, canvas marks and a delayed read of the
 * affected wall groups. The device manager's signal enters at frameFinished, which marks the
 * window, tells the failure, notes the group in pending_ and starts the timer. The timer leads to
 * rereadPending, which asks the reread hook for each noted group and keeps those that could not
 * start for another round. pending_ and tries_ carry the state between the two, and the text
 * functions above the class only choose and fill the messages.
 */
#include "main/wallops/window_command_watch.h"

#include "foundation/app/debug_log.h"
#include "foundation/delphi/format_text.h"
#include "foundation/device/device_magr.h"
#include "foundation/lang/lang_mgr.h"

#include <QPointer>
#include <QTimer>
#include <algorithm>

namespace vx {
namespace {

constexpr RegisteredText kWatchTexts[] = {
    {"SWndCmdNotConfirmed", u"控制器没有确认窗口命令 %s（发送 %d 次）。"},
    {"SWndCmdNotConfirmedMarked",
     u"控制器没有确认窗口 %d 的命令 %s（发送 %d 次），画布上已把这个窗口标为未确认。"},
    // The same texts for a command sent once (English counts "1 time", not "1 times").
    {"SWndCmdNotConfirmedOnce", u"控制器没有确认窗口命令 %s（发送 %d 次）。"},
    {"SWndCmdNotConfirmedMarkedOnce",
     u"控制器没有确认窗口 %d 的命令 %s（发送 %d 次），画布上已把这个窗口标为未确认。"},
    {"SWndCloseNotConfirmedOnce",
     u"控制器没有确认关闭窗口 %d 的命令 %s（发送 %d 次），墙上可能仍显示这个窗口。"},
    {"SWndCloseAllNotConfirmedOnce",
     u"控制器没有确认关闭全部窗口的命令 %s（发送 %d 次），墙上可能仍显示窗口。"},
    {"SWndCmdNotSent",
     u"与控制器的连接已断开（串口已拔出或网络连接已断），窗口命令 %s 没有发出。"},
    {"SWndCmdNotSentMarked",
     u"与控制器的连接已断开，窗口 %d 的命令 %s 没有发出，画布上已标为未确认。"},
    {"SWndCloseNotConfirmed",
     u"控制器没有确认关闭窗口 %d 的命令 %s（发送 %d 次），墙上可能仍显示这个窗口。"},
    {"SWndCloseAllNotConfirmed",
     u"控制器没有确认关闭全部窗口的命令 %s（发送 %d 次），墙上可能仍显示窗口。"},
    {"SWndRereadDone", u"已从控制器重新读取墙组 %d 的窗口，画布显示的是控制器上的窗口。"},
    {"SWndRereadFailed", u"无法从控制器重新读取墙组 %d 的窗口，墙上可能与画布不同；控制器再应答时会重新读取。"},
    {"SWndRereadOnAnswer", u"控制器又应答了：已重新读取墙上的窗口，画布显示的是控制器上的窗口。"},
    {"SWndDragNoAnswer",
     u"控制器没有应答（前面的命令在等它的回复），信号源没有拖上墙。请检查控制器和连接。"},
    {"SWndDragLinkBusy",
     u"控制器正忙（在等前面命令的回复，或在读取墙上的窗口），信号源没有拖上墙，请稍后再拖。"},
};

QString watchText(const QByteArray& name, std::initializer_list<QVariant> args) {
    // The static's initializer runs once, on the first text asked for, so the texts are registered
    // before resText looks one up.
    static const bool registered = [] {
        registerLanguageTexts(kWatchTexts);
        return true;
    }();
    (void)registered;
    return delphiFormat(resText(name.constData()), args);
}

}  // namespace

std::span<const RegisteredText> windowCommandWatchTexts() {
    return kWatchTexts;
}

// Goes from the most specific text to the most general: never sent, close, close all, marked
// window, then any other frame. A frame that windowFrameInfo cannot read still gets a text, only
// without a window number.
QString windowCommandFailedText(const QueuedFrameResult& result, bool marked) {
    const QString frame = QString::fromLatin1(result.frame);
    const std::optional<WindowFrameInfo> info = windowFrameInfo(result.frame);
    if (result.outcome == FrameOutcome::Dropped && result.sends == 0) {
        // The frame never left: the link is gone, not the controller silent.
        if (info && marked)
            return watchText("SWndCmdNotSentMarked", {info->wndId, frame});
        return watchText("SWndCmdNotSent", {frame});
    }
    // After a single send the key gains "Once": "SWndCmdNotConfirmed" becomes
    // "SWndCmdNotConfirmedOnce". Each key passed here therefore needs such a twin in kWatchTexts,
    // with the same placeholders in the same order.
    const auto counted = [&result](const char* name) {
        return result.sends == 1 ? QByteArray(name) + "Once" : QByteArray(name);
    };
    if (info && info->kind == WindowFrameKind::Close)
        return watchText(counted("SWndCloseNotConfirmed"), {info->wndId, frame, result.sends});
    if (info && info->kind == WindowFrameKind::CloseAll)
        return watchText(counted("SWndCloseAllNotConfirmed"), {frame, result.sends});
    if (info && marked)
        return watchText(counted("SWndCmdNotConfirmedMarked"), {info->wndId, frame, result.sends});
    return watchText(counted("SWndCmdNotConfirmed"), {frame, result.sends});
}

QString windowRereadText(int deviceGroup, bool read) {
    // Device group 0 is the only wall of a controller without groups: the first tab.
    return watchText(read ? "SWndRereadDone" : "SWndRereadFailed", {std::max(1, deviceGroup)});
}

QString windowRereadOnAnswerText() {
    return watchText("SWndRereadOnAnswer", {});
}

QString dragWhileLinkBusyText(const DeviceMagr& magr) {
    return dragWhileLinkBusyText(magr.owesAnswer() || magr.queue().inFlightOverdue());
}

QString dragWhileLinkBusyText(bool controllerSilent) {
    return watchText(controllerSilent ? "SWndDragNoAnswer" : "SWndDragLinkBusy", {});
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

void WindowCommandWatch::tell(const QString& text) {
    // The log gets the text even when no tell hook is set.
    debugLog(QStringLiteral("WindowCommand"), text);
    if (hooks_.tell)
        hooks_.tell(text);
}

void WindowCommandWatch::frameFinished(const QueuedFrameResult& result) {
    const std::optional<WindowFrameInfo> info = windowFrameInfo(result.frame);
    if (!info)
        return;
    // Offline nothing answers: a frame sent there is no failure, and there is no controller
    // to read the windows from.
    if (frameTaken(result.outcome)) {
        // Only a confirmed Place frame clears the mark. Other outcomes that count as taken prove
        // nothing about the wall, and a confirmed Layer frame leaves the mark alone.
        if (result.outcome == FrameOutcome::Confirmed && info->kind == WindowFrameKind::Place &&
            hooks_.mark)
            hooks_.mark(info->group, info->wndId, false);
        return;
    }
    // Tested before marking and telling, so a frame for an absent group leaves nothing but a log
    // line.
    if (hooks_.groupExists && !hooks_.groupExists(info->group)) {
        debugLog(QStringLiteral("WindowCommand"),
                 QStringLiteral("Not confirmed for a group the controller does not have: ") +
                     QString::fromLatin1(result.frame));
        return;
    }
    // Close and CloseAll frames never reach the mark hook. For the others its answer, whether the
    // canvas shows the window, also decides which text is told.
    const bool onCanvas = info->kind == WindowFrameKind::Place || info->kind == WindowFrameKind::Layer;
    const bool marked = onCanvas && hooks_.mark && hooks_.mark(info->group, info->wndId, true);
    tell(windowCommandFailedText(result, marked));
    // A set, so several failures in one group lead to one read.
    pending_.insert(info->group);
    // A new failure gives the groups already waiting their full number of tries again.
    tries_ = 0;
    // Starting a running timer restarts its delay, so the read waits until no failure has come for
    // kRereadDelayMs.
    timer_->start();
}

void WindowCommandWatch::rereadPending() {
    std::set<int> left;
    for (const int group : pending_) {
        // The read may end after this object is gone; the QPointer is then null and the outcome is
        // dropped instead of reaching a deleted object.
        QPointer<WindowCommandWatch> self(this);
        const auto done = [self, group](bool read) {
            if (self)
                self->tell(windowRereadText(group, read));
        };
        // Without a reread hook the group is told as not read at once and is not tried again.
        if (!hooks_.reread)
            done(false);
        else if (!hooks_.reread(group, done))
            left.insert(group);
    }
    // Groups whose read has started leave the set before their outcome is known, so
    // rereadWaiting() speaks of reads yet to start, not of those under way.
    pending_ = std::move(left);
    if (pending_.empty())
        return;
    // With 20 tries at 300 ms, a group that stays busy is asked on 20 timer runs, about 6 seconds
    // in all; the 20th makes tries_ 20 and falls through to giving up.
    if (++tries_ < kMaxRereadTries) {
        timer_->start();
        return;
    }
    // Still busy: the windows were not read, and the operator learns it.
    for (const int group : pending_)
        tell(windowRereadText(group, false));
    pending_.clear();
}

}  // namespace vx
