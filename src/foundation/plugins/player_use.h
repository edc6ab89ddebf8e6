#pragma once
// A plug-in player that a worker is using (a picture being written from it) stays in its
// plug-in until the worker is done: a removal asked meanwhile is made when the last hold
// ends. Holds and removals are made on the window's thread only.

namespace vx {

class IxPlugin;
class IxDevice;

void holdPlayer(IxDevice* player);
// Ends one hold; the last one makes the removal asked while the player was held.
void releasePlayer(IxDevice* player);
bool playerHeld(IxDevice* player);
// Removes the player from its plug-in now, or when its last hold ends.
void removePlayerWhenFree(IxPlugin* plugin, IxDevice* player);
// The same for the player at that index of the plug-in.
void deletePlayerWhenFree(IxPlugin* plugin, int index);

}  // namespace vx
