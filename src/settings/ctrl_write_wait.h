#pragma once
// How a setup dialog writes to the controller and waits: while the frames are out the dialog
// shows its busy state; once every frame has an answer, a refused or unanswered frame is shown
// by its command word and the dialog stays as it is, and only when all were accepted does the
// dialog go on (`written`). Offline (demo mode) a frame sent counts as accepted (CtrlLink).
// A frame the controller never answered is not told as refused: it may still be carried out
// when the controller answers again, so the dialog says so and (with a reread set) reads the
// controller again once it answers.
//
// A write has one deadline, the dialog's own, however many frames it holds: when the
// controller answers none of them for that long (counted from the write and from each
// answer), the write is told at once as unanswered (it may still take effect), the frames that
// have not left yet are taken back so nothing of it goes out late, and the reread begins.

#include "settings/ctrl_link.h"

#include <QByteArrayList>
#include <QObject>
#include <QString>
#include <functional>

class QTimer;
class QWidget;

namespace vx {

class CtrlWriteWait : public QObject {
public:
    // The deadline of a dialog that sets none: longer than any single frame's own time-out
    // but one (the combination's frames, which take up to ten seconds).
    static constexpr int kDefaultDeadlineMs = 6000;

    // `showBusy` greys the dialog's buttons and shows its busy line; `written` runs when every
    // frame of a write was accepted. Both stay with the dialog, which owns this object.
    CtrlWriteWait(CtrlLink& link, QWidget* dialog, std::function<void(bool busy)> showBusy,
                  std::function<void()> written, int deadlineMs = kDefaultDeadlineMs);

    // A write is out: its frames wait for the controller's answers.
    bool waiting() const { return waiting_; }
    // The dialog's buttons stay grey: a write or read runs, or a frame of an earlier write
    // the deadline ended still waits for its answer (a new write would mix with it).
    bool busy() const { return waiting_ || link_.busy() || link_.pendingWrites() > 0; }
    // Queues the frames through `queue`, which is false when a frame was refused before it
    // left (no link): that is shown with `word` as the failed frame, and the wait ends (frames
    // already queued still settle).
    void write(const std::function<bool()>& queue, const QString& word);
    // As write(), but a refusal before anything left is not shown: the wait just ends.
    void writeQuietly(const std::function<bool()>& queue);

    // What the dialog runs to read the controller again after a write went unanswered: it
    // calls `done(true)` once the controller answered the read, `done(false)` when it did not
    // (tried again later, a bounded number of times).
    using Reread = std::function<void(std::function<void(bool answered)> done)>;
    void setReread(Reread reread) { reread_ = std::move(reread); }
    // A write of this dialog went unanswered since it opened: the controller may hold it.
    bool unanswered() const { return unanswered_; }
    // The reread after an unanswered write is still to come (or runs).
    bool rereadPending() const;
    int deadlineMs() const { return deadlineMs_; }

    static constexpr int kRereadDelayMs = 2000;
    static constexpr int kMaxRereadTries = 60;

private:
    void start();
    void settle(const QByteArrayList& failed);
    void deadlinePassed();
    // Tells what a write left: refused frames, unanswered ones (the reread follows) and
    // frames taken back unsent.
    void tell(const QByteArrayList& refused, const QByteArrayList& unanswered,
              const QByteArrayList& notSent);
    void rereadNow();

    CtrlLink& link_;
    QWidget* dialog_;
    std::function<void(bool)> showBusy_;
    std::function<void()> written_;
    int deadlineMs_;
    bool waiting_ = false;
    bool unanswered_ = false;
    Reread reread_;
    QTimer* deadline_ = nullptr;
    QTimer* rereadTimer_ = nullptr;
    int rereadTries_ = 0;
    bool rereading_ = false;
};

// The reread of a set-up dialog whose set-up reads itself from the controller (Setup has
// readFromController, combinationRead and takeRead): a copy of `setup` reads on the link's
// worker; once the controller answered the combination read, `setup` takes the read and
// `show` puts it on the dialog's pages. `setup` and `receiver` belong to the dialog.
template <typename Setup>
CtrlWriteWait::Reread setupReread(CtrlLink& link, QObject* receiver, Setup& setup,
                                  std::function<void()> show) {
    return [&link, receiver, &setup, show = std::move(show)](std::function<void(bool)> done) {
        link.read(
            [read = Setup(setup)](ControllerChannel& ch) mutable {
                read.readFromController(ch);
                return read;
            },
            [&setup, show, done = std::move(done)](const Setup& read) {
                if (!read.combinationRead) {
                    done(false);
                    return;
                }
                setup.takeRead(read);
                show();
                done(true);
            },
            receiver);
    };
}

}  // namespace vx
