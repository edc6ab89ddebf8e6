#pragma once
// A preview stream decoder: one compressed mosaic stream (an RTSP or other URL, or a local
// ".h264" file) received and decoded on a thread of its own. Packets, layout packets and
// decoded pictures are raised as signals on the thread that owns the decoder (the
// user-interface thread). A stream that ends is started again: a file at once, a network
// stream after 2 seconds.

#include "codecs/preview/preview_queue.h"

#include <QObject>
#include <QString>
#include <atomic>
#include <memory>
#include <vector>

namespace vx::codecs {

// The in-band layout packet: a NAL unit of type 13 holding the 34 layout bytes, 39 bytes
// with its 4-byte start code.
inline constexpr int kLayoutNalType = 13;
inline constexpr int kLayoutPacketSize = 39;

// The layout packets of one Annex B packet: every NAL unit of kLayoutNalType, each with a
// 4-byte start code in front (00 00 00 01, then the NAL header and its bytes); one shorter
// than kLayoutPacketSize is filled up with the zero bytes it lost.
std::vector<QByteArray> layoutPacketsOf(QByteArrayView annexB);

class PreviewDecoder : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~PreviewDecoder() override = default;

    // Decode pictures (true) or only pass packets on (false).
    bool decodeFlag = false;
    // Milliseconds slept after every decoded picture.
    void setFrameDelay(int ms) { stats_->frameDelay.store(ms); }
    int frameDelay() const { return stats_->frameDelay.load(); }
    // Pictures since the last open, and the measured rate.
    int frameCount() const { return stats_->frameCount.load(); }
    double fps() const { return stats_->fps.load(); }

    virtual bool isConnected() const = 0;
    virtual bool isRunning() const = 0;
    virtual void open(const QString& url) = 0;
    virtual void close() = 0;
    virtual void reconnect() = 0;

Q_SIGNALS:
    void infoPacket(const QByteArray& data);
    void packet(const QByteArray& data);
    void frame(const QImage& bitmap, int frameNo);
    void streamConnected();
    void streamDisconnected();
    void log(const QString& text);

protected:
    // Shared with the decode thread, which may outlive a closed decoder's last look at it.
    struct Stats {
        std::atomic<int> frameDelay{0};
        std::atomic<int> frameCount{0};
        std::atomic<double> fps{0.0};
    };
    std::shared_ptr<Stats> stats_ = std::make_shared<Stats>();
};

// The start of the log line an attempt writes when the stream did not answer within the open
// time-out (a camera that takes the connection and says nothing).
inline constexpr char kPreviewOpenTimedOut[] = "No answer in time: ";

// The decoder on FFmpeg.
class FfmpegPreviewDecoder final : public PreviewDecoder {
    Q_OBJECT
public:
    struct Options {
        int retryDelayMs = 2000;    // between attempts on a network stream
        int openTimeoutMs = 5000;   // opening a stream
        int readTimeoutMs = 5000;   // silence while reading
        int fileRetryMinMs = 100;   // a file that cannot be opened: back-off from ...
        int fileRetryMaxMs = 5000;  // ... up to this
        bool paceFiles = true;      // play local files at their own frame rate
    };

    explicit FfmpegPreviewDecoder(QObject* parent = nullptr);
    FfmpegPreviewDecoder(const Options& options, QObject* parent = nullptr);
    ~FfmpegPreviewDecoder() override;

    bool isConnected() const override { return connected_; }
    bool isRunning() const override { return worker_ != nullptr; }
    void open(const QString& url) override;
    void close() override;
    void reconnect() override;

    // Items waiting for delivery (tests and diagnostics).
    const PreviewQueue& queue() const { return *queue_; }

    struct Worker;

private:
    void deliver(quint64 generation);
    void onConnectionState(quint64 generation, bool connected);

    Options options_;
    std::shared_ptr<PreviewQueue> queue_;
    std::unique_ptr<Worker> worker_;
    bool connected_ = false;
    quint64 generation_ = 0;
};

}  // namespace vx::codecs
