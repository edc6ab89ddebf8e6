#pragma once
// The plug-in players whose stream is shown, read for how their stream goes (IxPlayState),
// about once a second while any is watched and not at all while none is. A stream that stops
// or fails is signalled once (again only when a stop turns into a failure or back, not for
// each new reason of a player trying again); one that plays
// again after that is signalled once. Players without the interface cannot be watched: they
// are shown as they draw. A player is read only while its plug-in still lists it: one removed
// elsewhere (closing every local player removes them all) is dropped unread and signalled
// gone. Used on the window's thread only.

#include "foundation/plugins/plugin_interfaces.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <chrono>

class QTimer;

namespace vx {

// The player's state interface, or null when it has none.
IxPlayState* playStateOf(IxDevice* player);

class PlayStateWatch final : public QObject {
    Q_OBJECT
public:
    explicit PlayStateWatch(QObject* parent = nullptr,
                            std::chrono::milliseconds interval = std::chrono::seconds(1));

    // Watches the plug-in's player from now on; false when it cannot tell its state (nothing
    // watched).
    bool watch(IxPlugin* plugin, IxDevice* player);
    // Before the player goes: it is not read any more.
    void forget(IxDevice* player);
    bool watching(IxDevice* player) const { return players_.contains(player); }
    bool active() const;

    // Reads every watched player once (the timer's turn).
    void readStates();

Q_SIGNALS:
    // The stream stopped (failed false) or could not be played (failed true); reason may be
    // empty when the player gave none.
    void streamDown(vx::IxDevice* player, bool failed, const QString& reason);
    // A stream told down plays again.
    void streamUp(vx::IxDevice* player);
    // The player left its plug-in without being forgotten: it is watched no more.
    void playerGone(vx::IxDevice* player);

private:
    struct Watched {
        IxPlugin* plugin = nullptr;
        IxPlayState* state = nullptr;
        bool down = false;
        bool failed = false;
    };
    QHash<IxDevice*, Watched> players_;
    QTimer* timer_;
};

}  // namespace vx
