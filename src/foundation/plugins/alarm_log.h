#pragma once
// The main window's alarm and event log channel. Plug-ins and alarm threads add records from
// any thread; the records reach the main window's thread in order, as one signal each, at
// most kRecordsPerTurn in one turn of its event loop, so a flood of records (an alarm
// storm) never holds the window. At most kMaxWaitingRecords wait; beyond that records are
// left out and counted, and one record says how many when the list has caught up.

#include <QDateTime>
#include <QMetaType>
#include <QMutex>
#include <QObject>
#include <QString>
#include <deque>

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
    static constexpr int kRecordsPerTurn = 200;
    static constexpr int kMaxWaitingRecords = 100000;
    // A longer text of a record (from a plug-in) is cut there.
    static constexpr int kMaxRecordChars = 4096;

    // Posts a record; a null `time` means now. Safe from any thread.
    void addAlarmLog(const QString& source, const QString& category, const QDateTime& time,
                     const QString& text);
    // addAlarmLog with source "IPC设备", category "日志" (in the current language) and the
    // current time.
    void addPluginLog(const QString& text);
    // addAlarmLog with source "应用主程序", category "日志" (in the current language) and the
    // current time: the console's own notes (a plug-in that was not loaded).
    void addConsoleLog(const QString& text);

    // Records waiting for the window's thread.
    int waitingRecords() const;

Q_SIGNALS:
    void recordPosted(const vx::LogInfoRec& record);

private:
    void deliver();

    mutable QMutex mutex_;  // waiting_, left_, posted_
    std::deque<LogInfoRec> waiting_;
    int left_ = 0;
    bool posted_ = false;
};

// The process-wide channel, living on the main thread.
AlarmLogChannel& alarmLogChannel();

}  // namespace vx

Q_DECLARE_METATYPE(vx::LogInfoRec)
