#pragma once
// The scene list panel of the navigation bar: the current group's scenes as "id.name"
// lines with the buttons "切换" (also a double click), "删除" and "..." (rename). It owns the
// scene hot keys of the list and the number typed on the keyboard. Every recall goes through
// SceneOperations::recallSceneChecked, so the user's right to the scene is checked on every
// path (list, typed number, shortcut, hot key).

#include "scenes/scene_list.h"
#include "scenes/scene_operations.h"

#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

class QListWidget;
class QPushButton;

namespace vx {

class GlobalHotKey;
class SceneOperations;

class SceneListPanel : public QWidget {
    Q_OBJECT
public:
    SceneListPanel(SceneOperations& operations, GlobalHotKey* hotKeys, QWidget* parent = nullptr);
    ~SceneListPanel() override;

    // Who looks at the list (rights of the user-permit scheme); read at every rebuild.
    void setViewer(std::function<SceneListViewer()> viewer) { viewer_ = std::move(viewer); }
    // Delete and rename are refused to normal users, as saving is.
    void setMayEdit(std::function<bool()> mayEdit) { mayEdit_ = std::move(mayEdit); }

    // Rebuilds the group's name lists, the list box and the scene hot keys. `newId` is the
    // scene just saved (0: none). A generation-3 controller's list is read on the worker and
    // the rebuild follows when it comes (listRebuilt); when it gives no list the previous
    // list stays (listNotRead). False when there is nothing to build (an edition without
    // scene list, a group outside).
    bool loadSceneList(int group, int newId = 0);
    int group() const { return group_; }
    const std::vector<SceneListRow>& rows() const { return rows_; }

    QListWidget* list() const { return list_; }
    QPushButton* changeButton() const { return change_; }
    QPushButton* deleteButton() const { return delete_; }
    QPushButton* renameButton() const { return rename_; }
    SceneKeyBuffer& keyBuffer() { return keys_; }

    // The selected line's scene recalled without preview ("切换", double click). Recalls end
    // later (the controller's reply); true when one began.
    bool changeToSelected();
    // The selected scene's console data removed after the question.
    bool deleteSelected();
    // The selected scene renamed through the text question (a generation-3 controller names
    // it first, on the worker; the list follows when it confirmed). True when begun.
    bool renameSelected();
    // The scene at a position of the name list, with preview for ids above 0 (scene
    // actions and hot keys).
    bool recallAt(int position);
    // A key typed in the main window (not in an edit box); true when it recalled a scene.
    bool typeKey(QChar key);

Q_SIGNALS:
    // After every rebuild: the ribbon's buttons and drop-down follow the rows.
    void listRebuilt(int group, const std::vector<vx::SceneListRow>& rows);
    // A generation-3 controller gave no scene list: the previous list stays.
    void listNotRead(int group);
    // A recall begun here ended (marks of scenes the controller lacks are up to date).
    void recallEnded(int id, vx::SceneRecallResult result);
    // The typed number for the status bar.
    void typedNumberChanged(const QString& text);
    // Why an Enter after a typed number recalled nothing.
    void typedNumberRefused(const QString& why);

private:
    // Greys the rows of scenes the connected controller refused, with the reason as tool tip.
    void markScenesNotHeld();
    // Recalls for the current user; a scene the controller refused gets its mark.
    bool recall(int id, bool preview);
    void rebuild(int group, int newId);
    void applyRename(int group, int id, const QString& name);

    std::optional<int> selectedId() const;
    bool mayEdit() const;
    void rebuildHotKeys();

    SceneOperations& ops_;
    GlobalHotKey* hotKeys_;
    QListWidget* list_ = nullptr;
    QPushButton* change_ = nullptr;
    QPushButton* delete_ = nullptr;
    QPushButton* rename_ = nullptr;
    SceneKeyBuffer keys_;
    std::function<SceneListViewer()> viewer_;
    std::function<bool()> mayEdit_;
    std::vector<SceneListRow> rows_;
    int group_ = 0;
};

}  // namespace vx
