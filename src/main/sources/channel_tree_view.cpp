/*
 * Keeps a tree of channel entries and their crops in step with the channel list. Each item carries
 * the raw pointer of its entry or crop in a data role, and two hashes lead back from the pointer
 * to the item. rebuild fills both the tree and the hashes; updates, colouring and selection then
 * work through the hashes, and the search walks the list's ring and accepts elements that have an
 * item. The free functions make and refresh copies whose items carry the same pointers, so
 * channelSelectionOf reads them as well.
 */
#include "main/sources/channel_tree_view.h"

#include "main/channels/channel_list.h"
#include "main/channels/channel_tree_rules.h"
#include "main/sources/input_images.h"
#include "main/sources/source_tree_view.h"

#include <QBrush>
#include <QTreeWidget>

namespace vx {
namespace {

// An item without this role yields an invalid QVariant, which converts to 0 and so to a null
// pointer. Crop items therefore have no entry here, and entry items no crop.
ChannelData* entryOfItem(const QTreeWidgetItem* item) {
    return reinterpret_cast<ChannelData*>(item->data(0, channel_role::kEntry).value<quintptr>());
}

SubWinData* cropOfItem(const QTreeWidgetItem* item) {
    return reinterpret_cast<SubWinData*>(item->data(0, channel_role::kCrop).value<quintptr>());
}

void makeCropItem(QTreeWidgetItem& item, SubWinData& crop, const InputImageList* images) {
    item.setText(0, crop.caption);
    item.setData(0, channel_role::kCrop, quintptr(&crop));
    item.setData(0, source_role::kStateImage, kCropNodeStateImage);
    setItemImages(item, kCropNodeImage, kCropNodeSelectedImage, images);
}

}  // namespace

ChannelSelection channelSelectionOf(const QTreeWidgetItem* item) {
    if (!item)
        return {};
    // The crop is tested first because a crop item holds no entry pointer of its own; the channel
    // comes from the crop's owner.
    if (SubWinData* crop = cropOfItem(item))
        return {crop->owner, crop};
    return {entryOfItem(item), nullptr};
}

// Entry A with crops a1 and a2, followed by entry B, gives A, a1, a2, B. Entries without a tree
// item are included too, so callers have to check for an item themselves.
std::vector<ChannelRingItem> channelRing(const ChannelList& list) {
    std::vector<ChannelRingItem> ring;
    for (const auto& e : list.channels()) {
        ring.push_back({e.get(), nullptr});
        for (const auto& crop : e->subWins)
            ring.push_back({e.get(), crop.get()});
    }
    return ring;
}

ChannelTreeView::ChannelTreeView(QTreeWidget& tree, const InputImageList* images)
    : tree_(tree), images_(images) {}

ChannelSelection ChannelTreeView::selection() const {
    return channelSelectionOf(tree_.currentItem());
}

// The hashes point to items that the tree has just deleted, so they must be emptied along with it.
void ChannelTreeView::clear() {
    tree_.clear();
    entries_.clear();
    crops_.clear();
}

void ChannelTreeView::rebuild(const ChannelList& list, int statusMode) {
    // Painting is held back until the whole tree is filled.
    tree_.setUpdatesEnabled(false);
    clear();
    for (const auto& e : list.channels()) {
        // An entry left out here is missing from entries_, so later updates and searches pass over
        // it.
        if (!e->hasNode())
            continue;
        auto* item = new QTreeWidgetItem(&tree_);
        item->setData(0, channel_role::kEntry, quintptr(e.get()));
        item->setData(0, source_role::kStateImage, e->stateImage);
        // Must come before the two calls below: both find the item through entries_ and return
        // without doing anything when it is missing.
        entries_.insert(e.get(), item);
        addSubWinNodes(*e);
        updateChannelNode(*e, statusMode);
    }
    tree_.setUpdatesEnabled(true);
}

void ChannelTreeView::addSubWinNodes(const ChannelData& entry) {
    QTreeWidgetItem* parent = entries_.value(&entry);
    if (!parent)
        return;
    for (const auto& crop : entry.subWins) {
        // Crops that already have an item are skipped, so a repeated call adds just the new ones.
        if (crops_.contains(crop.get()))
            continue;
        auto* item = new QTreeWidgetItem(parent);
        makeCropItem(*item, *crop, images_);
        crops_.insert(crop.get(), item);
    }
}

void ChannelTreeView::updateChannelNode(const ChannelData& entry, int statusMode) {
    QTreeWidgetItem* item = entries_.value(&entry);
    if (!item)
        return;
    item->setText(0, entry.getDisplayName());
    const NodeImages images = channelNodeImages(entry, statusMode, InputImageList::kDesignedCount);
    setItemImages(*item, images.image, images.selectedImage, images_);
    for (const auto& crop : entry.subWins) {
        if (QTreeWidgetItem* c = crops_.value(crop.get()))
            c->setText(0, crop->caption);
    }
}

void ChannelTreeView::updateAllChannelNodes(const ChannelList& list, int statusMode) {
    tree_.setUpdatesEnabled(false);
    for (const auto& e : list.channels())
        updateChannelNode(*e, statusMode);
    tree_.setUpdatesEnabled(true);
}

void ChannelTreeView::highlightUsed(const std::function<bool(const ChannelData&)>& inUse) {
    for (auto it = entries_.cbegin(); it != entries_.cend(); ++it) {
        // Without a callback every entry goes back to the default colour; an empty brush removes
        // the red of an earlier call. Crop items are not coloured.
        const bool used = inUse && inUse(*it.key());
        it.value()->setForeground(0, used ? QBrush(Qt::red) : QBrush());
    }
}

bool ChannelTreeView::findNext(const ChannelList& list, const QString& text, RingSearchMode mode) {
    const std::vector<ChannelRingItem> ring = channelRing(list);
    if (text.isEmpty() || ring.empty())
        return false;
    const ChannelSelection sel = selection();
    // With no selection, or one that is not in the ring, the search starts from index 0.
    int current = 0;
    for (size_t i = 0; i < ring.size(); ++i) {
        if (sel.entry && ring[i].entry == sel.entry && ring[i].crop == sel.crop) {
            current = int(i);
            break;
        }
    }
    // An element matches only if it has a tree item, so the item looked up after a hit is not
    // null.
    const int found = findInRing(int(ring.size()), current, mode, [&](int i) {
        const ChannelRingItem& r = ring[size_t(i)];
        if (r.crop)
            return crops_.contains(r.crop) && containsIgnoringCase(r.crop->caption, text);
        return entries_.contains(r.entry) && containsIgnoringCase(r.entry->getDisplayName(), text);
    });
    if (found < 0)
        return false;
    const ChannelRingItem& r = ring[size_t(found)];
    QTreeWidgetItem* item = r.crop ? crops_.value(r.crop) : entries_.value(r.entry);
    tree_.setCurrentItem(item);
    tree_.scrollToItem(item);
    tree_.viewport()->update();
    return true;
}

// A null entry is not in the hash either and gives false.
bool ChannelTreeView::selectEntry(const ChannelData* entry) {
    QTreeWidgetItem* item = entries_.value(entry);
    if (!item)
        return false;
    tree_.setCurrentItem(item);
    tree_.scrollToItem(item);
    return true;
}

void filterChannelTree(QTreeWidget& filterTree, const QString& text, const ChannelList& list,
                       const ChannelTreeView& main, const InputImageList* images) {
    filterTree.setUpdatesEnabled(false);
    filterTree.clear();
    filterTree.setVisible(true);
    for (const ChannelRingItem& r : channelRing(list)) {
        // Items of the main tree decide what can be listed; an entry or crop without one is
        // skipped even if its name matches.
        const QTreeWidgetItem* from = r.crop ? main.itemOf(r.crop) : main.itemOf(r.entry);
        if (!from)
            continue;
        const QString name = r.crop ? r.crop->caption : r.entry->getDisplayName();
        if (!containsIgnoringCase(name, text))
            continue;
        // Crops become top-level items as well, so a matching crop is listed even when its
        // channel's name does not match.
        auto* item = new QTreeWidgetItem(&filterTree);
        item->setText(0, name);
        if (r.crop)
            item->setData(0, channel_role::kCrop, quintptr(r.crop));
        else
            item->setData(0, channel_role::kEntry, quintptr(r.entry));
        item->setData(0, source_role::kStateImage, from->data(0, source_role::kStateImage));
        setItemImages(*item, from->data(0, source_role::kImage).toInt(),
                      from->data(0, source_role::kSelectedImage).toInt(), images);
    }
    filterTree.setUpdatesEnabled(true);
}

void copyChannelTree(const QTreeWidget& source, QTreeWidget& target) {
    target.setUpdatesEnabled(false);
    target.clear();
    QList<QTreeWidgetItem*> items;
    // clone copies the children and the data roles too, so the copy designates the same entries
    // and crops as the source.
    for (int i = 0; i < source.topLevelItemCount(); ++i)
        items.append(source.topLevelItem(i)->clone());
    target.addTopLevelItems(items);
    // Expansion is a state of the view rather than of the items, so it is set after they have been
    // added.
    target.expandAll();
    target.setUpdatesEnabled(true);
}

void copyChannelImages(QTreeWidget& filterTree, const ChannelTreeView& main,
                       const InputImageList* images) {
    // The filtered copy is flat, so the top level covers all its items. Crop items are passed over
    // and keep the images they were given when the filter was applied.
    for (int i = 0; i < filterTree.topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = filterTree.topLevelItem(i);
        const ChannelSelection sel = channelSelectionOf(item);
        if (sel.crop || !sel.entry)
            continue;
        if (const QTreeWidgetItem* from = main.itemOf(sel.entry)) {
            setItemImages(*item, from->data(0, source_role::kImage).toInt(),
                          from->data(0, source_role::kSelectedImage).toInt(), images);
        }
    }
}

}  // namespace vx
