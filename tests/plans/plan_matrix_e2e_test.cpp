// Plans whose route steps travel through the device manager over UDP to the matrix
// emulator: single switches and multi-switch commands of several sizes reach the switcher,
// in ceil(routes / switches per command) frames, and matrix cycling switches it too.

#include "drivers/matrix/matrix_registry.h"
#include "foundation/device/device_magr.h"
#include "foundation/device/link_settings.h"
#include "matrix_emulator/front_ends.h"
#include "plan_fakes.h"
#include "plans/plan_runner.h"

#include <gtest/gtest.h>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

using namespace vx;
using namespace vx::plans;
using namespace vx::plantest;

namespace {

bool waitUntilRouted(const std::function<bool()>& done) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < 3000) {
        QEventLoop loop;
        QTimer::singleShot(5, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return done();
}

// The recording devices, with the matrix links of a real device manager.
class ManagerPlanDevices final : public FakePlanDevices {
public:
    ManagerPlanDevices(DeviceMagr& magr, const StaticLinkSettings& links)
        : magr_(magr), links_(links) {}
    matrix::MatrixDriver* matrixDriver(ComType kind) const override {
        return matrix::matrixDriver(kind);
    }
    MatrixSet matrixSettings(ComType kind) const override { return links_.device(toIndex(kind)); }
    int sendDeviceCommand(const QByteArray& bytes, ComType kind) override {
        return magr_.sendDeviceCommand(bytes, kind);
    }

private:
    DeviceMagr& magr_;
    const StaticLinkSettings& links_;
};

// The emulator on UDP and a device manager whose VGA matrix speaks `protocol` to it.
struct EmulatorRig {
    matrixemu::MatrixEmulatorCore core{64, 64};
    matrixemu::UdpFrontEnd udp{core};
    std::shared_ptr<StaticLinkSettings> links = std::make_shared<StaticLinkSettings>();
    std::unique_ptr<DeviceMagr> magr;

    EmulatorRig(const QString& protocol, int portStart) {
        QString error;
        EXPECT_TRUE(udp.bind(QHostAddress::LocalHost, 0, &error)) << qPrintable(error);
        MatrixSet& vga = links->devices[toIndex(ComType::ctMatrixVga)];
        vga.valid = true;
        vga.devAddr = 1;
        vga.comSet.delay = 300;
        vga.comSet.portStart = portStart;
        vga.comSet.comType = link_kind::kUdp;
        vga.comSet.remoteIP = QStringLiteral("127.0.0.1");
        vga.comSet.remotePort = udp.port();
        setMatrixObj(ComType::ctMatrixVga, matrix::matrixRegistry().create(protocol));
        DeviceMagr::Options o;
        o.settings = links;
        o.deviceSocketBasePort = 0;
        magr = std::make_unique<DeviceMagr>(std::move(o));
        magr->setActive(true);
    }
    ~EmulatorRig() { clearMatrixObjs(); }
};

}  // namespace

TEST(PlanMatrixEndToEnd, RouteStepsReachTheSwitcherInCommandsOfTheDriversSize) {
    const struct {
        const char* protocol;
        int frames;  // for 40 routes
    } cases[] = {
        {"Korvane", 40},      // one switch per command
        {"TRICOLORHEX", 1},   // 64 per command
        {"TRICOLORHEX2", 2},  // 32
        {"ORVASK_A", 10},     // 4
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.protocol);
        EmulatorRig rig(QString::fromLatin1(c.protocol), 2);
        ASSERT_TRUE(matrix::matrixDriver(ComType::ctMatrixVga));
        ManagerPlanDevices devices(*rig.magr, *rig.links);
        FakePlanClock clock;
        ProjectHelper helper(devices, clock);
        Project& plan = helper.root().add<Project>();
        auto& step = plan.add<ProjectMatrixItem>();
        QStringList lines;
        for (int out = 1; out <= 40; ++out)
            lines << QStringLiteral("%1=%2").arg((out * 7) % 60 + 1).arg(out);
        step.setCmds(lines);
        helper.rebuildProjectList();

        ASSERT_EQ(helper.callProjectAt(0), CallResult::Ran);
        // Inputs arrive raised by the link's first input port (2).
        EXPECT_TRUE(waitUntilRouted([&] { return rig.core.routeOf(40) == (40 * 7) % 60 + 3; }))
            << rig.core.log().join(QLatin1Char('\n')).toStdString();
        for (int out = 1; out <= 40; ++out)
            EXPECT_EQ(rig.core.routeOf(out), (out * 7) % 60 + 3) << out;
        EXPECT_EQ(rig.core.framesReceived(), c.frames);
        EXPECT_EQ(devices.log.filter(QStringLiteral("status 1 ")).size(), 40);
    }
}

TEST(PlanMatrixEndToEnd, MatrixCyclingSwitchesTheEmulator) {
    EmulatorRig rig(QStringLiteral("TRICOLORHEX"), 0);
    ManagerPlanDevices devices(*rig.magr, *rig.links);
    FakePlanClock clock;
    ProjectHelper helper(devices, clock);
    Project& plan = helper.root().add<Project>();
    auto& step = plan.add<ProjectMatrixCycleItem>();
    step.group().autoMode = false;
    MatrixCycleItem& item = step.group().group.add();
    item.enabled = true;
    item.output = 12;
    item.setInputs(QStringLiteral("5,9"));
    helper.rebuildProjectList();
    ASSERT_EQ(helper.callProjectAt(0), CallResult::Ran);

    helper.tick(false);
    EXPECT_TRUE(waitUntilRouted([&] { return rig.core.routeOf(12) == 5; }));
    clock.advance(60 * 1000);
    helper.tick(false);
    EXPECT_TRUE(waitUntilRouted([&] { return rig.core.routeOf(12) == 9; }));
}
