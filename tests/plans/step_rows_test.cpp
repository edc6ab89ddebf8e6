// The decoder mode, decoder source and screen-capture step dialogs: loading the lines, rows
// whose reference no longer resolves kept and marked, the mode column, auto-fill, and the
// lines OK writes.

#include "plan_edit_fake.h"
#include "plans/plan_items.h"
#include "plans/step_rows_dialog.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QCheckBox>
#include <QTimer>
#include <QTreeWidget>

using namespace vx;
using namespace vx::plans;
using vx::plantest::FakePlanContext;
using vx::plantest::PromptRecorder;

namespace {

class StepRowsTest : public ::testing::Test {
protected:
    void SetUp() override {
        PlanChannel whole = plantest::decoderInput(5, 0, QStringLiteral("IP5"));
        PlanChannel pane = plantest::decoderInput(5, 2, QStringLiteral("IP5-2"));
        PlanChannel hidden = plantest::decoderInput(6, 0, QStringLiteral("IP6"));
        hidden.listed = false;  // not in the input tree: no source column candidate
        PlanChannel media;      // fed by a stream media server
        media.channel = 7;
        media.name = QStringLiteral("Media7");
        media.listed = true;
        media.strmMediaMapped = true;
        context.inputList = {whole,
                             pane,
                             hidden,
                             media,
                             plantest::captureInput(9, 0, QStringLiteral("VNC9")),
                             plantest::captureInput(9, 1, QStringLiteral("VNC9-1"))};
        context.sources = {{"S1", "Gate"}, {"S2", "Yard"}, {"S3", "Roof"}};
        context.clients = {{"pc1", "PC 1"}, {"pc2", "PC 2"}};
    }

    static QStringList shown(const StepRowsForm& form) {
        QStringList out;
        for (int i = 0; i < form.list()->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* row = form.list()->topLevelItem(i);
            out << row->text(0) + QLatin1Char('|') + row->text(1);
        }
        return out;
    }

    FakePlanContext context;
};

TEST_F(StepRowsTest, CandidatesComeFromTheInputsOfEachColumnsKind) {
    const struct {
        StepTable table;
        QStringList first;
        QStringList second;
    } cases[] = {
        {StepTable::DecoderMode, {"IP5", "IP6", "Media7"}, {"单路输入（高清）", "四路输入（D1）"}},
        {StepTable::DecoderSource, {"Gate", "Yard", "Roof"}, {"IP5", "IP5-2", "Media7"}},
        {StepTable::Capture, {"PC 1", "PC 2"}, {"VNC9", "VNC9-1"}},
    };
    for (const auto& c : cases) {
        StepRowsModel model(c.table, {}, context);
        EXPECT_EQ(model.candidates(0), c.first);
        EXPECT_EQ(model.candidates(1), c.second);
        EXPECT_EQ(model.hasAutoFill(), c.table != StepTable::DecoderMode);
    }
}

TEST_F(StepRowsTest, ModesShowEveryCodeButOfferOnlyTheFirstTwo) {
    StepRowsForm form(StepTable::DecoderMode, {"5,3", "5,1", "6,x", "12,0", "5", "5,1,2"}, context);
    EXPECT_EQ(form.autoFillBox(), nullptr);
    EXPECT_EQ(shown(form), (QStringList{"IP5|九路输入（D1）", "IP5|四路输入（D1）",
                                        "IP6|单路输入（高清）", "12（未找到）|单路输入（高清）"}));
    EXPECT_EQ(form.model().cell(0, 1).candidate, -1);
    // The unknown channel 12 is kept as stored.
    EXPECT_EQ(form.lines(), (QStringList{"5,3", "5,1", "6,0", "12,0"}));
    form.choose(0, 1, 1);
    form.choose(3, 0, 1);
    EXPECT_EQ(shown(form).first(), QStringLiteral("IP5|四路输入（D1）"));
    EXPECT_EQ(form.lines(), (QStringList{"5,1", "5,1", "6,0", "6,0"}));
    // A new row starts without an input (not written) and on mode 0.
    const int row = form.model().addRow();
    EXPECT_EQ(form.model().cellText(row, 1), QStringLiteral("单路输入（高清）"));
    EXPECT_EQ(form.lines().size(), 4);
}

TEST_F(StepRowsTest, ReferencesThatNoLongerResolveAreKeptAndMarked) {
    StepRowsForm sources(StepTable::DecoderSource,
                         {"S2,5,2", "gone,5,0", "S1,8,1", "S3,6,0", ",5,0", "S1,5"}, context);
    EXPECT_EQ(shown(sources), (QStringList{"Yard|IP5-2", "gone（未找到）|IP5", "Gate|8-1（未找到）",
                                           "Roof|6（未找到）", "|IP5"}));
    // OK writes every row whose cells are set, the unresolved ones as they were stored; a row
    // without a source goes.
    EXPECT_EQ(sources.lines(), (QStringList{"S2,5,2", "gone,5,0", "S1,8,1", "S3,6,0"}));
    // Choosing a candidate replaces the stored value.
    sources.choose(1, 0, 2);
    EXPECT_EQ(sources.lines()[1], QStringLiteral("S3,5,0"));

    // A client id is found in any case, as the runner finds it; OK writes the client's own id.
    StepRowsForm capture(StepTable::Capture, {"pc2,9,1", "\"old pc\",9,0", "PC1,5,0"}, context);
    EXPECT_EQ(shown(capture),
              (QStringList{"PC 2|VNC9-1", "old pc（未找到）|VNC9", "PC 1|5（未找到）"}));
    EXPECT_EQ(capture.lines(), (QStringList{"pc2,9,1", "\"old pc\",9,0", "pc1,5,0"}));
}

TEST_F(StepRowsTest, AutoFillWalksBothCandidateListsUntilTheirEnd) {
    StepRowsForm form(StepTable::DecoderSource, {}, context);
    ASSERT_TRUE(form.autoFillBox());
    EXPECT_TRUE(form.autoFillBox()->isChecked());
    form.addRow();  // the first row has nothing to follow
    form.choose(0, 0, 0);
    form.choose(0, 1, 0);
    for (int i = 0; i < 3; ++i)
        form.addRow();
    EXPECT_EQ(shown(form), (QStringList{"Gate|IP5", "Yard|IP5-2", "Roof|Media7", "|"}));
    EXPECT_EQ(form.list()->currentItem(), form.list()->topLevelItem(3));
    EXPECT_EQ(form.lines(), (QStringList{"S1,5,0", "S2,5,2", "S3,7,0"}));

    form.autoFillBox()->setChecked(false);
    form.choose(3, 0, 0);
    form.addRow();
    EXPECT_EQ(shown(form).last(), QStringLiteral("|"));
}

TEST_F(StepRowsTest, RowsAreDeletedAfterTheQuestionAndMove) {
    StepRowsForm form(StepTable::DecoderSource, {"S1,5,0", "S2,5,2", "S3,7,0"}, context);
    selectRowIndexes(form.list(), {2}, 2);
    form.moveUp();
    EXPECT_EQ(form.lines(), (QStringList{"S1,5,0", "S3,7,0", "S2,5,2"}));
    EXPECT_EQ(form.selectedRows(), std::vector<int>{1});
    PromptRecorder yes;
    selectRowIndexes(form.list(), {0, 1}, 0);
    form.deleteSelected();
    EXPECT_EQ(yes.asked.size(), 1u);
    EXPECT_EQ(form.lines(), QStringList{"S2,5,2"});
}

TEST_F(StepRowsTest, TheEntryWritesTheLinesOnOkOnly) {
    ProjectDecoderItem step;
    step.setCmds({"S1,5,0", "bad line", "S2,5,2"});
    for (const bool ok : {false, true}) {
        QTimer::singleShot(0, [ok] {
            auto* form = qobject_cast<StepRowsForm*>(QApplication::activeModalWidget());
            ASSERT_TRUE(form);
            form->model().removeRows(std::vector<int>{0});
            ok ? form->accept() : form->reject();
        });
        EXPECT_EQ(showDecoderItemForm(step, context), ok);
    }
    EXPECT_EQ(step.cmds(), QStringList{"S2,5,2"});
    // Lines that all failed to load: OK writes an empty list.
    ProjectVNCItem capture;
    capture.setCmds({"a,b", "x"});
    QTimer::singleShot(0,
                       [] { qobject_cast<QDialog*>(QApplication::activeModalWidget())->accept(); });
    EXPECT_TRUE(showVNCItemForm(capture, context));
    EXPECT_TRUE(capture.cmds().isEmpty());
}

}  // namespace
