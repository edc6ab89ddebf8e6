#pragma once
// "日志": the operation-log viewer. The operator filters the rows by user, controller
// address, kind of action and day, pages through them, exports them to a text or CSV file
// and chooses how long new rows stay. Opening the viewer purges the expired rows.
//
// The log may hold millions of rows: the viewer reads it on a worker, one read after another
// over a connection of its own (the purge and the address list when it opens, a filter's count
// with its page, a page), and shows each answer when it comes. Meanwhile it shows a busy
// cursor; a request made meanwhile is read after the one under way, and an answer a later
// request made stale is not shown.

#include "foundation/oplog/log_filter.h"
#include "foundation/lang/resource_texts.h"
#include "foundation/oplog/log_info_db_helper.h"
#include "foundation/ui/cn_translate_form.h"

#include <QStringList>
#include <span>
#include <functional>
#include <memory>
#include <optional>

class QComboBox;
class QDateEdit;
class QLabel;
class QMenu;
class QPushButton;
class QSpinBox;
class QTreeWidget;

namespace vx {

class LogPageNumbers;
class LogReads;

class LoginfoView : public CnTranslateForm {
    Q_OBJECT
public:
    // The console's user names fill the user list; the database is the operation log.
    explicit LoginfoView(const QStringList& userNames, QWidget* parent = nullptr,
                         const QString& databasePath = LogInfoDBHelper::defaultPath());
    ~LoginfoView() override;

    // The chosen export file and the filter index (1 text with blanks, 2 CSV with commas);
    // nullopt when the operator cancelled. Replaceable so tests choose without a dialog.
    using FileChooser = std::function<std::optional<std::pair<QString, int>>()>;
    void setFileChooser(FileChooser chooser) { chooseFile_ = std::move(chooser); }
    // Called by "应用" with the chosen retention index.
    void setRetentionCallback(std::function<void(int)> callback) {
        retention_ = std::move(callback);
    }
    void setRetentionIndex(int index);

    // The filter the controls describe now.
    LogFilter currentFilter() const;
    int pageCount() const { return pageCount_; }
    int currentPage() const { return currentPage_; }
    // A read of the log is under way.
    bool busy() const { return reading_ > 0; }

    // Controls (names as in the language files).
    QComboBox* CboxUserName = nullptr;
    QComboBox* CboxIPList = nullptr;
    QComboBox* CboxActions = nullptr;
    QDateEdit* edtLogInfoTime = nullptr;  // the minimum date (shown empty) means every day
    QPushButton* btnClearDate = nullptr;  // empties the date: every day again
    QPushButton* btnFilter = nullptr;
    QSpinBox* edpagesize = nullptr;
    QComboBox* CBoxPageNums = nullptr;
    QLabel* lblCurrPageNum = nullptr;
    QPushButton* btnExport = nullptr;
    QTreeWidget* lstSrvList = nullptr;
    QMenu* popupMenu = nullptr;
    QAction* miExport = nullptr;
    QComboBox* cboxLogSaveMode = nullptr;
    QPushButton* btnApply = nullptr;
    QPushButton* btnClose = nullptr;
    // Why the opening's purge kept the expired rows; hidden when it ran.
    QLabel* lblPurgeNote = nullptr;

    // The steps the controls trigger; each asks the worker and shows the answer later
    // (pageShown() tells it).
    void filter();
    // Every record under the current filter, with its last page (the latest records) shown;
    // what the viewer shows when it opens.
    void showLatest();
    void showPage(int index);
    // "每页数据" changed: the page list is made anew for the rows under the kept filter.
    void changePageSize(int size);
    // Both tell a file that could not be written, with the reason, and leave a file that was
    // there as it was. exportAll reads and writes on a worker, with the export button off
    // and a busy cursor meanwhile; true when it started (exported() tells the end). Another
    // export while one runs is not started.
    bool exportAll();
    bool exportPage();
    bool exporting() const { return exporting_; }

Q_SIGNALS:
    // An export of every filtered row ended; the operator was told.
    void exported(bool ok);
    // The answer of the latest filter or page request shows (the rows, the page list, the
    // page label), and no read is under way.
    void pageShown();

public:
protected:
    // The page label's language-file caption is its empty state; after every translation
    // (each show, each language change) it shows the page it stands on again.
    void updateHints() override;

private:
    struct PageAnswer;
    // Asks the worker for a page (0-based; -1 the last) under kept_, counting the rows first
    // when `count`; the answer shows when it comes unless a later request was made meanwhile.
    void askPage(int index, bool count);
    void showAnswer(const PageAnswer& answer);
    void setReading(int change);
    void addRow(const OptActTbl& row);
    void finishExport(bool ok, const QString& why, const QString& file);
    void updatePageLabel();

    QString path_;
    QByteArray key_;
    std::shared_ptr<LogReads> reads_;
    int reading_ = 0;     // reads asked and not yet answered
    quint64 asked_ = 0;   // page requests so far; only the latest one's answer shows
    LogPageNumbers* pageNumbers_ = nullptr;
    LogFilter kept_;
    int rowCount_ = 0;  // under kept_
    int pageSize_ = 0;
    bool exporting_ = false;
    int currentPage_ = 0;
    int pageCount_ = 0;
    FileChooser chooseFile_;
    std::function<void(int)> retention_;
};

// "页码：current/count" in the current language.
QString logPageLabel(int current, int count);
std::span<const RegisteredText> loginfoViewTexts();

// Shows the viewer modally over the console's accounts with the retention index selected;
// "应用" calls `callback`. Always true.
bool showLoginfoView(int retentionIndex, std::function<void(int)> callback,
                     QWidget* parent = nullptr);

}  // namespace vx
