#pragma once
// How a setup dialog writes to the controller and waits: while the frames are out the dialog
// shows its busy state; once every frame has an answer, a refused or unanswered frame is shown
// by its command word and the dialog stays as it is, and only when all were accepted does the
// dialog go on (`written`). Offline (demo mode) a frame sent counts as accepted (CtrlLink).

#include <QByteArrayList>
#include <QObject>
#include <QString>
#include <functional>

class QWidget;

namespace vx {

class CtrlLink;

class CtrlWriteWait : public QObject {
public:
    // `showBusy` greys the dialog's buttons and shows its busy line; `written` runs when every
    // frame of a write was accepted. Both stay with the dialog, which owns this object.
    CtrlWriteWait(CtrlLink& link, QWidget* dialog, std::function<void(bool busy)> showBusy,
                  std::function<void()> written);

    bool waiting() const { return waiting_; }
    // Queues the frames through `queue`, which is false when a frame was refused before it
    // left (no link): that is shown with `word` as the failed frame, and the wait ends (frames
    // already queued still settle).
    void write(const std::function<bool()>& queue, const QString& word);
    // As write(), but a refusal before anything left is not shown: the wait just ends.
    void writeQuietly(const std::function<bool()>& queue);

private:
    void settle(const QByteArrayList& failed);

    CtrlLink& link_;
    QWidget* dialog_;
    std::function<void(bool)> showBusy_;
    std::function<void()> written_;
    bool waiting_ = false;
};

}  // namespace vx
