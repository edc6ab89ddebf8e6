#include "foundation/plugins/alarm_log.h"

#include "foundation/monitor/secret_masking.h"

#include <QCoreApplication>

namespace vx {

void AlarmLogChannel::addAlarmLog(const QString& source, const QString& category,
                                  const QDateTime& time, const QString& text) {
    LogInfoRec rec{source, category, maskSecrets(text),
                   time.isValid() ? time : QDateTime::currentDateTime()};
    QMetaObject::invokeMethod(
        this, [this, rec] { Q_EMIT recordPosted(rec); }, Qt::QueuedConnection);
}

void AlarmLogChannel::addPluginLog(const QString& text) {
    addAlarmLog(QStringLiteral("IPC设备"), QStringLiteral("日志"), QDateTime(), text);
}

AlarmLogChannel& alarmLogChannel() {
    static AlarmLogChannel* channel = [] {
        qRegisterMetaType<LogInfoRec>();
        auto* c = new AlarmLogChannel;
        if (auto* app = QCoreApplication::instance())
            c->moveToThread(app->thread());
        return c;
    }();
    return *channel;
}

}  // namespace vx
