#pragma once
// The simulated camera player of the "HKNetSDK" plug-in. Logging in needs a user name and a
// password; playing pulls "rtsp://<address>:<port>/stream.h264" (the preview tools serve one)
// on a thread of its own, decodes it with FFmpeg and draws each picture into the play window
// through the X server. Pictures (capture) are written from the last decoded frame.
//
// The player tells how its stream goes (IxPlayState): a stream that cannot be opened is
// failed, one that breaks off (no data for 3 s, or the server went) is stopped; either way it
// tries again every 2 s until stopPlay, and plays again with the first picture.
//
// The plug-in's players play on threads the plug-in keeps (PlayThreads): a thread whose play
// ended waits for the next one instead of ending, so a camera popped up again and again plays
// on the same few threads, and the memory a thread's allocator pool holds is used again
// rather than left behind with every new thread. The pictures are drawn from buffers kept
// with the player.
//
// Fault switch: while a file "HKNetSDK.camera-stop" lies beside the plug-in file, the streams
// stop (held closed, told as stopped by the fault switch) and start again when it goes. An
// empty file stops every camera; otherwise only the cameras whose addresses it lists
// (separated by blanks or lines).

#include "foundation/plugins/plugin_interfaces.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace vx::sim {

// Threads that run the plays and wait for the next one when a play ended; one more is started
// only while every kept thread plays. Ends and joins its threads when it goes.
class PlayThreads {
public:
    // What stopPlay waits for: the play's end.
    class Play {
    public:
        void wait();

    private:
        friend class PlayThreads;
        std::mutex mutex_;
        std::condition_variable ended_;
        bool done_ = false;
    };

    PlayThreads() = default;
    ~PlayThreads();
    PlayThreads(const PlayThreads&) = delete;
    PlayThreads& operator=(const PlayThreads&) = delete;

    std::shared_ptr<Play> run(std::function<void()> job);
    // The threads started so far.
    int threads() const;

private:
    struct Job {
        std::function<void()> work;
        std::shared_ptr<Play> play;
    };
    void serve();

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<Job> jobs_;
    std::vector<std::thread> threads_;
    int idle_ = 0;
    bool ending_ = false;
};

class SimPlayer final : public IxDevice, public IxPlayState {
public:
    SimPlayer(IxFrameSrv* frame, PlayThreads& threads) : frame_(frame), threads_(threads) {}
    ~SimPlayer();

    std::int32_t addRef() override { return 1; }  // owned by the plug-in
    std::int32_t release() override { return 1; }
    void* queryInterface(const char* iid) override;

    std::int32_t ptzUp(std::int32_t s, std::int32_t) override { return ptz("up", s); }
    std::int32_t ptzDown(std::int32_t s, std::int32_t) override { return ptz("down", s); }
    std::int32_t ptzLeft(std::int32_t s, std::int32_t) override { return ptz("left", s); }
    std::int32_t ptzRight(std::int32_t s, std::int32_t) override { return ptz("right", s); }
    std::int32_t ptzUpLeft(std::int32_t s, std::int32_t) override { return ptz("up-left", s); }
    std::int32_t ptzDownLeft(std::int32_t s, std::int32_t) override { return ptz("down-left", s); }
    std::int32_t ptzUpRight(std::int32_t s, std::int32_t) override { return ptz("up-right", s); }
    std::int32_t ptzDownRight(std::int32_t s, std::int32_t) override { return ptz("down-right", s); }
    std::int32_t ptzStop() override { return ptz("stop", 0); }
    std::int32_t zoomIn(std::int32_t s, std::int32_t) override { return ptz("zoom-in", s); }
    std::int32_t zoomOut(std::int32_t s, std::int32_t) override { return ptz("zoom-out", s); }
    std::int32_t focusFar(std::int32_t s, std::int32_t) override { return ptz("focus-far", s); }
    std::int32_t focusNear(std::int32_t s, std::int32_t) override { return ptz("focus-near", s); }
    std::int32_t irisOpen(std::int32_t s, std::int32_t) override { return ptz("iris-open", s); }
    std::int32_t irisClose(std::int32_t s, std::int32_t) override { return ptz("iris-close", s); }
    std::int32_t stopLens(std::int32_t code) override { return ptz("stop-lens", code); }
    std::int32_t getMinSpeed() override { return 1; }
    std::int32_t getMaxSpeed() override { return 7; }
    const char16_t* getIP() override { return ip_.c_str(); }
    void setIP(const char16_t* a) override { ip_ = a ? a : u""; }
    const char16_t* getPort() override { return port_.c_str(); }
    void setPort(const char16_t* p) override { port_ = p ? p : u""; }
    void setUserName(const char16_t* u) override { user_ = u ? u : u""; }
    void setPassword(const char16_t* p) override { password_ = p ? p : u""; }
    std::int32_t getChannel() override { return channel_; }
    void setChannel(std::int32_t c) override { channel_ = c; }
    std::int32_t getLoginHandle() override { return handle_; }
    void setLoginHandle(std::int32_t h) override { handle_ = h; }
    std::uintptr_t getPlayWindow() override { return window_; }
    void setPlayWindow(std::uintptr_t w) override { window_ = w; }
    std::int32_t login() override;
    std::int32_t startPlay() override;
    std::int32_t stopPlay() override;
    std::int32_t checkPTZ() override { return handle_ >= 0 ? 0 : -1; }
    void setCaptureMode(std::int32_t mode) override { captureMode_ = mode; }
    bool capture(const char16_t* fileName) override;

    std::int32_t getPlayState() override { return state_; }
    std::int32_t getPlayReason(char16_t* buffer, std::int32_t size) override;

private:
    struct Drawing;
    std::int32_t ptz(const char* what, int speed);
    void play(std::string url, std::uintptr_t window);
    // One connection to the stream until it ends; the state and reason it ended with.
    std::int32_t playOnce(const std::string& url, Drawing& drawing, std::string& why);
    bool faultSwitchOn() const;
    void setState(std::int32_t state, const std::string& why);
    // Waits up to `ms` unless stopPlay comes first.
    void pause(int ms);
    void logLine(const std::string& text);

    IxFrameSrv* frame_;
    PlayThreads& threads_;
    std::u16string ip_, port_, user_, password_;
    std::int32_t channel_ = 0;
    std::int32_t handle_ = -1;
    std::uintptr_t window_ = 0;
    std::int32_t captureMode_ = 1;
    std::shared_ptr<PlayThreads::Play> play_;  // null while idle
    std::vector<std::uint32_t> picture_;        // the picture being drawn (the play's thread)
    std::atomic<bool> stop_{false};
    std::atomic<std::int32_t> state_{kPlayIdle};
    std::mutex reasonMutex_;
    std::u16string reason_;

    std::mutex frameMutex_;  // the last decoded picture, 0x00RRGGBB
    std::vector<std::uint32_t> lastFrame_;
    int lastWidth_ = 0, lastHeight_ = 0;
};

}  // namespace vx::sim
