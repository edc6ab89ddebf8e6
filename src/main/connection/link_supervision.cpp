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
}

bool LinkSupervision::tcpSelected() const {
    const auto ctl = connection_.deviceMagr().settings().controller();
    return ctl.netSelect && ctl.netUsetcp;
}

void LinkSupervision::startIfTcp() {
    if (tcpSelected())
        timer_->start();
}

void LinkSupervision::tick() {
    DeviceMagr& magr = connection_.deviceMagr();
    ConnectionHost& host = connection_.host();
    if (probing_ || asking_ || magr.offlineMode() || host.isBusy() || !tcpSelected())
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
    if (alive) {
        failures_ = 0;
        timer_->start();
        return;
    }
    if (++failures_ < kFailuresBeforeQuestion) {
        startIfTcp();
        return;
    }
    failures_ = 0;
    if (connection_.options().noHintIfConnectFailed)
        return;  // stays stopped until the link timer is started again

    PromptRequest question;
    question.kind = PromptKind::Question;
    question.text = connection_text::readFailedOfferDemo();
    question.buttons = int(PromptButton::Ok) | int(PromptButton::Cancel);
    question.defaultButton = PromptButton::Ok;
    // The question comes from the probe's timer: it is shown without stopping the window,
    // and the supervision stays stopped until it is answered.
    asking_ = true;
    QPointer<LinkSupervision> self(this);
    prompts().askLater(question, [self](PromptButton answer) {
        if (self)
            self->questionAnswered(answer);
    });
}

void LinkSupervision::questionAnswered(PromptButton answer) {
    asking_ = false;
    DeviceMagr& magr = connection_.deviceMagr();
    ConnectionHost& host = connection_.host();
    if (answer == PromptButton::Ok && host.showIOSetting()) {
        startIfTcp();
        return;
    }
    magr.setOfflineMode(true);
    magr.setDemoChosen(true);
    host.offlineModeChanged(true, true);
}

}  // namespace vx
