#include "foundation/monitor/monitor_table_model.h"

#include "foundation/monitor/monitor_data_list.h"
#include "foundation/monitor/monitor_text.h"
#include "foundation/ui/form_translation.h"

namespace vx {

MonitorTableModel::MonitorTableModel(MonitorDataList& list, QObject* parent)
    : QAbstractTableModel(parent), list_(list) {
    connect(&list_, &MonitorDataList::recordsChanged, this, &MonitorTableModel::refresh);
    refresh();
}

int MonitorTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(shown_.size());
}

int MonitorTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

const MonitorRecord& MonitorTableModel::recordAt(int row) const {
    return shown_.at(shown_.size() - 1 - row);
}

QString MonitorTableModel::dataTextAt(int row) const {
    return monitorDataText(recordAt(row).data, ascii_);
}

QVariant MonitorTableModel::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole || !index.isValid() || index.row() >= shown_.size())
        return {};
    const MonitorRecord& r = recordAt(index.row());
    switch (index.column()) {
        case TimeColumn:
            return monitorTimeText(r.time);
        case KindColumn:
            return r.kindText;
        case PortColumn:
            return r.portText;
        case DataColumn:
            return monitorDataText(r.data, ascii_);
        default:
            return {};
    }
}

QVariant MonitorTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal)
        return {};
    static const char16_t* kTitles[] = {u"时间", u"类型", u"端口", u"数据"};
    return section >= 0 && section < ColumnCount
               ? textInLanguage(QString::fromUtf16(kTitles[section]))
               : QVariant();
}

void MonitorTableModel::setAsciiData(bool ascii) {
    ascii_ = ascii;
    refresh();
}

void MonitorTableModel::setLocked(bool locked) {
    locked_ = locked;
    refresh();
}

void MonitorTableModel::update(bool force) {
    if (locked_ && !force)
        return;
    beginResetModel();
    shown_ = list_.records();
    endResetModel();
}

}  // namespace vx
