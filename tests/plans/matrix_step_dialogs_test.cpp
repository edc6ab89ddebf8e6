// The matrix cycling and matrix routing step dialogs: rows built from the inputs and the
// stored items, items of links that are not ready kept, custom rows, what OK stores; routing
// lines matched to the inputs a matrix feeds, extra lines and the manual editor.

#include "plans/matrix_step_dialogs.h"
#include "plan_edit_fake.h"
#include "plans/plan_items.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QPushButton>
#include <QRadioButton>
#include <QTimeEdit>
#include <QTimer>
#include <QTreeWidget>

using namespace vx;
using namespace vx::plans;
using vx::plantest::FakePlanContext;
using vx::plantest::PromptRecorder;

namespace {

// Appends to whichever list is passed and fills the new item in place. An interval left at 0
// stands for no interval of its own, which the tables show as 默认.
MatrixCycleItem& cycleItem(MatrixCycleGroup& list, ComType link, int output, const char* inputs,
                           bool enabled = true, double interval = 0) {
    MatrixCycleItem& item = list.add();
    item.matrix = link;
    item.output = output;
    item.setInputs(QString::fromUtf8(inputs));
    item.enabled = enabled;
    item.interval = interval;
    return item;
}

// Joins link, output, inputs and the enabled flag, so a disabled VGA item of output 0 reads
// ctMatrixVga/0/1-4/0. The interval is left out and has to be checked separately.
QString itemText(const MatrixCycleItem& item) {
    return QStringLiteral("%1/%2/%3/%4")
        .arg(kComTypeIdents[size_t(toIndex(item.matrix))])
        .arg(item.output)
        .arg(item.inputs())
        .arg(item.enabled ? 1 : 0);
}

QStringList itemTexts(const MatrixCycleGroup& list) {
    QStringList out;
    for (const MatrixCycleItem& item : list)
        out << itemText(item);
    return out;
}

// Empty cells are kept, so every row gives the same number of separators and a missing value shows
// as an empty field. Only text is read: check states need their own expectation.
QStringList tableRowTexts(const QTreeWidget* list) {
    QStringList out;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        QStringList cells;
        for (int c = 0; c < list->columnCount(); ++c)
            cells << list->topLevelItem(i)->text(c);
        out << cells.join(QLatin1Char('|'));
    }
    return out;
}

class MatrixCycleTest : public ::testing::Test {
protected:
    // VGA and HDMI are ready, while the stored DVI and SDI items belong to links that are not.
    // Input 4 is a decoder and must not get a routing row of its own.
    void SetUp() override {
        context.readyLinks = {ComType::ctMatrixVga, ComType::ctMatrixHDMI};
        context.inputList = {
            plantest::matrixFedInput(1, QStringLiteral("In1"), ComType::ctMatrixVga, 1),
            plantest::matrixFedInput(2, QStringLiteral("In2"), ComType::ctMatrixVga, 2),
            plantest::matrixFedInput(3, QStringLiteral("In3"), ComType::ctMatrixHDMI, 4),
            plantest::decoderInput(4, 0, QStringLiteral("IP4"))};
        MatrixCycleGroupData& data = step.group();
        // Times of day are stored as fractions of a day, so 8.0 / 24 is 08:00 and 18.0 / 24 is
        // 18:00.
        data.startTime = 8.0 / 24;
        data.endTime = 18.0 / 24;
        data.autoMode = false;
        cycleItem(data.autoList, ComType::ctMatrixVga, 0, "1-4", false, 2 * kOneMinute);
        cycleItem(data.autoList, ComType::ctMatrixDVI, 0, "5,6");  // not ready now
        // Link and output equal those feeding In2, so this item fills In2's row. The next item has
        // the same pair, finds that row taken and has to appear as a custom row.
        cycleItem(data.group, ComType::ctMatrixVga, 2, "3-5", true, kOneMinute);
        cycleItem(data.group, ComType::ctMatrixVga, 2, "7");           // a second item of output 2
        cycleItem(data.group, ComType::ctMatrixSDI, 9, "1,2", false);  // not ready now
    }

    FakePlanContext context;
    ProjectMatrixCycleItem step;
};

TEST_F(MatrixCycleTest, RowsComeFromReadyLinksInputsAndStoredItems) {
    MatrixCycleCfgForm form(step, context);
    const QString vga = comTypeToStr(ComType::ctMatrixVga);
    const QString hdmi = comTypeToStr(ComType::ctMatrixHDMI);
    const QString dvi = comTypeToStr(ComType::ctMatrixDVI);
    const QString sdi = comTypeToStr(ComType::ctMatrixSDI);
    // Ready links come first, with or without a stored item: HDMI has none and shows blank inputs.
    // The stored DVI item follows, marked as not ready, so the user can still see and keep it.
    EXPECT_EQ(tableRowTexts(form.autoList()), (QStringList{vga + "||00:02:00|1-4", hdmi + "||默认|",
                                                           dvi + "（未就绪）||默认|5,6"}));
    EXPECT_EQ(form.autoList()->topLevelItem(0)->checkState(MatrixCycleCfgForm::kAutoEnabled),
              Qt::Unchecked);
    // Three input rows come first, then the stored items that matched none of them: the second
    // item of output 2 and the SDI item. Numbering runs on through the custom rows.
    EXPECT_EQ(tableRowTexts(form.manualList()),
              (QStringList{"1|In1||" + vga + "|1|默认|", "2|In2||" + vga + "|2|00:01:00|3-5",
                           "3|In3||" + hdmi + "|4|默认|", "4|自定义||" + vga + "|2|默认|7",
                           "5|自定义||" + sdi + "|9|默认|1,2"}));
    // Links that only occur in stored items, here DVI and SDI, are not offered as a type.
    EXPECT_EQ(form.model().typeChoices(),
              (std::vector<ComType>{ComType::ctMatrixVga, ComType::ctMatrixHDMI}));
    EXPECT_EQ(form.startTimeEdit()->time(), QTime(8, 0));
    EXPECT_TRUE(form.manualButton()->isChecked());
    EXPECT_TRUE(form.manualList()->isEnabled());
    EXPECT_FALSE(form.autoList()->isEnabled());
    // Changing the mode swaps which table can be edited; adding rows belongs to the manual table
    // and goes off with it.
    form.autoButton()->setChecked(true);
    EXPECT_FALSE(form.addButton()->isEnabled());
    EXPECT_TRUE(form.autoList()->isEnabled());
}

TEST_F(MatrixCycleTest, OkStoresRowsWithInputsOnlyAndKeepsItemsOfLinksNotReady) {
    MatrixCycleCfgForm form(step, context);
    // In2 emptied: its settings are forgotten. In3 gets inputs.
    form.setManualCell(1, MatrixCycleCfgForm::kManInputs, QString());
    // The surrounding blanks must not reach the stored text, which is expected as 2-3 below. Row 2
    // is still In3 here, because emptying a row leaves it in the table.
    form.setManualCell(2, MatrixCycleCfgForm::kManInputs, QStringLiteral(" 2-3 "));
    form.setManualCell(2, MatrixCycleCfgForm::kManInterval, 30 * kOneSecond);
    // Row 1 is HDMI, which had no stored item, so entering inputs is what makes it produce one on
    // OK.
    form.setAutoCell(1, MatrixCycleCfgForm::kAutoInputs, QStringLiteral("1,2"));
    form.autoList()->topLevelItem(1)->setCheckState(MatrixCycleCfgForm::kAutoEnabled,
                                                    Qt::Unchecked);
    form.endTimeEdit()->setTime(QTime(20, 30));
    form.autoButton()->setChecked(true);
    form.applyTo(step);

    const MatrixCycleGroupData& data = step.group();
    EXPECT_TRUE(data.autoMode);
    EXPECT_DOUBLE_EQ(data.startTime, 8.0 / 24);
    EXPECT_NEAR(data.endTime, 20.5 / 24, 1e-9);
    // The list follows the row order, so the new HDMI item lands between VGA and the untouched DVI
    // item.
    EXPECT_EQ(itemTexts(data.autoList),
              (QStringList{"ctMatrixVga/0/1-4/0", "ctMatrixHDMI/0/1,2/0", "ctMatrixDVI/0/5,6/1"}));
    // In1 never had inputs and In2 lost them, so neither is stored. In3 leads, and the custom rows
    // keep their order behind it, including the disabled SDI item.
    EXPECT_EQ(itemTexts(data.group),
              (QStringList{"ctMatrixHDMI/4/2-3/1", "ctMatrixVga/2/7/1", "ctMatrixSDI/9/1,2/0"}));
    EXPECT_EQ(data.group[0].inputList, (QList<int>{2, 3}));
    EXPECT_NEAR(data.group[0].interval, 30 * kOneSecond, 1e-9);
    // Emptying every row empties both lists.
    MatrixCycleCfgForm again(step, context);
    // Rows of links that are not ready are emptied too. They are kept on OK because they have
    // inputs, so without inputs they go like the others.
    for (size_t i = 0; i < again.model().autoRows.size(); ++i)
        again.setAutoCell(int(i), MatrixCycleCfgForm::kAutoInputs, QString());
    for (size_t i = 0; i < again.model().manualRows.size(); ++i)
        again.setManualCell(int(i), MatrixCycleCfgForm::kManInputs, QString());
    again.applyTo(step);
    EXPECT_TRUE(step.group().autoList.isEmpty());
    EXPECT_TRUE(step.group().group.isEmpty());
}

TEST_F(MatrixCycleTest, CustomRowsAloneAreAddedDeletedAndMoved) {
    MatrixCycleCfgForm form(step, context);
    form.addRow();
    // This refers into the row vector, so it is read before rows are moved or deleted.
    const CycleManualRow& added = form.model().manualRows.back();
    EXPECT_TRUE(added.custom);
    // The new row starts with the first ready link and output 1, although In1's row already has
    // that pair.
    EXPECT_EQ(added.link, ComType::ctMatrixVga);
    EXPECT_EQ(added.output, 1);
    EXPECT_EQ(form.manualList()->currentItem(), form.manualList()->topLevelItem(5));
    // Type and output are edited on custom rows only.
    EXPECT_EQ(form.manualCellEditor(0, MatrixCycleCfgForm::kManType).kind, CellEditor::Kind::None);
    EXPECT_EQ(form.manualCellEditor(5, MatrixCycleCfgForm::kManType).choices.size(), 2);
    // A type is set by its position in the choices, not by its link value: 1 picks HDMI, the
    // second ready link.
    form.setManualCell(5, MatrixCycleCfgForm::kManType, 1);
    form.setManualCell(5, MatrixCycleCfgForm::kManOutput, 12);
    // On an input row the write is ignored, since link and output come from the input itself; the
    // output stays 1.
    form.setManualCell(0, MatrixCycleCfgForm::kManOutput, 12);
    EXPECT_EQ(form.model().manualRows[5].link, ComType::ctMatrixHDMI);
    EXPECT_EQ(form.model().manualRows[5].output, 12);
    EXPECT_EQ(form.model().manualRows[0].output, 1);

    // The first custom row cannot pass the input row above it; the last passes a custom one.
    const auto outputs = [&form] {
        // Outputs in row order are enough to follow the moves, as the custom rows hold 2, 9 and
        // 12.
        std::vector<int> out;
        for (const CycleManualRow& r : form.model().manualRows)
            out.push_back(r.output);
        return out;
    };
    // Before the move the outputs are 1, 2, 4, 2, 9, 12. Row 3 is held by the input row above it,
    // while row 5 changes places with row 4 and takes the current item along.
    selectRowIndexes(form.manualList(), {3, 5}, 5);
    form.moveUp();
    EXPECT_EQ(outputs(), (std::vector<int>{1, 2, 4, 2, 12, 9}));
    EXPECT_EQ(form.manualList()->currentItem(), form.manualList()->topLevelItem(4));

    PromptRecorder yes;
    // Row 0 belongs to an input and survives; only row 4, with output 12, is removed. One prompt
    // covers the whole selection.
    selectRowIndexes(form.manualList(), {0, 4}, 0);
    form.deleteSelected();
    EXPECT_EQ(yes.asked.size(), 1u);
    EXPECT_EQ(outputs(), (std::vector<int>{1, 2, 4, 2, 9}));
    // Without ready links a new custom row has no type and is stored on the VGA matrix.
    context.readyLinks.clear();
    // The form was never applied, so the step still holds the items from SetUp.
    MatrixCycleModel bare(step.group(), context);
    bare.manualRows[size_t(bare.addCustomRow())].inputs = QStringLiteral("1");
    EXPECT_EQ(bare.manualTypeText(int(bare.manualRows.size()) - 1), QString());
    MatrixCycleGroupData out;
    bare.apply(out);
    EXPECT_EQ(itemText(out.group[out.group.count() - 1]), QStringLiteral("ctMatrixVga/1/1/1"));
}

TEST_F(MatrixCycleTest, TheEntryCopiesBackOnOkOnly) {
    for (const bool ok : {false, true}) {
        // The dialog call blocks in its own event loop, so the action is queued beforehand and
        // runs once the dialog is the active modal widget.
        QTimer::singleShot(0, [ok] {
            auto* form = qobject_cast<MatrixCycleCfgForm*>(QApplication::activeModalWidget());
            ASSERT_TRUE(form);
            form->setManualCell(0, MatrixCycleCfgForm::kManInputs, QStringLiteral("8"));
            ok ? form->accept() : form->reject();
        });
        EXPECT_EQ(showMatrixCycleCfgForm(step, context), ok);
        // Cancel comes first and must leave 3-5 in front. After OK, In1's row has inputs and is
        // stored ahead of In2's, so the first item becomes 8.
        EXPECT_EQ(step.group().group[0].inputs(), ok ? QStringLiteral("8") : QStringLiteral("3-5"));
    }
}

class MatrixRouteTest : public ::testing::Test {
protected:
    // A and C are both fed by output 5 but on different links, so matching by output alone would
    // give the VGA form a wrong row.
    void SetUp() override {
        context.inputList = {
            plantest::matrixFedInput(1, QStringLiteral("A"), ComType::ctMatrixVga, 5),
            plantest::matrixFedInput(2, QStringLiteral("B"), ComType::ctMatrixVga, 6),
            plantest::matrixFedInput(3, QStringLiteral("C"), ComType::ctMatrixHDMI, 5)};
        QStringList names;
        for (int i = 1; i <= 8; ++i)
            names << QStringLiteral("Cam%1").arg(i);
        context.inputNames[ComType::ctMatrixVga] = names;
    }

    FakePlanContext context;
};

TEST_F(MatrixRouteTest, LinesSelectTheRowsOfTheirOutputsAndTheRestStayAside) {
    // Each line reads input=output. The lines x=2, 0=3 and 5= lack a usable number on one side and
    // are dropped, as is 7=5 because output 5 is already routed.
    MatrixSceneAdvEditForm form(ComType::ctMatrixVga,
                                {"3=5", "4=9", "7=5", "x=2", "0=3", "5=", "12=6", "2=9"}, context);
    // The earlier of two lines for output 5 wins; input 12 has no name and shows its number.
    EXPECT_EQ(tableRowTexts(form.list()), (QStringList{"A|Cam3", "B|12"}));
    // Both lines for output 9 are kept aside, as no VGA input is fed by it; the clash between them
    // is settled only when the lines are written.
    EXPECT_EQ(form.model().extraLines, (QStringList{"4=9", "2=9"}));
    // An empty choice precedes the eight names, so a choice's position equals its matrix input
    // number and 0 means no route.
    EXPECT_EQ(form.model().choices().size(), 9);
    EXPECT_EQ(form.model().choices().first(), QString());
    // Rows first, then extra lines whose output is still free.
    EXPECT_EQ(form.lines(), (QStringList{"3=5", "12=6", "4=9"}));
    form.choose(0, 0);
    form.choose(1, 8);
    EXPECT_EQ(tableRowTexts(form.list()), (QStringList{"A|", "B|Cam8"}));
    // Row A has no input and writes no line, so 3=5 does not come back.
    EXPECT_EQ(form.lines(), (QStringList{"8=6", "4=9"}));
}

TEST_F(MatrixRouteTest, AnExtraLineSurvivesOnlyWhileNoRowRoutesToItsOutput) {
    context.inputList.push_back(
        plantest::matrixFedInput(4, QStringLiteral("D"), ComType::ctMatrixVga, 9));
    const struct {
        int chosen;  // the matrix input chosen for the row fed by output 9
        QStringList lines;
    } cases[] = {{0, {"4=9"}}, {2, {"2=9"}}};
    for (const auto& c : cases) {
        MatrixRouteModel model(ComType::ctMatrixVga, {"4=9"}, context);
        // 4=9 matched the row of output 9 when read; free it and keep the line aside.
        ASSERT_EQ(model.rows[2].matrixInput, 4);
        // The fields are set directly to reach a state that reading the lines does not give: an
        // extra line for an output that also has a free row.
        model.rows[2].matrixInput = 0;
        model.extraLines = {"4=9"};
        model.choose(2, c.chosen);
        EXPECT_EQ(model.lines(), c.lines);
    }
}

TEST_F(MatrixRouteTest, AdvancedEditsTheExtraLinesInTheManualEditor) {
    MatrixSceneAdvEditForm form(ComType::ctMatrixVga, {"3=5", "4=9"}, context);
    QStringList seen;
    bool ok = false;
    // The callback changes the lines even when it returns false, which shows that a cancelled edit
    // is thrown away. It reads ok by reference, so the same callback serves both runs.
    context.sceneEditor = [&](QStringList& lines) {
        seen = lines;
        lines = {"1=10", "2=5"};
        return ok;
    };
    form.editExtraLines();
    EXPECT_EQ(seen, QStringList{"4=9"});
    EXPECT_EQ(form.model().extraLines, QStringList{"4=9"});  // cancelled
    ok = true;
    form.editExtraLines();
    EXPECT_EQ(context.sceneEditorCalls, 2);
    EXPECT_EQ(form.lines(), (QStringList{"3=5", "1=10"}));

    QStringList lines = {"3=5"};
    QTimer::singleShot(0, [] {
        auto* f = qobject_cast<MatrixSceneAdvEditForm*>(QApplication::activeModalWidget());
        ASSERT_TRUE(f);
        // Row 1 is B, fed by output 6, so choosing input 4 adds 4=6 to the caller's lines on
        // accept.
        f->choose(1, 4);
        f->accept();
    });
    EXPECT_TRUE(showMatrixSceneAdvEditForm(ComType::ctMatrixVga, lines, context));
    EXPECT_EQ(lines, (QStringList{"3=5", "4=6"}));
}

}  // namespace
