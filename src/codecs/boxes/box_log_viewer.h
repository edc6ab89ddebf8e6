#pragma once
// "日志": the log an encoder or decoder box keeps, one page at a time, filtered by time range
// and log type, exported to a text or CSV file. The pages are read on the viewer's worker;
// clicks while a page is on its way are ignored.

#include "codecs/boxes/box_worker.h"

#include <QDateTime>
#include <QDialog>
#include <QJsonArray>
#include <QStringList>

class QCheckBox;
class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QTreeWidget;

namespace vx::codecs {

// Log type bits and the names a record's type shows as ("" for a type not listed).
inline constexpr int kBoxLogTypes[] = {1, 2, 4, 8, 16, 32, 64};
QString boxLogTypeName(int type);

// The query of a page: the type mask (0 all), the time bounds (0 none, local time counted as
// seconds since 1970), the first record and the page size.
LogQuery boxLogQuery(int typeMask, const QDateTime& begin, const QDateTime& end, int startIndex,
                     int pageSize);
// Pages of `pageSize` for the records from `start` on.
int boxLogPageCount(int total, int start, int pageSize);

// One exported line: the fields joined by one space (text), or as CSV (comma-separated, a
// field with a comma, quote or line break quoted with its quotes doubled).
QString boxLogLine(const QStringList& fields, bool csv);
// The four shown fields of a record: number, type name, time, text.
QStringList boxLogFields(int number, const QJsonObject& record);

class BoxLogViewer : public QDialog {
    Q_OBJECT
public:
    BoxLogViewer(const QString& ip, BoxEnv env, const BoxDialogHooks& hooks,
                 QWidget* parent = nullptr);

    BoxWorker& worker() { return *worker_; }
    int page() const { return page_; }
    int pageCount() const { return pageCount_; }
    int recordCount() const { return recordCount_; }

    void filter();
    void previousPage();
    void nextPage();
    // Writes the shown page (csv or text) to `path`; false when it cannot be written.
    bool exportPage(const QString& path, bool csv);
    // Reads every page from the start number on and writes them to `path` (done reports).
    void exportAll(const QString& path, bool csv);
    // The type mask the check boxes give.
    int typeMask() const;

    QDateTimeEdit* BeginTime = nullptr;
    QDateTimeEdit* EndTime = nullptr;
    QCheckBox* chkBegin = nullptr;
    QCheckBox* chkEnd = nullptr;
    QList<QCheckBox*> LogType;  // "全部" first, then the types in bit order
    QLineEdit* BeginNum = nullptr;
    QSpinBox* edpagesize = nullptr;
    QPushButton* btnFilter = nullptr;
    QPushButton* btn1 = nullptr;
    QPushButton* btn2 = nullptr;
    QLabel* lblCurrPageNum = nullptr;
    QTreeWidget* lstSrvList = nullptr;
    QPushButton* miExport = nullptr;
    QPushButton* btnExport = nullptr;
    QProgressBar* Gauge1 = nullptr;
    QPushButton* btnClose = nullptr;

Q_SIGNALS:
    // A page arrived (or failed) / an export ended.
    void pageLoaded(bool ok);
    void exported(bool ok);

private:
    void build();
    void load();
    void showPage(int got, int total, const QJsonArray& logs, const QString& error);
    void updateLabel();
    QString choosePath(bool& csv);
    QDateTime bound(const QCheckBox* on, const QDateTimeEdit* edit) const;

    BoxTarget target_;
    BoxDialogHooks hooks_;
    BoxWorker* worker_ = nullptr;
    int page_ = 0;
    int pageCount_ = 0;
    int recordCount_ = 0;
    int start_ = -1;
};

void showBoxLogViewer(const QString& ip, const BoxEnv& env, const BoxDialogHooks& hooks,
                      QWidget* parent = nullptr);

}  // namespace vx::codecs
