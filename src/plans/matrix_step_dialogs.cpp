/*
 * Builds two modal dialogs, for matrix cycling and for matrix routing, which edit a model made
 * from the caller's data; the caller's data changes only after OK. Edits go into the model at
 * once, and the cells concerned are then redrawn from it. List row i stands for element i of the
 * model's vector, so a change in the number or order of rows is followed by a complete refill. In
 * the cycling dialog filling_ keeps changes made by the code from being taken for clicks on a
 * check box.
 */
#include "plans/matrix_step_dialogs.h"

#include "foundation/delphi/date_time.h"
#include "plans/plan_dialog_texts.h"
#include "plans/plan_edit_rules.h"
#include "plans/plan_items.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTimeEdit>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace vx::plans {
namespace {

// The value is a day fraction, so 1/1440 shows as 00:01:00.
QTimeEdit* cycleTimeEdit(QWidget* parent, const QString& name, double value) {
    auto* edit = new QTimeEdit(parent);
    edit->setObjectName(name);
    edit->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    edit->setTime(delphiTimeOf(value));
    return edit;
}

QPushButton* cycleButton(QWidget* parent, const QString& name, const QString& text) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    return b;
}

// Shared by the spin editor and setManualCell, so that a value the editor offers is not changed
// when it is stored.
constexpr int kMaxMatrixPort = 65535;

}  // namespace

// --- Matrix cycling --------------------------------------------------------------------------

MatrixCycleCfgForm::MatrixCycleCfgForm(const ProjectMatrixCycleItem& step,
                                       const PlanEditContext& context, QWidget* parent)
    : CnTranslateForm(parent), model_(step.group(), context) {
    setObjectName(QStringLiteral("VXMatrixCycleCfgForm"));
    setWindowTitle(dialogText("SPlanCycleCaption"));
    auto* layout = new QVBoxLayout(this);
    auto* frame = new QGroupBox(dialogText("SPlanCycleFrame"), this);
    frame->setObjectName(QStringLiteral("grpCycle"));
    auto* frameLayout = new QVBoxLayout(frame);

    auto* times = new QHBoxLayout;
    edtStartTime_ = cycleTimeEdit(frame, QStringLiteral("edtStartTime"), model_.startTime);
    edtEndTime_ = cycleTimeEdit(frame, QStringLiteral("edtEndTime"), model_.endTime);
    edtInterval_ = cycleTimeEdit(frame, QStringLiteral("edtInterval"), model_.defaultInterval);
    // The three time fields are connected after cycleTimeEdit has set their first value. Opening
    // the dialog therefore writes nothing back, and the model keeps the exact day fractions it
    // loaded until the user changes a field.
    connect(edtStartTime_, &QTimeEdit::timeChanged, this,
            [this](QTime t) { model_.startTime = toDelphiTime(t); });
    connect(edtEndTime_, &QTimeEdit::timeChanged, this,
            [this](QTime t) { model_.endTime = toDelphiTime(t); });
    connect(edtInterval_, &QTimeEdit::timeChanged, this,
            [this](QTime t) { model_.defaultInterval = toDelphiTime(t); });
    times->addWidget(new QLabel(dialogText("SPlanCycleStart"), frame));
    times->addWidget(edtStartTime_);
    times->addWidget(new QLabel(dialogText("SPlanCycleEnd"), frame));
    times->addWidget(edtEndTime_);
    times->addWidget(new QLabel(dialogText("SPlanCycleInterval"), frame));
    times->addWidget(edtInterval_);
    times->addStretch();
    frameLayout->addLayout(times);

    rbAuto_ = new QRadioButton(dialogText("SPlanCycleAuto"), frame);
    rbAuto_->setObjectName(QStringLiteral("rbAuto"));
    rbManual_ = new QRadioButton(dialogText("SPlanCycleManual"), frame);
    rbManual_->setObjectName(QStringLiteral("rbManual"));
    (model_.autoMode ? rbAuto_ : rbManual_)->setChecked(true);
    // Connecting one button is enough: the two share a parent and exclude each other, so choosing
    // rbManual_ switches rbAuto_ off. The connection follows the initial setChecked because
    // updateMode uses both lists and the four buttons, which do not exist yet at this point.
    connect(rbAuto_, &QRadioButton::toggled, this, [this](bool on) {
        model_.autoMode = on;
        updateMode();
    });
    frameLayout->addWidget(rbAuto_);

    lstMatrix_ =
        makePlanList(frame, QStringLiteral("lstMatrix"),
                     {dialogText("SPlanColMatrixType"), dialogText("SPlanColEnabled"),
                      dialogText("SPlanColCycleInterval"), dialogText("SPlanColMatrixInput")},
                     false);
    setPlanColumnWidths(lstMatrix_, {{kAutoType, 140}});
    // The delegate asks the form for the editor of a cell and hands the result back by row and
    // column. Both ways go through the model, because the cell shows formatted text and not the
    // stored value.
    lstMatrix_->setItemDelegate(new PlanCellDelegate(
        lstMatrix_,
        [this](int row, int column, const QModelIndex&) { return autoCellEditor(row, column); },
        [this](const QModelIndex& index, const QVariant& value) {
            setAutoCell(index.row(), index.column(), value);
        }));
    // A click on the check box opens no cell editor, so it is picked up here. The signal also
    // comes for text changes and for check states set by the code; the column test and filling_
    // sort those out.
    connect(lstMatrix_, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int column) {
        const int row = lstMatrix_->indexOfTopLevelItem(item);
        if (!filling_ && column == kAutoEnabled && row >= 0)
            model_.autoRows[size_t(row)].enabled = item->checkState(column) == Qt::Checked;
    });
    frameLayout->addWidget(lstMatrix_, 1);

    frameLayout->addWidget(rbManual_);
    auto* manual = new QHBoxLayout;
    lstList_ =
        makePlanList(frame, QStringLiteral("lstList"),
                     {dialogText("SPlanColRowId"), dialogText("SPlanColCtrlInput"),
                      dialogText("SPlanColEnabled"), dialogText("SPlanColMatrixType"),
                      dialogText("SPlanColMatrixOutput"), dialogText("SPlanColCycleInterval"),
                      dialogText("SPlanColMatrixInput")},
                     false);
    setPlanColumnWidths(lstList_, {{kManId, 40},
                                   {kManInput, 120},
                                   {kManEnabled, 45},
                                   {kManType, 90},
                                   {kManOutput, 70},
                                   {kManInterval, 70}});
    lstList_->setItemDelegate(new PlanCellDelegate(
        lstList_,
        [this](int row, int column, const QModelIndex&) { return manualCellEditor(row, column); },
        [this](const QModelIndex& index, const QVariant& value) {
            setManualCell(index.row(), index.column(), value);
        }));
    // Same path as in the automatic list. Here the check box works on generated rows as well as on
    // custom ones, since both keep their own enabled state.
    connect(lstList_, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int column) {
        const int row = lstList_->indexOfTopLevelItem(item);
        if (!filling_ && column == kManEnabled && row >= 0)
            model_.manualRows[size_t(row)].enabled = item->checkState(column) == Qt::Checked;
    });
    manual->addWidget(lstList_, 1);
    auto* buttons = new QVBoxLayout;
    btnAdd_ = cycleButton(frame, QStringLiteral("btnAdd"), dialogText("SPlanDlgAppend"));
    btnDelete_ = cycleButton(frame, QStringLiteral("btnDelete"), dialogText("SPlanDlgDelete"));
    btnUp_ = cycleButton(frame, QStringLiteral("btnUp"), dialogText("SPlanDlgUp"));
    btnDown_ = cycleButton(frame, QStringLiteral("btnDown"), dialogText("SPlanDlgDown"));
    connect(btnAdd_, &QPushButton::clicked, this, &MatrixCycleCfgForm::addRow);
    connect(btnDelete_, &QPushButton::clicked, this, &MatrixCycleCfgForm::deleteSelected);
    connect(btnUp_, &QPushButton::clicked, this, &MatrixCycleCfgForm::moveUp);
    connect(btnDown_, &QPushButton::clicked, this, &MatrixCycleCfgForm::moveDown);
    for (QPushButton* b : {btnAdd_, btnDelete_, btnUp_, btnDown_})
        buttons->addWidget(b);
    buttons->addStretch();
    manual->addLayout(buttons);
    frameLayout->addLayout(manual, 1);

    auto* hint = new QLabel(dialogText("SPlanCycleHint"), frame);
    hint->setObjectName(QStringLiteral("lblHint"));
    hint->setWordWrap(true);
    frameLayout->addWidget(hint);
    layout->addWidget(frame, 1);

    addDialogButtons(this, layout);
    resize(720, 560);

    // The lists must exist and be connected by now. updateMode has to be called once by hand, as
    // the initial choice of the radio button was made before its signal was connected.
    fill();
    updateMode();
    formCreated();
}

// The model writes both lists back whichever mode is chosen, so the rows of the disabled table are
// kept too.
void MatrixCycleCfgForm::applyTo(ProjectMatrixCycleItem& step) const {
    model_.apply(step.group());
}

// Greys out the table of the other mode together with its buttons. The rows stay in the model and
// remain visible, so switching back and forth loses no input.
void MatrixCycleCfgForm::updateMode() {
    const bool automatic = rbAuto_->isChecked();
    lstMatrix_->setEnabled(automatic);
    for (QWidget* w :
         std::initializer_list<QWidget*>{lstList_, btnAdd_, btnDelete_, btnUp_, btnDown_})
        w->setEnabled(!automatic);
}

// Rebuilds both lists from the model. Clearing deletes the old tree items, so selection and item
// pointers are lost; a caller that wants a row selected must do it afterwards, as addRow does.
void MatrixCycleCfgForm::fill() {
    filling_ = true;
    lstMatrix_->clear();
    for (size_t i = 0; i < model_.autoRows.size(); ++i) {
        auto* row = new QTreeWidgetItem(lstMatrix_);
        // The editable flag holds for the whole row, so which columns really get an editor is
        // decided in autoCellEditor.
        row->setFlags(row->flags() | Qt::ItemIsEditable | Qt::ItemIsUserCheckable);
        refreshAutoRow(int(i));
    }
    lstList_->clear();
    for (size_t i = 0; i < model_.manualRows.size(); ++i) {
        auto* row = new QTreeWidgetItem(lstList_);
        row->setFlags(row->flags() | Qt::ItemIsEditable | Qt::ItemIsUserCheckable);
        refreshManualRow(int(i));
    }
    filling_ = false;
}

// Redraws one row from the model. The previous state of filling_ is restored instead of being set
// to false: when fill calls this for row 0, the flag must stay on for the rows that follow, while
// after setAutoCell it goes back to off.
void MatrixCycleCfgForm::refreshAutoRow(int index) {
    QTreeWidgetItem* row = lstMatrix_->topLevelItem(index);
    if (!row)
        return;
    const bool wasFilling = filling_;
    filling_ = true;
    const CycleAutoRow& r = model_.autoRows[size_t(index)];
    row->setText(kAutoType, model_.autoTypeText(index));
    row->setCheckState(kAutoEnabled, r.enabled ? Qt::Checked : Qt::Unchecked);
    row->setText(kAutoInterval, planIntervalText(r.interval));
    row->setText(kAutoInputs, r.inputs);
    filling_ = wasFilling;
}

// Works like refreshAutoRow, with the same care for filling_. The index must also be valid in
// manualRows, which the callers make sure of.
void MatrixCycleCfgForm::refreshManualRow(int index) {
    QTreeWidgetItem* row = lstList_->topLevelItem(index);
    if (!row)
        return;
    const bool wasFilling = filling_;
    filling_ = true;
    const CycleManualRow& r = model_.manualRows[size_t(index)];
    // The number is the row's position counted from 1 and is not stored, so it changes when rows
    // are moved or deleted.
    row->setText(kManId, QString::number(index + 1));
    row->setText(kManInput, r.custom ? dialogText("SPlanCycleCustom") : r.inputName);
    row->setCheckState(kManEnabled, r.enabled ? Qt::Checked : Qt::Unchecked);
    row->setText(kManType, model_.manualTypeText(index));
    row->setText(kManOutput, QString::number(r.output));
    row->setText(kManInterval, planIntervalText(r.interval));
    row->setText(kManInputs, r.inputs);
    filling_ = wasFilling;
}

// The type of an automatic row is fixed, and its enabled state is a check box, so these columns
// get the default CellEditor. The same goes for a row outside the model, such as -1 from an
// invalid index.
CellEditor MatrixCycleCfgForm::autoCellEditor(int row, int column) const {
    CellEditor e;
    if (row < 0 || row >= int(model_.autoRows.size()))
        return e;
    const CycleAutoRow& r = model_.autoRows[size_t(row)];
    if (column == kAutoInterval)
        return CellEditor::ofTime(r.interval);
    if (column == kAutoInputs)
        return CellEditor::ofText(r.inputs);
    return e;
}

// Interval and inputs can be edited in every manual row. Type and output get an editor only in
// custom rows, because in the others they come from the controller input the row stands for.
CellEditor MatrixCycleCfgForm::manualCellEditor(int row, int column) const {
    CellEditor e;
    if (row < 0 || row >= int(model_.manualRows.size()))
        return e;
    const CycleManualRow& r = model_.manualRows[size_t(row)];
    switch (column) {
        case kManType:
            if (r.custom) {
                e.kind = CellEditor::Kind::Choice;
                for (ComType link : model_.typeChoices()) {
                    // The size is read before the entry is appended, so it is the index this entry
                    // will get: if the second choice matches, one entry is already there and
                    // current becomes 1. A link that is not among the ready types matches nothing
                    // and leaves current at its default.
                    if (r.link == link)
                        e.current = int(e.choices.size());
                    e.choices << comTypeToStr(link);
                }
            }
            break;
        case kManOutput:
            if (r.custom)
                e = CellEditor::ofSpin(r.output, 0, kMaxMatrixPort);
            break;
        case kManInterval:
            e = CellEditor::ofTime(r.interval);
            break;
        case kManInputs:
            e = CellEditor::ofText(r.inputs);
            break;
        default:
            break;
    }
    return e;
}

// Stores an editor's result and redraws the row, so that the cell shows the value in its formatted
// form. Other columns change nothing. A value that is no number is stored as interval 0.
void MatrixCycleCfgForm::setAutoCell(int row, int column, const QVariant& value) {
    if (row < 0 || row >= int(model_.autoRows.size()))
        return;
    CycleAutoRow& r = model_.autoRows[size_t(row)];
    if (column == kAutoInterval)
        r.interval = value.toDouble();
    else if (column == kAutoInputs)
        r.inputs = value.toString();
    refreshAutoRow(row);
}

// Counterpart of manualCellEditor. It tests custom again, as it is public and can be called
// without an editor; generated rows must keep the type and output of their controller input.
void MatrixCycleCfgForm::setManualCell(int row, int column, const QVariant& value) {
    if (row < 0 || row >= int(model_.manualRows.size()))
        return;
    CycleManualRow& r = model_.manualRows[size_t(row)];
    switch (column) {
        case kManType: {
            // The value is a position in typeChoices, in the order manualCellEditor listed them.
            // An index outside that list, such as -1 for no choice, leaves the link as it was.
            const int index = value.toInt();
            if (r.custom && index >= 0 && index < int(model_.typeChoices().size()))
                r.link = model_.typeChoices()[size_t(index)];
            break;
        }
        case kManOutput:
            // Out of range numbers are moved to the nearest limit: -1 becomes 0 and 70000 becomes
            // 65535.
            if (r.custom)
                r.output = std::clamp(value.toInt(), 0, kMaxMatrixPort);
            break;
        case kManInterval:
            r.interval = value.toDouble();
            break;
        case kManInputs:
            r.inputs = value.toString();
            break;
        default:
            break;
    }
    refreshManualRow(row);
}

// The new row is appended, and its index stays valid through the refill. Selecting comes last
// because fill deletes the tree items and the selection with them.
void MatrixCycleCfgForm::addRow() {
    const int row = model_.addCustomRow();
    fill();
    selectRowIndexes(lstList_, {row}, row);
}

// The model drops just the custom rows among the selected ones, so generated rows survive even if
// they were selected. The refill then renumbers the rows that remain.
void MatrixCycleCfgForm::deleteSelected() {
    if (deleteSelectedRows(lstList_, this,
                           [this](const std::vector<int>& rows) { model_.removeRows(rows); }))
        fill();
}

void MatrixCycleCfgForm::moveUp() {
    moveSelected(true);
}

void MatrixCycleCfgForm::moveDown() {
    moveSelected(false);
}

// The model does the move and returns the resulting row order. moveSelectedRows receives that
// order together with fill, its means of redrawing the list.
void MatrixCycleCfgForm::moveSelected(bool up) {
    moveSelectedRows(
        lstList_, up,
        [this](const std::vector<int>& rows, bool upwards) {
            return upwards ? model_.moveUp(rows) : model_.moveDown(rows);
        },
        [this] { fill(); });
}

bool showMatrixCycleCfgForm(ProjectMatrixCycleItem& step, const PlanEditContext& context,
                            QWidget* parent) {
    MatrixCycleCfgForm form(step, context, parent);
    // Leaving here discards the form and its model, so on Cancel the step has not been touched.
    if (form.exec() != QDialog::Accepted)
        return false;
    form.applyTo(step);
    return true;
}

// --- Matrix routing --------------------------------------------------------------------------

MatrixSceneAdvEditForm::MatrixSceneAdvEditForm(ComType link, const QStringList& lines,
                                               const PlanEditContext& context, QWidget* parent)
    : CnTranslateForm(parent), context_(context), model_(link, lines, context) {
    setObjectName(QStringLiteral("MatrixSceneAdvEditForm"));
    setWindowTitle(dialogText("SPlanRouteCaption"));
    auto* layout = new QVBoxLayout(this);
    auto* frame = new QGroupBox(dialogText("SPlanRouteFrame"), this);
    frame->setObjectName(QStringLiteral("grpScene"));
    auto* frameLayout = new QVBoxLayout(frame);
    lstList_ =
        makePlanList(frame, QStringLiteral("lstList"),
                     {dialogText("SPlanColCtrlInput"), dialogText("SPlanColMatrixInput")}, false);
    setPlanColumnWidths(lstList_, {{0, 200}});
    lstList_->setItemDelegate(new PlanCellDelegate(
        lstList_,
        [this](int row, int column, const QModelIndex&) {
            CellEditor e;
            // Only the matrix input column can be edited; the controller input in column 0 is
            // given by the channels.
            if (column == 1 && row >= 0 && row < int(model_.rows.size())) {
                e.kind = CellEditor::Kind::Choice;
                e.choices = model_.choices();
                // Entry 0 is the empty choice, so matrix input k is entry k. With 4 names there
                // are 5 entries: input 4 selects entry 4, while input 7 selects none (-1),
                // although its cell shows the number 7.
                const int input = model_.rows[size_t(row)].matrixInput;
                e.current = input < e.choices.size() ? input : -1;
            }
            return e;
        },
        [this](const QModelIndex& index, const QVariant& value) {
            choose(index.row(), value.toInt());
        }));
    frameLayout->addWidget(lstList_, 1);
    layout->addWidget(frame, 1);

    auto* bottom = new QHBoxLayout;
    btnAdvanced_ = new QPushButton(dialogText("SPlanRouteAdvanced"), this);
    btnAdvanced_->setObjectName(QStringLiteral("btnAdvanced"));
    connect(btnAdvanced_, &QPushButton::clicked, this, &MatrixSceneAdvEditForm::editExtraLines);
    bottom->addWidget(btnAdvanced_);
    layout->addLayout(bottom);
    addDialogButtons(this, bottom);
    resize(440, 420);

    fill();
    formCreated();
}

// No guard flag is needed as in the cycling dialog, because nothing here listens to item changes.
void MatrixSceneAdvEditForm::fill() {
    lstList_->clear();
    for (size_t i = 0; i < model_.rows.size(); ++i) {
        auto* row = new QTreeWidgetItem(lstList_);
        row->setFlags(row->flags() | Qt::ItemIsEditable);
        row->setText(0, model_.rows[i].inputName);
        row->setText(1, model_.matrixInputText(int(i)));
    }
}

// The text is read back from the model and not taken from the index, so if the model refuses an
// index the cell keeps showing the value in force.
void MatrixSceneAdvEditForm::choose(int row, int index) {
    model_.choose(row, index);
    if (QTreeWidgetItem* item = lstList_->topLevelItem(row))
        item->setText(1, model_.matrixInputText(row));
}

// The editor works on a copy, which replaces the extra lines only when it reports success.
// context_ is a reference, so the caller's context must outlive the form. The table is not
// refilled: a new line for an output listed there does not show in its row, and it gives way in
// lines() if that row has an input.
void MatrixSceneAdvEditForm::editExtraLines() {
    QStringList extra = model_.extraLines;
    if (context_.editMatrixSceneLines(extra, this))
        model_.extraLines = extra;
}

bool showMatrixSceneAdvEditForm(ComType link, QStringList& lines, const PlanEditContext& context,
                                QWidget* parent) {
    MatrixSceneAdvEditForm form(link, lines, context, parent);
    if (form.exec() != QDialog::Accepted)
        return false;
    // The whole list is replaced, not merged: the form's lines already contain the extra lines it
    // was given.
    lines = form.lines();
    return true;
}

}  // namespace vx::plans
