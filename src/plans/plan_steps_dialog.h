#pragma once
// The plan step editor ("系统预案编辑"): the ordered steps of one plan with their names,
// enabled flags, device links, scene numbers and monitors edited in place, "新功能项" with
// the step kinds the installation offers, and each kind's own dialog. Also the custom
// command lines dialog ("自定义命令设置"). Both work on copies; their rules are
// ProjectStepsModel's.

#include "foundation/ui/cn_translate_form.h"
#include "plans/plan_steps_model.h"
#include "plans/plan_widgets.h"

#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <vector>

class QAction;
class QMenu;
class QPlainTextEdit;
class QToolButton;
class QTreeWidget;

namespace vx::plans {

class PlanEditContext;

class ProjectItemForm : public CnTranslateForm {
    Q_OBJECT
public:
    enum Column {
        kColId,
        kColName,
        kColType,
        kColEnabled,
        kColCom,
        kColScene,
        kColMon,
        kColList,
        kColumnCount
    };

    // Copies `plan` into the editor's working copy.
    ProjectItemForm(const Project& plan, const PlanEditContext& context, QWidget* parent = nullptr);
    ~ProjectItemForm() override;

    Project& workingPlan() const { return *plan_; }
    ProjectStepsModel& model() { return model_; }
    // OK: copies the working copy back into `plan`.
    void applyTo(Project& plan) const;

    QTreeWidget* list() const { return lstProject_; }
    QToolButton* newButton() const { return btnNew_; }
    QMenu* newMenu() const { return pmNew_; }
    QAction* editAction() const { return actEdit_; }
    QAction* deleteAction() const { return actDelete_; }
    QAction* upAction() const { return actUp_; }
    QAction* downAction() const { return actDown_; }

    // A step's own dialog; by default the dialog of its kind (editOwnStep).
    std::function<bool(ProjectItem&)> editStep;

    // Builds the "新功能项" menu from the kinds offered now (also done on every show).
    void buildNewMenu();
    // What choosing an entry of the menu does: the new step (focused), none when cancelled.
    ProjectItem* addStep(StepKind kind);
    void editFocused();
    void deleteSelected();
    void moveUp();
    void moveDown();

    // How a cell is edited, and what its editor stores: the name (text), the device link and
    // (item index of the drop-down), the scene and monitor numbers.
    CellEditor cellEditor(int row, int column) const;
    void setCell(int row, int column, const QVariant& value);

    std::vector<int> selectedRows() const;
    void fill();
    void updateActions();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void refreshRow(int row);
    void rowChanged(int row, int column);
    void moveSelected(bool up);

    std::unique_ptr<Project> plan_;
    const PlanEditContext& context_;
    ProjectStepsModel model_;
    QTreeWidget* lstProject_ = nullptr;
    QToolButton* btnNew_ = nullptr;
    QMenu* pmNew_ = nullptr;
    QAction* actEdit_ = nullptr;
    QAction* actDelete_ = nullptr;
    QAction* actUp_ = nullptr;
    QAction* actDown_ = nullptr;
    bool filling_ = false;
};

// Shows the step editor on a copy of `plan`; on OK the copy comes back and the result is
// true.
bool showProjectItemForm(Project& plan, const PlanEditContext& context, QWidget* parent = nullptr);

// The own dialog of a step: matrix cycling, matrix routing, custom commands, decoder modes,
// decoder sources or screen capture; a kind without one opens nothing and counts as OK.
bool editOwnStep(ProjectItem& step, const PlanEditContext& context, QWidget* parent = nullptr);

// --- Custom command lines --------------------------------------------------------------------

class SysSceneExtraCmdsForm : public CnTranslateForm {
    Q_OBJECT
public:
    explicit SysSceneExtraCmdsForm(const QStringList& lines, QWidget* parent = nullptr);

    QPlainTextEdit* memo() const { return mmoLines_; }
    // The memo's lines (a last line break makes no line of its own).
    QStringList lines() const;
    // "确定(&O)": a line that is not a valid command is refused with a message naming it (the
    // cursor goes to it) and the dialog stays open.
    void accept() override;

private:
    QPlainTextEdit* mmoLines_ = nullptr;
};

// Shows the command lines; on OK they replace `lines` and the result is true.
bool showSysSceneExtraCmdsForm(QStringList& lines, QWidget* parent = nullptr);

}  // namespace vx::plans
