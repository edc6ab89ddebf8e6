#pragma once
// Switching decoder card outputs: one job sends one output's channel list to one card, on a
// worker thread of its own. A batch owns its workers: its wait has a limit, and a batch that is
// dropped stops its workers and waits for them, so no worker outlives what it uses.

#include "codecs/decoder_helper.h"

#include <QString>
#include <atomic>
#include <functional>
#include <memory>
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

// Runs one job on the calling thread with its own client; the stop flag ends waits early.
// `configure` may adjust the client (time-outs) before use. The card's result: 0 done, -1 no
// answer, a positive code from the card (the first failing message's).
int runSendJob(const SendJob& job, const std::atomic<bool>* stop,
                const std::function<void(DecoderHelper&)>& configure = {});

class SendBatch {
public:
    explicit SendBatch(std::function<void(DecoderHelper&)> configure = {});
    ~SendBatch();  // stops and joins every worker
    SendBatch(const SendBatch&) = delete;
    SendBatch& operator=(const SendBatch&) = delete;

    void start(const SendJob& job);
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
    std::vector<std::unique_ptr<Worker>> workers_;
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
