// "开启轮巡": the decoder-card scene cycle of the decoder source panel.

#include "codecs/cell_scenes.h"
#include "codecs/ip_scene_cycle.h"
#include "codecs/panel/decoder_source_panel.h"
#include "codecs/scene_tour.h"
#include "foundation/app/debug_log.h"
#include "foundation/ini/encrypt_ini_file.h"
#include "foundation/settings/device_paths.h"
#include "foundation/ui/prompt.h"
#include "main/context/main_context.h"
#include "main/services/catalogue_sources.h"
#include "main/services/main_services.h"
#include "main/shell/main_window.h"
#include "main/shell/window_decoders.h"

namespace vx {

void WindowDecoders::resumeIpSceneCycle() {
    if (!panel_ || !window_.context().config().readBool(QStringLiteral("IPDec"),
                                                        QStringLiteral("SceneCycle"), false))
        return;
    panel_->btnActiveIPSynCycle->setChecked(true);
    ipSceneCycle(true, true);
}

void WindowDecoders::ipSceneCycle(bool active, bool atStart) {
    EncryptIniFile& config = window_.context().config();
    config.writeBool(QStringLiteral("IPDec"), QStringLiteral("SceneCycle"), active);
    config.updateFile();
    if (!active) {
        // The thread is asked to end and ends on its own: nothing here waits for it. Its last
        // status goes with it.
        if (ipCycle_)
            ipCycle_->stop();
        if (!tourStatus_.isEmpty() && window_.statusText(2) == tourStatus_)
            window_.setPlanStatusText(QString());
        tourStatus_.clear();
        return;
    }
    if (!ipCycle_) {
        MainWindow* window = &window_;
        WindowDecoders* self = this;
        auto make = [window, self]() -> QThread* {
            CatalogueSources* catalogue = decoderCatalogue(window->context().services());
            codecs::CellScenes scenes;
            if (!catalogue || !scenes.loadAll())
                return nullptr;
            EncryptIniFile* ini = &window->context().config();
            auto* thread = new codecs::SceneTourThread(
                scenes.scenes, codecs::catalogueSnapshot(catalogue->catalogue()),
                codecs::readTourIndex(*ini));
            QObject::connect(thread, &codecs::SceneTourThread::statusChanged, self,
                             // Beside the plans' text; the first panel is the camera control's.
                             [self](const QString& text) {
                                 if (!self->ipCycle_ || !self->ipCycle_->running())
                                     return;  // a step that ended after the stop
                                 self->tourStatus_ = text;
                                 self->window_.setPlanStatusText(text);
                             });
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
        if (!atStart) {
            showInformation(codecs::ipSceneCycleNoScenesText(), &window_);
            return;
        }
        // Resumed at start-up, where nothing must stop the operator.
        const QString text = currentDeviceId().isEmpty()
                                 ? codecs::ipSceneCycleNotResumedOfflineText()
                                 : codecs::ipSceneCycleNotResumedText();
        window_.setPlanStatusText(text);
        debugLog(QStringLiteral("IPDec"), text);
    }
}

}  // namespace vx
