// The plan devices the benchmarks run plans with: the recording fakes of the plan tests, with
// the device manager's links, its queued device command sequences and the matrix drivers of
// the registry.
#pragma once

#include "drivers/matrix/matrix_registry.h"
#include "foundation/device/device_magr.h"
#include "foundation/device/link_settings.h"
#include "plans/plan_fakes.h"

#include <QByteArray>
#include <functional>
#include <utility>
#include <vector>

namespace vx::bench {

// The recording devices with the device manager's links; every command sent is kept.
class BenchPlanDevices final : public plantest::FakePlanDevices {
public:
    BenchPlanDevices(DeviceMagr& magr, const StaticLinkSettings& links)
        : magr_(magr), links_(links) {}
    std::vector<std::pair<ComType, QByteArray>> sent;

    bool isDeviceEnabled(ComType) const override { return true; }
    matrix::MatrixDriver* matrixDriver(ComType kind) const override {
        return matrix::matrixDriver(kind);
    }
    MatrixSet matrixSettings(ComType kind) const override { return links_.device(toIndex(kind)); }
    void sendDeviceCommands(const QByteArrayList& commands, ComType kind, QObject* receiver,
                            std::function<void(bool)> done) override {
        for (const QByteArray& bytes : commands)
            sent.emplace_back(kind, bytes);
        magr_.sendDeviceCommandsLater(commands, kind, receiver,
                                      [done = std::move(done)](int, bool all) { done(all); });
    }
    void recordMatrixRoute(ComType, int, int) override {}

private:
    DeviceMagr& magr_;
    const StaticLinkSettings& links_;
};

}  // namespace vx::bench
