/*
 * Receives a compressed video stream through FFmpeg on a worker thread and raises its packets,
 * layout packets and pictures as signals on the decoder's own thread. open() fills a Shared block
 * and starts Worker::run, which repeats attempt() until told to stop. attempt() pushes items into
 * the PreviewQueue and posts deliver(), which empties the queue into signals. close() cuts the
 * link to the owner, then wakes and joins the thread, and open() begins with it. Every open has
 * its own generation number, so calls posted by an earlier worker are dropped.
 */
#include "codecs/preview/preview_decoder.h"

#include "foundation/device/monotonic_clock.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <QMetaObject>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace vx::codecs {

namespace {

qint64 nowMs() {
    return steadyClock().nowMs();
}

}  // namespace

std::vector<QByteArray> layoutPacketsOf(QByteArrayView data) {
    std::vector<QByteArray> out;
    const qsizetype n = data.size();
    const auto* b = reinterpret_cast<const unsigned char*>(data.data());
    // Positions just after each 00 00 01.
    auto nextStart = [&](qsizetype from) -> qsizetype {
        // The result is the index of the first zero of 00 00 01, not the place after it; the
        // caller adds 3. The bound keeps b[i + 2] inside the data, and fewer than three bytes give
        // -1.
        for (qsizetype i = from; i + 2 < n; ++i)
            if (b[i] == 0 && b[i + 1] == 0 && b[i + 2] == 1)
                return i;
        return -1;
    };
    qsizetype sc = nextStart(0);
    while (sc >= 0) {
        const qsizetype begin = sc + 3;  // the NAL header
        qsizetype next = nextStart(begin);
        qsizetype end = next < 0 ? n : next;
        // The zero in front of a 4-byte start code belongs to the start code.
        if (next >= 0 && end > begin && b[end - 1] == 0)
            --end;
        // The low five bits of the header are the NAL type: 0x6D & 0x1F is 13 and matches, 0x65
        // gives 5 and does not. Testing begin < end first keeps a start code at the very end of
        // the data from being read past.
        if (begin < end && (b[begin] & 0x1F) == kLayoutNalType) {
            // The length is passed because the literal starts with a zero byte and would otherwise
            // count as empty. A NAL unit of 30 bytes makes 34 here and gets 5 zeros; one that
            // makes more than 39 stays whole.
            QByteArray packet("\x00\x00\x00\x01", 4);
            packet.append(reinterpret_cast<const char*>(b + begin), end - begin);
            // A layout ending in zero bytes may lose them on the way (packetizers read them
            // as padding between NAL units): they are put back.
            if (packet.size() < kLayoutPacketSize)
                packet.append(QByteArray(kLayoutPacketSize - packet.size(), '\0'));
            out.push_back(std::move(packet));
        }
        sc = next;
    }
    return out;
}

// The decode thread and what it shares with its decoder.
struct FfmpegPreviewDecoder::Worker {
    struct Shared {
        std::mutex mutex;
        std::condition_variable wake;
        FfmpegPreviewDecoder* owner = nullptr;  // cleared when the decoder lets go
        // Set before the thread starts, like url, decodeFlag and options, and only read
        // afterwards, so these need no lock.
        quint64 generation = 0;
        std::atomic<bool> stop{false};         // the thread ends
        std::atomic<bool> attemptStop{false};  // the current attempt ends
        // True while a deliver() call is under way, so that many pushes share one posted call.
        std::atomic<bool> deliverPosted{false};
        std::atomic<bool> connected{false};
        QString url;
        bool decodeFlag = true;
        Options options;
        std::shared_ptr<PreviewQueue> queue;
        std::shared_ptr<Stats> stats;

        // Runs `f` (given the decoder) on the decoder's thread unless the decoder has let go.
        template <typename F>
        void post(F f) {
            // Held over both the check and the posting, so close() cannot clear the owner, and the
            // decoder cannot go away, between the two. Qt discards calls still queued for an
            // object that is destroyed.
            std::lock_guard lock(mutex);
            if (!owner)
                return;
            FfmpegPreviewDecoder* o = owner;
            QMetaObject::invokeMethod(
                o, [o, f = std::move(f)] { f(o); }, Qt::QueuedConnection);
        }
        void postDeliver() {
            if (deliverPosted.exchange(true))
                return;
            const quint64 gen = generation;
            post([gen](FfmpegPreviewDecoder* o) { o->deliver(gen); });
        }
        // Connected is posted once per connection, disconnected after every attempt.
        void markConnected(bool on) {
            if (on && connected.exchange(true))
                return;
            if (!on)
                connected.store(false);
            const quint64 gen = generation;
            post([gen, on](FfmpegPreviewDecoder* o) { o->onConnectionState(gen, on); });
        }
        // Sleeps up to `ms`; false when woken by a stop request.
        bool sleepFor(int ms, bool attemptToo) {
            // With no delay only stop is looked at; the read loop in attempt() tests attemptStop
            // itself.
            if (ms <= 0)
                return !stop;
            std::unique_lock lock(mutex);
            // The predicate makes a spurious wake-up go on waiting and catches a stop requested
            // before the wait began.
            wake.wait_for(lock, std::chrono::milliseconds(ms),
                          [&] { return stop.load() || (attemptToo && attemptStop.load()); });
            return !(stop || (attemptToo && attemptStop));
        }
        void log(const QString& text) {
            post([text](FfmpegPreviewDecoder* o) { Q_EMIT o->log(text); });
        }
    };

    std::shared_ptr<Shared> shared = std::make_shared<Shared>();
    std::thread thread;

    static void run(std::shared_ptr<Shared> s);
    enum class Attempt { OpenFailed, Ended };
    static Attempt attempt(Shared& s);
};

namespace {

// What FFmpeg's blocking calls consult during one attempt. The deadline is a time on the nowMs()
// clock and is moved on before each read.
struct InterruptContext {
    FfmpegPreviewDecoder::Worker::Shared* shared = nullptr;
    std::atomic<qint64> deadline{0};
};

// FFmpeg calls this during blocking input, and a nonzero result aborts the operation. That is how
// close() and reconnect() get the thread out of a stalled read, which the condition variable
// cannot reach.
int interruptCallback(void* opaque) {
    auto* ctx = static_cast<InterruptContext*>(opaque);
    return ctx->shared->stop.load() || ctx->shared->attemptStop.load() ||
           nowMs() > ctx->deadline.load();
}

// The FFmpeg free functions want the address of the pointer so they can null it; the deleters give
// them the address of their own copy.
struct FormatCloser {
    void operator()(AVFormatContext* f) const { avformat_close_input(&f); }
};
struct CodecCloser {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct PacketFree {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct FrameFree {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct SwsFree {
    void operator()(SwsContext* s) const { sws_freeContext(s); }
};

}  // namespace

// Runs one connection from opening to its end. OpenFailed stands for every return before the read
// loop, a missing video stream or decoder included; Ended covers end of stream, read errors and
// stop requests alike. run() chooses its wait by this result.
FfmpegPreviewDecoder::Worker::Attempt FfmpegPreviewDecoder::Worker::attempt(Shared& s) {
    // Must be declared before fmt: the format context keeps a pointer to it and may still call
    // back while being closed, so it has to be destroyed later.
    InterruptContext ictx;
    ictx.shared = &s;
    // One time budget for opening and stream probing together; it is not renewed between them.
    ictx.deadline = nowMs() + s.options.openTimeoutMs;

    AVFormatContext* raw = avformat_alloc_context();
    if (!raw)
        return Attempt::OpenFailed;
    raw->interrupt_callback.callback = interruptCallback;
    raw->interrupt_callback.opaque = &ictx;
    // In microseconds, so probing looks at no more than about half a second of stream.
    raw->max_analyze_duration = 500000;
    const QByteArray url = s.url.toUtf8();
    AVDictionary* opts = nullptr;
    if (s.url.startsWith(QLatin1String("rtsp://"), Qt::CaseInsensitive))
        av_dict_set(&opts, "rtsp_transport", "tcp", 0);
    // An open cut off by its deadline is said as such: the stream's own error then is only
    // what the cut left behind ("Invalid data found ...").
    const auto timedOut = [&] { return !s.stop.load() && nowMs() > ictx.deadline.load(); };
    // On failure this frees the context itself, which is why raw goes into a unique_ptr only after
    // success.
    int r = avformat_open_input(&raw, url.constData(), nullptr, &opts);
    av_dict_free(&opts);
    if (r < 0) {
        if (timedOut()) {
            s.log(QLatin1String(kPreviewOpenTimedOut) + s.url);
            return Attempt::OpenFailed;
        }
        char err[128] = {};
        av_strerror(r, err, sizeof err);
        s.log(QStringLiteral("Open %1: %2").arg(s.url, QString::fromUtf8(err)));
        return Attempt::OpenFailed;
    }
    std::unique_ptr<AVFormatContext, FormatCloser> fmt(raw);
    if (avformat_find_stream_info(fmt.get(), nullptr) < 0) {
        if (timedOut())
            s.log(QLatin1String(kPreviewOpenTimedOut) + s.url);
        return Attempt::OpenFailed;
    }
    const int vi = av_find_best_stream(fmt.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (vi < 0)
        return Attempt::OpenFailed;
    AVStream* stream = fmt->streams[vi];

    // Stays null when decodeFlag is off; packets are then still queued, but no pictures are made.
    std::unique_ptr<AVCodecContext, CodecCloser> codec;
    if (s.decodeFlag) {
        const AVCodec* dec = avcodec_find_decoder(stream->codecpar->codec_id);
        if (!dec)
            return Attempt::OpenFailed;
        codec.reset(avcodec_alloc_context3(dec));
        if (!codec || avcodec_parameters_to_context(codec.get(), stream->codecpar) < 0)
            return Attempt::OpenFailed;
        codec->thread_count = 1;  // this thread is the stream's decode thread
        codec->flags |= AV_CODEC_FLAG_LOW_DELAY;
        if (avcodec_open2(codec.get(), dec, nullptr) < 0)
            return Attempt::OpenFailed;
    }

    std::unique_ptr<AVPacket, PacketFree> pkt(av_packet_alloc());
    std::unique_ptr<AVFrame, FrameFree> frame(av_frame_alloc());
    std::unique_ptr<SwsContext, SwsFree> sws;
    const bool isFile = !s.url.contains(QLatin1String("://")) ||
                        s.url.startsWith(QLatin1String("file:"), Qt::CaseInsensitive);
    const bool pace = isFile && s.options.paceFiles;
    const AVRational tb = stream->time_base;
    double frameMs = 40.0;
    // Used for pacing when packets carry no time stamps: 25/1 gives 40 ms, 30000/1001 about 33.4
    // ms. An unknown rate keeps the 40 ms.
    if (stream->avg_frame_rate.num > 0 && stream->avg_frame_rate.den > 0)
        frameMs = 1000.0 * stream->avg_frame_rate.den / stream->avg_frame_rate.num;
    const qint64 startWall = nowMs();
    qint64 paced = 0;
    qint64 fpsTick = 0;
    int fpsCount = 0;

    // Drains the pictures the decoder has ready. One that acquireFrame refuses is dropped without
    // being counted or delayed, while decoding goes on, since later pictures may refer to it.
    auto takeFrames = [&]() {
        while (avcodec_receive_frame(codec.get(), frame.get()) == 0) {
            const int w = frame->width;
            const int h = frame->height;
            // Read before the increment, so the first picture after an open has number 0.
            const int frameNo = s.stats->frameCount.load();
            std::optional<PreviewItem> item = s.queue->acquireFrame(w, h, frameNo);
            if (item) {
                s.stats->frameCount.fetch_add(1);
                const qint64 now = nowMs();
                const int count = s.stats->frameCount.load();
                if (fpsTick == 0) {
                    fpsTick = now;
                    fpsCount = count;
                } else if (now - fpsTick > 2000 && count > fpsCount) {
                    // The rate is renewed after more than 2 seconds: 50 pictures in 2500 ms give
                    // 20.0.
                    s.stats->fps.store((count - fpsCount) / ((now - fpsTick) / 1000.0));
                    fpsTick = now;
                    fpsCount = count;
                }
                // sws_getCachedContext takes the old context and returns it or frees it for a new
                // one, so ownership is released first and taken back from the result. A change of
                // picture size or format in mid-stream is handled this way.
                sws.reset(sws_getCachedContext(sws.release(), w, h, AVPixelFormat(frame->format), w,
                                               h, AV_PIX_FMT_BGR24, SWS_POINT, nullptr, nullptr,
                                               nullptr));
                if (sws) {
                    uint8_t* dst[4] = {item->bitmap.bits(), nullptr, nullptr, nullptr};
                    // QImage pads its rows to 4 bytes, so the stride is not simply 3 * w: 5 pixels
                    // take 15 bytes but a row has 16.
                    int dstStride[4] = {int(item->bitmap.bytesPerLine()), 0, 0, 0};
                    sws_scale(sws.get(), frame->data, frame->linesize, 0, h, dst, dstStride);
                    s.queue->pushFrame(std::move(*item));
                    s.postDeliver();
                }
                if (!s.sleepFor(s.stats->frameDelay.load(), true))
                    break;
            }
            av_frame_unref(frame.get());
        }
    };

    while (!s.stop && !s.attemptStop) {
        // Renewed for each packet, so the limit is on silence and not on the length of the stream.
        ictx.deadline = nowMs() + s.options.readTimeoutMs;
        r = av_read_frame(fmt.get(), pkt.get());
        if (r < 0)
            break;
        if (pkt->stream_index != vi) {
            av_packet_unref(pkt.get());
            continue;
        }
        // Reported at the first video packet, not when the open succeeds.
        s.markConnected(true);
        const QByteArrayView bytes(reinterpret_cast<const char*>(pkt->data), pkt->size);
        // Layouts are queued ahead of the packet that carried them and of its pictures;
        // deliverPreviewBatch relies on this order when it thins out a backlog.
        for (QByteArray& layout : layoutPacketsOf(bytes))
            s.queue->pushPacket(PreviewItem::InfoPacket, std::move(layout));
        // Makes a deep copy, because the packet's buffer is given up below while the queue still
        // holds the item.
        s.queue->pushPacket(PreviewItem::Packet, QByteArray(bytes.data(), bytes.size()));
        s.postDeliver();
        if (pace) {
            // Milliseconds from the start of the file at which this packet is due. With a time
            // base of 1/90000, a dts 3600 past the start gives 40.
            qint64 due = 0;
            if (pkt->dts != AV_NOPTS_VALUE && tb.den > 0)
                due = av_rescale_q(
                    pkt->dts - (stream->start_time == AV_NOPTS_VALUE ? 0 : stream->start_time), tb,
                    AVRational{1, 1000});
            else
                due = qint64(paced * frameMs);
            ++paced;
            const qint64 wait = startWall + due - nowMs();
            // A wait is cut to 1 second, so a jump in the time stamps cannot hold up playback for
            // long on one packet.
            if (wait > 0 && !s.sleepFor(int(std::min<qint64>(wait, 1000)), true)) {
                av_packet_unref(pkt.get());
                break;
            }
        }
        if (codec && avcodec_send_packet(codec.get(), pkt.get()) >= 0)
            takeFrames();
        av_packet_unref(pkt.get());
    }
    // A null packet puts the decoder into draining, which brings out pictures it still holds at
    // the end of the stream. A stop request skips this.
    if (codec && !s.stop && !s.attemptStop && avcodec_send_packet(codec.get(), nullptr) >= 0)
        takeFrames();
    return Attempt::Ended;
}

// Takes the shared_ptr by value, so the shared state lives as long as the thread. Each round
// clears attemptStop, as a reconnect ends one attempt and not the thread.
void FfmpegPreviewDecoder::Worker::run(std::shared_ptr<Shared> s) {
    const bool network = s->url.contains(QLatin1String("://")) &&
                         !s->url.startsWith(QLatin1String("file:"), Qt::CaseInsensitive);
    int backoff = s->options.fileRetryMinMs;
    while (!s->stop) {
        s->attemptStop = false;
        const Attempt result = attempt(*s);
        s->markConnected(false);
        if (s->stop)
            break;
        if (network) {
            // The false means that only stop cuts this wait short, not attemptStop.
            s->sleepFor(s->options.retryDelayMs, false);
        } else if (result == Attempt::OpenFailed) {
            // A file that cannot be opened is tried again, ever more slowly.
            s->sleepFor(backoff, false);
            // With the default options the waits are 100, 200, 400, 800, 1600, 3200 and then 5000
            // ms, as 6400 is capped. A file that opens sets it back to 100.
            backoff = std::min(backoff * 2, s->options.fileRetryMaxMs);
        } else {
            backoff = s->options.fileRetryMinMs;  // played to its end: again at once
        }
    }
}

FfmpegPreviewDecoder::FfmpegPreviewDecoder(QObject* parent)
    : FfmpegPreviewDecoder(Options{}, parent) {}

FfmpegPreviewDecoder::FfmpegPreviewDecoder(const Options& options, QObject* parent)
    : PreviewDecoder(parent), options_(options), queue_(std::make_shared<PreviewQueue>()) {
    // This level applies to the whole process, not just to this decoder.
    av_log_set_level(AV_LOG_QUIET);
}

FfmpegPreviewDecoder::~FfmpegPreviewDecoder() {
    close();
}

void FfmpegPreviewDecoder::open(const QString& url) {
    close();
    // Safe to reset here without a race, as close() has joined the previous thread.
    stats_->frameCount = 0;
    queue_->clear();
    ++generation_;
    worker_ = std::make_unique<Worker>();
    auto& s = *worker_->shared;
    s.owner = this;
    s.generation = generation_;
    s.url = url;
    s.decodeFlag = decodeFlag;
    s.options = options_;
    s.queue = queue_;
    s.stats = stats_;
    worker_->thread = std::thread(&Worker::run, worker_->shared);
}

void FfmpegPreviewDecoder::close() {
    if (worker_) {
        auto& s = *worker_->shared;
        {
            // Setting stop under the mutex keeps the worker from missing the wake-up between
            // testing its predicate and going to sleep. The lock must be released before the join,
            // because the worker takes it in post() and sleepFor().
            std::lock_guard lock(s.mutex);
            s.owner = nullptr;
            s.stop = true;
        }
        s.wake.notify_all();
        if (worker_->thread.joinable())
            worker_->thread.join();
        worker_.reset();
        connected_ = false;
        // Raised here because the owner is already cleared and the worker's own disconnect message
        // is no longer posted.
        Q_EMIT streamDisconnected();
    }
    queue_->clear();
}

// Ends only the current attempt; run() then starts the next one, after the retry delay for a
// network stream. Without a worker just the log line is raised.
void FfmpegPreviewDecoder::reconnect() {
    Q_EMIT log(QStringLiteral("TPVHelper.Reconnect"));
    if (!worker_)
        return;
    auto& s = *worker_->shared;
    {
        std::lock_guard lock(s.mutex);
        s.attemptStop = true;
    }
    s.wake.notify_all();
}

void FfmpegPreviewDecoder::deliver(quint64 generation) {
    if (!worker_ || generation != generation_)
        return;
    // Cleared before the queue is taken: an item pushed after the take then posts a new call. In
    // the other order, an item pushed in between could stay in the queue with no call to fetch it.
    worker_->shared->deliverPosted = false;
    PreviewDeliveryHandlers handlers;
    handlers.infoPacket = [this](const QByteArray& d) { Q_EMIT infoPacket(d); };
    handlers.packet = [this](const QByteArray& d) { Q_EMIT packet(d); };
    handlers.frame = [this](const QImage& img, int no) { Q_EMIT frame(img, no); };
    handlers.log = [this](const QString& t) { Q_EMIT log(t); };
    deliverPreviewBatch(queue_->takeReady(), handlers, *queue_);
}

void FfmpegPreviewDecoder::onConnectionState(quint64 generation, bool connected) {
    // Drops states posted by a worker that has since been closed or replaced.
    if (!worker_ || generation != generation_)
        return;
    connected_ = connected;
    if (connected)
        Q_EMIT streamConnected();
    else
        Q_EMIT streamDisconnected();
}

}  // namespace vx::codecs
