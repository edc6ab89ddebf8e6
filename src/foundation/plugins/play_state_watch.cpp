#include "foundation/plugins/play_state_watch.h"

#include <QPointer>
#include <QTimer>
#include <vector>

namespace vx {
namespace {

// Reasons longer than this are cut: a status line holds far less.
constexpr std::int32_t kMaxPlayReason = 512;

QString playReasonOf(IxPlayState* state) {
    char16_t buffer[kMaxPlayReason + 1] = {};
    const std::int32_t length = state->getPlayReason(buffer, kMaxPlayReason + 1);
    if (length <= 0)
        return {};
    buffer[kMaxPlayReason] = 0;
    return QString::fromUtf16(buffer).trimmed();
}

}  // namespace

IxPlayState* playStateOf(IxDevice* player) {
    return player ? static_cast<IxPlayState*>(player->queryInterface(kIID_IxPlayState)) : nullptr;
}

PlayStateWatch::PlayStateWatch(QObject* parent, std::chrono::milliseconds interval)
    : QObject(parent), timer_(new QTimer(this)) {
    timer_->setInterval(interval);
    connect(timer_, &QTimer::timeout, this, &PlayStateWatch::readStates);
}

bool PlayStateWatch::watch(IxDevice* player) {
    IxPlayState* state = playStateOf(player);
    if (!state)
        return false;
    players_.insert(player, Watched{state, false, false, {}});
    if (!timer_->isActive())
        timer_->start();
    return true;
}

void PlayStateWatch::forget(IxDevice* player) {
    players_.remove(player);
    if (players_.isEmpty())
        timer_->stop();
}

bool PlayStateWatch::active() const {
    return timer_->isActive();
}

void PlayStateWatch::readStates() {
    // A receiver may forget players (or close the window) while told: tell after reading.
    struct Change {
        IxDevice* player;
        bool down, failed;
        QString reason;
    };
    std::vector<Change> changes;
    for (auto it = players_.begin(); it != players_.end(); ++it) {
        Watched& w = it.value();
        const std::int32_t state = w.state->getPlayState();
        if (state == kPlayStopped || state == kPlayFailed) {
            const bool failed = state == kPlayFailed;
            const QString reason = playReasonOf(w.state);
            if (w.down && w.failed == failed && w.reason == reason)
                continue;
            w.down = true;
            w.failed = failed;
            w.reason = reason;
            changes.push_back({it.key(), true, failed, reason});
        } else if (state == kPlayPlaying && w.down) {
            w.down = false;
            w.reason.clear();
            changes.push_back({it.key(), false, false, {}});
        }
    }
    QPointer<PlayStateWatch> self(this);
    for (const Change& c : changes) {
        if (!self || !players_.contains(c.player))
            continue;
        if (c.down)
            Q_EMIT streamDown(c.player, c.failed, c.reason);
        else
            Q_EMIT streamUp(c.player);
    }
}

}  // namespace vx
