#pragma once
// File descriptors kept for the console's own files and device links, and what the listeners
// that outside callers reach may hold, derived from the descriptors the process really has.
// Those listeners stop taking connections (the system keeps them queued) while no more than a
// reserve of descriptors is free, so no number of outside connections can make a save or a
// device link fail. Every bound of those listeners that follows from the descriptors is here.

namespace vx::net {

// Descriptors no outside connection may take.
inline constexpr int kDescriptorReserve = 128;
// Listeners outside callers reach that may run at once (the remote-control service, the web
// page, the HTTP and the TCP data sync): each holds at most its share of the descriptors that
// were free beyond the reserve when it started.
inline constexpr int kOutsideListeners = 4;
// A listener's share is never smaller than this (a console short of descriptors still answers).
inline constexpr int kMinListenerShare = 16;
// Of a listener's share, this part is for refused connections whose answer is still going out
// (1/4, and never more than the listener's own cap of connections); the rest for connections
// served.
inline constexpr int kDrainShareDivisor = 4;
// Where a listener knows its callers (an allow list), connections from the others take this
// part of its places (1/8), in a pool of their own ...
inline constexpr int kStrangerShareDivisor = 8;
// ... and one stranger's address at most this part of that pool (1/8).
inline constexpr int kStrangerAddressDivisor = 8;
// Once a pool is this full (in percent), an address that holds kFewPerAddress connections or
// more gets no more: the rest of the pool is kept for addresses that hold few, so that one
// address or a few cannot take it all.
inline constexpr int kCrowdedPercent = 75;
inline constexpr int kFewPerAddress = 2;

// Raises the process's soft limit of open descriptors to its hard limit (once; later calls
// do nothing).
void raiseDescriptorLimit();

// Descriptors this process may still open (the soft limit less those open now), safe from any
// thread. What other parts of the console open is counted at most every 200 ms by listing
// the open descriptors; what the listeners take and give back (listenerDescriptor) counts at
// once. A large number when it cannot tell.
int freeDescriptors();

// A listener took (+1) or closed (-1) the descriptor of a connection.
void listenerDescriptor(int delta);

// Whether more than `reserve` descriptors are free.
inline bool descriptorsAboveReserve(int reserve) {
    return freeDescriptors() > reserve;
}

// The places of one outside listener, from the descriptors free now.
struct ListenerPlaces {
    int connections = 0;          // served at once, every pool together
    int perAddress = 0;           // from one address
    int strangers = 0;            // of `connections`, for callers not on the allow list
    int strangersPerAddress = 0;  // from one such address
    int draining = 0;             // refused connections whose answer is still going out
};
// `wantedConnections` and `wantedPerAddress` are the listener's own caps; the places never
// exceed them nor the listener's share of the descriptors free beyond `reserve`.
ListenerPlaces listenerPlaces(int wantedConnections, int wantedPerAddress,
                              int reserve = kDescriptorReserve);
// The same from `freeNow` free descriptors (tests).
ListenerPlaces listenerPlacesFrom(int freeNow, int wantedConnections, int wantedPerAddress,
                                  int reserve = kDescriptorReserve);

// From `open` connections in a pool of `cap` places, whether one more from an address that
// holds `fromAddress` of them (of at most `perAddress`) is taken.
bool poolTakes(int open, int cap, int fromAddress, int perAddress);

}  // namespace vx::net
