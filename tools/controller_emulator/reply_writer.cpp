/*
 * Turns a reply plan into timed writes to the sink. Bytes to hold collect in one buffer until the
 * next unheld write carries them in front of its own, or until the hold timer sends them alone.
 */
#include "controller_emulator/reply_writer.h"

namespace vx::emu {

ReplyWriter::ReplyWriter(Sink sink, QObject* parent) : QObject(parent), sink_(std::move(sink)) {
    holdTimer_.setSingleShot(true);
    holdTimer_.setInterval(kMergeHoldMs);
    connect(&holdTimer_, &QTimer::timeout, this, &ReplyWriter::flushHeld);
}

void ReplyWriter::send(const ReplyPlan& plan) {
    int at = 0;
    for (const OutgoingWrite& w : plan.writes) {
        // Delays add up: writes with afterMs 0, 20 and 30 go out at 0, 20 and 50 ms.
        at += w.afterMs;
        const bool hold = plan.holdForMerge;
        if (at == 0) {
            emit_(w.bytes, hold);
        } else {
            QTimer::singleShot(at, this, [this, bytes = w.bytes, hold] { emit_(bytes, hold); });
        }
    }
}

void ReplyWriter::sendNow(const QByteArray& bytes) {
    emit_(bytes, false);
}

void ReplyWriter::emit_(const QByteArray& bytes, bool hold) {
    if (hold) {
        held_ += bytes;
        // Starting a running timer restarts it, so the wait counts from the last held write.
        holdTimer_.start();
        return;
    }
    holdTimer_.stop();
    sink_(held_ + bytes);
    held_.clear();
}

void ReplyWriter::flushHeld() {
    if (held_.isEmpty())
        return;
    sink_(held_);
    held_.clear();
}

}  // namespace vx::emu
