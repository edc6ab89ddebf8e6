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
        const qint64 remaining = timeoutMs - (clock.nowMs() - start);
        const std::optional<QByteArray> line = readLine(int(qMin<qint64>(500, remaining)));
        if (!line) {
            if (stopWhenNothing)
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
        const qint64 left = idleMs - (clock.nowMs() - lastLine);
        const std::optional<QByteArray> line =
            readLine(int(std::clamp<qint64>(left, 0, qMax(0, perReadMs))));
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
