/*
 * Tests the log viewer and the extra address dialog against the emulated codec, after checking the
 * log's query, paging and line helpers on their own. Hooks take the place of the file chooser and
 * the modal entry dialog, so a test can feed values in without a user. Each dialog works through a
 * worker: a test starts an action, waits for a signal or for the worker to go idle, and then
 * compares the rows, the recorded prompts and the codec's state. Faults set on the emulator
 * produce unreadable or late answers.
 */
#include "box_fixture.h"
#include "codecs/boxes/box_log_viewer.h"
#include "codecs/boxes/box_texts.h"
#include "codecs/boxes/extra_address_dlg.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTreeWidget>

namespace vx::codecs::test {
namespace {

TEST(BoxLog, QueryPagesAndLines) {
    // The type bits are combined, 1 | 4 = 5, and an invalid date becomes 0 in the query.
    const LogQuery q = boxLogQuery(1 | 4, QDateTime(), QDateTime(), 10, 20);
    EXPECT_EQ(q.logType, 5);
    EXPECT_EQ(q.startTime, 0);
    EXPECT_EQ(q.endTime, 0);
    EXPECT_EQ(q.startIndex, 10);
    EXPECT_EQ(q.queryCnt, 20);
    struct Pages {
        // Pages are counted from the start index and rounded up: 45 records from 0 by 20 make 3
        // pages, from 40 only 5 records are left and make 1, and a start beyond the total gives 0
        // rather than a negative count.
        int total, start, size, pages;
    } pages[] = {{45, 0, 20, 3}, {40, 0, 20, 2}, {0, 0, 20, 0}, {45, 40, 20, 1}, {10, 20, 20, 0}};
    for (const Pages& p : pages)
        EXPECT_EQ(boxLogPageCount(p.total, p.start, p.size), p.pages) << p.total << ' ' << p.start;
    const QStringList fields{QStringLiteral("1"), QStringLiteral("系统"), QStringLiteral("t"),
                             QStringLiteral("a, \"b\"")};
    EXPECT_EQ(boxLogLine(fields, false), QStringLiteral("1 系统 t a, \"b\""));
    // In CSV the field with a comma and quotes is wrapped in quotes and its inner quotes are
    // doubled; plain fields stay bare. The text form joins the fields with blanks and changes
    // nothing.
    EXPECT_EQ(boxLogLine(fields, true), QStringLiteral("1,系统,t,\"a, \"\"b\"\"\""));
    EXPECT_EQ(boxLogTypeName(64), QStringLiteral("调试日志"));
    // 3 sets two type bits at once and has no name of its own.
    EXPECT_EQ(boxLogTypeName(3), QString());
}

class BoxLogViewerTest : public BoxDialogTest {};

TEST_F(BoxLogViewerTest, PagesThroughTheLogAndExportsIt) {
    QTemporaryDir dir;
    BoxDialogHooks hooks;
    QString nextPath;
    // csv is an output of the hook, taken from the file suffix. nextPath is captured by reference,
    // so a path assigned later is the one returned.
    hooks.chooseSaveFile = [&nextPath](QWidget*, bool& csv) {
        csv = nextPath.endsWith(QStringLiteral(".csv"));
        return nextPath;
    };
    BoxLogViewer v(kCodecA, env(), hooks);
    QSignalSpy pages(&v, &BoxLogViewer::pageLoaded);
    v.nextPage();  // before the first filter nothing is asked
    EXPECT_EQ(emu().requestCount(140), 0);
    v.filter();
    ASSERT_TRUE(pages.wait(3000));
    EXPECT_EQ(v.pageCount(), 3);
    EXPECT_EQ(v.lstSrvList->topLevelItemCount(), 20);
    EXPECT_EQ(v.lblCurrPageNum->text(), QStringLiteral("页码：1/3 (45)"));
    // From page 1 of 3 the third step has nowhere to go and must stay on page 3. The loop waits
    // for an idle worker rather than for pageLoaded, since that holds whether or not a step loads
    // anything.
    for (int i = 0; i < 3; ++i) {
        v.nextPage();
        ASSERT_TRUE(idle(v.worker()));
    }
    EXPECT_EQ(v.page(), 3);
    // Page 3 starts at record (3 - 1) * 20 = 40, which leaves 5 of the 45 records.
    EXPECT_EQ(v.BeginNum->text(), QStringLiteral("40"));
    EXPECT_EQ(v.lstSrvList->topLevelItemCount(), 5);

    // The shown page as CSV: the record texts hold commas and are quoted.
    nextPath = dir.filePath(QStringLiteral("page.csv"));
    ASSERT_TRUE(v.exportPage(nextPath, true));
    QFile page(nextPath);
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = page.readAll().split('\n');
    // The row number starts at 1 on every page, while the record text shows that this is the 41st
    // log entry.
    EXPECT_TRUE(lines[0].startsWith("1,")) << lines[0].constData();
    EXPECT_TRUE(lines[0].contains(",\"log 41, record 5\"")) << lines[0].constData();

    // Types: "系统" and "报警" ask for 5; "全部" unticks the others.
    v.LogType[1]->click();
    v.LogType[3]->click();
    // Box 1 adds bit 1 and box 3 adds bit 4. Box 0 clears them, and a mask of 0 stands for all
    // types.
    EXPECT_EQ(v.typeMask(), 5);
    v.LogType[0]->click();
    EXPECT_EQ(v.typeMask(), 0);
    EXPECT_FALSE(v.LogType[1]->isChecked());

    // Every page from the start number 0.
    v.BeginNum->setText(QStringLiteral("0"));
    // The start number had been left at 40 by the paging, hence the reset above. The spy is
    // connected before the export starts so that the signal cannot be missed.
    QSignalSpy exported(&v, &BoxLogViewer::exported);
    v.exportAll(dir.filePath(QStringLiteral("all.txt")), false);
    ASSERT_TRUE(exported.wait(5000));
    EXPECT_TRUE(exported.first().at(0).toBool());
    QFile all(dir.filePath(QStringLiteral("all.txt")));
    ASSERT_TRUE(all.open(QIODevice::ReadOnly));
    // One CRLF for each of the 45 records, so the export went beyond the 20 rows of a page.
    EXPECT_EQ(all.readAll().count("\r\n"), 45);
}

TEST_F(BoxLogViewerTest, FailedQueryKeepsTheRows) {
    BoxLogViewer v(kCodecA, env(), {});
    QSignalSpy pages(&v, &BoxLogViewer::pageLoaded);
    v.filter();
    ASSERT_TRUE(pages.wait(3000));
    codecemu::CodecFaults f;
    f.garbage = true;
    emu().setFaults(kCodecA, f);
    v.filter();
    // pageLoaded is also emitted for a failed query; its first argument tells the two apart. The
    // spy still holds the first, successful load, so the check looks at the last entry.
    ASSERT_TRUE(pages.wait(3000));
    EXPECT_FALSE(pages.last().at(0).toBool());
    EXPECT_EQ(v.lstSrvList->topLevelItemCount(), 20);
    EXPECT_EQ(shown.size(), 1);
}

class ExtraAddressTest : public BoxDialogTest {};

TEST_F(ExtraAddressTest, AddsEditsDeletesAndRefusesTheSixteenth) {
    emu().withState(kCodecA, [](codecemu::CodecState& s) {
        // Fourteen addresses leave room for exactly one more before the limit of 15.
        for (int i = 1; i <= 14; ++i)
            s.multiIps.append({QStringLiteral("10.0.0.%1").arg(i), QStringLiteral("255.0.0.0")});
    });
    BoxDialogHooks hooks;
    QString ip, mask;
    int entries = 0;
    // Replaces the modal loop: fills the fields and lets onOk() decide the result, as a press on
    // OK would. The cast holds only while IpAddEditDlg is the one dialog run through this hook. ip
    // and mask are captured by reference, so each step sets them before it calls add() or edit().
    hooks.exec = [&](QDialog& d) {
        auto& e = static_cast<IpAddEditDlg&>(d);
        ++entries;
        e.mskedt_ip->setText(ip);
        e.mskedt_submask->setText(mask);
        e.onOk();
        return e.result();
    };
    ExtraAddressDlg dlg(http(), env(), hooks);
    QSignalSpy loaded(&dlg, &ExtraAddressDlg::loaded);
    dlg.load();
    ASSERT_TRUE(loaded.wait(3000));
    EXPECT_EQ(dlg.lstIPList->topLevelItemCount(), 14);

    // Refusals before anything is sent: the main address, a duplicate.
    for (const QString& bad : {kCodecA, QStringLiteral("10.0.0.3")}) {
        ip = bad;
        mask = QStringLiteral("255.0.0.0");
        dlg.add();
        EXPECT_TRUE(idle(dlg.worker()));
    }
    // The count is still 0 after both attempts, so the refusals were decided in the dialog.
    EXPECT_EQ(emu().requestCount(200), 0);
    ip = QStringLiteral("10.0.0.15");
    dlg.add();
    ASSERT_TRUE(idle(dlg.worker()));
    EXPECT_EQ(emu().state(kCodecA).multiIps.size(), 15);
    // Counts anew, so that 0 below proves the entry dialog was not run for this attempt.
    entries = 0;
    dlg.add();  // the 16th: refused before the entry dialog opens
    EXPECT_EQ(entries, 0);
    EXPECT_EQ(shown.last(), QStringLiteral("最多可增加15个子IP，且增加的IP不能与主IP相同."));

    // Editing only the mask of the first row passes although its address is its own.
    dlg.lstIPList->clearSelection();
    dlg.lstIPList->topLevelItem(0)->setSelected(true);
    ip = QStringLiteral("10.0.0.1");
    mask = QStringLiteral("255.255.0.0");
    dlg.edit();
    ASSERT_TRUE(idle(dlg.worker()));
    EXPECT_EQ(emu().state(kCodecA).multiIps.first().second, QStringLiteral("255.255.0.0"));
    EXPECT_EQ(dlg.lstIPList->topLevelItem(0)->text(2), QStringLiteral("255.255.0.0"));

    dlg.remove();
    ASSERT_TRUE(idle(dlg.worker()));
    EXPECT_EQ(emu().state(kCodecA).multiIps.size(), 14);
    EXPECT_EQ(dlg.lstIPList->topLevelItemCount(), 14);
    // The rows are numbered again after the removal, so the first one still shows 1.
    EXPECT_EQ(dlg.lstIPList->topLevelItem(0)->text(0), QStringLiteral("1"));

    // The entry dialog refuses a broadcast mask.
    IpAddEditDlg entry(QStringLiteral("10.1.1.1"), QStringLiteral("255.255.255.255"));
    // onOk() is called without exec(). A new QDialog has the result Rejected, so it stays that way
    // unless the input is accepted.
    entry.onOk();
    EXPECT_NE(entry.result(), QDialog::Accepted);
    EXPECT_EQ(shown.last(), QStringLiteral("子网掩码未输入或输入不合法!"));
}

// A change the card makes without answering in time was told as failed while the card had
// made it: it is told as not answered (it may still take effect), and the list is read again
// until the card answers, showing what the card holds.
TEST_F(ExtraAddressTest, AChangeTheCardDidNotAnswerIsToldAndTheListReadWhenItAnswers) {
    enum class Change { Add, Remove };
    const struct Case {
        const char* name;
        Change change;
        // Both cases start with two addresses, so an add leads to 3 rows and a remove to 1.
        int listed;  // rows once the card answered again
    } cases[] = {
        {"add", Change::Add, 3},
        {"remove", Change::Remove, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set afresh for each case, because the case before has changed the codec's list.
        emu().withState(kCodecA, [](codecemu::CodecState& s) {
            s.multiIps = {{QStringLiteral("10.0.0.1"), QStringLiteral("255.0.0.0")},
                          {QStringLiteral("10.0.0.2"), QStringLiteral("255.0.0.0")}};
        });
        BoxDialogHooks hooks;
        hooks.exec = [](QDialog& d) {
            auto& e = static_cast<IpAddEditDlg&>(d);
            e.mskedt_ip->setText(QStringLiteral("10.0.0.9"));
            e.mskedt_submask->setText(QStringLiteral("255.0.0.0"));
            e.onOk();
            return e.result();
        };
        BoxEnv e = env();
        // The client gives up after 300 ms, well before the 1500 ms delay set further down, yet
        // the undelayed first load fits in.
        e.readTimeoutMs = 300;
        ExtraAddressDlg dlg(http(), e, hooks);
        dlg.rereadIntervalMs = 200;
        QSignalSpy loaded(&dlg, &ExtraAddressDlg::loaded);
        dlg.load();
        ASSERT_TRUE(loaded.wait(3000));
        ASSERT_EQ(dlg.lstIPList->topLevelItemCount(), 2);

        // The card takes the change and answers after the client gave up.
        codecemu::CodecFaults slow;
        slow.delayMs = 1500;
        emu().setFaults(kCodecA, slow);
        shown.clear();
        if (c.change == Change::Add)
            dlg.add();
        else
            dlg.remove();
        // Idle means here that the client stopped waiting. The codec has already made the change,
        // as its state shows below, although its answer is still held back.
        ASSERT_TRUE(idle(dlg.worker()));
        ASSERT_FALSE(shown.isEmpty());
        EXPECT_EQ(shown.last(), boxText("SBoxNoAnswerReread"));
        EXPECT_EQ(emu().state(kCodecA).multiIps.size(), c.listed);
        emu().setFaults(kCodecA, codecemu::CodecFaults{});
        // The test does not call load() again: with the delay gone, the dialog's own repeated
        // reading has to bring the rows up to date.
        EXPECT_TRUE(QTest::qWaitFor([&] { return dlg.lstIPList->topLevelItemCount() == c.listed; },
                                    10000));
    }
}

}  // namespace
}  // namespace vx::codecs::test
