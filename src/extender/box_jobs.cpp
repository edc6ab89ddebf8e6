#include "extender/box_jobs.h"

#include "extender/extender_texts.h"

namespace vx::extender {

BoxJobs::BoxJobs(ExtenderSettings settings, QObject* parent)
    : QObject(parent), settings_(std::move(settings)),
      stop_(std::make_shared<std::atomic<bool>>(false)) {
    pool_.setMaxThreadCount(4);
}

BoxJobs::~BoxJobs() {
    stopAll();
    pool_.waitForDone();
}

ClientOptions BoxJobs::clientOptions() const {
    ClientOptions o;
    o.boxPort = settings_.boxPort;
    o.localPortBase = settings_.localPortBase;
    o.replyTimeoutMs = settings_.replyTimeoutMs;
    o.upgradeTimeoutMs = settings_.upgradeTimeoutMs;
    o.monitorLog = true;
    return o;
}

void BoxJobs::stopAll() {
    stop_->store(true);
}

void BoxJobs::finished() {
    --running_;
    if (running_ == 0) {
        cursor_.show(false);
        Q_EMIT busyChanged(false);
    }
}

LoginOutcome loginBox(BoxClient& client, const ExtenderSettings& settings, const QString& address,
                      int id) {
    client.setBox(address);
    if (!settings.hasAccount()) {
        LoginOutcome out;
        out.outcome.status = RpcStatus::NoSocket;
        out.outcome.message = kmText("SKmNoAccount");
        return out;
    }
    return client.loginWith(settings.boxUser, settings.boxPassword, id, id);
}

}  // namespace vx::extender
