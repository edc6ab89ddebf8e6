#include "foundation/util/daily_time.h"

namespace vx {

bool DailyTime::due(const QDate& today, int nowMs, int atMs) {
    if (!lastCheckMs_) {
        lastCheckMs_ = nowMs;
        lastCheckDate_ = today;
        return false;
    }
    // The times passed since the last look: on a later date every time up to now; on the same
    // date those after the last look; after the clock was put back (an earlier date or time)
    // none.
    int since = *lastCheckMs_;
    if (today > lastCheckDate_)
        since = -1;
    else if (today < lastCheckDate_ || since > nowMs)
        since = nowMs;
    lastCheckMs_ = nowMs;
    lastCheckDate_ = today;
    const bool ranToday = lastCallDate_.isValid() && lastCallAtMs_ == atMs && lastCallDate_ >= today;
    if (since < atMs && nowMs >= atMs && !ranToday) {
        lastCallDate_ = today;
        lastCallAtMs_ = atMs;
        return true;
    }
    return false;
}

}  // namespace vx
