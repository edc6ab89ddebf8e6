/*
 * Two modal editors that work on copies: a list editor for the steps of one plan, and a text
 * editor for the command lines of a custom step. The list editor lets its model add, delete and
 * move steps in the working copy, and writes cell edits straight into the steps. Row i of the tree
 * stands for step i and holds only text derived from it, so adding or deleting steps ends in a
 * full refill and a cell edit in a refresh of one row. The flag filling_ tells the form's own
 * writes to the tree from the user's. The caller's plan or line list is written only after the
 * dialog was accepted.
 */
#include "plans/plan_steps_dialog.h"

#include "foundation/delphi/format_text.h"
#include "foundation/ui/prompt.h"
#include "plans/matrix_step_dialogs.h"
#include "plans/plan_dialog_texts.h"
#include "plans/plan_edit_context.h"
#include "plans/plan_texts.h"
#include "plans/step_rows_dialog.h"

#include <QAction>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QTextCursor>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <climits>

namespace vx::plans {
namespace {

// The button takes its text and enabled state from the action, so updateActions() only has to
// switch the action to grey out the button and the context menu entry together.
QToolButton* stepActionButton(QWidget* parent, QAction* action) {
    auto* b = new QToolButton(parent);
    b->setDefaultAction(action);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    return b;
}

// Reads the caption from a throwaway item, so a menu entry has the same text the type column shows
// for a new step of that kind. It is empty when no item can be made for the kind.
QString kindCaption(StepKind kind) {
    const std::unique_ptr<ProjectItem> sample = createProjectItem(kind);
    return sample ? sample->defaultCaption() : QString();
}

}  // namespace

// The model keeps a reference to *plan_, and members are initialised in the order of their
// declaration, so plan_ must stay declared before model_. The copy starts empty here and gets its
// content in the body.
ProjectItemForm::ProjectItemForm(const Project& plan, const PlanEditContext& context,
                                 QWidget* parent)
    : CnTranslateForm(parent),
      plan_(std::make_unique<Project>()),
      context_(context),
      model_(*plan_, context) {
    setObjectName(QStringLiteral("VXProjectItemForm"));
    setWindowTitle(dialogText("SPlanItemCaption"));
    plan_->copyFrom(plan);
    // Both addStep() and editFocused() open step dialogs through this field, so replacing it
    // changes both paths.
    editStep = [this](ProjectItem& step) { return editOwnStep(step, context_, this); };

    actEdit_ = makePlanAction(this, QStringLiteral("actEdit"), dialogText("SPlanDlgEdit"));
    actDelete_ = makePlanAction(this, QStringLiteral("actDelete"), dialogText("SPlanDlgDelete"),
                                QKeySequence(Qt::Key_Delete));
    actUp_ = makePlanAction(this, QStringLiteral("actUp"), dialogText("SPlanDlgUp"),
                            QKeySequence(Qt::CTRL | Qt::Key_Up));
    actDown_ = makePlanAction(this, QStringLiteral("actDown"), dialogText("SPlanDlgDown"),
                              QKeySequence(Qt::CTRL | Qt::Key_Down));
    connect(actEdit_, &QAction::triggered, this, &ProjectItemForm::editFocused);
    connect(actDelete_, &QAction::triggered, this, &ProjectItemForm::deleteSelected);
    connect(actUp_, &QAction::triggered, this, &ProjectItemForm::moveUp);
    connect(actDown_, &QAction::triggered, this, &ProjectItemForm::moveDown);

    auto* layout = new QVBoxLayout(this);
    auto* frame = new QGroupBox(dialogText("SPlanItemFrame"), this);
    frame->setObjectName(QStringLiteral("grpList"));
    auto* frameLayout = new QVBoxLayout(frame);
    auto* buttons = new QHBoxLayout;
    btnNew_ = new QToolButton(frame);
    btnNew_->setObjectName(QStringLiteral("btnNew"));
    btnNew_->setText(dialogText("SPlanItemNew"));
    btnNew_->setPopupMode(QToolButton::InstantPopup);
    pmNew_ = new QMenu(btnNew_);
    pmNew_->setObjectName(QStringLiteral("pmNew"));
    btnNew_->setMenu(pmNew_);
    buttons->addWidget(btnNew_);
    for (QAction* a : {actEdit_, actDelete_, actUp_, actDown_})
        buttons->addWidget(stepActionButton(frame, a));
    buttons->addStretch();
    frameLayout->addLayout(buttons);

    lstProject_ = makePlanList(frame, QStringLiteral("lstProject"),
                               {dialogText("SPlanItemColId"), dialogText("SPlanColName"),
                                dialogText("SPlanItemColType"), dialogText("SPlanColEnabled"),
                                dialogText("SPlanItemColCom"), dialogText("SPlanItemColScene"),
                                dialogText("SPlanItemColMon"), dialogText("SPlanItemColCmds")},
                               false);
    setPlanColumnWidths(lstProject_, {{kColId, 40},
                                      {kColName, 150},
                                      {kColType, 120},
                                      {kColEnabled, 45},
                                      {kColCom, 100},
                                      {kColScene, 60},
                                      {kColMon, 60}});
    // With this policy the context menu is made of the list's own actions, so the addActions()
    // call below is what fills it.
    lstProject_->setContextMenuPolicy(Qt::ActionsContextMenu);
    lstProject_->addActions({actEdit_, actDelete_, actUp_, actDown_});
    // The delegate gets its editor description from cellEditor() and hands the result to
    // setCell(). The two must agree on what the value means: text, a position in the drop-down or
    // a number.
    lstProject_->setItemDelegate(new PlanCellDelegate(
        lstProject_,
        [this](int row, int column, const QModelIndex&) { return cellEditor(row, column); },
        [this](const QModelIndex& index, const QVariant& value) {
            setCell(index.row(), index.column(), value);
        }));
    // itemChanged fires for writes made by the program as well as for check box clicks;
    // rowChanged() sorts them out.
    connect(lstProject_, &QTreeWidget::itemChanged, this,
            [this](QTreeWidgetItem* item, int column) {
                rowChanged(lstProject_->indexOfTopLevelItem(item), column);
            });
    // Both signals are needed: delete and move depend on the selection, edit on the current item,
    // and either can change without the other.
    connect(lstProject_, &QTreeWidget::itemSelectionChanged, this, &ProjectItemForm::updateActions);
    connect(lstProject_, &QTreeWidget::currentItemChanged, this, &ProjectItemForm::updateActions);
    frameLayout->addWidget(lstProject_, 1);
    layout->addWidget(frame, 1);

    addDialogButtons(this, layout);
    resize(820, 420);

    // These calls use the menu, the list and the actions, so they come after all of them exist.
    buildNewMenu();
    fill();
    formCreated();
}

ProjectItemForm::~ProjectItemForm() = default;

void ProjectItemForm::applyTo(Project& plan) const {
    plan.copyFrom(*plan_);
}

void ProjectItemForm::showEvent(QShowEvent* event) {
    buildNewMenu();
    CnTranslateForm::showEvent(event);
}

void ProjectItemForm::buildNewMenu() {
    // Clearing deletes the entries the menu owns along with their connections, so building it
    // again leaves no doubled entries.
    pmNew_->clear();
    for (StepKind kind : model_.offeredKinds()) {
        QAction* a = pmNew_->addAction(kindCaption(kind));
        // The kind is captured by value because the loop variable is gone by the time the entry is
        // chosen.
        connect(a, &QAction::triggered, this, [this, kind] { addStep(kind); });
    }
}

// --- Rows ------------------------------------------------------------------------------------

void ProjectItemForm::fill() {
    // Setting flags and text on a row already in the tree emits itemChanged; the flag makes
    // rowChanged() ignore that until all rows are in place.
    filling_ = true;
    lstProject_->clear();
    for (int i = 0; i < plan_->count(); ++i) {
        auto* row = new QTreeWidgetItem(lstProject_);
        // Item flags apply to the whole row, not to a column. Which cells really have an editor is
        // decided by cellEditor().
        row->setFlags(row->flags() | Qt::ItemIsEditable | Qt::ItemIsUserCheckable);
        refreshRow(i);
    }
    filling_ = false;
    updateActions();
}

// Writes one step into its row. Columns the step's edit flags do not cover are left blank, so a
// step without a scene shows nothing rather than a number that has no meaning for it.
void ProjectItemForm::refreshRow(int index) {
    QTreeWidgetItem* row = lstProject_->topLevelItem(index);
    const ProjectItem* step = plan_->at(index);
    if (!row || !step)
        return;
    // Saves the flag instead of just clearing it at the end: called from fill() it must stay true
    // for the remaining rows, called from setCell() it must go back to false.
    const bool wasFilling = filling_;
    filling_ = true;
    const int flags = step->editFlags();
    // Shown numbers start at 1, so the step at index 0 reads 1. They are positions, not stored
    // ids, and change when steps move.
    row->setText(kColId, QString::number(index + 1));
    row->setText(kColName, step->caption());
    row->setText(kColType, step->defaultCaption());
    row->setCheckState(kColEnabled, step->enabled() ? Qt::Checked : Qt::Unchecked);
    row->setText(kColCom, flags & edit_flag::kComType ? comTypeToStr(step->comType()) : QString());
    row->setText(kColScene,
                 flags & edit_flag::kScene ? QString::number(step->sceneId()) : QString());
    row->setText(kColMon, flags & edit_flag::kMonitor ? QString::number(step->monId()) : QString());
    row->setText(kColList,
                 flags & edit_flag::kCmds ? ProjectStepsModel::cmdsText(*step) : QString());
    filling_ = wasFilling;
}

// Only the check box is written back here. The other editable columns reach the step through
// setCell(), so their change signals are ignored.
void ProjectItemForm::rowChanged(int row, int column) {
    if (filling_ || column != kColEnabled)
        return;
    if (ProjectItem* step = plan_->at(row))
        step->setEnabled(lstProject_->topLevelItem(row)->checkState(kColEnabled) == Qt::Checked);
}

std::vector<int> ProjectItemForm::selectedRows() const {
    return selectedRowIndexes(lstProject_);
}

// Describes the editor from the step's present values. A column the step does not support gets a
// default CellEditor, and setCell() relies on the same answer to refuse a value for it.
CellEditor ProjectItemForm::cellEditor(int row, int column) const {
    CellEditor e;
    const ProjectItem* step = plan_->at(row);
    if (!step)
        return e;
    const int flags = step->editFlags();
    // A missing range becomes the full int range, so the clamp in setCell() then lets each number
    // through.
    const auto spinOf = [&e](int value, const std::optional<NumberRange>& range) {
        e = CellEditor::ofSpin(value, range ? range->low : INT_MIN, range ? range->high : INT_MAX);
    };
    switch (column) {
        case kColName:
            e = CellEditor::ofText(step->caption());
            break;
        case kColCom:
            if (flags & edit_flag::kComType) {
                e.kind = CellEditor::Kind::Choice;
                for (ComType link : model_.linkChoices(*step)) {
                    // Taken before the link is appended, so the size is the position it is about
                    // to get: with two choices already listed, current becomes 2.
                    if (link == step->comType())
                        e.current = int(e.choices.size());
                    e.choices << comTypeToStr(link);
                }
            }
            break;
        case kColScene:
            if (flags & edit_flag::kScene)
                spinOf(step->sceneId(), step->sceneIdRange());
            break;
        case kColMon:
            if (flags & edit_flag::kMonitor)
                spinOf(step->monId(), step->monIdRange());
            break;
        default:
            break;
    }
    return e;
}

void ProjectItemForm::setCell(int row, int column, const QVariant& value) {
    ProjectItem* step = plan_->at(row);
    if (!step)
        return;
    // The cell is described anew to learn which kind of value is acceptable now; for a cell
    // without an editor nothing is stored.
    const CellEditor e = cellEditor(row, column);
    switch (e.kind) {
        case CellEditor::Kind::Text:
            step->setCaption(value.toString());
            break;
        case CellEditor::Kind::Choice: {
            // The value is a position in the drop-down, not a link. It is looked up in a list
            // built by the same call as in cellEditor(), so the order there and here must stay the
            // same. An index outside the list, such as -1 for no choice, changes nothing.
            const std::vector<ComType> links = model_.linkChoices(*step);
            const int index = value.toInt();
            if (index >= 0 && index < int(links.size()))
                step->setComType(links[size_t(index)]);
            break;
        }
        case CellEditor::Kind::Spin: {
            // With a range of 1 to 8, an entry of 12 is stored as 8. A value that is no number
            // converts to 0 and is then clamped as well.
            const int number = std::clamp(value.toInt(), e.minimum, e.maximum);
            // Only the scene and monitor columns yield a spin editor, so the other case is the
            // monitor. A third numeric column would need its own branch here.
            if (column == kColScene)
                step->setSceneId(number);
            else
                step->setMonId(number);
            break;
        }
        default:
            break;
    }
    // Runs even when the value was refused or clamped, so the cell shows what the step holds and
    // not what was typed.
    refreshRow(row);
}

// --- Actions ---------------------------------------------------------------------------------

void ProjectItemForm::updateActions() {
    // Without a current item the index is -1, and canEdit() answers false for a null step.
    const int current = lstProject_->indexOfTopLevelItem(lstProject_->currentItem());
    actEdit_->setEnabled(ProjectStepsModel::canEdit(plan_->at(current)));
    const bool any = !selectedRows().empty();
    actDelete_->setEnabled(any);
    actUp_->setEnabled(any);
    actDown_->setEnabled(any);
}

// The model opens the step's dialog before appending, so after a cancel neither the plan nor the
// tree has changed. The returned step belongs to the working copy.
ProjectItem* ProjectItemForm::addStep(StepKind kind) {
    ProjectItem* step = model_.addStep(kind, editStep);
    if (!step)
        return nullptr;
    fill();
    // A new step is appended, so its row is the last one. It has to be selected after fill(),
    // which clears the tree and the selection with it.
    const int last = plan_->count() - 1;
    selectRowIndexes(lstProject_, {last}, last);
    updateActions();
    return step;
}

// Acts on the current row, not on the selection, and edits the step in place in the working copy.
void ProjectItemForm::editFocused() {
    const int row = lstProject_->indexOfTopLevelItem(lstProject_->currentItem());
    ProjectItem* step = plan_->at(row);
    // The check is repeated because this method can be called without the action being enabled.
    // Calling an empty std::function would throw.
    if (!ProjectStepsModel::canEdit(step) || !editStep)
        return;
    if (editStep(*step))
        refreshRow(row);
}

// The rows are rebuilt only when the helper reports true; the refill also renumbers the steps that
// are left.
void ProjectItemForm::deleteSelected() {
    if (deleteSelectedRows(lstProject_, this,
                           [this](const std::vector<int>& rows) { model_.remove(rows); }))
        fill();
}

void ProjectItemForm::moveUp() {
    moveSelected(true);
}

void ProjectItemForm::moveDown() {
    moveSelected(false);
}

void ProjectItemForm::moveSelected(bool up) {
    // The helper receives two callbacks: one moves the steps in the model and returns the new
    // order, the other redraws the tree. The redraw on its own loses the selection, since fill()
    // clears the list.
    moveSelectedRows(
        lstProject_, up,
        [this](const std::vector<int>& rows, bool upwards) {
            return upwards ? model_.moveUp(rows) : model_.moveDown(rows);
        },
        [this] { fill(); });
}

bool showProjectItemForm(Project& plan, const PlanEditContext& context, QWidget* parent) {
    ProjectItemForm form(plan, context, parent);
    if (form.exec() != QDialog::Accepted)
        return false;
    form.applyTo(plan);
    return true;
}

// Returns true when the step may be kept as it now stands. For a newly made step, false makes the
// model's addStep() discard it.
bool editOwnStep(ProjectItem& step, const PlanEditContext& context, QWidget* parent) {
    switch (step.kind()) {
        case StepKind::MatrixCycle:
            // The cast relies on each step of this kind being a ProjectMatrixCycleItem.
            return showMatrixCycleCfgForm(static_cast<ProjectMatrixCycleItem&>(step), context,
                                          parent);
        case StepKind::Matrix: {
            // The dialog edits a local copy of the lines, which goes into the step only on OK, so
            // Cancel leaves the step untouched.
            QStringList lines = step.cmds();
            if (!showMatrixSceneAdvEditForm(step.comType(), lines, context, parent))
                return false;
            step.setCmds(lines);
            return true;
        }
        case StepKind::Custom: {
            QStringList lines = step.cmds();
            if (!showSysSceneExtraCmdsForm(lines, parent))
                return false;
            step.setCmds(lines);
            return true;
        }
        case StepKind::DecoderMode:
            return showDecoderModeItemForm(step, context, parent);
        case StepKind::Decoder:
            return showDecoderItemForm(step, context, parent);
        case StepKind::VNC:
            return showVNCItemForm(step, context, parent);
        default:
            return true;
    }
}

// --- Custom command lines --------------------------------------------------------------------

SysSceneExtraCmdsForm::SysSceneExtraCmdsForm(const QStringList& lines, QWidget* parent)
    : CnTranslateForm(parent) {
    setObjectName(QStringLiteral("SysSceneExtraCmdsForm"));
    setWindowTitle(dialogText("SPlanCmdsCaption"));
    auto* layout = new QVBoxLayout(this);
    auto* frame = new QGroupBox(customItemCaption(), this);
    frame->setObjectName(QStringLiteral("grpCmds"));
    auto* frameLayout = new QVBoxLayout(frame);
    auto* hint =
        new QLabel(dialogText("SPlanCmdsHint1") + QLatin1Char('\n') + dialogText("SPlanCmdsHint2") +
                       QLatin1Char('\n') + dialogText("SPlanCmdsHint3"),
                   frame);
    hint->setObjectName(QStringLiteral("lblHint"));
    frameLayout->addWidget(hint);
    mmoLines_ = new QPlainTextEdit(frame);
    mmoLines_->setObjectName(QStringLiteral("mmoLines"));
    // Without wrapping, each command takes one visible row, however long it is.
    mmoLines_->setLineWrapMode(QPlainTextEdit::NoWrap);
    mmoLines_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    mmoLines_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Each entry becomes one text block, which lets accept() find a line's block by its index.
    mmoLines_->setPlainText(lines.join(QLatin1Char('\n')));
    frameLayout->addWidget(mmoLines_, 1);
    layout->addWidget(frame, 1);
    addDialogButtons(this, layout);
    resize(420, 360);
    formCreated();
}

QStringList SysSceneExtraCmdsForm::lines() const {
    const QString text = mmoLines_->toPlainText();
    if (text.isEmpty())
        return {};
    QStringList out = text.split(QLatin1Char('\n'));
    // The text "a", break, "b", break splits into "a", "b" and an empty piece, which is dropped to
    // leave two lines. Only one such piece goes, so further blank lines at the end are kept.
    if (out.last().isEmpty())
        out.removeLast();
    return out;
}

void SysSceneExtraCmdsForm::accept() {
    const QStringList all = lines();
    if (const std::optional<int> bad = firstBadCommandLine(all)) {
        // lines() drops a piece only at the end, so an index into the list is also the block
        // number in the memo.
        const QTextBlock block = mmoLines_->document()->findBlockByNumber(*bad);
        QTextCursor cursor(block);
        // Keeping the anchor at the start of the block selects the whole line, so the user sees
        // which one is meant.
        cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        mmoLines_->setTextCursor(cursor);
        mmoLines_->setFocus();
        showError(delphiFormat(dialogText("SPlanCmdsBadLine"), {*bad + 1, all[*bad]}), this);
        return;
    }
    CnTranslateForm::accept();
}

bool showSysSceneExtraCmdsForm(QStringList& lines, QWidget* parent) {
    SysSceneExtraCmdsForm form(lines, parent);
    if (form.exec() != QDialog::Accepted)
        return false;
    lines = form.lines();
    return true;
}

}  // namespace vx::plans
