#pragma once
// The controller as the setup dialogs use it. Writes go on the device manager's send queue,
// each sent once (a controller that was only stopped carries out every copy it got when it
// resumes); every outcome is collected and, once nothing is pending, `settled` reports the
// frames the controller refused or never confirmed, so a dialog can show them instead of
// pretending success. Offline (demo mode) nothing answers: a frame sent there counts as written.
// A link puts one of its frames into the device queue at a time (the queue sends one frame at
// a time anyway); the others wait on the link and can be taken back unsent (withdrawUnsent):
// a write the controller stopped answering then ends without the rest going out late.
// Reads run through read(): the read sequence runs on the link's worker (the window's
// thread never waits for the controller) and its value comes back to a completion on the
// window's thread; while one runs the link is busy (busyChanged), and the dialogs grey their
// buttons and show "正在与控制器通讯……". A dialog that closes calls cancelReads() (or is
// gone): the sequence stops and its completion never runs.

#include "foundation/device/controller_channel.h"
#include "foundation/device/device_jobs.h"
#include "foundation/device/send_queue.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QObject>
#include <functional>
#include <deque>
#include <map>
#include <vector>
#include <memory>

namespace vx {

class DeviceMagr;

class CtrlLink : public QObject, public ControllerChannel {
    Q_OBJECT
public:
    // `magr` may be the same object as `inner`; without it writes are queued unchecked.
    CtrlLink(ControllerChannel& inner, DeviceMagr* magr, QObject* parent = nullptr);

    ~CtrlLink() override;

    // Runs `sequence` (reads over the channel it is given; it returns a value) on the link's
    // worker, one after another; `done` gets the value later on this thread while `receiver`
    // exists. Busy until then.
    template <typename Sequence, typename Done>
    void read(Sequence sequence, Done done, QObject* receiver) {
        jobs_->run(std::move(sequence), std::move(done), receiver);
    }
    // Stops the running read and drops the queued ones; their completions never run.
    void cancelReads() { jobs_->cancel(); }
    // From a read sequence: runs `fn` here later unless the reads are cancelled first.
    void postFromRead(std::function<void()> fn) { jobs_->post(std::move(fn)); }
    bool busy() const { return jobs_->busy(); }
    int pendingWrites() const { return pending_; }
    // The frames queued through this link since it was made.
    int framesQueued() const { return framesQueued_; }
    // Frames of the writes that failed since the last report.
    const QByteArrayList& failedWrites() const { return failed_; }
    // Of those, the frames the controller never answered (timed out or not written).
    const QByteArrayList& unansweredWrites() const { return unanswered_; }
    // This link's frames that wait for their answer or for their turn, in queue order.
    QByteArrayList framesOut() const;
    // Of the frames the last `settled` reported, those the controller never answered (timed
    // out or not written): unlike a refusal, such a frame may still be carried out.
    const QByteArrayList& lastUnanswered() const { return lastUnanswered_; }
    // Takes back this link's frames that wait for their turn (never handed to the queue): they
    // never go out and count neither as failed nor as unanswered. The frames taken back, in
    // order.
    QByteArrayList withdrawUnsent();

    // ControllerChannel
    int queueCommand(const QByteArray& frame, int timeoutMs) override;
    bool commandsEnabled() const override { return inner_.commandsEnabled(); }
    bool isBusy() const override { return inner_.isBusy(); }
    bool offlineMode() const override { return inner_.offlineMode(); }
    bool isDevMode() const override { return inner_.isDevMode(); }
    bool isBrenholt() const override { return inner_.isBrenholt(); }
    bool isChannelVersion() const override { return inner_.isChannelVersion(); }
    bool waitIdle(int timeoutMs) override { return inner_.waitIdle(timeoutMs); }
    void delay(int ms) override { inner_.delay(ms); }
    bool beginExclusive(bool showHourglass, int timeoutMs) override {
        return inner_.beginExclusive(showHourglass, timeoutMs);
    }
    void endExclusive() override { inner_.endExclusive(); }
    bool sendToController(const QByteArray& frame, bool forceNetwork = false,
                          bool broadcast = false) override {
        return inner_.sendToController(frame, forceNetwork, broadcast);
    }
    LineRead readLine(int timeoutMs, bool forceNetwork = false) override {
        return inner_.readLine(timeoutMs, forceNetwork);
    }
    QByteArray waitReplyOf(QByteArrayView keyword, int timeoutMs) override {
        return inner_.waitReplyOf(keyword, timeoutMs);
    }
    void reportProgress(int percent) override { inner_.reportProgress(percent); }
    const MonotonicClock& linkClock() const override { return inner_.linkClock(); }

Q_SIGNALS:
    void busyChanged(bool busy);
    // The controller answered one of this link's frames (took or refused it).
    void frameAnswered();
    // Every queued write has ended; `failed` holds the frames that did not succeed.
    void settled(const QByteArrayList& failed);

private:
    void finishWrite(const QByteArray& frame, FrameOutcome outcome);
    bool enqueue(const QByteArray& frame, int timeoutMs);
    // Hands the next waiting frame to the queue once none of this link's is there.
    void feedNext();

    ControllerChannel& inner_;
    DeviceMagr* magr_;
    std::unique_ptr<DeviceJobs> jobs_;
    int pending_ = 0;
    int framesQueued_ = 0;
    std::map<quint64, QByteArray> queued_;  // this link's frame in the queue, by queue id
    struct Waiting {
        QByteArray frame;
        int timeoutMs = 0;
    };
    std::deque<Waiting> waiting_;  // this link's frames after it, not handed to the queue yet
    QByteArrayList failed_;
    QByteArrayList unanswered_;
    QByteArrayList lastUnanswered_;
};

// The frames' command words, joined for a message ("scn2, wrot").
QString frameWords(const QByteArrayList& frames);

}  // namespace vx
