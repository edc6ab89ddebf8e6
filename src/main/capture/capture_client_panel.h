#pragma once
// The "网络抓屏输入" group of the navigation bar: one node per screen-capture client, in list
// order, with its display name and image 17 while online, 18 while offline. Nodes are
// dragged onto the wall as screen-capture sources; a double-click asks to show the client in
// the selected wall window. A client that an input of the controller shows is drawn in red.

#include <QWidget>
#include <functional>
#include <optional>

class QTreeWidgetItem;

namespace vx {

class CaptureClients;
class SourceTreeWidget;
struct DropSourceInfo;

inline constexpr int kClientOnlineImage = 17;
inline constexpr int kClientOfflineImage = 18;

class CaptureClientPanel : public QWidget {
    Q_OBJECT
public:
    CaptureClientPanel(CaptureClients& clients, QWidget* parent = nullptr);

    SourceTreeWidget* tvVNC = nullptr;

    // Whether an input of the controller shows the client with that id (unset: none).
    std::function<bool(const QString& id)> clientInUse;
    // Whether the controller link is busy (drags wait for it); unset: idle.
    std::function<bool()> linkBusy;

    // One node per client again, the selected client kept selected.
    void rebuild();
    // The node at a position (-1: every node) takes the client's name and image.
    void updateNodes(int position);
    // The selected client's position, -1 for none.
    int selectedPosition() const;
    void selectPosition(int position);

    // What a drag from the list carries: an online client as a screen-capture source.
    std::optional<DropSourceInfo> describeDrag(const QObject* source) const;

Q_SIGNALS:
    // Double-click on a client node.
    void activated(int position);
    void contextMenuRequested(QPoint globalPos);

private:
    void applyLook(QTreeWidgetItem& item, int position) const;

    CaptureClients& clients_;
};

}  // namespace vx
