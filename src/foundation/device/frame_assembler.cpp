/*
 * Splits incoming bytes into lines with a small state machine: a partial frame and the discard
 * state last from one feed to the next, while loose text is flushed before feed returns.
 */
#include "foundation/device/frame_assembler.h"

namespace vx {

void FrameAssembler::reset() {
    pending_.clear();
    loose_.clear();
    inFrame_ = false;
    discarding_ = false;
}

void FrameAssembler::flushLoose(QList<QByteArray>& out) {
    const QByteArray trimmed = loose_.trimmed();
    if (!trimmed.isEmpty())
        out.append(trimmed);
    loose_.clear();
}

QList<QByteArray> FrameAssembler::feed(QByteArrayView chunk, qint64 nowMs) {
    QList<QByteArray> out;
    // Compared before lastFeedMs_ is overwritten: with the default limit a gap of 200 ms still
    // continues the frame, 201 ms drops it.
    if (inFrame_ && nowMs - lastFeedMs_ > staleAfterMs_)
        reset();
    lastFeedMs_ = nowMs;
    for (char c : chunk) {
        if (c == '<') {
            flushLoose(out);
            pending_ = QByteArray(1, '<');
            inFrame_ = true;
            discarding_ = false;
        } else if (c == '>' && inFrame_) {
            pending_ += '>';
            out.append(pending_);
            pending_.clear();
            inFrame_ = false;
        } else if (inFrame_) {
            if (pending_.size() >= kMaxFrameBytes) {
                reset();
                // Set after reset, which clears it; it outlasts this chunk if no "<" follows.
                discarding_ = true;  // the rest of the run up to the next "<" goes too
                continue;
            }
            pending_ += c;
        } else if (!discarding_) {
            if (loose_.size() < kMaxFrameBytes)
                loose_ += c;
        }
    }
    flushLoose(out);
    return out;
}

}  // namespace vx
