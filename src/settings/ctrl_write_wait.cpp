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

}  // namespace

CtrlWriteWait::CtrlWriteWait(CtrlLink& link, QWidget* dialog,
                             std::function<void(bool)> showBusy, std::function<void()> written)
    : QObject(dialog),
      link_(link),
      dialog_(dialog),
      showBusy_(std::move(showBusy)),
      written_(std::move(written)) {
    connect(&link_, &CtrlLink::busyChanged, this, [this](bool b) { showBusy_(b || waiting_); });
    connect(&link_, &CtrlLink::settled, this, &CtrlWriteWait::settle);
    rereadTimer_ = new QTimer(this);
    rereadTimer_->setSingleShot(true);
    rereadTimer_->setInterval(kRereadDelayMs);
    connect(rereadTimer_, &QTimer::timeout, this, &CtrlWriteWait::rereadNow);
}

void CtrlWriteWait::write(const std::function<bool()>& queue, const QString& word) {
    waiting_ = true;
    showBusy_(true);
    if (!queue()) {
        waiting_ = false;
        showBusy_(link_.busy());
        showError(writeFailedText(word), dialog_);
        return;
    }
    if (link_.pendingWrites() == 0)
        settle({});
}

void CtrlWriteWait::writeQuietly(const std::function<bool()>& queue) {
    waiting_ = true;
    if (!queue() && link_.pendingWrites() == 0)
        waiting_ = false;
    showBusy_(waiting_ || link_.busy());
}

void CtrlWriteWait::settle(const QByteArrayList& failed) {
    if (!waiting_)
        return;
    waiting_ = false;
    showBusy_(link_.busy());
    if (failed.isEmpty()) {
        written_();
        return;
    }
    const QByteArrayList& unanswered = link_.lastUnanswered();
    QByteArrayList refused;
    for (const QByteArray& f : failed) {
        if (!unanswered.contains(f))
            refused << f;
    }
    QStringList lines;
    if (!refused.isEmpty())
        lines << writeFailedText(frameWords(refused));
    if (!unanswered.isEmpty()) {
        lines << writeUnansweredText(frameWords(unanswered), bool(reread_));
        unanswered_ = true;
        if (reread_) {
            rereadTries_ = 0;
            rereadTimer_->start();
        }
    }
    showError(lines.join(QLatin1Char('\n')), dialog_);
}

void CtrlWriteWait::rereadNow() {
    if (!reread_)
        return;
    if (waiting_ || link_.busy()) {
        rereadTimer_->start();  // after the dialog's own exchange
        return;
    }
    QPointer<CtrlWriteWait> self(this);
    reread_([self](bool answered) {
        if (!self || answered)
            return;
        if (++self->rereadTries_ < kMaxRereadTries)
            self->rereadTimer_->start();
    });
}

}  // namespace vx
