/*
 * Keeps one table of hold counts for the whole process and puts off a player's removal while its
 * count is above zero. A key is in the table only while its player has at least one hold, so
 * playerHeld need only look for the key.
 */
#include "foundation/plugins/player_use.h"

#include "foundation/plugins/plugin_interfaces.h"

#include <QHash>

namespace vx {
namespace {

struct PlayerHold {
    int count = 0;
    IxPlugin* removeFrom = nullptr;  // a removal asked while held
};

QHash<IxDevice*, PlayerHold>& heldPlayers() {
    static QHash<IxDevice*, PlayerHold> held;
    return held;
}

}  // namespace

void holdPlayer(IxDevice* player) {
    if (player)
        ++heldPlayers()[player].count;
}

void releasePlayer(IxDevice* player) {
    auto it = heldPlayers().find(player);
    if (it == heldPlayers().end())
        return;
    if (--it->count > 0)
        return;
    IxPlugin* plugin = it->removeFrom;
    // The entry goes before removePlayer runs, so a call back from the plug-in finds the player
    // free. The plug-in is copied out first because erase ends the iterator.
    heldPlayers().erase(it);
    if (plugin)
        plugin->removePlayer(player);
}

bool playerHeld(IxDevice* player) {
    return heldPlayers().contains(player);
}

void removePlayerWhenFree(IxPlugin* plugin, IxDevice* player) {
    if (!plugin || !player)
        return;
    auto it = heldPlayers().find(player);
    if (it != heldPlayers().end()) {
        it->removeFrom = plugin;
        return;
    }
    plugin->removePlayer(player);
}

void deletePlayerWhenFree(IxPlugin* plugin, int index) {
    if (!plugin || index < 0 || index >= plugin->playerCount())
        return;
    IxDevice* player = plugin->getPlayer(index);
    if (player && playerHeld(player)) {
        removePlayerWhenFree(plugin, player);
        return;
    }
    plugin->deletePlayer(index);
}

}  // namespace vx
