#pragma once
// New screen-capture clients on their way into the custom source tree. Clients tick in
// bursts (a room of machines starting together); each new one would cost a save of the tree
// and a rebuild of its view. They are gathered instead and go in together at the next turn of
// the event loop: one save and one rebuild for the whole burst, whatever its size. Refreshes
// of the tree's captions asked for meanwhile are merged the same way.

#include "main/capture/vnc_client.h"

#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>
#include <vector>

namespace vx {

struct PendingClientLeaf {
    QString id;
    VNCType type = VNCType::vtVNC;
    bool operator==(const PendingClientLeaf&) const = default;
};

class ClientLeafBatch : public QObject {
    Q_OBJECT
public:
    // `addLeaves` takes the new clients in their order of arrival (never empty); `refresh`
    // redraws the tree's captions when only they changed.
    ClientLeafBatch(std::function<void(const std::vector<PendingClientLeaf>&)> addLeaves,
                    std::function<void()> refresh, QObject* parent = nullptr);

    void add(const QString& id, VNCType type);
    void requestRefresh();
    // A client that left the list before its leaf went in: its leaf never goes in.
    void forget(const QString& id);
    // What waits goes in now (before an edit of the tree that must see it).
    void flush();
    bool pending() const { return timer_.isActive(); }

private:
    std::function<void(const std::vector<PendingClientLeaf>&)> addLeaves_;
    std::function<void()> refresh_;
    std::vector<PendingClientLeaf> leaves_;
    bool refreshWanted_ = false;
    QTimer timer_;
};

}  // namespace vx
