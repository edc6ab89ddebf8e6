/*
 * Sends channel lists to decoder cards, one worker thread per job, and lets several jobs fire
 * their last request almost at once. SendBatch owns the threads and the gates; a worker calls
 * runSendJob, whose client passes its connected socket and request to StartGate::handOver and
 * sleeps there until release() has written for it. The gate's mutex guards its count, its open
 * state and the pending list, whose entries live on the stacks of the sleeping jobs. Stopping has
 * a fixed order: set the shared flag, then wake the gates. The last two functions build the
 * channel data that a job carries.
 */
#include "codecs/send_jobs.h"

#include <QJsonArray>

#include "codecs/cell_scenes.h"
#include "codecs/decoder_texts.h"
#include "codecs/sources/dec_source.h"

#include <QElapsedTimer>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include <sys/socket.h>

namespace vx::codecs {

qint64 StartGate::handOver(qintptr socket, const QByteArray& request,
                           const std::atomic<bool>* stop) {
    std::unique_lock lock(mutex_);
    ++arrived_;
    if (open_) {
        changed_.notify_all();
        return 0;  // after the start: the job sends at once
    }
    Pending mine{socket, &request, -2};
    pending_.push_back(&mine);
    changed_.notify_all();
    // No timed wake-ups while waiting: one of them could take the processor from the thread
    // that sends at the start. A stop wakes the waits (wake()).
    changed_.wait(lock, [&] { return mine.written != -2 || (stop && stop->load()); });
    // A stopped job must take its entry out before it returns: the entry lies on this stack, and a
    // later release() would write through a dangling pointer. A request already written returns
    // its count even if the stop flag is set as well.
    if (mine.written == -2) {
        pending_.erase(std::find(pending_.begin(), pending_.end(), &mine));
        return -1;
    }
    return mine.written;
}

void StartGate::leave() {
    std::lock_guard lock(mutex_);
    ++arrived_;
    changed_.notify_all();
}

bool StartGate::release(int readyMs, const std::function<bool()>& stopped) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(readyMs);
    std::unique_lock lock(mutex_);
    while (arrived_ < expected_ && std::chrono::steady_clock::now() < deadline) {
        if (stopped && stopped()) {
            changed_.notify_all();  // the jobs see their stop flag
            return false;
        }
        // Waits in slices of at most 50 ms, because `stopped` is a plain callback that cannot
        // notify the condition. When the deadline passes, the requests handed over so far are sent
        // without the late jobs.
        changed_.wait_until(lock, std::min(deadline, std::chrono::steady_clock::now() +
                                                         std::chrono::milliseconds(50)));
    }
    if (stopped && stopped()) {
        changed_.notify_all();
        return false;
    }
    // Every request in a row; what the socket does not take at once its job sends itself.
    for (Pending* p : pending_) {
        const ssize_t n = ::send(static_cast<int>(p->socket), p->request->constData(),
                                 static_cast<size_t>(p->request->size()),
                                 MSG_NOSIGNAL | MSG_DONTWAIT);
        // A failed write counts as 0, so the job sends the whole request itself; 300 of 500 bytes
        // taken leaves it the last 200.
        p->written = n > 0 ? n : 0;
    }
    pending_.clear();
    open_ = true;
    changed_.notify_all();
    return true;
}

void StartGate::wake() {
    // Taking the mutex closes the gap between a job's look at its flag and its falling asleep; a
    // notification in between would be lost.
    std::lock_guard lock(mutex_);
    changed_.notify_all();
}

bool StartGate::released() const {
    std::lock_guard lock(mutex_);
    return open_;
}

int StartGate::arrived() const {
    std::lock_guard lock(mutex_);
    return arrived_;
}

int runSendJob(const SendJob& job, const std::atomic<bool>* stop,
               const std::function<void(DecoderHelper&)>& configure, StartGate* gate) {
    bool handed = false;
    // Counts the job as arrived on whichever return path it takes, so release() does not wait out
    // its deadline for a job that could not connect. `handed` is a reference because the send gate
    // sets it later.
    struct Leave {
        StartGate* gate;
        const bool& handed;
        ~Leave() {
            if (gate && !handed)
                gate->leave();
        }
    } leave{gate, handed};
    const auto gateLast = [&](DecoderHelper& d) {
        if (!gate)
            return;
        d.setSendGate([gate, stop, &handed](qintptr socket, const QByteArray& request) {
            handed = true;
            return gate->handOver(socket, request, stop);
        });
    };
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
        // The gate goes in after the pre-connect and its delay; set earlier, it would hold the
        // pre-connect request instead of the apply.
        gateLast(d);
        const int applied = d.applyPreConnect();
        // Apply is sent even after a failed pre-connect, but the earlier code wins: 5 then 0 gives
        // 5, 0 then -1 gives -1.
        return r != 0 ? r : applied;
    }
    gateLast(d);
    switch (job.mode) {
        case SendMode::Switch:
            return d.setChannelConfig(job.hdmiId,
                                      completeChannelList(job.channelJson, job.channelCount));
        case SendMode::Apply:
            return d.applyPreConnect();
        case SendMode::PreConnect:
            return d.preConnectChannels(job.hdmiId,
                                        completeChannelList(job.channelJson, job.channelCount));
        case SendMode::Probe: {
            d.setSendGate({});
            QJsonArray modes;
            return d.getPreviewMode({job.hdmiId}, modes);
        }
        case SendMode::None:
            d.setSendGate({});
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

void SendBatch::startTogether(const std::vector<SendJob>& jobs, int readyMs,
                              const std::function<bool()>& stopped) {
    // Jobs started earlier are not part of this start.
    gates_.push_back(std::make_unique<StartGate>(static_cast<int>(jobs.size())));
    // Workers keep this raw pointer. The gate sits behind a unique_ptr, so its address holds when
    // gates_ grows.
    StartGate* g = gates_.back().get();
    for (const SendJob& j : jobs)
        start(j, g);
    // An early end stops the whole batch, jobs started before this call included; without it the
    // jobs at the gate would sleep on.
    if (!g->release(readyMs, [&] { return stop_.load() || (stopped && stopped()); }))
        stop();
}

void SendBatch::start(const SendJob& job) {
    start(job, nullptr);
}

void SendBatch::start(const SendJob& job, StartGate* gate) {
    auto w = std::make_unique<Worker>();
    Worker* raw = w.get();
    // The job is copied into the thread, as the caller's may be gone before the worker reads it.
    raw->thread = std::thread([this, raw, job, gate] {
        const int r = runSendJob(job, &stop_, configure_, gate);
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
    // One deadline for the whole batch: with 1000 ms, a first worker taking 600 leaves 400 for the
    // others.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (auto& w : workers_) {
        std::unique_lock lock(w->mutex);
        if (!w->done.wait_until(lock, deadline, [&] { return w->finished; }))
            return false;
    }
    return true;
}

void SendBatch::stop() {
    // Not reset anywhere here, so a job started later on this batch finds the flag already set.
    stop_.store(true);
    for (auto& gate : gates_)
        gate->wake();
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
    // Channel 3 gives output 1, channel 4 gives output 2.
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
