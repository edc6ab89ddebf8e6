/*
 * Shows a catalogue's decoder sources as a tree of groups, with search, renaming, a popup menu,
 * dragging and a red mark on sources in use. build() fills the tree in one go, while buildLater()
 * spreads a large catalogue over turns of the event loop, its progress kept in a Building. A
 * source's item stores an id and not a pointer: selectedSource() looks the source up in the
 * catalogue, and nodesOf_ leads from an id back to its items. The catalogue is borrowed, so
 * detach() has to run before it goes away.
 */
#include "codecs/panel/decoder_source_panel.h"

#include "codecs/sources/dec_source.h"

#include <QDrag>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QAbstractItemModel>
#include <QThreadPool>
#include <QTimer>
#include <QVBoxLayout>

namespace vx::codecs {

namespace {

// Set on source items only; it holds the source's idStr().
constexpr int kPanelIdRole = Qt::UserRole;
// Tells the kinds of item apart: kSourceImage or kGroupImage. Lookups test it before they trust
// the id or the position.
constexpr int kImageRole = Qt::UserRole + 1;

}  // namespace

// Returns a position in the list, or -1 when nothing matches. The two searches that step away from
// the focus leave out the focused source itself, so a sole match that is already focused gives -1.
int findDecSource(const DecSourceList& list, const QString& text, int focused, DecSearchMode mode) {
    const int n = list.count();
    if (text.isEmpty() || n == 0)
        return -1;
    auto matches = [&](int i) {
        return list.at(i)->dispName().contains(text, Qt::CaseInsensitive);
    };
    const int start = focused >= 0 && focused < n ? focused : 0;
    switch (mode) {
        case DecSearchMode::fromFirst:
            for (int i = 0; i < n; ++i) {
                if (matches(i))
                    return i;
            }
            return -1;
        case DecSearchMode::fromFocused:
            // Starts at the focused source itself, so typing further letters keeps the selection
            // while it still matches. The remainder wraps the search past the end of the list.
            for (int k = 0; k < n; ++k) {
                if (matches((start + k) % n))
                    return (start + k) % n;
            }
            return -1;
        case DecSearchMode::previous:
            for (int k = 1; k < n; ++k) {
                // The remainder of a negative number is negative in C++, so n is added and the
                // remainder taken again: start 1, k 3, n 5 gives -2, then 3.
                const int i = ((start - k) % n + n) % n;
                if (matches(i))
                    return i;
            }
            return -1;
        case DecSearchMode::next:
            for (int k = 1; k < n; ++k) {
                // With four sources and the last one focused, positions 0, 1 and 2 are tried in
                // that order.
                if (matches((start + k) % n))
                    return (start + k) % n;
            }
            return -1;
    }
    return -1;
}

DecSourceTreeWidget::DecSourceTreeWidget(QWidget* parent) : QTreeWidget(parent) {
    setObjectName(QStringLiteral("DecTreeList"));
    setHeaderHidden(true);
    setColumnCount(1);
    setHeaderLabels({QStringLiteral("显示名称")});
    setSortingEnabled(false);
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragOnly);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setContextMenuPolicy(Qt::CustomContextMenu);
    // The panel handles double clicks itself, so one on a group neither opens nor closes it.
    setExpandsOnDoubleClick(false);
}

// Replaces the drag Qt would build from the item's model data. The dragData hook supplies the
// contents, and an unset hook or a null result means no drag starts.
void DecSourceTreeWidget::startDrag(Qt::DropActions) {
    if (!dragData)
        return;
    QMimeData* data = dragData();
    if (!data)
        return;
    auto* drag = new QDrag(this);
    // The drag takes ownership of the data, and exec() returns only when the drag has ended.
    drag->setMimeData(data);
    drag->exec(Qt::CopyAction);
}

DecoderSourcePanel::DecoderSourcePanel(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("DecoderSourcePanel"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    edtDecSrcFilter = new QLineEdit(this);
    edtDecSrcFilter->setObjectName(QStringLiteral("edtDecSrcFilter"));
    // The panel sees the edit's keys first, which lets eventFilter take the arrows and Enter for
    // itself.
    edtDecSrcFilter->installEventFilter(this);
    DecTreeList = new DecSourceTreeWidget(this);
    // Every row is one line: a list of a hundred thousand is not measured row by row.
    DecTreeList->setUniformRowHeights(true);
    layout->addWidget(edtDecSrcFilter);
    layout->addWidget(DecTreeList);
    tmrDecFilterDelay = new QTimer(this);
    tmrDecFilterDelay->setObjectName(QStringLiteral("tmrDecFilterDelay"));
    tmrDecFilterDelay->setSingleShot(true);
    tmrDecFilterDelay->setInterval(kFilterDelayMs);

    // Each change starts the delay again; one search runs after the last key.
    connect(edtDecSrcFilter, &QLineEdit::textChanged, this, [this] { tmrDecFilterDelay->start(); });
    connect(tmrDecFilterDelay, &QTimer::timeout, this,
            [this] { search(edtDecSrcFilter->text(), DecSearchMode::fromFocused); });
    // A double click on a group emits nothing.
    connect(DecTreeList, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
        if (item && item->data(0, kImageRole).toInt() == kSourceImage)
            Q_EMIT activated();
    });
    pmDecSource = new QMenu(this);
    pmDecSource->setObjectName(QStringLiteral("pmDecSource"));
    actRename = pmDecSource->addAction(QStringLiteral("改名"));
    actRename->setObjectName(QStringLiteral("actRename"));
    btnDecSourceProp = pmDecSource->addAction(QStringLiteral("属性"));
    btnDecSourceProp->setObjectName(QStringLiteral("btnDecSourceProp"));
    pmDecSource->addSeparator();
    btnDecSourceCycle = pmDecSource->addAction(QStringLiteral("同步轮巡"));
    btnDecSourceCycle->setObjectName(QStringLiteral("btnDecSourceCycle"));
    btnActiveIPSynCycle = pmDecSource->addAction(QStringLiteral("开启轮巡"));
    btnActiveIPSynCycle->setObjectName(QStringLiteral("btnActiveIPSynCycle"));
    connect(actRename, &QAction::triggered, this, [this] { Q_EMIT renameRequested(); });
    // The panel's own tree needs a selected source. For the other list the panel cannot see the
    // selection and relies on the enabled state set by preparePopupForOtherList().
    connect(btnDecSourceProp, &QAction::triggered, this, [this] {
        if (popupForOtherList_ || selectedSource())
            Q_EMIT propertiesRequested();
    });
    connect(btnDecSourceCycle, &QAction::triggered, this, [this] { Q_EMIT synCycleRequested(); });
    connect(btnActiveIPSynCycle, &QAction::triggered, this,
            [this] { Q_EMIT ipSceneCycleRequested(); });
    // The signal goes out before updatePopup(), so a selection changed by its receiver is
    // reflected in the enabled actions. updatePopup() also takes the menu back from the other
    // list. The position arrives in viewport coordinates.
    connect(DecTreeList, &QWidget::customContextMenuRequested, this, [this](QPoint pos) {
        const QPoint at = DecTreeList->viewport()->mapToGlobal(pos);
        Q_EMIT contextMenuRequested(at);
        DecTreeList->setFocus(Qt::PopupFocusReason);
        updatePopup();
        pmDecSource->popup(at);
    });
    // Joins the tree's hook, which knows no source, to the panel's hook, which needs one; nullptr
    // cancels the drag.
    DecTreeList->dragData = [this]() -> QMimeData* {
        const DecSource* s = selectedSource();
        return s && dragData ? dragData(*s) : nullptr;
    };
}

// Returning true keeps a handled key from the edit; other keys go on to it as usual.
bool DecoderSourcePanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == edtDecSrcFilter && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const QString text = edtDecSrcFilter->text();
        switch (key->key()) {
            case Qt::Key_Down:
                search(text, DecSearchMode::next);
                return true;
            case Qt::Key_Up:
                search(text, DecSearchMode::previous);
                return true;
            case Qt::Key_Return:
            case Qt::Key_Enter:
                // Ctrl+Enter searches from the top of the list unless the text is blank; plain
                // Enter activates the focused source. Blanks around the text are still part of
                // what is searched.
                if (key->modifiers() & Qt::ControlModifier) {
                    if (!text.trimmed().isEmpty())
                        search(text, DecSearchMode::fromFirst);
                } else {
                    Q_EMIT activated();
                }
                return true;
            default:
                break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

namespace {

using SourceNodes = QHash<QString, QList<QTreeWidgetItem*>>;

// The item is made without a parent, so the caller must put it into a tree or a list that frees
// it. It is also entered under its id, where several items may stand when ids repeat.
QTreeWidgetItem* sourceItem(const DecSource& s, SourceNodes& nodes) {
    auto* item = new QTreeWidgetItem;
    const QString id = s.idStr();
    item->setText(0, s.storedName());
    item->setData(0, kPanelIdRole, id);
    item->setData(0, kImageRole, DecoderSourcePanel::kSourceImage);
    nodes[id].append(item);
    return item;
}

// Subgroups are added before sources, an order focusedGroup() depends on when it turns item
// positions into group positions.
void addGroup(QTreeWidgetItem* parent, const DecSourceNode& group, int depth, SourceNodes& nodes) {
    auto* node = new QTreeWidgetItem(parent);
    node->setText(0, group.name);
    node->setData(0, kImageRole, DecoderSourcePanel::kGroupImage);

    // Catalogue files are read from disk: a group tree nested absurdly deep stops here.
    if (depth < 64) {
        for (const auto& child : group.nodes)
            addGroup(node, *child, depth + 1, nodes);
    }
    // Runs at the depth limit too: a group at depth 64 still shows its own sources, only its
    // subgroups are left out.
    for (const DecSource* s : group.sources)
        node->addChild(sourceItem(*s, nodes));
}

}  // namespace

// A build over several turns: the group nodes made at once (apart from the list), then the
// source nodes a slice at a time from what the catalogue held when it started.
struct DecoderSourcePanel::Building {
    // A source node still to make: its group's node (none for a source of the root) and its
    // source, which stays while the list keeps the revision it had when the build started.
    struct Pending {
        QTreeWidgetItem* group;
        const DecSource* source;
    };
    // The nodes not yet in the list (with the nodes below them).
    ~Building() { qDeleteAll(top.begin() + std::min(placed, top.size()), top.end()); }
    // A group's node (made now) with the nodes of its groups, its sources left for later.
    void addGroup(QTreeWidgetItem* node, const DecSourceNode& group, int depth) {
        // Remembered so that the groups can be opened at the end, as an item can only be expanded
        // once it is in the tree.
        groups.append(node);
        node->setText(0, group.name);
        node->setData(0, kImageRole, DecoderSourcePanel::kGroupImage);
        // The same depth limit as in build(), so both ways give the same tree.
        if (depth < 64) {
            for (const auto& child : group.nodes)
                addGroup(new QTreeWidgetItem(node), *child, depth + 1);
        }
        for (const DecSource* s : group.sources)
            pending.push_back({node, s});
    }

    QList<QTreeWidgetItem*> top;  // made, not yet in the list from `placed` on
    QList<QTreeWidgetItem*> groups;
    std::vector<Pending> pending;
    // Index of the first pending source that has no item yet.
    std::size_t next = 0;
    // Set once nodesOf_ has been handed over to this build's items; dropBuild() goes by it.
    bool placing = false;
    // How many items of `top` the tree owns by now. The destructor deletes only those after them.
    qsizetype placed = 0;
    std::uint64_t revision = 0;
    // The id index of the new items is kept apart until placing starts, so nodesOf_ goes on
    // describing the tree that is still shown.
    SourceNodes nodes;
    std::function<void()> done;
};

// `done` is called before the return for a small catalogue and from a later turn otherwise. A
// build that is dropped midway does not call it.
void DecoderSourcePanel::buildLater(DecSourceMgr& catalogue, std::function<void()> done) {
    // A catalogue of a site's size is built at once.
    if (catalogue.activeList().count() <= kBuildAtOnce) {
        build(catalogue);
        if (done)
            done();
        return;
    }
    // Ends a build still under way, so that only one exists at a time.
    dropBuild();
    catalogue_ = &catalogue;
    building_ = std::make_unique<Building>();
    building_->done = std::move(done);
    // Taken before any source pointer is stored; buildStep() compares it before it follows one.
    building_->revision = catalogue.activeList().revision();
    building_->pending.reserve(std::size_t(catalogue.activeList().count()));
    const DecSourceNode& root = catalogue.activeRoot();
    for (const auto& group : root.nodes) {
        // Made without a parent, so the group and all below it stay out of the view until placed.
        building_->top.append(new QTreeWidgetItem);
        building_->addGroup(building_->top.back(), *group, 0);
    }
    // Root sources are queued last and join `top` behind the groups, the same order build() gives.
    for (const DecSource* s : root.sources)
        building_->pending.push_back({nullptr, s});
    nextBuildStep();
}

// Does one turn's work and queues the next: first it makes source items, then it removes the old
// rows, then it places the new ones, and at last it opens the groups and reports. What is left to
// do is read from the Building, so each turn picks up where the last one stopped.
void DecoderSourcePanel::buildStep() {
    Building& b = *building_;
    // The list was replaced meanwhile (whoever replaced it builds the panel again).
    if (!catalogue_ || catalogue_->activeList().revision() != b.revision) {
        dropBuild();
        return;
    }
    // Nodes are made in runs until the turn's time is used up.
    constexpr std::size_t kRun = 128;
    constexpr qint64 kTurnMs = 15;
    QElapsedTimer spent;
    spent.start();
    // The clock is read once per run, so a turn overshoots by one run at most. 300 sources are
    // made in runs of 128, 128 and 44.
    while (b.next < b.pending.size() && spent.elapsed() < kTurnMs) {
        const std::size_t end = std::min(b.pending.size(), b.next + kRun);
        for (; b.next < end; ++b.next) {
            const Building::Pending& p = b.pending[b.next];
            QTreeWidgetItem* item = sourceItem(*p.source, b.nodes);
            if (p.group)
                p.group->addChild(item);
            else
                b.top.append(item);
        }
    }
    if (b.next < b.pending.size()) {
        nextBuildStep();
        return;
    }
    // The nodes made take the place of those shown so far, both a slice a turn: the old ones
    // leave the list from its end (a list of a hundred thousand nodes takes a while to take
    // apart), then the new ones go in.
    constexpr int kRowsPerTurn = 4096;
    if (!b.placing) {
        // From here on nodesOf_ no longer names the old items, which may then be deleted slice by
        // slice.
        b.placing = true;
        // A hundred thousand entries take a while to free: not on this thread.
        QThreadPool::globalInstance()->start([old = std::exchange(nodesOf_, std::move(b.nodes))] {});
        // The new items carry no mark yet; an empty set makes the later refreshInUse() mark each
        // used source afresh.
        inUse_.clear();
    }
    QAbstractItemModel* rows = DecTreeList->model();
    // Until the first new item is placed, whatever rows exist are old ones. Without the test on
    // `placed` the next turn would remove the new rows again.
    if (const int shown = rows->rowCount(); b.placed == 0 && shown > 0) {
        const int count = std::min(kRowsPerTurn, shown);
        // 10000 old rows shrink to 5904, then 1808, then 0, with a turn for each slice.
        rows->removeRows(shown - count, count);
        nextBuildStep();
        return;
    }
    if (b.placed < b.top.size()) {
        const qsizetype count = std::min<qsizetype>(kRowsPerTurn, b.top.size() - b.placed);
        // The tree owns the items from here, so `placed` has to move on with them or the
        // destructor would delete them a second time.
        DecTreeList->invisibleRootItem()->addChildren(b.top.mid(b.placed, count));
        b.placed += count;
        if (b.placed < b.top.size()) {
            nextBuildStep();
            return;
        }
    }
    // Taken out of building_ before the callbacks, so `done` may start another build without
    // destroying the one being finished.
    const std::unique_ptr<Building> done = std::move(building_);
    // The groups open; the view lays out the rows when it paints them, not all of them now.
    for (QTreeWidgetItem* group : done->groups)
        group->setExpanded(true);
    refreshInUse();
    if (done->done)
        done->done();
}

// A zero timer lets waiting events be handled between two steps. The captured address is only
// compared and not followed, since the build may be gone by then. With `this` as the context, the
// timer does not fire after the panel is destroyed.
void DecoderSourcePanel::nextBuildStep() {
    QTimer::singleShot(0, this, [this, built = building_.get()] {
        if (building_.get() == built)
            buildStep();
    });
}

// Defined here because the unique_ptr needs Building to be a complete type when it is destroyed.
DecoderSourcePanel::~DecoderSourcePanel() = default;

// Deletes the items not yet placed and leaves the placed ones in the tree. In the placing phase
// nodesOf_ points at both, so it is emptied rather than left with deleted items.
void DecoderSourcePanel::dropBuild() {
    // Nodes it was placing are named by nodesOf_ and go with it.
    if (building_ && building_->placing) {
        nodesOf_.clear();
        inUse_.clear();
    }
    building_.reset();
}

// The id index is emptied before the items are deleted. Afterwards the null catalogue makes
// selection, search and renaming answer with nothing.
void DecoderSourcePanel::detach() {
    dropBuild();
    catalogue_ = nullptr;
    nodesOf_.clear();
    inUse_.clear();
    DecTreeList->clear();
}

void DecoderSourcePanel::build(DecSourceMgr& catalogue) {
    dropBuild();
    catalogue_ = &catalogue;
    // Painting is held back until the tree is filled and expanded.
    DecTreeList->setUpdatesEnabled(false);
    DecTreeList->clear();
    nodesOf_.clear();
    inUse_.clear();
    DecSourceNode& root = catalogue.activeRoot();
    auto* invisible = DecTreeList->invisibleRootItem();
    for (const auto& group : root.nodes)
        addGroup(invisible, *group, 0, nodesOf_);
    for (const DecSource* s : root.sources)
        invisible->addChild(sourceItem(*s, nodesOf_));
    DecTreeList->expandAll();
    DecTreeList->setUpdatesEnabled(true);
    refreshInUse();
}

// Gives nullptr for a group, for no selection and after detach(). The source is looked up by id
// each time, so no pointer held by an item can go stale.
DecSource* DecoderSourcePanel::selectedSource() const {
    const QTreeWidgetItem* item = DecTreeList->currentItem();
    if (!item || !catalogue_ || item->data(0, kImageRole).toInt() != kSourceImage)
        return nullptr;
    return catalogue_->activeList().findByIdStr(item->data(0, kPanelIdRole).toString());
}

// -1 when no source is focused, which findDecSource() treats as a start at position 0.
int DecoderSourcePanel::focusedPosition() const {
    const DecSource* s = selectedSource();
    return s && catalogue_ ? catalogue_->activeList().indexOf(s) : -1;
}

// Walks the tree from the top and selects the first item with the source's id. False when it has
// none, for instance while a later build has not placed it yet.
bool DecoderSourcePanel::focusSource(const DecSource* source) {
    if (!source)
        return false;
    for (QTreeWidgetItemIterator it(DecTreeList); *it; ++it) {
        QTreeWidgetItem* item = *it;
        if (item->data(0, kImageRole).toInt() == kSourceImage &&
            item->data(0, kPanelIdRole).toString() == source->idStr()) {
            DecTreeList->setCurrentItem(item);
            DecTreeList->scrollToItem(item, QAbstractItemView::PositionAtTop);
            return true;
        }
    }
    return false;
}

bool DecoderSourcePanel::search(const QString& text, DecSearchMode mode) {
    if (!catalogue_)
        return false;
    const DecSourceList& list = catalogue_->activeList();
    // The search runs over the list, not the tree, so its order is that of activeList(); the hit
    // is then located in the tree.
    const int found = findDecSource(list, text, focusedPosition(), mode);
    return found >= 0 && focusSource(list.at(found));
}

// Sets the menu up for the panel's own tree and undoes preparePopupForOtherList().
void DecoderSourcePanel::updatePopup() {
    popupForOtherList_ = false;
    btnDecSourceProp->setEnabled(selectedSource() != nullptr);
    actRename->setEnabled(canRenameFocusedNode());
}

void DecoderSourcePanel::preparePopupForOtherList(bool otherHasSelection) {
    popupForOtherList_ = true;
    btnDecSourceProp->setEnabled(otherHasSelection);
    actRename->setEnabled(true);
}

DecSourceNode* DecoderSourcePanel::focusedGroup() const {
    QTreeWidgetItem* item = DecTreeList->currentItem();
    if (!item || !catalogue_ || item->data(0, kImageRole).toInt() != kGroupImage)
        return nullptr;
    // Group nodes come before source nodes under their parent, in the order of its groups.
    QList<int> path;
    // Collects the position at each level, outermost first: the third subgroup of the second top
    // group gives {1, 2}. These are valid group positions because groups precede sources.
    for (QTreeWidgetItem* i = item; i; i = i->parent()) {
        const QTreeWidgetItem* up = i->parent() ? i->parent() : DecTreeList->invisibleRootItem();
        path.prepend(up->indexOfChild(i));
    }
    DecSourceNode* group = &catalogue_->activeRoot();
    for (int index : path) {
        // The catalogue may have changed since the tree was built, so a position may no longer
        // exist.
        if (index < 0 || index >= int(group->nodes.size()))
            return nullptr;
        group = group->nodes[std::size_t(index)].get();
    }
    return group;
}

// Names cannot be changed in server mode, nor without a focused source or group.
bool DecoderSourcePanel::canRenameFocusedNode() const {
    return catalogue_ && !catalogue_->serverMode && (selectedSource() || focusedGroup());
}

QString DecoderSourcePanel::focusedNodeName() const {
    if (const DecSource* s = selectedSource())
        return s->dispName();
    const DecSourceNode* g = focusedGroup();
    return g ? g->name : QString();
}

bool DecoderSourcePanel::renameFocusedNode(const QString& text) {
    if (!canRenameFocusedNode())
        return false;
    QTreeWidgetItem* item = DecTreeList->currentItem();
    if (DecSource* s = selectedSource()) {
        s->setDispName(text);
        // The row shows storedName(), as when it was made, rather than the text passed in.
        item->setText(0, s->storedName());
    } else {
        // Not null here: canRenameFocusedNode() found a source or a group, and it was not a
        // source.
        DecSourceNode* g = focusedGroup();
        g->name = text;
        item->setText(0, text);
    }
    return true;
}

// Touches only what changed since the last call: with A and B marked and B and C now in use, A is
// cleared, C is marked and B is left alone. An unset hook counts as nothing in use and clears the
// marks.
void DecoderSourcePanel::refreshInUse() {
    const QSet<QString> now = sourcesInUse ? sourcesInUse() : QSet<QString>();
    for (const QString& id : std::as_const(inUse_)) {
        if (!now.contains(id))
            markInUse(id, false);
    }
    for (const QString& id : now) {
        if (!inUse_.contains(id))
            markInUse(id, true);
    }
    inUse_ = now;
}

// Marks each item that shares the id; an unknown id has an empty list and does nothing. The
// default brush gives the text its normal colour back.
void DecoderSourcePanel::markInUse(const QString& id, bool used) {
    for (QTreeWidgetItem* item : nodesOf_.value(id))
        item->setForeground(0, used ? QBrush(Qt::red) : QBrush());
}

// Rewrites the texts in place, so the selection and the open groups survive. Group rows are
// skipped, and a row whose source is not found keeps its text.
void DecoderSourcePanel::refreshNames() {
    if (!catalogue_)
        return;
    const DecSourceList& list = catalogue_->activeList();
    for (QTreeWidgetItemIterator it(DecTreeList); *it; ++it) {
        QTreeWidgetItem* item = *it;
        if (item->data(0, kImageRole).toInt() != kSourceImage)
            continue;
        if (const DecSource* s = list.findByIdStr(item->data(0, kPanelIdRole).toString()))
            item->setText(0, s->storedName());
    }
}

}  // namespace vx::codecs
