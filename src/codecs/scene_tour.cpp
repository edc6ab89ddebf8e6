/*
 * Steps decoder cards through a list of scenes, always working one scene ahead. SceneTour::poll()
 * picks the scenes, runScene() turns them into jobs through sceneSendJobs(), and runJobs() sends
 * those through a TourSender and sorts the results into unanswered and refused cards. Two pieces
 * of state link one step to the next: the cards that were sent the pre-connect list, which get the
 * next apply, and the silent cards, which are probed before they get anything more.
 * SceneTourThread owns the loop and builds clock, sender and tour inside run(), so their state
 * stays on the worker.
 */
#include "codecs/scene_tour.h"

#include "codecs/boxes/box_texts.h"
#include "codecs/decoder_texts.h"
#include "codecs/sources/dec_source.h"
#include "foundation/delphi/format_text.h"
#include "foundation/device/monotonic_clock.h"
#include "foundation/ini/encrypt_ini_file.h"

#include <QTime>
#include <chrono>
#include <thread>

namespace vx::codecs {

namespace {

const QString kTourSection = QStringLiteral("IPDec");
const QString kTourIndexKey = QStringLiteral("Index");

}  // namespace

// Copies the entries into a hash held by the returned function, so later lookups do not touch the
// catalogue. Ids are matched without regard to case.
SourceLookup catalogueSnapshot(const DecSourceMgr& catalogue) {
    QHash<QString, ChannelEntry> entries;
    const DecSourceList& list = catalogue.activeList();
    // insert() replaces an existing key, so walking backwards makes the source with the lowest
    // index win when ids repeat.
    for (int i = list.count() - 1; i >= 0; --i) {
        if (const auto e = channelEntryOf(*list.at(i), 1))
            entries.insert(list.at(i)->idStr().toUpper(), *e);
    }
    return [entries](const QString& id, int chnId) -> std::optional<ChannelEntry> {
        const auto it = entries.constFind(id.toUpper());
        if (it == entries.constEnd())
            return std::nullopt;
        // The stored entry was built with channel number 1 as a filler; a copy gets the number
        // asked for, and the stored one stays as it is.
        ChannelEntry e = *it;
        e.chnId = chnId;
        return e;
    };
}

std::vector<int> ThreadedTourSender::runBatch(const std::vector<SendJob>& jobs, int waitMs) {
    SendBatch batch(configure_);
    // The cards take their sources together: every request is ready on an open connection
    // before any is sent.
    batch.startTogether(jobs, SendBatch::kGateReadyMs, [this] { return stop_ && stop_->load(); });
    // Waiting in slices lets a stop request be noticed within about 50 ms. A limit of 120 ms is
    // waited as 50, 50 and 20.
    constexpr int kSliceMs = 50;
    for (int waited = 0; waited < waitMs; waited += kSliceMs) {
        if (stop_ && stop_->load()) {
            batch.stop();
            break;
        }
        if (batch.waitAll(std::min(kSliceMs, waitMs - waited)))
            break;
    }
    // A job still waiting for its card counts as not answered.
    std::vector<int> results;
    for (int i = 0; i < batch.size(); ++i)
        results.push_back(batch.result(i));
    // Callers match results to jobs by index, so any missing tail is filled with -1, the code for
    // no answer.
    results.resize(jobs.size(), -1);
    return results;
    // Leaving the scope stops the workers still waiting for a card and joins them.
}

TourStatusFormats tourStatusFormats() {
    return {boxText("SDecTourStatus"), boxText("SDecTourUnanswered"), boxText("SDecTourRefused")};
}

// Gathers the windows of each card into at most two jobs, one per output. Windows on outputs 1, 2
// and 1 with channel objects a, b and c give one job with "a,b"-style joined text "a,c" for output
// 1 and one with "b" for output 2. Windows for which no channel object can be built are left out,
// and an output without any gets no job.
std::vector<SendJob> sceneSendJobs(const CellScene& scene, const SourceLookup& lookup,
                                   SendMode mode,
                                   const std::function<QString(const QString& ip)>& cardUrl) {
    std::vector<SendJob> jobs;
    for (const QString& card : scene.cardIpList()) {
        QString json[2];
        int counts[2] = {0, 0};
        for (const CellItem& w : scene.items) {
            if (w.cardIp != card)
                continue;
            const auto built = buildChannelJson(w, lookup);
            if (!built || built->json.isEmpty())
                continue;
            // Any output number other than 1 lands in the second slot and is sent as output 2.
            const int o = built->hdmiId == 1 ? 0 : 1;
            // The channel count comes from the first window on the output; later windows add only
            // their JSON, separated by a comma.
            if (json[o].isEmpty())
                counts[o] = built->count;
            else
                json[o] += u',';
            json[o] += built->json;
        }
        for (int o = 0; o < 2; ++o) {
            if (json[o].isEmpty())
                continue;
            SendJob j;
            j.url = cardUrl(card);
            j.mode = mode;
            j.hdmiId = o + 1;
            j.channelCount = counts[o];
            j.channelJson = json[o];
            jobs.push_back(j);
        }
    }
    return jobs;
}

int readTourIndex(const EncryptIniFile& ini) {
    return ini.readInteger(kTourSection, kTourIndexKey, 1);
}

void writeTourIndex(EncryptIniFile& ini, int index) {
    ini.writeInteger(kTourSection, kTourIndexKey, index);
}

// The sender and the clock are kept by reference and must outlive the tour. The dwell starts
// counting here, so the first step comes only after kTourFirstDwellSec.
SceneTour::SceneTour(std::vector<CellScene> scenes, SourceLookup lookup, TourSender& sender,
                     const MonotonicClock& clock, int startIndex, int cardPort)
    : scenes_(std::move(scenes)),
      lookup_(std::move(lookup)),
      sender_(sender),
      clock_(clock),
      cardPort_(cardPort),
      curIndex_(startIndex),
      lastTick_(clock.nowMs()) {
    const int count = static_cast<int>(scenes_.size());
    // A saved position can exceed a list that has since become shorter: position 7 with 5 scenes
    // becomes 5.
    if (curIndex_ > count) {
        decoderDebugLog(
            QStringLiteral("上次轮巡场景号:%1 实际场景数量:%2").arg(curIndex_).arg(count));
        curIndex_ = count;
    }
}

// Looks a scene up by its own number, not its place in the vector; when numbers repeat, the last
// one wins. The pointer stays valid because scenes_ is not changed after construction.
const CellScene* SceneTour::find(int idx) const {
    for (auto it = scenes_.rbegin(); it != scenes_.rend(); ++it) {
        if (it->sceneIdx == idx)
            return &*it;
    }
    return nullptr;
}

// Searches from a up to the scene count and does not wrap; -1 tells the caller to go on with
// firstEnabled(). With 5 scenes of which 2 and 4 take part, 3 gives 4, while 5 gives -1 and
// firstEnabled() then gives 2.
int SceneTour::nextEnabled(int a) const {
    const int count = static_cast<int>(scenes_.size());
    for (int i = a; i <= count; ++i) {
        const CellScene* s = find(i);
        if (s && s->cycle) {
            decoderDebugLog(i == a ? QStringLiteral("场景%1 正常参与轮巡.").arg(i)
                                   : QStringLiteral("选择下一个可用场景, 场景编号:%1 .").arg(i));
            return i;
        }
        if (i == a)
            decoderDebugLog(QStringLiteral("场景%1 不参与轮巡.").arg(i));
    }
    return -1;
}

int SceneTour::firstEnabled() const {
    const int count = static_cast<int>(scenes_.size());
    for (int i = 1; i <= count; ++i) {
        const CellScene* s = find(i);
        if (s && s->cycle) {
            decoderDebugLog(QStringLiteral("启用场景%1 .").arg(i));
            return i;
        }
    }
    return -1;
}

QString SceneTour::cardUrl(const QString& ip) const {
    return codecBaseUrl(ip, cardPort_);
}

// Between steps, curIndex_ is the scene already pre-connected, not the one on the wall. With
// scenes 1 to 3 all holding windows and taking part, and a start at 2, the first step switches to
// 2 and pre-connects 3, leaving curIndex_ at 3. The second shows 3, pre-connects 1 and leaves
// curIndex_ at 1.
SceneTour::Step SceneTour::poll() {
    const int count = static_cast<int>(scenes_.size());
    if (count == 0) {
        decoderDebugLog(QStringLiteral("场景数量为:%1").arg(0));
        return Step::Ended;
    }
    const qint64 now = clock_.nowMs();
    if (now - lastTick_ < qint64{dwellSec_} * 1000)
        return Step::Waiting;
    // Taken before anything is sent, so time spent on the cards counts towards the dwell: 3 s of
    // sending leaves 17 of 20.
    lastTick_ = now;
    const QString noScene = QStringLiteral("没有可用场景,如果建了场景未启用,请先启用.");
    // The start position may be a scene that does not take part, so it is checked and moved on if
    // needed.
    int idx = nextEnabled(curIndex_);
    if (idx < 0)
        idx = firstEnabled();
    if (idx < 0) {
        decoderDebugLog(noScene);
        return Step::Ended;
    }
    curIndex_ = idx;
    const int shown = curIndex_;
    Outcome outcome;
    // Nothing is pre-connected yet on the first step, so the scene is sent in full as a switch,
    // and only then is the following one pre-connected.
    if (firstRun_) {
        firstRun_ = false;
        int c = nextEnabled(curIndex_ + 1 > count ? 1 : curIndex_ + 1);
        if (c < 0)
            c = firstEnabled();
        if (c < 0) {
            decoderDebugLog(noScene + QStringLiteral("(2)"));
            return Step::Ended;
        }
        decoderDebugLog(QStringLiteral("上次场景号:%1 本次切换场景号:%1 预连接场景号:%2")
                            .arg(curIndex_)
                            .arg(c));
        outcome = runScene(curIndex_, SendMode::Switch);
        // This outcome is not shown, but a card that fails to answer here is remembered as silent
        // and is probed before the next apply.
        runScene(c, SendMode::PreConnect);
        curIndex_ = c;
    } else {
        int next = curIndex_ + 1;
        if (next > count) {
            decoderDebugLog(QStringLiteral("轮完最后一个场景, 重新从第一个开始."));
            next = 1;
        }
        int n = nextEnabled(next);
        if (n < 0)
            n = firstEnabled();
        if (n < 0) {
            decoderDebugLog(noScene + QStringLiteral("(3)"));
            return Step::Ended;
        }
        curIndex_ = n;
        decoderDebugLog(
            QStringLiteral("本次切换场景号:%1 预连接场景号:%2").arg(shown).arg(curIndex_));
        // The index passed is the scene to pre-connect next. The apply inside runScene() needs no
        // index, since it brings up what the cards already hold, which is the scene in shown.
        outcome = runScene(curIndex_, SendMode::Apply);
    }
    shownIndex_ = shown;
    statusText_ = statusOf(shown, outcome);
    // The scene now on the wall stays for its own dwell.
    if (const CellScene* s = find(shown))
        dwellSec_ = s->delaySec;
    return Step::Stepped;
}

QString SceneTour::cardOf(const SendJob& job) {
    return job.url.section(u'/', 2).section(u':', 0, 0);
}

QStringList SceneTour::silentCards() const {
    QStringList cards(silentCards_.begin(), silentCards_.end());
    // QSet has no fixed order, so sorting gives callers a stable list.
    cards.sort();
    return cards;
}

// When some cards gave no answer and others refused, both texts are built and joined by a space;
// the plain text is used only when both lists are empty.
QString SceneTour::statusOf(int scene, const Outcome& outcome) const {
    const QString time = QTime::currentTime().toString(QStringLiteral("HH:mm:ss"));
    if (outcome.unanswered.isEmpty() && outcome.refused.isEmpty())
        return delphiFormat(formats_.shown, {time, scene});
    QStringList parts;
    if (!outcome.unanswered.isEmpty())
        parts << delphiFormat(formats_.unanswered, {time, scene, outcome.unanswered.join(u',')});
    if (!outcome.refused.isEmpty())
        parts << delphiFormat(formats_.refused, {time, scene, outcome.refused.join(u',')});
    return parts.join(u' ');
}

// Runs up to two batches: probes to silent cards, then the jobs of the cards not held back. If
// card A is silent and has two jobs while B has one, A gets a single probe; should that fail, only
// B's job is sent and A is listed once as unanswered.
SceneTour::Outcome SceneTour::runJobs(const std::vector<SendJob>& jobs) {
    Outcome outcome;
    if (jobs.empty())
        return outcome;
    // A card that did not answer before is asked first: a stopped card would otherwise pile
    // up every step's request and carry them all out when it comes back.
    std::vector<SendJob> probes;
    QStringList probed;
    for (const SendJob& j : jobs) {
        const QString card = cardOf(j);
        // probes and probed grow together, so the same index names a probe and its card below.
        if (!silentCards_.contains(card) || probed.contains(card))
            continue;
        SendJob p;
        p.url = j.url;
        p.mode = SendMode::Probe;
        p.hdmiId = j.hdmiId;
        probes.push_back(p);
        probed << card;
    }
    if (!probes.empty()) {
        const std::vector<int> answers = sender_.runBatch(probes, kTourProbeWaitMs);
        for (size_t i = 0; i < probes.size(); ++i) {
            // Any code except -1 shows that the card is reachable, even a refusal, and releases it
            // for the jobs that follow.
            if (i < answers.size() && answers[i] != -1) {
                decoderDebugLog(QStringLiteral("解码卡 %1 重新应答.").arg(probed[int(i)]));
                silentCards_.remove(probed[int(i)]);
            }
        }
    }
    std::vector<SendJob> sent;
    for (const SendJob& j : jobs) {
        const QString card = cardOf(j);
        if (!silentCards_.contains(card)) {
            sent.push_back(j);
        } else if (!outcome.unanswered.contains(card)) {
            decoderDebugLog(QStringLiteral("解码卡 %1 没有应答, 不发送.").arg(card));
            outcome.unanswered << card;
        }
    }
    if (sent.empty())
        return outcome;
    const std::vector<int> results = sender_.runBatch(sent, kTourBatchWaitMs);
    for (size_t i = 0; i < sent.size(); ++i) {
        // A result the sender did not supply is treated as no answer.
        const int r = i < results.size() ? results[i] : -1;
        const QString card = cardOf(sent[i]);
        if (r == -1) {
            // From here on the card is held back until a probe in a later call gets an answer. A
            // refusal does not do this, because the card did reply.
            silentCards_.insert(card);
            if (!outcome.unanswered.contains(card))
                outcome.unanswered << card;
        } else if (r != 0 && !outcome.refused.contains(card)) {
            outcome.refused << card;
        }
    }
    return outcome;
}

// For Switch and PreConnect, idx is the scene being sent. For Apply, it is the scene to
// pre-connect once the cards have been told to show what they hold.
SceneTour::Outcome SceneTour::runScene(int idx, SendMode mode) {
    Outcome shown;
    const CellScene* scene = find(idx);
    if (!scene || !scene->cycle) {
        decoderDebugLog(QStringLiteral("场景%1 不参与轮巡.").arg(idx));
        return shown;
    }
    if (scene->items.empty())
        return shown;
    if (mode == SendMode::Apply) {
        // The apply goes to the cards that hold the pre-connected sources.
        std::vector<SendJob> applies;
        // One apply per card is enough, whatever number of outputs it has. This must run before
        // preConnectedCards_ is overwritten with the cards of the next scene.
        for (const QString& card : preConnectedCards_) {
            SendJob j;
            j.url = cardUrl(card);
            j.mode = SendMode::Apply;
            applies.push_back(j);
        }
        shown = runJobs(applies);
        decoderDebugLog(QStringLiteral("所有切换线程执行完毕."));
    }
    // After an apply, the list of the next scene goes out as a pre-connect, so it does not replace
    // the picture just shown.
    const SendMode listMode = mode == SendMode::Apply ? SendMode::PreConnect : mode;
    const std::vector<SendJob> jobs =
        sceneSendJobs(*scene, lookup_, listMode, [this](const QString& ip) { return cardUrl(ip); });
    const Outcome listed = runJobs(jobs);
    decoderDebugLog(QStringLiteral("所有预解码线程执行完毕."));
    if (listMode == SendMode::PreConnect) {
        // The next apply goes to every card of the list: one that did not take it is named
        // when the scene should show.
        QStringList cards;
        for (const SendJob& j : jobs) {
            // A card using both outputs has two jobs but must get only one apply.
            if (const QString card = cardOf(j); !cards.contains(card))
                cards << card;
        }
        preConnectedCards_ = cards;
    }
    // For an apply, the outcome of the pre-connect that followed is left out, as it concerns a
    // scene not yet on the wall.
    return mode == SendMode::Apply ? shown : listed;
}

SceneTourThread::SceneTourThread(std::vector<CellScene> scenes, SourceLookup lookup, int startIndex,
                                 QObject* parent)
    : QThread(parent),
      scenes_(std::move(scenes)),
      lookup_(std::move(lookup)),
      startIndex_(startIndex),
      formats_(tourStatusFormats()) {}

// run() uses members of this object, and destroying a QThread that is still running is fatal, so
// the worker must finish first.
SceneTourThread::~SceneTourThread() {
    requestStop();
    wait();
}

void SceneTourThread::run() {
    SteadyClock clock;
    // The sender watches the same stop flag as the loop, so a stop also ends a batch that is still
    // waiting for cards.
    ThreadedTourSender sender({}, &stop_);
    SceneTour tour(scenes_, lookup_, sender, clock, startIndex_);
    tour.setStatusFormats(formats_);
    while (!stop_.load()) {
        const SceneTour::Step step = tour.poll();
        if (step == SceneTour::Step::Ended)
            break;
        // Signals go out only after a real step, so the polls in between cause no traffic to the
        // receiver.
        if (step == SceneTour::Step::Stepped) {
            Q_EMIT statusChanged(tour.statusText());
            Q_EMIT indexChanged(tour.curIndex());
        }
        // The 200 ms pause is split into ten naps of 20 ms, so a stop is noticed within about one
        // nap.
        for (int i = 0; i < 10 && !stop_.load(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (stop_.load())
        decoderDebugLog(QStringLiteral("停止解码卡场景轮巡．"));
    decoderDebugLog(QStringLiteral("解码卡场景轮巡调度线程执行完毕."));
}

}  // namespace vx::codecs
