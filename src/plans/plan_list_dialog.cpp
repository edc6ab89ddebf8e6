/*
 * Runs the modal dialog in which a tree of plans and groups is edited. The form works on its own
 * copy of the tree, root_, and the caller's tree is written only by applyTo after the dialog was
 * accepted. Actions ask model_ to change the copy, then syncSelecting brings the touched parents'
 * rows in line and restores selection and focus; cell edits write to the item and refresh its row.
 * The tree rows hold bare item pointers and rows_ maps items back to rows, so both must change
 * together. The flag filling_ mutes the widget signal handlers while code, not the user, changes
 * the widgets.
 */
#include "plans/plan_list_dialog.h"

#include "foundation/delphi/date_time.h"
#include "foundation/ui/prompt.h"
#include "foundation/ui/short_cut.h"
#include "plans/plan_dialog_texts.h"
#include "plans/plan_edit_context.h"
#include "plans/plan_edit_rules.h"
#include "plans/plan_steps_dialog.h"
#include "plans/plan_texts.h"

#include <QAction>
#include <QHBoxLayout>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QPushButton>
#include <QTimeEdit>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <utility>

namespace vx::plans {
namespace {

// The role in column 0 under which a row keeps its ProjectItem pointer, stored as a quintptr. The
// row does not own the item, so it must not be read through once the item is gone.
constexpr int kItemRole = Qt::UserRole;

// Opens the row and every row below it (plans nest at most kMaxPlanLevels deep).
void expandRows(QTreeWidgetItem* row) {
    row->setExpanded(true);
    for (int i = 0; i < row->childCount(); ++i)
        expandRows(row->child(i));
}

// The button takes its text, enabled state and click from the action, so updateActions needs to
// switch only the action to cover button, menu and shortcut.
QToolButton* listActionButton(QWidget* parent, QAction* action) {
    auto* b = new QToolButton(parent);
    b->setDefaultAction(action);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    return b;
}

}  // namespace

// model_ is bound to *root_, so root_ has to be built before it. The tree starts empty and is
// filled below by copyFrom into the same object, which keeps that binding valid.
ProjectCfgForm::ProjectCfgForm(const ProjectGroup& root, bool permitOption, bool isPermitAdmin,
                               const PlanEditContext& context, QWidget* parent)
    : CnTranslateForm(parent),
      root_(std::make_unique<ProjectGroup>()),
      model_(*root_, permitOption, isPermitAdmin, context.users()),
      context_(context) {
    setObjectName(QStringLiteral("VXProjectCfgForm"));
    setWindowTitle(dialogText("SPlanCfgCaption"));
    root_->copyFrom(root);
    // The step editor is held as a callable: newPlan hands it to the model and editFocused calls
    // it. Its bool result says whether the plan was changed and its row needs a refresh.
    editSteps = [this](Project& plan) { return showProjectItemForm(plan, context_, this); };

    actNew_ = makePlanAction(this, QStringLiteral("actNew"), newPlanCaption(),
                             QKeySequence(Qt::Key_Insert));
    actGroup_ = makePlanAction(this, QStringLiteral("actGroup"), newGroupCaption(),
                               QKeySequence(Qt::CTRL | Qt::Key_Insert));
    actDelete_ = makePlanAction(this, QStringLiteral("actDelete"), dialogText("SPlanDlgDelete"),
                                QKeySequence(Qt::Key_Delete));
    actEdit_ = makePlanAction(this, QStringLiteral("actEdit"), dialogText("SPlanDlgEdit"));
    actUp_ = makePlanAction(this, QStringLiteral("actUp"), dialogText("SPlanDlgUp"),
                            QKeySequence(Qt::CTRL | Qt::Key_Up));
    actDown_ = makePlanAction(this, QStringLiteral("actDown"), dialogText("SPlanDlgDown"),
                              QKeySequence(Qt::CTRL | Qt::Key_Down));
    actLeft_ = makePlanAction(this, QStringLiteral("actLeft"), dialogText("SPlanDlgLeft"),
                              QKeySequence(Qt::CTRL | Qt::Key_Left));
    actRight_ = makePlanAction(this, QStringLiteral("actRight"), dialogText("SPlanDlgRight"),
                               QKeySequence(Qt::CTRL | Qt::Key_Right));
    connect(actNew_, &QAction::triggered, this, &ProjectCfgForm::newPlan);
    connect(actGroup_, &QAction::triggered, this, &ProjectCfgForm::newGroup);
    connect(actDelete_, &QAction::triggered, this, &ProjectCfgForm::deleteSelected);
    connect(actEdit_, &QAction::triggered, this, &ProjectCfgForm::editFocused);
    connect(actUp_, &QAction::triggered, this, &ProjectCfgForm::moveUp);
    connect(actDown_, &QAction::triggered, this, &ProjectCfgForm::moveDown);
    connect(actLeft_, &QAction::triggered, this, &ProjectCfgForm::moveLeft);
    connect(actRight_, &QAction::triggered, this, &ProjectCfgForm::moveRight);

    auto* layout = new QVBoxLayout(this);
    auto* buttons = new QHBoxLayout;
    for (QAction* a :
         {actNew_, actGroup_, actDelete_, actEdit_, actUp_, actDown_, actLeft_, actRight_})
        buttons->addWidget(listActionButton(this, a));
    buttons->addStretch();
    layout->addLayout(buttons);

    lstProject_ = makePlanList(
        this, QStringLiteral("lstProject"),
        {dialogText("SPlanColName"), dialogText("SPlanColCycle"), dialogText("SPlanColInterval"),
         dialogText("SPlanColTimed"), dialogText("SPlanColCallTime"), dialogText("SPlanColUser"),
         dialogText("SPlanColButton"), dialogText("SPlanColHotKey")},
        true);
    // The user column is only hidden, not left out, so the column numbers stay the same with and
    // without rights. cellEditor and setCell test rightsVisible again for it.
    lstProject_->setColumnHidden(kColUser, !model_.rightsVisible());
    setPlanColumnWidths(lstProject_, {{kColName, 180},
                                      {kColCycle, 70},
                                      {kColTimed, 70},
                                      {kColInterval, 90},
                                      {kColCallTime, 90},
                                      {kColUser, 90},
                                      {kColButton, 70}});
    // With this policy Qt builds the context menu from the widget's own actions, which is why the
    // same eight are added to the list.
    lstProject_->setContextMenuPolicy(Qt::ActionsContextMenu);
    lstProject_->addActions(
        {actNew_, actGroup_, actDelete_, actEdit_, actUp_, actDown_, actLeft_, actRight_});
    // The first callback tells the delegate which editor a cell gets, the second stores the edited
    // value. Both look up the item through column 0, since only that cell of a row carries the
    // pointer, and both do nothing useful for a row without one.
    lstProject_->setItemDelegate(new PlanCellDelegate(
        lstProject_,
        [this](int, int column, const QModelIndex& index) -> CellEditor {
            auto* item = reinterpret_cast<ProjectItem*>(
                index.siblingAtColumn(0).data(kItemRole).value<quintptr>());
            return item ? cellEditor(*item, column) : CellEditor{};
        },
        [this](const QModelIndex& index, const QVariant& value) {
            auto* item = reinterpret_cast<ProjectItem*>(
                index.siblingAtColumn(0).data(kItemRole).value<quintptr>());
            if (item)
                setCell(*item, index.column(), value);
        }));
    // itemChanged also fires when code sets a text, icon or check state, so code that touches rows
    // has to hold filling_ or rowChanged would take it for a user's click.
    connect(lstProject_, &QTreeWidget::itemChanged, this, &ProjectCfgForm::rowChanged);
    connect(lstProject_, &QTreeWidget::currentItemChanged, this, &ProjectCfgForm::focusChanged);
    connect(lstProject_, &QTreeWidget::itemSelectionChanged, this, &ProjectCfgForm::updateActions);
    layout->addWidget(lstProject_, 1);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(new QLabel(dialogText("SPlanDefInterval"), this));
    timeDefInterval_ = new QTimeEdit(this);
    timeDefInterval_->setObjectName(QStringLiteral("timeDefInterval"));
    timeDefInterval_->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    // The time is set before the signal is connected, so showing the stored interval does not
    // write a converted value back to it.
    timeDefInterval_->setTime(delphiTimeOf(root_->callInterval));
    connect(timeDefInterval_, &QTimeEdit::timeChanged, this,
            [this](QTime t) { root_->callInterval = toDelphiTime(t); });
    bottom->addWidget(timeDefInterval_);
    bottom->addSpacing(16);
    bottom->addWidget(new QLabel(dialogText("SPlanHotKey"), this));
    hkKey_ = new HotKeyEdit(dialogText("SPlanHotKeyHint"), this);
    hkKey_->setObjectName(QStringLiteral("hkKey"));
    connect(hkKey_, &QKeySequenceEdit::keySequenceChanged, this, &ProjectCfgForm::hotKeyChanged);
    bottom->addWidget(hkKey_);
    bottom->addStretch();
    layout->addLayout(bottom);

    addDialogButtons(this, layout);
    resize(760, 480);

    // Filling comes last because it ends in focusChanged, which uses the hot key box and the
    // actions made above.
    fill();
    formCreated();
}

ProjectCfgForm::~ProjectCfgForm() = default;

// Copies the edited tree over the caller's and passes on the result of copyFrom. The form keeps
// its own copy.
bool ProjectCfgForm::applyTo(ProjectGroup& root) const {
    return root.copyFrom(*root_);
}

// --- Rows ------------------------------------------------------------------------------------

void ProjectCfgForm::fill() {
    filling_ = true;
    lstProject_->clear();
    // Clearing the tree widget deleted the rows, so the map must be emptied with it or rowOf would
    // hand out dangling pointers.
    rows_.clear();
    addRows(nullptr, *root_);
    lstProject_->expandAll();
    filling_ = false;
    // This has to follow the reset of filling_, because focusChanged returns at once while the
    // flag is set.
    focusChanged();
}

// Adds rows depth first for the children the model shows. A null parentRow means the top level,
// where rows go to the widget itself instead of to a parent row.
void ProjectCfgForm::addRows(QTreeWidgetItem* parentRow, const Project& parent) {
    for (ProjectItem* item : model_.shownChildren(parent)) {
        QTreeWidgetItem* row = newRow(item);
        if (parentRow)
            parentRow->addChild(row);
        else
            lstProject_->addTopLevelItem(row);
        if (item->isGroup())
            addRows(row, static_cast<const Project&>(*item));
    }
}

QTreeWidgetItem* ProjectCfgForm::newRow(ProjectItem* item) {
    auto* row = new QTreeWidgetItem;
    // The pointer must be stored before refreshRow runs, since refreshRow finds its item through
    // it and would leave the row blank otherwise.
    row->setData(0, kItemRole, QVariant::fromValue(quintptr(item)));
    Qt::ItemFlags flags = row->flags() | Qt::ItemIsEditable;
    if (!item->isGroup())
        flags |= Qt::ItemIsUserCheckable;
    row->setFlags(flags);
    refreshRow(row);
    rows_.insert(item, row);
    return row;
}

// Takes a row out of the tree without deleting it; its child rows stay attached to it. A top-level
// row has no parent() and needs the widget's own call. A row already taken out has neither parent
// nor tree, and nothing happens.
void ProjectCfgForm::detachRow(QTreeWidgetItem* row) {
    if (QTreeWidgetItem* parent = row->parent())
        parent->removeChild(row);
    else if (row->treeWidget())
        lstProject_->takeTopLevelItem(lstProject_->indexOfTopLevelItem(row));
}

// Drops the row and all rows below it from rows_, but deletes nothing. It reads just the stored
// pointers and never the items, and must run before the row is deleted, while its children can
// still be walked.
void ProjectCfgForm::forgetRows(QTreeWidgetItem* row) {
    rows_.remove(itemOf(row));
    for (int i = 0; i < row->childCount(); ++i)
        forgetRows(row->child(i));
}

// Makes the rows under one parent match the model's shown children, reusing existing rows.
// Example: rows A, B, C and shown order A, C, B. At index 1 the row of C is detached and inserted,
// giving A, C, B; at index 2 B already fits. The caller must run endSync after the last parent.
void ProjectCfgForm::syncRows(const Project& parent) {
    QTreeWidgetItem* parentRow =
        &parent == root_.get() ? lstProject_->invisibleRootItem() : rowOf(&parent);
    // A parent that has no row of its own has no place to put child rows.
    if (!parentRow)
        return;
    // The old value is restored at the end instead of plain false, because this method calls
    // itself for new groups and the outer call still needs the flag.
    const bool wasFilling = std::exchange(filling_, true);
    const std::vector<ProjectItem*> shown = model_.shownChildren(parent);
    for (int i = 0; i < int(shown.size()); ++i) {
        ProjectItem* item = shown[size_t(i)];
        QTreeWidgetItem* row = rowOf(item);
        // child(i) gives null past the last row, so an item whose row is missing here falls
        // through to the insert below.
        if (row && parentRow->child(i) == row)
            continue;
        const bool made = !row;
        if (made) {
            row = newRow(item);
        } else {
            detachRow(row);
            // The row may have been set aside by the sync of its former parent. It is in use
            // again, so it must leave leftRows_ or endSync would delete it from under the tree.
            std::erase(leftRows_, row);
        }
        parentRow->insertChild(i, row);
        // A new group row starts without children. Its own sync can run only now, because it finds
        // the row through rows_, where newRow entered it.
        if (made && item->isGroup())
            syncRows(static_cast<const Project&>(*item));
        // A row put back in a list comes back closed; every row is open.
        expandRows(row);
    }
    // Rows after the shown ones are of items that left this parent: a later sync of the parent
    // they went to puts them there; what is left when the action ends goes (endSync).
    while (parentRow->childCount() > int(shown.size()))
        leftRows_.push_back(parentRow->takeChild(int(shown.size())));
    filling_ = wasFilling;
}

// Deletes the rows that no synced parent took back. Calling it between two syncs of one move would
// destroy rows that the second sync could still reuse. The list is emptied first, so no deleted
// row stays in it.
void ProjectCfgForm::endSync() {
    for (QTreeWidgetItem* row : std::exchange(leftRows_, {})) {
        forgetRows(row);
        delete row;
    }
}

void ProjectCfgForm::refreshRow(QTreeWidgetItem* row) {
    ProjectItem* item = itemOf(row);
    if (!item)
        return;
    // Saved and restored because this runs both alone, after an edit, and inside fill or syncRows,
    // where the flag must stay set afterwards.
    const bool wasFilling = filling_;
    filling_ = true;
    row->setText(kColName, ProjectListModel::nameText(*item));
    row->setIcon(kColName, context_.inputImage(item->isGroup() ? ProjectListModel::kGroupImage
                                                               : ProjectListModel::kPlanImage));
    // Groups get a name and icon only. Check boxes appear in a tree cell once it has a check
    // state, so group rows show none.
    if (!item->isGroup()) {
        const auto& plan = static_cast<const Project&>(*item);
        row->setCheckState(kColCycle, plan.callByCycle ? Qt::Checked : Qt::Unchecked);
        row->setText(kColInterval, planIntervalText(plan.callInterval));
        row->setCheckState(kColTimed, plan.callByTime ? Qt::Checked : Qt::Unchecked);
        row->setText(kColCallTime, planTimeText(plan.callTime));
        row->setText(kColUser, plan.userText());
        row->setIcon(kColButton, context_.buttonImage(plan.buttonIndex));
        row->setText(kColHotKey, shortCutToText(ShortCut(plan.hotKey)));
    }
    filling_ = wasFilling;
}

// Gives null for an item without a row; callers test for that.
QTreeWidgetItem* ProjectCfgForm::rowOf(const ProjectItem* item) const {
    return rows_.value(item);
}

ProjectItem* ProjectCfgForm::itemOf(const QTreeWidgetItem* row) const {
    return row ? reinterpret_cast<ProjectItem*>(row->data(0, kItemRole).value<quintptr>())
               : nullptr;
}

void ProjectCfgForm::select(const std::vector<ProjectItem*>& items) {
    lstProject_->clearSelection();
    bool first = true;
    for (ProjectItem* item : items) {
        QTreeWidgetItem* row = rowOf(item);
        if (!row)
            continue;
        // NoUpdate moves the focus without touching the selection, which the loop builds row by
        // row. The first item that has a row gets the focus; items without one are skipped.
        if (first)
            lstProject_->setCurrentItem(row, 0, QItemSelectionModel::NoUpdate);
        row->setSelected(true);
        first = false;
    }
    updateActions();
}

std::vector<ProjectItem*> ProjectCfgForm::selectedItems() const {
    // In row order, as the tree shows them.
    std::vector<ProjectItem*> out;
    for (QTreeWidgetItemIterator it(lstProject_, QTreeWidgetItemIterator::Selected); *it; ++it)
        out.push_back(itemOf(*it));
    return out;
}

ProjectItem* ProjectCfgForm::focusedItem() const {
    return itemOf(lstProject_->currentItem());
}

// Syncs all touched parents before endSync, so a row that moves from one to the other is kept.
// Null parents are skipped. focusChanged is called outright because no signal comes when the
// current row stays the same.
void ProjectCfgForm::syncSelecting(std::initializer_list<const Project*> parents,
                                   const std::vector<ProjectItem*>& items) {
    for (const Project* parent : parents) {
        if (parent)
            syncRows(*parent);
    }
    endSync();
    select(items);
    focusChanged();
}

// --- Cells -----------------------------------------------------------------------------------

CellEditor ProjectCfgForm::cellEditor(ProjectItem& item, int column) const {
    // The default value is returned for every column but the name on a group, for the check box
    // columns, for the hot key, and for the user column while rights are hidden.
    CellEditor e;
    if (column == kColName)
        return CellEditor::ofText(ProjectListModel::nameText(item));
    if (item.isGroup())
        return e;
    const auto& plan = static_cast<const Project&>(item);
    switch (column) {
        case kColInterval:
            e = CellEditor::ofTime(plan.callInterval);
            break;
        case kColCallTime:
            e = CellEditor::ofTime(plan.callTime);
            break;
        case kColUser:
            if (model_.rightsVisible()) {
                e.kind = CellEditor::Kind::Choice;
                e.choices = model_.userChoices();
                e.current = model_.userChoiceIndex(plan);
            }
            break;
        case kColButton:
            e.kind = CellEditor::Kind::Choice;
            // The choices follow the order of kButtonImages, and setCell maps the chosen position
            // back through the same array. If the third entry equals plan.buttonIndex, three
            // choices exist at that point and current becomes 2, which setCell would turn into
            // kButtonImages[2].
            for (int image : ProjectListModel::kButtonImages) {
                const QIcon icon = context_.buttonImage(image);
                e.icons << icon;
                // A negative entry stands for no image and gets a text. An entry whose icon is
                // missing shows its number, so it can still be told apart; otherwise the icon
                // speaks for itself.
                e.choices << (image < 0       ? dialogText("SPlanDlgNoImage")
                              : icon.isNull() ? QString::number(image)
                                              : QString());
                if (image == plan.buttonIndex)
                    e.current = int(e.choices.size()) - 1;
            }
            break;
        default:
            break;
    }
    return e;
}

void ProjectCfgForm::setCell(ProjectItem& item, int column, const QVariant& value) {
    // Value is a text for the name, a number for the two times, and a position in the choices for
    // user and button. The row is refreshed at the end even if the value was not taken, so it
    // shows what the item holds.
    if (column == kColName) {
        ProjectListModel::setName(item, value.toString());
    } else if (!item.isGroup()) {
        auto& plan = static_cast<Project&>(item);
        switch (column) {
            case kColInterval:
                plan.callInterval = value.toDouble();
                break;
            case kColCallTime:
                plan.callTime = value.toDouble();
                break;
            case kColUser:
                if (model_.rightsVisible())
                    model_.setUserChoice(plan, value.toInt());
                break;
            case kColButton: {
                const int index = value.toInt();
                // A position outside the array leaves the plan's button as it was.
                if (index >= 0 && index < int(ProjectListModel::kButtonImages.size()))
                    plan.buttonIndex = ProjectListModel::kButtonImages[size_t(index)];
                break;
            }
            default:
                break;
        }
    }
    if (QTreeWidgetItem* row = rowOf(&item))
        refreshRow(row);
}

// Handles just the two check boxes, which the user toggles directly in the tree. Other cells are
// stored by the delegate through setCell, whose refresh runs under filling_ and so does not come
// back here.
void ProjectCfgForm::rowChanged(QTreeWidgetItem* row, int column) {
    if (filling_)
        return;
    ProjectItem* item = itemOf(row);
    if (!item || item->isGroup())
        return;
    auto& plan = static_cast<Project&>(*item);
    if (column == kColCycle)
        plan.callByCycle = row->checkState(kColCycle) == Qt::Checked;
    else if (column == kColTimed)
        plan.callByTime = row->checkState(kColTimed) == Qt::Checked;
}

void ProjectCfgForm::focusChanged() {
    // While the list is refilled its rows may still name freed items.
    if (filling_)
        return;
    const ProjectItem* item = focusedItem();
    // The hot key box serves plans only; for a group or no focus it is emptied and disabled.
    // filling_ is set around this so that hotKeyChanged does not write the shown key back to the
    // item.
    const bool plan = item && !item->isGroup();
    filling_ = true;
    hkKey_->setEnabled(plan);
    hkKey_->showSequence(
        plan ? QKeySequence::fromString(
                   shortCutToText(ShortCut(static_cast<const Project*>(item)->hotKey)),
                   QKeySequence::PortableText)
             : QKeySequence());
    filling_ = false;
    updateActions();
}

void ProjectCfgForm::hotKeyChanged() {
    if (filling_)
        return;
    ProjectItem* item = focusedItem();
    if (!item || item->isGroup())
        return;
    const QKeySequence seq = hkKey_->keySequence();
    // A plan holds one key combination, while the box can deliver a sequence. Just the first part
    // counts: Ctrl+K, Ctrl+C is stored as Ctrl+K. An emptied box passes on an empty text. Portable
    // text is used here and in focusChanged, so the key does not depend on the interface language.
    const QString first =
        seq.isEmpty() ? QString() : QKeySequence(seq[0]).toString(QKeySequence::PortableText);
    static_cast<Project*>(item)->hotKey = shortCutFromText(first);
    if (QTreeWidgetItem* row = rowOf(item))
        refreshRow(row);
}

// --- Actions ---------------------------------------------------------------------------------

void ProjectCfgForm::updateActions() {
    if (filling_)
        return;
    // Rows may point at items in change while filling_ is set, hence the early return above.
    // Whoever clears the flag must see that this runs again, as focusChanged does.
    const std::vector<ProjectItem*> selection = selectedItems();
    actNew_->setEnabled(model_.canCreate());
    actGroup_->setEnabled(model_.canCreate());
    actDelete_->setEnabled(model_.canDelete(selection));
    actEdit_->setEnabled(model_.canEdit(focusedItem()));
    // Moves need a selection under one parent. The four share this test; whether a certain
    // direction is possible shows only when the model tries it.
    const bool movable = model_.sameParent(selection);
    for (QAction* a : {actUp_, actDown_, actLeft_, actRight_})
        a->setEnabled(movable);
}

// Each action changes the rows of the parents it touched, not the whole list: a list of a
// thousand plans is made once, when the dialog opens.

void ProjectCfgForm::newPlan() {
    // A null result with a refusal text is reported to the user; a null result without one ends
    // quietly. On success the parent of the new plan is the only one to sync.
    if (Project* plan = model_.addPlan(focusedItem(), editSteps))
        syncSelecting({plan->project()}, {plan});
    else if (!model_.refusal().isEmpty())
        showWarning(model_.refusal(), this);
}

void ProjectCfgForm::newGroup() {
    if (ProjectGroup* group = model_.addGroup(focusedItem()))
        syncSelecting({group->project()}, {group});
    else if (!model_.refusal().isEmpty())
        showWarning(model_.refusal(), this);
}

void ProjectCfgForm::deleteSelected() {
    const std::vector<ProjectItem*> selection = selectedItems();
    if (!model_.canDelete(selection) || !askYesNo(dialogText("SPlanDlgDeleteQuery"), true, this))
        return;
    // The rows go before the items they name (a row below another selected one with it).
    filling_ = true;
    // With a group and a plan inside it both selected, deleting the group's row also deletes the
    // plan's. forgetRows has removed both from rows_ by then, so rowOf gives null for the plan and
    // its row is not deleted twice.
    for (ProjectItem* item : selection) {
        if (QTreeWidgetItem* row = rowOf(item)) {
            forgetRows(row);
            delete row;
        }
    }
    filling_ = false;
    model_.remove(selection);
    // The focus and selection signals sent while the rows were deleted were muted, so the hot key
    // box and the actions catch up here.
    focusChanged();
}

void ProjectCfgForm::editFocused() {
    ProjectItem* item = focusedItem();
    // Works on the focused row, not the selection. The cast below relies on canEdit having
    // accepted the item, and an empty editSteps must not be called.
    if (!model_.canEdit(item) || !editSteps)
        return;
    if (editSteps(static_cast<Project&>(*item))) {
        if (QTreeWidgetItem* row = rowOf(item))
            refreshRow(row);
    }
}

// The order changes within one parent, so syncing that parent is enough, and the same items are
// selected again.
void ProjectCfgForm::moveUp() {
    const std::vector<ProjectItem*> selection = selectedItems();
    if (model_.moveUp(selection))
        syncSelecting({selection.front()->project()}, selection);
}

void ProjectCfgForm::moveDown() {
    const std::vector<ProjectItem*> selection = selectedItems();
    if (model_.moveDown(selection))
        syncSelecting({selection.front()->project()}, selection);
}

void ProjectCfgForm::moveLeft() {
    const std::vector<ProjectItem*> selection = selectedItems();
    // The old parent is read before the move, since project() names the new one afterwards.
    // Syncing the new parent first pulls the row straight out of the old one, whose sync then
    // finds nothing left over.
    const Project* from = selection.empty() ? nullptr : selection.front()->project();
    if (model_.moveLeft(selection))
        syncSelecting({selection.front()->project(), from}, selection);
}

void ProjectCfgForm::moveRight() {
    const std::vector<ProjectItem*> selection = selectedItems();
    const Project* from = selection.empty() ? nullptr : selection.front()->project();
    // Here the old parent is synced first: the moved rows go to leftRows_, and the sync of the
    // target group takes them back from there. The target needs a row for that, and if it has none
    // yet, the first sync makes it when the group is shown under the old parent.
    if (ProjectItem* into = model_.moveRight(selection))
        syncSelecting({from, static_cast<const Project*>(into)}, selection);
    else if (!model_.refusal().isEmpty())
        showWarning(model_.refusal(), this);
}

// Blocks until the dialog closes. Returns false on cancel, with root untouched, and otherwise
// whatever applyTo reports, so false does not by itself mean that the user cancelled.
bool showProjectCfgForm(ProjectGroup& root, bool permitOption, bool isPermitAdmin,
                        const PlanEditContext& context, QWidget* parent) {
    ProjectCfgForm form(root, permitOption, isPermitAdmin, context, parent);
    if (form.exec() != QDialog::Accepted)
        return false;
    return form.applyTo(root);
}

}  // namespace vx::plans
