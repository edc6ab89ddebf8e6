#include "extender/box_tasks.h"

#include "extender/extender_texts.h"
#include "foundation/app/debug_log.h"
#include "foundation/delphi/format_text.h"

#include <QRunnable>
#include <QThread>

namespace vx::extender {
namespace {

int threadIdBase() {
    return int(quintptr(QThread::currentThreadId()) & 0xFFFFF);
}

class BoxTaskRunnable final : public QRunnable {
public:
    BoxTaskRunnable(BoxTaskData task, ExtenderSettings settings,
                    std::shared_ptr<std::atomic<bool>> stop, BoxTaskPool* pool,
                    std::function<void(BoxTaskResult)> deliver)
        : task_(std::move(task)), settings_(std::move(settings)), stop_(std::move(stop)),
          pool_(pool), deliver_(std::move(deliver)) {}

    void run() override {
        if (stop_->load())
            return;
        BoxTaskResult result = runBoxTask(task_, settings_, stop_.get());
        for (const QString& line : result.logLines)
            debugLog(QStringLiteral("tarnix"), line);
        if (stop_->load())
            return;
        // The pool object waits for every task before it goes, so it is there to receive.
        QMetaObject::invokeMethod(
            pool_, [deliver = deliver_, result, stop = stop_] {
                if (!stop->load())
                    deliver(result);
            },
            Qt::QueuedConnection);
    }

private:
    BoxTaskData task_;
    ExtenderSettings settings_;
    std::shared_ptr<std::atomic<bool>> stop_;
    BoxTaskPool* pool_;
    std::function<void(BoxTaskResult)> deliver_;
};

}  // namespace

QString BoxTaskData::infoText() const {
    const QString type = deviceType == kTxBox   ? QStringLiteral("TX")
                         : deviceType == kRxBox ? QStringLiteral("RX")
                                                : QStringLiteral("unknow");
    return QStringLiteral("Idx=%1;DisplayName=%2;MAC=%3;DeviceId=%4;DeviceType=%5;RxIP=%6;TxIP=%7;"
                          "RxUDPPort=%8;RxUserName=%9;RxPassword=***")
        .arg(idx)
        .arg(displayName, mac, deviceId, type, rxIp, txIp, rxUdpPort, rxUserName);
}

BoxTaskResult runBoxTask(const BoxTaskData& task, const ExtenderSettings& settings,
                         const std::atomic<bool>* stop) {
    BoxTaskResult r;
    const bool rx = task.kind == TaskKind::RxOnline;
    const QString host = rx ? task.rxIp : task.txIp;
    const QString boxText = rx ? kmText("sRxDevice") : kmText("sTxDevice");
    r.host = host;
    if (host.isEmpty()) {
        r.logLines << QStringLiteral("%1IP为空!").arg(boxText);
        return r;
    }
    const int doneKind = task.kind == TaskKind::RxOnline   ? 2
                         : task.kind == TaskKind::TxStatus ? 1
                                                           : 0;
    if (!settings.hasAccount()) {
        // Without an account no box can be asked: nothing is reported offline.
        r.logLines << kmText("SKmNoAccount");
        r.doneKind = doneKind;
        if (doneKind == 0) {
            r.actionOk = false;
            r.actionText = kmText("SKmNoAccount");
        }
        return r;
    }
    ClientOptions options;
    options.boxPort = settings.boxPort;
    options.localPortBase = settings.localPortBase;
    options.replyTimeoutMs = settings.replyTimeoutMs;
    options.monitorLog = false;
    options.stop = stop;
    BoxClient client(options);
    client.setBox(host);
    const int base = threadIdBase();
    if (task.kind == TaskKind::Link)
        r.logLines << host + QStringLiteral(" 准备执行 GetToken.");
    const LoginOutcome login =
        client.loginWith(settings.boxUser, settings.boxPassword, base + 3, base + 4);
    if (login.outcome.status == RpcStatus::Stopped)
        return r;
    const OfflineBox offline{host, task.mac, task.deviceType};
    if (login.step == LoginOutcome::PreLoginFailed) {
        // The box's message of an error answer; empty when it did not answer.
        r.logLines << delphiFormat(kmText("sLoginFailMsg"),
                                   {login.outcome.status == RpcStatus::BoxError ? login.outcome.message
                                                                                : QString()});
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
            // The task knows the TX box only by its address: no row is removed for it.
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
        r.doneKind = doneKind;
        return r;
    }
    if (login.step == LoginOutcome::LoginFailed) {
        r.logLines << QStringLiteral("设备 %1 登录失败，可能原因：1.帐户或密码错误.2.登录超时．.").arg(host);
        if (doneKind == 0) {
            r.actionOk = false;
            r.actionText = loginFailureText(boxText, host, login);
        }
        r.doneKind = doneKind;
        return r;
    }
    const QString token = login.token;
    switch (task.kind) {
    case TaskKind::RxOnline:
        r.logLines << QStringLiteral("RX设备 %1 确认在线。").arg(host);
        client.logout(token, 4);
        break;
    case TaskKind::TxStatus: {
        BusinessStatus status;
        status.deviceType = kTxBox;
        if (client.getBusinessStatus(token, base + 9, &status).ok()) {
            BoxStatusReport s;
            s.mac = task.mac;
            s.deviceType = task.deviceType;
            s.usbH1Status = status.usbh1Status;
            s.usbH2Status = status.usbh2Status;
            s.online = true;
            s.origin = 0;
            if (!status.businessList.isEmpty()) {
                s.relationIp = status.businessList.first().targetIp;
                s.linkState = status.businessList.first().state;
                r.logLines << host + QStringLiteral("::: ") + s.relationIp;
            }
            r.status = s;
        }
        client.logout(token, 4);
        break;
    }
    case TaskKind::Link: {
        r.logLines << host + QStringLiteral(" 开始下发业务关系.");
        BusinessInfo info;
        info.targetDeviceSn = task.deviceId;
        info.targetIp = task.rxIp;
        bool isNumber = false;
        info.targetPort = task.rxUdpPort.toInt(&isNumber);
        if (!isNumber)
            info.targetPort = 65001;
        info.protocol = 0;
        info.encryptMode = 3;
        info.authMode = 1;
        info.username = task.rxUserName;
        info.password = task.rxPassword;
        const RpcOutcome o = client.configBusiness(info, token, 10);
        bool linkShown = false;
        if (o.status == RpcStatus::NoAnswer) {
            // A late answer is no refusal: the box read again tells whether it holds the link.
            BusinessStatus now;
            now.deviceType = kTxBox;
            if (client.getBusinessStatus(token, base + 12, &now).ok()) {
                for (const BusinessItem& item : now.businessList)
                    linkShown = linkShown || item.targetIp == task.rxIp;
            }
        }
        r.actionOk = o.ok() || linkShown;
        if (o.ok() || linkShown) {
            r.logLines << host + QStringLiteral(" 业务连接下发成功！");
            r.actionText = o.ok() ? kmText("SBusinessSendSucc")
                                  : delphiFormat(kmText("SKmLateChange"), {host});
            BoxStatusReport s;
            s.relationIp = task.rxIp;
            s.mac = task.txMac;
            s.deviceType = task.txMac.isEmpty() ? 0 : kTxBox;
            s.online = true;
            s.origin = 1;
            r.status = s;
        } else {
            r.logLines << host + QStringLiteral(" 业务连接下发失败！");
            r.actionText = o.status == RpcStatus::NoAnswer
                               ? delphiFormat(kmText("SKmLateChange"), {host})
                           : o.status == RpcStatus::BoxError && o.code >= 0
                               ? kmText("SBusinessSendFail") + u' ' + rpcErrorText(o.code)
                               : kmText("SBusinessSendFail");
        }
        client.logout(token, 4);
        break;
    }
    case TaskKind::Cancel: {
        const RpcOutcome o = client.cancelBusiness(token, 11);
        r.actionOk = o.ok();
        r.actionText = o.ok() ? kmText("SActSucc") : kmText("SActFail");
        r.logLines << QStringLiteral("TX设备:::") + r.actionText;
        client.logout(token, 4);
        break;
    }
    }
    r.doneKind = doneKind;
    return r;
}

BoxTaskPool::BoxTaskPool(ExtenderSettings settings, QObject* parent)
    : QObject(parent), settings_(std::move(settings)),
      stop_(std::make_shared<std::atomic<bool>>(false)) {
    pool_.setMaxThreadCount(50);
    pool_.setExpiryTimeout(5000);
}

BoxTaskPool::~BoxTaskPool() {
    stop();
    pool_.waitForDone();
}

void BoxTaskPool::stop() {
    stop_->store(true);
    pool_.clear();
}

void BoxTaskPool::add(const BoxTaskData& task) {
    if (stop_->load())
        return;
    pool_.start(new BoxTaskRunnable(task, settings_, stop_, this,
                                    [this](const BoxTaskResult& r) { deliver(r); }));
}

void BoxTaskPool::deliver(const BoxTaskResult& r) {
    if (r.offline)
        Q_EMIT boxOffline(*r.offline);
    if (r.status)
        Q_EMIT boxStatus(*r.status);
    if (r.actionOk)
        Q_EMIT actionDone(r.host, *r.actionOk, r.actionText);
    if (r.doneKind)
        Q_EMIT taskDone(r.doneKind);
}

}  // namespace vx::extender
