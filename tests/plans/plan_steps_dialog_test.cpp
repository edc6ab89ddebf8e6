// The plan step editor: the step kinds offered, the device links offered, new steps and their
// own dialogs, the number limits of the scene and monitor cells, deleting and moving steps;
// and the custom command lines, where bad hexadecimal lines are refused.

#include "plans/plan_steps_dialog.h"
#include "plan_edit_fake.h"

#include <gtest/gtest.h>
#include <QAction>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTreeWidget>

using namespace vx;
using namespace vx::plans;
using vx::plantest::FakePlanContext;
using vx::plantest::PromptRecorder;

namespace {

// Gives the step kinds in plan order, so a test can compare the whole sequence at once and catch a
// step that is missing, extra or out of place.
std::vector<StepKind> kindsOf(const Project& plan) {
    std::vector<StepKind> out;
    for (const auto& item : plan.items())
        out.push_back(item->kind());
    return out;
}

TEST(PlanStepEditor, OfferedKindsFollowTheEditionAndTheInstallation) {
    using K = StepKind;
    // One installation and the kinds it should offer. The order in kinds matters, because the
    // vectors are compared element by element.
    struct Case {
        const char* what;
        bool channelOnly;
        bool decoderInputs;
        bool captureInputs;
        // Matrix links with a driver: the link, and whether it has scenes and cycle groups.
        std::vector<std::tuple<ComType, bool, bool>> drivers;
        bool panelScenes;
        std::vector<K> kinds;
    };
    const Case cases[] = {
        {"bare controller", false, false, false, {}, false, {K::Ctrl, K::Custom}},
        {"decoders and capture",
         false,
         true,
         true,
         {},
         false,
         {K::Ctrl, K::DecoderMode, K::Decoder, K::VNC, K::Custom}},
        {"a plain matrix",
         false,
         false,
         false,
         {{ComType::ctMatrixDVI, false, false}},
         false,
         {K::Ctrl, K::Matrix, K::MatrixCycle, K::Custom}},
        {"a matrix with scenes and cycle groups",
         false,
         false,
         false,
         {{ComType::ctMatrixVga, true, false}, {ComType::ctMatrixAudio, false, true}},
         true,
         {K::Ctrl, K::Matrix, K::MatrixGroup, K::MatrixCycleGroup, K::MatrixCycle, K::LargeScrScene,
          K::Custom}},
        {"channel-only edition",
         true,
         true,
         true,
         {{ComType::ctMatrixVga, false, false}},
         false,
         {K::Matrix, K::MatrixCycle, K::Custom}},
    };
    // Each case gets its own context, plan and form, so inputs and drivers added for one case
    // cannot leak into the next. The channel-only case has both input types switched on, yet
    // expects no decoder, capture or Ctrl kinds, so there the edition outweighs the installation.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakePlanContext context;
        context.channelOnly = c.channelOnly;
        if (c.decoderInputs)
            context.inputList.push_back(plantest::decoderInput(1, 0, QStringLiteral("IP1")));
        if (c.captureInputs)
            context.inputList.push_back(plantest::captureInput(2, 0, QStringLiteral("VNC1")));
        for (const auto& [link, scenes, cycleGroups] : c.drivers)
            context.addDriver(link, scenes, cycleGroups);
        context.panelScenes = c.panelScenes;
        Project plan;
        ProjectItemForm form(plan, context);
        EXPECT_EQ(form.model().offeredKinds(), c.kinds);
        // This must be an ASSERT: the expected lists are not empty, so equal sizes guarantee that
        // last() below has an action to return.
        ASSERT_EQ(form.newMenu()->actions().size(), qsizetype(c.kinds.size()));
        EXPECT_EQ(form.newMenu()->actions().last()->text(), QStringLiteral("自定义命令"));
    }
    // The edition's switches hide decoders and capture even with such inputs.
    FakePlanContext context;
    // The two inputs below match those of the decoders and capture case, which did offer these
    // kinds, so only the switches can account for the difference.
    context.decoders = false;
    context.vncs = false;
    context.inputList = {plantest::decoderInput(1, 0, QStringLiteral("IP1")),
                         plantest::captureInput(2, 0, QStringLiteral("VNC1"))};
    Project plan;
    EXPECT_EQ(ProjectStepsModel(plan, context).offeredKinds(),
              (std::vector<K>{K::Ctrl, K::Custom}));
}

TEST(PlanStepEditor, DeviceListsOfferEnabledLinksAndTheCurrentOne) {
    FakePlanContext context;
    // Ctrl and the large screen are enabled too, so the matrix step's result shows that its list
    // is narrowed to matrix links and is not simply the enabled set.
    context.enabledLinks = {ComType::ctCtrl, ComType::ctMatrixHDMI2, ComType::ctLargeScr};
    Project plan;
    ProjectStepsModel model(plan, context);
    ProjectMatrixItem matrix;
    matrix.setComType(ComType::ctMatrixSDI);  // a link no longer enabled stays offered
    EXPECT_EQ(model.linkChoices(matrix),
              (std::vector<ComType>{ComType::ctMatrixHDMI2, ComType::ctMatrixSDI}));
    ProjectCustomItem custom;
    EXPECT_EQ(model.linkChoices(custom),
              (std::vector<ComType>{ComType::ctCtrl, ComType::ctMatrixHDMI2, ComType::ctLargeScr}));
    // The edition changes after the model was built, and the same model must answer differently,
    // so the choices are worked out from the context at each call and not stored at construction.
    context.channelOnly = true;
    // Makes Ctrl the step's current link. The SDI link above stayed offered for being current, but
    // in the channel-only edition Ctrl is dropped even then.
    custom.setComType(ComType::ctCtrl);
    EXPECT_EQ(model.linkChoices(custom),
              (std::vector<ComType>{ComType::ctMatrixHDMI2, ComType::ctLargeScr}));
    // Ctrl comes first in enabledLinks and is the step's own link, but is passed over, so the
    // default agrees with the choices offered.
    EXPECT_EQ(model.firstEnabledLink(custom), ComType::ctMatrixHDMI2);
}

TEST(PlanStepEditor, NewStepsStartOnTheFirstEnabledLinkAndOpenTheirOwnDialogFirst) {
    FakePlanContext context;
    context.enabledLinks = {ComType::ctMatrixHDMI2};
    context.addDriver(ComType::ctMatrixHDMI2, true, true);
    Project plan;
    ProjectItemForm form(plan, context);
    std::vector<StepKind> opened;
    bool answer = false;
    // Stands in for the steps' own dialogs, so no modal window opens. It captures answer by
    // reference, so changing the variable later turns Cancel into OK without a new hook.
    form.editStep = [&](ProjectItem& step) {
        opened.push_back(step.kind());
        return answer;
    };
    // Cancel of a new step's own dialog adds nothing.
    EXPECT_EQ(form.addStep(StepKind::Decoder), nullptr);
    // Cancel is reported as a null pointer, and the checks below cover both the working plan and
    // the visible list, which have to stay in step.
    EXPECT_EQ(form.addStep(StepKind::Matrix), nullptr);
    EXPECT_EQ(form.workingPlan().count(), 0);
    EXPECT_EQ(form.list()->topLevelItemCount(), 0);

    answer = true;
    ProjectItem* matrix = form.addStep(StepKind::Matrix);
    ASSERT_TRUE(matrix);
    // The link is the single enabled one, set by addStep itself, as the hook only records the kind
    // and leaves the step untouched.
    EXPECT_EQ(matrix->comType(), ComType::ctMatrixHDMI2);
    EXPECT_EQ(form.list()->currentItem(), form.list()->topLevelItem(0));
    EXPECT_EQ(form.list()->topLevelItem(0)->text(ProjectItemForm::kColCom),
              comTypeToStr(ComType::ctMatrixHDMI2));
    // Steps without an own dialog go in at once; the matrix group's flag names no dialog, so
    // its dialog counts as OK.
    ASSERT_TRUE(form.addStep(StepKind::Ctrl));
    ASSERT_TRUE(form.addStep(StepKind::MatrixGroup));
    // Matrix appears twice because the cancelled attempt was recorded as well. Ctrl is absent
    // since the hook is not called for it, while MatrixGroup does reach the hook.
    EXPECT_EQ(opened, (std::vector<StepKind>{StepKind::Decoder, StepKind::Matrix, StepKind::Matrix,
                                             StepKind::MatrixGroup}));
    EXPECT_EQ(kindsOf(form.workingPlan()),
              (std::vector<StepKind>{StepKind::Matrix, StepKind::Ctrl, StepKind::MatrixGroup}));
    EXPECT_EQ(form.list()->currentItem(), form.list()->topLevelItem(2));
    EXPECT_TRUE(form.editAction()->isEnabled());

    // The real own-dialog dispatch: kinds without a dialog open nothing and count as OK.
    ProjectMatrixGroupItem group;
    ProjectCtrlItem ctrl;
    EXPECT_TRUE(editOwnStep(group, context));
    EXPECT_TRUE(editOwnStep(ctrl, context));
    // The caller's plan changes only on OK.
    EXPECT_EQ(plan.count(), 0);
    // Until this call the three steps exist only in the form's working plan. A caller that skips
    // it after OK would lose the edits.
    form.applyTo(plan);
    EXPECT_EQ(plan.count(), 3);
}

TEST(PlanStepEditor, CellsApplyByFlagsAndNumbersKeepToTheirRanges) {
    FakePlanContext context;
    context.enabledLinks = {ComType::ctMatrixVga, ComType::ctMatrixVideo};
    Project plan;
    // The three steps become rows 0, 1 and 2 in the table below. They are added before the form is
    // built because the form edits its own working plan.
    auto& ctrl = plan.add<ProjectCtrlItem>();
    ctrl.setSceneId(7);
    ctrl.setMonId(2);
    plan.add<ProjectMatrixCycleGroupItem>();
    auto& routes = plan.add<ProjectMatrixItem>();
    routes.setCmds({"3=5", "7=6"});
    ProjectItemForm form(plan, context);

    // The limits depend on the step kind as well as the column: the monitor cell ends at 3 for the
    // Ctrl step in row 0, but at 255 for the cycle group in row 1. The zeros in rows that are not
    // Spin are fillers and are not compared.
    const struct {
        int row;
        int column;
        CellEditor::Kind kind;
        int minimum;
        int maximum;
    } editors[] = {
        {0, ProjectItemForm::kColScene, CellEditor::Kind::Spin, 0, 255},
        {0, ProjectItemForm::kColMon, CellEditor::Kind::Spin, 0, 3},
        {0, ProjectItemForm::kColCom, CellEditor::Kind::None, 0, 0},
        {1, ProjectItemForm::kColScene, CellEditor::Kind::Spin, 0, 255},
        {1, ProjectItemForm::kColMon, CellEditor::Kind::Spin, 0, 255},
        {1, ProjectItemForm::kColCom, CellEditor::Kind::Choice, 0, 0},
        {2, ProjectItemForm::kColScene, CellEditor::Kind::None, 0, 0},
        {2, ProjectItemForm::kColList, CellEditor::Kind::None, 0, 0},
        {2, ProjectItemForm::kColName, CellEditor::Kind::Text, 0, 0},
    };
    for (const auto& e : editors) {
        SCOPED_TRACE(testing::Message() << e.row << "/" << e.column);
        const CellEditor editor = form.cellEditor(e.row, e.column);
        EXPECT_EQ(editor.kind, e.kind);
        if (e.kind == CellEditor::Kind::Spin) {
            EXPECT_EQ(editor.minimum, e.minimum);
            EXPECT_EQ(editor.maximum, e.maximum);
        }
    }
    // This pointer is used again after the two setCell calls, so the test relies on setCell
    // updating row items in place. Rebuilding the list there would leave it dangling.
    QTreeWidgetItem* row0 = form.list()->topLevelItem(0);
    EXPECT_EQ(row0->text(ProjectItemForm::kColScene), QStringLiteral("7"));
    EXPECT_EQ(row0->text(ProjectItemForm::kColCom), QString());
    EXPECT_EQ(row0->text(ProjectItemForm::kColType), QStringLiteral("拼接器场景调用"));
    EXPECT_EQ(form.list()->topLevelItem(2)->text(ProjectItemForm::kColList),
              QStringLiteral("3=5,7=6"));

    // A value past the limit is clamped, not refused: 9 is above the Ctrl step's maximum of 3, so
    // 3 is stored.
    form.setCell(0, ProjectItemForm::kColMon, 9);
    EXPECT_EQ(form.workingPlan().at(0)->monId(), 3);
    // For a choice cell the value 1 picks ctMatrixVideo, the second of the two enabled links.
    form.setCell(1, ProjectItemForm::kColCom, 1);
    EXPECT_EQ(form.workingPlan().at(1)->comType(), ComType::ctMatrixVideo);
    // The tick is changed on the list item and not through setCell, so the form has to notice the
    // item change and carry it into the step.
    row0->setCheckState(ProjectItemForm::kColEnabled, Qt::Unchecked);
    EXPECT_FALSE(form.workingPlan().at(0)->enabled());
}

TEST(PlanStepEditor, StepsAreDeletedAfterTheQuestionAndMoveWithTheirRows) {
    FakePlanContext context;
    Project plan;
    for (int i = 1; i <= 4; ++i)
        plan.add<ProjectCtrlItem>().setCaption(QStringLiteral("S%1").arg(i));
    ProjectItemForm form(plan, context);
    // Reads the working plan afresh on each call, so the checks see the steps themselves and not
    // just the texts in the list.
    const auto captions = [&form] {
        QStringList out;
        for (const auto& item : form.workingPlan().items())
            out << item->caption();
        return out;
    };
    selectRowIndexes(form.list(), {1, 3}, 3);
    form.moveUp();
    // Rows 1 and 3 held S2 and S4. Each moves up one place, past S1 and S3, which gives S2, S1,
    // S4, S3.
    EXPECT_EQ(captions(), (QStringList{"S2", "S1", "S4", "S3"}));
    // The selection follows the moved steps. The moveDown below depends on this, as it acts on S2
    // and S4 again without a new selection.
    EXPECT_EQ(form.selectedRows(), (std::vector<int>{0, 2}));
    // The id column shows the row's position counted from 1, so it stays with the place and not
    // with the step that moved there.
    EXPECT_EQ(form.list()->topLevelItem(0)->text(ProjectItemForm::kColId), QStringLiteral("1"));
    form.moveDown();
    EXPECT_EQ(captions(), (QStringList{"S1", "S2", "S3", "S4"}));

    PromptRecorder yes;
    selectRowIndexes(form.list(), {0, 2}, 0);
    form.deleteSelected();
    // One question covers the whole selection, not one for each row.
    EXPECT_EQ(yes.asked.size(), 1u);
    // The selected rows 0 and 2 are S1 and S3. Removing row 0 shifts S3 to row 1, so the deletion
    // has to allow for that shift or it would take S4 instead.
    EXPECT_EQ(captions(), (QStringList{"S2", "S4"}));
    EXPECT_EQ(form.list()->topLevelItemCount(), 2);
}

TEST(PlanCommandLines, TheFirstLineThatCannotBeSentIsFound) {
    // Blank lines send nothing and pass; every other line must be text or whole bytes.
    EXPECT_EQ(firstBadCommandLine({"A1", "#x", "", "  ", "B2 C", "zz"}), 4);
    EXPECT_EQ(firstBadCommandLine({"A1B2", " ", "#x"}), std::nullopt);
    // A lone # marks a text line but carries no text, so it is refused, unlike "#x".
    EXPECT_EQ(firstBadCommandLine({"#"}), 0);
    EXPECT_EQ(firstBadCommandLine({}), std::nullopt);
}

TEST(PlanCommandLines, TheDialogRefusesABadLineWithAMessageAndKeepsGoodOnes) {
    SysSceneExtraCmdsForm form({"A1 B2", "#<call,2>"});
    EXPECT_EQ(form.lines(), (QStringList{"A1 B2", "#<call,2>"}));
    form.memo()->setPlainText(QStringLiteral("A1 B2\n0x55 AA\n"));
    {
        // The inner block ends this recorder before the next one is created, so the later accept()
        // is checked against a recorder of its own.
        PromptRecorder recorder(PromptButton::Ok);
        form.accept();
        ASSERT_EQ(recorder.asked.size(), 1u);
        EXPECT_EQ(recorder.asked[0].kind, PromptKind::Error);
        EXPECT_TRUE(recorder.asked[0].text.contains(QStringLiteral("第2行")));
        EXPECT_TRUE(recorder.asked[0].text.contains(QStringLiteral("0x55 AA")));
        EXPECT_NE(form.result(), QDialog::Accepted);
        // The refused line is left selected in the memo, so the user can correct it directly.
        EXPECT_EQ(form.memo()->textCursor().selectedText(), QStringLiteral("0x55 AA"));
    }
    form.memo()->setPlainText(QStringLiteral("55 AA\n"));
    PromptRecorder none;
    form.accept();
    EXPECT_TRUE(none.asked.empty());
    EXPECT_EQ(form.result(), QDialog::Accepted);
    // The newline at the end of the memo text does not produce an extra empty command line.
    EXPECT_EQ(form.lines(), QStringList{"55 AA"});
    // An emptied memo gives no lines at all.
    form.memo()->clear();
    EXPECT_TRUE(form.lines().isEmpty());
}

}  // namespace
