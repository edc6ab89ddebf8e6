#pragma once
// The controller-input tree: one top-level item per listed channel entry with its crops as
// children, the node images of the channel rules (signal type, link, signal-presence dot),
// the red text of inputs shown on the wall, the ring search over channels and crops, and
// the flat filtered copy shown while a filter is applied.

#include "main/sources/ring_search.h"

#include <qnamespace.h>
#include <QHash>
#include <QString>
#include <functional>
#include <vector>

class QTreeWidget;
class QTreeWidgetItem;

namespace vx {

class ChannelData;
class ChannelList;
class InputImageList;
struct SubWinData;

namespace channel_role {
inline constexpr int kEntry = Qt::UserRole + 11;  // the ChannelData*, as quintptr
inline constexpr int kCrop = Qt::UserRole + 12;   // the SubWinData*, as quintptr
}  // namespace channel_role

// What an item of the controller-input trees (or of its filtered copy) designates.
struct ChannelSelection {
    ChannelData* entry = nullptr;  // the channel (a crop's owner for a crop)
    SubWinData* crop = nullptr;
    bool isEmpty() const { return !entry; }
};
ChannelSelection channelSelectionOf(const QTreeWidgetItem* item);

// One element of the ring the search walks: every entry, each followed by its crops.
struct ChannelRingItem {
    ChannelData* entry = nullptr;
    SubWinData* crop = nullptr;  // null for the entry itself
};
std::vector<ChannelRingItem> channelRing(const ChannelList& list);

class ChannelTreeView {
public:
    // `images` may be null (items then show no icons).
    ChannelTreeView(QTreeWidget& tree, const InputImageList* images);

    QTreeWidget& view() const { return tree_; }
    QTreeWidgetItem* itemOf(const ChannelData* entry) const { return entries_.value(entry); }
    QTreeWidgetItem* itemOf(const SubWinData* crop) const { return crops_.value(crop); }
    ChannelSelection selection() const;

    // Empties the tree and its links (before the channel list is rebuilt).
    void clear();
    // One item per listed entry in list order with its crop items; then every node's look.
    void rebuild(const ChannelList& list, int statusMode);
    // Adds the crop items of an entry that has an item (crops added later).
    void addSubWinNodes(const ChannelData& entry);
    // The entry's text, images, signal-presence dot and its crops' texts.
    void updateChannelNode(const ChannelData& entry, int statusMode);
    void updateAllChannelNodes(const ChannelList& list, int statusMode);

    // The red text of entries that the wall shows: `inUse` answers for a channel and
    // sub-channel.
    void highlightUsed(const std::function<bool(const ChannelData&)>& inUse);

    // Selects and shows the next entry or crop of the ring whose name contains `text`.
    bool findNext(const ChannelList& list, const QString& text, RingSearchMode mode);
    // Selects the item of an entry; false when it has none.
    bool selectEntry(const ChannelData* entry);

private:
    QTreeWidget& tree_;
    const InputImageList* images_;
    QHash<const ChannelData*, QTreeWidgetItem*> entries_;
    QHash<const SubWinData*, QTreeWidgetItem*> crops_;
};

// Fills the filtered copy: for every entry followed by its crops, an entry with an item
// whose display name (or a crop whose caption) contains `text` gets a top-level item with
// that text and the images of its item in `main`. Shows the filter tree.
void filterChannelTree(QTreeWidget& filterTree, const QString& text, const ChannelList& list,
                       const ChannelTreeView& main, const InputImageList* images);
// A copy of the whole controller-input tree (channels with their crops, texts, images and
// the items' data) in another tree view, every item expanded; the target's items go first.
void copyChannelTree(const QTreeWidget& source, QTreeWidget& target);

// The filtered copy's entry items take the images of their items in `main`.
void copyChannelImages(QTreeWidget& filterTree, const ChannelTreeView& main,
                       const InputImageList* images);

}  // namespace vx
