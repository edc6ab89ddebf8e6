// Feeds arbitrary bytes from a matrix, as its late answers come (in parts, together, while a
// read of a reply runs or not, on the link's one stream or on TCP connections of their own that
// come and go), to the record of the switches it left unanswered, and judges
// them with the base driver's reading of answers and refusals. The input is a list of steps:
// a byte names the step and the device (devices out of range included), what follows a
// collecting step is its length and bytes. Any crash or address fault ends the run.

#include "foundation/device/late_switch_answers.h"
#include "foundation/services/matrix_driver.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace {

constexpr int kMaxSteps = 4096;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vx;
    LateSwitchAnswers late;
    BaseMatrix driver;
    qint64 now = 0;
    std::size_t at = 0;
    const auto next = [&]() -> std::uint8_t { return at < size ? data[at++] : 0; };
    for (int step = 0; step < kMaxSteps && at < size; ++step) {
        const std::uint8_t op = next();
        const int device = (op >> 4) - 1;  // -1 .. 14
        switch (op & 7) {
        case 0: {
            const std::uint8_t shape = next();
            const int frames = shape % 4;
            std::vector<quint64> connections;
            for (int c = 0, n = (shape >> 2) % 4; c < n; ++c)
                connections.push_back(next() % 8 + 1);
            std::vector<LateSwitchAnswers::Route> routes;
            for (int r = 0, n = next() % 4; r < n; ++r)
                routes.emplace_back(next(), next());
            late.expect(device, std::move(routes), frames, std::move(connections));
            break;
        }
        case 1:
            late.answeredInTime(device);
            break;
        case 2:
            late.readBegins(device);
            break;
        case 3:
            late.readEnds(device);
            break;
        case 4: {
            const quint64 connection = next() % 8;  // 0: the one stream
            const std::size_t length = std::min<std::size_t>(next() * 16u + next(), size - at);
            const QByteArray bytes(reinterpret_cast<const char*>(data + at), qsizetype(length));
            at += length;
            if (connection != 0 || late.takes(device)) {
                late.collect(device, bytes, now, connection);
            } else {
                // What a read receives: owed answers first, the rest its reply.
                std::vector<LateSwitchAnswers::Settled> settled;
                (void)late.takeOwedAnswers(device, bytes, now, (op & 8) ? nullptr : &driver,
                                           settled);
            }
            break;
        }
        case 5:
            now += next() * 10;
            break;
        case 6:
            if (const auto when = late.judgeAt(device); when && *when <= now)
                (void)late.judge(device, &driver, now);
            break;
        default:
            if (op & 8)
                (void)late.forgetConnection(device, next() % 8 + 1, &driver);
            else
                (void)late.judge(device, nullptr);
            (void)late.connectionsWaiting(device);
            break;
        }
    }
    return 0;
}
