// The live map window and the map engine settings open inside the available area of a
// 1366x768 screen, as the console shows them.
#include "codecs/localvideo/fake_camera_plugin.h"
#include "foundation/ui/screen_fit.h"
#include "maps/web/fake_map_page.h"
#include "maps/web/map_gis_form.h"
#include "maps/web/stub_map_page.h"
#include "maps/web/web_gis_engine_form.h"
#include "testsupport/offscreen_screen.h"
#include "testsupport/recording_prompts.h"
#include "testsupport/temp_data_root.h"

#include <gtest/gtest.h>
#include <QGuiApplication>
#include <QScreen>
#include <memory>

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
    for (auto& [name, w] : windows) {
        w->show();
        EXPECT_TRUE(available.contains(w->frameGeometry()))
            << name << ": " << w->frameGeometry().width() << "x" << w->frameGeometry().height() << " at "
            << w->frameGeometry().x() << "," << w->frameGeometry().y();
        w->hide();
    }
    windows.clear();
    setPromptService(previous);
}

}  // namespace
