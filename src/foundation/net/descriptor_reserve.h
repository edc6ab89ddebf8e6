#pragma once
// File descriptors kept for the console's own files and device links. The listeners that
// outside callers reach take a connection only while more than a reserve of descriptors is
// still free, so no number of outside connections can make a save or a device link fail.

namespace vx::net {

// Raises the process's soft limit of open descriptors to its hard limit (once; later calls
// do nothing).
void raiseDescriptorLimit();

// Descriptors this process may still open (the soft limit less those open now); counted
// at most every 200 ms (less those claimed since), safe from any thread. A large number when
// it cannot tell.
int freeDescriptors();

// Counts one descriptor as taken until the next count (a listener that takes a burst of
// connections within one count's lifetime sees its reserve shrink with each).
void claimDescriptor();

// Whether more than `reserve` descriptors are free.
inline bool descriptorsAboveReserve(int reserve) {
    return freeDescriptors() > reserve;
}

}  // namespace vx::net
