/*
 * Builds two bounded blocking reads on a source of single lines. collectKeywordReply gathers text
 * under one overall deadline, while readLinesWithIdleLimit passes lines to a callback and measures
 * the time since the last one that belonged to the read. Both cut each wait to the time left.
 */
#include "foundation/device/reply_wait.h"

#include "foundation/device/monotonic_clock.h"

#include <algorithm>

namespace vx {

namespace {

// A blocking read collects at most this much text.
constexpr qsizetype kMaxCollectedReply = 256 * 1024;

}  // namespace

QByteArray collectKeywordReply(QByteArrayView keyword, int timeoutMs, const MonotonicClock& clock,
                               const LineReader& readLine, bool stopWhenNothing) {
    QByteArray reply;
    QByteArray prefix = keyword.toByteArray().toUpper();
    prefix += ',';
    QByteArray done = prefix;
    done += "OK";
    const qint64 start = clock.nowMs();
    while (clock.nowMs() - start < timeoutMs) {
        const qint64 before = clock.nowMs();
        // With a time-out of 1200 ms, silent reads are asked to wait 500, 500 and then 200 ms.
        const qint64 asked = qMin<qint64>(500, timeoutMs - (before - start));
        const LineRead read = readLine(int(asked));
        if (!read.line) {
            if (stopWhenNothing || read.couldNotWait)
                break;
            continue;
        }
        const QByteArray upper = read.line->toUpper();
        if (!upper.startsWith(prefix)) {
            if (upper == "ERR") {
                reply = "ERR";
                break;
            }
            continue;
        }
        if (upper == done) {
            if (reply.isEmpty())
                reply = "OK";
            break;
        }
        // A line that would reach the bound is left out whole, but reading goes on to the closing
        // line.
        if (reply.size() + upper.size() < kMaxCollectedReply) {
            if (!reply.isEmpty())
                reply += ',';
            reply += upper;
        }
    }
    return reply;
}

bool readLinesWithIdleLimit(const MonotonicClock& clock, const LineReader& readLine, int perReadMs,
                            int idleMs,
                            const std::function<LineStep(const QByteArray& line)>& handle,
                            bool onePass) {
    qint64 lastLine = clock.nowMs();
    for (;;) {
        const qint64 before = clock.nowMs();
        // With idleMs 3000, perReadMs 1000 and 2600 ms since the last own line, this asks for 400
        // ms. An overrun limit gives 0, not a negative wait.
        const qint64 asked = std::clamp<qint64>(idleMs - (before - lastLine), 0, qMax(0, perReadMs));
        const LineRead read = readLine(int(asked));
        if (!read.line && read.couldNotWait)
            return false;
        if (read.line) {
            const LineStep step = handle(*read.line);
            if (step == LineStep::Stop)
                return true;
            // An ignored line has to check the limit here, because the `continue` below skips the
            // check made after an empty read.
            if (step == LineStep::Continue)
                lastLine = clock.nowMs();
            else if (clock.nowMs() - lastLine >= idleMs)
                return false;
            continue;
        }
        if (onePass || clock.nowMs() - lastLine >= idleMs)
            return false;
    }
}

}  // namespace vx
