#include "codecs/platforms/server_fetcher.h"

#include "codecs/job_thread.h"

namespace vx::codecs {

ServerFetcher::ServerFetcher(QString interfaceIni, QString keepFolder, QObject* parent)
    : QObject(parent),
      interfaceIni_(std::move(interfaceIni)),
      keepFolder_(std::move(keepFolder)),
      jobs_(std::make_unique<JobThread>()) {
    connect(jobs_.get(), &JobThread::busyChanged, this,
            [this](bool busy) { busyCursor_.show(busy); });
}

ServerFetcher::~ServerFetcher() = default;

bool ServerFetcher::busy() const {
    return jobs_->busy();
}

void ServerFetcher::fetch(DecSourceMgr& catalogue,
                          std::function<void(std::optional<QString>, QString)> done) {
    ServerFetchRequest request = fetchRequestFor(catalogue);
    request.limits = limits;
    request.stop = jobs_->stopFlag();
    request.interfaceIni = interfaceIni_;
    request.keepFolder = keepFolder_;
    // The outcome is moved into a shared holder: results travel by value.
    jobs_->run([request] { return std::make_shared<ServerFetchOutcome>(fetchServerSources(request)); },
               [&catalogue, done = std::move(done)](std::shared_ptr<ServerFetchOutcome> out) {
                   if (!applyServerFetch(catalogue, *out)) {
                       done(out->errorText, QString());
                       return;
                   }
                   done(std::nullopt, out->notice);
               });
}

}  // namespace vx::codecs
