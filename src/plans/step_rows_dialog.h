#pragma once
// The three network-video step dialogs ("IP 解码卡模式切换", "IP 视频源切换", "网络抓屏切换"):
// one family with the same layout, buttons and rules (StepRowsModel), each editing the command
// lines of its step as a table.

#include "foundation/ui/cn_translate_form.h"
#include "plans/plan_widgets.h"
#include "plans/step_rows_model.h"

#include <QStringList>
#include <vector>

class QCheckBox;
class QPushButton;
class QTreeWidget;

namespace vx::plans {

class ProjectItem;

class StepRowsForm : public CnTranslateForm {
    Q_OBJECT
public:
    StepRowsForm(StepTable table, const QStringList& lines, const PlanEditContext& context,
                 QWidget* parent = nullptr);

    StepRowsModel& model() { return model_; }
    QTreeWidget* list() const { return lstProject_; }
    QCheckBox* autoFillBox() const { return chkAutoFill_; }
    QPushButton* addButton() const { return btnAdd_; }
    QPushButton* deleteButton() const { return btnDelete_; }

    // "新增" (the new row is focused), "删除" (after the question), "上移", "下移".
    void addRow();
    void deleteSelected();
    void moveUp();
    void moveDown();
    // What a cell's drop-down stores.
    void choose(int row, int column, int candidate);
    std::vector<int> selectedRows() const;
    // The lines OK writes.
    QStringList lines() const { return model_.lines(); }

    void fill();

private:
    void moveSelected(bool up);

    StepRowsModel model_;
    QTreeWidget* lstProject_ = nullptr;
    QCheckBox* chkAutoFill_ = nullptr;
    QPushButton* btnAdd_ = nullptr;
    QPushButton* btnDelete_ = nullptr;
};

// The dialogs of the three steps; on OK the step's command lines are replaced and the result
// is true, on Cancel they stay.
bool showStepRowsForm(StepTable table, ProjectItem& step, const PlanEditContext& context,
                      QWidget* parent = nullptr);
bool showDecoderModeItemForm(ProjectItem& step, const PlanEditContext& context,
                             QWidget* parent = nullptr);
bool showDecoderItemForm(ProjectItem& step, const PlanEditContext& context,
                         QWidget* parent = nullptr);
bool showVNCItemForm(ProjectItem& step, const PlanEditContext& context, QWidget* parent = nullptr);

}  // namespace vx::plans
