#pragma once
// An emulated device stopped as its program is under kill -STOP: what arrives is taken only
// once it goes on, then all of it in the order it came (each frame answered at once then).
// Front ends hand every piece of what arrived to whenRunning.

#include <cstddef>
#include <functional>
#include <vector>

namespace vx::emulinks {

class StopGate {
public:
    void setStopped(bool stopped) {
        stopped_ = stopped;
        // In order; a piece that stops the device again leaves the rest waiting.
        size_t i = 0;
        for (; i < waiting_.size() && !stopped_; ++i) {
            const std::function<void()> take = std::move(waiting_[i]);
            take();
        }
        waiting_.erase(waiting_.begin(), waiting_.begin() + std::ptrdiff_t(i));
    }
    bool stopped() const { return stopped_; }
    // Runs `take` now, or once the device goes on, after what waits already.
    void whenRunning(std::function<void()> take) {
        if (stopped_ || !waiting_.empty())
            waiting_.push_back(std::move(take));
        else
            take();
    }

private:
    bool stopped_ = false;
    std::vector<std::function<void()>> waiting_;
};

}  // namespace vx::emulinks
