// Windows, dialogs and menus stay inside the available area of a 1366x768 screen: a dialog
// whose content is taller than the screen scrolls with its OK and Cancel below the scroll
// area, fixed sizes give way, a main window that does not fit opens maximised, a menu opened
// near the bottom opens upwards, and a window keeps the size the operator gave it.
#include "foundation/ui/dialog_buttons.h"
#include "foundation/ui/screen_fit.h"
#include "testsupport/event_wait.h"
#include "testsupport/offscreen_screen.h"

#include <gtest/gtest.h>
#include <functional>
#include <memory>
#include <QDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QWindow>

using namespace vx;

namespace {

constexpr QSize kSmallScreen(1366, 768);

TEST(ScreenFit, ClientRectIsCutAndMovedInsideTheAvailableArea) {
    const QRect available(0, 0, 1366, 740);
    const QMargins frame(4, 30, 4, 4);
    struct Case {
        QRect client;
        QRect expected;
    } cases[] = {
        {{100, 100, 400, 300}, {100, 100, 400, 300}},  // fits: untouched
        {{0, 0, 758, 999}, {4, 30, 758, 706}},         // too tall: cut, below the title bar
        {{200, 100, 1100, 820}, {200, 30, 1100, 706}},
        {{300, 0, 1200, 900}, {162, 30, 1200, 706}},   // too far right as well: moved left
        {{-50, 700, 300, 200}, {4, 536, 300, 200}},    // off the top left and bottom
        {{0, 0, 2000, 2000}, {4, 30, 1358, 706}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fitClientRect(c.client, frame, available), c.expected) << c.client.x() << "," << c.client.y();
}

TEST(ScreenFit, PopupOpensUpOrLeftWhereThereIsNoRoom) {
    const QRect available(0, 0, 1366, 768);
    struct Case {
        QSize size;
        QPoint at;
        QPoint expected;
    } cases[] = {
        {{200, 300}, {100, 100}, {100, 100}},
        {{200, 300}, {100, 700}, {100, 400}},    // upwards from the click
        {{200, 300}, {1300, 700}, {1100, 400}},  // and to the left
        {{200, 300}, {100, 200}, {100, 200}},
        {{200, 900}, {100, 700}, {100, 0}},      // taller than the screen: from its top
    };
    for (const Case& c : cases)
        EXPECT_EQ(popupPositionInside(c.size, c.at, available), c.expected) << c.at.x() << "," << c.at.y();
}

// A settings dialog of many rows ending with OK and Cancel, taller than a 768 px screen.
class TallDialog : public QDialog {
public:
    explicit TallDialog(int rows = 40) {
        auto* layout = new QVBoxLayout(this);
        for (int i = 0; i < rows; ++i) {
            auto* edit = new QLineEdit(this);
            edit->setMinimumHeight(24);
            layout->addWidget(edit);
        }
        addOkCancelRow(this, layout, ok, cancel);
    }
    QPushButton* ok = nullptr;
    QPushButton* cancel = nullptr;
};

void expectInside(const QWidget& w, const char* what) {
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_TRUE(available.contains(w.frameGeometry())) << what << ": frame at " << w.frameGeometry().x() << ","
                                                        << w.frameGeometry().y() << " "
                                                        << w.frameGeometry().width() << "x"
                                                        << w.frameGeometry().height();
}

// The button's whole face lies on the screen and is not inside a scroll area.
void expectReachable(const QPushButton* b, const char* what) {
    ASSERT_NE(b, nullptr) << what;
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect face(b->mapToGlobal(QPoint(0, 0)), b->size());
    EXPECT_TRUE(b->isVisible() && available.contains(face)) << what << " " << b->objectName().toStdString();
    for (const QWidget* p = b->parentWidget(); p; p = p->parentWidget())
        EXPECT_EQ(qobject_cast<const QScrollArea*>(p), nullptr) << what << ": the button scrolls away";
}

TEST(ScreenFit, WindowsFitA1366x768Screen) {
    if (!test::onOffscreenScreen(kSmallScreen))
        return;
    installWindowFitting();
    QWidget parent;
    parent.setGeometry(100, 100, 800, 500);
    parent.show();

    {  // Content taller than the screen scrolls; OK and Cancel stay below it.
        TallDialog d;
        d.setParent(&parent, Qt::Dialog);
        d.show();
        expectInside(d, "tall dialog");
        EXPECT_NE(d.findChild<QScrollArea*>(), nullptr);
        expectReachable(d.ok, "tall dialog");
        expectReachable(d.cancel, "tall dialog");
    }
    {  // A size the dialog fixed for itself gives way.
        TallDialog d(3);
        d.setFixedSize(758, 999);
        d.show();
        expectInside(d, "fixed-size dialog");
        expectReachable(d.ok, "fixed-size dialog");
    }
    {  // A tool window sized larger than the screen, and one placed off it.
        QWidget tool(&parent, Qt::Window);
        tool.resize(1200, 900);
        tool.show();
        expectInside(tool, "tool window");
        QWidget far(nullptr, Qt::Window);
        far.setGeometry(1300, 700, 400, 300);
        far.show();
        expectInside(far, "moved window");
    }
    {  // A main window of the screen's own size opens maximised, its frame inside.
        QMainWindow w;
        w.resize(1366, 768);
        showMainWindowOnScreen(&w);
        EXPECT_TRUE(w.windowState() & Qt::WindowMaximized);
        QMainWindow small;
        small.resize(800, 560);
        showMainWindowOnScreen(&small);
        EXPECT_FALSE(small.windowState() & Qt::WindowMaximized);
        expectInside(small, "small main window");
    }
    {  // A menu opened near the bottom, with items its aboutToShow shows, opens upwards.
        QMenu menu(&parent);
        for (int i = 0; i < 12; ++i)
            menu.addAction(QStringLiteral("Item %1").arg(i));
        QAction* late = menu.addAction(QStringLiteral("Shown when about to show"));
        late->setVisible(false);
        QObject::connect(&menu, &QMenu::aboutToShow, [late] { late->setVisible(true); });
        popupMenuOnScreen(&menu, QPoint(600, 740));
        EXPECT_TRUE(menu.isVisible());
        expectInside(menu, "menu");
        menu.hide();
    }
}

TEST(ScreenFit, WindowKeepsTheSizeTheOperatorGaveItWithinTheScreen) {
    if (!test::onOffscreenScreen(kSmallScreen))
        return;
    installWindowFitting();
    {
        TallDialog d(3);
        d.setObjectName(QStringLiteral("RememberedDialog"));
        d.show();
        d.resize(520, 410);  // the operator's drag
        d.hide();
    }
    {
        TallDialog d(3);
        d.setObjectName(QStringLiteral("RememberedDialog"));
        d.show();
        EXPECT_EQ(d.size(), QSize(520, 410));
        d.resize(3000, 2000);
        d.hide();
    }
    TallDialog d(3);
    d.setObjectName(QStringLiteral("RememberedDialog"));
    d.show();
    expectInside(d, "remembered larger than the screen");
    // Another dialog class keeps its own size.
    TallDialog other(3);
    other.show();
    EXPECT_NE(other.size(), QSize(520, 410));
}

// A shown window whose frame ends up past the screen's edge comes back inside: the window
// system placed it elsewhere than it was asked (or framed it only once shown), or its own
// code made it larger (a dialog that fills once its controller was read). A place the
// operator gives it once it has settled stays.
TEST(ScreenFit, ShownWindowIsKeptInsideWhenPlacedOrGrown) {
    if (!test::onOffscreenScreen(kSmallScreen))
        return;
    installWindowFitting();
    QWidget parent;
    parent.setGeometry(0, 0, 1366, 740);
    parent.show();
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    const auto inside = [&](const QWidget& w) { return available.contains(w.frameGeometry()); };
    struct Case {
        const char* what;
        bool dialog;
        QSize size;
        std::function<void(QWidget&)> afterShow;
    };
    const Case cases[] = {
        {"dialog that grows once shown", true, {500, 170},
         [](QWidget& w) {
             auto* grown = new QLabel(QStringLiteral("pages"), &w);
             grown->setMinimumHeight(420);
             static_cast<QVBoxLayout*>(w.layout())->insertWidget(0, grown);
         }},
        {"dialog that grows taller than the screen", true, {500, 170},
         [](QWidget& w) {
             auto* grown = new QLabel(QStringLiteral("pages"), &w);
             grown->setMinimumHeight(900);
             static_cast<QVBoxLayout*>(w.layout())->insertWidget(0, grown);
         }},
        {"tool window the window system places lower", false, {1200, 732},
         [](QWidget& w) { w.windowHandle()->setPosition(w.x(), 40); }},
        {"dialog the window system places lower", true, {1100, 700},
         [](QWidget& w) { w.windowHandle()->setPosition(w.x(), 313); }},
        {"tool window its code resizes", false, {800, 400}, [](QWidget& w) { w.resize(800, 760); }},
    };
    for (const Case& c : cases) {
        std::unique_ptr<QWidget> w;
        if (c.dialog) {
            auto d = std::make_unique<TallDialog>(3);
            d->setParent(&parent, Qt::Dialog);
            w = std::move(d);
        } else {
            w = std::make_unique<QWidget>(&parent, Qt::Window);
        }
        w->setObjectName(QString::fromLatin1(c.what));  // no size remembered from another case
        w->resize(c.size);
        w->show();
        ASSERT_TRUE(inside(*w)) << c.what << ": when shown";
        c.afterShow(*w);
        test::pumpUntil([] { return false; }, 100);  // it grows, or is placed, from the loop
        EXPECT_TRUE(test::pumpUntil([&] { return inside(*w); }, 3000))
            << c.what << ": frame at " << w->frameGeometry().x() << "," << w->frameGeometry().y() << " "
            << w->frameGeometry().width() << "x" << w->frameGeometry().height();
        if (auto* d = dynamic_cast<TallDialog*>(w.get()))
            expectReachable(d->ok, c.what);
    }

    // Settled, the window goes where the operator puts it, past the edge too.
    QWidget tool(&parent, Qt::Window);
    tool.resize(400, 300);
    tool.show();
    test::pumpUntil([] { return false; }, 1700);
    tool.move(1100, 600);
    const QPoint moved = tool.pos();
    test::pumpUntil([] { return false; }, 300);
    EXPECT_EQ(tool.pos(), moved);
}

}  // namespace

namespace {

// A dialog whose content grows a moment after it opened (the combination dialog reads the
// controller) once grew from its corner down to the screen's bottom edge: it keeps the centre
// it opened at, over its parent, and stays inside the screen.
TEST(ScreenFit, ADialogThatGrowsOnceShownKeepsItsCentre) {
    if (!test::onOffscreenScreen(kSmallScreen))
        return;
    installWindowFitting();
    QWidget parent;
    parent.setGeometry(0, 0, 1366, 740);
    parent.show();
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    for (const int grownBy : {120, 300, 500}) {
        SCOPED_TRACE(grownBy);
        TallDialog d(3);
        d.setParent(&parent, Qt::Dialog);
        d.setObjectName(QStringLiteral("growing%1").arg(grownBy));
        d.resize(500, 170);
        d.show();
        test::pumpUntil([] { return false; }, 100);
        const QPoint opened = d.frameGeometry().center();
        auto* grown = new QLabel(QStringLiteral("pages"), &d);
        grown->setMinimumHeight(grownBy);
        static_cast<QVBoxLayout*>(d.layout())->insertWidget(0, grown);
        test::pumpUntil([] { return false; }, 300);
        const QRect frame = d.frameGeometry();
        EXPECT_TRUE(available.contains(frame));
        EXPECT_LE(std::abs(frame.center().y() - opened.y()), 2)
            << "opened centred at " << opened.y() << ", now at " << frame.center().y();
        EXPECT_LE(std::abs(frame.center().x() - opened.x()), 2);
        EXPECT_LT(frame.bottom(), available.bottom() - 10);
    }
}

}  // namespace
