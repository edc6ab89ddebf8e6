#pragma once
// Decoder card exchanges off the window's thread. The worker owns a thread with a codec client
// and a decoder switcher of its own (sharing the card address cache it is given with the window);
// a job runs there with that switcher and its result comes back to the window's thread.
//
// The switcher's host and the controller pass-through belong to the window's thread: the worker
// reaches the controller (card records, pass-through messages, source records) through calls
// it waits for, and hands communications lines and operator boxes over without waiting, in
// the order they were made. The device type and network mode a job works with are those of
// the moment it was handed over.
//
// Destroying the worker cancels: exchanges in progress end at once, queued jobs are dropped and
// no result is delivered afterwards.

#include "codecs/job_thread.h"
#include "codecs/switching/decoder_switcher.h"

#include <QString>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

namespace vx::codecs {

class CodecPassThroughLink;
class DecoderHelper;

class CardWorker {
public:
    // `host` and `link` are used on the thread that creates the worker and must outlive it.
    CardWorker(DecoderCardHost& host, CodecPassThroughLink* link,
               std::shared_ptr<CardAddressCache> cache = nullptr);
    ~CardWorker();
    CardWorker(const CardWorker&) = delete;
    CardWorker& operator=(const CardWorker&) = delete;

    // Before the first job: the cards' web port and the client's time-outs.
    void setCardHttpPort(int port);
    void setTimeouts(int connectMs, int readMs);

    JobThread& thread() { return *thread_; }
    bool busy() const { return thread_->busy(); }

    // Runs `job(switcher)` on the worker; `done(result)` on the window's thread, after the
    // boxes the job asked for.
    template <typename Job, typename Done>
    void run(Job job, Done done) {
        using Result = std::invoke_result_t<Job&, DecoderSwitcher&>;
        const Snapshot now = snapshot();
        thread_->run(
            [this, now, job = std::move(job)]() mutable {
                enter(now);
                Result result = job(*switcher_);
                return std::pair<Result, Boxes>(std::move(result), leave());
            },
            [this, done = std::move(done)](std::pair<Result, Boxes> r) mutable {
                show(r.second);
                done(std::move(r.first));
            });
    }

private:
    struct Snapshot {
        int deviceType = 0;
        bool useNetOrCom = false;
    };
    // Operator boxes a job asked for: error (true) or information, and the text.
    using Boxes = std::vector<std::pair<bool, QString>>;
    Boxes leave();
    void show(const Boxes& boxes);
    class WorkerHost;
    class WorkerLink;

    Snapshot snapshot() const;
    void enter(const Snapshot& now);

    DecoderCardHost& host_;
    std::unique_ptr<WorkerHost> workerHost_;
    std::unique_ptr<WorkerLink> workerLink_;
    std::unique_ptr<DecoderHelper> helper_;
    std::unique_ptr<DecoderSwitcher> switcher_;
    // Declared last: the thread is joined before the parts it uses go.
    std::unique_ptr<JobThread> thread_;
};

}  // namespace vx::codecs
