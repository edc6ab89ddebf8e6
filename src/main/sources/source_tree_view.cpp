/*
 * Mirrors a source tree into a tree widget and keeps three things in step: the items, a hash from
 * source to item, and a flat list in display order. fill builds all of them, insertNode adds one
 * item and marks the flat list stale, and flatList rebuilds it on demand. Searching and filtering
 * walk that flat list and use the hash to get back to items. Items and lists hold raw source
 * pointers without owning them, so clear has to run before the sources are freed.
 */
#include "main/sources/source_tree_view.h"

#include "main/sources/input_images.h"
#include "main/sources/input_src_tree.h"

#include <QSignalBlocker>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

namespace vx {

InputSrc* sourceOfItem(const QTreeWidgetItem* item) {
    if (!item)
        return nullptr;
    // An item without this role yields 0 and therefore a null source.
    return reinterpret_cast<InputSrc*>(item->data(0, source_role::kSource).value<quintptr>());
}

void setItemImages(QTreeWidgetItem& item, int image, int selectedImage,
                   const InputImageList* images) {
    // The numbers are stored even without an image list, because filterSourceTree copies them from
    // the roles.
    item.setData(0, source_role::kImage, image);
    item.setData(0, source_role::kSelectedImage, selectedImage);
    if (images)
        item.setIcon(0, images->icon(image, selectedImage));
}

SourceTreeView::SourceTreeView(QTreeWidget& view, const InputImageList* images)
    : view_(view), images_(images) {}

InputSrc* SourceTreeView::selectedSource() const {
    return sourceOfItem(view_.currentItem());
}

void SourceTreeView::clear() {
    view_.clear();
    flat_.clear();
    flatStale_ = false;
    items_.clear();
}

// Updates are off during the rebuild so that the view repaints once at the end. Top-level sources
// in the exclusion are merely skipped, while nested ones are taken out of their groups by addNode,
// which changes the source tree itself.
void SourceTreeView::fill(InputRoot& root, const InputGroup* exclusion) {
    view_.setUpdatesEnabled(false);
    clear();
    for (int i = 0; i < root.count(); ++i) {
        InputSrc& child = *root.item(i);
        if (exclusion && exclusion->contains(child))
            continue;
        addNode(nullptr, child, exclusion);
    }
    if (QTreeWidgetItem* top = view_.topLevelItem(0))
        view_.scrollToItem(top, QAbstractItemView::PositionAtTop);
    view_.setUpdatesEnabled(true);
}

QTreeWidgetItem* SourceTreeView::insertNode(InputSrc& source) {
    InputGroup* group = source.parent();
    // A source already shown gets its existing item back, so a repeated call adds no duplicate.
    if (!group || items_.contains(&source))
        return items_.value(&source);
    // A group without a parent is the root, which has no item of its own; its children become
    // top-level items.
    QTreeWidgetItem* parentItem = group->parent() ? items_.value(group) : nullptr;
    if (group->parent() && !parentItem)
        return nullptr;
    auto* item = new QTreeWidgetItem;
    item->setData(0, source_role::kSource, quintptr(&source));
    const int image = source.getImageIndex();
    item->setText(0, source.getCaption());
    setItemImages(*item, image, image, images_);
    // Its place among the shown siblings: after the shown sibling before it.
    int at = 0;
    // Siblings may be missing from the view, so the source index cannot serve as the row. For a
    // source at index 3 whose sibling 2 is not shown and sibling 1 sits in row 1, the new row is
    // 2; with no shown sibling before it, it is 0.
    for (int i = source.index() - 1; i >= 0; --i) {
        if (QTreeWidgetItem* before = items_.value(group->item(i))) {
            at = (parentItem ? parentItem->indexOfChild(before)
                             : view_.indexOfTopLevelItem(before)) + 1;
            break;
        }
    }
    if (parentItem) {
        parentItem->insertChild(at, item);
        parentItem->setExpanded(group->expanded);
    } else {
        view_.insertTopLevelItem(at, item);
    }
    items_.insert(&source, item);
    // The new item may belong in the middle of the flat list, so the list is rebuilt later instead
    // of being appended to.
    flatStale_ = true;
    return item;
}

// Returns the member itself, so the contents seen through the reference change with the next
// clear, fill or rebuild.
const std::vector<InputSrc*>& SourceTreeView::flatList() const {
    if (flatStale_) {
        flat_.clear();
        // The iterator visits a parent before its children, the same order in which addNode fills
        // the list.
        for (QTreeWidgetItemIterator it(&view_); *it; ++it) {
            if (InputSrc* s = sourceOfItem(*it))
                flat_.push_back(s);
        }
        flatStale_ = false;
    }
    return flat_;
}

void SourceTreeView::addNode(QTreeWidgetItem* parentItem, InputSrc& source,
                             const InputGroup* exclusion) {
    auto* item = parentItem ? new QTreeWidgetItem(parentItem) : new QTreeWidgetItem(&view_);
    item->setData(0, source_role::kSource, quintptr(&source));
    const int image = source.getImageIndex();
    item->setText(0, source.getCaption());
    setItemImages(*item, image, image, images_);
    items_.insert(&source, item);
    flat_.push_back(&source);
    if (!source.isGroup())
        return;
    auto& group = static_cast<InputGroup&>(source);
    if (exclusion) {
        // Runs before any child item is made, so no item points at a removed source. Counting down
        // keeps the indices still to be visited unchanged by a removal.
        for (int i = group.count() - 1; i >= 0; --i) {
            if (exclusion->contains(*group.item(i)))
                group.deleteAt(i);
        }
    }
    for (int i = 0; i < group.count(); ++i)
        addNode(item, *group.item(i), exclusion);
    item->setExpanded(group.expanded);
}

void SourceTreeView::applyLook(QTreeWidgetItem& item, const InputSrc& source) const {
    item.setText(0, source.getCaption());
    const int image = source.getImageIndex();
    setItemImages(item, image, source.isGroup() ? image : 0, images_);
}

void SourceTreeView::refresh() {
    view_.setUpdatesEnabled(false);
    for (const InputSrc* source : flatList()) {
        if (QTreeWidgetItem* item = items_.value(source))
            applyLook(*item, *source);
    }
    view_.setUpdatesEnabled(true);
}

bool SourceTreeView::findNext(const QString& text, RingSearchMode mode) {
    const std::vector<InputSrc*>& flat = flatList();
    if (text.isEmpty() || flat.empty())
        return false;
    int current = 0;
    if (const InputSrc* selected = selectedSource()) {
        for (size_t i = 0; i < flat.size(); ++i) {
            if (flat[i] == selected) {
                current = int(i);
                break;
            }
        }
    }
    // Groups hold a position in the ring but never match. With a group, leaf a and leaf b listed
    // and b selected, Next wraps to the group, passes over it and tests a.
    const int found = findInRing(int(flat.size()), current, mode, [&](int i) {
        const InputSrc* s = flat[size_t(i)];
        return !s->isGroup() && containsIgnoringCase(s->getCaption(), text);
    });
    if (found < 0)
        return false;
    QTreeWidgetItem* item = items_.value(flat[size_t(found)]);
    if (!item)
        return false;
    // The hit becomes the current item, which is where the next call starts from, so repeated Next
    // calls step through the matches.
    view_.setCurrentItem(item);
    view_.scrollToItem(item);
    view_.viewport()->update();
    return true;
}

void filterSourceTree(QTreeWidget& filterView, const QString& text, const SourceTreeView& main,
                      const InputImageList* images) {
    filterView.setUpdatesEnabled(false);
    filterView.clear();
    filterView.setVisible(true);
    for (InputSrc* source : main.flatList()) {
        if (source->isGroup() || !containsIgnoringCase(source->getCaption(), text))
            continue;
        const QTreeWidgetItem* from = main.itemOf(source);
        auto* item = new QTreeWidgetItem(&filterView);
        // The copy carries the same source pointer, so this view must also be emptied before the
        // tree is freed; clearing the main view does not do that.
        item->setData(0, source_role::kSource, quintptr(source));
        if (from) {
            item->setText(0, from->text(0));
            setItemImages(*item, from->data(0, source_role::kImage).toInt(),
                          from->data(0, source_role::kSelectedImage).toInt(), images);
            item->setData(0, source_role::kStateImage, from->data(0, source_role::kStateImage));
        } else {
            item->setText(0, source->getCaption());
        }
    }
    filterView.setUpdatesEnabled(true);
}

}  // namespace vx
