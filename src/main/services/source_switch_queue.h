#pragma once
// Source switches that run one after another: each starts once the one before it answered
// (a card answers later, on the card worker), so a batch of switches (a recalled scene's
// sources, a plan step's) reaches the inputs in the order given, as it did when each switch
// waited. An outcome reaches the owner only while the queue lives.

#include <deque>
#include <functional>
#include <memory>
#include <utility>

namespace vx {

class SourceSwitchQueue {
public:
    // A switch: starts the exchange and later calls its argument with the outcome.
    using Switch = std::function<void(std::function<void(bool)> done)>;

    // Queues a switch; `then(outcome)` runs after it (optional).
    void add(Switch start, std::function<void(bool)> then = {}) {
        waiting_->push_back({std::move(start), std::move(then)});
        next(waiting_, running_);
    }
    bool idle() const { return !*running_ && waiting_->empty(); }

private:
    struct Entry {
        Switch start;
        std::function<void(bool)> then;
    };
    using Waiting = std::shared_ptr<std::deque<Entry>>;
    using Running = std::shared_ptr<bool>;

    // Walks without recursion: a switch that answers at once lets the loop start the next.
    static void next(const Waiting& waiting, const Running& running) {
        while (!*running && !waiting->empty()) {
            Entry e = std::move(waiting->front());
            waiting->pop_front();
            *running = true;
            auto answeredAtOnce = std::make_shared<bool>(false);
            auto inLoop = std::make_shared<bool>(true);
            e.start([w = std::weak_ptr(waiting), r = std::weak_ptr(running), then = e.then,
                     answeredAtOnce, inLoop](bool ok) {
                const Waiting waiting = w.lock();
                const Running running = r.lock();
                if (!waiting || !running)
                    return;  // the queue is gone
                *running = false;
                if (then)
                    then(ok);
                if (*inLoop)
                    *answeredAtOnce = true;  // the loop goes on
                else
                    next(waiting, running);
            });
            *inLoop = false;
            if (!*answeredAtOnce)
                return;
        }
    }

    Waiting waiting_ = std::make_shared<std::deque<Entry>>();
    Running running_ = std::make_shared<bool>(false);
};

}  // namespace vx
