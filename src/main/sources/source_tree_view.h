#pragma once
// A tree widget that shows a custom source tree: one item per source, in the tree's order,
// with the source's caption and images, the links between items and sources, and the flat
// list of the shown sources in display order (what the search and the filter walk). Shared
// by the main window's custom source panel and the source list editor.

#include "main/sources/ring_search.h"

#include <qnamespace.h>
#include <QHash>
#include <QString>
#include <vector>

class QTreeWidget;
class QTreeWidgetItem;

namespace vx {

class InputGroup;
class InputImageList;
class InputRoot;
class InputSrc;

// Item data roles of the source trees.
namespace source_role {
inline constexpr int kSource = Qt::UserRole + 1;         // the InputSrc*, as quintptr
inline constexpr int kImage = Qt::UserRole + 2;          // image number
inline constexpr int kSelectedImage = Qt::UserRole + 3;  // selected image number
inline constexpr int kStateImage = Qt::UserRole + 4;     // state image number (0 none)
}  // namespace source_role

// The source an item carries; null for none.
InputSrc* sourceOfItem(const QTreeWidgetItem* item);
// Sets an item's images (numbers and icon).
void setItemImages(QTreeWidgetItem& item, int image, int selectedImage,
                   const InputImageList* images);

class SourceTreeView {
public:
    // `images` may be null (items then show no icons).
    SourceTreeView(QTreeWidget& view, const InputImageList* images);

    QTreeWidget& view() const { return view_; }
    const std::vector<InputSrc*>& flatList() const;
    QTreeWidgetItem* itemOf(const InputSrc* source) const { return items_.value(source); }
    // The source of the selected item; null when none.
    InputSrc* selectedSource() const;

    // Clears the view and the flat list and adds every top-level child of `root` that
    // `exclusion` does not contain, recursively; children that `exclusion` contains are
    // removed from their groups first (the editor shows what is left to add). A group's item
    // is expanded as the group says; the first item becomes the top item.
    void fill(InputRoot& root, const InputGroup* exclusion = nullptr);
    // Shows a node just added to the shown tree (an empty group or a leaf, already in its
    // group at its place) without building the other items again; its item, or null when its
    // group is not shown.
    QTreeWidgetItem* insertNode(InputSrc& source);
    // Empties the view, the links and the flat list (before the tree is freed).
    void clear();
    // Every shown source takes its caption and image again; groups keep their image when
    // selected, leaves show image 0.
    void refresh();
    // Selects and shows the next leaf of the flat list whose caption contains `text`
    // (letter case ignored). Nothing for an empty text or list; false when none matched.
    bool findNext(const QString& text, RingSearchMode mode);

private:
    void addNode(QTreeWidgetItem* parentItem, InputSrc& source, const InputGroup* exclusion);
    void applyLook(QTreeWidgetItem& item, const InputSrc& source) const;

    QTreeWidget& view_;
    const InputImageList* images_;
    // Built again from the view on first use after an insertion.
    mutable std::vector<InputSrc*> flat_;
    mutable bool flatStale_ = false;
    QHash<const InputSrc*, QTreeWidgetItem*> items_;
};

// Fills `filterView` with one top-level item per leaf of `main`'s flat list whose caption
// contains `text` (letter case ignored): its text, images and state image copied from the
// leaf's item in the main view, the leaf as its data. Shows the filter view.
void filterSourceTree(QTreeWidget& filterView, const QString& text, const SourceTreeView& main,
                      const InputImageList* images);

}  // namespace vx
