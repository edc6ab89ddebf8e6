/*
 * Keeps log records as table rows, shows them through Qt's model interface and appends them to a
 * text file. A record comes in through a signal connection or a direct call, gets its time text,
 * is added at the bottom and may push out a block of old rows. Attached views hear of it through
 * the begin and end calls around each change and then move to the newest row. Rows hold finished
 * text, so showing and saving use the same strings.
 */
#include "main/oplog/log_list_model.h"

#include "foundation/lang/lang_mgr.h"
#include "foundation/plugins/alarm_log.h"
#include "foundation/text/gbk_codec.h"
#include "main/look/shell_texts.h"

#include <QAbstractItemView>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QTableView>
#include <QTreeView>

#include <memory>
#include <mutex>

namespace vx {

const QList<LogListColumn>& logListColumns() {
    // The order is tied to data(), whose cases 0 to 3 return time, source, type and content; move
    // a column in both places.
    static const QList<LogListColumn> columns{{"SLogColTime", 150},
                                              {"SLogColSource", 160},
                                              {"SLogColType", 130},
                                              {"SLogColContent", 400}};
    return columns;
}

QString logListFileFilter() {
    return shellText("SLogListFilter");
}

LogListModel::LogListModel(QObject* parent)
    : QAbstractTableModel(parent), now_([] { return QDateTime::currentDateTime(); }) {
    connect(&getLangManager(), &LangMgr::languageChanged, this,
            [this] { Q_EMIT headerDataChanged(Qt::Horizontal, 0, columnCount() - 1); });
}

void LogListModel::addLogListItem(const QString& source, const QString& type, const QDateTime& time,
                                  const QString& content) {
    const QDateTime when = time.isValid() ? time : now_();
    const int row = int(items_.size());
    beginInsertRows({}, row, row);
    items_.append(
        {when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss zzz")), source, type, content});
    endInsertRows();
    // Past the bound the oldest rows go in one block, so a storm removes rows once per
    // kLogListTrimRows records rather than once per record.
    if (items_.size() > kLogListMaxRows) {
        // With 10001 rows this gives 10001 - 10000 + 1000 = 1001, so rows 0 to 1000 go and 9000
        // stay; the next block goes 1001 records later.
        const int drop = int(items_.size()) - kLogListMaxRows + kLogListTrimRows;
        beginRemoveRows({}, 0, drop - 1);
        items_.remove(0, drop);
        endRemoveRows();
    }
}

void LogListModel::addRecord(const LogInfoRec& record) {
    addLogListItem(record.source, record.type, record.time, record.content);
}

void LogListModel::clearList() {
    // Starts out holding nothing and keeps the alarm lock, when one is set, until the method
    // returns. Slots called directly by the reset therefore run under it and must not take it
    // again.
    std::unique_lock<QMutex> lock;
    if (alarmStateLock_)
        lock = std::unique_lock<QMutex>(*alarmStateLock_);
    beginResetModel();
    items_.clear();
    endResetModel();
}

bool LogListModel::saveLogList(const QString& fileName) const {
    if (items_.isEmpty())
        return false;
    QFile file(fileName);
    // Append keeps what the file already holds, so saving twice to one name writes the rows twice.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return false;
    for (const LogListItem& item : items_) {
        const QString line = item.caption + u' ' + item.source + u' ' + item.type + u' ' +
                             item.content + QStringLiteral("\r\n");
        const QByteArray bytes = gbk::encode(line);
        // A short write counts as a failure; lines written before it are not taken back.
        if (file.write(bytes) != bytes.size())
            return false;
    }
    // Writes out the buffer now, so that a late error such as a full disk still reaches the
    // caller.
    return file.flush();
}

int LogListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(items_.size());
}

int LogListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(logListColumns().size());
}

QVariant LogListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || role != Qt::DisplayRole || index.row() >= items_.size())
        return {};
    const LogListItem& item = items_.at(index.row());
    switch (index.column()) {
        case 0:
            return item.caption;
        case 1:
            return item.source;
        case 2:
            return item.type;
        case 3:
            return item.content;
        default:
            return {};
    }
}

QVariant LogListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= logListColumns().size())
        return {};
    return shellText(logListColumns().at(section).header);
}

QString logListFileName(const QString& chosen) {
    // The last extension of the file part is replaced; a name without one gains ".log".
    const int slash = int(chosen.lastIndexOf(u'/'));
    const int dot = int(chosen.lastIndexOf(u'.'));
    // "day.txt" has its dot at 3 and its slash at -1 and becomes "day.log"; in "a.b/day" the dot
    // at 1 lies before the slash at 3, so the name is kept whole and becomes "a.b/day.log".
    const QString stem = dot > slash ? chosen.left(dot) : chosen;
    return stem + QStringLiteral(".log");
}

bool saveLogListAs(const LogListModel& model, const std::function<QString()>& chooseFileName) {
    // A missing chooser counts as a cancelled dialog.
    const QString chosen = chooseFileName ? chooseFileName() : QString();
    if (chosen.isEmpty())
        return false;
    return model.saveLogList(logListFileName(chosen));
}

QMetaObject::Connection followLogRecords(AlarmLogChannel& channel, LogListModel& model) {
    return QObject::connect(&channel, &AlarmLogChannel::recordPosted, &model,
                            &LogListModel::addRecord);
}

void attachLogListView(QAbstractItemView& view, LogListModel& model) {
    // The model comes first: until it is set the header has no columns to give a width to.
    view.setModel(&model);
    view.setSelectionBehavior(QAbstractItemView::SelectRows);
    view.setSelectionMode(QAbstractItemView::SingleSelection);
    view.setEditTriggers(QAbstractItemView::NoEditTriggers);
    auto* tree = qobject_cast<QTreeView*>(&view);
    auto* table = qobject_cast<QTableView*>(&view);
    if (tree) {
        tree->setRootIsDecorated(false);
        tree->setUniformRowHeights(true);  // rows of one line: no per-row height layout
    }
    for (int c = 0; c < logListColumns().size(); ++c) {
        if (tree)
            tree->setColumnWidth(c, logListColumns().at(c).width);
        else if (table)
            table->setColumnWidth(c, logListColumns().at(c).width);
    }
    // However many rows one turn of the event loop brings, the newest is selected and
    // scrolled to once, on the next turn.
    auto posted = std::make_shared<bool>(false);
    QObject::connect(&model, &QAbstractItemModel::rowsInserted, &view,
                     [&view, posted](const QModelIndex&, int, int) {
                         if (*posted)
                             return;
                         *posted = true;
                         // Queued with the view as context, so the call is dropped if the view
                         // goes first.
                         QMetaObject::invokeMethod(
                             &view,
                             [&view, posted] {
                                 *posted = false;
                                 // Everything is read again here, because rows may have been
                                 // trimmed or cleared since the call was queued.
                                 QAbstractItemModel* shown = view.model();
                                 if (!shown || shown->rowCount() == 0)
                                     return;
                                 const QModelIndex last = shown->index(shown->rowCount() - 1, 0);
                                 view.setCurrentIndex(last);
                                 view.scrollTo(last);
                             },
                             Qt::QueuedConnection);
                     });
}

}  // namespace vx
