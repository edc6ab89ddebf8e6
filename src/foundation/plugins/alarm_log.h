#pragma once
// The main window's alarm and event log channel. Plug-ins and alarm threads add records from
// any thread; each record reaches the main window as a queued signal on its own thread.

#include <QDateTime>
#include <QMetaType>
#include <QObject>
#include <QString>

namespace vx {

// One posted record: source, type, content, time.
struct LogInfoRec {
    QString source;
    QString type;
    QString content;
    QDateTime time;
};

class AlarmLogChannel : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Posts a record; a null `time` means now. Safe from any thread.
    void addAlarmLog(const QString& source, const QString& category, const QDateTime& time,
                     const QString& text);
    // addAlarmLog with source "IPC设备", category "日志" and the current time.
    void addPluginLog(const QString& text);

Q_SIGNALS:
    void recordPosted(const vx::LogInfoRec& record);
};

// The process-wide channel, living on the main thread.
AlarmLogChannel& alarmLogChannel();

}  // namespace vx

Q_DECLARE_METATYPE(vx::LogInfoRec)
