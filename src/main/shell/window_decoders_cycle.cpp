// "开启轮巡": the decoder-card scene cycle of the decoder source panel.

#include "codecs/cell_scenes.h"
#include "codecs/ip_scene_cycle.h"
#include "codecs/panel/decoder_source_panel.h"
#include "codecs/scene_tour.h"
#include "foundation/ini/encrypt_ini_file.h"
#include "foundation/ui/prompt.h"
#include "main/context/main_context.h"
#include "main/services/catalogue_sources.h"
#include "main/services/main_services.h"
#include "main/shell/main_window.h"
#include "main/shell/window_decoders.h"

namespace vx {

void WindowDecoders::ipSceneCycle(bool active) {
    EncryptIniFile& config = window_.context().config();
    config.writeBool(QStringLiteral("IPDec"), QStringLiteral("SceneCycle"), active);
    config.updateFile();
    if (!active) {
        // The thread is asked to end and ends on its own: nothing here waits for it.
        if (ipCycle_)
            ipCycle_->stop();
        return;
    }
    if (!ipCycle_) {
        MainWindow* window = &window_;
        auto make = [window]() -> QThread* {
            CatalogueSources* catalogue = decoderCatalogue(window->context().services());
            codecs::CellScenes scenes;
            if (!catalogue || !scenes.loadAll())
                return nullptr;
            EncryptIniFile* ini = &window->context().config();
            auto* thread = new codecs::SceneTourThread(
                scenes.scenes, codecs::catalogueSnapshot(catalogue->catalogue()),
                codecs::readTourIndex(*ini));
            QObject::connect(thread, &codecs::SceneTourThread::statusChanged, window,
                             // Beside the plans' text; the first panel is the camera control's.
                             [window](const QString& text) { window->setPlanStatusText(text); });
            QObject::connect(thread, &codecs::SceneTourThread::indexChanged, window,
                             [ini](int index) { codecs::writeTourIndex(*ini, index); });
            return thread;
        };
        auto stop = [](QThread* t) { static_cast<codecs::SceneTourThread*>(t)->requestStop(); };
        ipCycle_ = std::make_unique<codecs::IpSceneCycle>(make, stop);
    }
    // A second start while one runs starts nothing.
    if (!ipCycle_->running() && !ipCycle_->start()) {
        if (panel_)
            panel_->btnActiveIPSynCycle->setChecked(false);
        config.writeBool(QStringLiteral("IPDec"), QStringLiteral("SceneCycle"), false);
        config.updateFile();
        showInformation(codecs::ipSceneCycleNoScenesText(), &window_);
    }
}

}  // namespace vx
