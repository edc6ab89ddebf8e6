#pragma once
// Communications records from any thread to the monitor: a worker posts the kind, the
// source and the data text; the record arrives on the thread of the channel (the user
// interface thread) as a queued call carrying the values, where the data text is converted
// to the system code page and recorded with addMonitorData. A record that cannot be recorded
// is dropped quietly; nothing is left behind either way.

#include <QMetaType>
#include <QObject>
#include <QString>

namespace vx {

// One communications record as a worker posts it.
struct CommLogInfo {
    QString kind;
    QString source;
    QString data;
};

class CommLogChannel : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Safe from any thread.
    void postCommLog(const QString& kind, const QString& source, const QString& data);

Q_SIGNALS:
    // After a record was handed to the monitor, on the channel's thread.
    void recorded(const vx::CommLogInfo& info);

private:
    void deliver(const CommLogInfo& info);
};

// The process-wide channel, living on the main thread.
CommLogChannel& commLogChannel();

// commLogChannel().postCommLog.
void postCommLog(const QString& kind, const QString& source, const QString& data);

}  // namespace vx

Q_DECLARE_METATYPE(vx::CommLogInfo)
