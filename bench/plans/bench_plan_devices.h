// The plan devices the benchmarks run plans with: the recording fakes of the plan tests, with
// the device manager's links, its queued device command sequences and the matrix drivers of
// the registry; the VGA matrix link to a matrix emulator and the plans the benchmarks run.
#pragma once

#include "drivers/matrix/matrix_registry.h"
#include "foundation/device/device_magr.h"
#include "foundation/device/link_settings.h"
#include "foundation/services/matrix_driver.h"
#include "plans/plan_fakes.h"
#include "plans/plan_items.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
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
                            std::function<void(DeviceSend)> done) override {
        for (const QByteArray& bytes : commands)
            sent.emplace_back(kind, bytes);
        magr_.sendDeviceCommandsLater(commands, kind, receiver,
                                      [done = std::move(done)](int outcome, bool all) {
                                          done(deviceSendOf(outcome, all));
                                      });
    }
    void recordMatrixRoute(ComType, int, int) override {}

private:
    DeviceMagr& magr_;
    const StaticLinkSettings& links_;
};

// The VGA matrix link goes over UDP to a matrix emulator on 127.0.0.1, address 1, through
// the registry's "TRICOLORHEX" driver (clearMatrixObjs() takes the driver away again).
inline void linkVgaMatrix(StaticLinkSettings& links, quint16 port) {
    MatrixSet& vga = links.devices[toIndex(ComType::ctMatrixVga)];
    vga.valid = true;
    vga.devAddr = 1;
    vga.comSet.delay = 500;  // the longest wait for an answer, not the time taken
    vga.comSet.comType = link_kind::kUdp;
    vga.comSet.remoteIP = QStringLiteral("127.0.0.1");
    vga.comSet.remotePort = port;
    setMatrixObj(ComType::ctMatrixVga,
                 matrix::matrixRegistry().create(QStringLiteral("TRICOLORHEX")));
}

// Adds to `plan` one controller step a window: window i + 1 shows input i % 16 + 1 on full-HD
// cell i of a wall `columns` cells across.
inline void addWindowSteps(plans::Project& plan, int windows, int columns) {
    for (int i = 0; i < windows; ++i) {
        auto& window = plan.add<plans::ProjectCustomItem>();
        window.setComType(ComType::ctCtrl);
        const int x = (i % columns) * 1920;
        const int y = (i / columns) * 1080;
        window.setCmds({QStringLiteral("#<open,%1,%2,0,%3,%4,%5,%6>")
                            .arg(i + 1)
                            .arg(i % 16 + 1)
                            .arg(x)
                            .arg(y)
                            .arg(x + 1920)
                            .arg(y + 1080)});
    }
}

// Adds to `plan` one matrix step routing input (out * 5) % 64 + 1 to each output 1..routes.
inline void addRouteStep(plans::Project& plan, int routes) {
    auto& step = plan.add<plans::ProjectMatrixItem>();
    QStringList lines;
    for (int out = 1; out <= routes; ++out)
        lines << QStringLiteral("%1=%2").arg((out * 5) % 64 + 1).arg(out);
    step.setCmds(lines);
}

}  // namespace vx::bench
