// What the plan dialogs read of the main window: the names a step's lines store are the ones
// the runner looks up (a decoder source by its identifier, a capture client by its id, not by
// the names the lists show), and inputs carry the names the input list shows.

#include "main/services/main_plan_devices.h"
#include "codecs/sources/dec_source.h"
#include "foundation/device/monotonic_clock.h"
#include "main/capture/capture_clients.h"
#include "main/channels/channel_fixtures.h"
#include "main/services/catalogue_sources.h"
#include "main/shell/linked_window_fixture.h"
#include "main/shell/main_window.h"

namespace vx {
namespace {

MainServices servicesWithCatalogue() {
    MainServices s;
    addDecoderCatalogue(s);
    return s;
}

class MainPlanDevicesTest : public test::UnlinkedWindowFixture {};

TEST_F(MainPlanDevicesTest, TheDialogsStoreWhatTheRunnerLooksUp) {
    MainWindow w(servicesWithCatalogue());
    codecs::DecSourceMgr& catalogue = decoderCatalogue(w.context().services())->catalogue();
    const QString gateId = QStringLiteral("{0A000000-0000-4000-8000-000000000001}");
    auto gate = std::make_unique<codecs::DecSource>(gateId);
    gate->setDispName(QStringLiteral("Gate"));
    catalogue.localNode.sources = {catalogue.localSources.add(std::move(gate))};

    CaptureClients clients(w.context().config(), steadyClock());
    VNCClient desk;
    desk.idStr = QStringLiteral("_VFX_10.0.0.9");
    desk.ip = QStringLiteral("10.0.0.9");
    desk.setDisplayName(QStringLiteral("Front desk"));
    clients.clients().append(desk);

    ChannelList& list = w.context().channels();
    list.clear();
    test::addEntry(list, {3, 0, SignalType::VNC2, 1}).setUserName(QStringLiteral("Capture A"));

    PlanParts parts;
    parts.captureClients = &clients;
    MainPlanDevices devices(w, *magr, parts);

    const std::vector<plans::PlanDecoderSource> sources = devices.decoderSources();
    ASSERT_EQ(sources.size(), 1u);
    EXPECT_EQ(sources[0].name, QStringLiteral("Gate"));
    EXPECT_EQ(sources[0].id, gateId);
    EXPECT_TRUE(devices.decoderSourceExists(sources[0].id));

    const std::vector<plans::PlanCaptureClient> shown = devices.captureClients();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].displayName, QStringLiteral("Front desk"));
    EXPECT_EQ(devices.findVNCClient(shown[0].name), desk.idStr);

    const std::vector<plans::PlanChannel> inputs = devices.channels();
    ASSERT_EQ(inputs.size(), 1u);
    EXPECT_EQ(inputs[0].name, QStringLiteral("Capture A"));
    EXPECT_TRUE(inputs[0].vnc);

    // No matrix is set up: none is ready, and the controller never is one.
    for (ComType link : {ComType::ctCtrl, ComType::ctMatrixVga, ComType::ctLargeScr})
        EXPECT_FALSE(devices.isMatrixReady(link)) << comTypeToStr(link).toStdString();
    EXPECT_FALSE(devices.canRecallPanelScenes());
}

}  // namespace
}  // namespace vx
