#include "codecs/platforms/server_fetcher.h"

#include "codecs/job_thread.h"
#include "codecs/sources/source_texts.h"

namespace vx::codecs {

ServerFetcher::ServerFetcher(QString interfaceIni, QString keepFolder, QObject* parent)
    : QObject(parent),
      interfaceIni_(std::move(interfaceIni)),
      keepFolder_(std::move(keepFolder)),
      jobs_(std::make_unique<JobThread>()) {}

ServerFetcher::~ServerFetcher() {
    // The worker goes first: results not delivered yet are dropped with it.
    jobs_.reset();
}

bool ServerFetcher::busy() const {
    return current_.has_value() || !waiting_.empty();
}

void ServerFetcher::fetch(DecSourceMgr& catalogue, Done done) {
    waiting_.push_back(Turn{&catalogue, std::move(done)});
    busyCursor_.show(true);
    if (!current_)
        startNext();
}

void ServerFetcher::startNext() {
    if (waiting_.empty()) {
        busyCursor_.show(false);
        return;
    }
    current_ = std::move(waiting_.front());
    waiting_.pop_front();
    ServerFetchRequest request = fetchRequestFor(*current_->catalogue);
    request.limits = limits;
    request.stop = jobs_->stopFlag();
    request.interfaceIni = interfaceIni_;
    request.keepFolder = keepFolder_;
    // The outcome is moved into a shared holder: results travel by value.
    jobs_->run(
        [request] { return std::make_shared<ServerFetchOutcome>(fetchServerSources(request)); },
        [this](std::shared_ptr<ServerFetchOutcome> out) {
            if (out->code != kFetchOk || !out->fetched) {
                finish(out->errorText, QString());
                return;
            }
            merge(std::move(out), 0);
        });
}

void ServerFetcher::merge(std::shared_ptr<ServerFetchOutcome> outcome, int run) {
    if (run >= kMergeRuns) {
        dispose(std::move(outcome));
        finish(srcText("SPlatformListChanged"), QString());
        return;
    }
    // The window's thread copies the identifiers only; the worker reads the fetched catalogue,
    // which nothing else touches until the result is back.
    auto copy = std::make_shared<LocalListCopy>(copyLocalList(*current_->catalogue));
    jobs_->run(
        [copy, outcome, hold = beforeMerge] {
            if (hold)
                hold();
            return std::make_shared<MergedFetch>(mergeServerFetch(*copy, *outcome->fetched));
        },
        [this, outcome, run](std::shared_ptr<MergedFetch> merged) mutable {
            if (!applyMergedFetch(*current_->catalogue, *merged, *outcome)) {
                // The local list changed while the merge ran: run it again from the list as
                // it is now.
                dispose(std::move(merged));
                merge(std::move(outcome), run + 1);
                return;
            }
            const QString notice = outcome->notice;
            // What was replaced is freed on the worker.
            dispose(std::move(merged));
            dispose(std::move(outcome));
            finish(std::nullopt, notice);
        });
}

void ServerFetcher::dispose(std::shared_ptr<void> garbage) {
    jobs_->run([garbage = std::move(garbage)]() mutable { garbage.reset(); }, [] {});
}

void ServerFetcher::finish(std::optional<QString> failure, const QString& notice) {
    Done done = std::move(current_->done);
    current_.reset();
    // The next fetch starts before `done` runs, so a fetch asked for from `done` queues behind
    // it; `done` may end this object, so nothing of it is touched afterwards.
    const bool more = !waiting_.empty();
    if (more)
        startNext();
    else
        busyCursor_.show(false);
    done(std::move(failure), notice);
}

}  // namespace vx::codecs
