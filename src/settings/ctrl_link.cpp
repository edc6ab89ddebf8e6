#include "settings/ctrl_link.h"

#include "foundation/device/device_magr.h"
#include "foundation/device/queued_outcome.h"

#include <QPointer>
#include <QStringList>

namespace vx {

CtrlLink::CtrlLink(ControllerChannel& inner, DeviceMagr* magr, QObject* parent)
    : QObject(parent), inner_(inner), magr_(magr) {
    // The sequences' channel is this link, so their writes are tracked as the dialogs' are.
    // A link over the device manager itself reads through its exchanges even when writes go
    // unchecked.
    jobs_ = std::make_unique<DeviceJobs>(*this, magr ? magr : dynamic_cast<DeviceMagr*>(&inner));
    connect(jobs_.get(), &DeviceJobs::busyChanged, this, &CtrlLink::busyChanged);
}

CtrlLink::~CtrlLink() {
    // Stops and joins the worker before the link goes, while jobs_ still points at it: a
    // sequence that runs on after the cancel may still post progress through this link
    // (dropped, being of a cancelled generation). reset() would clear the pointer first.
    jobs_.get_deleter()(jobs_.get());
    (void)jobs_.release();
}

int CtrlLink::queueCommand(const QByteArray& frame, int timeoutMs) {
    if (!magr_)
        return inner_.queueCommand(frame, timeoutMs);
    if (!queueWithOutcome(
            *magr_, frame, timeoutMs, this,
            [this, frame](FrameOutcome outcome) { finishWrite(frame, outcome); }, 1))
        return -1;
    ++pending_;
    return 0;
}

void CtrlLink::finishWrite(const QByteArray& frame, FrameOutcome outcome) {
    --pending_;
    // Offline (demo mode) a frame sent is a write done: nothing answers there.
    if (!frameTaken(outcome))
        failed_ << frame;
    if (outcome == FrameOutcome::TimedOut || outcome == FrameOutcome::Dropped)
        unanswered_ << frame;
    if (pending_ > 0)
        return;
    lastUnanswered_ = std::exchange(unanswered_, {});
    const QByteArrayList failed = std::exchange(failed_, {});
    Q_EMIT settled(failed);
}

QString frameWords(const QByteArrayList& frames) {
    QStringList words;
    for (const QByteArray& f : frames) {
        QByteArray w = f;
        if (w.startsWith('<'))
            w.remove(0, 1);
        const qsizetype end = w.indexOf(',') >= 0 ? w.indexOf(',') : w.indexOf('>');
        const QString word = QString::fromLatin1(end >= 0 ? w.left(end) : w);
        if (!words.contains(word))
            words << word;
    }
    return words.join(QStringLiteral(", "));
}

}  // namespace vx
