#pragma once
// The monitor's record list as a table, newest first: time, kind, port and data. While the
// view is locked it keeps showing what it showed when it was locked; records go on being
// added to the list underneath.

#include "foundation/monitor/monitor_record.h"

#include <QAbstractTableModel>
#include <QList>

namespace vx {

class MonitorDataList;

class MonitorTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { TimeColumn, KindColumn, PortColumn, DataColumn, ColumnCount };

    explicit MonitorTableModel(MonitorDataList& list, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    void setAsciiData(bool ascii);
    bool asciiData() const { return ascii_; }
    void setLocked(bool locked);
    bool locked() const { return locked_; }
    // Shows the list as it is now (nothing while locked, unless forced).
    void refresh() { update(false); }
    void update(bool force);

    // The record shown in a row (0 is the newest).
    const MonitorRecord& recordAt(int row) const;
    QString dataTextAt(int row) const;

private:
    MonitorDataList& list_;
    QList<MonitorRecord> shown_;
    bool ascii_ = false;
    bool locked_ = false;
};

}  // namespace vx
