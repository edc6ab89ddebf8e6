#pragma once
// A call at a time of day that runs once per calendar date however the clock moves: a day
// that starts runs every time of it up to now (so a call at 00:00 runs too), a clock set back
// (a daylight-saving change, an hour or a day put back by hand) runs nothing again that
// already ran on that date, and the first look only notes the time (a call made or loaded
// after its time waits for the next date).

#include <QDate>
#include <optional>

namespace vx {

class DailyTime {
public:
    // Whether the call at `atMs` (milliseconds of the day) is due now, on `today` at `nowMs`
    // of the day; a due call is taken as run.
    bool due(const QDate& today, int nowMs, int atMs);

private:
    std::optional<int> lastCheckMs_;
    QDate lastCheckDate_;
    // The date and time of day of the last call.
    QDate lastCallDate_;
    int lastCallAtMs_ = -1;
};

}  // namespace vx
