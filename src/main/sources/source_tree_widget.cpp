/*
 * Sets up a single-column tree for dragging out only and replaces Qt's own drag with one whose
 * name the owner supplies at the moment it starts.
 */
#include "main/sources/source_tree_widget.h"

#include "wall/drop_source.h"

#include <QDrag>
#include <QHeaderView>

namespace vx {

SourceTreeWidget::SourceTreeWidget(QWidget* parent) : QTreeWidget(parent) {
    setHeaderHidden(true);
    setColumnCount(1);
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragOnly);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setContextMenuPolicy(Qt::CustomContextMenu);
    // Leaves a double-click free for the owner's activation.
    setExpandsOnDoubleClick(false);
}

void SourceTreeWidget::startDrag(Qt::DropActions) {
    if (!dragName)
        return;
    const std::optional<QString> name = dragName();
    if (!name)
        return;
    auto* drag = new QDrag(this);
    drag->setMimeData(newWallSourceMimeData(*name));
    if (QTreeWidgetItem* item = currentItem())
        drag->setPixmap(item->icon(0).pixmap(16, 16));
    // Only copying is offered, so a drop never asks for the source item to be removed.
    drag->exec(Qt::CopyAction);
}

}  // namespace vx
