#pragma once
// The communications monitor's record list: the last 500 frames that the console sent to or
// received from any device, oldest first. addMonitorData() is the one entry through which
// every part of the console records traffic; the list fills whether or not the monitor
// window is open.

#include "foundation/monitor/monitor_record.h"

#include <QByteArrayView>
#include <QList>
#include <QObject>
#include <optional>

namespace vx {

class MonitorDataList : public QObject {
    Q_OBJECT
public:
    static constexpr int kCapacity = 500;
    // A record holds at most this many bytes of its frame.
    static constexpr qsizetype kMaxRecordBytes = 16 * 1024;

    explicit MonitorDataList(QObject* parent = nullptr);

    // Records one frame (see addMonitorData). Called from another thread, the record is
    // handed to the list's own thread and added there.
    void add(const QString& kindText, const QString& portText, QByteArrayView data);

    int count() const { return int(records_.size()); }
    const MonitorRecord& at(int index) const { return records_.at(index); }
    const QList<MonitorRecord>& records() const { return records_; }
    void clear();

    // Datagrams that reached a device link from a sender other than its device and were
    // dropped unread, since the start; and the last such sender ("address:port").
    void countDropped(const QString& portText);
    int droppedCount() const { return droppedCount_; }
    QString lastDroppedPeer() const { return lastDroppedPeer_; }

Q_SIGNALS:
    // The records changed (added or cleared); the monitor window refreshes on it.
    void recordsChanged();

private:
    void append(MonitorRecord record);
    QList<MonitorRecord> records_;
    int droppedCount_ = 0;
    QString lastDroppedPeer_;
};

// The process-wide list, created on first use.
MonitorDataList& monitorDataList();

// Records one frame for the communications monitor:
//   - nothing for empty data or data whose first byte is 0;
//   - nothing for the periodic controller reads "<REID", "<RIS1" and "<RIS2" (6 bytes or
//     more);
//   - a "<TMSG" frame of four fields is recorded with its Base64 payload decoded (codec JSON);
//   - every secret the data shows is masked (maskSecrets: account passwords, URL
//     credentials), so neither the monitor nor a saved monitor file holds one;
//   - of a longer frame the first kMaxRecordBytes bytes are recorded, and only a little more
//     than those is looked at, so a flood of large frames costs little time and memory;
//   - at most 500 records are kept, the oldest go first.
void addMonitorData(const QString& kindText, const QString& portText, QByteArrayView data);

// Counts one datagram dropped because it came from a stranger (see countDropped).
void countStrangerDatagram(const QString& portText);

// The bytes that addMonitorData stores for a frame, or nothing when it records nothing.
std::optional<QByteArray> monitorDataFor(QByteArrayView data);

}  // namespace vx
