#pragma once
// The waits of the blocking reads, written once over a line source so that the device
// manager and scripted test channels share them.

#include <QByteArray>
#include <QByteArrayView>
#include <functional>
#include <optional>

namespace vx {

class MonotonicClock;

// One read of a controller line: the line, or nothing. Nothing comes either once the read
// waited its time, or at once from a read that could not wait at all (`couldNotWait`: the
// link is gone, the call was made where no device wait is allowed, the window's thread, the
// sequence was stopped, or developer mode on the network takes only what has arrived):
// asking again would only spin until the deadline, so the read loops end there. A line that
// is not a frame is never a read's answer: the read skips it and goes on waiting.
struct LineRead {
    std::optional<QByteArray> line;
    bool couldNotWait = false;

    static LineRead nothingWithoutWaiting() { return {std::nullopt, true}; }
};

// Reads one controller line, waiting at most the given milliseconds.
using LineReader = std::function<LineRead(int waitMs)>;

// Waits for the reply to a command word. Lines are upper-cased; a line of another word is
// ignored, "ERR" ends with "ERR", the word with ",OK" ends with what was collected (or "OK"
// when nothing was), and every data line of the word is appended, joined by ",". Nothing
// collected by the time-out gives an empty reply. With `stopWhenNothing` (developer mode on
// the network) the wait ends at the first read that brings nothing.
QByteArray collectKeywordReply(QByteArrayView keyword, int timeoutMs, const MonotonicClock& clock,
                               const LineReader& readLine, bool stopWhenNothing = false);

// What a line handler tells the line loop: the line belongs to the read (Continue), it does
// not (Ignore: a line of another command), or the read is complete (Stop).
enum class LineStep { Continue, Ignore, Stop };

// Reads lines one at a time (each read waiting up to `perReadMs`, never past the idle
// limit) and hands every line to `handle`; the idle limit counts from the start and restarts
// only with a line that belongs to the read, so lines of other commands arriving forever
// cannot hold the read open. True when the handler stopped the loop, false when the idle
// limit passed (or, with `onePass`, after the first read that brought nothing). Both loops end
// at a read that says it could not wait; a read that brought nothing after waiting (however
// briefly) leaves them reading on until their deadline.
bool readLinesWithIdleLimit(const MonotonicClock& clock, const LineReader& readLine, int perReadMs,
                            int idleMs,
                            const std::function<LineStep(const QByteArray& line)>& handle,
                            bool onePass = false);

}  // namespace vx
