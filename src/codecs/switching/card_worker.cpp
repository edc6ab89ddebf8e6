/*
 * Lets decoder card jobs run on a worker thread while the host and the controller link stay on the
 * window's thread. For each job the device type and network mode are taken on the window's thread,
 * entered into WorkerHost on the worker, and used by the switcher from there. Calls that need the
 * controller go back to the owner thread through JobThread and block only the worker. Boxes pile
 * up in WorkerHost and travel back with the job's result.
 */
#include "codecs/switching/card_worker.h"

#include "codecs/codec_transport.h"
#include "codecs/decoder_helper.h"

#include <atomic>

namespace vx::codecs {

// The switcher's host on the worker: settings from the job's snapshot, the controller through
// the window's thread.
class CardWorker::WorkerHost final : public DecoderCardHost {
public:
    WorkerHost(DecoderCardHost& host, JobThread& thread) : host_(host), thread_(thread) {}

    void enter(const Snapshot& now) {
        deviceType_.store(now.deviceType);
        useNetOrCom_.store(now.useNetOrCom);
    }

    int deviceType() const override { return deviceType_.load(); }
    bool useNetOrCom() const override { return useNetOrCom_.load(); }
    // The posted call holds copies of the strings and a pointer to the real host, not to this
    // object, so it depends only on the host, which outlives the worker.
    void commLog(const QString& direction, const QString& operation, const QString& text) override {
        DecoderCardHost* host = &host_;
        thread_.postToOwner(
            [host, direction, operation, text] { host->commLog(direction, operation, text); });
    }
    // The controller reads start on the window's thread without waiting there; the worker
    // waits for their outcome.
    int readInputCardParams(int channel, QByteArray& block) override {
        DecoderCardHost* host = &host_;
        const auto got = thread_.awaitOnOwner<std::pair<int, QByteArray>>(
            [host, channel](std::function<void(std::pair<int, QByteArray>)> done) {
                host->readInputCardParamsLater(channel, std::move(done));
            });
        // No outcome at all reads as -1, and block stays as the caller passed it; otherwise the
        // host's own result code is passed on.
        if (!got)
            return -1;
        block = got->second;
        return got->first;
    }
    QString cardAddressByPassThrough(int slot, int port) override {
        DecoderCardHost* host = &host_;
        return thread_
            .awaitOnOwner<QString>([host, slot, port](std::function<void(QString)> done) {
                host->cardAddressByPassThroughLater(slot, port, std::move(done));
            })
            .value_or(QString());
    }
    // Goes through callOnOwner() because the host returns its result directly; the two reads above
    // get theirs through a completion callback.
    int switchDecoderSource(int channel, int subChannel, const QByteArray& record) override {
        DecoderCardHost* host = &host_;
        return thread_
            .callOnOwner([host, channel, subChannel, record] {
                return host->switchDecoderSource(channel, subChannel, record);
            })
            .value_or(-1);
    }
    // Boxes wait for the job's result, so they show once the window is no longer busy.
    void showInformation(const QString& text) override { boxes_.push_back({false, text}); }
    void showError(const QString& text) override { boxes_.push_back({true, text}); }
    // Leaves the list empty, so the next job does not show these boxes again.
    Boxes takeBoxes() { return std::exchange(boxes_, {}); }

private:
    DecoderCardHost& host_;
    JobThread& thread_;
    std::atomic<int> deviceType_{0};
    std::atomic<bool> useNetOrCom_{false};
    Boxes boxes_;  // the worker's thread only
};

// The controller pass-through on the worker: each message starts on the window's thread, which
// does not wait for its answer.
class CardWorker::WorkerLink final : public CodecPassThroughLink {
public:
    WorkerLink(CodecPassThroughLink& link, JobThread& thread) : link_(link), thread_(thread) {}
    QByteArray sendTMsg(const QByteArray& json, int slot, int port) override {
        CodecPassThroughLink* link = &link_;
        return thread_
            .awaitOnOwner<QByteArray>(
                [link, json, slot, port](std::function<void(QByteArray)> done) {
                    link->sendTMsgLater(json, slot, port, std::move(done));
                })
            .value_or(QByteArray());
    }

private:
    CodecPassThroughLink& link_;
    JobThread& thread_;
};

// The thread comes first, in the initializer list, because both wrappers keep a reference to it
// and the helper takes its stop flag. The switcher comes last, as it needs the finished helper and
// host. With a null link the helper gets no pass-through.
CardWorker::CardWorker(DecoderCardHost& host, CodecPassThroughLink* link,
                       std::shared_ptr<CardAddressCache> cache)
    : host_(host), thread_(std::make_unique<JobThread>()) {
    workerHost_ = std::make_unique<WorkerHost>(host, *thread_);
    helper_ = std::make_unique<DecoderHelper>();
    helper_->setStopFlag(thread_->stopFlag());
    if (link) {
        workerLink_ = std::make_unique<WorkerLink>(*link, *thread_);
        helper_->setPassThrough(workerLink_.get());
    }
    switcher_ = std::make_unique<DecoderSwitcher>(*helper_, *workerHost_, std::move(cache));
}

CardWorker::~CardWorker() {
    // Ends the thread while the switcher, helper and wrappers that a running job uses still exist.
    thread_.reset();
}

void CardWorker::setCardHttpPort(int port) {
    switcher_->setCardHttpPort(port);
}

void CardWorker::setTimeouts(int connectMs, int readMs) {
    helper_->setTimeouts(connectMs, readMs);
}

// Called by run() before the job is queued, since the host may be asked only on its own thread.
CardWorker::Snapshot CardWorker::snapshot() const {
    return {host_.deviceType(), host_.useNetOrCom()};
}

void CardWorker::enter(const Snapshot& now) {
    workerHost_->enter(now);
}

CardWorker::Boxes CardWorker::leave() {
    return workerHost_->takeBoxes();
}

// Back on the window's thread, and in the order of the job's calls: an error followed by an
// information shows as those two boxes, then the job's completion runs.
void CardWorker::show(const Boxes& boxes) {
    for (const auto& [error, text] : boxes) {
        if (error)
            host_.showError(text);
        else
            host_.showInformation(text);
    }
}

}  // namespace vx::codecs
