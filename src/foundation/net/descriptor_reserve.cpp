#include "foundation/net/descriptor_reserve.h"

#include <algorithm>
#include <chrono>
#include <mutex>

#include <dirent.h>
#include <sys/resource.h>

namespace vx::net {
namespace {

int openDescriptors() {
    DIR* dir = opendir("/proc/self/fd");
    if (!dir)
        return -1;
    int count = 0;
    while (const dirent* e = readdir(dir)) {
        if (e->d_name[0] != '.')
            ++count;
    }
    closedir(dir);
    return count - 1;  // the one of the listing itself
}

using ReserveClock = std::chrono::steady_clock;
constexpr auto kListingInterval = std::chrono::milliseconds(200);
constexpr int kCannotTell = 1 << 30;

std::mutex reserveMutex;
ReserveClock::time_point listedAt;
bool listed = false;
long long softLimit = -1;       // -1: none, or it cannot be read
long long openAtListing = 0;    // descriptors open at the last listing
long long heldAtListing = 0;    // of them, held by the listeners (as counted then)
long long listenersHold = 0;    // descriptors the listeners took less those they closed

}  // namespace

void raiseDescriptorLimit() {
    static std::once_flag once;
    std::call_once(once, [] {
        rlimit limit{};
        if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur >= limit.rlim_max)
            return;
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
    });
}

void listenerDescriptor(int delta) {
    std::lock_guard lock(reserveMutex);
    listenersHold += delta;
}

int freeDescriptors() {
    std::lock_guard lock(reserveMutex);
    const ReserveClock::time_point now = ReserveClock::now();
    // Listing /proc/self/fd costs more the more descriptors are open: it is listed again
    // after an interval; the listeners' own descriptors count at once in between.
    if (!listed || now - listedAt > kListingInterval) {
        rlimit limit{};
        const int open = openDescriptors();
        if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || open < 0 || limit.rlim_cur == RLIM_INFINITY) {
            softLimit = -1;
        } else {
            softLimit = static_cast<long long>(limit.rlim_cur);
            openAtListing = open;
            heldAtListing = listenersHold;
        }
        listedAt = now;
        listed = true;
    }
    if (softLimit < 0)
        return kCannotTell;
    // What the listeners took or closed since the listing counts at once.
    const long long left = softLimit - openAtListing - (listenersHold - heldAtListing);
    return int(std::clamp<long long>(left, 0, kCannotTell));
}

ListenerPlaces listenerPlacesFrom(int freeNow, int wantedConnections, int wantedPerAddress,
                                  int reserve) {
    const long long beyond = std::max<long long>(0, (long long)freeNow - reserve);
    const int share = int(std::clamp<long long>(beyond / kOutsideListeners, kMinListenerShare,
                                                kCannotTell));
    ListenerPlaces p;
    // Never more draining than served.
    p.draining = std::max(1, std::min(share / kDrainShareDivisor, wantedConnections));
    p.connections = std::clamp(wantedConnections, 1, std::max(1, share - p.draining));
    p.perAddress = std::clamp(wantedPerAddress, 1, p.connections);
    p.strangers = std::max(1, p.connections / kStrangerShareDivisor);
    p.strangersPerAddress =
        std::min(p.perAddress, std::max(1, p.strangers / kStrangerAddressDivisor));
    return p;
}

ListenerPlaces listenerPlaces(int wantedConnections, int wantedPerAddress, int reserve) {
    return listenerPlacesFrom(freeDescriptors(), wantedConnections, wantedPerAddress, reserve);
}

bool poolTakes(int open, int cap, int fromAddress, int perAddress) {
    if (open >= cap || fromAddress >= perAddress)
        return false;
    const bool crowded = (long long)open * 100 >= (long long)cap * kCrowdedPercent;
    return !crowded || fromAddress < kFewPerAddress;
}

}  // namespace vx::net
