#include "foundation/device/late_switch_answers.h"

#include "foundation/services/matrix_driver.h"

#include <utility>

namespace vx {

LateSwitchAnswers::PerDevice* LateSwitchAnswers::at(int device) {
    return device >= 0 && device < kDeviceCount ? &devices_[size_t(device)] : nullptr;
}

const LateSwitchAnswers::PerDevice* LateSwitchAnswers::at(int device) const {
    return device >= 0 && device < kDeviceCount ? &devices_[size_t(device)] : nullptr;
}

void LateSwitchAnswers::expect(int device, std::vector<Route> routes, int frames) {
    PerDevice* d = at(device);
    if (!d || routes.empty())
        return;
    if (d->waiting.size() >= kMaxWaiting)
        d->waiting.pop_front();
    d->waiting.push_back({std::move(routes), qMax(1, frames), false});
}

void LateSwitchAnswers::answeredInTime(int device) {
    if (PerDevice* d = at(device))
        d->waiting.clear();
}

void LateSwitchAnswers::readBegins(int device) {
    if (PerDevice* d = at(device))
        ++d->reads;
}

void LateSwitchAnswers::readEnds(int device) {
    if (PerDevice* d = at(device); d && d->reads > 0)
        --d->reads;
}

bool LateSwitchAnswers::takes(int device) const {
    const PerDevice* d = at(device);
    return d && d->reads == 0 && (!d->waiting.empty() || d->collected);
}

bool LateSwitchAnswers::collect(int device, const QByteArray& bytes, qint64 nowMs) {
    PerDevice* d = at(device);
    if (!d || bytes.isEmpty())
        return false;
    const bool starts = !d->collected;
    if (starts)
        d->collected.emplace();
    // An answer is short: a line that keeps talking adds nothing past a bound.
    constexpr qsizetype kMaxCollected = 4096;
    d->collected->append(bytes.first(qMin(bytes.size(), kMaxCollected - d->collected->size())));
    d->lastAt = nowMs;
    return starts;
}

std::optional<qint64> LateSwitchAnswers::judgeAt(int device) const {
    const PerDevice* d = at(device);
    if (!d || !d->collected)
        return std::nullopt;
    return d->lastAt + kQuietMs;
}

std::vector<LateSwitchAnswers::Settled> LateSwitchAnswers::judge(int device,
                                                                 const BaseMatrix* driver) {
    std::vector<Settled> settled;
    PerDevice* d = at(device);
    if (!d || !d->collected)
        return settled;
    const QByteArray bytes = *std::exchange(d->collected, std::nullopt);
    const QByteArrayList answers =
        driver ? driver->answersIn(bytes) : QByteArrayList{bytes};
    for (const QByteArray& answer : answers) {
        if (d->waiting.empty())
            break;
        Waiting& oldest = d->waiting.front();
        oldest.refused = oldest.refused || (driver && driver->refusesSwitch(answer));
        if (--oldest.owed > 0)
            continue;
        for (const auto& [input, output] : oldest.routes)
            settled.push_back({device, input, output, !oldest.refused});
        d->waiting.pop_front();
    }
    return settled;
}

}  // namespace vx
