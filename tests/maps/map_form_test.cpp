// The picture map dialog in use and design mode, driven without a modal loop.
#include "maps/map_fixtures.h"
#include "maps/map_form.h"

#include "testsupport/event_wait.h"
#include "testsupport/recording_prompts.h"
#include "testsupport/temp_data_root.h"

#include <gtest/gtest.h>
#include <QBuffer>
#include <QLabel>
#include <QtEndian>

#include <zlib.h>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

using namespace vx;
using namespace vx::maps;

namespace {

const QString kP1 = QStringLiteral("{11111111-0000-0000-0000-000000000001}");
const QString kP2 = QStringLiteral("{22222222-0000-0000-0000-000000000002}");
const QString kScene = QStringLiteral("{33333333-0000-0000-0000-000000000003}");
const QString kGroup = QStringLiteral("{44444444-0000-0000-0000-000000000004}");
const QString kGone = QStringLiteral("{55555555-0000-0000-0000-000000000005}");

class FakePlans : public MapPlans {
public:
    std::vector<MapPlanNode> planTree() const override {
        MapPlanNode group{kGroup, QStringLiteral("Lobby"), true, true, {}};
        group.children.push_back({kP1.toLower(), QStringLiteral("Doors"), false, true, {}});
        group.children.push_back({kP2, QStringLiteral("Admins only"), false, false, {}});
        return {group, {kScene, QStringLiteral("场景7"), false, true, {}}};
    }
    MapPlanRun runPlan(const QString& guid, PlanEnded ended) override {
        runs << guid;
        if (answer == MapPlanRun::Ran)
            endings.push_back(std::move(ended));
        return answer;
    }
    QStringList runs;
    std::vector<PlanEnded> endings;  // of the plans that ran, in order
    MapPlanRun answer = MapPlanRun::Ran;
};

QByteArray pngOf(QSize size) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

MapItem& addItem(MapMgr& map, const QString& guid, int x, int y) {
    MapItem& item = map.maps.add();
    item.project = guid;
    item.x = x;
    item.y = y;
    item.width = 80;
    item.height = 30;
    return item;
}

// The picture is decoded on a worker: waits until the form shows it.
bool decoded(const MapForm& form) {
    return test::pumpUntil([&] { return !form.pictureLoading(); }, 30000);
}

struct MapFormTest : ::testing::Test {
    void SetUp() override {
        previous = setPromptService(prompts);
        map.picture = Picture(Picture::Kind::Png, pngOf({2000, 1000}));
        addItem(map, kP1, 100, 50);
        addItem(map, kP2, 300, 50);
        addItem(map, kGone, 500, 50);
        addItem(map, kScene, 700, 50);
    }
    void TearDown() override { setPromptService(previous); }
    std::shared_ptr<test::RecordingPrompts> prompts = std::make_shared<test::RecordingPrompts>();
    std::shared_ptr<PromptService> previous;
    FakePlans plans;
    MapMgr map;
};

TEST_F(MapFormTest, UseModeShowsButtonsOfPlansTheUserMayRunAndRunsThem) {
    MapForm form(map, plans, false);
    ASSERT_TRUE(form.buttonOf(0));
    EXPECT_FALSE(form.buttonOf(1));  // not callable by this user
    EXPECT_FALSE(form.buttonOf(2));  // plan deleted: no button, item kept
    ASSERT_TRUE(form.buttonOf(3));
    EXPECT_EQ(form.buttonOf(0)->text(), QStringLiteral("Doors"));
    EXPECT_EQ(form.buttonOf(3)->text(), QStringLiteral("场景7"));
    EXPECT_EQ(form.workingMap().maps.count(), 4);
    EXPECT_FALSE(form.planTree()->isVisible());

    QTest::mouseClick(form.buttonOf(0), Qt::LeftButton);
    EXPECT_EQ(plans.runs, QStringList{kP1.toLower()});
    EXPECT_TRUE(prompts->requests.empty());

    // A plan that cannot run now says why instead of doing nothing.
    plans.answer = MapPlanRun::Busy;
    QTest::mouseClick(form.buttonOf(3), Qt::LeftButton);
    ASSERT_EQ(prompts->requests.size(), 1u);
    EXPECT_EQ(plans.runs.size(), 2);
}

// The map covers the console's window while it is open: how a plan run from one of its
// buttons ended is told in the map itself, also when a step's device did not answer.
TEST_F(MapFormTest, APlanRunFromTheMapTellsHowItEndedInTheMap) {
    MapForm form(map, plans, false);
    QLabel* outcome = form.findChild<QLabel*>(QStringLiteral("lblPlanOutcome"));
    ASSERT_TRUE(outcome);
    EXPECT_TRUE(outcome->text().isEmpty());
    struct Case {
        const char* name;
        QStringList failures;
        QString told;  // after the "[time] " the line starts with
    };
    const Case cases[] = {
        {"every step went out", {}, QStringLiteral("预案“Doors”：每一步都已发出。")},
        {"a step not answered",
         {QStringLiteral("控制器没有应答，场景 9 可能稍后仍会生效。")},
         QStringLiteral("预案“Doors”：控制器没有应答，场景 9 可能稍后仍会生效。")},
        {"two steps failed",
         {QStringLiteral("场景 9 没有应答。"), QStringLiteral("矩阵没有应答。")},
         QStringLiteral("预案“Doors”：场景 9 没有应答。 矩阵没有应答。")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTest::mouseClick(form.buttonOf(0), Qt::LeftButton);
        ASSERT_FALSE(plans.endings.empty());
        ASSERT_TRUE(plans.endings.back());
        // Nothing is claimed while the plan runs.
        EXPECT_FALSE(outcome->text().contains(c.told));
        plans.endings.back()(c.failures);
        EXPECT_TRUE(outcome->text().startsWith(u'[')) << outcome->text().toStdString();
        EXPECT_TRUE(outcome->text().endsWith(c.told)) << outcome->text().toStdString();
    }
    // A plan that ends after the map closed changes nothing.
    PlanEnded late;
    {
        MapForm other(map, plans, false);
        QTest::mouseClick(other.buttonOf(0), Qt::LeftButton);
        late = plans.endings.back();
    }
    late({});
}

TEST_F(MapFormTest, UseModeFitsThePictureButNeverEnlargesIt) {
    {
        MapForm form(map, plans, false);
        form.resize(800, 600);
        form.show();
        ASSERT_TRUE(decoded(form));
        EXPECT_LT(form.scale(), 1.0);
        EXPECT_GE(form.scale(), 0.2);
        EXPECT_LE(form.shownPictureSize().width(), 800);
    }
    map.picture = Picture(Picture::Kind::Png, pngOf({200, 100}));
    MapForm small(map, plans, false);
    small.resize(800, 600);
    small.show();
    ASSERT_TRUE(decoded(small));
    EXPECT_DOUBLE_EQ(small.scale(), 1.0);
    EXPECT_EQ(small.shownPictureSize(), QSize(200, 100));
}

TEST_F(MapFormTest, ScalingMovesButtonsWithoutResizingThemOrTouchingTheItems) {
    MapForm form(map, plans, true);
    ASSERT_TRUE(decoded(form));
    QPushButton* b = form.buttonOf(0);
    ASSERT_TRUE(b);
    EXPECT_EQ(b->geometry(), QRect(100, 50, 80, 30));
    form.setScale(0.5);
    EXPECT_EQ(b->geometry(), QRect(50, 25, 80, 30));
    EXPECT_EQ(form.shownPictureSize(), QSize(1000, 500));
    form.zoomInStep();
    EXPECT_DOUBLE_EQ(form.scale(), 0.525);
    EXPECT_EQ(b->pos(), QPoint(52, 26));  // 52.5 -> 52, 26.25 -> 26
    const MapItem& item = form.workingMap().maps[0];
    EXPECT_EQ(QRect(item.x, item.y, item.width, item.height), QRect(100, 50, 80, 30));
    for (int i = 0; i < 50; ++i)
        form.zoomOutStep();
    EXPECT_DOUBLE_EQ(form.scale(), 0.2);
    form.fullSize();
    EXPECT_DOUBLE_EQ(form.scale(), 1.0);

    // Ctrl + wheel: a quick run of steps gives one zoom step once the wheel stops.
    form.setScale(0.5);
    form.wheelWithCtrl(120);
    form.wheelWithCtrl(120);
    form.wheelWithCtrl(120);
    EXPECT_DOUBLE_EQ(form.scale(), 0.5);
    EXPECT_TRUE(QTest::qWaitFor([&] { return form.scale() != 0.5; }, 30000));
    EXPECT_DOUBLE_EQ(form.scale(), 0.525);
}

TEST_F(MapFormTest, DesignModeShowsEveryPlacedPlanAndListsMissingOnes) {
    MapForm form(map, plans, true);
    EXPECT_TRUE(form.buttonOf(1));  // not callable, but placed: shown for editing
    EXPECT_FALSE(form.buttonOf(2));
    QTreeWidget* list = form.buttonList();
    ASSERT_EQ(list->topLevelItemCount(), 4);
    EXPECT_EQ(list->topLevelItem(0)->text(0), QStringLiteral("1"));
    EXPECT_EQ(list->topLevelItem(0)->text(1), QStringLiteral("Doors"));
    EXPECT_EQ(list->topLevelItem(0)->text(2), QStringLiteral("(100,50)"));
    EXPECT_EQ(list->topLevelItem(2)->text(1), QStringLiteral("<无效预案>"));
    // Plans on the map are drawn red in the tree, others not.
    QTreeWidgetItem* lobby = form.planTree()->topLevelItem(0);
    EXPECT_EQ(lobby->child(0)->foreground(0).color(), QColor(Qt::red));
    EXPECT_TRUE(form.windowTitle().contains(QStringLiteral(" - ")));

    // A double-click on a design button runs nothing and says why.
    QTest::mouseDClick(form.buttonOf(0), Qt::LeftButton, {}, QPoint(40, 15));
    EXPECT_TRUE(plans.runs.isEmpty());
    ASSERT_EQ(prompts->requests.size(), 1u);
}

TEST_F(MapFormTest, DroppedPlansAreStoredInPicturePixels) {
    map.maps.clear();
    map.picture = Picture(Picture::Kind::Png, pngOf({3000, 3000}));
    MapForm form(map, plans, true);
    form.resize(900, 600);
    form.show();
    ASSERT_TRUE(decoded(form));
    form.setScale(0.5);
    auto* scroll = form.findChild<QScrollArea*>(QStringLiteral("ScrollBox"));
    ASSERT_TRUE(scroll);
    scroll->horizontalScrollBar()->setValue(100);
    scroll->verticalScrollBar()->setValue(40);
    ASSERT_EQ(scroll->horizontalScrollBar()->value(), 100);
    ASSERT_EQ(scroll->verticalScrollBar()->value(), 40);

    EXPECT_TRUE(form.dropPlan(kP1, {10, 20}));
    EXPECT_FALSE(form.dropPlan(kGroup, {10, 20}));  // groups are refused
    EXPECT_FALSE(form.dropPlan(kGone, {10, 20}));
    EXPECT_TRUE(form.dropPlan(kP1, {30, 20}));     // the same plan twice: two buttons
    ASSERT_EQ(form.workingMap().maps.count(), 2);
    const MapItem& item = form.workingMap().maps[0];
    EXPECT_EQ(QRect(item.x, item.y, item.width, item.height), QRect(220, 120, 75, 25));
    EXPECT_EQ(form.workingMap().maps[1].x, 260);
    ASSERT_TRUE(form.buttonOf(1));
    EXPECT_EQ(form.buttonList()->topLevelItemCount(), 2);

    // Moving and resizing a design button writes its picture position back.
    form.buttonOf(0)->setGeometry(55, 65, 90, 40);
    const MapItem& moved = form.workingMap().maps[0];
    EXPECT_EQ(QRect(moved.x, moved.y, moved.width, moved.height), QRect(110, 130, 90, 40));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return form.buttonList()->topLevelItem(0)->text(2) == QStringLiteral("(110,130)"); }, 5000));
}

TEST_F(MapFormTest, DeletingButtonsAsksAndKeepsTheRestInOrder) {
    MapForm form(map, plans, true);
    QTreeWidget* list = form.buttonList();
    list->topLevelItem(0)->setSelected(true);
    list->topLevelItem(2)->setSelected(true);
    prompts->answers = {PromptButton::No};
    form.deleteSelectedButtons();
    EXPECT_EQ(form.workingMap().maps.count(), 4);
    prompts->answers = {PromptButton::Yes};
    form.deleteSelectedButtons();
    ASSERT_EQ(form.workingMap().maps.count(), 2);
    EXPECT_EQ(form.workingMap().maps[0].project, kP2);
    EXPECT_EQ(form.workingMap().maps[1].project, kScene);
    EXPECT_EQ(list->topLevelItemCount(), 2);
    EXPECT_EQ(list->topLevelItem(1)->text(0), QStringLiteral("2"));
    // The button's own menu entry.
    form.deleteButton(0);
    ASSERT_EQ(form.workingMap().maps.count(), 1);
    EXPECT_EQ(form.buttonOf(0)->text(), QStringLiteral("场景7"));
}

// An added or deleted point changes its own button, list row and plan mark: the other
// buttons and rows stay the objects they were, those after a deleted point move up a place
// (their numbers, names and the point their menu deletes), and a plan stays red while
// another point still shows it.
TEST_F(MapFormTest, AnAddedOrDeletedPointChangesItsOwnButtonRowAndPlanMark) {
    MapForm form(map, plans, true);
    QTreeWidget* list = form.buttonList();
    QTreeWidgetItem* doors = form.planTree()->topLevelItem(0)->child(0);
    QTreeWidgetItem* firstRow = list->topLevelItem(0);
    auto* sceneButton = qobject_cast<DesignButton*>(form.buttonOf(3));
    ASSERT_TRUE(sceneButton);

    ASSERT_TRUE(form.dropPlan(kP1, {10, 10}));  // Doors placed twice now
    ASSERT_EQ(list->topLevelItemCount(), 5);
    EXPECT_EQ(list->topLevelItem(0), firstRow);
    EXPECT_EQ(list->topLevelItem(4)->text(0), QStringLiteral("5"));
    EXPECT_EQ(list->topLevelItem(4)->text(1), QStringLiteral("Doors"));
    EXPECT_EQ(form.buttonOf(3), sceneButton);

    form.deleteButton(0);
    ASSERT_EQ(list->topLevelItemCount(), 4);
    EXPECT_EQ(doors->foreground(0).color(), QColor(Qt::red));  // the new point shows it
    EXPECT_EQ(form.buttonOf(2), sceneButton);
    EXPECT_EQ(sceneButton->itemIndex(), 2);
    EXPECT_EQ(sceneButton->objectName(), QStringLiteral("MapButton2"));
    QStringList rows;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        rows << list->topLevelItem(i)->text(0) + u' ' + list->topLevelItem(i)->text(1);
    EXPECT_EQ(rows, (QStringList{QStringLiteral("1 Admins only"), QStringLiteral("2 <无效预案>"),
                                 QStringLiteral("3 场景7"), QStringLiteral("4 Doors")}));

    form.deleteButton(3);  // the last point of Doors
    EXPECT_NE(doors->foreground(0).color(), QColor(Qt::red));
    form.deleteButton(sceneButton->itemIndex());
    ASSERT_EQ(form.workingMap().maps.count(), 2);
    EXPECT_EQ(form.workingMap().maps[0].project, kP2);
    EXPECT_EQ(form.workingMap().maps[1].project, kGone);
}

// Plans are found by Guid in any group, without regard to case; the first of a doubled Guid.
TEST(PlanNodeIndex, FindsPlansAndGroupsByGuidInTreeOrder) {
    const std::vector<MapPlanNode> tree = FakePlans().planTree();
    const PlanNodeIndex index(tree);
    const struct {
        QString guid;
        const MapPlanNode* expected;
    } cases[] = {
        {kGroup, &tree[0]},
        {kP1, &tree[0].children[0]},  // stored lower-case
        {kP2.toLower(), &tree[0].children[1]},
        {kScene, &tree[1]},
        {kGone, nullptr},
        {QString(), nullptr},
    };
    for (const auto& c : cases)
        EXPECT_EQ(index.find(c.guid), c.expected) << c.guid.toStdString();
    std::vector<MapPlanNode> doubled = tree;
    doubled.push_back({kP1, QStringLiteral("Later"), false, true, {}});
    EXPECT_EQ(PlanNodeIndex(doubled).find(kP1)->caption, QStringLiteral("Doors"));
}

TEST_F(MapFormTest, ChoosingAndClearingThePicture) {
    test::TempDataRoot root;
    root.write(QStringLiteral("plan.png"), pngOf({300, 200}));
    root.write(QStringLiteral("plan.wmf"), QByteArray("\xD7\xCD\xC6\x9A", 4));
    MapForm form(map, plans, true);
    ASSERT_TRUE(decoded(form));
    EXPECT_FALSE(form.choosePicture(root.file(QStringLiteral("plan.wmf"))));
    ASSERT_EQ(prompts->requests.size(), 1u);  // refused with a reason; the picture stays
    EXPECT_EQ(form.fullPicture().size(), QSize(2000, 1000));
    EXPECT_TRUE(form.choosePicture(root.file(QStringLiteral("plan.png"))));
    ASSERT_TRUE(decoded(form));
    EXPECT_EQ(form.fullPicture().size(), QSize(300, 200));
    prompts->answers = {PromptButton::Yes};
    form.clearPicture();
    EXPECT_TRUE(form.fullPicture().isNull());
    EXPECT_EQ(form.shownPictureSize(), QSize(0, 0));
    EXPECT_EQ(form.workingMap().maps.count(), 4);  // the buttons stay
}

// A chosen picture (up to 64 million pixels) is read and decoded once on a worker: the window
// goes on meanwhile with the picture it showed, and a file that turns out unusable is told
// when its reading ends, the shown picture staying.
TEST_F(MapFormTest, AChosenPictureIsReadOffTheWindowAndTheShownOneStaysUntilThen) {
    test::TempDataRoot root;
    root.write(QStringLiteral("plan.png"), pngOf({300, 200}));
    root.write(QStringLiteral("broken.png"), QByteArray("no png here"));
    MapForm form(map, plans, true);
    form.show();
    ASSERT_TRUE(decoded(form));
    const struct {
        const char* file;
        QSize after;
        std::size_t told;
    } cases[] = {
        {"broken.png", {2000, 1000}, 1},
        {"plan.png", {300, 200}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        prompts->requests.clear();
        const QSize before = form.fullPicture().size();
        EXPECT_TRUE(form.choosePicture(root.file(QLatin1String(c.file))));
        EXPECT_TRUE(form.pictureLoading());
        EXPECT_EQ(form.fullPicture().size(), before);
        EXPECT_TRUE(prompts->requests.empty());
        ASSERT_TRUE(decoded(form));
        EXPECT_EQ(form.fullPicture().size(), c.after);
        EXPECT_EQ(prompts->requests.size(), c.told);
    }
    const QByteArray shown = pngOf({300, 200});
    EXPECT_EQ(form.workingMap().picture.data(), shown);
}

TEST_F(MapFormTest, AMetafilePictureIsShownEmpty) {
    map.picture = Picture(Picture::Kind::Metafile, QByteArray("\xD7\xCD\xC6\x9A", 4));
    MapForm form(map, plans, false);
    ASSERT_TRUE(decoded(form));
    EXPECT_TRUE(form.fullPicture().isNull());
    EXPECT_TRUE(form.buttonOf(0));
}

// A map whose picture cannot be shown opens with the reason where the picture would be.
TEST_F(MapFormTest, APictureThatCannotBeShownSaysWhy) {
    QByteArray hugeHeader = pngOf({10, 10});
    qToBigEndian(quint32(20000), hugeHeader.data() + 16);  // IHDR width, with its CRC
    qToBigEndian(quint32(crc32(0, reinterpret_cast<const Bytef*>(hugeHeader.constData() + 12), 17)),
                 hugeHeader.data() + 29);
    const struct {
        const char* what;
        Picture picture;
        const char* reasonHas;
    } cases[] = {
        {"metafile", Picture(Picture::Kind::Metafile, QByteArray("\xD7\xCD\xC6\x9A", 4)), ""},
        {"not a picture", Picture(Picture::Kind::Png, QByteArray("no png here")), ""},
        {"too big", Picture(Picture::Kind::Png, hugeHeader), "20000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        map.picture = c.picture;
        MapForm form(map, plans, false);
        ASSERT_TRUE(decoded(form));
        EXPECT_TRUE(form.fullPicture().isNull());
        auto* label = form.findChild<QLabel*>(QStringLiteral("mapPicture"));
        ASSERT_TRUE(label);
        const QString refusal = decodeMapPicture(c.picture).refusal;
        ASSERT_FALSE(refusal.isEmpty());
        EXPECT_TRUE(label->text().contains(refusal)) << label->text().toStdString();
        EXPECT_TRUE(label->text().contains(QLatin1String(c.reasonHas)));
    }
}

TEST_F(MapFormTest, OpensBeforeThePictureIsDecodedAndShowsItAfter) {
    map.picture = Picture(Picture::Kind::Png, pngOf({3000, 2000}));
    {
        MapForm form(map, plans, false);
        form.resize(800, 600);
        form.show();
        // Open, with its buttons, before the picture is there.
        EXPECT_TRUE(form.pictureLoading());
        EXPECT_TRUE(form.fullPicture().isNull());
        EXPECT_TRUE(form.buttonOf(0));
        ASSERT_TRUE(decoded(form));
        EXPECT_EQ(form.fullPicture().size(), QSize(3000, 2000));
        // Fitted once the picture is there.
        EXPECT_LT(form.scale(), 1.0);
        EXPECT_LE(form.shownPictureSize().width(), 800);
    }
    // Closed before the picture is decoded: nothing runs afterwards.
    auto early = std::make_unique<MapForm>(map, plans, false);
    EXPECT_TRUE(early->pictureLoading());
    early.reset();
    test::pumpUntil([] { return false; }, 300);
}

// Ends the modal dialog once it shows.
void endModal(bool accept) {
    QTimer::singleShot(0, [accept] {
        auto* form = qobject_cast<MapForm*>(QApplication::activeModalWidget());
        ASSERT_TRUE(form);
        form->dropPlan(kScene, {5, 5});
        accept ? form->accept() : form->reject();
    });
}

TEST_F(MapFormTest, OnlyOkCopiesTheWorkingMapBack) {
    endModal(false);
    EXPECT_FALSE(showMapForm(map, plans, true));
    EXPECT_EQ(map.maps.count(), 4);
    endModal(true);
    EXPECT_TRUE(showMapForm(map, plans, true));
    ASSERT_EQ(map.maps.count(), 5);
    EXPECT_EQ(map.maps[4].project, kScene);
    EXPECT_FALSE(map.picture.isEmpty());
}

}  // namespace
