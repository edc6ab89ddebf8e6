// The live map window and the map engine settings open inside the available area of a
// 1366x768 screen, as the console shows them, and come back inside when the window system
// places them lower.
#include "codecs/localvideo/fake_camera_plugin.h"
#include "foundation/ui/screen_fit.h"
#include "maps/web/fake_map_page.h"
#include "maps/web/map_gis_form.h"
#include "maps/web/stub_map_page.h"
#include "maps/web/web_gis_engine_form.h"
#include "testsupport/event_wait.h"
#include "testsupport/offscreen_screen.h"
#include "testsupport/recording_prompts.h"
#include "testsupport/temp_data_root.h"

#include <gtest/gtest.h>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>
#include <memory>
#include <string>

using namespace vx;
using namespace vx::maps;

namespace {

TEST(MapWindowsFit, LiveMapAndEngineSettingsFitA1366x768Screen) {
    if (!test::onOffscreenScreen(QSize(1366, 768)))
        return;
    test::TempDataRoot root;
    auto prompts = std::make_shared<test::RecordingPrompts>();
    const std::shared_ptr<PromptService> previous = setPromptService(prompts);
    root.write(QStringLiteral("WebGIS/baiduMap.dat"), stubMapPageTemplate());
    installWindowFitting();  // as the console does when it starts
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    fakes::FakeMapPage* page = nullptr;
    codecs::test::FakePluginList plugins;

    MapGisForm::Context c;
    c.plugins = &plugins;
    c.pageFactory = fakes::fakeMapPageFactory(&page);
    std::vector<std::pair<const char*, std::unique_ptr<QWidget>>> windows;
    windows.emplace_back("MapGisForm", std::make_unique<MapGisForm>(c));
    windows.emplace_back("WebGisEngineForm",
                         std::make_unique<WebGisEngineForm>(QList<CameraCandidate>{},
                                                            fakes::fakeMapPageFactory(&page)));
    const auto where = [](const QWidget& w) -> std::string {
        const QRect f = w.frameGeometry();
        return std::to_string(f.width()) + "x" + std::to_string(f.height()) + " at " +
               std::to_string(f.x()) + "," + std::to_string(f.y());
    };
    for (auto& [name, w] : windows) {
        w->show();
        EXPECT_TRUE(available.contains(w->frameGeometry())) << name << ": " << where(*w);
        // A window manager that places the window lower than asked (as one put these at
        // y=40 and y=45): the frame comes back inside.
        w->windowHandle()->setPosition(w->x(), 45);
        test::pumpUntil([] { return false; }, 100);
        EXPECT_TRUE(test::pumpUntil([&] { return available.contains(w->frameGeometry()); }, 3000))
            << name << " placed lower: " << where(*w);
        w->hide();
    }
    windows.clear();
    setPromptService(previous);
}

}  // namespace
