#pragma once
// Cuts the bytes received from the controller (UDP datagrams, TCP reads, serial reads) into
// lines, one per frame. One datagram or read may hold several frames, and a frame may be
// split over several reads; both are handled here:
//   - every complete "<...>" becomes one line, brackets included; a "<" inside a frame
//     starts it over, as the controller's own readers do;
//   - a "<" whose ">" has not come yet stays pending for the next chunk, and is dropped when
//     the next chunk comes more than `staleAfterMs` later;
//   - text outside any frame that is not blank becomes a line of its own ("ERR" sent without
//     brackets, for example).

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

namespace vx {

class FrameAssembler {
public:
    // The controller's inter-character limit: 200 ms.
    static constexpr qint64 kDefaultStaleAfterMs = 200;
    // A partial frame never grows beyond this; a longer run without ">" is dropped.
    static constexpr qsizetype kMaxFrameBytes = 64 * 1024;

    explicit FrameAssembler(qint64 staleAfterMs = kDefaultStaleAfterMs)
        : staleAfterMs_(staleAfterMs) {}

    // Feeds one chunk received at nowMs (monotonic milliseconds) and returns the lines it
    // completes, in order.
    QList<QByteArray> feed(QByteArrayView chunk, qint64 nowMs);

    // True while a partial frame waits for its end.
    bool hasPending() const { return inFrame_; }
    // The time of the last byte fed, for callers that wait for a frame's end.
    qint64 lastFeedMs() const { return lastFeedMs_; }
    void reset();

private:
    void flushLoose(QList<QByteArray>& out);

    qint64 staleAfterMs_;
    QByteArray pending_;  // partial frame from "<" on
    QByteArray loose_;    // text outside frames within the current chunk
    bool inFrame_ = false;
    bool discarding_ = false;
    qint64 lastFeedMs_ = 0;
};

}  // namespace vx
