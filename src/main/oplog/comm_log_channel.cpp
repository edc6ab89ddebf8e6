/*
 * Takes a communications record from the calling thread to the channel's thread. Secrets are
 * masked before the record is queued, then the copy is encoded, handed to the monitor and
 * announced, in that order.
 */
#include "main/oplog/comm_log_channel.h"

#include "foundation/app/debug_log.h"
#include "foundation/monitor/monitor_data_list.h"
#include "foundation/monitor/secret_masking.h"
#include "foundation/text/gbk_codec.h"

#include <QCoreApplication>
#include <exception>

namespace vx {

void CommLogChannel::postCommLog(const QString& kind, const QString& source, const QString& data) {
    // The log list and the monitor show it: no password in the clear.
    CommLogInfo info{kind, source, maskSecrets(data)};
    QMetaObject::invokeMethod(
        this, [this, info] { deliver(info); }, Qt::QueuedConnection);
}

void CommLogChannel::deliver(const CommLogInfo& info) {
    try {
        const QByteArray bytes = gbk::encode(info.data);
        addMonitorData(info.kind, info.source, bytes);
    } catch (const std::exception& e) {
        debugLog(QStringLiteral("CommLog"), QString::fromLocal8Bit(e.what()));
        // The record ends here, so recorded() is not emitted for one whose encoding or recording
        // threw.
        return;
    }
    Q_EMIT recorded(info);
}

CommLogChannel& commLogChannel() {
    static CommLogChannel* channel = [] {
        qRegisterMetaType<CommLogInfo>();
        auto* c = new CommLogChannel;
        // Without an application object the channel stays on the thread that first asked for it.
        if (auto* app = QCoreApplication::instance())
            c->moveToThread(app->thread());
        return c;
    }();
    return *channel;
}

void postCommLog(const QString& kind, const QString& source, const QString& data) {
    commLogChannel().postCommLog(kind, source, data);
}

}  // namespace vx
