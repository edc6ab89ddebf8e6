// The operation-log viewer, opened on the offscreen platform and driven through its controls.

#include "foundation/app/system_error_text.h"
#include "foundation/oplog/loginfo_view.h"
#include "foundation/app/file_io.h"
#include "foundation/lang/lang_mgr.h"
#include "foundation/lang/resource_texts.h"
#include "foundation/oplog/log_info_db_helper.h"
#include "foundation/oplog/log_localize.h"
#include "foundation/text/gbk_codec.h"
#include "foundation/ui/prompt.h"
#include "foundation/users/user_mgr.h"
#include "modal_driver.h"
#include "testsupport/event_wait.h"
#include "testsupport/temp_data_root.h"

#include <gtest/gtest.h>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTreeWidget>
#include <cerrno>
#include <cstring>

namespace vx {
namespace {

struct LoginfoViewFixture : ::testing::Test {
    test::TempDataRoot root;
    QStringList prompts;
    std::shared_ptr<PromptService> previous;
    std::unique_ptr<LogInfoDBHelper> db;  // the console's writer

    void SetUp() override {
        resourceTexts().reset();
        previous = setPromptService(
            std::make_shared<FunctionPromptService>([this](const PromptRequest& r) {
                prompts.append(r.text);
                return r.defaultButton;
            }));
    }
    void TearDown() override { setPromptService(previous); }

    void add(const QString& user, const QString& ip, const QString& action, const QString& day,
             const QString& deleteDay = QStringLiteral("2099-12-31")) {
        if (!db)
            db = std::make_unique<LogInfoDBHelper>();
        OptActTbl r;
        r.User = user;
        r.IP = ip;
        r.Action = action;
        r.Content = QStringLiteral("SubChannel:2");
        r.CreateTime = day + QStringLiteral(" 10:00:00");
        r.DeleteTime = deleteDay;
        ASSERT_TRUE(db->addLog(r));
    }

    // Waits until the viewer's reads of the log are answered and shown.
    static bool settled(LoginfoView& view) {
        return test::pumpUntil([&] { return !view.busy(); }, 20000);
    }

    // Runs "导出到文件" to its end (it writes on a worker); what it reported, nullopt when it
    // did not start or did not end in time.
    static std::optional<bool> exportAll(LoginfoView& view) {
        std::optional<bool> result;
        const QMetaObject::Connection c =
            QObject::connect(&view, &LoginfoView::exported, [&](bool ok) { result = ok; });
        const bool started = view.exportAll();
        if (started)
            test::pumpUntil([&] { return result.has_value(); }, 20000);
        QObject::disconnect(c);
        return result;
    }
};

TEST_F(LoginfoViewFixture, PagesThroughTheFilteredRows) {
    for (int i = 1; i <= 41; ++i)
        add(QStringLiteral("Admin"), QStringLiteral("10.0.0.1"), QStringLiteral("WindowCloseAll"),
            QStringLiteral("2026-05-01"));
    add(QStringLiteral("User"), QStringLiteral("COM"), QStringLiteral("Login"),
        QStringLiteral("2026-05-02"));

    LoginfoView view({QStringLiteral("Admin"), QStringLiteral("User")});
    ASSERT_TRUE(settled(view));
    EXPECT_EQ(view.lblCurrPageNum->text(), QStringLiteral("页码：0/0"));
    EXPECT_EQ(view.CboxUserName->count(), 3);
    EXPECT_EQ(view.CboxUserName->itemText(0), QStringLiteral("全部"));
    ASSERT_EQ(view.CboxIPList->count(), 3);
    EXPECT_EQ(view.CboxIPList->itemText(1), QStringLiteral("COM"));

    view.CboxUserName->setCurrentIndex(1);
    view.btnFilter->click();
    ASSERT_TRUE(settled(view));
    EXPECT_EQ(view.lblCurrPageNum->text(), QStringLiteral("页码：1/3"));
    EXPECT_EQ(view.CBoxPageNums->count(), 3);
    EXPECT_EQ(view.lstSrvList->topLevelItemCount(), 20);
    const QTreeWidgetItem* first = view.lstSrvList->topLevelItem(0);
    EXPECT_EQ(first->text(2), resText("SLog_WindowCloseAll"));
    EXPECT_EQ(first->text(3), resText("SLog_SubChannel") + QStringLiteral(":2"));

    view.CBoxPageNums->setCurrentIndex(2);
    view.showPage(2);
    ASSERT_TRUE(settled(view));
    EXPECT_EQ(view.lblCurrPageNum->text(), QStringLiteral("页码：3/3"));
    EXPECT_EQ(view.lstSrvList->topLevelItemCount(), 1);

    view.CboxUserName->setCurrentIndex(0);
    view.edtLogInfoTime->setDate(QDate(2026, 5, 2));
    view.btnFilter->click();
    ASSERT_TRUE(settled(view));
    EXPECT_EQ(view.lblCurrPageNum->text(), QStringLiteral("页码：1/1"));
    ASSERT_EQ(view.lstSrvList->topLevelItemCount(), 1);
    EXPECT_EQ(view.lstSrvList->topLevelItem(0)->text(0), QStringLiteral("User"));

    view.edtLogInfoTime->setDate(QDate(2026, 6, 1));
    view.btnFilter->click();
    ASSERT_TRUE(settled(view));
    EXPECT_EQ(view.lblCurrPageNum->text(), QStringLiteral("页码：0/0"));
    EXPECT_EQ(view.CBoxPageNums->count(), 0);
    EXPECT_EQ(view.lstSrvList->topLevelItemCount(), 0);
    EXPECT_FALSE(view.miExport->isEnabled());
    view.reject();
}

TEST_F(LoginfoViewFixture, OpensOnTheLatestRecords) {
    for (int i = 1; i <= 25; ++i)
        add(QStringLiteral("Admin"), QStringLiteral("10.0.0.1"), QStringLiteral("WindowCloseAll"),
            QStringLiteral("2026-05-01"));
    add(QStringLiteral("User"), QStringLiteral("10.0.0.2"), QStringLiteral("Login"),
        QStringLiteral("2026-05-02"));
    LoginfoView view({QStringLiteral("Admin"), QStringLiteral("User")});
    view.showLatest();
    ASSERT_TRUE(settled(view));
    EXPECT_EQ(view.lblCurrPageNum->text(), QStringLiteral("页码：2/2"));
    EXPECT_EQ(view.CBoxPageNums->currentIndex(), 1);
    ASSERT_EQ(view.lstSrvList->topLevelItemCount(), 6);
    EXPECT_EQ(view.lstSrvList->topLevelItem(5)->text(0), QStringLiteral("User"));
    view.reject();
}

// A new page size makes the page list anew: no page beyond the rows is offered, and the page
// shown is the one that holds the first row shown before.
TEST_F(LoginfoViewFixture, RowsPerPageMakesThePageListAnew) {
    for (int i = 1; i <= 45; ++i)
        add(QStringLiteral("Admin"), QStringLiteral("10.0.0.1"), QStringLiteral("Login"),
            QStringLiteral("2026-05-01"));
    LoginfoView view({QStringLiteral("Admin")});
    view.showLatest();
    ASSERT_TRUE(settled(view));
    ASSERT_EQ(view.lblCurrPageNum->text(), QStringLiteral("页码：3/3"));
    const struct {
        int size;
        int pages;
        int page;  // 1-based, shown
        int rows;
    } steps[] = {{200, 1, 1, 45}, {20, 3, 1, 20}, {40, 2, 1, 40}, {20, 3, 1, 20}};
    for (const auto& s : steps) {
        view.edpagesize->setValue(s.size);
        ASSERT_TRUE(settled(view));
        EXPECT_EQ(view.CBoxPageNums->count(), s.pages) << s.size;
        EXPECT_EQ(view.pageCount(), s.pages) << s.size;
        EXPECT_EQ(view.CBoxPageNums->currentIndex(), s.page - 1) << s.size;
        EXPECT_EQ(view.lblCurrPageNum->text(), QStringLiteral("页码：%1/%2").arg(s.page).arg(s.pages));
        EXPECT_EQ(view.lstSrvList->topLevelItemCount(), s.rows) << s.size;
    }
    view.showPage(2);  // rows 41..45
    ASSERT_TRUE(settled(view));
    view.edpagesize->setValue(40);
    ASSERT_TRUE(settled(view));
    EXPECT_EQ(view.lblCurrPageNum->text(), QStringLiteral("页码：2/2"));
    EXPECT_EQ(view.lstSrvList->topLevelItemCount(), 5);
    EXPECT_EQ(view.CBoxPageNums->itemText(1), QStringLiteral("2"));
    view.reject();
}

// The date filter empties again, and an empty date's calendar opens on today's month.
TEST_F(LoginfoViewFixture, DateFilterClearsAndItsCalendarOpensOnToday) {
    add(QStringLiteral("Admin"), QStringLiteral("10.0.0.1"), QStringLiteral("Login"),
        QStringLiteral("2026-05-01"));
    LoginfoView view({QStringLiteral("Admin")});
    view.show();
    QDateEdit* date = view.edtLogInfoTime;
    QTest::mouseClick(date, Qt::LeftButton, {}, QPoint(date->width() - 4, date->height() / 2));
    QCalendarWidget* calendar = date->calendarWidget();
    ASSERT_TRUE(calendar->isVisible());
    EXPECT_EQ(calendar->yearShown(), QDate::currentDate().year());
    EXPECT_EQ(calendar->monthShown(), QDate::currentDate().month());
    // Today is marked (it once was the 1st of the month); the filter's date stays empty.
    EXPECT_EQ(calendar->selectedDate(), QDate::currentDate());
    EXPECT_FALSE(view.currentFilter().date.isValid());
    calendar->window()->hide();
    EXPECT_FALSE(view.currentFilter().date.isValid());

    date->setDate(QDate(2026, 6, 1));
    view.btnFilter->click();
    ASSERT_TRUE(settled(view));
    EXPECT_EQ(view.lstSrvList->topLevelItemCount(), 0);
    view.btnClearDate->click();
    EXPECT_FALSE(view.currentFilter().date.isValid());
    view.btnFilter->click();
    ASSERT_TRUE(settled(view));
    EXPECT_EQ(view.lstSrvList->topLevelItemCount(), 1);
    view.reject();
}

// The language files hold the label's empty caption; showing the viewer or switching the
// language translates the form again, and the label must still name the page shown.
TEST_F(LoginfoViewFixture, PageLabelKeepsThePageThroughShowAndLanguageChange) {
    for (int i = 1; i <= 21; ++i)
        add(QStringLiteral("Admin"), QStringLiteral("10.0.0.1"), QStringLiteral("Login"),
            QStringLiteral("2026-05-01"));
    const auto language = [&](const char* folder, int id, const QString& page,
                              const QString& caption) {
        root.write(QStringLiteral("Lang/%1/Veltrix.txt").arg(QLatin1String(folder)),
                   QStringLiteral("!LanguageID=%1\r\nSLog_PageOf=%2\r\n"
                                  "TLoginfoView.lblCurrPageNum.Caption=%3\r\n")
                       .arg(id)
                       .arg(page, caption)
                       .toUtf8());
    };
    language("English", 1033, QStringLiteral("Page: %d/%d"), QStringLiteral("Page: 0/0"));
    language("Chinese", 2052, QStringLiteral("页码：%d/%d"), QStringLiteral("页码：0/0"));
    LangMgr& manager = getLangManager();
    manager.setLanguagePath(root.file(QStringLiteral("Lang")));
    manager.selectStartLanguage(1033);
    {
        LoginfoView view({QStringLiteral("Admin")});
        view.showLatest();
        ASSERT_TRUE(settled(view));
        view.show();
        EXPECT_EQ(view.lstSrvList->topLevelItemCount(), 1);
        EXPECT_EQ(view.lblCurrPageNum->text(), QStringLiteral("Page: 2/2"));
        ASSERT_TRUE(manager.setCurrentIndex(manager.indexOfLanguage(2052)));
        EXPECT_EQ(view.lblCurrPageNum->text(), QStringLiteral("页码：2/2"));
        view.showPage(0);
        ASSERT_TRUE(settled(view));
        view.hide();
        view.show();
        EXPECT_EQ(view.lblCurrPageNum->text(), QStringLiteral("页码：1/2"));
        view.reject();
    }
    manager.setLanguagePath(QString());
    resourceTexts().reset();
}

// The language files write list items with blanks and without quotes; each item stays whole.
TEST_F(LoginfoViewFixture, ListsReadTheirItemsWholeInEnglish) {
    root.write(QStringLiteral("Lang/English/Veltrix.txt"),
               "!LanguageID=1033\r\n"
               "TLoginfoView.CboxActions.Items=All,Window operations,Scene operations,Login and logout\r\n"
               "TLoginfoView.cboxLogSaveMode.Items=One year,Half a year,Three months,One month,"
               "Half a month,One week\r\n");
    LangMgr& manager = getLangManager();
    manager.setLanguagePath(root.file(QStringLiteral("Lang")));
    manager.selectStartLanguage(1033);
    {
        LoginfoView view({});
        view.show();
        const auto items = [](const QComboBox* box) {
            QStringList out;
            for (int i = 0; i < box->count(); ++i)
                out << box->itemText(i);
            return out;
        };
        EXPECT_EQ(items(view.CboxActions), QStringList({"All", "Window operations",
                                                        "Scene operations", "Login and logout"}));
        EXPECT_EQ(items(view.cboxLogSaveMode),
                  QStringList({"One year", "Half a year", "Three months", "One month",
                               "Half a month", "One week"}));
        EXPECT_EQ(view.cboxLogSaveMode->currentText(), QStringLiteral("One week"));
        view.reject();
    }
    manager.setLanguagePath(QString());
    resourceTexts().reset();
}

TEST_F(LoginfoViewFixture, ModalViewerOpensOverTheConsoleAccounts) {
    add(QStringLiteral("Admin"), QStringLiteral("10.0.0.1"), QStringLiteral("Login"),
        QStringLiteral("2026-05-01"));
    int applied = -1;
    QStringList users;
    int rows = -1;
    int retention = -1;
    test::ModalDriver<LoginfoView> driver([&](LoginfoView& view) {
        for (int i = 0; i < view.CboxUserName->count(); ++i)
            users.append(view.CboxUserName->itemText(i));
        retention = view.cboxLogSaveMode->currentIndex();
        view.btnFilter->click();
        EXPECT_TRUE(settled(view));
        rows = view.lstSrvList->topLevelItemCount();
        view.cboxLogSaveMode->setCurrentIndex(1);
        view.btnApply->click();
        view.btnClose->click();
    });
    EXPECT_TRUE(showLoginfoView(3, [&](int i) { applied = i; }));
    EXPECT_TRUE(driver.acted());
    EXPECT_FALSE(driver.timedOut());
    EXPECT_EQ(users, QStringList({"全部", "Admin", "User"}));
    EXPECT_EQ(retention, 3);
    EXPECT_EQ(rows, 1);
    EXPECT_EQ(applied, 1);
    freeUserMgr();
}

// A page in the later half is read from the newest row backwards: every page, under a filter
// and without one, holds the rows an oldest-first reading gives it.
TEST_F(LoginfoViewFixture, EveryPageHoldsItsRowsReadFromEitherEnd) {
    for (int i = 1; i <= 47; ++i)
        add(i % 3 == 0 ? QStringLiteral("User") : QStringLiteral("Admin"), QStringLiteral("10.0.0.1"),
            QStringLiteral("Login"), QStringLiteral("2026-05-%1").arg(1 + i % 2, 2, 10, QLatin1Char('0')));
    LogInfoDBHelper reader;
    LogFilter admin;
    admin.user = QStringLiteral("Admin");
    LogFilter secondDay;
    secondDay.date = QDate(2026, 5, 2);
    for (const LogFilter& filter : {LogFilter{}, admin, secondDay}) {
        const int count = reader.getRecordCount(filter);
        ASSERT_GT(count, 0);
        // Every row under the filter, oldest first.
        std::vector<qint64> all;
        reader.onRow = [&all](const OptActTbl& r) { all.push_back(r.Id); };
        ASSERT_TRUE(reader.queryRows(LogInfoDBHelper::buildLogPageSQL(count, 1, filter)));
        reader.onRow = nullptr;
        ASSERT_EQ(int(all.size()), count);
        for (int size : {1, 7, 20, 200}) {
            const int pages = LogInfoDBHelper::calcPageCount(count, size);
            for (int page = 1; page <= pages; ++page) {
                std::vector<qint64> read;
                for (const OptActTbl& r : reader.readPage(size, page, count, filter))
                    read.push_back(r.Id);
                const auto first = all.begin() + qint64{size} * (page - 1);
                const std::vector<qint64> expected(first, all.begin() + qMin<qint64>(count, qint64{size} * page));
                EXPECT_EQ(read, expected) << filter.user.toStdString() << " size " << size << " page " << page;
            }
            EXPECT_TRUE(reader.readPage(size, pages + 1, count, filter).empty()) << size;
        }
    }
}

// Requests made while a read is under way are read after it, and only the latest one's
// answer shows.
TEST_F(LoginfoViewFixture, OnlyTheLatestRequestsAnswerShows) {
    for (int i = 1; i <= 45; ++i)
        add(QStringLiteral("Admin"), QStringLiteral("10.0.0.1"), QStringLiteral("Login"),
            QStringLiteral("2026-05-01"));
    LoginfoView view({QStringLiteral("Admin")});
    int shown = 0;
    QObject::connect(&view, &LoginfoView::pageShown, [&shown] { ++shown; });
    view.showLatest();
    EXPECT_TRUE(view.busy());
    view.btnFilter->click();
    ASSERT_TRUE(settled(view));
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(view.lblCurrPageNum->text(), QStringLiteral("页码：1/3"));
    EXPECT_EQ(view.lstSrvList->topLevelItemCount(), 20);
    view.showPage(2);
    view.showPage(1);
    ASSERT_TRUE(settled(view));
    EXPECT_EQ(shown, 2);
    EXPECT_EQ(view.currentPage(), 2);
    EXPECT_EQ(view.CBoxPageNums->currentIndex(), 1);
    EXPECT_EQ(view.lstSrvList->topLevelItemCount(), 20);
}

TEST_F(LoginfoViewFixture, OpeningPurgesExpiredRows) {
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    const QString tomorrow = QDate::currentDate().addDays(1).toString(QStringLiteral("yyyy-MM-dd"));
    add(QStringLiteral("due"), QStringLiteral("a"), QStringLiteral("Login"), today, today);
    add(QStringLiteral("kept"), QStringLiteral("b"), QStringLiteral("Login"), today, tomorrow);
    LoginfoView view({});
    view.btnFilter->click();
    ASSERT_TRUE(settled(view));
    ASSERT_EQ(view.lstSrvList->topLevelItemCount(), 1);
    EXPECT_EQ(view.lstSrvList->topLevelItem(0)->text(0), QStringLiteral("kept"));
}

TEST_F(LoginfoViewFixture, ExportsTheLogAndThePage) {
    add(QStringLiteral("Admin"), QStringLiteral("10.0.0.1"), QStringLiteral("Login"),
        QStringLiteral("2026-05-01"));
    add(QStringLiteral("User"), QStringLiteral("10.0.0.2"), QStringLiteral("Logout"),
        QStringLiteral("2026-05-02"));
    LoginfoView view({QStringLiteral("Admin"), QStringLiteral("User")});
    ASSERT_TRUE(settled(view));  // the address list
    const QString csv = root.file(QStringLiteral("all.csv"));
    const QString txt = root.file(QStringLiteral("page.txt"));
    std::optional<std::pair<QString, int>> next = std::make_pair(csv, 2);
    view.setFileChooser([&] { return next; });

    view.CboxIPList->setCurrentIndex(view.CboxIPList->findText(QStringLiteral("10.0.0.2")));
    ASSERT_EQ(exportAll(view), std::optional(true));
    const QString line = QStringLiteral("User,10.0.0.2,") + resText("SLog_Logout") + u',' +
                         localiseLogContent(QStringLiteral("SubChannel:2")) +
                         QStringLiteral(",2026-05-02 10:00:00\r\n");
    EXPECT_EQ(root.read(QStringLiteral("all.csv")), gbk::encode(line));
    ASSERT_EQ(prompts.size(), 1);
    EXPECT_EQ(prompts[0], QStringLiteral("操作成功！\r") + csv);

    EXPECT_FALSE(view.exportPage());  // nothing shown yet
    view.CboxIPList->setCurrentIndex(0);
    view.btnFilter->click();
    ASSERT_TRUE(settled(view));
    next = std::make_pair(txt, 1);
    ASSERT_TRUE(view.exportPage());
    const QByteArray page = root.read(QStringLiteral("page.txt"));
    EXPECT_TRUE(page.startsWith(gbk::encode(u"Admin 10.0.0.1 ")));
    EXPECT_EQ(page.count("\r\n"), 2);

    next.reset();  // cancelled: nothing written, no message
    EXPECT_EQ(exportAll(view), std::nullopt);
    EXPECT_EQ(prompts.size(), 2);
}

// CSV fields holding commas, quotes or line breaks are quoted so a spreadsheet reads five
// columns a row; the text export keeps its fields as they are.
TEST_F(LoginfoViewFixture, CsvExportQuotesFieldsTheTextExportKeepsThem) {
    db = std::make_unique<LogInfoDBHelper>();
    OptActTbl r;
    r.User = QStringLiteral("Smith, J");
    r.IP = QStringLiteral("10.0.0.1");
    r.Action = QStringLiteral("a\"b");
    r.Content = QStringLiteral("x \"y\", z\r\nw");
    r.CreateTime = QStringLiteral("2026-05-01 10:00:00");
    r.DeleteTime = QStringLiteral("2099-12-31");
    ASSERT_TRUE(db->addLog(r));
    LoginfoView view({});
    view.btnFilter->click();
    ASSERT_TRUE(settled(view));
    std::optional<std::pair<QString, int>> next;
    view.setFileChooser([&] { return next; });
    const QByteArray csv = gbk::encode(
        u"\"Smith, J\",10.0.0.1,\"a\"\"b\",\"x \"\"y\"\", z\r\nw\",2026-05-01 10:00:00\r\n");
    const QByteArray text = gbk::encode(u"Smith, J 10.0.0.1 a\"b x \"y\", z\r\nw 2026-05-01 10:00:00\r\n");
    const struct {
        const char* file;
        int format;
        bool page;
        QByteArray expected;
    } cases[] = {
        {"all.csv", 2, false, csv},
        {"page.csv", 2, true, csv},
        {"all.txt", 1, false, text},
        {"page.txt", 1, true, text},
    };
    // The window stays live while every row is written: the export is busy and one at a time.
    next = std::make_pair(root.file(QStringLiteral("busy.csv")), 2);
    ASSERT_TRUE(view.exportAll());
    EXPECT_TRUE(view.exporting());
    EXPECT_FALSE(view.btnExport->isEnabled());
    EXPECT_FALSE(view.exportAll());
    ASSERT_TRUE(test::pumpUntil([&] { return !view.exporting(); }, 20000));
    EXPECT_TRUE(view.btnExport->isEnabled());
    EXPECT_EQ(root.read(QStringLiteral("busy.csv")), csv);
    for (const auto& c : cases) {
        next = std::make_pair(root.file(QString::fromLatin1(c.file)), c.format);
        ASSERT_TRUE(c.page ? view.exportPage() : exportAll(view) == std::optional(true)) << c.file;
        EXPECT_EQ(root.read(QString::fromLatin1(c.file)), c.expected) << c.file;
    }
}

// A full disk or a folder that cannot be written: the operator is told which file and why,
// and a file that was there stays as it was.
TEST_F(LoginfoViewFixture, FailedExportsAreToldAndKeepTheFileThere) {
    add(QStringLiteral("Admin"), QStringLiteral("10.0.0.1"), QStringLiteral("Login"),
        QStringLiteral("2026-05-01"));
    LoginfoView view({});
    view.btnFilter->click();
    ASSERT_TRUE(settled(view));
    std::optional<std::pair<QString, int>> next;
    view.setFileChooser([&] { return next; });
    const struct {
        int error;
        bool page;
        int format;
    } cases[] = {{ENOSPC, false, 2}, {EACCES, true, 1}, {EROFS, false, 1}, {ENOSPC, true, 2}};
    for (const auto& c : cases) {
        const QString file = root.file(QStringLiteral("out/log.txt"));
        root.write(QStringLiteral("out/log.txt"), "kept");
        injectWriteFailureForTests(root.file(QStringLiteral("out")), c.error);
        next = std::make_pair(file, c.format);
        prompts.clear();
        EXPECT_FALSE(c.page ? view.exportPage() : exportAll(view) != std::optional(false));
        injectWriteFailureForTests(root.file(QStringLiteral("out")), 0);
        EXPECT_EQ(root.read(QStringLiteral("out/log.txt")), "kept");
        ASSERT_EQ(prompts.size(), 1) << c.error;
        EXPECT_TRUE(prompts[0].contains(file)) << prompts[0].toStdString();
        EXPECT_TRUE(prompts[0].contains(systemErrorText(c.error)))
            << prompts[0].toStdString();
    }
}

TEST_F(LoginfoViewFixture, ApplyHandsTheRetentionToTheCaller) {
    LoginfoView view({});
    EXPECT_EQ(view.cboxLogSaveMode->currentText(), QStringLiteral("一个星期"));
    int chosen = -1;
    view.btnApply->click();  // no callback yet: nothing happens
    view.setRetentionCallback([&](int i) { chosen = i; });
    view.setRetentionIndex(2);
    view.btnApply->click();
    EXPECT_EQ(chosen, 2);
}

}  // namespace
}  // namespace vx
