#pragma once
// Switches a matrix left unanswered and the answers it gives them later (it was stopped and
// goes on), one record for every link of its own: UDP, TCP and a serial port. Bytes from the
// matrix that come while no read of its reply runs are its late answers: they are collected
// until the line is quiet for kQuietMs (an answer may come in parts, several may come
// together), then cut into answers by the matrix's driver, and each answer settles the
// oldest switch still waiting: made, or refused when its driver reads a refusal in it. A
// switch of several frames waits for one answer per frame and is refused by any of them.
// A command the matrix answers in time ends the wait of every earlier switch: it answers
// again, and what it left unanswered is not matched to answers any more.

#include "foundation/device/link_settings.h"

#include <QByteArray>
#include <array>
#include <deque>
#include <optional>
#include <utility>
#include <vector>

namespace vx {

class BaseMatrix;

class LateSwitchAnswers {
public:
    static constexpr size_t kMaxWaiting = 64;
    static constexpr qint64 kQuietMs = 200;

    struct Settled {
        int device = 0;
        int input = 0;  // as the operator numbers it
        int output = 0;
        bool made = false;
    };

    // A route: the input (as the operator numbers it) and the output.
    using Route = std::pair<int, int>;
    // A switch of the device (its routes) went unanswered, `frames` answers owed.
    void expect(int device, std::vector<Route> routes, int frames);
    void answeredInTime(int device);
    // A read of the device's reply begins or ends: what comes while one runs is its reply.
    void readBegins(int device);
    void readEnds(int device);
    // Whether bytes from the device that come now are late answers.
    bool takes(int device) const;
    // Collects late bytes; true when they start a collection (judge it once quiet).
    bool collect(int device, const QByteArray& bytes, qint64 nowMs);
    // When the device's collection is quiet enough to be judged; nothing when none runs.
    std::optional<qint64> judgeAt(int device) const;
    // Ends the collection: the routes of the switches its answers settle, oldest first.
    std::vector<Settled> judge(int device, const BaseMatrix* driver);

private:
    struct Waiting {
        std::vector<Route> routes;
        int owed = 1;
        bool refused = false;
    };
    struct PerDevice {
        std::deque<Waiting> waiting;
        int reads = 0;
        std::optional<QByteArray> collected;
        qint64 lastAt = 0;
    };
    PerDevice* at(int device);
    const PerDevice* at(int device) const;
    std::array<PerDevice, kDeviceCount> devices_;
};

}  // namespace vx
