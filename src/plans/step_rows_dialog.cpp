/*
 * Shows the dialog in which the rows of a plan step are edited, one form for the three kinds of
 * step table. The model holds the rows and the list only mirrors them: each change goes to the
 * model first, and then the list is filled again or the one cell refreshed. List row and model row
 * are the same number throughout. The step's command lines go in when the form is made and are
 * written back only after OK, so Cancel leaves the step as it was.
 */
#include "plans/step_rows_dialog.h"

#include "plans/plan_dialog_texts.h"
#include "plans/plan_items.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace vx::plans {
namespace {

// The members are names of dialog texts and not the texts themselves: window title, frame title
// and the two column headings. dialogText() turns them into the current language.
struct StepTableTexts {
    const char* caption;
    const char* frame;
    const char* first;
    const char* second;
};

// The columns differ in order as well as in wording: the decoder input is the first column for
// modes and the second for sources. The headings must agree with what the model gives for columns
// 0 and 1.
StepTableTexts textsOf(StepTable table) {
    switch (table) {
        case StepTable::DecoderMode:
            return {"SPlanModeCaption", "SPlanModeFrame", "SPlanColDecoderInput", "SPlanColMode"};
        case StepTable::DecoderSource:
            return {"SPlanSourceCaption", "SPlanSourceFrame", "SPlanColSource",
                    "SPlanColDecoderInput"};
        case StepTable::Capture:
            // Leaves the switch for the return below, which also gives the function a result for a
            // value outside the enumeration.
            break;
    }
    return {"SPlanVNCCaption", "SPlanVNCFrame", "SPlanColClient", "SPlanColCaptureInput"};
}

}  // namespace

// The model is built from the lines before the body runs, because the body already asks it for the
// auto fill option and, through fill(), for its rows.
StepRowsForm::StepRowsForm(StepTable table, const QStringList& lines,
                           const PlanEditContext& context, QWidget* parent)
    : CnTranslateForm(parent), model_(table, lines, context) {
    const StepTableTexts texts = textsOf(table);
    setObjectName(table == StepTable::DecoderMode ? QStringLiteral("VXProjectDecoderModeItemForm")
                  : table == StepTable::DecoderSource ? QStringLiteral("VXProjectDecoderItemForm")
                                                      : QStringLiteral("VXProjectVNCItemForm"));
    setWindowTitle(dialogText(texts.caption));
    auto* layout = new QVBoxLayout(this);
    auto* frame = new QGroupBox(dialogText(texts.frame), this);
    frame->setObjectName(QStringLiteral("grpList"));
    auto* frameLayout = new QVBoxLayout(frame);
    lstProject_ = makePlanList(frame, QStringLiteral("lstProject"),
                               {dialogText(texts.first), dialogText(texts.second)}, false);
    // Only the first column gets a width, as the header of a tree widget stretches its last column
    // over the rest by default.
    setPlanColumnWidths(lstProject_, {{0, 220}});
    // Both columns are edited by picking from a fixed list. The candidates are asked for each time
    // an editor opens, so they follow the state of the model at that moment. The callbacks use the
    // form through this, which is sound because the list is a child of the form and goes with it.
    lstProject_->setItemDelegate(new PlanCellDelegate(
        lstProject_,
        [this](int row, int column, const QModelIndex&) {
            CellEditor e;
            e.kind = CellEditor::Kind::Choice;
            e.choices = model_.candidates(column);
            e.current = model_.cell(row, column).candidate;
            return e;
        },
        [this](const QModelIndex& index, const QVariant& value) {
            // For a Choice cell the delegate commits the item's index, so the value is a position
            // in candidates(column).
            choose(index.row(), index.column(), value.toInt());
        }));
    frameLayout->addWidget(lstProject_, 1);

    auto* buttons = new QHBoxLayout;
    btnAdd_ = new QPushButton(dialogText("SPlanDlgAdd"), frame);
    btnAdd_->setObjectName(QStringLiteral("btnAdd"));
    btnDelete_ = new QPushButton(dialogText("SPlanDlgDelete"), frame);
    btnDelete_->setObjectName(QStringLiteral("btnDelete"));
    auto* up = new QPushButton(dialogText("SPlanDlgUp"), frame);
    up->setObjectName(QStringLiteral("btnUp"));
    auto* down = new QPushButton(dialogText("SPlanDlgDown"), frame);
    down->setObjectName(QStringLiteral("btnDown"));
    connect(btnAdd_, &QPushButton::clicked, this, &StepRowsForm::addRow);
    connect(btnDelete_, &QPushButton::clicked, this, &StepRowsForm::deleteSelected);
    connect(up, &QPushButton::clicked, this, &StepRowsForm::moveUp);
    connect(down, &QPushButton::clicked, this, &StepRowsForm::moveDown);
    for (QPushButton* b : {btnAdd_, btnDelete_, up, down})
        buttons->addWidget(b);
    buttons->addStretch();
    // The check box exists only for tables whose model offers the option. Its state goes into the
    // model at once on each toggle, not when OK is pressed.
    if (model_.hasAutoFill()) {
        chkAutoFill_ = new QCheckBox(dialogText("SPlanAutoFill"), frame);
        chkAutoFill_->setObjectName(QStringLiteral("chkAutoFill"));
        chkAutoFill_->setChecked(model_.autoFill);
        connect(chkAutoFill_, &QCheckBox::toggled, this, [this](bool on) { model_.autoFill = on; });
        buttons->addWidget(chkAutoFill_);
    }
    frameLayout->addLayout(buttons);
    layout->addWidget(frame, 1);

    addDialogButtons(this, layout);
    resize(520, 380);

    fill();
    formCreated();
}

// Builds all items anew, which loses the selection and the focus. Callers that want to keep them
// have to set them again afterwards.
void StepRowsForm::fill() {
    lstProject_->clear();
    for (int i = 0; i < int(model_.rows().size()); ++i) {
        auto* row = new QTreeWidgetItem(lstProject_);
        // Tree widget items are not editable by default, and without this flag the delegate would
        // never be asked for an editor.
        row->setFlags(row->flags() | Qt::ItemIsEditable);
        row->setText(0, model_.cellText(i, 0));
        row->setText(1, model_.cellText(i, 1));
    }
}

std::vector<int> StepRowsForm::selectedRows() const {
    return selectedRowIndexes(lstProject_);
}

// Only the changed cell is refreshed, from the text the model now gives. The item stays in place
// while its editor closes, and the selection is kept. Candidate 2 means the third entry of the
// drop-down list.
void StepRowsForm::choose(int row, int column, int candidate) {
    model_.choose(row, column, candidate);
    if (QTreeWidgetItem* item = lstProject_->topLevelItem(row))
        item->setText(column, model_.cellText(row, column));
}

// The model says where the new row landed. The list has to be filled before that row can be
// selected and given the focus.
void StepRowsForm::addRow() {
    const int row = model_.addRow();
    fill();
    selectRowIndexes(lstProject_, {row}, row);
}

// The model removes the rows only after the operator has agreed. When nothing was selected or the
// answer was no, the list is left alone and keeps its selection.
void StepRowsForm::deleteSelected() {
    if (deleteSelectedRows(lstProject_, this,
                           [this](const std::vector<int>& rows) { model_.removeRows(rows); }))
        fill();
}

void StepRowsForm::moveUp() {
    moveSelected(true);
}

void StepRowsForm::moveDown() {
    moveSelected(false);
}

// Either model call answers with the new order of the old row numbers, from which
// moveSelectedRows() finds the moved rows again after the list has been filled.
void StepRowsForm::moveSelected(bool up) {
    moveSelectedRows(
        lstProject_, up,
        [this](const std::vector<int>& rows, bool upwards) {
            return upwards ? model_.moveUp(rows) : model_.moveDown(rows);
        },
        [this] { fill(); });
}

// Blocks until the dialog is closed. True means that OK was pressed and the step was written, even
// if the operator changed nothing, so it does not show that the lines differ.
bool showStepRowsForm(StepTable table, ProjectItem& step, const PlanEditContext& context,
                      QWidget* parent) {
    StepRowsForm form(table, step.cmds(), context, parent);
    if (form.exec() != QDialog::Accepted)
        return false;
    step.setCmds(form.lines());
    return true;
}

bool showDecoderModeItemForm(ProjectItem& step, const PlanEditContext& context, QWidget* parent) {
    return showStepRowsForm(StepTable::DecoderMode, step, context, parent);
}

bool showDecoderItemForm(ProjectItem& step, const PlanEditContext& context, QWidget* parent) {
    return showStepRowsForm(StepTable::DecoderSource, step, context, parent);
}

bool showVNCItemForm(ProjectItem& step, const PlanEditContext& context, QWidget* parent) {
    return showStepRowsForm(StepTable::Capture, step, context, parent);
}

}  // namespace vx::plans
