#pragma once
// What the decoder source panel's commands decide apart from widgets: the property box of a
// decoder source, which camera groups a double click leaves shown, the synchronous cycling
// command, and the catalogue editor's flow (rights, the server fetch, what is stored and
// reloaded).

#include <QString>
#include <functional>
#include <optional>

namespace vx::codecs {

class DecSource;

// "视频源: %s\r\n端口: %d\r\n显示名: %s" of the source's own address, its own port and its
// display name; a password inside a URL is shown as "***".
QString decSourcePropertiesText(const DecSource& source);

// The camera-control ("云台控制") and recorder playback ("录像播放控制") groups after a source
// was put on a window by a double click.
enum class CameraGroupsAfter {
    leave,       // as they are
    show,        // both shown: the window's input is fed by a stream media server
    hideForGood  // camera control hidden for the rest of the run, playback hidden
};
// `decoderInput`: the window's input took the source as a decoder input;
// `localPlayback`: the local playback plug-ins are active.
CameraGroupsAfter cameraGroupsAfterActivation(bool decoderInput, bool streamMapped,
                                              bool localPlayback);

// The synchronous cycling command ("同步轮巡").
struct SynCycleSteps {
    std::function<bool()> ipSceneCycleRunning;  // unset: not running
    std::function<void(const QString&)> showInformation;
    // Opens the cycling dialog; false when this console has none.
    std::function<bool()> showSynCycleDialog;
    std::function<void()> notAvailable;
};
void runSynCycleCommand(const SynCycleSteps& steps);

// The catalogue editor command ("解码器").
struct CatalogueEditorSteps {
    std::function<bool()> isAdmin;
    std::function<void(const QString&)> showError;
    // The editor: true on OK, false on cancel, nullopt when this console has no editor.
    std::function<std::optional<bool>()> showEditor;
    std::function<void()> notAvailable;
    std::function<bool()> serverMode;
    // Fetches the server's catalogue: nullopt done, else the failure text (may be empty).
    std::function<std::optional<QString>()> fetchServer;
    std::function<void()> saveCatalogue;
    std::function<void()> saveServers;
    std::function<void()> reload;
    // A fetch on a worker, used instead of fetchServer when set: `done` gets nullopt when the
    // server list was replaced, else the failure text. After a failure the platform settings
    // the editor changed are put back (restoreSettings) and the lists stay as they were; after
    // a success the catalogue and servers are stored and the fetched list is shown
    // (showFetched; the server list is not read back from files, which do not hold it).
    std::function<void(std::function<void(std::optional<QString>)> done)> fetchServerLater;
    std::function<void()> restoreSettings;
    std::function<void()> showFetched;
};
void runCatalogueEditor(const CatalogueEditorSteps& steps);

}  // namespace vx::codecs
