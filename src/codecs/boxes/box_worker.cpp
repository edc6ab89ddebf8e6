#include "codecs/boxes/box_worker.h"

#include "codecs/boxes/box_texts.h"
#include "codecs/decoder_texts.h"
#include "foundation/users/user_mgr.h"

namespace vx::codecs {

bool BoxEnv::admin() const {
    return isAdmin ? isAdmin() : userMgr().isAdmin();
}

// The pass-through on the worker: each message starts on the window's thread, which does not
// wait for its answer.
class BoxWorker::OwnerLink final : public CodecPassThroughLink {
public:
    OwnerLink(CodecPassThroughLink* link, JobThread*& thread) : link_(link), thread_(thread) {}
    QByteArray sendTMsg(const QByteArray& json, int slot, int port) override {
        if (!link_ || !thread_)
            return {};
        CodecPassThroughLink* link = link_;
        return thread_
            ->awaitOnOwner<QByteArray>(
                [link, json, slot, port](std::function<void(QByteArray)> done) {
                    link->sendTMsgLater(json, slot, port, std::move(done));
                })
            .value_or(QByteArray());
    }

private:
    CodecPassThroughLink* link_;
    JobThread*& thread_;
};

BoxWorker::BoxWorker(BoxEnv env, QObject* parent) : QObject(parent), env_(std::move(env)) {
    thread_ = std::make_unique<JobThread>();
    threadPtr_ = thread_.get();
    link_ = std::make_unique<OwnerLink>(env_.passThrough, threadPtr_);
    connect(thread_.get(), &JobThread::busyChanged, this, &BoxWorker::busyChanged);
}

BoxWorker::~BoxWorker() {
    // Joins; results not delivered are dropped. The pointer stays set while the thread ends:
    // a job still starting reads its stop flag through it.
    delete thread_.get();
    (void)thread_.release();
}

void BoxWorker::configure(DecoderHelper& d, const BoxTarget& target) {
    d.baseUrl = codecBaseUrl(target.ip, env_.httpPort);
    d.useHttp = target.useHttp;
    d.cardSlot = target.cardSlot;
    d.ctrlPort = target.ctrlPort;
    d.setPassThrough(link_.get());
    d.setStopFlag(thread_->stopFlag());
    d.setTimeouts(env_.connectTimeoutMs, env_.readTimeoutMs);
}

QString boxResultText(int result) {
    // No answer: the device may be gone, or stopped and carry the command out later.
    if (result == -1)
        return boxText("SBoxNoAnswer");
    return decoderErrorText(result);
}

}  // namespace vx::codecs
