#pragma once
// Leaves this process no free file descriptor for the guard's lifetime, as a console whose
// descriptors are all held (idle connections of a stranger, say) is left: every open, socket
// and folder listing fails with EMFILE. The soft limit is lowered to just above the highest
// descriptor in use and the free numbers below it are taken; both are given back at the end.
// Nothing that needs a descriptor (a log file, a folder listing) works inside it.

#include <QtGlobal>

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace vx::test {

class NoFreeDescriptors {
public:
    NoFreeDescriptors() {
        ::getrlimit(RLIMIT_NOFILE, &previous_);
        int highest = 2;
        if (DIR* d = ::opendir("/proc/self/fd")) {
            while (const dirent* e = ::readdir(d)) {
                bool digits = e->d_name[0] != '\0';
                int n = 0;
                for (const char* c = e->d_name; *c && digits; ++c) {
                    digits = *c >= '0' && *c <= '9';
                    n = n * 10 + (*c - '0');
                }
                if (digits && n > highest)
                    highest = n;
            }
            ::closedir(d);
        }
        rlimit lower = previous_;
        lower.rlim_cur = rlim_t(highest) + 1;
        if (::setrlimit(RLIMIT_NOFILE, &lower) != 0)
            return;
        // The holes below the limit; bounded by the limit itself.
        for (int i = 0; i <= highest; ++i) {
            const int fd = ::fcntl(0, F_DUPFD_CLOEXEC, 0);
            if (fd < 0)
                break;
            taken_.push_back(fd);
        }
        const int probe = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        active_ = probe < 0;
        if (probe >= 0)
            ::close(probe);
    }
    ~NoFreeDescriptors() {
        for (int fd : taken_)
            ::close(fd);
        ::setrlimit(RLIMIT_NOFILE, &previous_);
    }
    NoFreeDescriptors(const NoFreeDescriptors&) = delete;
    NoFreeDescriptors& operator=(const NoFreeDescriptors&) = delete;
    // Whether opening a file fails now.
    bool active() const { return active_; }

private:
    rlimit previous_{};
    std::vector<int> taken_;
    bool active_ = false;
};

}  // namespace vx::test
