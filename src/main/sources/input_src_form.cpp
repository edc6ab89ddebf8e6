/*
 * Runs the dialog in which the operator arranges the custom source tree and the order and check
 * states of the panel list. Buttons, shortcuts and drops change the trees inside editor_, and the
 * widgets are then brought in line with them rather than moving items themselves. During such
 * updates filling_ and signal blockers keep the widgets' signals from being taken for the
 * operator's edits. Tree items point at editor nodes, so both views are emptied before nodes are
 * deleted or dropped. The caller's tree and flags change only after OK.
 */
#include "main/sources/input_src_form.h"

#include "foundation/lang/resource_texts.h"
#include "foundation/ui/dialog_buttons.h"
#include "foundation/ui/prompt.h"
#include "main/sources/input_images.h"
#include "main/sources/source_tree_view.h"

#include <QAction>
#include <QCheckBox>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace vx {
namespace {

// Holds the panel's name next to its visible caption, so that panelEntries can still identify a
// row after it was moved.
constexpr int kPanelNameRole = Qt::UserRole + 1;

// Any value other than 0 and 1 shows as partially checked, and stateOf turns that back into 2; a
// state of 5 would therefore return as 2.
Qt::CheckState checkStateOf(int state) {
    switch (state) {
        case 0:
            return Qt::Unchecked;
        case 1:
            return Qt::Checked;
        default:
            return Qt::PartiallyChecked;
    }
}

int stateOf(Qt::CheckState check) {
    switch (check) {
        case Qt::Unchecked:
            return 0;
        case Qt::Checked:
            return 1;
        default:
            return 2;
    }
}

}  // namespace

// --- EditorSourceTree ----------------------------------------------------------------------

EditorSourceTree::EditorSourceTree(QWidget* parent) : QTreeWidget(parent) {
    setHeaderHidden(true);
    setColumnCount(1);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDefaultDropAction(Qt::MoveAction);
    // Editing starts with the platform's edit key or through startRename, not with a double-click,
    // which is left to expanding and collapsing.
    setEditTriggers(QAbstractItemView::EditKeyPressed);
    // The context menu consists of the actions added to the widget itself. The form adds some to
    // tvUser and none to tvOrg, so the available list opens no menu.
    setContextMenuPolicy(Qt::ActionsContextMenu);
}

// Without an accepts callback the tree takes no drops. A drag from another application has a null
// source, which the form's callbacks match with neither tree.
void EditorSourceTree::dragEnterEvent(QDragEnterEvent* event) {
    if (accepts && accepts(event->source()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void EditorSourceTree::dragMoveEvent(QDragMoveEvent* event) {
    if (accepts && accepts(event->source()))
        event->acceptProposedAction();
    else
        event->ignore();
}

// A view removes its selected rows itself when its drag ends as a move. Reporting IgnoreAction
// prevents that; by then the dropped callback has already refilled the trees, and the removal
// would hit the wrong rows. The target is null when the drop lands on empty space, which the form
// treats as the top level.
void EditorSourceTree::dropEvent(QDropEvent* event) {
    if (!accepts || !accepts(event->source())) {
        event->ignore();
        return;
    }
    QTreeWidgetItem* target = itemAt(event->position().toPoint());
    // The trees change themselves: the widget must not move items on its own.
    event->setDropAction(Qt::IgnoreAction);
    event->accept();
    if (dropped)
        dropped(event->source(), target);
}

// --- InputSrcForm --------------------------------------------------------------------------

InputSrcForm::InputSrcForm(const InputRoot& mainTree, const InputRoot& available,
                           PanelListHooks panels, QWidget* parent)
    : CnTranslateForm(parent), editor_(mainTree, available), panels_(std::move(panels)) {
    setObjectName(QStringLiteral("VXInputSrcForm"));
    setWindowTitle(QStringLiteral("信号源管理"));
    auto* outer = new QVBoxLayout(this);
    pages = new QTabWidget(this);
    outer->addWidget(pages, 1);

    // Page "信号源列表".
    auto* page1 = new QWidget(pages);
    auto* p1 = new QVBoxLayout(page1);
    auto* group = new QGroupBox(QStringLiteral("信号源列表自定义"), page1);
    auto* g = new QVBoxLayout(group);
    chkUseCustom = new QCheckBox(QStringLiteral("启用自定义信号源列表"), group);
    chkUseCustom->setObjectName(QStringLiteral("chkUseCustom"));
    g->addWidget(chkUseCustom);
    auto* trees = new QHBoxLayout();
    tvUser = new EditorSourceTree(group);
    tvUser->setObjectName(QStringLiteral("tvUser"));
    trees->addWidget(tvUser, 1);
    auto* buttonColumn = new QVBoxLayout();
    trees->addLayout(buttonColumn);
    auto* orgColumn = new QVBoxLayout();
    orgColumn->addWidget(new QLabel(QStringLiteral("可用信号源列表"), group));
    tvOrg = new EditorSourceTree(group);
    tvOrg->setObjectName(QStringLiteral("tvOrg"));
    orgColumn->addWidget(tvOrg, 1);
    trees->addLayout(orgColumn, 1);
    g->addLayout(trees, 1);
    chkUseMatrixScene = new QCheckBox(QStringLiteral("在控制器场景中包含矩阵切换信息。"), group);
    chkUseMatrixScene->setObjectName(QStringLiteral("chkUseMatrixScene"));
    g->addWidget(chkUseMatrixScene);
    p1->addWidget(group);
    pages->addTab(page1, QStringLiteral("信号源列表"));

    // Adding the action to the form with this shortcut context makes its key work while the focus
    // is on the form or one of its child widgets.
    auto makeAction = [this](const char* name, const QString& caption, const QKeySequence& key) {
        auto* a = new QAction(caption, this);
        a->setObjectName(QString::fromLatin1(name));
        a->setShortcut(key);
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        addAction(a);
        return a;
    };
    actInsert = makeAction("actInsert", QStringLiteral("插入分组"), QKeySequence(Qt::Key_Insert));
    actInsertChild = makeAction("actInsertChild", QStringLiteral("插入子分组"),
                                QKeySequence(Qt::CTRL | Qt::Key_Insert));
    actRename = makeAction("actRename", QStringLiteral("改名"), QKeySequence(Qt::Key_F2));
    actDelete = makeAction("actDelete", QStringLiteral("删除"), QKeySequence(Qt::Key_Delete));
    actUp = makeAction("actUp", QStringLiteral("上移"), QKeySequence(Qt::CTRL | Qt::Key_Up));
    actDown = makeAction("actDown", QStringLiteral("下移"), QKeySequence(Qt::CTRL | Qt::Key_Down));
    actLeft = makeAction("actLeft", QStringLiteral("左移"), QKeySequence(Qt::CTRL | Qt::Key_Left));
    actRight =
        makeAction("actRight", QStringLiteral("右移"), QKeySequence(Qt::CTRL | Qt::Key_Right));
    for (QAction* a :
         {actInsert, actInsertChild, actDelete, actRename, actUp, actDown, actLeft, actRight}) {
        auto* b = new QPushButton(a->text(), group);
        // The button takes the action's name without its first three letters: actInsert gives
        // btnInsert.
        b->setObjectName(QStringLiteral("btn") + a->objectName().mid(3));
        connect(b, &QPushButton::clicked, a, &QAction::trigger);
        // The button follows the action's enabled state, so updateActions needs to set the actions
        // alone.
        connect(a, &QAction::changed, b, [a, b] { b->setEnabled(a->isEnabled()); });
        buttonColumn->addWidget(b);
    }
    buttonColumn->addStretch();
    // The menu of the custom list.
    auto separator = [this] {
        auto* s = new QAction(this);
        s->setSeparator(true);
        return s;
    };
    // The separators are separate objects because a widget holds an action just once; adding the
    // same one again would move it.
    tvUser->addActions({actInsert, actInsertChild, separator(), actRename, actDelete, separator(),
                        actUp, actDown, actLeft, actRight});

    connect(actInsert, &QAction::triggered, this, &InputSrcForm::insertGroup);
    connect(actInsertChild, &QAction::triggered, this, &InputSrcForm::insertChildGroup);
    connect(actDelete, &QAction::triggered, this, [this] { deleteSelected(true); });
    connect(actRename, &QAction::triggered, this, &InputSrcForm::startRename);
    // The numbers are the directions that moveSelected switches on: 0 up, 1 down, 2 left, 3 right.
    connect(actUp, &QAction::triggered, this, [this] { moveSelected(0); });
    connect(actDown, &QAction::triggered, this, [this] { moveSelected(1); });
    connect(actLeft, &QAction::triggered, this, [this] { moveSelected(2); });
    connect(actRight, &QAction::triggered, this, [this] { moveSelected(3); });

    // Page "面板管理".
    auto* page2 = new QWidget(pages);
    auto* p2 = new QVBoxLayout(page2);
    auto* panelGroup = new QGroupBox(QStringLiteral("面板列表管理"), page2);
    auto* pg = new QHBoxLayout(panelGroup);
    lstPanels = new QListWidget(panelGroup);
    lstPanels->setObjectName(QStringLiteral("lstPanels"));
    pg->addWidget(lstPanels, 1);
    auto* panelButtons = new QVBoxLayout();
    btnPanelUp = new QPushButton(QStringLiteral("向上移动"), panelGroup);
    btnPanelDown = new QPushButton(QStringLiteral("向下移动"), panelGroup);
    btnPanelDefault = new QPushButton(QStringLiteral("恢复默认"), panelGroup);
    for (QPushButton* b : {btnPanelUp, btnPanelDown, btnPanelDefault})
        panelButtons->addWidget(b);
    panelButtons->addStretch();
    pg->addLayout(panelButtons);
    p2->addWidget(panelGroup);
    pages->addTab(page2, QStringLiteral("面板管理"));
    connect(btnPanelUp, &QPushButton::clicked, this, [this] { movePanel(-1); });
    connect(btnPanelDown, &QPushButton::clicked, this, [this] { movePanel(1); });
    connect(btnPanelDefault, &QPushButton::clicked, this, &InputSrcForm::restorePanelDefaults);

    addOkCancelRow(this, outer, btnOK, btnCancel);

    // Trees.
    userView_ = std::make_unique<SourceTreeView>(*tvUser, &inputImages());
    orgView_ = std::make_unique<SourceTreeView>(*tvOrg, &inputImages());
    // The custom list takes drags from both trees, its own being a rearrangement. The available
    // list takes them from the custom list alone.
    tvUser->accepts = [this](QObject* source) { return source == tvUser || source == tvOrg; };
    tvUser->dropped = [this](QObject* source, QTreeWidgetItem* target) {
        dropOnUser(source, target);
    };
    tvOrg->accepts = [this](QObject* source) { return source == tvUser; };
    // Dragging a source back to the available list deletes it from the custom tree without a
    // question. Where it lands does not matter, since rebuildOrg decides what that list holds.
    tvOrg->dropped = [this](QObject*, QTreeWidgetItem*) { deleteSelected(false); };
    for (QTreeWidget* t : {static_cast<QTreeWidget*>(tvUser), static_cast<QTreeWidget*>(tvOrg)}) {
        // Both signals are needed because selectedUserSource depends on the current item and on
        // whether it is selected, and either can change without the other.
        connect(t, &QTreeWidget::itemSelectionChanged, this, &InputSrcForm::updateActions);
        connect(t, &QTreeWidget::currentItemChanged, this, &InputSrcForm::updateActions);
        connect(t, &QTreeWidget::itemChanged, this,
                [this, t](QTreeWidgetItem* item) { itemEdited(t, item); });
        // The operator's expanding and collapsing is stored in the group node, since the items are
        // thrown away at the next refill. Changes made by the refill itself are not the operator's
        // and are skipped.
        auto follow = [this](QTreeWidgetItem* item, bool expanded) {
            if (filling_)
                return;
            if (InputSrc* s = sourceOfItem(item); s && s->isGroup())
                static_cast<InputGroup*>(s)->expanded = expanded;
        };
        connect(t, &QTreeWidget::itemExpanded, this,
                [follow](QTreeWidgetItem* i) { follow(i, true); });
        connect(t, &QTreeWidget::itemCollapsed, this,
                [follow](QTreeWidgetItem* i) { follow(i, false); });
    }
    connect(chkUseCustom, &QCheckBox::toggled, this, &InputSrcForm::useCustomChanged);

    refillUser({});
    refillOrg();
    fillPanels();
    // Sets the initial enabled states: the check box starts unchecked, so no toggled signal has
    // done it.
    useCustomChanged();
    formCreated();
}

// The child widgets are deleted by the base class destructor, after members such as editor_ are
// gone. The items have to go here, while the nodes they point at still exist.
InputSrcForm::~InputSrcForm() {
    // The views point into the editor's trees.
    userView_->clear();
    orgView_->clear();
}

void InputSrcForm::setFlags(bool useCustom, bool useMatrixScene) {
    chkUseCustom->setChecked(useCustom);
    chkUseMatrixScene->setChecked(useMatrixScene);
    // toggled fires on a change only. Setting an unchecked box to false emits nothing, so the
    // states are brought up to date here in any case.
    useCustomChanged();
}

bool InputSrcForm::useCustom() const {
    return chkUseCustom->isChecked();
}

bool InputSrcForm::useMatrixScene() const {
    return chkUseMatrixScene->isChecked();
}

void InputSrcForm::useCustomChanged() {
    const bool on = chkUseCustom->isChecked();
    for (QWidget* w : {static_cast<QWidget*>(tvUser), static_cast<QWidget*>(tvOrg),
                       static_cast<QWidget*>(chkUseMatrixScene)})
        w->setEnabled(on);
    updateActions();
    if (!on) {
        for (QAction* a : {actInsert, actInsertChild, actDelete})
            a->setEnabled(false);
    }
}

// editItem opens an editor only on items with this flag. Setting it raises itemChanged, so callers
// run this with filling_ set and the tree's signals blocked.
void InputSrcForm::makeEditable(QTreeWidget* tree) {
    QTreeWidgetItemIterator it(tree);
    for (; *it; ++it)
        (*it)->setFlags((*it)->flags() | Qt::ItemIsEditable);
}

// The nodes in select must belong to the user tree as it is now; those without an item are passed
// over. With several nodes all end up selected and the last becomes the current one.
void InputSrcForm::refillUser(const std::vector<InputSrc*>& select) {
    filling_ = true;
    const QSignalBlocker block(tvUser);
    userView_->fill(editor_.userRoot());
    makeEditable(tvUser);
    tvUser->clearSelection();
    for (InputSrc* s : select) {
        if (QTreeWidgetItem* item = userView_->itemOf(s)) {
            item->setSelected(true);
            // The Select flag adds to the selection. A plain setCurrentItem would drop the items
            // selected in earlier rounds.
            tvUser->setCurrentItem(item, 0, QItemSelectionModel::Select);
            tvUser->scrollToItem(item);
        }
    }
    filling_ = false;
    // The blocker held back the selection signals that normally update the actions, so this is
    // called by hand.
    updateActions();
}

void InputSrcForm::refillOrg() {
    filling_ = true;
    const QSignalBlocker block(tvOrg);
    orgView_->fill(editor_.orgRoot(), &editor_.userRoot());
    makeEditable(tvOrg);
    filling_ = false;
    updateActions();
}

InputSrc* InputSrcForm::selectedUserSource() const {
    QTreeWidgetItem* item = tvUser->currentItem();
    // Qt keeps a current item even after it was deselected. Without the second test a command
    // could act on a node that is not highlighted.
    return item && item->isSelected() ? sourceOfItem(item) : nullptr;
}

std::vector<InputSrc*> InputSrcForm::selectedSources(QTreeWidget* tree) const {
    std::vector<InputSrc*> out;
    // selectedItems promises no display order and may list a group together with its children;
    // topmostInDisplayOrder in the editor sorts that out.
    for (QTreeWidgetItem* item : tree->selectedItems()) {
        if (InputSrc* s = sourceOfItem(item))
            out.push_back(s);
    }
    return out;
}

QTreeWidgetItem* InputSrcForm::itemOf(QTreeWidget* tree, const InputSrc* source) const {
    return tree == tvUser ? userView_->itemOf(source) : orgView_->itemOf(source);
}

void InputSrcForm::updateActions() {
    const InputSrc* s = selectedUserSource();
    const bool on = chkUseCustom->isChecked();
    actInsert->setEnabled(on);
    actInsertChild->setEnabled(on && s && s->isGroup());
    actDelete->setEnabled(on && s);
    actUp->setEnabled(InputSrcEditor::canMoveUp(s));
    actDown->setEnabled(InputSrcEditor::canMoveDown(s));
    actLeft->setEnabled(InputSrcEditor::canMoveLeft(s));
    actRight->setEnabled(InputSrcEditor::canMoveRight(s));
    const QTreeWidgetItem* orgItem = tvOrg->currentItem();
    // Either list can supply the node to rename: the available list when it has the focus and its
    // current item is selected, otherwise the custom list. startRename chooses by the same focus
    // test.
    actRename->setEnabled((tvOrg->hasFocus() && orgItem && orgItem->isSelected()) || s);
}

void InputSrcForm::insertGroup() {
    showInserted(editor_.insertGroup(selectedUserSource()));
}

void InputSrcForm::insertChildGroup() {
    InputSrc* selected = selectedUserSource();
    if (InputGroup* g = editor_.insertChildGroup(selected))
        showInserted(*g);
}

void InputSrcForm::showInserted(InputGroup& group) {
    // Only the new item is made: an insertion costs the same in a tree of any size.
    filling_ = true;
    const QSignalBlocker block(tvUser);
    QTreeWidgetItem* item = userView_->insertNode(group);
    if (item) {
        item->setFlags(item->flags() | Qt::ItemIsEditable);
        tvUser->clearSelection();
        tvUser->setCurrentItem(item, 0, QItemSelectionModel::Select);
        tvUser->scrollToItem(item);
    }
    filling_ = false;
    // When the view could not place the single item, the whole tree is filled again with the new
    // group selected. filling_ is already reset, as refillUser sets and clears it itself.
    if (!item)
        refillUser({&group});
    updateActions();
}

void InputSrcForm::deleteSelected(bool ask) {
    // The nodes are collected before the views are cleared, because the way from an item to its
    // node is lost with the items.
    const std::vector<InputSrc*> selected = selectedSources(tvUser);
    if (selected.empty())
        return;
    if (ask && !askYesNo(resText("SDeleteQuery"), true, this))
        return;
    // Both views are emptied first: the deletion destroys nodes of the user tree and then rebuilds
    // the available tree, so items of either would point at freed nodes.
    userView_->clear();
    orgView_->clear();
    editor_.deleteSources(selected);
    refillUser({});
    refillOrg();
}

void InputSrcForm::moveSelected(int direction) {
    InputSrc* s = selectedUserSource();
    bool moved = false;
    switch (direction) {
        case 0:
            moved = editor_.moveUp(s);
            break;
        case 1:
            moved = editor_.moveDown(s);
            break;
        case 2:
            moved = editor_.moveLeft(s);
            break;
        case 3:
            moved = editor_.moveRight(s);
            break;
        default:
            break;
    }
    // A move keeps the node object, so s is still valid and can be selected again. The available
    // tree is left alone, since the set of placed sources did not change. With no selection s is
    // null and the editor refuses the move.
    if (moved)
        refillUser({s});
}

void InputSrcForm::dropOnUser(QObject* source, QTreeWidgetItem* target) {
    QTreeWidget* from =
        source == tvOrg ? static_cast<QTreeWidget*>(tvOrg) : static_cast<QTreeWidget*>(tvUser);
    // The dragged nodes and the target node are read now, because clearing the views destroys the
    // items, including the one target points at.
    const std::vector<InputSrc*> dragged = selectedSources(from);
    InputSrc* targetSource = target ? sourceOfItem(target) : nullptr;
    userView_->clear();
    orgView_->clear();
    const std::vector<InputSrc*> moved = editor_.dropOnUser(dragged, targetSource);
    // The moved nodes stay selected, so the operator can go on with them. The available list is
    // refilled too, as nodes dragged from it have left its tree.
    refillUser(moved);
    refillOrg();
}

void InputSrcForm::startRename() {
    QTreeWidget* tree =
        tvOrg->hasFocus() ? static_cast<QTreeWidget*>(tvOrg) : static_cast<QTreeWidget*>(tvUser);
    QTreeWidgetItem* item = tree->currentItem();
    if (!item || !item->isSelected())
        return;
    // Only opens the editor; the finished text arrives through itemChanged in itemEdited.
    tree->editItem(item, 0);
}

void InputSrcForm::itemEdited(QTreeWidget* tree, QTreeWidgetItem* item) {
    if (filling_)
        return;
    InputSrc* s = sourceOfItem(item);
    if (!s)
        return;
    const QString text = item->text(0);
    // Refreshing the views and setting the text raise itemChanged again; the flag stops that from
    // coming back in here as another edit.
    filling_ = true;
    if (!text.isEmpty())
        editor_.rename(*s, text);
    // Both trees show the source's caption again (also when the text was empty).
    userView_->refresh();
    orgView_->refresh();
    // For an empty input this restores the old caption. For a leaf it reads the waiting rename
    // through the caption hook.
    item->setText(0, s->getCaption());
    filling_ = false;
    Q_UNUSED(tree);
}

void InputSrcForm::fillPanels() {
    lstPanels->clear();
    if (!panels_.list)
        return;
    for (const PanelEntry& p : panels_.list()) {
        auto* item = new QListWidgetItem(p.icon, p.caption, lstPanels);
        item->setData(kPanelNameRole, p.name);
        // The user-tristate flag lets the operator click through to the partial state as well,
        // which is stored as 2.
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable | Qt::ItemIsUserTristate);
        item->setCheckState(checkStateOf(p.state));
    }
}

// The row order is part of the result: entries come back from top to bottom as the operator
// arranged them.
std::vector<PanelEntry> InputSrcForm::panelEntries() const {
    std::vector<PanelEntry> out;
    for (int i = 0; i < lstPanels->count(); ++i) {
        const QListWidgetItem* item = lstPanels->item(i);
        out.push_back({item->data(kPanelNameRole).toString(), item->text(), item->icon(),
                       stateOf(item->checkState())});
    }
    return out;
}

void InputSrcForm::movePanel(int delta) {
    const int row = lstPanels->currentRow();
    const int to = row + delta;
    // The row is tested on its own because no selection is -1, and moving that down would give 0,
    // a valid target. With five rows, moving row 4 down gives 5 and is refused.
    if (row < 0 || to < 0 || to >= lstPanels->count())
        return;
    // takeItem hands the item over without deleting it. The target needs no correction for the
    // gap: moving B down in A, B, C leaves A, C, and inserting at 2 gives A, C, B.
    QListWidgetItem* item = lstPanels->takeItem(row);
    lstPanels->insertItem(to, item);
    lstPanels->setCurrentRow(to);
}

void InputSrcForm::restorePanelDefaults() {
    if (!askYesNo(resText("SResetQuery"), true, this))
        return;
    // This runs at once and does not wait for OK. The list is then read again, which replaces row
    // moves and check marks not yet applied.
    if (panels_.restoreDefaults)
        panels_.restoreDefaults();
    fillPanels();
}

bool showInputSrcForm(bool& useCustom, bool& useMatrixScene, InputRoot& mainTree,
                      const InputRoot& available, PanelListHooks panels, QWidget* parent,
                      const std::function<void()>& beforeApply) {
    // A copy is kept because panels is moved into the form, while apply is still needed after the
    // dialog closes.
    PanelListHooks hooks = panels;
    InputSrcForm form(mainTree, available, std::move(panels), parent);
    form.setFlags(useCustom, useMatrixScene);
    if (form.exec() != QDialog::Accepted)
        return false;
    useCustom = form.useCustom();
    useMatrixScene = form.useMatrixScene();
    // Runs while the main tree still has its old content, so the caller can let go of anything
    // that depends on it before applyTo replaces it.
    if (beforeApply)
        beforeApply();
    form.editor().applyTo(mainTree);
    if (hooks.apply)
        hooks.apply(form.panelEntries());
    return true;
}

}  // namespace vx
