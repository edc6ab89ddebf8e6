#pragma once
// "信号源管理": the administrator builds the custom source list by dragging sources from
// the available list ("可用信号源列表") into a tree of groups, and on a second page chooses
// the order and visibility of the navigation-bar panels. The dialog edits copies; OK hands
// them back (see InputSrcEditor for the rules of each operation).

#include "foundation/ui/cn_translate_form.h"
#include "main/sources/input_src_editor.h"

#include <QIcon>
#include <QTreeWidget>
#include <functional>
#include <memory>

class QAction;
class QCheckBox;
class QListWidget;
class QPushButton;
class QTabWidget;

namespace vx {

class SourceTreeView;

// One navigation-bar panel on the panel page: state 0 always hidden, 1 always shown, 2
// automatic.
struct PanelEntry {
    QString name;
    QString caption;
    QIcon icon;
    int state = 2;
};

struct PanelListHooks {
    // The panels in the bar's order, without those an edition hides for good.
    std::function<std::vector<PanelEntry>()> list;
    // OK: every panel takes its state and its position in the list.
    std::function<void(const std::vector<PanelEntry>&)> apply;
    // "恢复默认": the default order, every panel automatic.
    std::function<void()> restoreDefaults;
};

// A tree of the editor that takes drops from the editor's trees.
class EditorSourceTree : public QTreeWidget {
    Q_OBJECT
public:
    explicit EditorSourceTree(QWidget* parent = nullptr);
    // Whether drags from `source` are taken; what a drop on `target` (null: empty space)
    // does.
    std::function<bool(QObject* source)> accepts;
    std::function<void(QObject* source, QTreeWidgetItem* target)> dropped;

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
};

class InputSrcForm : public CnTranslateForm {
    Q_OBJECT
public:
    InputSrcForm(const InputRoot& mainTree, const InputRoot& available, PanelListHooks panels,
                 QWidget* parent = nullptr);
    ~InputSrcForm() override;

    QTabWidget* pages = nullptr;
    QCheckBox* chkUseCustom = nullptr;
    QCheckBox* chkUseMatrixScene = nullptr;
    EditorSourceTree* tvUser = nullptr;
    EditorSourceTree* tvOrg = nullptr;
    QAction* actInsert = nullptr;
    QAction* actInsertChild = nullptr;
    QAction* actDelete = nullptr;
    QAction* actRename = nullptr;
    QAction* actUp = nullptr;
    QAction* actDown = nullptr;
    QAction* actLeft = nullptr;
    QAction* actRight = nullptr;
    QListWidget* lstPanels = nullptr;
    QPushButton* btnPanelUp = nullptr;
    QPushButton* btnPanelDown = nullptr;
    QPushButton* btnPanelDefault = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

    InputSrcEditor& editor() { return editor_; }
    void setFlags(bool useCustom, bool useMatrixScene);
    bool useCustom() const;
    bool useMatrixScene() const;

    // The operations behind the actions (also for tests).
    void insertGroup();
    void insertChildGroup();
    void deleteSelected(bool ask);
    void moveSelected(int direction);  // 0 up, 1 down, 2 left, 3 right
    void startRename();
    void dropOnUser(QObject* source, QTreeWidgetItem* target);
    void updateActions();
    // The source of a tree's item; the selected sources of a tree.
    InputSrc* selectedUserSource() const;
    std::vector<InputSrc*> selectedSources(QTreeWidget* tree) const;
    QTreeWidgetItem* itemOf(QTreeWidget* tree, const InputSrc* source) const;
    // OK's work on the panel page.
    std::vector<PanelEntry> panelEntries() const;
    void movePanel(int delta);
    void restorePanelDefaults();

private:
    void refillUser(const std::vector<InputSrc*>& select);
    // Shows a group just inserted into the user tree, selected, without refilling the view.
    void showInserted(InputGroup& group);
    void refillOrg();
    void makeEditable(QTreeWidget* tree);
    void itemEdited(QTreeWidget* tree, QTreeWidgetItem* item);
    void fillPanels();
    void useCustomChanged();

    InputSrcEditor editor_;
    PanelListHooks panels_;
    std::unique_ptr<SourceTreeView> userView_;
    std::unique_ptr<SourceTreeView> orgView_;
    bool filling_ = false;
};

// Shows the editor over the main tree and the available sources. On OK: `beforeApply` runs
// (views of the main tree let go of its nodes), then the two flags, the main tree and the
// renames are written back and the panel states applied; true.
bool showInputSrcForm(bool& useCustom, bool& useMatrixScene, InputRoot& mainTree,
                      const InputRoot& available, PanelListHooks panels, QWidget* parent = nullptr,
                      const std::function<void()>& beforeApply = {});

}  // namespace vx
