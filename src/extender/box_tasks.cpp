/*
 * Runs single-box jobs as chains of asynchronous requests and turns each outcome into signals.
 * BoxTaskPool::add takes a BoxCall from the link and hands it to runBoxTask, which logs in,
 * branches on the task kind and, once it holds a token, logs out before it reports. A
 * BoxTaskResult is copied from callback to callback and filled on the way; its optional parts
 * decide which signals deliver() emits. Results return through a queued call on the pool object,
 * and the pool's list of calls holds what stop() has to cancel.
 */
#include "extender/box_tasks.h"

#include "extender/box_jobs.h"
#include "extender/extender_texts.h"
#include "foundation/app/debug_log.h"
#include "foundation/delphi/format_text.h"

#include <QThread>

namespace vx::extender {
namespace {

// Keeps the low 20 bits of the thread id, so the result lies between 0 and 1048575 and the small
// offsets added to it (3, 4, 9, 12) cannot overflow an int.
int threadIdBase() {
    return int(quintptr(QThread::currentThreadId()) & 0xFFFFF);
}

// A report of a box that answered.
BoxStatusReport answeringBox(const QString& mac, int deviceType, int origin) {
    BoxStatusReport s;
    s.mac = mac;
    s.deviceType = deviceType;
    s.online = true;
    s.origin = origin;
    return s;
}

// The box of a status task answered its login (nothing else is known of it).
BoxStatusReport answeredReport(const BoxTaskData& task) {
    BoxStatusReport s = answeringBox(task.mac, task.deviceType, 0);
    s.answerOnly = true;
    return s;
}

}  // namespace

// The index is filled in first and the eight strings together in one arg() call. That call
// replaces its markers in a single pass, so a display name such as "%5" stays as it is instead of
// taking in a later value.
QString BoxTaskData::infoText() const {
    const QString type = deviceType == kTxBox   ? QStringLiteral("TX")
                         : deviceType == kRxBox ? QStringLiteral("RX")
                                                : QStringLiteral("unknow");
    return QStringLiteral("Idx=%1;DisplayName=%2;MAC=%3;DeviceId=%4;DeviceType=%5;RxIP=%6;TxIP=%7;"
                          "RxUDPPort=%8;RxUserName=%9;RxPassword=***")
        .arg(idx)
        .arg(displayName, mac, deviceId, type, rxIp, txIp, rxUdpPort, rxUserName);
}

namespace {

// The link task of a TX box logged in with `token`: the link, read again when its answer did
// not come, then the result.
void linkTask(const std::shared_ptr<BoxCall>& call, const BoxTaskData& task, const QString& token,
              int base, BoxTaskResult r, std::function<void(BoxTaskResult)> done) {
    const QString host = r.host;
    r.logLines << host + QStringLiteral(" 开始下发业务关系.");
    BusinessInfo info;
    info.targetDeviceSn = task.deviceId;
    info.targetIp = task.rxIp;
    bool isNumber = false;
    // toInt() clears isNumber for an empty or non-numeric text, and the port then falls back to
    // 65001; "6000" gives 6000.
    info.targetPort = task.rxUdpPort.toInt(&isNumber);
    if (!isNumber)
        info.targetPort = 65001;
    info.protocol = 0;
    info.encryptMode = 3;
    info.authMode = 1;
    info.username = task.rxUserName;
    info.password = task.rxPassword;
    // Builds the result from two facts: the outcome `o` of the link request, and whether a second
    // read found the link. Either one makes the action a success. With no answer but the link
    // found, actionOk is true while the text is still the late-change one.
    auto report = [task, host](BoxTaskResult r, const RpcOutcome& o, bool linkShown) {
        r.actionOk = o.ok() || linkShown;
        if (o.ok() || linkShown) {
            r.logLines << host + QStringLiteral(" 业务连接下发成功！");
            r.actionText = o.ok() ? kmText("SBusinessSendSucc")
                                  : delphiFormat(kmText("SKmLateChange"), {host});
            // Without a TX MAC the report gets device type 0, which ExtenderModel::updateRow
            // matches to neither list, so no row changes.
            BoxStatusReport s = answeringBox(task.txMac, task.txMac.isEmpty() ? 0 : kTxBox, 1);
            s.relationIp = task.rxIp;
            r.status = s;
        } else {
            r.logLines << host + QStringLiteral(" 业务连接下发失败！");
            // No answer is kept apart from a refusal: the operator reads the late-change text, not
            // the failure text. An error code is spelled out only when it is 0 or higher.
            r.actionText = o.status == RpcStatus::NoAnswer
                               ? delphiFormat(kmText("SKmLateChange"), {host})
                           : o.status == RpcStatus::BoxError && o.code >= 0
                               ? kmText("SBusinessSendFail") + u' ' + rpcErrorText(o.code)
                               : kmText("SBusinessSendFail");
        }
        return r;
    };
    // The result waits for the logout but does not depend on it: its outcome is ignored, so a
    // failed logout cannot turn a link that was made into a failure.
    auto logoutThen = [call, token, done](BoxTaskResult r) {
        call->logout(token, 4, [r, done](const RpcOutcome&) { done(r); });
    };
    call->configBusiness(info, token, 10, [=](const RpcOutcome& o) {
        if (o.status != RpcStatus::NoAnswer)
            return logoutThen(report(r, o, false));
        // A late answer is no refusal: the box read again tells whether it holds the link.
        call->getBusinessStatus(token, base + 12, [=](const RpcOutcome& read, const BusinessStatus& now) {
            bool linkShown = false;
            // If this read fails too, linkShown stays false and the task is reported as not done,
            // with the text chosen for the missing answer.
            if (read.ok()) {
                for (const BusinessItem& item : now.businessList)
                    linkShown = linkShown || item.targetIp == task.rxIp;
            }
            logoutThen(report(r, o, linkShown));
        });
    });
}

// The status task of a TX box logged in with `token`.
void txStatusTask(const std::shared_ptr<BoxCall>& call, const BoxTaskData& task,
                  const QString& token, int base, BoxTaskResult r,
                  std::function<void(BoxTaskResult)> done) {
    // The login has already proved that the box is there, so a failed query still reports it
    // online, only without values. The lambda is mutable because it fills its own copy of `r`.
    call->getBusinessStatus(token, base + 9, [=](const RpcOutcome& o, const BusinessStatus& status) mutable {
        if (o.ok()) {
            BoxStatusReport s = answeringBox(task.mac, task.deviceType, 0);
            s.usbH1Status = status.usbh1Status;
            s.usbH2Status = status.usbh2Status;
            // Only the first entry is shown, even when the box lists several. An empty list leaves
            // relationIp empty, which clears the link on the row once updateRow applies the
            // report.
            if (!status.businessList.isEmpty()) {
                s.relationIp = status.businessList.first().targetIp;
                s.linkState = status.businessList.first().state;
                r.logLines << r.host + QStringLiteral("::: ") + s.relationIp;
            }
            r.status = s;
        } else {
            r.status = answeredReport(task);
        }
        call->logout(token, 4, [r, done](const RpcOutcome&) { done(r); });
    });
}

}  // namespace

// `done` can run before this function returns, namely when the address is empty or no account is
// set; otherwise it is called from a request's callback. A caller must therefore have its own
// bookkeeping ready before the call.
void runBoxTask(const std::shared_ptr<BoxCall>& call, const BoxTaskData& task,
                const ExtenderSettings& settings, std::function<void(const BoxTaskResult&)> done) {
    BoxTaskResult r;
    const bool rx = task.kind == TaskKind::RxOnline;
    const QString host = rx ? task.rxIp : task.txIp;
    const QString boxText = rx ? kmText("sRxDevice") : kmText("sTxDevice");
    r.host = host;
    if (host.isEmpty()) {
        r.logLines << QStringLiteral("%1IP为空!").arg(boxText);
        return done(r);
    }
    // Only the two periodic checks are counted. The value 0 also marks the operator's commands
    // below, which need an actionOk and a text on failure.
    const int doneKind = task.kind == TaskKind::RxOnline   ? 2
                         : task.kind == TaskKind::TxStatus ? 1
                                                           : 0;
    if (!settings.hasAccount()) {
        // Without an account no box can be asked: nothing is reported offline.
        r.logLines << kmText("SKmNoAccount");
        // Set by hand because `finish` does not exist yet; a check skipped for want of an account
        // still counts as ended.
        r.doneKind = doneKind;
        if (doneKind == 0) {
            r.actionOk = false;
            r.actionText = kmText("SKmNoAccount");
        }
        return done(r);
    }
    call->setBox(host);
    call->setMonitorLog(false);
    const int base = threadIdBase();
    if (task.kind == TaskKind::Link)
        r.logLines << host + QStringLiteral(" 准备执行 GetToken.");
    // Every way of a task ends here: the count of the cycle comes with the result.
    auto finish = [done, doneKind](BoxTaskResult r) {
        r.doneKind = doneKind;
        done(r);
    };
    call->loginWith(settings.boxUser, settings.boxPassword, base + 3, base + 4, [=](const LoginOutcome& login) mutable {
        const OfflineBox offline{host, task.mac, task.deviceType};
        if (login.step == LoginOutcome::PreLoginFailed) {
            // The box's message of an error answer; empty when it did not answer.
            r.logLines << delphiFormat(kmText("sLoginFailMsg"),
                                       {login.outcome.status == RpcStatus::BoxError ? login.outcome.message
                                                                                    : QString()});
            // Failing at this first step is what marks a box offline. The checks report only that,
            // a link reports only its failed action, and a cancel reports both.
            switch (task.kind) {
            case TaskKind::RxOnline:
                r.logLines << QStringLiteral("获取Token失败，RX设备 %1 可能离线。").arg(host);
                r.offline = offline;
                break;
            case TaskKind::TxStatus:
                r.logLines << QStringLiteral("获取Token失败，TX设备%1可能已离线.").arg(host);
                r.offline = offline;
                break;
            case TaskKind::Link:
                // The task knows the TX box only by its address: no row is marked for it.
                r.logLines << host + QStringLiteral(" GetToken 执行失败.");
                r.actionOk = false;
                r.actionText = loginFailureText(boxText, host, login);
                break;
            case TaskKind::Cancel:
                r.offline = offline;
                r.actionOk = false;
                r.actionText = loginFailureText(boxText, host, login);
                break;
            }
            return finish(r);
        }
        // This later step can fail through a wrong account as well as a timeout, so `offline`
        // stays unset and the row is not marked silent.
        if (login.step == LoginOutcome::LoginFailed) {
            r.logLines << QStringLiteral("设备 %1 登录失败，可能原因：1.帐户或密码错误.2.登录超时．.").arg(host);
            if (doneKind == 0) {
                r.actionOk = false;
                r.actionText = loginFailureText(boxText, host, login);
            }
            return finish(r);
        }
        const QString token = login.token;
        switch (task.kind) {
        case TaskKind::RxOnline:
            r.logLines << QStringLiteral("RX设备 %1 确认在线。").arg(host);
            // The login alone answers the question of an RX check. The report is marked
            // answerOnly, so the USB state on the row is left as it was.
            r.status = answeredReport(task);
            call->logout(token, 4, [r, finish](const RpcOutcome&) { finish(r); });
            break;
        case TaskKind::TxStatus:
            txStatusTask(call, task, token, base, r, finish);
            break;
        case TaskKind::Link:
            linkTask(call, task, token, base, r, finish);
            break;
        case TaskKind::Cancel:
            // The logout follows whether or not the cancel worked, and the outcome travels in the
            // copy of `r` taken by the inner lambda.
            call->cancelBusiness(token, 11, [=](const RpcOutcome& o) mutable {
                r.actionOk = o.ok();
                r.actionText = o.ok() ? kmText("SActSucc") : kmText("SActFail");
                r.logLines << QStringLiteral("TX设备:::") + r.actionText;
                call->logout(token, 4, [r, finish](const RpcOutcome&) { finish(r); });
            });
            break;
        }
    });
}

BoxTaskPool::BoxTaskPool(ExtenderSettings settings, QObject* parent, BoxLink* link)
    : QObject(parent), settings_(std::move(settings)), link_(link) {
    // The pool's own link is built from settings_, not from the parameter, which has been moved
    // from by now. A shared link is not owned: link_ is a QPointer and turns null when that link
    // is destroyed, after which add() does nothing.
    if (!link_) {
        ownLink_ = std::make_unique<BoxLink>(linkOptions(settings_, false));
        link_ = ownLink_.get();
    }
}

BoxTaskPool::~BoxTaskPool() {
    stop();
}

void BoxTaskPool::stop() {
    stopped_ = true;
    // The list is emptied into a local one before cancelling, so whatever cancel() sets off cannot
    // disturb this loop by changing calls_.
    const std::list<std::shared_ptr<BoxCall>> running = std::move(calls_);
    calls_.clear();
    for (const std::shared_ptr<BoxCall>& c : running)
        c->cancel();
}

void BoxTaskPool::add(const BoxTaskData& task) {
    if (stopped_ || !link_)
        return;
    const std::shared_ptr<BoxCall> call = link_->call();
    // Listed before the task starts, because runBoxTask may report at once and the queued report
    // needs the call still alive to be delivered.
    calls_.push_back(call);
    const std::weak_ptr<BoxCall> weak = call;
    runBoxTask(call, task, settings_, [this, weak](const BoxTaskResult& r) {
        // Reported from the event loop, never inside add().
        QMetaObject::invokeMethod(
            this,
            [this, weak, r] {
                // The report may have been queued before stop() ran. A call that is gone or
                // cancelled by then drops it here, which keeps the promise that nothing is
                // reported after a stop.
                const std::shared_ptr<BoxCall> c = weak.lock();
                if (!c || c->cancelled())
                    return;
                // Removed before the signals go out, so a slot that reads activeCount() no longer
                // counts this task.
                calls_.remove(c);
                for (const QString& line : r.logLines)
                    debugLog(QStringLiteral("tarnix"), line);
                deliver(r);
            },
            Qt::QueuedConnection);
    });
}

// taskDone comes last, so its listeners run after the box's own report has been emitted.
void BoxTaskPool::deliver(const BoxTaskResult& r) {
    if (r.offline)
        Q_EMIT boxOffline(*r.offline);
    if (r.status)
        Q_EMIT boxStatus(*r.status);
    // Tests whether there is an action result, not whether it succeeded: a failed command holds
    // false and is emitted too.
    if (r.actionOk)
        Q_EMIT actionDone(r.host, *r.actionOk, r.actionText);
    if (r.doneKind)
        Q_EMIT taskDone(r.doneKind);
}

}  // namespace vx::extender
