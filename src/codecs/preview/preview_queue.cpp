/*
 * Passes packets and pictures from the decode thread to the delivering thread in order of arrival
 * and reuses picture buffers. acquireFrame takes an item from the pool, the caller fills it
 * outside the lock, and pushFrame makes it ready. takeReady hands everything to
 * deliverPreviewBatch, which calls the handlers and returns each item through recycle. One mutex
 * guards both lists.
 */
#include "codecs/preview/preview_queue.h"

namespace vx::codecs {

void PreviewQueue::pushPacket(PreviewItem::Kind kind, QByteArray data) {
    PreviewItem item;
    item.kind = kind;
    item.data = std::move(data);
    std::lock_guard lock(mutex_);
    ready_.push_back(std::move(item));
}

std::optional<PreviewItem> PreviewQueue::acquireFrame(int width, int height, int frameNo) {
    if (width <= 0 || height <= 0)
        return std::nullopt;
    PreviewItem item;
    {
        std::lock_guard lock(mutex_);
        // Waiting packets count here too, but only pictures are refused; pushPacket has no limit.
        if (int(ready_.size()) > kMaxReady)
            return std::nullopt;
        if (!pool_.empty()) {
            item = std::move(pool_.front());
            pool_.pop_front();
        }
    }
    item.kind = PreviewItem::Frame;
    item.data.clear();
    item.frameNo = frameNo;
    // A pooled bitmap of the right size and format is reused with its old pixels, so the caller
    // must overwrite them all. A fresh item has a null image and is allocated here.
    if (item.bitmap.width() != width || item.bitmap.height() != height ||
        item.bitmap.format() != QImage::Format_BGR888)
        item.bitmap = QImage(width, height, QImage::Format_BGR888);
    if (item.bitmap.isNull())
        return std::nullopt;
    return item;
}

void PreviewQueue::pushFrame(PreviewItem item) {
    std::lock_guard lock(mutex_);
    ready_.push_back(std::move(item));
}

std::deque<PreviewItem> PreviewQueue::takeReady() {
    std::deque<PreviewItem> out;
    std::lock_guard lock(mutex_);
    // Swapping keeps the lock short and lets the handlers run without it.
    out.swap(ready_);
    return out;
}

void PreviewQueue::recycle(PreviewItem item) {
    // A picture still shared with a receiver would be written under its feet: only
    // pictures nobody else holds go back.
    if (item.kind != PreviewItem::Frame || !item.bitmap.isDetached())
        return;
    std::lock_guard lock(mutex_);
    if (int(pool_.size()) <= kMaxPool)
        pool_.push_back(std::move(item));
}

void PreviewQueue::clear() {
    std::lock_guard lock(mutex_);
    ready_.clear();
    pool_.clear();
}

int PreviewQueue::readyCount() const {
    std::lock_guard lock(mutex_);
    return int(ready_.size());
}

int PreviewQueue::poolCount() const {
    std::lock_guard lock(mutex_);
    return int(pool_.size());
}

void deliverPreviewBatch(std::deque<PreviewItem> batch, const PreviewDeliveryHandlers& handlers,
                         PreviewQueue& queue) {
    const bool backlog = int(batch.size()) > PreviewQueue::kBacklogBatch;
    if (backlog && handlers.log)
        handlers.log(QStringLiteral("MayLost, Queue.Count: %1").arg(batch.size()));
    bool infoSeen = false;
    for (PreviewItem& item : batch) {
        switch (item.kind) {
            case PreviewItem::InfoPacket:
                infoSeen = true;
                if (handlers.infoPacket)
                    handlers.infoPacket(item.data);
                break;
            case PreviewItem::Packet:
                if (handlers.packet)
                    handlers.packet(item.data);
                break;
            case PreviewItem::Frame:
                // In a backlog a picture passes only if a layout packet came since the picture
                // before it: layout, frame 7, packet, frame 8 delivers 7 and skips 8.
                if ((!backlog || infoSeen) && handlers.frame)
                    handlers.frame(item.bitmap, item.frameNo);
                infoSeen = false;
                break;
        }
        // Skipped pictures are recycled as well.
        queue.recycle(std::move(item));
    }
}

}  // namespace vx::codecs
