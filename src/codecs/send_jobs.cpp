#include "codecs/send_jobs.h"

#include "codecs/cell_scenes.h"
#include "codecs/decoder_texts.h"
#include "codecs/sources/dec_source.h"

#include <QElapsedTimer>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace vx::codecs {

int runSendJob(const SendJob& job, const std::atomic<bool>* stop,
               const std::function<void(DecoderHelper&)>& configure) {
    DecoderHelper d;
    d.baseUrl = job.url;
    d.useHttp = true;
    d.setStopFlag(stop);
    if (configure)
        configure(d);
    const auto stopped = [stop] { return stop && stop->load(); };
    if (job.preConnect) {
        const int r =
            d.preConnectChannels(job.hdmiId, completeChannelList(job.channelJson, job.channelCount));
        QElapsedTimer t;
        t.start();
        while (!stopped() && t.elapsed() < job.preConnectDelayMs)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (stopped())
            return -1;
        const int applied = d.applyPreConnect();
        return r != 0 ? r : applied;
    }
    switch (job.mode) {
        case SendMode::Switch:
            return d.setChannelConfig(job.hdmiId,
                                      completeChannelList(job.channelJson, job.channelCount));
        case SendMode::Apply:
            return d.applyPreConnect();
        case SendMode::PreConnect:
            return d.preConnectChannels(job.hdmiId,
                                        completeChannelList(job.channelJson, job.channelCount));
        case SendMode::None:
            break;
    }
    return 0;
}

struct SendBatch::Worker {
    std::thread thread;
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    int result = -1;
};

SendBatch::SendBatch(std::function<void(DecoderHelper&)> configure)
    : configure_(std::move(configure)) {}

SendBatch::~SendBatch() {
    stop();
    for (auto& w : workers_) {
        if (w->thread.joinable())
            w->thread.join();
    }
}

void SendBatch::start(const SendJob& job) {
    auto w = std::make_unique<Worker>();
    Worker* raw = w.get();
    raw->thread = std::thread([this, raw, job] {
        const int r = runSendJob(job, &stop_, configure_);
        std::lock_guard lock(raw->mutex);
        raw->result = r;
        raw->finished = true;
        raw->done.notify_all();
    });
    workers_.push_back(std::move(w));
}

int SendBatch::result(int i) const {
    if (i < 0 || i >= size())
        return -1;
    Worker& w = *workers_[size_t(i)];
    std::lock_guard lock(w.mutex);
    return w.finished ? w.result : -1;
}

bool SendBatch::waitAll(int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (auto& w : workers_) {
        std::unique_lock lock(w->mutex);
        if (!w->done.wait_until(lock, deadline, [&] { return w->finished; }))
            return false;
    }
    return true;
}

void SendBatch::stop() {
    stop_.store(true);
}

std::optional<ChannelEntry> channelEntryOf(const DecSource& s, int chnId) {
    QString error;
    const auto url = s.url(&error);
    if (!url) {
        decoderDebugLog(QStringLiteral("IDStr:%1 %2").arg(s.idStr(), error));
        return std::nullopt;
    }
    ChannelEntry e;
    e.chnId = chnId;
    e.enable = 1;
    const bool streamServer = s.sourceType() == kDecSrcStreamServer;
    e.connectType = streamServer ? 0 : 3;
    e.netType = s.effectiveProtocol() == 1 ? 1 : 0;
    e.url = *url;
    e.serverPort = s.effectivePort();
    e.serverChn = streamServer ? s.server28181Port : s.channel;
    e.userName = s.effectiveUserName();
    e.password = s.effectivePassword();
    return e;
}

std::optional<WindowJson> buildChannelJson(
    const CellItem& w,
    const std::function<std::optional<ChannelEntry>(const QString&, int)>& lookup) {
    WindowJson out;
    out.hdmiId = (w.channel % 2 == 1) ? 1 : 2;
    const int chnId = w.subChannel != 0 ? w.subChannel : 1;
    const auto entry = lookup(w.idStr, chnId);
    if (!entry) {
        decoderDebugLog(QStringLiteral("IDStr:%1 没找到.").arg(w.idStr));
        if (w.subChannel != 0)
            return std::nullopt;
        out.json = QStringLiteral("-");
        return out;
    }
    if (w.subChannel != 0)
        out.count = w.displayMode;
    out.json = channelJson(*entry);
    return out;
}

}  // namespace vx::codecs
