/*
 * Shows a box's log page by page in a dialog and exports either the shown rows or the pages from a
 * start record on. The filter widgets are turned into a LogQuery, the worker runs it against the
 * box, and the answer comes back to fill the list and the page label. BeginNum holds the first
 * record of the next request, while start_ remembers where the last filter began; paging computes
 * the former from the latter. filter must therefore run once before the page buttons do anything.
 * One request runs at a time, and calls made while the worker is busy return without effect.
 */
#include "codecs/boxes/box_log_viewer.h"

#include "codecs/boxes/box_texts.h"
#include "codecs/decoder_texts.h"
#include "foundation/text/gbk_codec.h"
#include "foundation/ui/prompt.h"

#include <QCheckBox>
#include <QDateTimeEdit>
#include <QFile>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIntValidator>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QFileInfo>
#include <QPointer>
#include <memory>

namespace vx::codecs {
namespace {

const char kLogForm[] = "TLoginfoView_IP";

QString logCap(const char* control) {
    return boxText(QByteArray(kLogForm).append('.').append(control).append(".Caption").constData());
}

// Text keys in the order of kBoxLogTypes: both arrays are read with the same index, so a type
// added to one needs its name at the same place in the other.
const char* const kTypeNames[] = {"SBoxLogSystem", "SBoxLogWarning", "SBoxLogAlarm", "SBoxLogOperation",
                                  "SBoxLogUser",   "SBoxLogOther",   "SBoxLogDebug"};

// Builds the whole file in memory as GBK with CR LF line ends and writes it in one go; a short
// write counts as failure. Opening empties a file that is already there.
bool writeLines(const QString& path, const QStringList& lines) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    QByteArray data;
    for (const QString& l : lines)
        data += gbk::encode(l) + "\r\n";
    return f.write(data) == data.size();
}

}  // namespace

// Matches one exact bit: 4 gives the alarm name, while a combined value such as 6 matches nothing.
QString boxLogTypeName(int type) {
    for (int i = 0; i < int(std::size(kBoxLogTypes)); ++i) {
        if (kBoxLogTypes[i] == type)
            return boxText(kTypeNames[i]);
    }
    return QString();
}

LogQuery boxLogQuery(int typeMask, const QDateTime& begin, const QDateTime& end, int startIndex,
                     int pageSize) {
    LogQuery q;
    q.logType = typeMask;
    // An unticked bound arrives as an invalid QDateTime and becomes 0, the value for no limit.
    q.startTime = begin.isValid() ? dateTimeToUnixSecs(begin) : 0;
    q.endTime = end.isValid() ? dateTimeToUnixSecs(end) : 0;
    q.startIndex = startIndex;
    q.queryCnt = pageSize;
    return q;
}

int boxLogPageCount(int total, int start, int pageSize) {
    // The division rounds up: total 45, start 0 and page size 20 give (45 + 19) / 20 = 3 pages.
    // From start 30 there are 15 records left and (15 + 19) / 20 = 1 page. A start at or past the
    // total gives 0.
    const int records = total - start;
    if (records <= 0 || pageSize <= 0)
        return 0;
    return (records + pageSize - 1) / pageSize;
}

QString boxLogLine(const QStringList& fields, bool csv) {
    if (!csv)
        return fields.join(u' ');
    QStringList quoted;
    for (const QString& f : fields) {
        // The field a"b,c becomes "a""b,c". It is copied first because replace changes the string
        // it is called on.
        if (f.contains(u',') || f.contains(u'"') || f.contains(u'\n') || f.contains(u'\r'))
            quoted << u'"' + QString(f).replace(u'"', QStringLiteral("\"\"")) + u'"';
        else
            quoted << f;
    }
    return quoted.join(u',');
}

QStringList boxLogFields(int number, const QJsonObject& r) {
    // Read as a double because toInt cannot hold seconds beyond the 32-bit range.
    const qint64 secs = qint64(r.value(QStringLiteral("LogTime")).toDouble());
    return {QString::number(number), boxLogTypeName(r.value(QStringLiteral("LogType")).toInt()),
            unixSecsToDateTime(secs).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
            r.value(QStringLiteral("LogInfo")).toString()};
}

// The address and the worker must be set before build, which puts the one in the title and
// connects to the other's busyChanged.
BoxLogViewer::BoxLogViewer(const QString& ip, BoxEnv env, const BoxDialogHooks& hooks,
                           QWidget* parent)
    : QDialog(parent), hooks_(hooks) {
    setObjectName(QStringLiteral("LoginfoView_IP"));
    target_.ip = ip;
    target_.useHttp = true;  // the log is read over the box's web port
    worker_ = new BoxWorker(std::move(env), this);
    build();
}

void BoxLogViewer::build() {
    setWindowTitle(logCap("Form") + QStringLiteral("- [%1]").arg(target_.ip));
    auto* group = new QGroupBox(logCap("grpParams"), this);
    auto* grid = new QGridLayout(group);
    const auto timeEdit = [this](const char* name) {
        auto* e = new QDateTimeEdit(QDateTime::currentDateTime(), this);
        e->setObjectName(QString::fromLatin1(name));
        e->setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        e->setCalendarPopup(true);
        e->setEnabled(false);
        return e;
    };
    BeginTime = timeEdit("BeginTime");
    EndTime = timeEdit("EndTime");
    chkBegin = new QCheckBox(logCap("lblBegin"), this);
    chkEnd = new QCheckBox(logCap("lblEnd"), this);
    connect(chkBegin, &QCheckBox::toggled, BeginTime, &QWidget::setEnabled);
    connect(chkEnd, &QCheckBox::toggled, EndTime, &QWidget::setEnabled);
    grid->addWidget(chkBegin, 0, 0);
    grid->addWidget(BeginTime, 0, 1);
    grid->addWidget(chkEnd, 1, 0);
    grid->addWidget(EndTime, 1, 1);
    auto* types = new QHBoxLayout;
    types->addWidget(new QLabel(logCap("lblLogType"), this));
    auto* all = new QCheckBox(boxText("SBoxLogAll"), this);
    all->setObjectName(QStringLiteral("LogType0"));
    // Index 0 is the "all" box, so LogType[i] belongs to kBoxLogTypes[i - 1]; typeMask relies on
    // this shift.
    LogType << all;
    types->addWidget(all);
    for (int i = 0; i < int(std::size(kBoxLogTypes)); ++i) {
        auto* c = new QCheckBox(boxText(kTypeNames[i]), this);
        c->setObjectName(QStringLiteral("LogType%1").arg(kBoxLogTypes[i]));
        LogType << c;
        types->addWidget(c);
        // While "全部" is ticked no other type may be.
        connect(c, &QCheckBox::clicked, this, [this, c](bool on) {
            if (on && LogType[0]->isChecked())
                c->setChecked(false);
        });
    }
    // setChecked does not emit clicked, so clearing the boxes here does not run the handlers of
    // the single types.
    connect(all, &QCheckBox::clicked, this, [this] {
        for (int i = 1; i < LogType.size(); ++i)
            LogType[i]->setChecked(false);
    });
    grid->addLayout(types, 2, 0, 1, 4);
    BeginNum = new QLineEdit(QStringLiteral("0"), this);
    BeginNum->setObjectName(QStringLiteral("BeginNum"));
    BeginNum->setMaxLength(5);
    BeginNum->setValidator(new QIntValidator(0, 99999, BeginNum));
    edpagesize = new QSpinBox(this);
    edpagesize->setObjectName(QStringLiteral("edpagesize"));
    edpagesize->setRange(20, 200);
    edpagesize->setValue(20);
    grid->addWidget(new QLabel(logCap("lblBeginNum"), this), 0, 2);
    grid->addWidget(BeginNum, 0, 3);
    grid->addWidget(new QLabel(logCap("lblPageSize"), this), 1, 2);
    grid->addWidget(edpagesize, 1, 3);
    btnFilter = new QPushButton(logCap("btnFilter"), this);
    btn1 = new QPushButton(logCap("btn1"), this);
    btn2 = new QPushButton(logCap("btn2"), this);
    lblCurrPageNum = new QLabel(this);
    lblCurrPageNum->setObjectName(QStringLiteral("lblCurrPageNum"));
    auto* paging = new QHBoxLayout;
    paging->addWidget(btnFilter);
    paging->addWidget(btn1);
    paging->addWidget(btn2);
    paging->addWidget(lblCurrPageNum, 1);
    lstSrvList = new QTreeWidget(this);
    lstSrvList->setObjectName(QStringLiteral("lstSrvList"));
    lstSrvList->setRootIsDecorated(false);
    lstSrvList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lstSrvList->setHeaderLabels({logCap("colNo"), logCap("colType"), logCap("colTime"),
                                 logCap("colInfo")});
    miExport = new QPushButton(logCap("miExport"), this);
    // The page export works on the rows in the list, so showPage enables it once there are some.
    miExport->setEnabled(false);
    btnExport = new QPushButton(logCap("btnExport"), this);
    Gauge1 = new QProgressBar(this);
    Gauge1->setVisible(false);
    btnClose = new QPushButton(logCap("btnClose"), this);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(miExport);
    bottom->addWidget(btnExport);
    bottom->addWidget(Gauge1, 1);
    bottom->addStretch(1);
    bottom->addWidget(btnClose);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addLayout(paging);
    layout->addWidget(lstSrvList, 1);
    layout->addLayout(bottom);
    resize(760, 520);
    updateLabel();

    connect(btnFilter, &QPushButton::clicked, this, &BoxLogViewer::filter);
    connect(btn1, &QPushButton::clicked, this, &BoxLogViewer::previousPage);
    connect(btn2, &QPushButton::clicked, this, &BoxLogViewer::nextPage);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
    connect(miExport, &QPushButton::clicked, this, [this] {
        bool csv = false;
        const QString path = choosePath(csv);
        if (path.isEmpty())
            return;
        if (exportPage(path, csv))
            showInformation(boxText("SBoxOpDone") + u'\r' + path, this);
        else
            showInformation(boxText("SBoxCannotWrite", {path}), this);
    });
    connect(btnExport, &QPushButton::clicked, this, [this] {
        bool csv = false;
        const QString path = choosePath(csv);
        if (!path.isEmpty())
            exportAll(path, csv);
    });
    // miExport is left out because it needs no request. The public slots test busy() again
    // themselves, since they can be called without the buttons.
    connect(worker_, &BoxWorker::busyChanged, this, [this](bool busy) {
        for (QWidget* w : std::initializer_list<QWidget*>{btnFilter, btn1, btn2, btnExport})
            w->setEnabled(!busy);
        if (busy)
            setCursor(Qt::BusyCursor);
        else
            unsetCursor();
    });
}

// Returns an empty path when the choice was cancelled. A hook replaces the file dialog and then
// sets csv itself. Otherwise the chosen filter or a ".csv" ending selects CSV, and a name without
// a suffix gets one: "log" with the CSV filter becomes "log.csv", while "log.txt" with that filter
// keeps its name and gets CSV content.
QString BoxLogViewer::choosePath(bool& csv) {
    if (hooks_.chooseSaveFile)
        return hooks_.chooseSaveFile(this, csv);
    QString chosen;
    const QString txt = logCap("filterText"), csvFilter = logCap("filterCsv");
    QString path = QFileDialog::getSaveFileName(this, logCap("btnExport"), QString(),
                                                txt + QStringLiteral(";;") + csvFilter, &chosen);
    csv = chosen == csvFilter || path.endsWith(QStringLiteral(".csv"), Qt::CaseInsensitive);
    if (!path.isEmpty() && QFileInfo(path).suffix().isEmpty())
        path += csv ? QStringLiteral(".csv") : QStringLiteral(".txt");
    return path;
}

// Warning (2) and user (16) ticked give 18. With nothing ticked the result is 0 too, which the
// query takes as all types, just like the "all" box.
int BoxLogViewer::typeMask() const {
    if (LogType[0]->isChecked())
        return 0;
    int mask = 0;
    for (int i = 1; i < LogType.size(); ++i) {
        if (LogType[i]->isChecked())
            mask |= kBoxLogTypes[i - 1];
    }
    return mask;
}

QDateTime BoxLogViewer::bound(const QCheckBox* on, const QDateTimeEdit* edit) const {
    return on->isChecked() ? edit->dateTime() : QDateTime();
}

void BoxLogViewer::updateLabel() {
    lblCurrPageNum->setText(boxText("SBoxLogPageOf", {page_, pageCount_, recordCount_}));
}

// Requests the page whose first record stands in BeginNum; the paging methods write that field
// beforehand, filter takes it as typed. The query is built here from the widgets and captured by
// value, so the job itself touches no widget.
void BoxLogViewer::load() {
    const LogQuery q = boxLogQuery(typeMask(), bound(chkBegin, BeginTime), bound(chkEnd, EndTime),
                                   BeginNum->text().toInt(), edpagesize->value());
    decoderDebugLog(QStringLiteral("%1 - %2").arg(q.startTime).arg(q.endTime));
    decoderDebugLog(QString::number(q.logType));
    struct Page {
        int got = -1;
        int total = 0;
        QJsonArray logs;
        QString error;
    };
    worker_->run(
        target_,
        [q](DecoderHelper& d) {
            Page p;
            p.got = d.queryLogs(q, p.total, p.logs);
            p.error = d.lastError();
            return p;
        },
        [this](const Page& p) { showPage(p.got, p.total, p.logs, p.error); });
}

// A failure leaves the old rows, counts and label in place. Otherwise the counts are worked out
// anew from total, so they follow a log that grew between two pages. They are counted from start_,
// not from the page's first record: total 65 and start_ 10 give 55 records and, at 20 a page, 3
// pages.
void BoxLogViewer::showPage(int got, int total, const QJsonArray& logs, const QString& error) {
    if (got < 0) {
        showInformation(error.isEmpty() ? boxText("SBoxCommandFailed") : error, this);
        Q_EMIT pageLoaded(false);
        return;
    }
    recordCount_ = total - std::max(start_, 0);
    pageCount_ = boxLogPageCount(total, std::max(start_, 0), edpagesize->value());
    lstSrvList->clear();
    int n = 0;
    // Row numbers begin at 1 on each page, unlike in exportAll, where they run on.
    for (const QJsonValue& v : logs)
        new QTreeWidgetItem(lstSrvList, boxLogFields(++n, v.toObject()));
    miExport->setEnabled(n > 0);
    for (int c = 0; c < 3; ++c)
        lstSrvList->resizeColumnToContents(c);
    updateLabel();
    Q_EMIT pageLoaded(true);
}

void BoxLogViewer::filter() {
    if (worker_->busy())
        return;
    page_ = 1;
    // Fixes the origin of paging; leaving the initial -1 is what lets the page buttons work.
    start_ = BeginNum->text().toInt();
    load();
}

void BoxLogViewer::previousPage() {
    if (worker_->busy() || start_ < 0)
        return;  // nothing to page before the first filter
    page_ = std::max(1, page_ - 1);
    // load reads the start from BeginNum. With start_ 100, 20 a page and page 3 shown, page_ is
    // now 2 and this gives (2 - 1) * 20 + 100 = 120. On page 1 the same page is read again.
    BeginNum->setText(QString::number(std::max(0, (page_ - 1) * edpagesize->value() + start_)));
    load();
}

void BoxLogViewer::nextPage() {
    if (worker_->busy() || start_ < 0)
        return;
    // Capped at pageCount_, so going on from the last page reads it again; the outer max keeps
    // page 1 when there are no pages.
    page_ = std::max(1, std::min(page_ + 1, pageCount_));
    BeginNum->setText(QString::number(std::max(0, (page_ - 1) * edpagesize->value() + start_)));
    load();
}

bool BoxLogViewer::exportPage(const QString& path, bool csv) {
    QStringList lines;
    for (int i = 0; i < lstSrvList->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = lstSrvList->topLevelItem(i);
        lines << boxLogLine({item->text(0), item->text(1), item->text(2), item->text(3)}, csv);
    }
    return writeLines(path, lines);
}

// Starts at the record in BeginNum, which paging also writes, so after a page change it begins at
// the shown page and not at start_. The lines are gathered in memory and the file is opened at the
// end, so a read that fails on a later page leaves a file already at path untouched.
void BoxLogViewer::exportAll(const QString& path, bool csv) {
    if (worker_->busy())
        return;
    const int first = BeginNum->text().toInt();
    const int pageSize = edpagesize->value();
    const LogQuery base = boxLogQuery(typeMask(), bound(chkBegin, BeginTime),
                                      bound(chkEnd, EndTime), first, pageSize);
    decoderDebugLog(QStringLiteral("当前第1页,从%1行开始...").arg(first));
    Gauge1->setVisible(true);
    Gauge1->setRange(0, 1);
    Gauge1->setValue(0);
    struct Export {
        bool ok = false;
        QString error;
        QStringList lines;
        int total = 0;
        int pages = 0;
    };
    JobThread* thread = &worker_->thread();
    // The posted update may run after the dialog is gone; the QPointer is null then and the update
    // is skipped.
    QPointer<QProgressBar> gauge = Gauge1;
    worker_->run(
        target_,
        [base, csv, thread, gauge](DecoderHelper& d) {
            Export e;
            LogQuery q = base;
            int number = 0;
            // At most as many pages as the first answer counted, each bounded by the total.
            for (int page = 1;; ++page) {
                QJsonArray logs;
                int total = 0;
                if (d.queryLogs(q, total, logs) < 0) {
                    e.error = d.lastError();
                    return e;
                }
                // Start 10, 20 a page and total 65 give 3 pages, beginning at records 10, 30 and
                // 50. The count stays as the first answer gave it, so records added during the
                // export do not keep the loop going.
                if (page == 1) {
                    e.total = total;
                    e.pages = boxLogPageCount(total, base.startIndex, base.queryCnt);
                }
                for (const QJsonValue& v : logs)
                    e.lines << boxLogLine(boxLogFields(++number, v.toObject()), csv);
                const int pages = e.pages;
                thread->postToOwner([gauge, page, pages] {
                    if (gauge) {
                        // The maximum goes first: QProgressBar ignores a value outside its range,
                        // and the range starts as 0 to 1.
                        gauge->setMaximum(std::max(1, pages));
                        gauge->setValue(page);
                    }
                });
                if (page >= e.pages || logs.isEmpty())
                    break;
                q.startIndex = base.startIndex + page * base.queryCnt;
                // total comes from the latest answer. When the log has shrunk below the next
                // start, the export ends with the lines it has and still counts as done.
                if (q.startIndex >= total) {
                    decoderDebugLog(QStringLiteral("行号越界, 当前行号%1, 总记录数%2")
                                        .arg(q.startIndex)
                                        .arg(total));
                    break;
                }
                decoderDebugLog(QStringLiteral("起始行%1, 当前第%2页, 从%3行开始...")
                                    .arg(base.startIndex)
                                    .arg(page + 1)
                                    .arg(q.startIndex));
            }
            e.ok = true;
            return e;
        },
        [this, path](const Export& e) {
            Gauge1->setVisible(false);
            if (!e.ok) {
                showInformation(e.error.isEmpty() ? boxText("SBoxCommandFailed") : e.error, this);
                Q_EMIT exported(false);
                return;
            }
            if (e.lines.isEmpty()) {
                showInformation(boxText("SBoxLogNothing"), this);
                Q_EMIT exported(false);
                return;
            }
            if (!writeLines(path, e.lines)) {
                showInformation(boxText("SBoxCannotWrite", {path}), this);
                Q_EMIT exported(false);
                return;
            }
            showInformation(boxText("SBoxOpDone") + u'\r' + path, this);
            Q_EMIT exported(true);
        });
}

void showBoxLogViewer(const QString& ip, const BoxEnv& env, const BoxDialogHooks& hooks,
                      QWidget* parent) {
    BoxLogViewer viewer(ip, env, hooks, parent);
    hooks.run(viewer);
}

}  // namespace vx::codecs
