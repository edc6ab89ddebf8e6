#pragma once
// The plan panel of the main window's navigation group "系统预案": the switch that turns plan
// cycling on ("开启自动轮巡"), a search field, the plan tree (groups, and the plans the current
// user may run; the current plan drawn red) and the buttons "切换预案" (also a double click
// on the tree and Enter in the search field) and "设置" (the plan list dialog).
//
// PlanPanelLogic is the panel without widgets: the selected plan (kept by its Guid, so that
// it survives edits of the tree), the search with its delay after the last key, running
// the selected plan, the rights check before the plan list dialog, and the cycling switch,
// which tells the operator's changes apart from a state restored from stored settings.
// PlanPanel shows it and follows the runner's tree, current plan and language.

#include "plans/plan_runner.h"

#include <QIcon>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <functional>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace vx::plans {

// Who asks for the plan list dialog: the dialog opens for an administrator, or for anybody
// when the edition's user-permit option is on.
struct PlanSetupRights {
    bool admin = false;
    bool permitOption = false;
};

class PlanPanelLogic : public QObject {
    Q_OBJECT
public:
    // The search runs this long after the last change of the search text.
    static constexpr int kSearchDelayMs = 200;
    // Search modes of ProjectHelper::findProject.
    static constexpr int kSearchFromSelected = 1;
    static constexpr int kSearchPrevious = 2;
    static constexpr int kSearchNext = 3;

    explicit PlanPanelLogic(ProjectHelper& helper, QObject* parent = nullptr);

    ProjectHelper& helper() { return helper_; }

    // --- Selection ---------------------------------------------------------------------------
    // The selected plan or group; none when nothing is selected or it left the tree.
    ProjectItem* selected() const;
    const QString& selectedGuid() const { return selectedGuid_; }
    // Selects an item of the tree (none: nothing); raises selectionChanged when it changed.
    void select(const ProjectItem* item);
    void selectGuid(const QString& guid);

    // --- Search ------------------------------------------------------------------------------
    // Each change of the text restarts the search delay.
    void setSearchText(const QString& text);
    const QString& searchText() const { return searchText_; }
    QTimer& searchTimer() { return searchTimer_; }
    // Searches the plans the current user may run for the text and selects the match; none
    // (selection kept) when nothing matches.
    Project* search(int mode);
    int searchCount() const { return searchCount_; }

    // --- Running -----------------------------------------------------------------------------
    // Runs the selected plan; a group or no selection runs nothing (NotFound). While another
    // plan runs the operator is told so.
    CallResult callSelected(QWidget* parent = nullptr);

    // --- The plan list dialog ----------------------------------------------------------------
    void setRights(std::function<PlanSetupRights()> rights) { rights_ = std::move(rights); }
    // Opens the dialog (true on OK); the panel refills when the runner's list changes.
    void setSetupDialog(std::function<bool(QWidget* parent)> open) { setup_ = std::move(open); }
    // The dialog for those who may open it; others get the rights error box and no dialog.
    // False when refused or cancelled.
    bool setup(QWidget* parent = nullptr);

    // --- The cycling switch ------------------------------------------------------------------
    bool cycling() const { return cycling_; }
    // The operator ticked or cleared the switch: cyclingChanged tells it. A user the edition
    // keeps from cycling plans gets the rights error box, and the switch shows its state
    // again (false).
    bool setCyclingByOperator(bool on, QWidget* parent = nullptr);
    // The state read back from stored settings: shown, not told (nothing is stored again).
    void restoreCycling(bool on);

Q_SIGNALS:
    void selectionChanged(const QString& guid);
    // The operator changed the cycling switch.
    void cyclingChanged(bool on);
    // The switch shows another state (either way).
    void cyclingShown(bool on);

private:
    ProjectHelper& helper_;
    QString selectedGuid_;
    QString searchText_;
    QTimer searchTimer_;
    int searchCount_ = 0;
    bool cycling_ = false;
    std::function<PlanSetupRights()> rights_;
    std::function<bool(QWidget*)> setup_;
};

class PlanPanel : public QWidget {
    Q_OBJECT
public:
    PlanPanel(PlanPanelLogic& logic, QWidget* parent = nullptr);
    ~PlanPanel() override;

    PlanPanelLogic& logic() { return logic_; }
    QCheckBox* cycleBox() const { return cycle_; }
    QLineEdit* searchField() const { return search_; }
    QTreeWidget* tree() const { return tree_; }
    QPushButton* callButton() const { return call_; }
    QPushButton* setupButton() const { return setup_; }

    // The picture of a tree image number (1 a group, 66 a plan, else a plan's button image).
    void setImages(std::function<QIcon(int)> images) { images_ = std::move(images); }
    // Fills the tree from the runner (groups expanded, the selection kept when still shown).
    void fill();
    // The tree row of an item; none when it is not shown.
    QTreeWidgetItem* rowOf(const QString& guid) const;
    // Texts in the current language.
    void retranslate();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void addRows(QTreeWidgetItem* parent, const std::vector<PlanTreeEntry>& entries);
    void markCurrent();
    void showSelection(const QString& guid);

    PlanPanelLogic& logic_;
    QCheckBox* cycle_ = nullptr;
    QLineEdit* search_ = nullptr;
    QTreeWidget* tree_ = nullptr;
    QPushButton* call_ = nullptr;
    QPushButton* setup_ = nullptr;
    std::function<QIcon(int)> images_;
    bool filling_ = false;
};

}  // namespace vx::plans
