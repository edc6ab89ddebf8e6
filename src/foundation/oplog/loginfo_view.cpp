/*
 * Builds the log window and moves data between its controls and a background reader. Each page
 * request copies the kept filter, page size and row count into a job; the job runs on a pool
 * thread and its answer is posted back to the window's thread, where it fills the page list, the
 * label and the rows. The first job queued purges expired rows, so pages are counted after it.
 * Exporting all rows bypasses the queue, with a connection and a pool task of its own, while
 * exporting one page writes the rows already shown.
 */
#include "foundation/oplog/loginfo_view.h"

#include "foundation/app/file_io.h"
#include "foundation/app/refused_files.h"
#include "foundation/delphi/format_text.h"
#include "foundation/lang/lang_mgr.h"
#include "foundation/lang/resource_texts.h"
#include "foundation/oplog/log_localize.h"
#include "foundation/oplog/log_retention.h"
#include "foundation/text/gbk_codec.h"
#include "foundation/ui/prompt.h"
#include "foundation/users/user_mgr.h"
#include "foundation/ui/screen_fit.h"

#include <QAbstractListModel>
#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDateEdit>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTreeWidget>
#include <QMutex>
#include <QPointer>
#include <QThreadPool>
#include <QVBoxLayout>
#include <cerrno>
#include <deque>

namespace vx {
namespace {

constexpr int kMinPageSize = 20;
constexpr int kMaxPageSize = 200;
// Means that no day is chosen. It is also the date edit's minimum, so 1 January 2000 itself cannot
// be used as a filter.
const QDate kNoDate(2000, 1, 1);

QLabel* label(const QString& text, const char* name, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    return l;
}

// Opens the calendar of an empty date on today's month with today marked (not the 1st of the
// month), while the date stays empty until a day is chosen.
class CalendarOnToday : public QObject {
public:
    // The edit is both parent and target, so this filter lives no longer than the edit it points
    // to.
    CalendarOnToday(QDateEdit* edit, QDate empty) : QObject(edit), edit_(edit), empty_(empty) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        // A Show while a day is already chosen leaves the calendar on that day.
        if (event->type() == QEvent::Show && edit_->date() == empty_) {
            const QDate today = QDate::currentDate();
            QCalendarWidget* calendar = edit_->calendarWidget();
            // Marked, not chosen: the edit hears no selection.
            const QSignalBlocker quiet(calendar);
            calendar->setSelectedDate(today);
            calendar->setCurrentPage(today.year(), today.month());
        }
        // The base class answers false, so the calendar still handles the event itself.
        return QObject::eventFilter(watched, event);
    }

private:
    QDateEdit* edit_;
    QDate empty_;
};

constexpr RegisteredText kLoginfoViewTexts[] = {
    {"SLog_PageOf", u"页码：%d/%d"},
    {"SLog_FilterText", u"文本文件 (*.txt)"},
    {"SLog_FilterCsv", u"CSV文件 (*.csv)"},
};

QString loginfoText(const char* name) {
    // The initialiser of the static runs once, on the first call, so the texts are registered
    // before the first lookup made through here.
    static const bool registered = [] {
        registerLanguageTexts(kLoginfoViewTexts);
        return true;
    }();
    (void)registered;
    return resText(name);
}

std::optional<std::pair<QString, int>> askExportFile(QWidget* parent) {
    QString selected;
    const QString text = loginfoText("SLog_FilterText");
    const QString csv = loginfoText("SLog_FilterCsv");
    QString file = QFileDialog::getSaveFileName(parent, QString(), QString(),
                                                text + QStringLiteral(";;") + csv, &selected);
    if (file.isEmpty())
        return std::nullopt;
    const int index = selected == csv ? 2 : 1;
    // Only a name without a suffix is completed: "log" under the CSV filter becomes "log.csv",
    // while "log.txt" keeps its name and is still written as CSV, because the format follows the
    // filter.
    if (QFileInfo(file).suffix().isEmpty())
        file += index == 2 ? QStringLiteral(".csv") : QStringLiteral(".txt");
    return std::make_pair(file, index);
}

}  // namespace

// The page numbers "1".."count", made when shown: a new count costs the same for ten pages
// as for fifty thousand.
class LogPageNumbers : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;
    // The reset makes attached views forget their old rows. The combo box's current index does not
    // survive it dependably and has to be set again afterwards, as showAnswer does.
    void setCount(int count) {
        beginResetModel();
        count_ = count;
        endResetModel();
    }
    // The list is flat: the numbers have no children, so a valid parent has no rows.
    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : count_;
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || index.row() >= count_ ||
            (role != Qt::DisplayRole && role != Qt::EditRole))
            return {};
        return QString::number(index.row() + 1);
    }

private:
    int count_ = 0;
};

// The viewer's reads of the log, one after another on a thread of the application's pool over
// a connection of their own (opened there on the first read). The viewer's end drops the
// reads not yet started; the one under way ends by itself and reports to nobody.
class LogReads {
public:
    explicit LogReads(std::unique_ptr<LogInfoDBHelper> db) : state_(std::make_shared<State>()) {
        state_->db = std::move(db);
    }
    // The lock is needed because drain may be taking a job off the queue at this moment; after the
    // clear it finds nothing more and stops.
    ~LogReads() {
        const QMutexLocker lock(&state_->mutex);
        state_->queue.clear();
    }
    LogReads(const LogReads&) = delete;
    LogReads& operator=(const LogReads&) = delete;

    // `job` runs on the worker; `done` gets its answer on the window's thread while `viewer`
    // lives.
    template <typename T>
    void run(QObject* viewer, std::function<T(LogInfoDBHelper&)> job, std::function<void(T)> done) {
        QPointer<QObject> alive(viewer);
        auto work = [job = std::move(job), done = std::move(done), alive](LogInfoDBHelper& db) {
            T answer = job(db);
            // Posted to the application object because the viewer may be gone by the time the job
            // ends. The pointer is tested on the application's thread, where the viewer is
            // destroyed too, so it cannot vanish between the test and the call.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [alive, done, answer = std::move(answer)] {
                    if (alive)
                        done(answer);
                },
                Qt::QueuedConnection);
        };
        const QMutexLocker lock(&state_->mutex);
        state_->queue.push_back(std::move(work));
        // At most one drain task runs at a time: a job pushed while it runs is picked up by its
        // loop, and only an idle queue starts a new task. This keeps the reads in order and
        // prevents two of them from overlapping on the one connection.
        if (state_->running)
            return;
        state_->running = true;
        QThreadPool::globalInstance()->start([state = state_] { drain(*state); });
    }

private:
    struct State {
        QMutex mutex;
        std::deque<std::function<void(LogInfoDBHelper&)>> queue;
        bool running = false;
        std::unique_ptr<LogInfoDBHelper> db;
    };
    static void drain(State& state) {
        for (;;) {
            std::function<void(LogInfoDBHelper&)> next;
            {
                const QMutexLocker lock(&state.mutex);
                // The empty test and the reset of `running` happen under the same lock as the push
                // in run(), so a job cannot slip in between them and wait without a task to take
                // it.
                if (state.queue.empty()) {
                    state.running = false;
                    return;
                }
                next = std::move(state.queue.front());
                state.queue.pop_front();
            }
            // Runs outside the lock, so the window can queue another request without waiting for a
            // long read.
            next(*state.db);
        }
    }

    // Shared with the pool task, so the mutex and the connection last until a drain under way has
    // returned, even when the viewer is already gone.
    std::shared_ptr<State> state_;
};

// What a page request brings back: the rows counted (when it counted), the page (0-based;
// -1 none) and its rows.
struct LoginfoView::PageAnswer {
    quint64 request = 0;
    bool counted = false;
    int rowCount = 0;
    int page = -1;
    std::vector<OptActTbl> rows;
};

std::span<const RegisteredText> loginfoViewTexts() {
    return kLoginfoViewTexts;
}

QString logPageLabel(int current, int count) {
    return delphiFormat(loginfoText("SLog_PageOf"), {current, count});
}

// Only the opening read is queued here. No rows are asked for until filter() or showLatest() is
// called, and those also take over the page size.
LoginfoView::LoginfoView(const QStringList& userNames, QWidget* parent, const QString& databasePath)
    : CnTranslateForm(parent) {
    setWindowTitle(QStringLiteral("日志"));

    auto* params = new QGroupBox(QStringLiteral("参数设置"), this);
    params->setObjectName(QStringLiteral("GroupBox1"));
    CboxUserName = new QComboBox(params);
    CboxUserName->setObjectName(QStringLiteral("CboxUserName"));
    CboxIPList = new QComboBox(params);
    CboxIPList->setObjectName(QStringLiteral("CboxIPList"));
    CboxActions = new QComboBox(params);
    CboxActions->setObjectName(QStringLiteral("CboxActions"));
    // currentFilter passes the position in this list on as the action group, with 0 for all, so
    // the order of the items carries meaning.
    CboxActions->addItems({QStringLiteral("全部"), QStringLiteral("窗口操作"),
                           QStringLiteral("场景操作"), QStringLiteral("登入登出")});
    edtLogInfoTime = new QDateEdit(params);
    edtLogInfoTime->setObjectName(QStringLiteral("edtLogInfoTime"));
    edtLogInfoTime->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    edtLogInfoTime->setCalendarPopup(true);
    // QDateEdit shows its special text only at the minimum date, so the minimum, the initial date
    // and the empty mark must be the same value. The text is a blank because an empty string would
    // switch the feature off.
    edtLogInfoTime->setMinimumDate(kNoDate);
    edtLogInfoTime->setSpecialValueText(QStringLiteral(" "));
    edtLogInfoTime->setDate(kNoDate);
    // The edit has a calendar widget only once the popup is enabled and its format shows a date,
    // so this must follow both settings.
    edtLogInfoTime->calendarWidget()->installEventFilter(new CalendarOnToday(edtLogInfoTime, kNoDate));
    btnClearDate = new QPushButton(QStringLiteral("清除"), params);
    btnClearDate->setObjectName(QStringLiteral("btnClearDate"));
    btnFilter = new QPushButton(QStringLiteral("过滤"), params);
    btnFilter->setObjectName(QStringLiteral("btnFilter"));
    edpagesize = new QSpinBox(params);
    edpagesize->setObjectName(QStringLiteral("edpagesize"));
    edpagesize->setRange(kMinPageSize, kMaxPageSize);
    edpagesize->setValue(kMinPageSize);
    CBoxPageNums = new QComboBox(params);
    CBoxPageNums->setObjectName(QStringLiteral("CBoxPageNums"));
    pageNumbers_ = new LogPageNumbers(CBoxPageNums);
    CBoxPageNums->setModel(pageNumbers_);
    lblCurrPageNum = label(logPageLabel(0, 0), "lblCurrPageNum", params);
    btnExport = new QPushButton(QStringLiteral("导出到文件"), params);
    btnExport->setObjectName(QStringLiteral("btnExport"));

    auto* grid = new QGridLayout(params);
    grid->addWidget(label(QStringLiteral("用户"), "Label1", params), 0, 0);
    grid->addWidget(CboxUserName, 0, 1);
    grid->addWidget(label(QStringLiteral("IP"), "Label2", params), 0, 2);
    grid->addWidget(CboxIPList, 0, 3);
    grid->addWidget(label(QStringLiteral("动作"), "Label3", params), 0, 4);
    grid->addWidget(CboxActions, 0, 5);
    grid->addWidget(label(QStringLiteral("记录时间"), "Label4", params), 0, 6);
    auto* date = new QHBoxLayout;
    date->setContentsMargins(0, 0, 0, 0);
    date->addWidget(edtLogInfoTime, 1);
    date->addWidget(btnClearDate);
    grid->addLayout(date, 0, 7);
    grid->addWidget(btnFilter, 0, 8);
    grid->addWidget(label(QStringLiteral("每页数据"), "Label5", params), 1, 0);
    grid->addWidget(edpagesize, 1, 1);
    grid->addWidget(CBoxPageNums, 1, 3);
    grid->addWidget(lblCurrPageNum, 1, 4, 1, 2);
    grid->addWidget(btnExport, 1, 8);

    lstSrvList = new QTreeWidget(this);
    lstSrvList->setObjectName(QStringLiteral("lstSrvList"));
    lstSrvList->setRootIsDecorated(false);
    lstSrvList->setSortingEnabled(false);
    lstSrvList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lstSrvList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lstSrvList->setHeaderLabels({QStringLiteral("用户"), QStringLiteral("IP"),
                                 QStringLiteral("动作"), QStringLiteral("内容"),
                                 QStringLiteral("记录时间")});
    lstSrvList->setContextMenuPolicy(Qt::CustomContextMenu);
    popupMenu = new QMenu(this);
    miExport = popupMenu->addAction(QStringLiteral("导出当前页"));
    miExport->setObjectName(QStringLiteral("miExport"));
    miExport->setEnabled(false);

    cboxLogSaveMode = new QComboBox(this);
    cboxLogSaveMode->setObjectName(QStringLiteral("cboxLogSaveMode"));
    cboxLogSaveMode->addItems(logRetentionNames());
    cboxLogSaveMode->setCurrentIndex(kDefaultLogRetention);
    // As wide as its longest item in any language ("Three months", not "Three").
    cboxLogSaveMode->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    btnApply = new QPushButton(QStringLiteral("应用"), this);
    btnApply->setObjectName(QStringLiteral("btnApply"));
    btnClose = new QPushButton(QStringLiteral("关闭(&C)"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnClose->setDefault(true);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(label(QStringLiteral("保存时间"), "Label6", this));
    bottom->addWidget(cboxLogSaveMode);
    bottom->addWidget(btnApply);
    bottom->addStretch();
    bottom->addWidget(btnClose);
    lblPurgeNote = new QLabel(this);
    lblPurgeNote->setObjectName(QStringLiteral("lblPurgeNote"));
    lblPurgeNote->setWordWrap(true);
    lblPurgeNote->setStyleSheet(QStringLiteral("color: #b00000;"));
    lblPurgeNote->hide();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(params);
    layout->addWidget(lstSrvList, 1);
    layout->addWidget(lblPurgeNote);
    layout->addLayout(bottom);
    resize(860, 560);

    // Connected after the controls got their first values, so setting the page size above does not
    // reach changePageSize.
    connect(btnFilter, &QPushButton::clicked, this, &LoginfoView::filter);
    // `activated` fires for the operator's choice only. showAnswer sets the index from code, and
    // with a signal for every index change that would ask for the same page again.
    connect(CBoxPageNums, &QComboBox::activated, this, &LoginfoView::showPage);
    connect(edpagesize, &QSpinBox::valueChanged, this, &LoginfoView::changePageSize);
    // Only the control changes; the rows shown stay until the next filter.
    connect(btnClearDate, &QPushButton::clicked, this, [this] { edtLogInfoTime->setDate(kNoDate); });
    connect(btnExport, &QPushButton::clicked, this, &LoginfoView::exportAll);
    connect(miExport, &QAction::triggered, this, &LoginfoView::exportPage);
    // A scroll area reports this point in viewport coordinates, so it is mapped from the viewport
    // and not from the tree, whose header would shift it.
    connect(lstSrvList, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { popupMenuOnScreen(popupMenu, lstSrvList->viewport()->mapToGlobal(p)); });
    connect(btnApply, &QPushButton::clicked, this, [this] {
        if (retention_)
            retention_(cboxLogSaveMode->currentIndex());
    });
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    chooseFile_ = [this] { return askExportFile(this); };

    // Creation: users, the database (expired rows purged) and the stored addresses.
    CboxUserName->addItem(resText("SLog_All"));
    CboxUserName->addItems(userNames);
    CboxUserName->setCurrentIndex(0);
    CboxIPList->addItem(resText("SLog_All"));
    CboxIPList->setCurrentIndex(0);
    // The page list may hold tens of thousands of numbers: its width and its drop-down's rows
    // are not measured item by item, and it drops down as a list of a few rows that scrolls
    // (a popup over the box measures every row to place itself).
    CBoxPageNums->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    CBoxPageNums->setMinimumContentsLength(7);
    CBoxPageNums->setStyleSheet(QStringLiteral("QComboBox { combobox-popup: 0; }"));
    if (auto* pages = qobject_cast<QListView*>(CBoxPageNums->view()))
        pages->setUniformItemSizes(true);

    formCreated();

    // The first read purges the expired rows and lists the addresses.
    auto db = std::make_unique<LogInfoDBHelper>(databasePath);
    // Taken before the helper is moved into the reader, because exportAll opens its own connection
    // from them.
    path_ = db->path();
    key_ = db->key();
    reads_ = std::make_shared<LogReads>(std::move(db));
    // Each +1 is matched by one -1 in the answer's handler; a missing one would leave the window
    // busy for good.
    setReading(+1);
    struct Opening {
        LogPurge purge;
        QStringList ips;
    };
    reads_->run<Opening>(
        this,
        [](LogInfoDBHelper& db) {
            // The address list is read after the purge, in the same job, so no other queued read
            // comes between them.
            Opening o;
            o.purge = db.deleteExpired();
            db.getIPList(o.ips);
            return o;
        },
        [this](const Opening& o) {
            // A purge that kept the expired rows for the clock's sake is told here and in the
            // console's log panel, in the language shown.
            const QString kept = logPurgeKeptText(o.purge);
            if (!kept.isEmpty()) {
                lblPurgeNote->setText(kept);
                lblPurgeNote->show();
                refusedFileNotices().addNote(kept);
            }
            CboxIPList->addItems(o.ips);
            setReading(-1);
        });
}

// Releasing reads_ drops the waiting reads. An export under way runs on and finds its pointer to
// the viewer null at the end.
LoginfoView::~LoginfoView() = default;

void LoginfoView::setRetentionIndex(int index) {
    cboxLogSaveMode->setCurrentIndex(index);
}

LogFilter LoginfoView::currentFilter() const {
    LogFilter f;
    // Position 0 is the entry for all and leaves the field at its default. Testing the position
    // and not the caption keeps this true in every language.
    if (CboxUserName->currentIndex() > 0)
        f.user = CboxUserName->currentText();
    if (CboxIPList->currentIndex() > 0)
        f.ip = CboxIPList->currentText();
    // A combo box without a selection reports -1, which is treated as 0, all actions.
    f.actionGroup = qMax(0, CboxActions->currentIndex());
    if (edtLogInfoTime->date() != kNoDate)
        f.date = edtLogInfoTime->date();
    return f;
}

void LoginfoView::updateHints() {
    CnTranslateForm::updateHints();
    updatePageLabel();
}

void LoginfoView::updatePageLabel() {
    lblCurrPageNum->setText(logPageLabel(currentPage_, pageCount_));
}

void LoginfoView::setReading(int change) {
    const bool wasBusy = busy();
    reading_ += change;
    // Acts only when the count leaves or reaches zero: going 0, 1, 2, 1, 0 sets the cursor at the
    // first step and restores it at the last. If an export still runs then, finishExport restores
    // it.
    if (busy() == wasBusy)
        return;
    // The controls stay: a request made meanwhile is read after the one under way, and only
    // the latest one's answer shows.
    if (busy())
        setCursor(Qt::BusyCursor);
    else if (!exporting_)
        unsetCursor();
}

void LoginfoView::filter() {
    // The filter is frozen here, so paging stays within the same set of rows even while the
    // operator edits the controls for the next search.
    kept_ = currentFilter();
    pageSize_ = edpagesize->value();
    askPage(0, true);
}

void LoginfoView::showLatest() {
    kept_ = currentFilter();
    pageSize_ = edpagesize->value();
    // Which page is last is known only after counting, so -1 leaves the choice to the worker.
    askPage(-1, true);
}

void LoginfoView::changePageSize(int size) {
    // The page list follows; the page shown becomes the one holding its first row.
    const int firstRow = currentPage_ > 0 ? (currentPage_ - 1) * pageSize_ : 0;
    // Replaced only after firstRow was worked out with the old size.
    pageSize_ = size;
    // Without a page on show there is nothing to re-divide; the new size is just remembered.
    if (currentPage_ == 0)
        return;
    pageCount_ = LogInfoDBHelper::calcPageCount(rowCount_, size);
    pageNumbers_->setCount(pageCount_);
    // Page 4 at 20 rows starts at row 60; with 50 rows a page, 60 / 50 gives index 1, the page
    // holding rows 50 to 99. The row count is reused, not read again.
    askPage(qMin(firstRow / size, pageCount_ - 1), false);
}

void LoginfoView::showPage(int index) {
    if (index < 0)
        return;
    askPage(index, false);
}

void LoginfoView::askPage(int index, bool count) {
    // The number identifies this request when its answer returns. It and the values below are
    // copied into the job, so the worker reads no member of the window.
    const quint64 request = ++asked_;
    const LogFilter filter = kept_;
    const int pageSize = pageSize_;
    const int known = rowCount_;
    setReading(+1);
    reads_->run<PageAnswer>(
        this,
        [request, filter, pageSize, known, index, count](LogInfoDBHelper& db) {
            PageAnswer a;
            a.request = request;
            a.counted = count;
            a.rowCount = count ? db.getRecordCount(filter) : known;
            const int pages = LogInfoDBHelper::calcPageCount(a.rowCount, pageSize);
            // With 3 pages, -1 becomes 2, 1 stays 1 and 9 is cut to 2. With no pages the result is
            // -1 and no rows are read.
            a.page = pages == 0 ? -1 : index < 0 ? pages - 1 : qMin(index, pages - 1);
            if (a.page >= 0)
                a.rows = db.readPage(pageSize, a.page + 1, a.rowCount, filter);
            return a;
        },
        [this](const PageAnswer& a) {
            // When requests 1 and 2 are both queued, the answer to 1 no longer matches asked_ and
            // is dropped, yet it still lowers the reading count below.
            if (a.request == asked_)
                showAnswer(a);
            setReading(-1);
            // Tested after the count went down, since busy() would otherwise still include this
            // very read.
            if (a.request == asked_ && !busy())
                Q_EMIT pageShown();
        });
}

void LoginfoView::showAnswer(const PageAnswer& a) {
    // A plain page change carries the known count back, so the page list is left alone and not
    // reset for each page.
    if (a.counted) {
        rowCount_ = a.rowCount;
        pageCount_ = LogInfoDBHelper::calcPageCount(rowCount_, pageSize_);
        pageNumbers_->setCount(pageCount_);
    }
    // Turns the 0-based page into the number shown; -1, no rows, becomes 0, which changePageSize
    // and the label take as no page.
    currentPage_ = a.page + 1;
    if (a.page >= 0)
        CBoxPageNums->setCurrentIndex(a.page);
    updatePageLabel();
    lstSrvList->clear();
    for (const OptActTbl& row : a.rows)
        addRow(row);
    miExport->setEnabled(lstSrvList->topLevelItemCount() > 0);
}

void LoginfoView::addRow(const OptActTbl& row) {
    // Constructing the item with the tree as parent appends it and hands it over; clear() deletes
    // it later. The column order must match the header labels, and exportPage writes the columns
    // in this order.
    new QTreeWidgetItem(lstSrvList, {row.User, row.IP, localiseLogAction(row.Action),
                                     localiseLogContent(row.Content), row.CreateTime});
}

bool LoginfoView::exportAll() {
    // A missing chooser counts as a cancelled one.
    const auto choice = chooseFile_ ? chooseFile_() : std::nullopt;
    if (!choice)
        return false;
    // Tested after the chooser, whose dialog keeps handling events, so an export begun while it
    // was open is noticed too.
    if (exporting_)
        return false;
    exporting_ = true;
    btnExport->setEnabled(false);
    setCursor(Qt::BusyCursor);
    // A connection of its own, opened and used on the worker only.
    auto worker = std::make_shared<LogInfoDBHelper>(path_, key_);
    // A damaged file is the writer's to set aside, never the export's.
    worker->setAsideDamaged = false;
    // Reads the controls as they stand now, not kept_: a filter that was changed but not yet
    // applied shapes the export, although the page shown still follows the old one.
    const LogFilter filter = currentFilter();
    const QString file = choice->first;
    const bool csv = choice->second == 2;
    QPointer<LoginfoView> self(this);
    // The task owns copies and a share of the helper, so the export runs to its end when the
    // viewer closes meanwhile; only the report is dropped.
    QThreadPool::globalInstance()->start([worker, filter, file, csv, self] {
        const bool ok = worker->exportToFile(file, filter, csv);
        // Fetched on the worker, so the window's thread never touches the helper while it may be
        // in use.
        const QString why = ok ? QString() : worker->failureText();
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, ok, why, file] {
                if (self)
                    self->finishExport(ok, why, file);
            },
            Qt::QueuedConnection);
    });
    return true;
}

void LoginfoView::finishExport(bool ok, const QString& why, const QString& file) {
    exporting_ = false;
    btnExport->setEnabled(true);
    // A page read may still be under way; then the busy cursor stays and setReading restores it
    // later.
    if (!busy())
        unsetCursor();
    if (ok)
        showInformation(resText("SActSucc") + u'\r' + file, this);
    else
        showError(why.isEmpty() ? fileNotWrittenText(file) : why, this);
    Q_EMIT exported(ok);
}

// Writes the rows from the tree, in the language they are shown in, without reading the log again.
// Unlike exportAll it finishes before returning.
bool LoginfoView::exportPage() {
    if (lstSrvList->topLevelItemCount() == 0)
        return false;
    const auto choice = chooseFile_ ? chooseFile_() : std::nullopt;
    if (!choice)
        return false;
    QString text;
    for (int i = 0; i < lstSrvList->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = lstSrvList->topLevelItem(i);
        QStringList columns;
        // The five columns are those of the header labels.
        for (int c = 0; c < 5; ++c)
            columns.append(item->text(c));
        text += LogInfoDBHelper::exportLine(columns, choice->second == 2) + QStringLiteral("\r\n");
    }
    // Cleared first, so that a code left by some earlier call is not reported as the reason for
    // this failure.
    errno = 0;
    if (!writeFileAtomic(choice->first, gbk::encode(text))) {
        showError(fileNotWrittenText(choice->first, errno), this);
        return false;
    }
    showInformation(resText("SActSucc") + u'\r' + choice->first, this);
    return true;
}

bool showLoginfoView(int retentionIndex, std::function<void(int)> callback, QWidget* parent) {
    QStringList userNames;
    for (const UserItem& u : userMgr().UserCollection)
        userNames.append(u.UserName);
    LoginfoView view(userNames, parent);
    view.setRetentionIndex(retentionIndex);
    view.setRetentionCallback(std::move(callback));
    // Queued before exec(), whose event loop delivers the answers: the purge and address list
    // first, then the last page. The view is a local, so closing the dialog destroys it and drops
    // the reads still waiting.
    view.showLatest();
    view.exec();
    return true;
}

}  // namespace vx
