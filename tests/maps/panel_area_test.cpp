// The live-view panel area: presets, saved layouts, drawing a new layout and keeping it, and
// the video panels' selection and maximising.
#include "maps/layouts/design_panel.h"
#include "maps/layouts/panel_area.h"

#include "testsupport/recording_prompts.h"
#include "testsupport/temp_data_root.h"

#include <gtest/gtest.h>
#include <QComboBox>
#include <QTest>

using namespace vx;
using namespace vx::maps;

namespace {

// Drives a PanelArea through its public calls and simulated mouse input, then compares panel
// geometry, the layouts kept and the questions asked. Scripted prompt answers stand in for the
// operator, so a test must queue a reply before the call that asks for it. Several tests end one
// area in an inner scope and build another on the same file, which shows what was stored and not
// merely held in memory. The DesignPanel tests at the end use a bare parent widget and need
// neither file nor prompts.
struct PanelAreaTest : ::testing::Test {
    void SetUp() override {
        // The prompt service is shared by the whole program, so the one replaced here is kept and
        // put back in TearDown. Otherwise later tests would talk to this fixture's prompts.
        previous = setPromptService(prompts);
        file = root.file(QStringLiteral("WebGIS/PanelLayout.dat"));
    }
    void TearDown() override { setPromptService(previous); }

    // A prompt service that also answers the name question from `names`.
    struct Prompts : test::RecordingPrompts {
        std::optional<QString> askText(const TextPromptRequest& r) override {
            // The label is recorded before the queue is looked at, so a question that gets no name
            // still counts.
            textQuestions << r.label;
            if (names.empty())
                return std::nullopt;
            const QString n = names.front();
            names.pop_front();
            return n;
        }
        QStringList textQuestions;
        std::deque<QString> names;
    };

    // Rectangles come out in panel order, so comparing two results checks the order of the panels
    // as well as their places.
    std::vector<QRect> bounds(const PanelArea& area) const {
        std::vector<QRect> out;
        for (const DesignPanel* p : area.panels())
            out.push_back(p->geometry());
        return out;
    }

    // Shown at a size, as the live view shows it.
    static void show(PanelArea& area) {
        area.resize(1000, 600);
        area.show();
    }

    // New layout, then two panels drawn: one down-right, one up-left.
    void drawTwo(PanelArea& area) {
        // Answers the question that newLayout() asks before it clears the panels.
        prompts->answers.push_back(PromptButton::Yes);
        area.newLayout();
        // A failed ASSERT here leaves this helper but not the calling test.
        ASSERT_TRUE(area.panels().empty());
        ASSERT_TRUE(area.unsaved());
        area.beginDraw({10, 10});
        area.drawTo({11, 12});  // within 2 pixels: nothing yet
        EXPECT_TRUE(area.panels().empty());
        area.drawTo({60, 40});
        // The second drawTo() stretches the panel the first one made. The start (10, 10) stays
        // fixed, so the result is 100 × 60, and the count below remains two for two strokes.
        area.drawTo({110, 70});
        area.endDraw();
        area.beginDraw({300, 200});
        area.drawTo({200, 150});
        area.endDraw();
        ASSERT_EQ(area.panels().size(), 2u);
    }

    test::TempDataRoot root;
    QString file;
    // Created with the fixture object, before SetUp() runs, because SetUp() installs it.
    std::shared_ptr<Prompts> prompts = std::make_shared<Prompts>();
    std::shared_ptr<PromptService> previous;
};

TEST_F(PanelAreaTest, StartsWithADesignGridAndAppliesPresets) {
    PanelArea area(file);
    // No layout file exists yet, so the area falls back to its 3 × 3 starting grid.
    ASSERT_EQ(area.panels().size(), 9u);
    EXPECT_TRUE(area.panels()[0]->designFlag());
    area.applyGrid(2);
    ASSERT_EQ(area.panels().size(), 4u);
    // A preset is for viewing: its panels lose the design flag that the starting grid has.
    EXPECT_FALSE(area.panels()[0]->designFlag());
    EXPECT_EQ(area.panels()[3]->itemIndex(), 3);
    // Panels cover the area without gaps.
    const QSize client = area.canvas()->size();
    const QRect last = area.panels()[3]->geometry();
    // QRect::right() is the last pixel inside, so right() + 1 is the outer edge. The grid ends one
    // pixel short of the canvas, both here and at the bottom.
    EXPECT_EQ(last.right() + 1, client.width() - 1);
    EXPECT_EQ(last.bottom() + 1, client.height() - 1);
    area.applyGrid(7);
    EXPECT_EQ(area.panels().size(), 49u);
    // Neither the starting grid nor a preset counts as unsaved work, so replacing them asks
    // nothing.
    EXPECT_TRUE(prompts->requests.empty());
}

TEST_F(PanelAreaTest, TheStartingGridFillsTheAreaOnceShownUntilTheOperatorChangesIt) {
    // Made before the window has its size (as the live view makes it), then shown.
    PanelArea area(file);
    show(area);
    QCoreApplication::processEvents();
    // A lambda, because the canvas size changes during the test and the cells must be worked out
    // again after each resize.
    const auto expected = [&] { return gridCells(area.canvas()->size(), 3, 3); };
    // Guards the comparison below: if the canvas had not grown yet, panels and expected cells
    // could agree at the old size and prove nothing.
    ASSERT_GT(area.canvas()->width(), 900);
    EXPECT_EQ(bounds(area), expected());
    area.resize(1200, 700);
    QCoreApplication::processEvents();
    ASSERT_GT(area.canvas()->width(), 1100);
    EXPECT_EQ(bounds(area), expected());

    // Pressed (and so perhaps moved): the panels stay where they are.
    QTest::mousePress(area.panels()[4], Qt::LeftButton, {}, QPoint(20, 20));
    QTest::mouseRelease(area.panels()[4], Qt::LeftButton, {}, QPoint(20, 20));
    // A press without any movement is enough to end the following of the size.
    EXPECT_FALSE(area.followsSize());
    const std::vector<QRect> kept = bounds(area);
    area.resize(900, 500);
    QCoreApplication::processEvents();
    EXPECT_EQ(bounds(area), kept);

    // A saved joint layout is shown as stored, whatever the size.
    PanelLayout stored(file);
    stored.joint().name = jointLayoutName();
    // The fields are width, height, top, left and index. Top comes before left, so 5, 7 turns into
    // QRect(7, 5, 200, 100) below.
    stored.joint().items = {{200, 100, 5, 7, 0}};
    ASSERT_TRUE(stored.save());
    PanelArea joint(file);
    EXPECT_FALSE(joint.followsSize());
    show(joint);
    EXPECT_EQ(bounds(joint), std::vector<QRect>{QRect(7, 5, 200, 100)});
}

TEST_F(PanelAreaTest, ADrawnLayoutSavedUnderANameIsOfferedAgain) {
    std::vector<QRect> drawn;
    {
        PanelArea area(file);
        show(area);
        drawTwo(area);
        drawn = bounds(area);
        EXPECT_EQ(drawn[0], QRect(10, 10, 100, 60));
        EXPECT_EQ(drawn[1], QRect(200, 150, 100, 50));  // drawn up and left: positive
        EXPECT_TRUE(area.panels()[0]->designFlag());

        // Refused names keep the layout unsaved.
        prompts->names = {QStringLiteral("a=b"), QStringLiteral("拼接模式"), QStringLiteral("  ")};
        // Each call takes one name from the queue. Three names are turned down but only two
        // refusals are shown, so one of them is dropped without a message.
        area.addLayout();
        area.addLayout();
        area.addLayout();
        EXPECT_TRUE(area.unsaved());
        EXPECT_EQ(prompts->requests.size(), 3u);  // the question and two refusals
        // The outer spaces are cut off before the name is stored, while the inner one stays, as
        // the box text below shows.
        prompts->names = {QStringLiteral(" 会议室 A ")};
        area.addLayout();
        EXPECT_FALSE(area.unsaved());
        EXPECT_EQ(area.layoutBox()->count(), 1);
        EXPECT_EQ(area.layoutBox()->itemText(0), QStringLiteral("会议室 A"));
    }
    PanelArea again(file);
    show(again);
    ASSERT_EQ(again.layouts().named().size(), 1u);
    // Remembered so that the check below counts just the prompts raised by choosing the layout.
    const size_t requests = prompts->requests.size();
    EXPECT_TRUE(again.chooseLayout(QStringLiteral("会议室 A")));
    EXPECT_EQ(bounds(again), drawn);
    EXPECT_FALSE(again.panels()[0]->designFlag());
    EXPECT_EQ(prompts->requests.size(), requests);  // nothing unsaved: no question
    EXPECT_FALSE(again.chooseLayout(QStringLiteral("none")));

    // A second layout of the same name (other case too) is refused.
    prompts->answers.push_back(PromptButton::Yes);
    again.newLayout();
    again.beginDraw({0, 0});
    again.drawTo({50, 50});
    again.endDraw();
    prompts->names = {QStringLiteral("会议室 a")};
    // The case-blind check matters here, since the name differs from the stored one by its last
    // letter alone.
    again.addLayout();
    EXPECT_TRUE(again.unsaved());
    EXPECT_EQ(again.layouts().named().size(), 1u);
    prompts->answers.push_back(PromptButton::No);  // leave: keep it as the joint layout
    again.finish();
}

TEST_F(PanelAreaTest, DecliningToNameADrawnLayoutMakesItTheJointLayout) {
    std::vector<QRect> drawn;
    {
        PanelArea area(file);
        show(area);
        drawTwo(area);
        drawn = bounds(area);
        // A preset while the drawn layout is unsaved asks first.
        prompts->answers.push_back(PromptButton::No);
        const size_t before = prompts->requests.size();
        area.applyGrid(1);
        ASSERT_EQ(prompts->requests.size(), before + 1);
        EXPECT_EQ(prompts->requests.back().defaultButton, PromptButton::No);
        // Declining settles the matter too: the drawing has been stored, so it no longer counts as
        // unsaved.
        EXPECT_FALSE(area.unsaved());
        EXPECT_EQ(area.panels().size(), 1u);
    }
    PanelArea next(file);
    show(next);
    EXPECT_EQ(bounds(next), drawn);
    EXPECT_FALSE(next.panels()[0]->designFlag());
    // Two items, although the earlier area ended with a single preset panel: applying a preset
    // does not overwrite the joint layout.
    EXPECT_EQ(next.layouts().joint().items.size(), 2u);
}

TEST_F(PanelAreaTest, ClosingWithAnUnsavedLayoutAsksOnceAndDeletingAsks) {
    {
        PanelArea area(file);
        show(area);
        drawTwo(area);
        // Assigning replaces the queue, so no leftover answer can reach finish(). Yes leads on to
        // the name question, which takes "Night".
        prompts->answers = {PromptButton::Yes};  // save it under a name
        prompts->names = {QStringLiteral("Night")};
        area.finish();
        EXPECT_EQ(area.layouts().named().size(), 1u);
    }
    // The destructor does not ask again.
    EXPECT_EQ(prompts->textQuestions.size(), 1);
    PanelArea area(file);
    // Deleting works on the entry chosen in the box, so one is selected first.
    area.layoutBox()->setCurrentIndex(0);
    prompts->answers = {PromptButton::No};
    area.deleteLayout();
    EXPECT_EQ(area.layouts().named().size(), 1u);
    prompts->answers = {PromptButton::Yes};
    area.deleteLayout();
    EXPECT_TRUE(area.layouts().named().empty());
    EXPECT_EQ(area.layoutBox()->count(), 0);
    // A fresh read of the file shows that the deletion was written and not just made in the list.
    EXPECT_TRUE(PanelLayout(file).named().empty());
}

TEST_F(PanelAreaTest, SelectingAPanelMarksItAloneAndLiveVideoClosesBeforePanelsGo) {
    PanelArea area(file);
    show(area);
    area.applyGrid(2);
    std::vector<int> reported;
    QObject::connect(&area, &PanelArea::panelSelected,
                     [&](DesignPanel*, int index) { reported.push_back(index); });
    QTest::mousePress(area.panels()[2], Qt::LeftButton, {}, QPoint(20, 20));
    QTest::mouseRelease(area.panels()[2], Qt::LeftButton, {}, QPoint(20, 20));
    // One press and release gives one report, carrying the panel's index.
    EXPECT_EQ(reported, std::vector<int>{2});
    EXPECT_EQ(area.selectedPanel(), area.panels()[2]);
    EXPECT_EQ(area.panels()[2]->borderColor(), QColor(Qt::red));
    EXPECT_EQ(area.panels()[0]->borderColor(), QColor(Qt::green));

    int closed = 0;
    area.setCloseLiveVideo([&](DesignPanel*) { ++closed; });
    area.applyGrid(3);
    // Four calls for the four panels of the old 2 × 2 grid, and none for the nine new ones.
    EXPECT_EQ(closed, 4);
}

TEST(DesignPanel, MaximisesOverItsParentAndRestores) {
    QWidget parent;
    parent.resize(400, 300);
    parent.show();
    DesignPanel panel(&parent);
    panel.setGeometry(10, 20, 100, 80);
    panel.show();
    // The border takes 3 pixels on each side: 100 - 6 = 94 and 80 - 6 = 74. Maximising leaves the
    // same margin inside the parent, 400 - 6 = 394 and 300 - 6 = 294.
    EXPECT_EQ(panel.videoSurface()->geometry(), QRect(3, 3, 94, 74));
    panel.toggleMaximize();
    EXPECT_TRUE(panel.isMaximized());
    EXPECT_EQ(panel.geometry(), QRect(3, 3, 394, 294));
    EXPECT_EQ(panel.restoreBounds(), QRect(10, 20, 100, 80));
    panel.toggleMaximize();
    EXPECT_EQ(panel.geometry(), QRect(10, 20, 100, 80));
    // A double-click does the same.
    QTest::mouseDClick(&panel, Qt::LeftButton, {}, QPoint(50, 40));
    EXPECT_TRUE(panel.isMaximized());
}

TEST(DesignPanel, InDesignModeTheBodyMovesAndTheEdgesResize) {
    QWidget parent;
    parent.resize(400, 300);
    parent.show();
    DesignPanel panel(&parent);
    panel.setGeometry(10, 20, 100, 80);
    panel.show();
    // The flag is not set here because a new panel starts in design mode. Dragging from (50, 40)
    // to (70, 50) shifts it by (20, 10), from (10, 20) to (30, 30).
    QTest::mousePress(&panel, Qt::LeftButton, {}, QPoint(50, 40));
    QTest::mouseMove(&panel, QPoint(70, 50));
    QTest::mouseRelease(&panel, Qt::LeftButton, {}, QPoint(70, 50));
    EXPECT_EQ(panel.geometry(), QRect(30, 30, 100, 80));
    // The right edge.
    QTest::mousePress(&panel, Qt::LeftButton, {}, QPoint(98, 40));
    QTest::mouseMove(&panel, QPoint(118, 40));
    QTest::mouseRelease(&panel, Qt::LeftButton, {}, QPoint(118, 40));
    EXPECT_EQ(panel.geometry(), QRect(30, 30, 120, 80));
    // Without the design flag nothing moves.
    panel.setDesignFlag(false);
    QTest::mousePress(&panel, Qt::LeftButton, {}, QPoint(50, 40));
    QTest::mouseMove(&panel, QPoint(80, 60));
    QTest::mouseRelease(&panel, Qt::LeftButton, {}, QPoint(80, 60));
    // The same press in the body as before now leaves the geometry from the resize untouched.
    EXPECT_EQ(panel.geometry(), QRect(30, 30, 120, 80));
}

}  // namespace
