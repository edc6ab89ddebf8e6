/*
 * Gathers new clients and refresh requests until a zero-interval timer fires, then hands them over
 * in one call. add and requestRefresh start the timer only when it is idle, and flush can also be
 * called directly.
 */
#include "main/capture/client_leaf_batch.h"

#include <algorithm>
#include <utility>

namespace vx {

ClientLeafBatch::ClientLeafBatch(
    std::function<void(const std::vector<PendingClientLeaf>&)> addLeaves,
    std::function<void()> refresh, QObject* parent)
    : QObject(parent), addLeaves_(std::move(addLeaves)), refresh_(std::move(refresh)) {
    timer_.setSingleShot(true);
    timer_.setInterval(0);
    connect(&timer_, &QTimer::timeout, this, &ClientLeafBatch::flush);
}

void ClientLeafBatch::add(const QString& id, VNCType type) {
    leaves_.push_back({id, type});
    if (!timer_.isActive())
        timer_.start();
}

void ClientLeafBatch::requestRefresh() {
    refreshWanted_ = true;
    if (!timer_.isActive())
        timer_.start();
}

void ClientLeafBatch::forget(const QString& id) {
    // The timer keeps running, so flush may find no leaves; it then calls refresh_ if that was
    // wanted, or nothing.
    std::erase_if(leaves_, [&id](const PendingClientLeaf& l) {
        return l.id.compare(id, Qt::CaseInsensitive) == 0;
    });
}

void ClientLeafBatch::flush() {
    timer_.stop();
    // Both are emptied before the callbacks run, so whatever a callback adds starts a new batch.
    const std::vector<PendingClientLeaf> leaves = std::exchange(leaves_, {});
    const bool refresh = std::exchange(refreshWanted_, false);
    // Adding the leaves rebuilds the view, captions included.
    if (!leaves.empty()) {
        if (addLeaves_)
            addLeaves_(leaves);
    } else if (refresh && refresh_) {
        refresh_();
    }
}

}  // namespace vx
