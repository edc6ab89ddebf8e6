// The thumbnail view and the input preview behind it: placeholders, the split count a tile
// is asked with, the frame-rate gate, the preview card retry, the tab that builds the view,
// the start of the streams and live tiles from a mosaic stream file.

#include "main/sources/input_preview.h"
#include "foundation/lang/lang_mgr.h"
#include "foundation/lang/resource_texts.h"
#include "main/channels/channel_list.h"
#include "main/channels/signal_sets.h"
#include "main/services/codec_services.h"
#include "main/services/main_services.h"
#include "main/services/preview_service.h"
#include "main/sources/channel_tree_view.h"
#include "main/sources/controller_input_panel.h"
#include "main/sources/custom_source_panel.h"
#include "main/sources/input_src_tree.h"
#include "main/sources/source_tree_widget.h"
#include "main/sources/thumbnail_view.h"
#include "preview_server/mosaic_stream.h"

#include "main/channels/channel_fixtures.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QToolButton>

using namespace vx;
using vx::test::addEntry;
using ST = SignalType;

namespace {

// Runs the event loop in short slices, because timers and queued signals would not be delivered
// during a plain sleep. The condition is asked once more at the end, so a result that arrives in
// the last slice still counts.
bool waitUntil(const std::function<bool()>& done, int ms) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return done();
}

// A timer's tick, at once.
void fire(QTimer& timer) {
    // QTimer's timeout is a private signal, so it is called by name. Direct slots run before this
    // returns; the timer need not be running, and emitting the signal does not stop it.
    QMetaObject::invokeMethod(&timer, "timeout", Qt::DirectConnection);
}

// Records the calls it gets and hands out prepared tiles. It opens no stream: a test plays the
// service's part by filling tiles and calling the listener itself.
class FakePreview final : public PreviewService {
public:
    bool available() const override { return true; }
    void setQuality(const QString& word) override { quality_ = word; }
    QString quality() const override { return quality_; }
    // Reports success even for an empty host, so what follows an invalid address comes from the
    // preview's own check and not from a refused start.
    bool start(int mode, const QByteArray& host, const QStringList& addresses) override {
        starts.push_back({mode, QString::fromLocal8Bit(host), addresses});
        return true;
    }
    void setActive(bool active) override { activeCalls << active; }
    void createPreviewWindow() override {}
    void freePreviewWindow() override {}
    void setListener(Listener l) override { listener = std::move(l); }
    // Logs the request as input.sub/split, for instance 2.0/0. The tile is chosen by the input
    // number alone, and an input without one gets a null image.
    QImage findTile(int input, int sub, int split) override {
        asked << QStringLiteral("%1.%2/%3").arg(input).arg(sub).arg(split);
        return tiles.value(input);
    }

    struct Start {
        int mode;
        QString host;
        QStringList addresses;
    };
    std::vector<Start> starts;
    QList<bool> activeCalls;
    // The tests call this with 3 for new tiles, 1 for a stream that is connected again and 2 for
    // one that is lost.
    Listener listener;
    QMap<int, QImage> tiles;
    QStringList asked;

private:
    QString quality_ = QStringLiteral("low");
};

TEST(Thumbnails, PlaceholderColourBySignalType) {
    const std::pair<ST, QRgb> grey{ST::DECODER, qRgb(128, 128, 128)};
    EXPECT_EQ(placeholderColour(grey.first).rgb(), grey.second);
    // Each coloured type has a hue of its own; the eight-input cards share one.
    EXPECT_NE(placeholderColour(ST::VGA), placeholderColour(ST::DVI));
    EXPECT_NE(placeholderColour(ST::HDMI), placeholderColour(ST::SDI));
    EXPECT_EQ(placeholderColour(ST::sVideo4), placeholderColour(ST::VIDEO8));
    EXPECT_NE(placeholderColour(ST::VGA), QColor(128, 128, 128));
    const QImage img = drawChannelPlaceholder(QStringLiteral("VGA 1"), ST::VGA, QSize(100, 80));
    EXPECT_EQ(img.size(), QSize(100, 80));
    // The point lies ten pixels in from the lower right corner, where the plain background is
    // expected and not the caption.
    EXPECT_EQ(img.pixelColor(90, 70), placeholderColour(ST::VGA));
}

TEST(Thumbnails, SplitCountATileIsAskedWith) {
    ChannelList list;
    ChannelData& cvbs = addEntry(list, {1, 0, ST::CVBS16, 1});
    ChannelData& dec = addEntry(list, {2, 0, ST::DECODER2, 1});
    ChannelData& decPart = addEntry(list, {2, 3, ST::DECODER2, 1});
    ChannelData& hdmi = addEntry(list, {3, 0, ST::HDMI, 1});
    ChannelData& mapped = addEntry(list, {4, 0, ST::HDMI, 1});
    dec.setDecoderMode(wndModeFromInt(3));  // nine panes
    // A link to a streaming server makes the decoder mode count for an HDMI input too: mode 1
    // means four panes. The HDMI input without a link is asked with 0.
    mapped.inMapDev = 2;
    mapped.inMapStrmMediaServer = 0;
    mapped.setDecoderMode(wndModeFromInt(1));
    EXPECT_EQ(previewSplitCount(cvbs), 4);
    EXPECT_EQ(previewSplitCount(dec), 9);
    EXPECT_EQ(previewSplitCount(decPart), 9);  // from its main entry
    EXPECT_EQ(previewSplitCount(hdmi), 0);
    EXPECT_EQ(previewSplitCount(mapped), 4);
}

TEST(Thumbnails, RepaintGateKeepsTheFrameRate) {
    qint64 clock = 10000;
    // The gate reads the time through this function, so the test moves the clock by hand and needs
    // no real waiting.
    PreviewRepaintGate gate([&] { return clock; });
    gate.maxFps = 10;
    int passed = 0;
    // Fifty frames a second for two seconds.
    for (int i = 0; i < 100; ++i) {
        gate.request(false);
        // Taking a request clears it, so each repaint is counted once.
        passed += gate.takePending();
        clock += 20;
    }
    // Two seconds at 10 frames a second make 20 repaints. The margin allows for the first frame
    // and for the 20 ms steps of the clock.
    EXPECT_GE(passed, 18);
    EXPECT_LE(passed, 24);
    // A connection change passes above the limit.
    for (int i = 0; i < 30; ++i)
        gate.request(false);
    // Clears what the burst left behind. The clock stands still from here to the next check, so
    // the request that passes does so because of its argument and not because time went by.
    gate.takePending();
    gate.request(true);
    EXPECT_TRUE(gate.takePending());
    // While a view is built nothing is asked for, until a frame comes after it.
    gate.thumbBusy = true;
    // Five seconds are far more than one frame interval at this limit, so it is the busy flag that
    // holds the request back and not the frame rate.
    clock += 5000;
    gate.request(false);
    EXPECT_FALSE(gate.pending());
    gate.thumbBusy = false;
    clock += 100;
    gate.request(false);
    EXPECT_TRUE(gate.pending());
}

TEST(Thumbnails, InvalidCardAddressRetriesFiveTimes) {
    PreviewCardRetry retry;
    QList<int> intervals;
    // Each failed start doubles the wait, from 2000 to 32000 ms. The sixth start returns false,
    // which ends the loop.
    while (retry.onStart(false)) {
        intervals << retry.intervalMs;
        retry.onFired();
        // Ends the test if the retry limit is broken, as the loop would otherwise run on.
        ASSERT_LT(intervals.size(), 10);
    }
    EXPECT_EQ(intervals, (QList<int>{2000, 4000, 8000, 16000, 32000}));
    // A valid address needs no retry and sets the interval to 1000 ms, whose double is the first
    // wait of 2000 ms.
    EXPECT_FALSE(retry.onStart(true));
    EXPECT_EQ(retry.intervalMs, 1000);
    EXPECT_EQ(retry.tag, 0);
}

// Members are built in the order declared and destroyed in reverse, so the preview goes before the
// panel, service and timers it was given. The constructor body runs after all of them exist, so
// the list is filled late and the panel has to be rebuilt. Channel 3 is a network ground, which
// has no thumbnail, so thumbnails 0 to 2 stand for channels 1, 2 and 4.
class InputPreviewTab : public ::testing::Test {
protected:
    InputPreviewTab() {
        addEntry(list, {1, 0, ST::VGA, 1}).setUserName(QStringLiteral("East"));
        addEntry(list, {2, 0, ST::HDMI, 1}).setUserName(QStringLiteral("West"));
        addEntry(list, {3, 0, ST::NETGround, 1});
        addEntry(list, {4, 0, ST::DVI, 1}).setUserName(QStringLiteral("North"));
        panel.rebuild();
        panel.resize(300, 600);
        panel.show();
    }
    ChannelList list;
    ControllerInputPanel panel{list};
    std::unique_ptr<PreviewService> slot = std::make_unique<FakePreview>();
    // Refers to the service first put in the slot, so a test that uses it must not replace what
    // the slot holds.
    FakePreview& service = static_cast<FakePreview&>(*slot);
    QTimer update;
    QTimer check;
    InputPreview preview{panel, slot, &update, &check};
};

// The owner releases its preview service and puts another in its place (as the main window's
// clean-up does) while the preview is still there: the preview reaches only the service in
// the slot, never the one that is gone.
TEST(InputPreviewService, AReplacedServiceIsNotReachedAgain) {
    ChannelList list;
    ControllerInputPanel panel{list};
    std::unique_ptr<PreviewService> slot = std::make_unique<FakePreview>();
    QTimer update;
    QTimer check;
    auto preview = std::make_unique<InputPreview>(panel, slot, &update, &check);
    // The preview registers its listener while it is built, before any start.
    EXPECT_TRUE(static_cast<FakePreview&>(*slot).listener);
    // The assignment destroys the first service, so a pointer to it kept inside the preview would
    // dangle from here on.
    slot = std::make_unique<FakePreview>();
    FakePreview& replacement = static_cast<FakePreview&>(*slot);
    // Set to a dummy so that the last check can tell a listener that was cleared from one that was
    // never there.
    replacement.listener = [](int) {};
    PreviewFacts facts;
    facts.enabled = true;
    facts.cardIP = QStringLiteral("192.168.1.30");
    preview->startInputPreview(facts);
    EXPECT_EQ(replacement.starts.size(), 1u);
    // Destroying the preview must clear the listener of the service now in the slot, or a later
    // event would call into an object that is gone.
    preview.reset();
    EXPECT_FALSE(replacement.listener);
}

TEST_F(InputPreviewTab, FirstVisitBuildsTheThumbnails) {
    EXPECT_EQ(panel.tcInput->tabText(0), QStringLiteral("常规模式"));
    EXPECT_EQ(panel.tcInput->tabText(1), QStringLiteral("预监模式"));
    // Nothing is built while the list tab is shown.
    EXPECT_EQ(preview.sbCin->count(), 0);
    QList<int> progress;
    // Must be set before the tab changes, because the thumbnails are built within that call.
    preview.showProgress = [&](int p) { progress << p; };
    panel.tcInput->setCurrentIndex(1);
    ASSERT_EQ(preview.sbCin->count(), 3);  // the network ground is left out
    EXPECT_EQ(preview.sbCin->entryAt(2).caption, QStringLiteral("North"));
    // Whole percentages for three thumbnails, 100 / 3 = 33 and 200 / 3 = 66, with a final 0 once
    // the work is finished.
    EXPECT_EQ(progress, (QList<int>{33, 66, 100, 0}));
    EXPECT_TRUE(preview.btnSingleImg->isChecked());
    preview.btnDoubleImg->click();
    EXPECT_TRUE(preview.sbCin->twoColumns());
    EXPECT_EQ(preview.sbCin->count(), 3);
    // A filter rebuilds the shown view.
    panel.filterChannelTree(QStringLiteral("west"));
    EXPECT_EQ(preview.sbCin->count(), 1);
}

TEST_F(InputPreviewTab, ARefreshRebuildsShownThumbnailsAndLeavesHiddenOnesForTheNextVisit) {
    panel.tcInput->setCurrentIndex(1);
    ASSERT_EQ(preview.sbCin->count(), 3);
    // findChannel returns the entry itself, so the rename changes the list. The tree and the
    // thumbnails follow through the two calls below.
    list.findChannel(2, 0)->setUserName(QStringLiteral("Gate"));
    panel.rebuild();
    preview.refreshSearch();  // shown: built again at once
    EXPECT_EQ(preview.sbCin->entryAt(1).caption, QStringLiteral("Gate"));

    panel.tcInput->setCurrentIndex(0);
    list.findChannel(2, 0)->setUserName(QStringLiteral("Dock"));
    panel.rebuild();
    preview.refreshSearch();  // hidden: nothing built now
    // A thumbnail keeps the caption it was built with, which is why the earlier name can still be
    // read after the rename.
    EXPECT_EQ(preview.sbCin->entryAt(1).caption, QStringLiteral("Gate"));
    panel.tcInput->setCurrentIndex(1);
    EXPECT_EQ(preview.sbCin->entryAt(1).caption, QStringLiteral("Dock"));
}

TEST_F(InputPreviewTab, NewTilesReachTheVisibleThumbnails) {
    panel.tcInput->setCurrentIndex(1);
    QImage red(160, 90, QImage::Format_RGB32);
    red.fill(Qt::red);
    // Input 2 is the HDMI input "West", shown by thumbnail 1.
    service.tiles[2] = red;
    ASSERT_TRUE(service.listener);
    // The event marks a repaint as pending, and the tick of the update timer takes it. The two
    // steps are checked apart.
    service.listener(3);
    ASSERT_TRUE(preview.gate().pending());
    fire(update);
    EXPECT_FALSE(preview.gate().pending());
    const QImage shown = preview.sbCin->pictureAt(1)->pixmap().toImage();
    EXPECT_EQ(shown.pixelColor(5, 5), QColor(Qt::red));
    // An HDMI input that is not linked has no panes, so its tile is asked for with a split count
    // of 0.
    EXPECT_TRUE(service.asked.contains(QStringLiteral("2.0/0")));
    // The list tab shown: nothing is refreshed.
    service.asked.clear();
    panel.tcInput->setCurrentIndex(0);
    service.listener(2);
    fire(update);
    EXPECT_TRUE(service.asked.isEmpty());
}

// A stream that is lost takes its tiles with it: every thumbnail that showed one, in sight or
// scrolled away, shows its placeholder again, and a stream that comes back shows again.
TEST_F(InputPreviewTab, ALostStreamLeavesNoThumbnailLookingLive) {
    panel.tcInput->setCurrentIndex(1);
    ASSERT_EQ(preview.sbCin->count(), 3);
    QImage red(160, 90, QImage::Format_RGB32);
    red.fill(Qt::red);
    const QList<int> inputs{1, 2, 4};
    // The service's event: new tiles (3), or the stream connected again (1).
    const auto showAll = [&](int event) {
        // The tiles have to be in place before the event, because the tick that follows fetches
        // them from the service.
        for (int input : inputs)
            service.tiles[input] = red;
        service.listener(event);
        fire(update);
    };
    // Reads the point where a placeholder shows its plain colour, so one pixel tells a live tile
    // from a placeholder.
    const auto pictureColour = [&](int i) {
        return preview.sbCin->pictureAt(i)->pixmap().toImage().pixelColor(90, 70);
    };
    const auto placeholder = [&](int i) {
        return placeholderColour(preview.sbCin->entryAt(i).type);
    };
    showAll(3);
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(pictureColour(i), QColor(Qt::red)) << i;
    // Scrolled so that the first thumbnail is out of sight.
    panel.resize(300, 260);
    // Qt settles the layout and the scroll range through posted events, so these must run before
    // the scroll bar is read.
    QCoreApplication::processEvents();
    ASSERT_TRUE(preview.sbCin->verticalScrollBar()->isVisible());
    preview.sbCin->verticalScrollBar()->setValue(preview.sbCin->verticalScrollBar()->maximum());
    QCoreApplication::processEvents();
    // Proves that the first picture lies wholly above the visible part. Without this the check
    // below might cover just thumbnails in sight.
    ASSERT_GT(preview.sbCin->verticalScrollBar()->value(),
              preview.sbCin->pictureAt(0)->y() + preview.sbCin->pictureAt(0)->height());

    // The service now returns null images. A refresh limited to the visible thumbnails would leave
    // the first one red, so the lost event has to reach all three.
    service.tiles.clear();
    service.listener(2);
    fire(update);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(pictureColour(i), placeholder(i)) << preview.sbCin->entryAt(i).caption.toStdString();
    // Back again: the thumbnails in sight show it.
    preview.sbCin->verticalScrollBar()->setValue(0);
    QCoreApplication::processEvents();
    showAll(1);
    // Just the first thumbnail is checked, because the view was scrolled back to the top and a
    // return need not repaint those out of sight.
    EXPECT_EQ(pictureColour(0), QColor(Qt::red));
}

TEST_F(InputPreviewTab, StartingThePreview) {
    QStringList debug;
    preview.debugLog = [&](const QString& s) { debug << s; };
    struct Case {
        const char* name;
        PreviewFacts facts;
        int mode;
        QString host;
        bool activated;
        bool timerRuns;
    };
    // Developer mode plays a file from the program folder in place of a card, so /opt/c gives the
    // host /opt/c/1.h264 and no card address is set.
    PreviewFacts dev;
    dev.enabled = true;
    dev.devMode = true;
    dev.exeFolder = QStringLiteral("/opt/c");
    PreviewFacts valid;
    valid.enabled = true;
    valid.cardIP = QStringLiteral("192.168.1.30");
    valid.previewIPs = {QStringLiteral("3=192.168.1.30")};
    // Differs from the valid case in the controller kind alone, which changes the start mode from
    // 0 to 1.
    PreviewFacts kind3 = valid;
    kind3.deviceKind = 3;
    PreviewFacts invalid;
    invalid.enabled = true;
    // An invalid address still starts the service, with an empty host, but does not activate it;
    // the check timer runs instead. This row must stay last, since the checks after the loop read
    // the timer it leaves running.
    const Case cases[] = {
        {"developer simulation", dev, 0, QStringLiteral("/opt/c/1.h264"), true, false},
        {"valid card address", valid, 0, QStringLiteral("192.168.1.30"), true, false},
        {"controller kind 3", kind3, 1, QStringLiteral("192.168.1.30"), true, false},
        {"invalid address", invalid, 0, QString(), false, true},
    };
    for (const Case& c : cases) {
        service.starts.clear();
        service.activeCalls.clear();
        // Stopped before each case, so that a timer left running by one is not taken for the
        // result of the next.
        check.stop();
        preview.startInputPreview(c.facts);
        ASSERT_EQ(service.starts.size(), 1u) << c.name;
        EXPECT_EQ(service.starts[0].mode, c.mode) << c.name;
        EXPECT_EQ(service.starts[0].host, c.host) << c.name;
        EXPECT_EQ(service.activeCalls, c.activated ? QList<bool>{true} : QList<bool>{}) << c.name;
        EXPECT_EQ(check.isActive(), c.timerRuns) << c.name;
    }
    // The first wait of the card retry, as one failed start has happened so far.
    EXPECT_EQ(check.interval(), 2000);
    EXPECT_TRUE(debug.contains(QStringLiteral("Preview Ip:3=192.168.1.30")));
    EXPECT_TRUE(
        debug.contains(QStringLiteral(" UnValid Preview IP, Start check preview card ip timer")));
    // Without a preview card nothing starts.
    service.starts.clear();
    preview.startInputPreview({});
    EXPECT_TRUE(service.starts.empty());
    // The check timer re-reads the address.
    int reloads = 0;
    preview.reloadCardAddress = [&] { ++reloads; };
    // The tick itself does not stop the timer, so the handler must do that as well as ask for the
    // address.
    fire(check);
    EXPECT_EQ(reloads, 1);
    EXPECT_FALSE(check.isActive());
}

// A mouse event on a thumbnail's picture at a point of the screen.
void mouseOn(QLabel* picture, QEvent::Type type, Qt::MouseButton button, QPoint global) {
    // Both positions are needed because a widget's event carries a local point and a screen point,
    // and here they must agree.
    const QPoint local = picture->mapFromGlobal(global);
    // Follows Qt's own reports: at a release the button is no longer held, and a move names no
    // button of its own but lists the one held down.
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : button;
    QMouseEvent e(type, QPointF(local), QPointF(global),
                  type == QEvent::MouseMove ? Qt::NoButton : button, held, Qt::NoModifier);
    // sendEvent delivers at once, so the event can live on the stack and its effects can be
    // checked after the call.
    QCoreApplication::sendEvent(picture, &e);
}

TEST_F(InputPreviewTab, DraggingAThumbnailDropsItsInput) {
    panel.tcInput->setCurrentIndex(1);
    std::vector<const ChannelData*> dropped;
    QList<QPoint> menus;
    // A wide area, so that the points the test uses count as inside the client area.
    preview.clientArea = [] { return QRect(0, 0, 4000, 4000); };
    preview.dropInput = [&](QPoint, const ChannelData& e) { dropped.push_back(&e); };
    preview.popupMenu = [&](QPoint at) { menus << at; };
    // Thumbnail 1 stands for channel 2, the input the selection check at the end of the loop
    // expects.
    QLabel* west = preview.sbCin->pictureAt(1);
    const QPoint start = west->mapToGlobal(QPoint(10, 10));
    struct Case {
        const char* name;
        Qt::MouseButton button;
        QPoint moveBy;
        bool drops;
    };
    // The direction of the first move decides. 60 to the right with 5 down is a drag, 40 down with
    // 5 to the right is a scroll, and 10 to the right is too short for either. The right button
    // drops nothing even with the move of the first row.
    const Case cases[] = {
        {"to the right: a drag", Qt::LeftButton, QPoint(60, 5), true},
        {"up or down first: a scroll", Qt::LeftButton, QPoint(5, 40), false},
        {"a short move: a click", Qt::LeftButton, QPoint(10, 0), false},
        {"right button: the menu", Qt::RightButton, QPoint(60, 5), false},
    };
    for (const Case& c : cases) {
        dropped.clear();
        menus.clear();
        mouseOn(west, QEvent::MouseButtonPress, c.button, start);
        mouseOn(west, QEvent::MouseMove, c.button, start + c.moveBy);
        mouseOn(west, QEvent::MouseButtonRelease, c.button, start + c.moveBy);
        ASSERT_EQ(dropped.size(), c.drops ? 1u : 0u) << c.name;
        if (c.drops) {
            EXPECT_EQ(dropped[0]->getDisplayName(), QStringLiteral("West")) << c.name;
        }
        // The menu opens once for a right click, and no left-button case may open it.
        EXPECT_EQ(menus.size(), c.button == Qt::RightButton ? 1 : 0) << c.name;
        // The pressed thumbnail's input is the tree's selection.
        const ChannelSelection sel = channelSelectionOf(panel.activeTree()->currentItem());
        ASSERT_TRUE(sel.entry) << c.name;
        EXPECT_EQ(sel.entry->channel, 2) << c.name;
    }
}

TEST(SourceThumbnails, ControllerLeavesInTreeOrderFilteredByName) {
    ChannelList list;
    addEntry(list, {1, 0, ST::VGA, 1}).setUserName(QStringLiteral("Lobby East"));
    addEntry(list, {2, 0, ST::NETGround, 1});
    addEntry(list, {3, 0, ST::HDMI, 1}).setUserName(QStringLiteral("Hall"));
    addEntry(list, {4, 0, ST::DVI, 1}).setUserName(QStringLiteral("LOBBY west"));
    InputRoot root;
    // The root is a group itself, so the same helper fills both the root and the group inside it.
    auto leaf = [](InputGroup& g, int channel) { g.add<InputController>().channel = channel; };
    leaf(root, 4);
    InputGroup& group = root.add<InputGroup>();
    leaf(group, 1);
    leaf(group, 2);            // network ground: no thumbnail
    leaf(group, 9);            // no such input
    group.add<InputMatrix>();  // not a controller input
    leaf(root, 3);
    // Channel 9 has no entry in the list, so its leaf must be passed over and not yield a
    // thumbnail without an input.
    const auto find = [&list](int ch, int sub) -> const ChannelData* {
        return list.findChannel(ch, sub);
    };
    // The order is that of the tree and not of the channel numbers: 4 from the root, 1 from the
    // group in its place, then 3. An empty filter lets every usable input through, and "Lobby"
    // also finds "LOBBY west", so letter case is ignored.
    const struct {
        const char* filter;
        QList<int> channels;
    } cases[] = {{"", {4, 1, 3}}, {"Lobby", {4, 1}}, {"HALL", {3}}, {"nowhere", {}}};
    for (const auto& c : cases) {
        QList<int> got;
        for (const SourceThumb& t : sourceThumbs(root, find, QString::fromLatin1(c.filter)))
            got << t.entry->channel;
        EXPECT_EQ(got, c.channels) << c.filter;
    }
}

TEST_F(InputPreviewTab, TheCustomGroupShowsItsThumbnailsWhenInUse) {
    CustomSourcePanel custom;
    custom.supportInputSrc = true;
    custom.useInputSrc = true;
    custom.root().add<InputController>().channel = 4;
    custom.root().add<InputController>().channel = 1;
    // A leaf holds a channel number and no name, so captions are looked up through this function.
    // It is set before fill so that the rows can get their names; a leaf of another kind gets an
    // empty caption.
    custom.root().onGetCaption = [this](const InputSrc& leaf) {
        const auto* c = dynamic_cast<const InputController*>(&leaf);
        const ChannelData* e = c ? list.findChannel(c->channel, 0) : nullptr;
        return e ? e->getDisplayName() : QString();
    };
    custom.fill();
    ASSERT_TRUE(custom.useCustomInputSrc());
    preview.addSourceGroup(custom, [this](int ch, int sub) -> const ChannelData* {
        return list.findChannel(ch, sub);
    });
    EXPECT_EQ(custom.tcInputSrc->tabText(1), QStringLiteral("预监模式"));
    custom.tcInputSrc->setCurrentIndex(1);  // the first visit builds the view
    ASSERT_EQ(preview.sbInputSrc->count(), 2);
    // Channel 4 was added to the root first, so "North" comes before "East" although its number is
    // higher.
    EXPECT_EQ(preview.sbInputSrc->entryAt(0).caption, QStringLiteral("North"));
    custom.edtInputSrcFilter->setText(QStringLiteral("EAST"));
    preview.btnSearch->click();
    ASSERT_EQ(preview.sbInputSrc->count(), 1);
    EXPECT_EQ(preview.sbInputSrc->entryAt(0).caption, QStringLiteral("East"));
    // The list tab follows the search: the flat filtered list in place of the tree.
    EXPECT_TRUE(custom.filterShown());
    EXPECT_TRUE(custom.tvInputSrc->isHidden());
    EXPECT_EQ(custom.tvInputSrc2->topLevelItemCount(), 1);

    // New tiles go to the custom group's view, the group in use.
    QImage blue(160, 90, QImage::Format_RGB32);
    blue.fill(Qt::blue);
    // The search left input 1 as the sole thumbnail, so its tile must appear in picture 0.
    service.tiles[1] = blue;
    service.listener(3);
    fire(update);
    EXPECT_EQ(preview.sbInputSrc->pictureAt(0)->pixmap().toImage().pixelColor(5, 5),
              QColor(Qt::blue));

    // The column buttons search the same way.
    custom.edtInputSrcFilter->setText(QStringLiteral("north"));
    preview.btnDouble->click();
    // The search runs over the whole group again. Within the single row left by "EAST", "North"
    // could not be found.
    ASSERT_EQ(preview.sbInputSrc->count(), 1);
    EXPECT_EQ(preview.sbInputSrc->entryAt(0).caption, QStringLiteral("North"));
    ASSERT_EQ(custom.tvInputSrc2->topLevelItemCount(), 1);
    EXPECT_EQ(custom.tvInputSrc2->topLevelItem(0)->text(0), QStringLiteral("North"));
}

TEST_F(InputPreviewTab, TabsAndButtonsFollowTheLanguage) {
    CustomSourcePanel custom;
    // This test looks at captions alone, so a finder without any input is enough.
    preview.addSourceGroup(custom, [](int, int) -> const ChannelData* { return nullptr; });
    QTemporaryDir dir;
    // Writes one language file into a folder of its own. A failed assertion here marks the test as
    // failed but returns from the lambda alone, and the test body goes on.
    const auto write = [&dir](const char* folder, const QByteArray& text) {
        QDir(dir.path()).mkpath(QString::fromLatin1(folder));
        QFile f(dir.filePath(QString::fromLatin1(folder) + QStringLiteral("/Veltrix.txt")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    };
    // Two kinds of keys are covered: resource texts for the tabs, and component keys ending in
    // Caption or Hint for the buttons. btnSearch gets no hint.
    write("English",
          "!LanguageID=1033\n!LanguageName=English\nSInputListTab=List\n"
          "SInputPreviewTab=Previews\nTFrmMain.btnSearch.Caption=Find\n"
          "TFrmMain.btnSearchImg.Caption=Find\nTFrmMain.btnSearchImg.Hint=Find inputs\n");
    write("Chinese",
          "!LanguageID=2052\n!LanguageName=Chinese\nSInputListTab=常规模式\n"
          "SInputPreviewTab=预监模式\n");
    LangMgr& manager = getLangManager();
    manager.setLanguagePath(dir.path());
    ASSERT_TRUE(manager.setCurrentIndex(manager.indexOfLanguage(1033)));
    // One pair of texts serves the tabs of both panels, so both are checked against it.
    for (QTabWidget* tabs : {panel.tcInput, custom.tcInputSrc}) {
        EXPECT_EQ(tabs->tabText(0), QStringLiteral("List"));
        EXPECT_EQ(tabs->tabText(1), QStringLiteral("Previews"));
    }
    EXPECT_EQ(preview.btnSearchImg->text(), QStringLiteral("Find"));
    EXPECT_EQ(preview.btnSearchImg->toolTip(), QStringLiteral("Find inputs"));
    EXPECT_EQ(preview.btnSearch->text(), QStringLiteral("Find"));
    // A language without the button keys shows the designed captions again.
    ASSERT_TRUE(manager.setCurrentIndex(manager.indexOfLanguage(2052)));
    EXPECT_EQ(panel.tcInput->tabText(1), QStringLiteral("预监模式"));
    EXPECT_EQ(preview.btnSearchImg->text(), QStringLiteral("查找"));
    EXPECT_EQ(preview.btnSearch->text(), QStringLiteral("查找"));
    // The folder does not exist, so the manager is left without the files of this test. Together
    // with the reset this keeps its texts away from later tests.
    manager.setLanguagePath(dir.filePath(QStringLiteral("none")));
    resourceTexts().reset();
}

TEST(InputPreviewLive, ThumbnailsShowTilesOfAStream) {
    QTemporaryDir dir;
    vx::tools::MosaicSpec spec;
    spec.frames = 50;
    spec.inputs = {1, 2, 3, 4};
    QString why;
    // Developer mode looks for a file with this very name in the program folder, which is set to
    // the temporary folder below.
    const QString file = dir.filePath(QStringLiteral("1.h264"));
    // Where the stream file can't be made the test is skipped with the reason, since nothing about
    // the preview has been shown to fail.
    if (!vx::tools::makeMosaicFile(file, spec, &why))
        GTEST_SKIP() << why.toStdString();
    ChannelList list;
    for (int i = 1; i <= 4; ++i)
        addEntry(list, {i, 0, ST::HDMI, 1});
    ControllerInputPanel panel(list);
    panel.rebuild();
    panel.resize(320, 700);
    panel.show();
    MainServices services;
    // Puts the real service into the slot before the preview is built on it.
    addPreviewService(services);
    QTimer update;
    // The timer really runs here, every 50 ms, and ticks while waitUntil processes events.
    update.start(50);
    QTimer check;
    InputPreview preview(panel, services.preview, &update, &check);
    panel.tcInput->setCurrentIndex(1);
    PreviewFacts facts;
    facts.enabled = true;
    facts.devMode = true;
    facts.exeFolder = dir.path();
    preview.startInputPreview(facts);
    // Cells and thumbnails both count from 0, so index 2 is the third input, channel 3.
    const QColor expected = vx::tools::mosaicCellColour(2);
    ASSERT_TRUE(waitUntil(
        [&] {
            const QImage img = preview.sbCin->pictureAt(2)->pixmap().toImage();
            // Samples a quarter of the way in from the top left. Video coding shifts colours a
            // little, so each part of the colour may be off by up to 39.
            const QColor c = img.pixelColor(img.width() / 4, img.height() / 4);
            return std::abs(c.red() - expected.red()) < 40 &&
                   std::abs(c.green() - expected.green()) < 40 &&
                   std::abs(c.blue() - expected.blue()) < 40;
        },
        10000));
    // An optional aid: when the variable names a file, the panel is saved there as a picture for a
    // look by eye.
    const QString shot = qEnvironmentVariable("VX_PREVIEW_SHOT");
    if (!shot.isEmpty())
        panel.grab().save(shot);
    // Switched off while the panel, the preview and the stream file still exist. The locals are
    // then destroyed in reverse order, the preview before the service and the folder last.
    services.preview->setActive(false);
}

}  // namespace
