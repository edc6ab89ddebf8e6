#include "foundation/device/reply_wait.h"

#include "foundation/device/monotonic_clock.h"

#include <algorithm>

namespace vx {

namespace {

// A blocking read collects at most this much text.
constexpr qsizetype kMaxCollectedReply = 256 * 1024;

// A read asked to wait that brings nothing without any time passing could not wait (the
// link is gone, or the call was made where no device wait is allowed, the window's thread):
// asking again would only spin until the deadline, so the read loop ends.
bool readCouldNotWait(const MonotonicClock& clock, qint64 before, qint64 askedMs) {
    return askedMs >= 5 && clock.nowMs() == before;
}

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
        const qint64 asked = qMin<qint64>(500, timeoutMs - (before - start));
        const std::optional<QByteArray> line = readLine(int(asked));
        if (!line) {
            if (stopWhenNothing || readCouldNotWait(clock, before, asked))
                break;
            continue;
        }
        const QByteArray upper = line->toUpper();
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
        const qint64 asked = std::clamp<qint64>(idleMs - (before - lastLine), 0, qMax(0, perReadMs));
        const std::optional<QByteArray> line = readLine(int(asked));
        if (!line && readCouldNotWait(clock, before, asked))
            return false;
        if (line) {
            const LineStep step = handle(*line);
            if (step == LineStep::Stop)
                return true;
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
