#pragma once
// The log list under the wall canvases: alarm, plug-in and event records as rows of time,
// source, type and content, newest last. Records reach it on the user-interface thread
// (from any thread through the alarm log channel). The operator can clear it and append it
// to a ".log" file. The list is a view of the newest records (every record stays in the log
// database): beyond kLogListMaxRows rows the oldest are dropped in blocks.

#include <QAbstractTableModel>
#include <QDateTime>
#include <QList>
#include <QString>
#include <functional>

class QAbstractItemView;
class QMutex;

namespace vx {

class AlarmLogChannel;
struct LogInfoRec;

// The list never holds more rows than this; when a row would exceed it, the oldest rows
// are dropped down to kLogListMaxRows - kLogListTrimRows.
inline constexpr int kLogListMaxRows = 10000;
inline constexpr int kLogListTrimRows = 1000;

struct LogListItem {
    QString caption;  // the time, "yyyy-MM-dd HH:mm:ss zzz"
    QString source;
    QString type;
    QString content;
};

// One column of the list: the name of its header's text and its width in pixels.
struct LogListColumn {
    const char* header;
    int width;
};
// "时间" 150, "来源" 160, "类型" 130, "内容" 400; the headers follow the language.
const QList<LogListColumn>& logListColumns();

class LogListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit LogListModel(QObject* parent = nullptr);

    // Appends a row; an invalid time means the time of arrival. Past kLogListMaxRows the
    // oldest rows are dropped.
    void addLogListItem(const QString& source, const QString& type, const QDateTime& time,
                        const QString& content);
    void addRecord(const LogInfoRec& record);

    // The lock that alarm requests hold while they update the alarm state; clearing the list
    // takes it too. None: clearing takes no lock.
    void setAlarmStateLock(QMutex* lock) { alarmStateLock_ = lock; }
    // "清除日志".
    void clearList();

    // Appends one line per row ("time source type content", system code page) to the file,
    // creating it when missing. False for an empty list (no file is made) or a file error.
    bool saveLogList(const QString& fileName) const;

    const QList<LogListItem>& items() const { return items_; }
    // The clock that dates records without a time (tests).
    void setClock(std::function<QDateTime()> now) { now_ = std::move(now); }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    QList<LogListItem> items_;
    QMutex* alarmStateLock_ = nullptr;
    std::function<QDateTime()> now_;
};

// The save dialog's filter "日志文件(*.log)|*.log", written in Qt's form, in the current
// language.
QString logListFileFilter();
// The file name "日志保存为..." writes: the chosen name with its extension replaced by ".log".
QString logListFileName(const QString& chosen);
// "日志保存为...": asks for a file name (kLogListFileFilter); for a non-empty
// choice saves the list under logListFileName. False when nothing was saved.
bool saveLogListAs(const LogListModel& model, const std::function<QString()>& chooseFileName);

// Routes the records posted on `channel` into the list.
QMetaObject::Connection followLogRecords(AlarmLogChannel& channel, LogListModel& model);
// Shows the list in a view: column widths, row selection, and the newest row selected and
// scrolled into view on the turn of the event loop after rows were added (once per turn,
// however many rows came).
void attachLogListView(QAbstractItemView& view, LogListModel& model);

}  // namespace vx
