/*
 * Keeps the list of running jobs and derives the busy signals and the pointer from it. start()
 * enters a job and ties it to the object that asked. A delivered result, a closed or destroyed
 * dialog, cancel(), stopAll() and the destructor all finish it through end(), where the first
 * caller wins and later ones get false. The result is passed on only by the caller that won, so a
 * cancelled job stays silent.
 */
#include "extender/box_jobs.h"

#include "extender/extender_texts.h"

#include <QDialog>

#include <algorithm>

namespace vx::extender {

BoxJobs::BoxJobs(ExtenderSettings settings, QObject* parent)
    : QObject(parent), settings_(std::move(settings)),
      link_(std::make_unique<BoxLink>(clientOptions())) {}

BoxJobs::~BoxJobs() {
    stopAll();
}

ClientOptions linkOptions(const ExtenderSettings& settings, bool monitorLog) {
    ClientOptions o;
    o.boxPort = settings.boxPort;
    o.localPortBase = settings.localPortBase;
    o.replyTimeoutMs = settings.replyTimeoutMs;
    o.upgradeTimeoutMs = settings.upgradeTimeoutMs;
    o.monitorLog = monitorLog;
    return o;
}

ClientOptions BoxJobs::clientOptions() const {
    return linkOptions(settings_, true);
}

bool BoxJobs::busyWith(const QString& address) const {
    return std::any_of(jobs_.cbegin(), jobs_.cend(),
                       [&address](const std::shared_ptr<Job>& j) { return j->box == address; });
}

std::shared_ptr<BoxJobs::Job> BoxJobs::start(QObject* context, const QString& address) {
    auto job = std::make_shared<Job>();
    job->call = link_->call(address);
    job->box = address;
    job->context = context;
    // Asked before the push: busyWith() searches jobs_ and would otherwise find this very job, and
    // the signal for a newly busy box would not go out.
    const bool boxWasFree = !busyWith(address);
    jobs_.push_back(job);
    if (boxWasFree)
        Q_EMIT boxBusyChanged(address, true);
    ++running_;
    if (running_ == 1) {
        cursor_.show(true);
        Q_EMIT busyChanged(true);
    }
    if (context) {
        // A dialog that closes or goes takes its jobs with it.
        const std::weak_ptr<Job> weak = job;
        // The connections can outlast the job, so they hold it weakly. A dialog may report both
        // finished and destroyed; the second call finds the job gone or already ended.
        auto drop = [this, weak] {
            if (const auto j = weak.lock())
                end(*j);
        };
        connect(context, &QObject::destroyed, this, drop);
        if (auto* dialog = qobject_cast<QDialog*>(context))
            connect(dialog, &QDialog::finished, this, drop);
    }
    return job;
}

bool BoxJobs::end(Job& job) {
    if (job.ended)
        return false;
    // Set before the cancel and the signals, so a nested call for the same job returns at once and
    // running_ drops once per job.
    job.ended = true;
    job.call->cancel();
    const QString box = job.box;  // `job` may go with the list's entry
    jobs_.remove_if([&job](const std::shared_ptr<Job>& j) { return j.get() == &job; });
    // With two jobs on one box, ending the first still finds the second here, and the box stays
    // busy until that one ends too.
    if (!busyWith(box))
        Q_EMIT boxBusyChanged(box, false);
    --running_;
    if (running_ == 0) {
        cursor_.show(false);
        Q_EMIT busyChanged(false);
    }
    return true;
}

void BoxJobs::cancel(QObject* context) {
    // A copy, because end() removes entries from jobs_ and would invalidate the iteration; its
    // shared pointers also keep each job alive through its own end().
    const std::list<std::shared_ptr<Job>> all = jobs_;
    for (const std::shared_ptr<Job>& j : all) {
        if (j->context == context)
            end(*j);
    }
}

void BoxJobs::stopAll() {
    const std::list<std::shared_ptr<Job>> all = jobs_;
    for (const std::shared_ptr<Job>& j : all)
        end(*j);
}

void loginBox(BoxCall& call, const ExtenderSettings& settings, const QString& address, int id,
              std::function<void(const LoginOutcome&)> done) {
    call.setBox(address);
    // Without an account no login is sent: `done` runs before this function returns, with a
    // NoSocket outcome carrying the text to show.
    if (!settings.hasAccount()) {
        LoginOutcome out;
        out.outcome.status = RpcStatus::NoSocket;
        out.outcome.message = kmText("SKmNoAccount");
        done(out);
        return;
    }
    call.loginWith(settings.boxUser, settings.boxPassword, id, id, std::move(done));
}

}  // namespace vx::extender
