#pragma once
// Switching decoder card outputs: one job sends one output's channel list to one card, on a
// worker thread of its own. A batch owns its workers: its wait has a limit, and a batch that is
// dropped stops its workers and waits for them, so no worker outlives what it uses.

#include "codecs/decoder_helper.h"

#include <QString>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace vx::codecs {

class DecSource;
struct CellItem;

enum class SendMode {
    None = 0,
    Switch = 1,      // complete the list and switch directly (128)
    Apply = 2,       // apply the pre-connected sources (134)
    PreConnect = 3,  // complete the list and pre-connect it (132)
    Probe = 4,       // reads the output's preview mode (112): whether the card answers at all
};

struct SendJob {
    QString url;  // "http://<card>:8088"
    SendMode mode = SendMode::None;
    QString channelJson = QStringLiteral("-");
    int hdmiId = 1;
    int channelCount = 1;
    bool preConnect = false;  // pre-connect, wait, apply
    int preConnectDelayMs = 2000;
};

// A common start for the last request of several jobs: each job connects to its card and
// prepares its request, then hands both over and waits; once every job has (or given up before),
// one thread writes all the requests in a row, so the cards get them at nearly the same time
// however busy the machine is. A job that comes after the start sends at once.
class StartGate {
public:
    explicit StartGate(int expected) : expected_(expected) {}
    // A job's side: the connected socket and its request. Returns the bytes written for it (the
    // job sends any rest), or -1 when the stop flag ended the wait.
    qint64 handOver(qintptr socket, const QByteArray& request, const std::atomic<bool>* stop);
    // A job that ends without handing over (no connection).
    void leave();
    // Waits until every job has handed over or left, at most readyMs, then sends; false when
    // `stopped` ended the wait (nothing is sent then).
    bool release(int readyMs, const std::function<bool()>& stopped);
    bool released() const;
    // Wakes the jobs waiting, so they see their stop flag.
    void wake();
    // Jobs that have handed over or left.
    int arrived() const;

private:
    struct Pending {
        qintptr socket = -1;
        const QByteArray* request = nullptr;
        qint64 written = -2;  // -2 not yet sent
    };
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    const int expected_;
    int arrived_ = 0;
    bool open_ = false;
    std::vector<Pending*> pending_;
};

// Runs one job on the calling thread with its own client; the stop flag ends waits early.
// `configure` may adjust the client (time-outs) before use. With a gate, the job's last request
// waits for its common start. The card's result: 0 done, -1 no answer, a positive code from the
// card (the first failing message's).
int runSendJob(const SendJob& job, const std::atomic<bool>* stop,
                const std::function<void(DecoderHelper&)>& configure = {},
                StartGate* gate = nullptr);

class SendBatch {
public:
    explicit SendBatch(std::function<void(DecoderHelper&)> configure = {});
    ~SendBatch();  // stops and joins every worker
    SendBatch(const SendBatch&) = delete;
    SendBatch& operator=(const SendBatch&) = delete;

    void start(const SendJob& job);
    // Starts every job with a common start for their last requests (StartGate) and returns
    // once they are sent: when all jobs are ready, or readyMs after the start at the latest.
    // `stopped` (besides stop()) ends that wait early.
    void startTogether(const std::vector<SendJob>& jobs, int readyMs = kGateReadyMs,
                       const std::function<bool()>& stopped = {});
    static constexpr int kGateReadyMs = 1500;
    // Waits until every worker is done, at most timeoutMs; true when all are.
    bool waitAll(int timeoutMs);
    void stop();
    int size() const { return static_cast<int>(workers_.size()); }
    // The result of the i-th job started; -1 while it runs.
    int result(int i) const;

private:
    struct Worker;
    std::function<void(DecoderHelper&)> configure_;
    std::atomic<bool> stop_{false};
    std::vector<std::unique_ptr<StartGate>> gates_;
    std::vector<std::unique_ptr<Worker>> workers_;
    void start(const SendJob& job, StartGate* gate);
};

// The channel entry of a decoder source (its effective values); nullopt when its URL template
// does not format.
std::optional<ChannelEntry> channelEntryOf(const DecSource& source, int chnId);

// The channel object of one scene window. hdmiId 1 for an odd channel, 2 for an even one; a
// whole-output window is window 1. A source that is not found clears a whole output ("-") and
// leaves a split window out (nullopt).
struct WindowJson {
    int hdmiId = 1;
    QString json;
    int count = 1;
};
std::optional<WindowJson> buildChannelJson(
    const CellItem& window,
    const std::function<std::optional<ChannelEntry>(const QString& idStr, int chnId)>& lookup);

}  // namespace vx::codecs
