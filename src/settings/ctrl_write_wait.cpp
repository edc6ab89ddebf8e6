#include "settings/ctrl_write_wait.h"

#include "foundation/ui/prompt.h"
#include "settings/ctrl_link.h"
#include "settings/ctrlset_texts.h"

#include <QWidget>

namespace vx {

namespace {

QString writeFailedText(const QString& words) {
    return ctrlset::text("SCtrlWriteFailedFmt").replace(QStringLiteral("%s"), words);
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
    if (!failed.isEmpty()) {
        showError(writeFailedText(frameWords(failed)), dialog_);
        return;
    }
    written_();
}

}  // namespace vx
