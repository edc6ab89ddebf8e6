// The browser with the console's own map page: loading through the scheme, the page's event
// elements reaching the four callbacks, the page's values, PointToPixel, and what the page
// can and cannot reach.
#include "maps/web/web_map_view.h"

#include "maps/web/map_bridge.h"
#include "maps/web/map_page.h"
#include "maps/web/map_scheme.h"
#include "maps/web/stub_map_page.h"
#include "maps/web/web_map_texts.h"
#include "testsupport/event_wait.h"
#include "testsupport/temp_data_root.h"

#include <gtest/gtest.h>
#include <QAccessible>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>
#include <QKeyEvent>
#include <QMetaMethod>
#include <QMouseEvent>
#include <QWebEnginePage>
#include <QLabel>
#include <QWebEngineScript>
#include <QWebEngineView>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

using namespace vx;
using namespace vx::maps;

namespace {

// Generous: the browser process starts slowly under the sanitizers.
constexpr int kPageWaitMs = 90000;

struct LoadedStubMap {
    test::TempDataRoot root;
    QWidget window;
    WebMapView* view = nullptr;
    std::optional<QStringList> hooked;
    QStringList clicked;
    int drags = 0;
    QStringList errors;

    explicit LoadedStubMap(const QList<MapMarker>& markers) {
        root.write(QStringLiteral("WebGIS/images/marker.png"), stubMarkerPicture());
        window.resize(600, 400);
        view = new WebMapView(&window);
        view->widget()->setGeometry(0, 0, 600, 400);
        QObject::connect(view, &MapPageHost::loadFinished,
                         [this](bool ok, const QStringList& ids) { hooked = ok ? ids : QStringList{}; });
        QObject::connect(view, &MapPageHost::markerClicked, [this](const QString& n) { clicked << n; });
        QObject::connect(view, &MapPageHost::dragStarted, [this] { ++drags; });
        QObject::connect(view, &MapPageHost::dragEnded, [this] { ++drags; });
        QObject::connect(view, &MapPageHost::pageError, [this](const QString& e) { errors << e; });
        window.show();
        MapPageParams p;
        p.centre = {QStringLiteral("116.4"), QStringLiteral("39.9")};
        p.imagesPath = mapImagesPath(root.path());
        p.markerScript = markerScript(markers);
        view->loadPage(prepareMapPage(stubMapPageTemplate(), p));
    }

    QVariant run(const QString& script, quint32 world = QWebEngineScript::MainWorld) {
        std::optional<QVariant> result;
        view->page()->runJavaScript(script, world, [&](const QVariant& v) { result = v; });
        test::pumpUntil([&] { return result.has_value(); }, kPageWaitMs);
        return result.value_or(QVariant());
    }
};

}  // namespace

TEST(WebMapView, StubPageMeetsTheContractThroughTheBridge) {
    const QString odd = QStringLiteral("南门 \"1\" </script>\\");
    LoadedStubMap map({{QStringLiteral("116.41"), QStringLiteral("39.9"), QStringLiteral("东门")},
                       {QStringLiteral("116.39"), QStringLiteral("39.91"), odd}});
    ASSERT_TRUE(test::pumpUntil([&] { return map.hooked.has_value(); }, kPageWaitMs));
    EXPECT_EQ(*map.hooked, mapEventElementIds());

    // Both markers are on the page, under their exact names.
    EXPECT_EQ(map.run(QStringLiteral("Array.from(document.querySelectorAll('.mk span')).map(s=>s.textContent)"))
                  .toStringList(),
              (QStringList{odd, QStringLiteral("东门")}));

    // A marker click reaches the console with the name, through the page's event element.
    map.run(QStringLiteral("document.querySelectorAll('.mk')[0].click()"));
    ASSERT_TRUE(test::pumpUntil([&] { return !map.clicked.isEmpty(); }, kPageWaitMs));
    EXPECT_EQ(map.clicked, QStringList{odd});

    // Dragging the map: start and end.
    map.run(QStringLiteral("document.getElementById('ondragstart').click();"
                           "document.getElementById('ondragend').click();"));
    EXPECT_TRUE(test::pumpUntil([&] { return map.drags == 2; }, kPageWaitMs));

    // Hidden values, read in one call; elements the page lacks are absent.
    map.run(QStringLiteral("document.getElementById('jingdu').innerText='116.5';"));
    std::optional<QHash<QString, QString>> values;
    map.view->readElements({QStringLiteral("jingdu"), QStringLiteral("clickedmarkName"),
                            QStringLiteral("nosuch")},
                           [&](const QHash<QString, QString>& v) { values = v; });
    ASSERT_TRUE(test::pumpUntil([&] { return values.has_value(); }, kPageWaitMs));
    EXPECT_EQ(values->value(QStringLiteral("jingdu")), QStringLiteral("116.5"));
    EXPECT_EQ(values->value(QStringLiteral("clickedmarkName")), odd);
    EXPECT_FALSE(values->contains(QStringLiteral("nosuch")));

    // PointToPixel: the centre is the middle of the view.
    std::optional<std::pair<QString, QString>> pixel;
    map.view->pointToPixel(116.4, 39.9, [&](const QString& t, const QString& e) { pixel = {t, e}; });
    ASSERT_TRUE(test::pumpUntil([&] { return pixel.has_value(); }, kPageWaitMs));
    EXPECT_EQ(parsePixelText(pixel->first), QPoint(300, 200)) << pixel->first.toStdString();
    EXPECT_TRUE(pixel->second.isEmpty());

    // The marker picture came from WebGIS/images through the scheme.
    EXPECT_TRUE(test::pumpUntil(
        [&] { return map.run(QStringLiteral("document.querySelectorAll('.mk img').length")).toInt() == 2; },
        kPageWaitMs));
    EXPECT_TRUE(map.errors.isEmpty()) << map.errors.join(u'\n').toStdString();
}

TEST(WebMapView, PageReachesOnlyTheFourCallbacks) {
    LoadedStubMap map({});
    ASSERT_TRUE(test::pumpUntil([&] { return map.hooked.has_value(); }, kPageWaitMs));
    // The page's own scripts see neither the channel nor the bridge.
    EXPECT_EQ(map.run(QStringLiteral("typeof qt + ',' + typeof window.__vxMapBridge")).toString(),
              QStringLiteral("undefined,undefined"));
    // In the console's world the bridge offers the four callbacks and QObject's own members.
    const QStringList offered =
        map.run(QStringLiteral("Object.keys(window.__vxMapBridge).filter(k=>typeof window.__vxMapBridge[k]==='function')"),
                QWebEngineScript::ApplicationWorld)
            .toStringList();
    for (const char* m : {"markerClicked", "dragStart", "dragging", "dragEnd"})
        EXPECT_TRUE(offered.contains(QLatin1String(m))) << m;
    const QMetaObject& meta = MapBridge::staticMetaObject;
    QStringList own;
    for (int i = meta.methodOffset(); i < meta.methodCount(); ++i)
        own << QString::fromLatin1(meta.method(i).name());
    EXPECT_EQ(own, (QStringList{QStringLiteral("markerClicked"), QStringLiteral("dragStart"),
                                QStringLiteral("dragging"), QStringLiteral("dragEnd")}));
    EXPECT_EQ(meta.propertyCount(), meta.propertyOffset());

    // A missing page function answers as a failed call does.
    std::optional<QString> error;
    map.run(QStringLiteral("PointToPixel = undefined;"));
    map.view->pointToPixel(1, 2, [&](const QString&, const QString& e) { error = e; });
    ASSERT_TRUE(test::pumpUntil([&] { return error.has_value(); }, kPageWaitMs));
    EXPECT_EQ(*error, noSuchMethodText());
}

// The view shows its busy line at once and makes the browser only afterwards, from the event
// loop: a page given meanwhile loads once the browser is made, whether the view was shown
// (after its busy line was drawn) or never shown.
TEST(WebMapView, ShowsABusyLineAtOnceAndLoadsAPageGivenBeforeTheBrowserIsMade) {
    for (const bool shown : {true, false}) {
        SCOPED_TRACE(shown ? "shown" : "hidden");
        test::TempDataRoot root;
        QWidget window;
        window.resize(600, 400);
        auto* view = new WebMapView(&window);
        view->widget()->setGeometry(0, 0, 600, 400);
        std::optional<QStringList> hooked;
        QObject::connect(view, &MapPageHost::loadFinished,
                         [&](bool ok, const QStringList& ids) { hooked = ok ? ids : QStringList{}; });
        if (shown)
            window.show();
        EXPECT_EQ(view->page(), nullptr);
        EXPECT_FALSE(view->browserReady());
        const auto* busy = view->widget()->findChild<QLabel*>(QStringLiteral("lblMapStarting"));
        ASSERT_NE(busy, nullptr);
        EXPECT_EQ(busy->text(), webText("SWebMapStarting"));
        EXPECT_EQ(busy->isVisible(), shown);

        MapPageParams p;
        p.centre = {QStringLiteral("116.4"), QStringLiteral("39.9")};
        p.imagesPath = mapImagesPath(root.path());
        view->loadPage(prepareMapPage(stubMapPageTemplate(), p));
        EXPECT_EQ(view->page(), nullptr);  // not in the turn that gave the page
        ASSERT_TRUE(test::pumpUntil([&] { return hooked.has_value(); }, kPageWaitMs));
        EXPECT_EQ(*hooked, mapEventElementIds());
        EXPECT_TRUE(view->browserReady());
        EXPECT_TRUE(mapEngineStarted());
        EXPECT_EQ(view->widget()->findChild<QLabel*>(QStringLiteral("lblMapStarting")), nullptr);
        if (shown) {
            EXPECT_TRUE(view->widget()->findChild<QWebEngineView*>()->isVisible());
        }
    }
}

// Warming the engine up tells when it is done, also when it had started already.
TEST(WebMapView, EngineWarmUpTellsWhenDone) {
    for (int i = 0; i < 2; ++i) {
        bool done = false;
        warmUpMapEngine([&] { done = true; });
        EXPECT_FALSE(done);  // from the event loop
        ASSERT_TRUE(test::pumpUntil([&] { return done; }, kPageWaitMs));
        EXPECT_TRUE(mapEngineStarted());
    }
}

TEST(MapScheme, ServesOnlyPicturesOfTheImagesFolder) {
    test::TempDataRoot root;
    root.write(QStringLiteral("WebGIS/images/marker.png"), "png");
    root.write(QStringLiteral("WebGIS/images/notes.txt"), "text");
    root.write(QStringLiteral("Config/Setting.ini"), "[x]");
    const QString folder = mapImagesPath(root.path());
    // A picture name that is a link: inside the root it is served, leading out it is not.
    QTemporaryDir elsewhere;
    QFile outside(elsewhere.filePath(QStringLiteral("secret.png")));
    ASSERT_TRUE(outside.open(QIODevice::WriteOnly));
    outside.write("outside");
    outside.close();
    ASSERT_TRUE(QFile::link(outside.fileName(), folder + QStringLiteral("/out.png")));
    ASSERT_TRUE(QFile::link(folder + QStringLiteral("/marker.png"), folder + QStringLiteral("/in.png")));
    MapSchemeHandler handler(folder);
    EXPECT_FALSE(handler.imageFileOf(folder + QStringLiteral("/marker.png")).isEmpty());
    EXPECT_FALSE(handler.imageFileOf(folder + QStringLiteral("/in.png")).isEmpty());
    for (const QString& path : QStringList{
             folder + QStringLiteral("/notes.txt"), folder + QStringLiteral("/../../Config/Setting.ini"),
          folder + QStringLiteral("/missing.png"), folder + QStringLiteral("/sub/marker.png"),
          QStringLiteral("/etc/passwd"), folder, folder + QStringLiteral("/out.png")})
        EXPECT_TRUE(handler.imageFileOf(path).isEmpty()) << path.toStdString();
}

// Without the sandbox the browser starts without a zygote; with it, the flags stay (Chromium
// refuses to start a sandboxed browser without one), and the operator's flags are kept.
TEST(MapScheme, BrowserDropsTheZygoteOnlyWithoutTheSandbox) {
    struct Case {
        QByteArray flags;
        bool sandboxOff;
        QByteArray expected;
    };
    const Case cases[] = {
        {"", true, "--no-zygote"},
        {"", false, ""},
        {"--disable-gpu", true, "--disable-gpu --no-zygote"},
        {"--disable-gpu", false, "--disable-gpu"},
        {"--no-sandbox --disable-gpu", false, "--no-sandbox --disable-gpu --no-zygote"},
        {"--no-sandbox-extra", false, "--no-sandbox-extra"},
        {" --no-zygote ", true, " --no-zygote "},
    };
    for (const Case& c : cases)
        EXPECT_EQ(browserFlagsWithoutZygote(c.flags, c.sandboxOff), c.expected)
            << c.flags.toStdString() << " sandboxOff=" << c.sandboxOff;
}

// A browser made ahead serves the next view, under the data root in use then, and passes the
// page's events to that view; a closed view's browser waits for the next view in its turn.
TEST(WebMapView, ABrowserMadeAheadServesTheNextViewAndComesBackWhenItCloses) {
    {
        test::TempDataRoot earlier;  // the browser is made under another data root
        bool done = false;
        warmUpMapEngine([&] { done = true; });
        ASSERT_TRUE(test::pumpUntil([&] { return done; }, kPageWaitMs));
        EXPECT_TRUE(mapBrowserWaiting());
    }
    const QWebEnginePage* madeAhead = nullptr;
    for (const bool kept : {false, true}) {
        SCOPED_TRACE(kept ? "kept from the closed view" : "made ahead");
        auto map = std::make_unique<LoadedStubMap>(
            QList<MapMarker>{{QStringLiteral("116.41"), QStringLiteral("39.9"), QStringLiteral("东门")}});
        ASSERT_TRUE(test::pumpUntil([&] { return map->hooked.has_value(); }, kPageWaitMs));
        EXPECT_EQ(*map->hooked, mapEventElementIds());
        EXPECT_TRUE(map->view->tookBrowserMadeAhead());
        EXPECT_FALSE(mapBrowserWaiting());
        if (kept) {
            EXPECT_EQ(map->view->page(), madeAhead);
        }
        madeAhead = map->view->page();

        // The marker picture came from this data root's images.
        EXPECT_TRUE(test::pumpUntil(
            [&] { return map->run(QStringLiteral("document.querySelectorAll('.mk img').length")).toInt() == 1; },
            kPageWaitMs));
        map->run(QStringLiteral("document.querySelectorAll('.mk')[0].click()"));
        ASSERT_TRUE(test::pumpUntil([&] { return !map->clicked.isEmpty(); }, kPageWaitMs));
        EXPECT_EQ(map->clicked, QStringList{QStringLiteral("东门")});
        EXPECT_TRUE(map->errors.isEmpty()) << map->errors.join(u'\n').toStdString();

        map.reset();
        EXPECT_TRUE(mapBrowserWaiting());
        // Nothing of the page runs while it waits.
        EXPECT_EQ(madeAhead->lifecycleState(), QWebEnginePage::LifecycleState::Frozen);
    }

    // While a view shows the browser, another view makes its own.
    LoadedStubMap first({});
    LoadedStubMap second({});
    ASSERT_TRUE(test::pumpUntil([&] { return first.hooked && second.hooked; }, kPageWaitMs));
    EXPECT_NE(first.view->tookBrowserMadeAhead(), second.view->tookBrowserMadeAhead());
    EXPECT_EQ(*second.hooked, mapEventElementIds());
    EXPECT_TRUE(first.errors.isEmpty()) << first.errors.join(u'\n').toStdString();
    EXPECT_TRUE(second.errors.isEmpty()) << second.errors.join(u'\n').toStdString();
}

// What a screen reader does through the accessibility bridge, at any time: from the window
// down through every child and back up through every parent, reading each one's role and
// name. Bounded in nodes and depth; the number of nodes met.
// The browser's own accessible objects come from a library built without type information,
// which the undefined-behaviour checker's type check cannot read: it is left out here.
__attribute__((no_sanitize("vptr"))) int walkAccessibleTree(QAccessibleInterface* top) {
    std::vector<std::pair<QAccessibleInterface*, int>> pending{{top, 0}};
    int met = 0;
    while (!pending.empty() && met < 5000) {
        auto [node, depth] = pending.back();
        pending.pop_back();
        if (!node || !node->isValid())
            continue;
        ++met;
        (void)node->role();
        (void)node->text(QAccessible::Name);
        for (QAccessibleInterface* up = node->parent(); up && depth < 64; up = up->parent()) {
            (void)up->role();
            if (up == top)
                break;
        }
        const int children = node->childCount();
        for (int i = 0; i < children && depth < 64; ++i)
            pending.push_back({node->child(i), depth + 1});
    }
    return met;
}

// A map window that closes leaves its page for the next one; the page's accessible contents
// name the page's browser view as their parent. The view goes with the page, so a screen
// reader that walks the next window's map (or asks for a part of the page it knew) meets live
// widgets only, window after window.
TEST(WebMapView, AScreenReaderMeetsLiveWidgetsInAMapShownAgain) {
    QAccessible::setActive(true);
    QPointer<QWebEngineView> firstView;
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        auto map = std::make_unique<LoadedStubMap>(
            QList<MapMarker>{{QStringLiteral("116.41"), QStringLiteral("39.9"), QStringLiteral("东门")}});
        ASSERT_TRUE(test::pumpUntil([&] { return map->hooked.has_value(); }, kPageWaitMs));
        auto* view = map->view->widget()->findChild<QWebEngineView*>();
        ASSERT_NE(view, nullptr);
        if (round == 0)
            firstView = view;
        else if (map->view->tookBrowserMadeAhead()) {
            EXPECT_EQ(view, firstView.data());  // the page's own view, shown again
        }
        QAccessibleInterface* top = QAccessible::queryAccessibleInterface(&map->window);
        ASSERT_NE(top, nullptr);
        EXPECT_GT(walkAccessibleTree(top), 2);
        // The page's contents come and go while the bridge asks.
        test::pumpUntil([] { return false; }, 300);
        EXPECT_GT(walkAccessibleTree(top), 2);
        map.reset();
        test::pumpUntil([] { return false; }, 100);
    }
    QAccessible::setActive(false);
}

// The browser made ahead waits while the operator uses the keyboard or the mouse.
TEST(WebMapView, ABrowserIsMadeAheadOnlyWhileTheOperatorLeavesTheConsoleAlone) {
    // One waiting from earlier is taken by a view that stays.
    QWidget holder;
    auto* taker = new WebMapView(&holder);
    if (mapBrowserWaiting()) {
        taker->loadPage(QByteArray());
        ASSERT_TRUE(test::pumpUntil([] { return !mapBrowserWaiting(); }, kPageWaitMs));
    }
    QWidget console;
    console.show();
    struct Input {
        const char* name;
        std::function<void()> send;
    };
    const Input inputs[] = {
        {"key",
         [&] {
             QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
             QCoreApplication::sendEvent(&console, &key);
         }},
        {"mouse",
         [&] {
             QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton,
                               Qt::LeftButton, Qt::NoModifier);
             QCoreApplication::sendEvent(&console, &press);
         }},
    };
    std::vector<std::unique_ptr<WebMapView>> takers;
    for (const Input& input : inputs) {
        SCOPED_TRACE(input.name);
        bool done = false;
        warmUpMapEngine([&] { done = true; });
        input.send();
        test::pumpUntil([] { return false; }, 1000);
        EXPECT_FALSE(done);
        EXPECT_FALSE(mapBrowserWaiting());
        ASSERT_TRUE(test::pumpUntil([&] { return done; }, kPageWaitMs));
        EXPECT_TRUE(mapBrowserWaiting());
        // Taken, so that the next input meets none waiting.
        takers.push_back(std::make_unique<WebMapView>(nullptr));
        takers.back()->loadPage(QByteArray());
        ASSERT_TRUE(test::pumpUntil([] { return !mapBrowserWaiting(); }, kPageWaitMs));
    }
}
