#pragma once
// The matrix step dialogs: matrix software cycling ("矩阵巡切设置") and matrix routing
// ("矩阵场景设置"). Their rules are MatrixCycleModel's and MatrixRouteModel's.

#include "foundation/settings/com_type.h"
#include "foundation/ui/cn_translate_form.h"
#include "plans/matrix_step_models.h"
#include "plans/plan_widgets.h"

#include <QStringList>
#include <QVariant>
#include <vector>

class QPushButton;
class QRadioButton;
class QTimeEdit;
class QTreeWidget;

namespace vx::plans {

class ProjectMatrixCycleItem;

class MatrixCycleCfgForm : public CnTranslateForm {
    Q_OBJECT
public:
    enum AutoColumn { kAutoType, kAutoEnabled, kAutoInterval, kAutoInputs };
    enum ManualColumn {
        kManId,
        kManInput,
        kManEnabled,
        kManType,
        kManOutput,
        kManInterval,
        kManInputs
    };

    MatrixCycleCfgForm(const ProjectMatrixCycleItem& step, const PlanEditContext& context,
                       QWidget* parent = nullptr);

    MatrixCycleModel& model() { return model_; }
    // OK: the fields and rows into the step's cycling data.
    void applyTo(ProjectMatrixCycleItem& step) const;

    QTimeEdit* startTimeEdit() const { return edtStartTime_; }
    QTimeEdit* endTimeEdit() const { return edtEndTime_; }
    QTimeEdit* intervalEdit() const { return edtInterval_; }
    QRadioButton* autoButton() const { return rbAuto_; }
    QRadioButton* manualButton() const { return rbManual_; }
    QTreeWidget* autoList() const { return lstMatrix_; }
    QTreeWidget* manualList() const { return lstList_; }
    QPushButton* addButton() const { return btnAdd_; }

    // How cells are edited and what their editors store: the interval (a day fraction), the
    // inputs (text), the type (item index of the drop-down) and the output (a number).
    CellEditor autoCellEditor(int row, int column) const;
    CellEditor manualCellEditor(int row, int column) const;
    void setAutoCell(int row, int column, const QVariant& value);
    void setManualCell(int row, int column, const QVariant& value);

    // "增加", "删除" (after the question), "上移", "下移" of the manual table.
    void addRow();
    void deleteSelected();
    void moveUp();
    void moveDown();

    void fill();

private:
    void refreshAutoRow(int row);
    void refreshManualRow(int row);
    void updateMode();
    void moveSelected(bool up);

    MatrixCycleModel model_;
    QTimeEdit* edtStartTime_ = nullptr;
    QTimeEdit* edtEndTime_ = nullptr;
    QTimeEdit* edtInterval_ = nullptr;
    QRadioButton* rbAuto_ = nullptr;
    QRadioButton* rbManual_ = nullptr;
    QTreeWidget* lstMatrix_ = nullptr;
    QTreeWidget* lstList_ = nullptr;
    QPushButton* btnAdd_ = nullptr;
    QPushButton* btnDelete_ = nullptr;
    QPushButton* btnUp_ = nullptr;
    QPushButton* btnDown_ = nullptr;
    bool filling_ = false;
};

// Shows the cycling dialog on the step; on OK its data is replaced and the result is true.
bool showMatrixCycleCfgForm(ProjectMatrixCycleItem& step, const PlanEditContext& context,
                            QWidget* parent = nullptr);

class MatrixSceneAdvEditForm : public CnTranslateForm {
    Q_OBJECT
public:
    MatrixSceneAdvEditForm(ComType link, const QStringList& lines, const PlanEditContext& context,
                           QWidget* parent = nullptr);

    MatrixRouteModel& model() { return model_; }
    QTreeWidget* list() const { return lstList_; }
    QPushButton* advancedButton() const { return btnAdvanced_; }

    // What a row's drop-down stores (0: none, k: matrix input k).
    void choose(int row, int index);
    // "高级(&A)": the manual matrix scene editor on the extra lines.
    void editExtraLines();
    // The lines OK writes.
    QStringList lines() const { return model_.lines(); }

    void fill();

private:
    const PlanEditContext& context_;
    MatrixRouteModel model_;
    QTreeWidget* lstList_ = nullptr;
    QPushButton* btnAdvanced_ = nullptr;
};

// Shows the routing dialog on the lines of a matrix link; on OK they are replaced and the
// result is true.
bool showMatrixSceneAdvEditForm(ComType link, QStringList& lines, const PlanEditContext& context,
                                QWidget* parent = nullptr);

}  // namespace vx::plans
