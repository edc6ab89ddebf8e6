/*
 * Limits how many log lines a peer can cause and gathers lines into batches for a writer.
 * PeerLogAllowance counts lines per peer in windows of one minute and remembers how many it left
 * out. SyncLogQueue collects lines under a mutex, and deliver turns them into text and hands them
 * on with the time they were given.
 */
#include "backup/sync_log.h"

#include "backup/backup_texts.h"

#include <QMutexLocker>

namespace vx::backup {
namespace {

constexpr qint64 kLogWindowMs = 60 * 1000;
// Peers a service keeps counts for; beyond them the counts of quiet peers go.
constexpr qsizetype kMaxCountedPeers = 4096;

}  // namespace

PeerLogAllowance::Decision PeerLogAllowance::admit(const QString& peer, bool always) {
    if (counts_.size() >= kMaxCountedPeers && !counts_.contains(peer)) {
        // Peers with unreported left-out lines are spared so that their count can still be told;
        // if that frees nothing, all counts go, which keeps the table bounded.
        counts_.removeIf([](const QHash<QString, Count>::iterator it) {
            return it->leftOut == 0 && it->window.elapsed() > kLogWindowMs;
        });
        if (counts_.size() >= kMaxCountedPeers)
            counts_.clear();
    }
    Count& c = counts_[peer];
    Decision d;
    if (!c.window.isValid() || c.window.elapsed() > kLogWindowMs) {
        d.leftOut = c.leftOut;
        c.window.start();
        c.lines = 0;
        c.leftOut = 0;
        c.muted = false;
    }
    // An always line is written without being counted. With perMinute_ at 3, the fourth counted
    // line of a window is refused with mute set, the fifth without it, and the first line of the
    // next window carries leftOut 2.
    d.write = always || ++c.lines <= perMinute_;
    if (!d.write) {
        d.mute = !c.muted;
        c.muted = true;
        ++c.leftOut;
    }
    return d;
}

QList<QPair<QString, int>> PeerLogAllowance::takeLeftOut() {
    QList<QPair<QString, int>> out;
    for (auto it = counts_.begin(); it != counts_.end(); ++it) {
        if (it->leftOut > 0) {
            out.append({it.key(), it->leftOut});
            it->leftOut = 0;
        }
    }
    return out;
}

bool SyncLogQueue::add(Line line, bool always) {
    QMutexLocker lock(&mutex_);
    if (!always && counted_ >= perBatch_) {
        ++leftOut_;
    } else {
        counted_ += always ? 0 : 1;
        lines_.append(std::move(line));
    }
    // True for the first add since the last take, so a burst of lines asks for one delivery.
    const bool ask = !asked_;
    asked_ = true;
    return ask;
}

SyncLogQueue::Batch SyncLogQueue::take() {
    QMutexLocker lock(&mutex_);
    Batch b{std::move(lines_), leftOut_};
    lines_.clear();
    counted_ = 0;
    leftOut_ = 0;
    asked_ = false;
    return b;
}

void SyncLogQueue::deliver(const std::function<void(const QString&, const QDateTime&)>& write) {
    // The batch is taken first so that write runs without the mutex held and other threads can go
    // on adding.
    const Batch batch = take();
    for (const Line& l : batch.lines) {
        const QStringList& a = l.args;
        write(a.size() >= 3   ? textf(l.name, {a[0], a[1], a[2]})
              : a.size() == 2 ? textf(l.name, {a[0], a[1]})
                              : textf(l.name, {a.value(0)}),
              l.when);
    }
    if (batch.leftOut > 0)
        write(textf("SSyncLogBusy", {QString::number(batch.leftOut)}), QDateTime::currentDateTime());
}

}  // namespace vx::backup
