#include "main/connection/link_supervision.h"

#include "foundation/device/device_magr.h"
#include "foundation/ui/prompt.h"
#include "main/connection/connection_host.h"
#include "main/connection/connection_texts.h"
#include "main/connection/controller_connection.h"

#include <QPointer>

namespace vx {

LinkSupervision::LinkSupervision(ControllerConnection& connection, QTimer* timer, QObject* parent)
    : QObject(parent), connection_(connection), timer_(timer ? timer : new QTimer(this)) {
    timer_->setInterval(kIntervalMs);
    connect(timer_, &QTimer::timeout, this, &LinkSupervision::tick);
    connect(&connection.deviceMagr(), &DeviceMagr::frameFinished, this,
            &LinkSupervision::commandFinished);
}

bool LinkSupervision::supervising() const {
    return (timer_->isActive() || probing_) && !asking_ && !stoppedQuietly_ &&
           !connection_.deviceMagr().offlineMode() && tcpSelected();
}

void LinkSupervision::commandFinished(const QueuedFrameResult& result) {
    const bool answered =
        result.outcome == FrameOutcome::Confirmed || result.outcome == FrameOutcome::Refused;
    if (asking_ && answered && !connection_.deviceMagr().offlineMode() && tcpSelected()) {
        controllerAnswersAgain();
        return;
    }
    if (!supervising())
        return;
    switch (result.outcome) {
        case FrameOutcome::Confirmed:
        case FrameOutcome::Refused:
            failures_ = 0;  // the controller answered
            break;
        case FrameOutcome::TimedOut:
            failed();
            break;
        case FrameOutcome::Dropped:
            // A frame dropped behind the one that failed is the same failure.
            if (result.sends > 0 || !droppedBehind_)
                failed();
            break;
        case FrameOutcome::Sent:
            break;
    }
    droppedBehind_ = result.outcome == FrameOutcome::Dropped;
}

bool LinkSupervision::tcpSelected() const {
    const auto ctl = connection_.deviceMagr().settings().controller();
    return ctl.netSelect && ctl.netUsetcp;
}

void LinkSupervision::startIfTcp() {
    stoppedQuietly_ = false;
    if (tcpSelected())
        timer_->start();
}

void LinkSupervision::tick() {
    DeviceMagr& magr = connection_.deviceMagr();
    // A busy window does not hold the supervision back (the probe takes the link's turn, or
    // reads a busy link as its controller's last word): only a connection that runs does.
    if (probing_ || asking_ || magr.offlineMode() || connection_.connecting() || !tcpSelected())
        return;
    if (ticks_ < kTicksPerProbe - 1) {
        ++ticks_;
        return;
    }
    ticks_ = 0;

    timer_->stop();
    probing_ = true;
    QPointer<LinkSupervision> self(this);
    magr.probeLinkLater([self](bool alive) {
        if (self)
            self->probeDone(alive);
    });
}

void LinkSupervision::probeDone(bool alive) {
    probing_ = false;
    if (asking_ || stoppedQuietly_)
        return;  // a command's failure asked meanwhile
    if (alive) {
        failures_ = 0;
        timer_->start();
        return;
    }
    failed();
    // A question answered at once may have chosen demo mode or started the timer itself.
    if (!asking_ && !stoppedQuietly_ && !connection_.deviceMagr().offlineMode() &&
        !timer_->isActive())
        startIfTcp();
}

void LinkSupervision::failed() {
    if (++failures_ < kFailuresBeforeQuestion)
        return;
    failures_ = 0;
    timer_->stop();
    if (connection_.options().noHintIfConnectFailed) {
        stoppedQuietly_ = true;  // until the link timer is started again
        return;
    }

    PromptRequest question;
    question.kind = PromptKind::Question;
    question.text = connection_text::readFailedOfferDemo();
    question.buttons = int(PromptButton::Ok) | int(PromptButton::Cancel);
    question.defaultButton = PromptButton::Ok;
    // The question comes from the probe's timer: it is shown without stopping the window,
    // and the supervision stays stopped until it is answered.
    asking_ = true;
    questionText_ = question.text;
    QPointer<LinkSupervision> self(this);
    prompts().askLater(question, [self](PromptButton answer) {
        if (self)
            self->questionAnswered(answer);
    });
}

void LinkSupervision::controllerAnswersAgain() {
    // The question says reading failed: no longer true, so it is taken back unanswered and
    // the supervision goes on.
    asking_ = false;
    failures_ = 0;
    prompts().withdrawLater(questionText_);
    startIfTcp();
}

void LinkSupervision::questionAnswered(PromptButton answer) {
    asking_ = false;
    DeviceMagr& magr = connection_.deviceMagr();
    ConnectionHost& host = connection_.host();
    if (answer == PromptButton::Ok) {
        // The settings confirmed or cancelled, the link goes on as it is set now (a cancelled
        // dialog leaves it as it was) and is supervised again.
        host.showIOSetting();
        startIfTcp();
        return;
    }
    // Demo mode, shown as on a start without a controller.
    magr.setOfflineMode(true);
    magr.setDemoChosen(true);
    host.offlineModeChanged(true, true);
    host.setStatusText(StatusPanel::DeviceId, connection_text::noController());
}

}  // namespace vx
