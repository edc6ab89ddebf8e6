#pragma once
// The decoder-card scene tour: steps through the scenes that take part in it, keeps each on the
// wall for its dwell time and pre-connects the next one on the cards meanwhile, so the switch
// to it is immediate. The stepping logic (SceneTour) runs on an injected clock and sender; the
// worker (SceneTourThread) polls it every 200 ms and reports to the user interface thread
// through queued signals: the status text and the tour position to keep ("IPDec"/"Index").

#include "codecs/cell_scenes.h"
#include "codecs/send_jobs.h"

#include <QHash>
#include <QThread>
#include <atomic>
#include <functional>
#include <memory>

namespace vx {
class EncryptIniFile;
class MonotonicClock;
}  // namespace vx

namespace vx::codecs {

class DecSourceMgr;

using SourceLookup = std::function<std::optional<ChannelEntry>(const QString& idStr, int chnId)>;

// The catalogue's active sources as channel entries, taken on the thread that owns the
// catalogue, so a worker never reads the catalogue while it is edited.
SourceLookup catalogueSnapshot(const DecSourceMgr& catalogue);

// Runs a batch of send jobs in parallel and returns when all are done or the limit passed.
class TourSender {
public:
    virtual ~TourSender() = default;
    virtual void runBatch(const std::vector<SendJob>& jobs, int waitMs) = 0;
};

// While `stop` is set, a batch ends at once and its exchanges are cut short.
class ThreadedTourSender final : public TourSender {
public:
    explicit ThreadedTourSender(std::function<void(DecoderHelper&)> configure = {},
                                const std::atomic<bool>* stop = nullptr)
        : configure_(std::move(configure)), stop_(stop) {}
    void runBatch(const std::vector<SendJob>& jobs, int waitMs) override;

private:
    std::function<void(DecoderHelper&)> configure_;
    const std::atomic<bool>* stop_;
};

// The jobs that put a scene on its cards: per card (in window order) and output, the channel
// objects of its windows; `cardUrl` gives a card's base URL.
std::vector<SendJob> sceneSendJobs(const CellScene& scene, const SourceLookup& lookup,
                                   SendMode mode,
                                   const std::function<QString(const QString& ip)>& cardUrl);

inline constexpr int kTourBatchWaitMs = 5000;
inline constexpr int kTourFirstDwellSec = 20;

// "IPDec"/"Index" of the main configuration (default 1).
int readTourIndex(const EncryptIniFile& ini);
void writeTourIndex(EncryptIniFile& ini, int index);

class SceneTour {
public:
    enum class Step { Waiting, Stepped, Ended };

    SceneTour(std::vector<CellScene> scenes, SourceLookup lookup, TourSender& sender,
              const MonotonicClock& clock, int startIndex, int cardPort = kCodecHttpPort);

    // One look at the clock: steps when the dwell is over.
    Step poll();

    int curIndex() const { return curIndex_; }
    int dwellSec() const { return dwellSec_; }
    QString statusText() const { return statusText_; }
    // The status text's form: "%s" the time of the step, "%d" the scene (the caller's
    // language, taken on its thread).
    void setStatusFormat(const QString& format) { statusFormat_ = format; }
    // The scene on the wall after the last step; 0 before the first.
    int shownIndex() const { return shownIndex_; }

private:
    const CellScene* find(int idx) const;
    int nextEnabled(int a) const;
    int firstEnabled() const;
    void runScene(int idx, SendMode mode);
    QString cardUrl(const QString& ip) const;

    std::vector<CellScene> scenes_;
    SourceLookup lookup_;
    TourSender& sender_;
    const MonotonicClock& clock_;
    int cardPort_;
    bool firstRun_ = true;
    int curIndex_ = 1;
    int shownIndex_ = 0;
    int dwellSec_ = kTourFirstDwellSec;
    qint64 lastTick_ = 0;
    QString statusText_;
    QString statusFormat_ = QStringLiteral("[%s] %d");
    QStringList preConnectedCards_;
};

class SceneTourThread : public QThread {
    Q_OBJECT
public:
    // Loads nothing itself: the scenes, the catalogue snapshot and the start position come
    // from the caller on the user interface thread.
    SceneTourThread(std::vector<CellScene> scenes, SourceLookup lookup, int startIndex,
                    QObject* parent = nullptr);
    ~SceneTourThread() override;  // stops and waits

    void requestStop() { stop_.store(true); }

Q_SIGNALS:
    void statusChanged(const QString& text);
    void indexChanged(int index);

protected:
    void run() override;

private:
    std::vector<CellScene> scenes_;
    SourceLookup lookup_;
    int startIndex_;
    QString statusFormat_;  // in the language chosen when the tour started
    std::atomic<bool> stop_{false};
};

}  // namespace vx::codecs
