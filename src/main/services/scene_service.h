#pragma once
// The scene feature in the main window: the scene operations and the scene list panel of
// the scenes library, placed in the navigation group "场景列表", bound to the ribbon's scene
// actions, to the keys typed on the window (recall by number) and to the system-wide hot
// keys. The window's state reaches the scenes through SceneHost, which this class
// implements over the main window, the controller connection and the wall operations.

#include "main/services/scene_routes.h"
#include "scenes/scene_dialogs.h"
#include "scenes/scene_operations.h"

#include <QAction>
#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

namespace vx {

class BackupService;
class DeviceMagr;
struct SceneListRow;
class GlobalHotKey;
class LargeControl;
class MainWindow;
class SceneListPanel;
class WallOperations;
class WindowConnection;
class WindowMatrices;

class MainScenes : public QObject, public SceneHost {
    Q_OBJECT
public:
    MainScenes(MainWindow& window, DeviceMagr& magr, WindowConnection& connection,
               WallOperations& wallOps);
    ~MainScenes() override;

    SceneOperations& operations() { return *ops_; }
    MainSceneRoutes& routes() { return *devices_; }
    SceneListPanel& panel() { return *panel_; }
    GlobalHotKey& hotKeys() { return *hotKeys_; }
    // Replaces the preview dialog (tests answer it).
    void setPreviewConfirm(std::function<bool(int id, int group)> confirm) {
        previewConfirm_ = std::move(confirm);
    }
    // Rebuilds the list of the current group.
    void reloadList(int newId = 0);
    // The display-wall runtime of a group's main wall (scenes stored in the panels for a
    // canvas in channel mode); none until set.
    void setPanelRuntime(std::function<LargeControl*(int group)> runtime) {
        panelRuntime_ = std::move(runtime);
    }
    // Recalls a scene stored in the group's display panels; false when the group has no
    // runtime, its protocol cannot load panel scenes, or nothing went out.
    // A scene the wall's panels keep: false when nothing could be queued, else `sent`
    // (optional) gets later whether its commands went out.
    bool recallLargeScreenScene(int id, int group, std::function<void(bool sent)> sent = {});

    // The ribbon's scene actions.
    void saveSceneToDevice();
    void readSceneFromDevice();
    void refreshScene();
    // Reads the walls' windows from the controller onto the canvases (nothing offline).
    void readWallsAgain();
    void sceneManager();
    void saveSceneFile();
    void openSceneFile();
    // The drop-down of "打开": one entry per local scene file of the current group, captioned
    // with the file name less its last extension; an entry closes the group's windows and
    // loads that file. Rebuilt each time it opens.
    QMenu* openSceneMenu() const { return openMenu_; }
    void rebuildOpenSceneMenu();

    // Whether the connected controller has wall groups.
    bool controllerHasGroups() const;
    // The wall groups the controller has, whoever is logged in (bit g: group g).
    int wallGroupsPresent() const;

    // SceneHost
    WndMgr* canvas(int group) const override;
    int currentGroup() const override;
    bool isGroupValid(int group) const override;
    int deviceGroupNo(int group) const override;
    bool isBusy() const override;
    void beginBusy() override;
    void endBusy() override;
    int controllerGeneration() const override;
    std::optional<bool> sceneFormat2() const override;
    void sceneFormat2Found(bool format2) override;
    std::optional<SignalType> channelSignalType(int channel) const override;
    ReadBackInputCheck inputCheck() const override;
    void updateWndCaption(WndObj& wnd) override;
    void addOperationLog(const QString& tag, const QString& text) override;
    void reportFailure(const QString& tag, const QString& text) override;
    void reportDone(const QString& text) override;
    SceneFingerprint fingerprint(int group) const override;
    EncryptIniFile* deviceData() const override;
    const UserMgr& users() const override;
    void closeAllWindows(int group) override;
    void sceneListChanged(int group, int newId) override;
    bool saveSceneAsPlan(int id, int group, const QString& planName) override;
    void controllerScenesListed(int group, const std::bitset<256>& ids) override;
    bool confirmScenePreview(int id, int group) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // A panel scene command that did not go out, told without stopping the operator.
    void tellPanelSceneNotSent(const QString& text);
    bool normalUserRefused();
    // The scene manager's OK: names, attributes and deletions, as far as the controller
    // confirmed them when it keeps the scenes (`inController`).
    void applySceneManager(const SceneManagerModel& model, int group, bool rights,
                           bool inController, const SceneManagerModel::ControllerChanges& confirmed);
    LargeControl* panelRuntime(int group) const;
    // Save and read of a canvas in channel mode (scenes of the display panels).
    void savePanelScene(int group);
    void readPanelScene(int group);
    // One action per scene: its entry in the "读取" drop-down, its shortcut in the window and,
    // for quick-button scenes, its button on the ribbon bar "场景".
    void rebuildSceneActions(const std::vector<SceneListRow>& rows);
    // What a data sync left in the restore folder, applied once and deleted: the scene
    // names ("scenes.txt"), the display-wall links ("lgconfig.txt") and the wall group
    // captions ("lgCap.txt").
    void importSyncTextFiles();

    MainWindow& window_;
    DeviceMagr& magr_;
    WindowConnection& connection_;
    WallOperations& wallOps_;
    std::unique_ptr<MainSceneRoutes> devices_;
    std::unique_ptr<SceneOperations> ops_;
    std::unique_ptr<GlobalHotKey> hotKeys_;
    BackupService* backup_ = nullptr;     // the services' backup while this wraps it
    SceneListPanel* panel_ = nullptr;     // child of the navigation group
    std::vector<QAction*> sceneActions_;  // children of the window
    std::vector<QAction*> sceneButtons_;  // on the ribbon bar "场景"
    QMenu* sceneMenu_ = nullptr;          // the drop-down of "读取"
    QMenu* openMenu_ = nullptr;           // the drop-down of "打开"
    std::function<bool(int, int)> previewConfirm_;
    bool previewOpen_ = false;
    std::function<LargeControl*(int)> panelRuntime_;
    const QEvent* lastKey_ = nullptr;  // the key press last seen, and where
    QPointer<QWidget> lastKeyTarget_;
};

// The scenes' matrix routes go through the matrix layer: its switch code, and its record of
// the routes a batch recall sends (the link states of the front matrices, the inputs the
// main matrices feed). `matrices` outlives `scenes`.
void wireSceneMatrices(MainScenes& scenes, WindowMatrices& matrices);

}  // namespace vx
