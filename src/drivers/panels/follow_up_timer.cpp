/*
 * Hands out one-shot timers from a replaceable factory, or QTimer-based ones run by the event loop
 * while that factory is empty.
 */
#include "drivers/panels/follow_up_timer.h"

#include <QTimer>

namespace vx {
namespace {

class EventLoopTimer final : public FollowUpTimer {
public:
    EventLoopTimer() {
        timer_.setSingleShot(true);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            if (fire_)
                fire_();
        });
    }
    void start(int ms, std::function<void()> fire) override {
        // The new callback replaces that of a run still pending, whose interval QTimer::start then
        // restarts.
        fire_ = std::move(fire);
        timer_.start(ms);
    }
    void stop() override { timer_.stop(); }
    bool isActive() const override { return timer_.isActive(); }

private:
    QTimer timer_;
    std::function<void()> fire_;
};

// Being a function-local static, the factory is built on first use.
FollowUpTimerFactory& factory() {
    static FollowUpTimerFactory f;
    return f;
}

}  // namespace

std::unique_ptr<FollowUpTimer> makeFollowUpTimer() {
    if (factory())
        return factory()();
    return std::make_unique<EventLoopTimer>();
}

void setFollowUpTimerFactory(FollowUpTimerFactory f) {
    factory() = std::move(f);
}

}  // namespace vx
