#pragma once
// What a preview decode thread hands to the user-interface thread: the ready queue of
// packets and decoded pictures, the pool of picture buffers kept for reuse, and the rules
// that bound both (a full queue refuses new pictures; a long batch delivers only pictures
// that follow a layout packet).

#include <QByteArray>
#include <QImage>
#include <QString>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>

namespace vx::codecs {

// One queued item.
struct PreviewItem {
    enum Kind : quint8 { InfoPacket = 0, Packet = 1, Frame = 2 };
    Kind kind = Packet;
    QByteArray data;  // packet bytes (kinds 0 and 1)
    int frameNo = 0;  // kind 2
    QImage bitmap;    // kind 2: 24-bit blue-green-red picture
};

// What a delivery raises, in order.
struct PreviewDeliveryHandlers {
    std::function<void(const QByteArray&)> infoPacket;
    std::function<void(const QByteArray&)> packet;
    std::function<void(const QImage&, int frameNo)> frame;
    std::function<void(const QString&)> log;
};

class PreviewQueue {
public:
    static constexpr int kMaxReady = 10;     // more waiting items refuse a new picture
    static constexpr int kBacklogBatch = 5;  // a larger batch is a backlog
    static constexpr int kMaxPool = 4;  // pictures kept while the pool holds this many or fewer

    // Appends a packet; kind 0 for a layout packet, 1 otherwise.
    void pushPacket(PreviewItem::Kind kind, QByteArray data);
    // A picture buffer of width x height for the next frame, stamped with the frame number;
    // nullopt while more than kMaxReady items wait (the picture is dropped).
    std::optional<PreviewItem> acquireFrame(int width, int height, int frameNo);
    // The filled picture joins the ready queue.
    void pushFrame(PreviewItem item);
    // Takes every waiting item (the queue is empty afterwards).
    std::deque<PreviewItem> takeReady();
    // Hands a delivered picture back for reuse; packets and surplus pictures are dropped.
    void recycle(PreviewItem item);
    // Empties the ready queue and the pool.
    void clear();

    int readyCount() const;
    int poolCount() const;

private:
    mutable std::mutex mutex_;
    std::deque<PreviewItem> ready_;
    std::deque<PreviewItem> pool_;
};

// Raises the handlers for one batch taken from the ready queue (the backlog rule included)
// and hands the items back to the queue for reuse.
void deliverPreviewBatch(std::deque<PreviewItem> batch, const PreviewDeliveryHandlers& handlers,
                         PreviewQueue& queue);

}  // namespace vx::codecs
