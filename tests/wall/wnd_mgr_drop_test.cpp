// Sources dragged onto a canvas: which drops are accepted and what the drop reports.

#include "foundation/ini/ini_file.h"
#include "wall/drop_source.h"
#include "wall_test_support.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <memory>

namespace vx {
namespace {

// Feeds drag events straight to the canvas and checks which it accepts and what a drop passes on.
// The mime data names a source, the scripted owner describes it, and the canvas combines that
// answer with the place under the pointer. enter() has to come before a move or drop, so
// dragOver() and drop() call it themselves, and leave() ends the drag before its canvas goes away.
// The owner's query counter and the log's drops show how often the canvas asked and what it
// reported.
struct DropFixture : test::CanvasFixture, ::testing::Test {
    DropFixture() : log(canvas), mime(newWallSourceMimeData(QStringLiteral("tvController"))) {
        owner.dropAnswer.srcType = DropSourceType::stController;
        owner.dropAnswer.type = SignalType::DVI;
        owner.dropAnswer.channel = 3;
        owner.dropAnswer.caption = QStringLiteral("DVI-3");
        canvas.show();
    }
    // Runs while the canvas in the base still exists, also when an ASSERT ended the test halfway.
    ~DropFixture() override { leave(canvas); }
    // Ends the drag on a canvas, so that Qt forgets it as the drag's target.
    static void leave(QWidget& w) {
        QDragLeaveEvent e;
        QCoreApplication::sendEvent(&w, &e);
    }
    // A drag enters the canvas (Qt passes moves and drops only after an entry).
    static bool enter(QWidget& w, QPoint p, const QMimeData* data,
                      Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QDragEnterEvent e(p, Qt::CopyAction, data, Qt::LeftButton, mods);
        QCoreApplication::sendEvent(&w, &e);
        return e.isAccepted();
    }
    bool dragOver(QPoint p, Qt::KeyboardModifiers mods = Qt::NoModifier,
                  const QMimeData* data = nullptr) {
        // Without data of its own a call uses the fixture's wall source; the result is the move's
        // answer, not the entry's.
        data = data ? data : mime.get();
        enter(canvas, p, data, mods);
        QDragMoveEvent e(p, Qt::CopyAction, data, Qt::LeftButton, mods);
        QCoreApplication::sendEvent(&canvas, &e);
        return e.isAccepted();
    }
    void drop(QPoint p, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        enter(canvas, p, mime.get(), mods);
        QDropEvent e(QPointF(p), Qt::CopyAction, mime.get(), Qt::LeftButton, mods);
        QCoreApplication::sendEvent(&canvas, &e);
    }
    void addRightMonitor() {
        IniFile ini;
        ini.writeBool(QStringLiteral("SmallScr.R."), QStringLiteral("Active"), true);
        ini.writeInteger(QStringLiteral("SmallScr.R."), QStringLiteral("RowCount"), 1);
        ini.writeInteger(QStringLiteral("SmallScr.R."), QStringLiteral("ColCount"), 1);
        canvas.loadSmallScrs(ini);
        canvas.setSmallScrVisible(true);
    }
    test::SignalLog log;
    // Owns the data; the events merely borrow the pointer, so it must outlive each of them.
    std::unique_ptr<QMimeData> mime;
};

TEST_F(DropFixture, AcceptedOnScreensWithOrWithoutWindows) {
    addWindow(Rect(100, 100, 500, 400));
    EXPECT_TRUE(dragOver(at(300, 300)));
    EXPECT_TRUE(dragOver(at(1200, 900)));
    EXPECT_FALSE(dragOver(QPoint(3, 3)));
}

// Qt sends moves and the drop only after an accepted entry: a drag that comes in over the
// margin around a wall smaller than its canvas must still be able to drop on a screen.
TEST_F(DropFixture, EntryOverTheMarginAroundTheWallIsAcceptedAtEverySize) {
    for (const QSize size : {QSize(640, 480), QSize(1280, 900), QSize(1920, 1080)}) {
        SCOPED_TRACE(size.width());
        canvas.resize(size);
        canvas.setDispRate(0.25);  // the wall stays smaller than the canvas
        canvas.centerView();
        const QPoint margin(2, size.height() / 2);
        // Guards the setup: the point has to lie off the screens, or the next check would prove
        // nothing.
        ASSERT_FALSE(canvas.hitTest(margin.x(), margin.y(), false, {}).inCell);
        EXPECT_TRUE(enter(canvas, margin, mime.get()));
        QDragMoveEvent outside(margin, Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&canvas, &outside);
        EXPECT_FALSE(outside.isAccepted());
        const QPoint screen = at(300, 300);
        QDragMoveEvent over(screen, Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&canvas, &over);
        EXPECT_TRUE(over.isAccepted());
        // The log grows over the three sizes, so the count is compared with its value before this
        // drop.
        const size_t before = log.drops.size();
        QDropEvent e(QPointF(screen), Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&canvas, &e);
        EXPECT_EQ(log.drops.size(), before + 1);
        leave(canvas);
    }
}

TEST_F(DropFixture, EntryIsRefusedForSourcesTheCanvasNeverTakes) {
    owner.dropAnswer.srcType = DropSourceType::stNone;
    EXPECT_FALSE(enter(canvas, at(300, 300), mime.get()));
    owner.dropAnswer.srcType = DropSourceType::stController;
    canvas.setSmallScrDesignMode(true);
    EXPECT_FALSE(enter(canvas, at(300, 300), mime.get()));
}

TEST_F(DropFixture, GapsAreRefused) {
    WallSetup s;
    s.combSpcW = 40;
    canvas.setupWall(s);
    // The 40 units after the first screen's edge at 800 are the gap; 900 is already on the second
    // screen.
    EXPECT_FALSE(dragOver(at(820, 300)));
    EXPECT_TRUE(dragOver(at(900, 300)));
}

TEST_F(DropFixture, SmallScreensTakeOnlyMatrixInputs) {
    addRightMonitor();
    const Rect r = canvas.findSmallScr(1, 0, 0)->scrRect;
    const QPoint p(r.left + 5, r.top + 5);
    EXPECT_FALSE(dragOver(p));
    // Same point, different source kind: the refusal above came from the kind and not the place.
    owner.dropAnswer.srcType = DropSourceType::stMatrix;
    EXPECT_TRUE(dragOver(p));
    EXPECT_EQ(canvas.hoverInfo().hitType, WndHitType::htSmallScr);
}

TEST_F(DropFixture, NothingIsAcceptedWithoutAnAnswer) {
    owner.dropAnswer.srcType = DropSourceType::stNone;
    EXPECT_FALSE(dragOver(at(300, 300)));
    owner.dropAnswer.srcType = DropSourceType::stVNC;
    QMimeData foreign;
    // Plain text with the right name is not enough; the data has to carry the wall's own type.
    foreign.setText(QStringLiteral("tvController"));
    EXPECT_FALSE(dragOver(at(300, 300), Qt::NoModifier, &foreign));
    canvas.setSmallScrDesignMode(true);
    EXPECT_FALSE(dragOver(at(300, 300)));
    // Switched off again so that the last check sees nothing but the absent owner.
    canvas.setSmallScrDesignMode(false);
    canvas.setOwner(nullptr);
    EXPECT_FALSE(dragOver(at(300, 300)));
}

TEST_F(DropFixture, DropReportsTheSourceAndWhatLiesUnderIt) {
    WndObj* w = addWindow(Rect(100, 100, 900, 700));
    w->mode = WndMode::wmSub4;
    // The window spans 100 to 900 by 100 to 700, so its middle is (500, 400) and (700, 550) falls
    // into pane 4, lower right.
    ASSERT_TRUE(dragOver(at(700, 550)));
    drop(at(700, 550));
    ASSERT_EQ(log.drops.size(), 1u);
    // These references point into log.drops and must not be read after a further drop, which may
    // move the vector's storage.
    const auto& [source, hit] = log.drops[0];
    EXPECT_EQ(source.srcType, DropSourceType::stController);
    EXPECT_EQ(source.channel, 3);
    EXPECT_EQ(source.caption, QStringLiteral("DVI-3"));
    EXPECT_EQ(hit.wnd, w);
    EXPECT_EQ(hit.hitType, WndHitType::htClient);
    EXPECT_EQ(hit.subWnd, 4);
    EXPECT_TRUE(hit.inCell);

    // Ctrl looks through the window to the screen under it.
    drop(at(1000, 650), Qt::ControlModifier);
    drop(at(700, 550), Qt::ControlModifier);
    ASSERT_EQ(log.drops.size(), 3u);
    EXPECT_EQ(log.drops[1].second.hitType, WndHitType::htScreen);
    // Wall point (1000, 650) is right of 800 and below 600, the borders between the screens, hence
    // row 1, column 1.
    EXPECT_EQ(log.drops[1].second.row, 1);
    EXPECT_EQ(log.drops[1].second.col, 1);
    EXPECT_EQ(log.drops[2].second.wnd, nullptr);
    EXPECT_EQ(log.drops[2].second.col, 0);
}

TEST_F(DropFixture, DropWithoutAListenerAsksNothingFurther) {
    test::CanvasFixture quiet;  // no signal connected to the drop
    quiet.owner.dropAnswer = owner.dropAnswer;
    quiet.canvas.show();
    const QPoint p = quiet.at(300, 300);
    ASSERT_TRUE(enter(quiet.canvas, p, mime.get()));
    // Cleared after the entry, which asks the owner itself, so that the drop is counted alone.
    quiet.owner.dropQueries = 0;
    QDropEvent e(QPointF(p), Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&quiet.canvas, &e);
    // With nobody connected to wndDragDrop the canvas stops before it consults the owner.
    EXPECT_EQ(quiet.owner.dropQueries, 0);
    leave(quiet.canvas);
    // With a listener the drop asks twice: the drag-over test and the description.
    drop(at(300, 300));
    EXPECT_EQ(owner.dropQueries, 1 + 2);  // the entry asked once
}

TEST(DropSourceTest, DragDataNamesTheSourceInThisProcessOnly) {
    std::unique_ptr<QMimeData> data(newWallSourceMimeData(QStringLiteral("源 1")));
    EXPECT_EQ(wallSourceName(data.get()), QStringLiteral("源 1"));
    QMimeData other;
    // The right type with bytes written by hand is refused too, so the name is not simply read
    // from the payload.
    other.setData(QString::fromLatin1(kWallSourceMimeType), QByteArray("1:name"));
    EXPECT_FALSE(wallSourceName(&other).has_value());
    EXPECT_FALSE(wallSourceName(nullptr).has_value());
}

}  // namespace
}  // namespace vx
