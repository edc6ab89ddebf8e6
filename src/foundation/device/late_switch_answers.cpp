#include "foundation/device/late_switch_answers.h"

#include "foundation/services/matrix_driver.h"

#include <algorithm>
#include <utility>

namespace vx {

LateSwitchAnswers::PerDevice* LateSwitchAnswers::at(int device) {
    return device >= 0 && device < kDeviceCount ? &devices_[size_t(device)] : nullptr;
}

const LateSwitchAnswers::PerDevice* LateSwitchAnswers::at(int device) const {
    return device >= 0 && device < kDeviceCount ? &devices_[size_t(device)] : nullptr;
}

void LateSwitchAnswers::expect(int device, std::vector<Route> routes, int frames,
                               std::vector<quint64> connections) {
    PerDevice* d = at(device);
    if (!d || routes.empty())
        return;
    if (d->waiting.size() >= kMaxWaiting)
        d->waiting.pop_front();
    const int owed = connections.empty() ? qMax(1, frames) : int(connections.size());
    d->waiting.push_back({std::move(routes), owed, false, std::move(connections)});
}

void LateSwitchAnswers::answeredInTime(int device) {
    // A switch waiting on connections of its own hears of them only.
    if (PerDevice* d = at(device))
        std::erase_if(d->waiting, [](const Waiting& w) { return w.connections.empty(); });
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
    return d && d->reads == 0 && (!d->waiting.empty() || !d->collections.empty());
}

bool LateSwitchAnswers::collect(int device, const QByteArray& bytes, qint64 nowMs,
                                quint64 connection) {
    PerDevice* d = at(device);
    if (!d || bytes.isEmpty())
        return false;
    auto it = std::find_if(d->collections.begin(), d->collections.end(),
                           [connection](const Collection& c) { return c.connection == connection; });
    const bool starts = it == d->collections.end();
    if (starts) {
        if (d->collections.size() >= kMaxCollections)
            return false;
        d->collections.push_back({connection, {}, nowMs});
        it = d->collections.end() - 1;
    }
    // An answer is short: a line that keeps talking adds nothing past a bound.
    constexpr qsizetype kMaxCollected = 4096;
    it->bytes.append(bytes.first(qMin(bytes.size(), kMaxCollected - it->bytes.size())));
    it->lastAt = nowMs;
    return starts;
}

std::optional<qint64> LateSwitchAnswers::judgeAt(int device) const {
    const PerDevice* d = at(device);
    if (!d || d->collections.empty())
        return std::nullopt;
    qint64 earliest = d->collections.front().lastAt;
    for (const Collection& c : d->collections)
        earliest = qMin(earliest, c.lastAt);
    return earliest + kQuietMs;
}

void LateSwitchAnswers::settle(PerDevice& d, int device, const Collection& c,
                               const BaseMatrix* driver, std::vector<Settled>& settled) {
    const QByteArrayList answers = driver ? driver->answersIn(c.bytes) : QByteArrayList{c.bytes};
    const auto done = [&](std::deque<Waiting>::iterator w) {
        for (const auto& [input, output] : w->routes)
            settled.push_back({device, input, output, !w->refused});
        d.waiting.erase(w);
    };
    if (c.connection != 0) {
        // A connection carries one frame's answer: the first answer on it is that one.
        if (answers.isEmpty())
            return;
        const auto w = std::find_if(d.waiting.begin(), d.waiting.end(), [&](const Waiting& x) {
            return std::find(x.connections.begin(), x.connections.end(), c.connection) !=
                   x.connections.end();
        });
        if (w == d.waiting.end())
            return;
        std::erase(w->connections, c.connection);
        w->refused = w->refused || (driver && driver->refusesSwitch(answers.front()));
        if (--w->owed <= 0)
            done(w);
        return;
    }
    for (const QByteArray& answer : answers) {
        const auto oldest = std::find_if(d.waiting.begin(), d.waiting.end(),
                                         [](const Waiting& x) { return x.connections.empty(); });
        if (oldest == d.waiting.end())
            break;
        oldest->refused = oldest->refused || (driver && driver->refusesSwitch(answer));
        if (--oldest->owed > 0)
            continue;
        done(oldest);
    }
}

std::vector<LateSwitchAnswers::Settled> LateSwitchAnswers::judge(int device,
                                                                 const BaseMatrix* driver,
                                                                 std::optional<qint64> nowMs) {
    std::vector<Settled> settled;
    PerDevice* d = at(device);
    if (!d)
        return settled;
    std::vector<Collection> due;
    std::erase_if(d->collections, [&](Collection& c) {
        if (nowMs && c.lastAt + kQuietMs > *nowMs)
            return false;
        due.push_back(std::move(c));
        return true;
    });
    for (const Collection& c : due)
        settle(*d, device, c, driver, settled);
    return settled;
}

std::vector<LateSwitchAnswers::Settled> LateSwitchAnswers::forgetConnection(
    int device, quint64 connection, const BaseMatrix* driver) {
    std::vector<Settled> settled;
    PerDevice* d = at(device);
    if (!d || connection == 0)
        return settled;
    const auto c = std::find_if(d->collections.begin(), d->collections.end(),
                                [connection](const Collection& x) {
                                    return x.connection == connection;
                                });
    if (c != d->collections.end()) {
        const Collection gone = std::move(*c);
        d->collections.erase(c);
        settle(*d, device, gone, driver, settled);
    }
    std::erase_if(d->waiting, [connection](const Waiting& w) {
        return std::find(w.connections.begin(), w.connections.end(), connection) !=
               w.connections.end();
    });
    return settled;
}

std::vector<quint64> LateSwitchAnswers::connectionsWaiting(int device) const {
    std::vector<quint64> waiting;
    if (const PerDevice* d = at(device)) {
        for (const Waiting& w : d->waiting)
            waiting.insert(waiting.end(), w.connections.begin(), w.connections.end());
    }
    return waiting;
}

}  // namespace vx
