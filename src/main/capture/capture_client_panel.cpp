/*
 * Shows the client list as a flat tree whose node index is the client's list position, so
 * positions pass between list, tree and signals unconverted. rebuild and updateNodes match the
 * number of nodes to the list, and applyLook draws a node from the client's present state.
 * Double-clicks and menu requests leave as signals, while a drag is described from the current
 * node.
 */
#include "main/capture/capture_client_panel.h"

#include "main/capture/capture_clients.h"
#include "main/sources/input_images.h"
#include "main/sources/source_tree_view.h"
#include "main/sources/source_tree_widget.h"
#include "wall/wall_owner.h"

#include <QVBoxLayout>

namespace vx {

CaptureClientPanel::CaptureClientPanel(CaptureClients& clients, QWidget* parent)
    : QWidget(parent), clients_(clients) {
    setObjectName(QStringLiteral("pnlVNC"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    tvVNC = new SourceTreeWidget(this);
    tvVNC->setObjectName(QStringLiteral("tvVNC"));
    layout->addWidget(tvVNC);
    // Gives a name only when the link is idle and describeDrag accepts the current node, so an
    // offline client yields nullopt just as a busy link does.
    tvVNC->dragName = [this]() -> std::optional<QString> {
        if (linkBusy && linkBusy())
            return std::nullopt;
        if (!describeDrag(tvVNC))
            return std::nullopt;
        return tvVNC->objectName();
    };
    connect(tvVNC, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item) {
        const int position = tvVNC->indexOfTopLevelItem(item);
        if (position >= 0)
            Q_EMIT activated(position);
    });
    connect(tvVNC, &QWidget::customContextMenuRequested, this, [this](QPoint pos) {
        // A tree reports this point in the coordinates of its viewport, so the viewport has to do
        // the mapping.
        Q_EMIT contextMenuRequested(tvVNC->viewport()->mapToGlobal(pos));
    });
}

void CaptureClientPanel::rebuild() {
    // The id is read before clear() destroys the nodes, and finds the client's new node
    // afterwards.
    const VNCClient* selected = clients_.clients().item(selectedPosition());
    const QString selectedId = selected ? selected->idStr : QString();
    tvVNC->clear();
    for (int i = 0; i < clients_.clients().count(); ++i) {
        auto* item = new QTreeWidgetItem(tvVNC);
        applyLook(*item, i);
    }
    if (!selectedId.isEmpty())
        selectPosition(clients_.clients().indexOfName(selectedId));
}

void CaptureClientPanel::updateNodes(int position) {
    // A client appended since the last build gets its node first.
    while (tvVNC->topLevelItemCount() < clients_.clients().count())
        new QTreeWidgetItem(tvVNC);
    // takeTopLevelItem only detaches a node, so it is deleted here. Surplus nodes go from the end
    // whichever client left, so the nodes behind a removed client show the right one only after a
    // redraw with position -1.
    while (tvVNC->topLevelItemCount() > clients_.clients().count())
        delete tvVNC->takeTopLevelItem(tvVNC->topLevelItemCount() - 1);
    for (int i = 0; i < tvVNC->topLevelItemCount(); ++i) {
        if (position < 0 || i == position)
            applyLook(*tvVNC->topLevelItem(i), i);
    }
}

void CaptureClientPanel::applyLook(QTreeWidgetItem& item, int position) const {
    const VNCClient* c = clients_.clients().item(position);
    if (!c)
        return;
    item.setText(0, c->displayName());
    const int image = c->online ? kClientOnlineImage : kClientOfflineImage;
    setItemImages(item, image, image, &inputImages());
    const bool used = clientInUse && clientInUse(c->idStr);
    // An empty brush gives the node its default colour back once the client is no longer in use.
    item.setForeground(0, used ? QBrush(Qt::red) : QBrush());
}

int CaptureClientPanel::selectedPosition() const {
    QTreeWidgetItem* item = tvVNC->currentItem();
    // An item can be current without being selected, so both are asked.
    return item && item->isSelected() ? tvVNC->indexOfTopLevelItem(item) : -1;
}

void CaptureClientPanel::selectPosition(int position) {
    QTreeWidgetItem* item = position >= 0 && position < tvVNC->topLevelItemCount()
                                ? tvVNC->topLevelItem(position)
                                : nullptr;
    if (!item)
        return;
    tvVNC->setCurrentItem(item);
    item->setSelected(true);
}

std::optional<DropSourceInfo> CaptureClientPanel::describeDrag(const QObject* source) const {
    if (source != tvVNC)
        return std::nullopt;
    // Without a current node the index is -1, for which item() returns null.
    const VNCClient* c = clients_.clients().item(tvVNC->indexOfTopLevelItem(tvVNC->currentItem()));
    if (!c || !c->online)
        return std::nullopt;
    DropSourceInfo info;
    info.srcType = DropSourceType::stVNC;
    info.type = SignalType::VNC;
    // Channels count from 1: the client at list position 2 is channel 3.
    info.channel = clients_.clients().indexOfName(c->idStr) + 1;
    info.subWinIdx = -1;
    info.caption = c->displayName();
    return info;
}

}  // namespace vx
