/*
 * Polls the stream state of watched players and signals the changes. watch() stores a player with
 * its state interface and starts the timer; readStates() compares each state with the down and
 * failed flags kept from earlier turns, collects the changes and emits them afterwards. The timer
 * stops when the last player is forgotten or gone.
 */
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
    // Ends the text even if the player filled the whole buffer without a closing zero.
    buffer[kMaxPlayReason] = 0;
    return QString::fromUtf16(buffer).trimmed();
}

// Compares pointers only and never calls the player, which may no longer exist.
bool listedIn(IxPlugin* plugin, IxDevice* player) {
    for (std::int32_t i = plugin->playerCount() - 1; i >= 0; --i) {
        if (plugin->getPlayer(i) == player)
            return true;
    }
    return false;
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

bool PlayStateWatch::watch(IxPlugin* plugin, IxDevice* player) {
    IxPlayState* state = plugin ? playStateOf(player) : nullptr;
    if (!state)
        return false;
    // Watching a player again replaces its entry and clears both flags, so a stream that is still
    // down is signalled anew.
    players_.insert(player, Watched{plugin, state, false, false});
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
    enum class Kind { Down, Up, Gone };
    struct Change {
        IxDevice* player;
        Kind kind;
        bool failed;
        QString reason;
    };
    std::vector<Change> changes;
    for (auto it = players_.begin(); it != players_.end();) {
        // This must come before any call through the stored state pointer, which may be dangling
        // once the plug-in has dropped the player.
        if (!listedIn(it.value().plugin, it.key())) {
            changes.push_back({it.key(), Kind::Gone, false, {}});
            it = players_.erase(it);
            continue;
        }
        IxDevice* player = it.key();
        Watched& w = it.value();
        ++it;
        const std::int32_t state = w.state->getPlayState();
        // The states playing, stopped, stopped, failed, playing give nothing, down, nothing, down
        // with failed set, up. A state other than these three changes no flag.
        if (state == kPlayStopped || state == kPlayFailed) {
            // A player trying again may give another reason each time: told again only when
            // a stop turns into a failure or back.
            const bool failed = state == kPlayFailed;
            if (w.down && w.failed == failed)
                continue;
            w.down = true;
            w.failed = failed;
            changes.push_back({player, Kind::Down, failed, playReasonOf(w.state)});
        } else if (state == kPlayPlaying && w.down) {
            w.down = false;
            changes.push_back({player, Kind::Up, false, {}});
        }
    }
    if (players_.isEmpty())
        timer_->stop();
    // A receiver may delete this object, so the pointer is tested before each signal.
    QPointer<PlayStateWatch> self(this);
    for (const Change& c : changes) {
        if (!self)
            return;
        // Handled before the contains test, since a gone player has already been erased from
        // players_.
        if (c.kind == Kind::Gone) {
            Q_EMIT playerGone(c.player);
            continue;
        }
        // An earlier receiver in this loop may have forgotten the player; its change is then
        // dropped.
        if (!players_.contains(c.player))
            continue;
        if (c.kind == Kind::Down)
            Q_EMIT streamDown(c.player, c.failed, c.reason);
        else
            Q_EMIT streamUp(c.player);
    }
}

}  // namespace vx
