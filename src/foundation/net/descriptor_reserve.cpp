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

int freeDescriptors() {
    using Clock = std::chrono::steady_clock;
    static std::mutex mutex;
    static Clock::time_point countedAt;
    static int counted = -1;
    std::lock_guard lock(mutex);
    const Clock::time_point now = Clock::now();
    if (counted < 0 || now - countedAt > std::chrono::milliseconds(20)) {
        rlimit limit{};
        const int open = openDescriptors();
        if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || open < 0 || limit.rlim_cur == RLIM_INFINITY) {
            counted = 1 << 30;
        } else {
            const long long left = static_cast<long long>(limit.rlim_cur) - open;
            counted = int(std::clamp<long long>(left, 0, 1 << 30));
        }
        countedAt = now;
    }
    return counted;
}

}  // namespace vx::net
