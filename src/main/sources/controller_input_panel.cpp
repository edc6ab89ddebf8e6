/*
 * Joins the full input tree, its filtered copy and the filter box into one panel. Just one of the
 * two trees is meant to be seen at a time, and whether the copy is hidden decides which one
 * answers for the current selection. Rebuilds and updates go to the full tree first and are then
 * carried over to the copy, which takes its images from there. Activation, context menu and filter
 * changes leave the panel as signals, while a drag is described from the full tree's current item.
 */
#include "main/sources/controller_input_panel.h"

#include "main/channels/channel_list.h"
#include "main/sources/drop_source_rules.h"
#include "main/sources/input_images.h"
#include "main/sources/source_list_tab.h"
#include "main/sources/source_tree_widget.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QTabWidget>

namespace vx {

ControllerInputPanel::ControllerInputPanel(ChannelList& list, QWidget* parent)
    : QWidget(parent), list_(list) {
    setObjectName(QStringLiteral("pnlControllerInput"));
    const SourceListTab tab = buildSourceListTab(*this, {.tabs = "tcInput",
                                                         .page = "tsInputList",
                                                         .filter = "edtInputSrcFilter1",
                                                         .tree = "tvCin",
                                                         .copy = "tvCin2"});
    tcInput = tab.tabs;
    edtInputSrcFilter1 = tab.filter;
    tvCin = tab.tree;
    tvCin2 = tab.copy;
    tree_ = std::make_unique<ChannelTreeView>(*tvCin, &inputImages());

    connectSourceListTab(
        *this, tab,
        {.dragName = [this](const SourceTreeWidget* t) { return dragNameFor(t); },
         .activate = [this] { activateSelection(); },
         .contextMenu = [this](QWidget* t, QPoint pos) { Q_EMIT contextMenuRequested(t, pos); },
         .filterTextChanged = [this](const QString& text) { onFilterTextChanged(text); }});
}

ControllerInputPanel::~ControllerInputPanel() = default;

void ControllerInputPanel::rebuild() {
    // updateAllChannelNodes and highlightUsed walk the copy even while it is hidden, so items with
    // pointers from before the rebuild must not remain in it.
    tvCin2->clear();
    tree_->rebuild(list_, statusMode_);
    // Applies the filter again to the new tree; this also emits filterChanged.
    if (filterShown())
        filterChannelTree(edtInputSrcFilter1->text());
}

void ControllerInputPanel::updateAllChannelNodes() {
    tree_->updateAllChannelNodes(list_, statusMode_);
    copyChannelImages(*tvCin2, *tree_, &inputImages());
}

void ControllerInputPanel::highlightUsed(const std::function<bool(const ChannelData&)>& inUse) {
    tree_->highlightUsed(inUse);
    for (int i = 0; i < tvCin2->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = tvCin2->topLevelItem(i);
        const ChannelSelection sel = channelSelectionOf(item);
        // Crop items are ruled out first, since their selection names the owning channel and they
        // would turn red along with it.
        const bool used = !sel.crop && sel.entry && inUse && inUse(*sel.entry);
        item->setForeground(0, used ? QBrush(Qt::red) : QBrush());
    }
}

SourceTreeWidget* ControllerInputPanel::activeTree() const {
    return filterShown() ? tvCin2 : tvCin;
}

bool ControllerInputPanel::filterShown() const {
    // isHidden tells whether the copy itself was hidden. isVisible would also be false while a
    // parent or the tab page is not showing, and the filter would then seem to be off.
    return !tvCin2->isHidden();
}

ChannelSelection ControllerInputPanel::currentSelection() const {
    return channelSelectionOf(activeTree()->currentItem());
}

std::optional<SelectedChannelInfo> ControllerInputPanel::selectedChannelInfo() const {
    const ChannelSelection sel = currentSelection();
    // For a crop the entry is passed as null, so at most one of the two arguments is set. The vx::
    // prefix is needed because the method of the same name hides the free function.
    return vx::selectedChannelInfo(sel.crop ? nullptr : sel.entry, sel.crop);
}

void ControllerInputPanel::showFullTree() {
    tvCin2->hide();
    tvCin->show();
}

// Text of nothing but spaces counts as no filter and brings the full tree back. Otherwise the free
// function fills the copy and makes it visible, which turns filterShown true before the signal
// goes out.
void ControllerInputPanel::filterChannelTree(const QString& text) {
    if (text.trimmed().isEmpty()) {
        showFullTree();
    } else {
        tvCin->hide();
        vx::filterChannelTree(*tvCin2, text, list_, *tree_, &inputImages());
    }
    Q_EMIT filterChanged();
}

bool ControllerInputPanel::findNextChannelNode(const QString& text, RingSearchMode mode) {
    return tree_->findNext(list_, text, mode);
}

// Selects the entry in the full tree and, while a filter is shown, in the copy too. If the filter
// left the entry out, the copy keeps its selection.
void ControllerInputPanel::selectEntry(const ChannelData* entry) {
    tree_->selectEntry(entry);
    if (!filterShown())
        return;
    for (int i = 0; i < tvCin2->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = tvCin2->topLevelItem(i);
        const ChannelSelection sel = channelSelectionOf(item);
        if (!sel.crop && sel.entry == entry) {
            tvCin2->setCurrentItem(item);
            tvCin2->scrollToItem(item);
            return;
        }
    }
}

void ControllerInputPanel::mirrorFilterSelection() {
    if (!filterShown())
        return;
    const ChannelSelection sel = channelSelectionOf(tvCin2->currentItem());
    QTreeWidgetItem* item = sel.crop ? tree_->itemOf(sel.crop) : tree_->itemOf(sel.entry);
    // With nothing selected in the copy, the full tree keeps its current item.
    if (item)
        tvCin->setCurrentItem(item);
}

std::optional<QString> ControllerInputPanel::dragNameFor(const SourceTreeWidget* tree) const {
    const ChannelSelection sel = channelSelectionOf(tree->currentItem());
    // linkBusy is an optional callback; when it is not set, the link counts as free.
    const bool busy = linkBusy && linkBusy();
    if (!mayStartChannelDrag(sel.entry, sel.crop, busy))
        return std::nullopt;
    return tree->objectName();
}

std::optional<DropSourceInfo> ControllerInputPanel::describeDrag(const QObject* source) {
    if (source != tvCin && source != tvCin2)
        return std::nullopt;
    // Must run before the selection is read: the description below is taken from the full tree
    // even when the drag began in the copy.
    if (source == tvCin2)
        mirrorFilterSelection();
    const ChannelSelection sel = channelSelectionOf(tvCin->currentItem());
    return describeChannelItem(sel.crop ? nullptr : sel.entry, sel.crop);
}

void ControllerInputPanel::activateSelection() {
    const std::optional<SelectedChannelInfo> info = selectedChannelInfo();
    // An empty slot has no input behind it: no window is opened for it.
    if (!info || info->placeholder)
        return;
    Q_EMIT activated(*info);
}

bool ControllerInputPanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == edtInputSrcFilter1 && event->type() == QEvent::KeyPress)
        return onFilterKey(static_cast<QKeyEvent*>(event));
    return QWidget::eventFilter(watched, event);
}

bool ControllerInputPanel::onFilterKey(QKeyEvent* key) {
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    const QString text = edtInputSrcFilter1->text();
    // Tested before the tab check, so Ctrl+Enter applies the filter whichever tab is in front. The
    // keys below act on the first tab only.
    if (enter && (key->modifiers() & Qt::ControlModifier)) {
        filterChannelTree(text);
        return true;
    }
    // False passes the key on to the filter box as usual.
    if (tcInput->currentIndex() != 0)
        return false;
    switch (key->key()) {
        case Qt::Key_Down:
            findNextChannelNode(text, RingSearchMode::Next);
            return true;
        case Qt::Key_Up:
            findNextChannelNode(text, RingSearchMode::Previous);
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            activateSelection();
            return true;
        default:
            return false;
    }
}

// Typing does not filter by itself; the text is applied with Ctrl+Enter. Only emptying the box
// acts at once, and only while the copy is shown, so filterChanged is not emitted when there was
// no filter to remove.
void ControllerInputPanel::onFilterTextChanged(const QString& text) {
    if (text.trimmed().isEmpty() && filterShown()) {
        showFullTree();
        Q_EMIT filterChanged();
    }
}

}  // namespace vx
