#pragma once
// The plan list dialog ("系统预案设置"): the plan tree of groups and plans with each plan's
// cycling, timed call, rights, quick button and hot key, the default cycling interval, and
// the actions that create, delete, edit and move plans and groups. It works on a copy of the
// tree; its rules are ProjectListModel's.

#include "foundation/ui/cn_translate_form.h"
#include "plans/plan_list_model.h"
#include "plans/plan_widgets.h"

#include <QHash>
#include <QVariant>
#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

class QAction;
class QTimeEdit;
class QTreeWidget;
class QTreeWidgetItem;

namespace vx::plans {

class PlanEditContext;

class ProjectCfgForm : public CnTranslateForm {
    Q_OBJECT
public:
    enum Column {
        kColName,
        kColCycle,
        kColInterval,
        kColTimed,
        kColCallTime,
        kColUser,
        kColButton,
        kColHotKey,
        kColumnCount
    };

    // Copies `root` into the dialog's working copy; `permitOption` is the edition's
    // user-permit option, `isPermitAdmin` whether the current user is a permitted
    // administrator.
    ProjectCfgForm(const ProjectGroup& root, bool permitOption, bool isPermitAdmin,
                   const PlanEditContext& context, QWidget* parent = nullptr);
    ~ProjectCfgForm() override;

    ProjectGroup& workingRoot() const { return *root_; }
    ProjectListModel& model() { return model_; }
    // OK: copies the working copy back into `root`; false (root as it was) when it cannot.
    bool applyTo(ProjectGroup& root) const;

    QTreeWidget* list() const { return lstProject_; }
    QTimeEdit* defaultInterval() const { return timeDefInterval_; }
    HotKeyEdit* hotKeyEdit() const { return hkKey_; }
    QAction* newAction() const { return actNew_; }
    QAction* groupAction() const { return actGroup_; }
    QAction* deleteAction() const { return actDelete_; }
    QAction* editAction() const { return actEdit_; }
    QAction* upAction() const { return actUp_; }
    QAction* downAction() const { return actDown_; }
    QAction* leftAction() const { return actLeft_; }
    QAction* rightAction() const { return actRight_; }

    // The row of an item; none when it has none.
    QTreeWidgetItem* rowOf(const ProjectItem* item) const;
    ProjectItem* itemOf(const QTreeWidgetItem* row) const;
    // Selects rows (the first becomes the focused row).
    void select(const std::vector<ProjectItem*>& items);
    std::vector<ProjectItem*> selectedItems() const;
    ProjectItem* focusedItem() const;

    // What a cell editor stores: the name (text), the interval and call time (day fractions),
    // the rights and quick button (item indexes of their drop-downs).
    void setCell(ProjectItem& item, int column, const QVariant& value);

    // The step editor a plan opens in; by default the step editor dialog.
    std::function<bool(Project&)> editSteps;

    // The actions.
    void newPlan();
    void newGroup();
    void deleteSelected();
    void editFocused();
    void moveUp();
    void moveDown();
    void moveLeft();
    void moveRight();

    // Fills the list from the working copy (all rows expanded).
    void fill();
    void updateActions();

private:
    CellEditor cellEditor(ProjectItem& item, int column) const;
    void addRows(QTreeWidgetItem* parentRow, const Project& parent);
    QTreeWidgetItem* newRow(ProjectItem* item);
    void detachRow(QTreeWidgetItem* row);
    // Drops the row and the rows below it from rows_ (before they or their items go).
    void forgetRows(QTreeWidgetItem* row);
    // Makes the rows of a parent's children follow the tree: rows kept (also those moved in
    // from another parent), new ones made, those of children gone set aside until endSync.
    void syncRows(const Project& parent);
    void endSync();
    // After an action: the rows of the parents it touched follow, the items are selected.
    void syncSelecting(std::initializer_list<const Project*> parents,
                       const std::vector<ProjectItem*>& items);
    void refreshRow(QTreeWidgetItem* row);
    void rowChanged(QTreeWidgetItem* row, int column);
    void focusChanged();
    void hotKeyChanged();

    std::unique_ptr<ProjectGroup> root_;
    ProjectListModel model_;
    const PlanEditContext& context_;
    QTreeWidget* lstProject_ = nullptr;
    QTimeEdit* timeDefInterval_ = nullptr;
    HotKeyEdit* hkKey_ = nullptr;
    QAction* actNew_ = nullptr;
    QAction* actGroup_ = nullptr;
    QAction* actDelete_ = nullptr;
    QAction* actEdit_ = nullptr;
    QAction* actUp_ = nullptr;
    QAction* actDown_ = nullptr;
    QAction* actLeft_ = nullptr;
    QAction* actRight_ = nullptr;
    bool filling_ = false;
    QHash<const ProjectItem*, QTreeWidgetItem*> rows_;  // every row by its item
    std::vector<QTreeWidgetItem*> leftRows_;            // set aside by syncRows
};

// Shows the dialog on a copy of `root`; on OK the copy comes back and the result is true.
// Saving the plan file is the caller's.
bool showProjectCfgForm(ProjectGroup& root, bool permitOption, bool isPermitAdmin,
                        const PlanEditContext& context, QWidget* parent = nullptr);

}  // namespace vx::plans
