#include "backup/sync_log.h"

namespace vx::backup {
namespace {

constexpr qint64 kLogWindowMs = 60 * 1000;
// Peers a service keeps counts for; beyond them the counts of quiet peers go.
constexpr qsizetype kMaxCountedPeers = 4096;

}  // namespace

PeerLogAllowance::Decision PeerLogAllowance::admit(const QString& peer, bool always) {
    if (counts_.size() >= kMaxCountedPeers && !counts_.contains(peer)) {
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

}  // namespace vx::backup
