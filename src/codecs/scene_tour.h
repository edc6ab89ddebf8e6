#pragma once
// The decoder-card scene tour: steps through the scenes that take part in it, keeps each on the
// wall for its dwell time and pre-connects the next one on the cards meanwhile, so the switch
// to it is immediate. The stepping logic (SceneTour) runs on an injected clock and sender; the
// worker (SceneTourThread) polls it every 200 ms and reports to the user interface thread
// through queued signals: the status text and the tour position to keep ("IPDec"/"Index").

#include "codecs/cell_scenes.h"
#include "codecs/send_jobs.h"

#include <QHash>
#include <QSet>
#include <QStringList>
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

// Runs a batch of send jobs in parallel and returns when all are done or the limit passed:
// per job the card's result (0 done, -1 no answer in time, a positive code: the card's
// refusal).
class TourSender {
public:
    virtual ~TourSender() = default;
    virtual std::vector<int> runBatch(const std::vector<SendJob>& jobs, int waitMs) = 0;
};

// While `stop` is set, a batch ends at once and its exchanges are cut short.
class ThreadedTourSender final : public TourSender {
public:
    explicit ThreadedTourSender(std::function<void(DecoderHelper&)> configure = {},
                                const std::atomic<bool>* stop = nullptr)
        : configure_(std::move(configure)), stop_(stop) {}
    std::vector<int> runBatch(const std::vector<SendJob>& jobs, int waitMs) override;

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
// A card that left a request unanswered is asked this long whether it answers again before
// it gets the next one.
inline constexpr int kTourProbeWaitMs = 2000;
inline constexpr int kTourFirstDwellSec = 20;

// "IPDec"/"Index" of the main configuration (default 1).
int readTourIndex(const EncryptIniFile& ini);
void writeTourIndex(EncryptIniFile& ini, int index);

// The tour's status texts: the scene every card took, and one some cards did not take
// ("%s" the time, "%d" the scene, the second "%s" the cards).
struct TourStatusFormats {
    QString shown = QStringLiteral("[%s] %d");
    QString unanswered = QStringLiteral("[%s] %d: %s ?");
    QString refused = QStringLiteral("[%s] %d: %s !");
};
// The formats in the language chosen (taken on the window's thread).
TourStatusFormats tourStatusFormats();

// Steps the tour. A card that left a request unanswered (stopped, gone, busy) gets no further
// scene until it answers a read again: a card that comes back then carries out at most the
// one request it held, not every step it missed. The status text names the scene on the wall
// and the cards that did not take it.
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
    // The status texts' forms (the caller's language, taken on its thread).
    void setStatusFormats(const TourStatusFormats& formats) { formats_ = formats; }
    // The scene on the wall after the last step; 0 before the first.
    int shownIndex() const { return shownIndex_; }
    // The cards the tour holds its requests from until they answer again.
    QStringList silentCards() const;

private:
    // The cards of a batch that did not take it: no answer (or held back), or refused.
    struct Outcome {
        QStringList unanswered;
        QStringList refused;
    };
    const CellScene* find(int idx) const;
    int nextEnabled(int a) const;
    int firstEnabled() const;
    // Sends the scene; the outcome of what puts it on the wall (a switch, or the apply of
    // what was pre-connected).
    Outcome runScene(int idx, SendMode mode);
    // Sends the jobs to the cards that answer: a silent card is asked first and held back
    // while it stays silent.
    Outcome runJobs(const std::vector<SendJob>& jobs);
    QString cardUrl(const QString& ip) const;
    static QString cardOf(const SendJob& job);
    QString statusOf(int scene, const Outcome& outcome) const;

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
    TourStatusFormats formats_;
    QStringList preConnectedCards_;
    QSet<QString> silentCards_;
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
    TourStatusFormats formats_;  // in the language chosen when the tour started
    std::atomic<bool> stop_{false};
};

}  // namespace vx::codecs
