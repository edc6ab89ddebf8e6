/*
 * Follows one write of a dialog from queueing to its end, which is either the link's settled
 * signal or the deadline, whichever comes first. The waiting_ flag decides who may report: the
 * path that ends the write clears it, so a later signal only refreshes the busy display. Both
 * paths sort the failed frames into refused and unanswered and hand them to tell(), which shows
 * them and, when a reread is set, starts the timer that drives the retries.
 */
#include "settings/ctrl_write_wait.h"

#include "foundation/ui/prompt.h"
#include "settings/ctrl_link.h"
#include "settings/ctrlset_texts.h"

#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QWidget>

namespace vx {

namespace {

QString writeFailedText(const QString& words) {
    return ctrlset::text("SCtrlWriteFailedFmt").replace(QStringLiteral("%s"), words);
}

QString writeUnansweredText(const QString& words, bool reread) {
    return ctrlset::text(reread ? "SCtrlWriteUnansweredFmt" : "SCtrlWriteUnansweredOnlyFmt")
        .replace(QStringLiteral("%s"), words);
}

// "syx2 (254)": the words of the frames, each with its count when it repeats.
QString countedWords(const QByteArrayList& frames) {
    // frameWords() names each word once, in order of first appearance, so the frames are counted
    // again per word: "<syx2,1>", "<syx2,2>" and "<wrot>" give "syx2 (2), wrot".
    QStringList words;
    for (const QString& word : frameWords(frames).split(QStringLiteral(", "))) {
        int n = 0;
        for (const QByteArray& f : frames)
            n += frameWords({f}) == word ? 1 : 0;
        words << (n > 1 ? QStringLiteral("%1 (%2)").arg(word).arg(n) : word);
    }
    return words.join(QStringLiteral(", "));
}

}  // namespace

CtrlWriteWait::CtrlWriteWait(CtrlLink& link, QWidget* dialog,
                             std::function<void(bool)> showBusy, std::function<void()> written,
                             int deadlineMs)
    : QObject(dialog),
      link_(link),
      dialog_(dialog),
      showBusy_(std::move(showBusy)),
      written_(std::move(written)),
      deadlineMs_(deadlineMs) {
    // The signal's own value covers reads only; busy() also counts writes, so a read that ends
    // during a write does not free the buttons.
    connect(&link_, &CtrlLink::busyChanged, this, [this] { showBusy_(busy()); });
    connect(&link_, &CtrlLink::settled, this, &CtrlWriteWait::settle);
    deadline_ = new QTimer(this);
    deadline_->setSingleShot(true);
    deadline_->setInterval(deadlineMs_);
    connect(deadline_, &QTimer::timeout, this, &CtrlWriteWait::deadlinePassed);
    // The controller goes on answering the write: its deadline counts from the answer.
    connect(&link_, &CtrlLink::frameAnswered, this, [this] {
        // Restarts the full interval: at 6000 ms, an answer after 5 s moves the expiry to 11 s.
        if (waiting_)
            deadline_->start();
    });
    rereadTimer_ = new QTimer(this);
    rereadTimer_->setSingleShot(true);
    rereadTimer_->setInterval(kRereadDelayMs);
    connect(rereadTimer_, &QTimer::timeout, this, &CtrlWriteWait::rereadNow);
}

void CtrlWriteWait::start() {
    waiting_ = true;
    // A write of the operator's replaces what a reread would show.
    rereadTimer_->stop();
    deadline_->start();
    showBusy_(true);
}

void CtrlWriteWait::write(const std::function<bool()>& queue, const QString& word) {
    start();
    // Frames queued before the refusal stay pending and keep busy() true; their settled signal
    // then finds waiting_ false and only refreshes the display.
    if (!queue()) {
        waiting_ = false;
        deadline_->stop();
        showBusy_(busy());
        showError(writeFailedText(word), dialog_);
        return;
    }
    // Nothing is pending when the link queues unchecked, so no settled signal will come. If it
    // already came, waiting_ is false and this call reports nothing twice.
    if (link_.pendingWrites() == 0)
        settle({});
}

void CtrlWriteWait::writeQuietly(const std::function<bool()>& queue) {
    start();
    // With some frames already queued the wait goes on, and settle() ends it.
    if (!queue() && link_.pendingWrites() == 0) {
        waiting_ = false;
        deadline_->stop();
    }
    showBusy_(busy());
}

void CtrlWriteWait::settle(const QByteArrayList& failed) {
    if (!waiting_) {
        showBusy_(busy());  // the last frame of a write the deadline ended came back
        return;
    }
    waiting_ = false;
    deadline_->stop();
    showBusy_(busy());
    if (failed.isEmpty()) {
        written_();
        return;
    }
    const QByteArrayList& unanswered = link_.lastUnanswered();
    QByteArrayList refused;
    // Frames are compared by content: of two identical ones, one refused and one unanswered, both
    // count as unanswered.
    for (const QByteArray& f : failed) {
        if (!unanswered.contains(f))
            refused << f;
    }
    tell(refused, unanswered, {});
}

void CtrlWriteWait::deadlinePassed() {
    if (!waiting_)
        return;
    waiting_ = false;
    // The frames not written yet stay unwritten: a controller that answers again later gets
    // only what had left, and the reread shows what it made of it.
    const QByteArrayList notSent = link_.withdrawUnsent();
    // The link has not settled yet, so its running lists are read here, not lastUnanswered(),
    // which still belongs to an earlier report.
    QByteArrayList unanswered = link_.unansweredWrites();
    unanswered << link_.framesOut();  // written, and still without an answer
    QByteArrayList refused;
    for (const QByteArray& f : link_.failedWrites()) {
        if (!unanswered.contains(f))
            refused << f;
    }
    showBusy_(busy());
    tell(refused, unanswered, notSent);
}

void CtrlWriteWait::tell(const QByteArrayList& refused, const QByteArrayList& unanswered,
                         const QByteArrayList& notSent) {
    QStringList lines;
    if (!refused.isEmpty())
        lines << writeFailedText(frameWords(refused));
    if (!unanswered.isEmpty()) {
        lines << writeUnansweredText(frameWords(unanswered), bool(reread_));
        unanswered_ = true;
        if (reread_) {
            // Each unanswered write gets a fresh series of up to 60 tries, 2 s before each: at
            // least 120 s in all.
            rereadTries_ = 0;
            rereadTimer_->start();
        }
    }
    if (!notSent.isEmpty())
        lines << ctrlset::text("SCtrlWriteNotSentFmt")
                     .replace(QStringLiteral("%s"), countedWords(notSent));
    showError(lines.join(QLatin1Char('\n')), dialog_);
}

bool CtrlWriteWait::rereadPending() const {
    return rereadTimer_->isActive() || rereading_;
}

void CtrlWriteWait::rereadNow() {
    if (!reread_)
        return;
    // Putting the reread off this way does not use up a try.
    if (busy()) {
        rereadTimer_->start();  // after the dialog's own exchange
        return;
    }
    QPointer<CtrlWriteWait> self(this);
    // Set before the call, since the reread may report back before it returns.
    rereading_ = true;
    reread_([self](bool answered) {
        if (!self)
            return;
        self->rereading_ = false;
        // A write started meanwhile ends this series; its own outcome decides about a new one.
        if (answered || self->waiting_)
            return;
        if (++self->rereadTries_ < kMaxRereadTries)
            self->rereadTimer_->start();
    });
}

}  // namespace vx
