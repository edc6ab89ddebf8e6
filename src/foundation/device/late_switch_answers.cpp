/*
 * Matches answers that arrive after a switch command's own wait with the switches that still owe
 * them, per device. expect numbers a switch and records its debts, either on the shared stream
 * (connection 0) or on connections of its own. Late bytes then come in through collect and are
 * judged by judge once quiet, or are picked out of a running read by takeOwedAnswers. Both ways
 * end in answerOf, which reports a switch's routes when its last answer is in. The waiting
 * switches and the owed answers must stay in step, linked by the switch number.
 */
#include "foundation/device/late_switch_answers.h"

#include "foundation/services/matrix_driver.h"

#include <algorithm>
#include <utility>

namespace vx {

LateSwitchAnswers::PerDevice* LateSwitchAnswers::at(int device) {
    // A device outside the range gives null, and the callers turn that into doing nothing or an
    // empty result.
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
    if (d->waiting.size() >= kMaxWaiting) {
        // Switch numbers only grow, so the first entry is the oldest. It leaves together with its
        // debts and without a verdict, and no debt is left naming a switch that is gone.
        const quint64 oldest = d->waiting.begin()->first;
        d->waiting.erase(d->waiting.begin());
        d->owed.forgetIf([oldest](const OwedAnswers::Owed& o) { return o.tag == oldest; });
    }
    const quint64 number = ++expected_;
    // Without connections the whole switch is one debt on the stream, worth one answer per frame
    // and at least 1. With three connections it is three debts of one answer each under the same
    // number. A connection passed here must not be 0, since that value stands for the stream.
    const int owed = connections.empty() ? qMax(1, frames) : int(connections.size());
    if (connections.empty())
        d->owed.owe({.answers = owed, .tag = number});
    for (const quint64 c : connections)
        d->owed.owe({.connection = c, .answers = 1, .tag = number});
    d->waiting.emplace(number, Waiting{std::move(routes), owed, false});
    dropSwitchesNotOwed(*d);  // one whose answers the bound pushed out
}

void LateSwitchAnswers::dropSwitchesNotOwed(PerDevice& d) {
    // A waiting switch needs at least one debt with its number, otherwise no answer could ever
    // settle it.
    std::erase_if(d.waiting, [&d](const auto& w) {
        return !d.owed.oldest(
            [number = w.first](const OwedAnswers::Owed& o) { return o.tag == number; });
    });
}

std::optional<quint64> LateSwitchAnswers::owesSince(int device) const {
    const PerDevice* d = at(device);
    if (!d)
        return std::nullopt;
    const OwedAnswers::Owed* oldest =
        d->owed.oldest([](const OwedAnswers::Owed& o) { return o.connection == 0; });
    // What comes back is the number expect gave the switch, not a time.
    return oldest ? std::optional<quint64>(oldest->tag) : std::nullopt;
}

void LateSwitchAnswers::answeredInTime(int device) {
    // A switch waiting on connections of its own hears of them only.
    if (PerDevice* d = at(device)) {
        d->owed.forgetIf([](const OwedAnswers::Owed& o) { return o.connection == 0; });
        dropSwitchesNotOwed(*d);
    }
}

void LateSwitchAnswers::readBegins(int device) {
    if (PerDevice* d = at(device)) {
        // Reads may nest. Only the outermost one clears the flag, so an inner read does not forget
        // that an owed answer was already taken.
        if (d->reads++ == 0)
            d->owedInRead = false;
    }
}

void LateSwitchAnswers::readEnds(int device) {
    PerDevice* d = at(device);
    // An end without a matching begin is ignored, which keeps the count from going below zero.
    if (!d || d->reads <= 0)
        return;
    if (--d->reads > 0 || d->held.isEmpty())
        return;
    // Its rest comes as a late answer.
    const QByteArray held = std::exchange(d->held, {});
    // The held part keeps the time it arrived, so its quiet period runs from then and not from the
    // end of the read.
    collect(device, held, d->heldAt);
}

bool LateSwitchAnswers::takes(int device) const {
    const PerDevice* d = at(device);
    // While a read runs, late bytes are not claimed here; takeOwedAnswers sorts them out of what
    // the read received.
    return d && d->reads == 0 && (!d->owed.empty() || !d->collections.empty());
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
    // With 4090 bytes gathered, only 6 of 10 new ones are kept. The time below still moves on, so
    // a line that keeps talking does not count as quiet.
    it->bytes.append(bytes.first(qMin(bytes.size(), kMaxCollected - it->bytes.size())));
    it->lastAt = nowMs;
    // True means a new collection was started. Bytes added to an existing one return false, just
    // like refused bytes.
    return starts;
}

std::optional<qint64> LateSwitchAnswers::judgeAt(int device) const {
    const PerDevice* d = at(device);
    if (!d || d->collections.empty())
        return std::nullopt;
    // This is the first moment at which judge, given that time, finds a collection due.
    qint64 earliest = d->collections.front().lastAt;
    for (const Collection& c : d->collections)
        earliest = qMin(earliest, c.lastAt);
    return earliest + kQuietMs;
}

void LateSwitchAnswers::answerOf(PerDevice& d, int device, const OwedAnswers::Owed& owed,
                                 const QByteArray& answer, const BaseMatrix* driver,
                                 std::vector<Settled>& settled) {
    const auto w = d.waiting.find(owed.tag);
    if (w == d.waiting.end())
        return;
    // One refusal marks the whole switch: of two answers, the first refused and the second
    // accepted, every route is reported as failed. Without a driver no answer counts as a refusal.
    w->second.refused = w->second.refused || (driver && driver->refusesSwitch(answer));
    // Nothing is reported until the last owed answer is in, so a switch's routes appear together
    // and once.
    if (--w->second.owed > 0)
        return;
    for (const auto& [input, output] : w->second.routes)
        settled.push_back({device, input, output, !w->second.refused});
    d.waiting.erase(w);
}

bool LateSwitchAnswers::settleOldestOnStream(PerDevice& d, int device, const QByteArray& answer,
                                             const BaseMatrix* driver,
                                             std::vector<Settled>& settled) {
    // A matrix's answer names nothing: it settles the oldest switch waiting on the stream.
    const std::optional<OwedAnswers::Owed> owed = d.owed.settle({}, 0, 0);
    if (!owed)
        return false;
    answerOf(d, device, *owed, answer, driver, settled);
    return true;
}

QByteArray LateSwitchAnswers::takeOwedAnswers(int device, const QByteArray& bytes, qint64 nowMs,
                                              const BaseMatrix* driver,
                                              std::vector<Settled>& settled) {
    PerDevice* d = at(device);
    const auto onStream = [](const OwedAnswers::Owed& o) { return o.connection == 0; };
    if (!d)
        return bytes;
    // With nothing owed on the stream the bytes belong to the read, except for a bare line end
    // left over from an owed answer.
    if (!d->owed.oldest(onStream)) {
        // The line end of an owed answer the read took is no reply.
        return d->owedInRead && bytes.trimmed().isEmpty() ? QByteArray() : bytes;
    }
    d->owedInRead = true;
    // Late bytes collected before the read came before it on the stream, and so did a part
    // held; each is whole once quiet, else the bytes go on it.
    QByteArray all;
    const auto early = std::find_if(d->collections.begin(), d->collections.end(),
                                    [](const Collection& c) { return c.connection == 0; });
    if (early != d->collections.end()) {
        // Moved out before the erase, which invalidates the iterator.
        Collection c = std::move(*early);
        d->collections.erase(early);
        if (nowMs - c.lastAt >= kQuietMs)
            settle(*d, device, c, driver, settled);
        else
            all = std::move(c.bytes);
    }
    // The held part is joined after the earlier collection and before the new bytes, which is the
    // order of arrival. Taking it empties the slot, and a still unfinished answer is stored there
    // again below.
    if (QByteArray held = std::exchange(d->held, {}); !held.isEmpty()) {
        if (nowMs - d->heldAt >= kQuietMs)
            settleOldestOnStream(*d, device, held, driver, settled);
        else
            all += held;
    }
    all += bytes;
    const QByteArrayList answers = driver ? driver->answersIn(all) : QByteArrayList{all};
    qsizetype from = 0;  // where what is not taken yet begins
    // Owed answers come first on the stream. With one answer owed and two found, the first settles
    // the switch and everything after it goes back to the read.
    for (const QByteArray& answer : answers) {
        if (!d->owed.oldest(onStream))
            break;
        const qsizetype at = all.indexOf(answer, from);
        const qsizetype end = at < 0 ? all.size() : at + answer.size();
        // Only an answer touching the end of the bytes can be cut off. The read then gets nothing,
        // since the rest of that answer is still to come.
        if (end == all.size() && driver && !driver->answerComplete(answer)) {
            // Cut off: held until its rest comes (a short answer cannot grow past a bound).
            constexpr qsizetype kMaxHeld = 4096;
            d->held = answer.first(qMin(answer.size(), kMaxHeld));
            d->heldAt = nowMs;
            return {};
        }
        settleOldestOnStream(*d, device, answer, driver, settled);
        from = end;
    }
    const QByteArray rest = all.mid(from);
    return rest.trimmed().isEmpty() ? QByteArray() : rest;
}

void LateSwitchAnswers::settle(PerDevice& d, int device, const Collection& c,
                               const BaseMatrix* driver, std::vector<Settled>& settled) {
    const QByteArrayList answers = driver ? driver->answersIn(c.bytes) : QByteArrayList{c.bytes};
    if (c.connection != 0) {
        // A connection carries one frame's answer: the first answer on it is that one.
        if (answers.isEmpty())
            return;
        if (const std::optional<OwedAnswers::Owed> owed = d.owed.settle({}, c.connection, 0))
            answerOf(d, device, *owed, answers.front(), driver, settled);
        return;
    }
    for (const QByteArray& answer : answers) {
        // Answers beyond what the stream owes are dropped.
        if (!settleOldestOnStream(d, device, answer, driver, settled))
            break;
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
        // Without a time every collection is due, quiet or not. With one, those that heard
        // something within the quiet period stay for a later call.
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
    // Connection 0 is the shared stream and cannot be forgotten this way.
    if (!d || connection == 0)
        return settled;
    const auto c = std::find_if(d->collections.begin(), d->collections.end(),
                                [connection](const Collection& x) {
                                    return x.connection == connection;
                                });
    if (c != d->collections.end()) {
        // The collected bytes are judged first, quiet or not, because nothing more will join them.
        // Dropping the debts before that would lose an answer already received.
        const Collection gone = std::move(*c);
        d->collections.erase(c);
        settle(*d, device, gone, driver, settled);
    }
    // A switch that waited for an answer on it waits no more.
    for (const OwedAnswers::Owed& gone : d->owed.forgetIf(
             [connection](const OwedAnswers::Owed& o) { return o.connection == connection; })) {
        d->waiting.erase(gone.tag);
        // The switch's debts on other connections go as well, since one of its answers can no
        // longer come. Its routes are not in the result, which holds only what the collected bytes
        // settled.
        d->owed.forgetIf([tag = gone.tag](const OwedAnswers::Owed& o) { return o.tag == tag; });
    }
    return settled;
}

std::vector<quint64> LateSwitchAnswers::connectionsWaiting(int device) const {
    std::vector<quint64> waiting;
    if (const PerDevice* d = at(device)) {
        // One entry per debt, so a connection owing answers to two switches is listed twice.
        for (const OwedAnswers::Owed& o : d->owed.all()) {
            if (o.connection != 0)
                waiting.push_back(o.connection);
        }
    }
    return waiting;
}

}  // namespace vx
