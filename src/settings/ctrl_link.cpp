#include "settings/ctrl_link.h"

#include "foundation/device/device_magr.h"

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
    if (magr_) {
        connect(magr_, &DeviceMagr::frameFinished, this, [this](const QueuedFrameResult& r) {
            const auto it = queued_.find(r.id);
            if (it == queued_.end())
                return;
            const QByteArray frame = it->second;
            queued_.erase(it);
            // The next frame of the write goes into the queue now, while the queue still
            // steps: it leaves at once, as it would have behind this one.
            feedNext();
            finishWrite(frame, r.outcome);
        });
    }
}

CtrlLink::~CtrlLink() {
    // Stops and joins the worker before the link goes, while jobs_ still points at it: a
    // sequence that runs on after the cancel may still post progress through this link
    // (dropped, being of a cancelled generation). reset() would clear the pointer first.
    jobs_.get_deleter()(jobs_.get());
    (void)jobs_.release();
}

int CtrlLink::queueCommand(const QByteArray& frame, int timeoutMs) {
    if (!magr_) {
        const int queued = inner_.queueCommand(frame, timeoutMs);
        framesQueued_ += queued >= 0 ? 1 : 0;
        return queued;
    }
    // One frame of this link in the queue at a time: the others wait here, where they can be
    // taken back unsent.
    if (!queued_.empty() || !waiting_.empty()) {
        waiting_.push_back({frame, timeoutMs});
    } else if (!enqueue(frame, timeoutMs)) {
        return -1;
    }
    ++pending_;
    ++framesQueued_;
    return 0;
}

bool CtrlLink::enqueue(const QByteArray& frame, int timeoutMs) {
    // Sent once: a controller that was only stopped carries out every copy it got.
    const std::optional<quint64> id = magr_->enqueue(frame, timeoutMs, 1);
    if (id)
        queued_.emplace(*id, frame);
    return id.has_value();
}

void CtrlLink::feedNext() {
    while (queued_.empty() && !waiting_.empty()) {
        const Waiting next = waiting_.front();
        waiting_.pop_front();
        if (enqueue(next.frame, next.timeoutMs))
            return;
        // The queue refused it (no link): it failed without leaving.
        --pending_;
        failed_ << next.frame;
    }
}

QByteArrayList CtrlLink::framesOut() const {
    QByteArrayList frames;
    for (const auto& entry : queued_)
        frames << entry.second;
    return frames;
}

QByteArrayList CtrlLink::withdrawUnsent() {
    QByteArrayList taken;
    for (const Waiting& w : waiting_)
        taken << w.frame;
    pending_ -= int(waiting_.size());
    waiting_.clear();
    return taken;
}

void CtrlLink::finishWrite(const QByteArray& frame, FrameOutcome outcome) {
    --pending_;
    if (outcome == FrameOutcome::Confirmed || outcome == FrameOutcome::Refused)
        Q_EMIT frameAnswered();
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
