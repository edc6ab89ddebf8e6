/*
 * Decides what the panel's commands do and in which order, while the dialogs, messages and storage
 * are reached through std::function steps filled in by the caller. Each step is tested before it
 * is called: a missing effect is skipped and a missing question gets a default answer. The one
 * flow that can outlive its call is the catalogue editor's fetch on a worker.
 */
#include "codecs/panel/decoder_panel_actions.h"

#include "codecs/boxes/box_texts.h"
#include "codecs/sources/dec_source.h"
#include "foundation/monitor/secret_masking.h"
#include "foundation/users/user_mgr.h"

namespace vx::codecs {

QString decSourcePropertiesText(const DecSource& source) {
    return boxText("SDecSourceProps",
                   {maskUrlPassword(source.ip), source.port, maskUrlPassword(source.dispName())});
}

CameraGroupsAfter cameraGroupsAfterActivation(bool decoderInput, bool streamMapped,
                                              bool localPlayback) {
    // The order decides: a decoder input leaves the groups alone even when a stream is mapped, and
    // local playback matters only when neither holds.
    if (decoderInput)
        return CameraGroupsAfter::leave;
    if (streamMapped)
        return CameraGroupsAfter::show;
    return localPlayback ? CameraGroupsAfter::leave : CameraGroupsAfter::hideForGood;
}

void runSynCycleCommand(const SynCycleSteps& s) {
    if (s.ipSceneCycleRunning && s.ipSceneCycleRunning()) {
        if (s.showInformation)
            s.showInformation(boxText("SSynTourRunning"));
        return;
    }
    // An unset dialog step counts as a console without the dialog.
    if ((!s.showSynCycleDialog || !s.showSynCycleDialog()) && s.notAvailable)
        s.notAvailable();
}

void runCatalogueEditor(const CatalogueEditorSteps& s) {
    // An unset isAdmin refuses the command.
    if (!s.isAdmin || !s.isAdmin()) {
        if (s.showError)
            s.showError(rightsErrorText());
        return;
    }
    const std::optional<bool> ok = s.showEditor ? s.showEditor() : std::nullopt;
    if (!ok) {
        if (s.notAvailable)
            s.notAvailable();
        return;
    }
    // A cancel ends here, before anything is fetched, stored or reloaded.
    if (!*ok)
        return;
    const auto store = [](const CatalogueEditorSteps& steps) {
        if (steps.saveCatalogue)
            steps.saveCatalogue();
        if (steps.saveServers)
            steps.saveServers();
    };
    if (s.serverMode && s.serverMode() && s.fetchServerLater) {
        // The steps are captured by value because the callback may run after this function has
        // returned and the caller's struct is gone.
        s.fetchServerLater([s, store](std::optional<QString> failure) {
            if (failure) {
                if (s.restoreSettings)
                    s.restoreSettings();
                if (s.showError)
                    s.showError(*failure);
                return;
            }
            store(s);
            if (s.showFetched)
                s.showFetched();
        });
        // The list is not reloaded on this path, since the callback shows the result.
        return;
    }
    if (s.serverMode && s.serverMode()) {
        const std::optional<QString> failure = s.fetchServer ? s.fetchServer() : std::nullopt;
        if (failure && !failure->isEmpty()) {
            if (s.showError)
                s.showError(*failure);
        } else {
            store(s);
        }
    }
    // Reached after OK outside server mode, and after the direct fetch whether or not it failed.
    if (s.reload)
        s.reload();
}

}  // namespace vx::codecs
