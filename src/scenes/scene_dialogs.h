#pragma once
// The scene dialogs: the local scene save dialog ("场景保存": id and name), the controller
// scene dialog (id, name and "同时自动保存为系统预案" when saving; id only when reading back),
// the scene manager ("场景管理": names, icons, quick buttons, hot keys and user rights of a
// group's scenes, deleting scenes) and the scene preview shown before a recall. Their rules
// live in plain functions and SceneManagerModel so tests reach them without a screen.

#include "foundation/ui/cn_translate_form.h"
#include "scenes/scene_store.h"

#include <QIcon>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

class QCheckBox;
class QComboBox;
class QKeySequenceEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTreeWidget;

namespace vx {

class EncryptIniFile;
class WndMgr;
class SceneOperations;

// The highest id of the controller scene dialog: 64; a positive number in "SceneNumber.txt"
// replaces it (above 255 counts as 254); with the panel-scene flag or soft scenes 255.
int sceneDialogMaxId(const std::optional<QByteArray>& sceneNumberFile, bool panelScene,
                     bool useSoftScene);
// "SceneNumber.txt" beside the executable, when present.
std::optional<QByteArray> readSceneNumberFile();

class SceneSaveForm : public CnTranslateForm {
    Q_OBJECT
public:
    explicit SceneSaveForm(QWidget* parent = nullptr);
    int sceneId() const;
    QString sceneName() const;
    QSpinBox* idEditor() const { return id_; }
    QLineEdit* nameEditor() const { return name_; }

private:
    QSpinBox* id_ = nullptr;
    QLineEdit* name_ = nullptr;
};

class SceneSaveToDeviceForm : public CnTranslateForm {
    Q_OBJECT
public:
    struct Options {
        bool saveMode = true;
        bool panelScene = false;
        bool useSoftScene = false;
        bool supportProject = false;
        int maxId = 64;
    };
    SceneSaveToDeviceForm(const Options& options, int id, bool planFlag, SceneNameList* names,
                          QWidget* parent = nullptr);

    int sceneId() const;
    QString sceneName() const;
    bool planFlag() const;
    QSpinBox* idEditor() const { return id_; }
    QLineEdit* nameEditor() const { return name_; }
    QCheckBox* planBox() const { return plan_; }
    // OK: in save mode the list's entry of the id takes the name at once.
    void accept() override;

private:
    void idChanged(int id);

    Options options_;
    SceneNameList* names_;
    QSpinBox* id_ = nullptr;
    QLineEdit* name_ = nullptr;
    QCheckBox* plan_ = nullptr;
};

// The rows of the scene manager and what OK and "删除" do with them.
class SceneManagerModel {
public:
    struct Row {
        int id = 0;
        QString name;
        SceneListAttrs attrs;
    };
    // What OK needs of the controller and the console.
    struct Effects {
        // Generation 3: the controller names and deletes scenes; false when it refused.
        std::function<bool(int id, const QString& name)> renameInController;
        std::function<bool(int id)> deleteInController;
        // The console's files of a deleted scene (soft scene file, layout and picture).
        std::function<void(int id)> removeFiles;
    };

    SceneManagerModel(int group, const SceneNameList& names, const EncryptIniFile& ini);

    std::vector<Row>& rows() { return rows_; }
    bool sysHotKey() const { return sysHotKey_; }
    void setSysHotKey(bool value) { sysHotKey_ = value; }
    // Removes rows (indexes in any order); the scenes go only on OK.
    void removeRows(std::vector<int> indexes);
    // What OK asks of a controller that keeps the scenes: the names to give (ids with their
    // cleaned names) and the scenes to delete, in the order apply() does them.
    struct ControllerChanges {
        std::vector<std::pair<int, QString>> renames;
        std::vector<int> deletes;
    };
    ControllerChanges controllerChanges(const SceneNameList& names) const;
    // OK: names (renamed in the controller when it keeps them), attributes, and every scene
    // without row deleted. Returns the number of scenes deleted.
    int apply(SceneNameList& names, EncryptIniFile& ini, bool renameInController, bool withRights,
              const Effects& effects) const;

    // "管理员" <-> "{Admin}", "超级用户" <-> "{Super}", "普通用户" <-> "{Normal}"; other
    // texts are user names.
    static QString rightName(const QString& userPower);
    static QString userPowerOf(const QString& rightName);

private:
    int group_;
    std::vector<Row> rows_;
    bool sysHotKey_ = false;
};

class SceneMgrForm : public CnTranslateForm {
    Q_OBJECT
public:
    // Icon choices (image indexes; -1 none).
    static const std::vector<int>& iconChoices();
    // The picture of an image index, as the scene's quick button shows it (the main window
    // gives its button pictures); without one the choices show their numbers.
    static void setIconProvider(std::function<QIcon(int imageIndex)> provider);

    SceneMgrForm(SceneManagerModel& model, const QStringList& userNames, bool showRights,
                 QWidget* parent = nullptr);

    QTreeWidget* list() const { return list_; }
    QLineEdit* nameEditor() const { return name_; }
    QCheckBox* buttonBox() const { return button_; }
    QKeySequenceEdit* hotKeyEditor() const { return hotKey_; }
    QComboBox* rightsBox() const { return rights_; }
    QComboBox* iconBox() const { return icon_; }
    QCheckBox* sysHotKeyBox() const { return sysHotKey_; }
    QPushButton* deleteButton() const { return delete_; }
    // "删除" after its question.
    void deleteSelected();

private:
    void showRows();
    void loadSelected();
    void writeBack();

    SceneManagerModel& model_;
    bool showRights_;
    bool loading_ = false;
    QTreeWidget* list_ = nullptr;
    QComboBox* icon_ = nullptr;
    QLineEdit* name_ = nullptr;
    QCheckBox* button_ = nullptr;
    QKeySequenceEdit* hotKey_ = nullptr;
    QComboBox* rights_ = nullptr;
    QLabel* rightsLabel_ = nullptr;
    QPushButton* delete_ = nullptr;
    QCheckBox* sysHotKey_ = nullptr;
};

// The preview before a recall: the scene's layout file drawn on a locked canvas, or the
// "(未定义场景)" picture when the file is missing or does not fit the wall.
class ScenePreviewForm : public CnTranslateForm {
    Q_OBJECT
public:
    explicit ScenePreviewForm(QWidget* parent = nullptr);
    ~ScenePreviewForm() override;
    // True when the layout was shown (false: the "(未定义场景)" picture).
    bool showSceneLayout(const QString& caption, const WndMgr& source, int sceneId,
                         const QString& deviceFolder);
    WndMgr* canvas() const { return canvas_; }
    QLabel* picture() const { return picture_; }
    // The canvas of the preview on the screen now (previews on the wall repaint it too), or
    // null.
    static WndMgr* shownCanvas();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    WndMgr* canvas_ = nullptr;
    QLabel* picture_ = nullptr;
};

}  // namespace vx
