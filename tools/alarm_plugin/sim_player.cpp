#include "sim_player.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}
#include <dlfcn.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>

namespace vx::sim {
namespace {

// An address inside this library, to find the library's own file.
void simPlayerAnchor() {}

std::string narrowText(const std::u16string& s) {
    std::string out;
    for (char16_t c : s)
        out.push_back(c < 0x80 ? char(c) : '?');
    return out;
}

void put16(std::FILE* f, std::uint16_t v) {
    std::fputc(v & 0xFF, f);
    std::fputc(v >> 8, f);
}
void put32(std::FILE* f, std::uint32_t v) {
    put16(f, v & 0xFFFF);
    put16(f, v >> 16);
}

bool writeBmp(const std::string& path, const std::vector<std::uint32_t>& px, int w, int h) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const std::uint32_t row = std::uint32_t(w) * 3 + (4 - (std::uint32_t(w) * 3) % 4) % 4;
    std::fputc('B', f);
    std::fputc('M', f);
    put32(f, 54 + row * std::uint32_t(h));
    put32(f, 0);
    put32(f, 54);
    put32(f, 40);
    put32(f, std::uint32_t(w));
    put32(f, std::uint32_t(h));
    put16(f, 1);
    put16(f, 24);
    for (int i = 0; i < 6; ++i)
        put32(f, 0);
    for (int y = h - 1; y >= 0; --y) {
        std::uint32_t written = 0;
        for (int x = 0; x < w; ++x) {
            const std::uint32_t p = px[std::size_t(y) * std::size_t(w) + std::size_t(x)];
            std::fputc(p & 0xFF, f);
            std::fputc((p >> 8) & 0xFF, f);
            std::fputc((p >> 16) & 0xFF, f);
            written += 3;
        }
        for (; written < row; ++written)
            std::fputc(0, f);
    }
    return std::fclose(f) == 0;
}

bool writeJpeg(const std::string& path, const std::vector<std::uint32_t>& px, int w, int h) {
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MJPEG);
    if (!codec)
        return false;
    AVCodecContext* ctx = avcodec_alloc_context3(codec);
    AVFrame* frame = av_frame_alloc();
    AVPacket* packet = av_packet_alloc();
    SwsContext* sws = nullptr;
    bool ok = false;
    if (ctx && frame && packet) {
        ctx->width = w;
        ctx->height = h;
        ctx->pix_fmt = AV_PIX_FMT_YUVJ420P;
        ctx->time_base = AVRational{1, 25};
        frame->format = ctx->pix_fmt;
        frame->width = w;
        frame->height = h;
        sws = sws_getContext(w, h, AV_PIX_FMT_BGRA, w, h, AV_PIX_FMT_YUVJ420P, SWS_BILINEAR,
                             nullptr, nullptr, nullptr);
        if (sws && avcodec_open2(ctx, codec, nullptr) == 0 && av_frame_get_buffer(frame, 0) == 0) {
            const std::uint8_t* src[1] = {reinterpret_cast<const std::uint8_t*>(px.data())};
            const int stride[1] = {w * 4};
            sws_scale(sws, src, stride, 0, h, frame->data, frame->linesize);
            if (avcodec_send_frame(ctx, frame) == 0 && avcodec_send_frame(ctx, nullptr) == 0 &&
                avcodec_receive_packet(ctx, packet) == 0) {
                if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
                    ok = std::fwrite(packet->data, 1, std::size_t(packet->size), f) ==
                         std::size_t(packet->size);
                    ok = (std::fclose(f) == 0) && ok;
                }
            }
        }
    }
    sws_freeContext(sws);
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&ctx);
    return ok;
}

}  // namespace

void PlayThreads::Play::wait() {
    std::unique_lock lock(mutex_);
    ended_.wait(lock, [this] { return done_; });
}

PlayThreads::~PlayThreads() {
    {
        std::lock_guard lock(mutex_);
        ending_ = true;
    }
    wake_.notify_all();
    for (std::thread& t : threads_)
        t.join();
}

std::shared_ptr<PlayThreads::Play> PlayThreads::run(std::function<void()> job) {
    auto play = std::make_shared<Play>();
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back({std::move(job), play});
        if (int(jobs_.size()) > idle_)
            threads_.emplace_back([this] { serve(); });
    }
    wake_.notify_one();
    return play;
}

int PlayThreads::threads() const {
    std::lock_guard lock(mutex_);
    return int(threads_.size());
}

void PlayThreads::serve() {
    std::unique_lock lock(mutex_);
    for (;;) {
        ++idle_;
        wake_.wait(lock, [this] { return ending_ || !jobs_.empty(); });
        --idle_;
        if (jobs_.empty())
            return;  // ending
        Job job = std::move(jobs_.front());
        jobs_.pop_front();
        lock.unlock();
        job.work();
        job.work = nullptr;  // what it held goes on this thread, before the play is told ended
        {
            std::lock_guard ended(job.play->mutex_);
            job.play->done_ = true;
        }
        job.play->ended_.notify_all();
        job.play.reset();
        lock.lock();
    }
}

SimPlayer::~SimPlayer() {
    stopPlay();
}

void* SimPlayer::queryInterface(const char* iid) {
    if (iid && std::strcmp(iid, kIID_IxDevice) == 0)
        return static_cast<IxDevice*>(this);
    if (iid && std::strcmp(iid, kIID_IxPlayState) == 0)
        return static_cast<IxPlayState*>(this);
    return nullptr;
}

void SimPlayer::logLine(const std::string& text) {
    std::fprintf(stderr, "HKNetSDK camera %s:%s %s\n", narrowText(ip_).c_str(),
                 narrowText(port_).c_str(), text.c_str());
    if (!frame_)
        return;
    std::u16string line = u"HKNetSDK camera " + ip_ + u":" + port_ + u" ";
    for (char c : text)
        line.push_back(char16_t(static_cast<unsigned char>(c)));
    frame_->addPluginLog(line.c_str());
}

std::int32_t SimPlayer::ptz(const char* what, int speed) {
    if (handle_ < 0)
        return -1;
    logLine(std::string("ptz ") + what + " " + std::to_string(speed));
    return 0;
}

std::int32_t SimPlayer::login() {
    if (user_.empty() || password_.empty() || ip_.empty()) {
        logLine("login refused");
        return handle_ = -1;
    }
    static std::atomic<int> handles{1};
    handle_ = handles++;
    logLine("logged in");
    return handle_;
}

std::int32_t SimPlayer::startPlay() {
    if (handle_ < 0 || window_ == 0)
        return -1;
    stopPlay();
    stop_ = false;
    setState(kPlayStarting, {});
    const std::string url =
        "rtsp://" + narrowText(ip_) + ":" + narrowText(port_) + "/stream.h264";
    logLine("playing " + url);
    play_ = threads_.run([this, url, w = window_] { play(url, w); });
    return 0;
}

std::int32_t SimPlayer::stopPlay() {
    if (!play_)
        return 0;
    stop_ = true;
    play_->wait();
    play_.reset();
    setState(kPlayIdle, {});
    logLine("stopped");
    return 0;
}

bool SimPlayer::capture(const char16_t* fileName) {
    std::vector<std::uint32_t> px;
    int w = 0, h = 0;
    {
        std::lock_guard lock(frameMutex_);
        px = lastFrame_;
        w = lastWidth_;
        h = lastHeight_;
    }
    if (handle_ < 0 || !fileName || w <= 0 || h <= 0)
        return false;
    std::string path;
    for (const char16_t* c = fileName; *c; ++c)
        path.push_back(*c < 0x80 ? char(*c) : '_');
    const bool ok = captureMode_ == 0 ? writeBmp(path, px, w, h) : writeJpeg(path, px, w, h);
    logLine(ok ? "picture " + path : "picture failed " + path);
    return ok;
}

// The X connection a play thread draws through, for all its connections to the stream.
struct SimPlayer::Drawing {
    std::uintptr_t window = 0;
    xcb_connection_t* x = nullptr;
    bool haveX = false;
    xcb_gcontext_t gc = 0;
};

bool SimPlayer::faultSwitchOn() const {
    // The switch file beside the plug-in file, found through this library's own address.
    Dl_info info{};
    if (dladdr(reinterpret_cast<const void*>(&simPlayerAnchor), &info) == 0 || !info.dli_fname)
        return false;
    std::string path = info.dli_fname;
    const std::size_t slash = path.rfind('/');
    path = (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) +
           "HKNetSDK.camera-stop";
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return false;
    char text[4096];
    const std::size_t n = std::fread(text, 1, sizeof text, f);
    std::fclose(f);
    const std::string listed(text, n);
    const std::string ip = narrowText(ip_);
    bool any = false;
    std::size_t at = 0;
    while (at < listed.size()) {
        const std::size_t begin = listed.find_first_not_of(" \t\r\n", at);
        if (begin == std::string::npos)
            break;
        std::size_t stop = listed.find_first_of(" \t\r\n", begin);
        if (stop == std::string::npos)
            stop = listed.size();
        if (listed.compare(begin, stop - begin, ip) == 0)
            return true;
        any = true;
        at = stop;
    }
    return !any;  // an empty file stops every camera
}

void SimPlayer::setState(std::int32_t state, const std::string& why) {
    {
        std::lock_guard lock(reasonMutex_);
        reason_.clear();
        for (char c : why)
            reason_.push_back(char16_t(static_cast<unsigned char>(c)));
    }
    if (state_.exchange(state) != state && !why.empty())
        logLine(why);
}

std::int32_t SimPlayer::getPlayReason(char16_t* buffer, std::int32_t size) {
    std::lock_guard lock(reasonMutex_);
    if (buffer && size > 0) {
        const std::size_t n = std::min(reason_.size(), std::size_t(size - 1));
        reason_.copy(buffer, n);
        buffer[n] = 0;
    }
    return std::int32_t(reason_.size());
}

void SimPlayer::pause(int ms) {
    for (int waited = 0; waited < ms && !stop_; waited += 50)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

void SimPlayer::play(std::string url, std::uintptr_t window) {
    Drawing drawing;
    drawing.window = window;
    drawing.x = xcb_connect(nullptr, nullptr);
    drawing.haveX = drawing.x && !xcb_connection_has_error(drawing.x);
    if (drawing.haveX) {
        drawing.gc = xcb_generate_id(drawing.x);
        xcb_create_gc(drawing.x, drawing.gc, xcb_window_t(window), 0, nullptr);
    }
    while (!stop_) {
        if (faultSwitchOn()) {
            setState(kPlayStopped, "stream stopped by the fault switch (HKNetSDK.camera-stop)");
            pause(500);
            continue;
        }
        std::string why;
        const std::int32_t ended = playOnce(url, drawing, why);
        if (stop_)
            break;
        setState(ended, why);
        pause(2000);  // then try again
    }
    if (drawing.haveX)
        xcb_free_gc(drawing.x, drawing.gc);
    if (drawing.x)
        xcb_disconnect(drawing.x);
}

std::int32_t SimPlayer::playOnce(const std::string& url, Drawing& drawing, std::string& why) {
    const auto errorText = [](int code) {
        char text[AV_ERROR_MAX_STRING_SIZE] = {};
        av_strerror(code, text, sizeof text);
        return std::string(text);
    };
    AVFormatContext* format = nullptr;
    AVDictionary* options = nullptr;
    av_dict_set(&options, "rtsp_transport", "tcp", 0);
    av_dict_set(&options, "timeout", "3000000", 0);  // microseconds, also while reading
    auto interrupt = [](void* self) -> int {
        return static_cast<SimPlayer*>(self)->stop_ ? 1 : 0;
    };
    format = avformat_alloc_context();
    format->interrupt_callback.callback = interrupt;
    format->interrupt_callback.opaque = this;
    if (const int opened = avformat_open_input(&format, url.c_str(), nullptr, &options);
        opened != 0) {
        av_dict_free(&options);
        why = "cannot open " + url + ": " + errorText(opened);
        return kPlayFailed;
    }
    av_dict_free(&options);
    AVCodecContext* decoder = nullptr;
    int stream = -1;
    if (avformat_find_stream_info(format, nullptr) >= 0)
        stream = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (stream >= 0) {
        const AVCodec* codec = avcodec_find_decoder(format->streams[stream]->codecpar->codec_id);
        decoder = codec ? avcodec_alloc_context3(codec) : nullptr;
        if (decoder && (avcodec_parameters_to_context(decoder, format->streams[stream]->codecpar) < 0 ||
                        avcodec_open2(decoder, codec, nullptr) < 0))
            avcodec_free_context(&decoder);
    }
    xcb_connection_t* x = drawing.x;
    const bool haveX = drawing.haveX;
    const std::uintptr_t window = drawing.window;
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    SwsContext* sws = nullptr;
    std::vector<std::uint32_t>& picture = picture_;
    int frames = 0;
    std::int32_t ended = kPlayStopped;
    why = "the stream ended";
    if (!decoder) {
        ended = kPlayFailed;
        why = "no video in " + url;
    }
    auto nextSwitchLook = std::chrono::steady_clock::now();
    while (decoder && !stop_) {
        if (std::chrono::steady_clock::now() >= nextSwitchLook) {
            if (faultSwitchOn()) {
                why = "stream stopped by the fault switch (HKNetSDK.camera-stop)";
                break;
            }
            nextSwitchLook = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
        }
        if (const int read = av_read_frame(format, packet); read < 0) {
            why = "the stream broke off: " + errorText(read);
            break;
        }
        if (packet->stream_index == stream && avcodec_send_packet(decoder, packet) == 0) {
            while (!stop_ && avcodec_receive_frame(decoder, frame) == 0) {
                int w = frame->width, h = frame->height;
                if (haveX) {
                    // Fit the window.
                    auto geometry = xcb_get_geometry_reply(
                        x, xcb_get_geometry(x, xcb_drawable_t(window)), nullptr);
                    if (geometry) {
                        if (geometry->width > 0 && geometry->height > 0) {
                            w = geometry->width;
                            h = geometry->height;
                        }
                        std::free(geometry);
                    }
                }
                sws = sws_getCachedContext(sws, frame->width, frame->height,
                                           AVPixelFormat(frame->format), w, h, AV_PIX_FMT_BGRA,
                                           SWS_BILINEAR, nullptr, nullptr, nullptr);
                if (!sws)
                    continue;
                picture.resize(std::size_t(w) * std::size_t(h));
                std::uint8_t* dst[1] = {reinterpret_cast<std::uint8_t*>(picture.data())};
                const int stride[1] = {w * 4};
                sws_scale(sws, frame->data, frame->linesize, 0, frame->height, dst, stride);
                if (haveX) {
                    // Rows in bands, so a request stays below the server's limit.
                    const int band = std::max(1, 65536 / std::max(1, w));
                    for (int y = 0; y < h; y += band) {
                        const int rows = std::min(band, h - y);
                        xcb_put_image(x, XCB_IMAGE_FORMAT_Z_PIXMAP, xcb_drawable_t(window),
                                      drawing.gc, std::uint16_t(w), std::uint16_t(rows), 0,
                                      std::int16_t(y), 0, 24, std::uint32_t(rows * w * 4),
                                      reinterpret_cast<const std::uint8_t*>(picture.data() +
                                                                            std::size_t(y) * w));
                    }
                    xcb_flush(x);
                }
                {
                    // The shown picture becomes the last one; the last one's buffer is drawn
                    // into next.
                    std::lock_guard lock(frameMutex_);
                    lastFrame_.swap(picture);
                    lastWidth_ = w;
                    lastHeight_ = h;
                }
                if (++frames == 1) {
                    setState(kPlayPlaying, {});
                    logLine("first picture shown");
                }
            }
        }
        av_packet_unref(packet);
    }
    sws_freeContext(sws);
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&decoder);
    avformat_close_input(&format);
    return ended;
}

}  // namespace vx::sim
