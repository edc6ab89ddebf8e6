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

namespace {

using ReserveClock = std::chrono::steady_clock;
std::mutex reserveMutex;
ReserveClock::time_point freeCountedAt;
int freeCounted = -1;

}  // namespace

void claimDescriptor() {
    std::lock_guard lock(reserveMutex);
    if (freeCounted > 0)
        --freeCounted;
}

int freeDescriptors() {
    using Clock = ReserveClock;
    std::lock_guard lock(reserveMutex);
    const Clock::time_point now = Clock::now();
    // Listing /proc/self/fd costs more the more descriptors are open: it is listed again
    // after 200 ms (descriptors the listeners take meanwhile are claimed one by one).
    if (freeCounted < 0 || now - freeCountedAt > std::chrono::milliseconds(200)) {
        rlimit limit{};
        const int open = openDescriptors();
        if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || open < 0 || limit.rlim_cur == RLIM_INFINITY) {
            freeCounted = 1 << 30;
        } else {
            const long long left = static_cast<long long>(limit.rlim_cur) - open;
            freeCounted = int(std::clamp<long long>(left, 0, 1 << 30));
        }
        freeCountedAt = now;
    }
    return freeCounted;
}

}  // namespace vx::net
