// Reading the windows of the walls back from the controller emulator: both reply formats,
// the retry and the fall-back, wall groups, and controllers that refuse or stay silent.

#include "connection_fixture.h"

#include "main/connection/window_readback.h"
#include "scenes/scene_operations.h"

using namespace vx;
using namespace vx::test;

namespace {

// Puts windows into the controller emulator's state, reads them back through WindowReadback and
// compares what the canvases then hold. window() builds the emulator's side, and shown() flattens
// a canvas into values, so one equality covers ids, inputs, rectangles, crops and order.
// Connecting already sends a CAL2 probe. Tests that fail a single read therefore connect first,
// then set the fault and reset the counters, while the first-format test sets its fault before
// connecting so that the probe meets it. The counts of CAL2 and call frames show which format was
// used and how often.
emu::Window window(int id, int channel, int subChannel, Rect rect, std::optional<Rect> crop = {}) {
    emu::Window w;
    w.id = id;
    w.channel = channel;
    w.subChannel = subChannel;
    w.rect = {rect.left, rect.top, rect.right, rect.bottom};
    if (crop) {
        w.cropped = true;
        w.crop = {crop->left, crop->top, crop->right, crop->bottom};
    }
    return w;
}

struct Shown {
    int id;
    int channel;
    int subChannel;
    Rect rect;
    bool cropped;
    Rect crop;
    bool operator==(const Shown&) const = default;
};

// The crop's coordinates are left out of the printed form; equality still compares them.
std::ostream& operator<<(std::ostream& os, const Shown& s) {
    return os << "{id " << s.id << " ch " << s.channel << "/" << s.subChannel << " rect "
              << s.rect.left << "," << s.rect.top << "," << s.rect.right << "," << s.rect.bottom
              << (s.cropped ? " cropped" : "") << "}";
}

std::vector<Shown> shown(const WndMgr& canvas) {
    std::vector<Shown> out;
    for (int i = 0; i < canvas.getWndCount(); ++i) {
        const WndObj* w = canvas.getWnd(i);
        // subRect counts only while subValid is set; an empty Rect stands in otherwise, so a
        // leftover crop can't upset the comparison.
        out.push_back({w->wndId, w->channel, w->subChannel, w->wndRect, w->subValid,
                       w->subValid ? w->subRect : Rect()});
    }
    return out;
}

class WindowReadbackTest : public ConnectionTest {
protected:
    // A controller with two windows on its wall, the second one cropped, connected.
    void connectWithWindows(emu::ControllerState s = emu::defaultState()) {
        // Id 3 comes before id 1, so a readback that sorted by id would not match the expected
        // lists. Only the first wall is overwritten; other walls in the given state stay as the
        // caller set them.
        s.walls[0].windows = {window(3, 2, 0, {0, 0, 960, 540}),
                              window(1, 4, 2, {100, 200, 1100, 900}, Rect(8, 16, 328, 256))};
        startEmulator(s);
        connectAndWait(true);
        // A failed ASSERT leaves only this helper; the calling test goes on.
        ASSERT_FALSE(magr->offlineMode());
    }

    // Reads the walls back and waits for the windows on the canvases.
    bool readBack() {
        // Empty until the callback runs, which keeps "no answer yet" apart from an answer of
        // false.
        std::optional<bool> allRead;
        WindowReadback(*connection).readWallsFromDevice([&allRead](bool r) { allRead = r; });
        EXPECT_TRUE(QTest::qWaitFor([&allRead] { return allRead.has_value(); }, 60000));
        return allRead.value_or(false);
    }

    const std::vector<Shown> withCrop{{3, 2, 0, {0, 0, 960, 540}, false, {}},
                                      {1, 4, 2, {100, 200, 1100, 900}, true, {8, 16, 328, 256}}};
    const std::vector<Shown> withoutCrop{{3, 2, 0, {0, 0, 960, 540}, false, {}},
                                         {1, 4, 2, {100, 200, 1100, 900}, false, {}}};
};

TEST_F(WindowReadbackTest, WindowsComeBackInTheControllersOrderWithTheirCrop) {
    connectWithWindows();
    // A window the console showed before is replaced by what the controller lists.
    WndObj* stale = canvas(0).addWnd();
    stale->wndRect = Rect(0, 0, 10, 10);
    // Selected so that the null check below proves the selection does not outlive the replaced
    // window.
    canvas(0).setSelected(stale);

    EXPECT_TRUE(readBack());

    EXPECT_EQ(shown(canvas(0)), withCrop);
    EXPECT_EQ(canvas(0).selected(), nullptr);
    EXPECT_EQ(info().sceneFormat2, std::optional<bool>(true));
    // The probe, then the read; nothing is sent back to the controller.
    EXPECT_EQ(emulator->frameCount(QStringLiteral("CAL2")), 2);
    EXPECT_EQ(emulator->frameCount(QStringLiteral("call")), 0);
    EXPECT_EQ(emulator->frameCount(QStringLiteral("open")), 0);
    EXPECT_EQ(host->busy, 0);

    // The format is probed once per connection.
    EXPECT_TRUE(readBack());
    // One more than before: a read without a probe. The reconnect below costs two, a new probe and
    // a read, which makes 5.
    EXPECT_EQ(emulator->frameCount(QStringLiteral("CAL2")), 3);
    connectAndWait(true);
    EXPECT_TRUE(readBack());
    EXPECT_EQ(emulator->frameCount(QStringLiteral("CAL2")), 5);
}

TEST_F(WindowReadbackTest, WindowsOutsideTheWallAreToldAndKept) {
    connectWithWindows();
    ASSERT_TRUE(readBack());
    EXPECT_TRUE(host->notices.isEmpty()) << host->notices.join(u'\n').toStdString();
    // The wall was made smaller since the controller placed windows 8 and 9: the wall shows
    // part of 8, nothing of 9.
    const QSize wall = canvas(0).geometry().getWallExtent();
    ASSERT_GT(wall.width(), 0);
    const int w = wall.width();
    const int h = wall.height();
    // On a wall 1920 wide, window 8 would span 1820 to 2020 and show its left half. Window 9
    // starts exactly at the wall's far corner, so nothing of it is visible.
    emulator->state().walls[0].windows.push_back(window(8, 2, 0, {w - 100, 0, w + 100, 100}));
    emulator->state().walls[0].windows.push_back(window(9, 2, 0, {w, h, w + 500, h + 500}));

    EXPECT_TRUE(readBack());

    // The two windows from the connection plus both new ones: being off the wall earns a notice,
    // not removal.
    EXPECT_EQ(canvas(0).getWndCount(), 4);
    EXPECT_EQ(host->notices, QStringList{vx::sceneWindowsOffWallText(0, {9})});
}

TEST_F(WindowReadbackTest, ControllerOfTheFirstFormatListsWithoutCrops) {
    emu::ControllerState s = emu::defaultState();
    startEmulator(s);
    // Set before connecting, because the probe must be refused for the connection to settle on the
    // first format.
    emulator->faults().setFor(QStringLiteral("CAL2"), emu::FaultRule::refused());
    emulator->state().walls[0].windows = {
        window(3, 2, 0, {0, 0, 960, 540}),
        window(1, 4, 2, {100, 200, 1100, 900}, Rect(8, 16, 328, 256))};
    connectAndWait(true);

    EXPECT_TRUE(readBack());

    EXPECT_EQ(shown(canvas(0)), withoutCrop);
    EXPECT_EQ(info().sceneFormat2, std::optional<bool>(false));
    EXPECT_EQ(emulator->frameCount(QStringLiteral("CAL2")), 1);  // the probe only
}

TEST_F(WindowReadbackTest, RefusalInTheSecondFormatFallsBackToTheFirst) {
    connectWithWindows();
    connection->info().sceneFormat2 = true;
    // Set after connecting, so the refusal meets the read and not the probe. A refused CAL2 is not
    // repeated: the counts below want one CAL2, then one call.
    emulator->faults().setFor(QStringLiteral("CAL2"), emu::FaultRule::refused(1));
    emulator->resetCounters();  // the connection's own probe

    EXPECT_TRUE(readBack());

    EXPECT_EQ(shown(canvas(0)), withoutCrop);
    EXPECT_EQ(emulator->frameCount(QStringLiteral("CAL2")), 1);
    EXPECT_EQ(emulator->frameCount(QStringLiteral("call")), 1);
}

TEST_F(WindowReadbackTest, UnansweredReadIsTriedOnceMore) {
    connectWithWindows();
    connection->info().sceneFormat2 = true;
    // Only the first read goes unanswered. The crops in the result show that the second attempt
    // stays in the second format.
    emulator->faults().setFor(QStringLiteral("CAL2"), emu::FaultRule::silent(1));
    emulator->resetCounters();  // the connection's own probe

    EXPECT_TRUE(readBack());

    EXPECT_EQ(shown(canvas(0)), withCrop);
    EXPECT_EQ(emulator->frameCount(QStringLiteral("CAL2")), 2);
}

TEST_F(WindowReadbackTest, NoListLeavesTheCanvasAsItWas) {
    connectWithWindows();
    connection->info().sceneFormat2 = false;
    emulator->faults().setFor(QStringLiteral("call"), emu::FaultRule::refused());
    WndObj* kept = canvas(0).addWnd();
    kept->wndRect = Rect(0, 0, 10, 10);

    EXPECT_FALSE(readBack());

    ASSERT_EQ(canvas(0).getWndCount(), 1);
    // Compares pointers: the window must be the same object, not an equal one built again.
    EXPECT_EQ(canvas(0).getWnd(0), kept);
    EXPECT_EQ(host->busy, 0);
}

TEST_F(WindowReadbackTest, EveryValidGroupIsReadAndOthersCleared) {
    emu::ControllerState s = emu::defaultState();
    s.groups = true;
    s.wallCount = 3;
    s.walls[1].valid = false;
    s.walls[2].windows = {window(5, 1, 0, {0, 0, 1920, 1080})};
    connectWithWindows(s);
    // Canvas 1 belongs to an invalid wall and canvas 3 lies beyond the wall count of 3. Each gets
    // a window here, so an empty canvas afterwards proves it was cleared.
    canvas(1).addWnd()->wndRect = Rect(0, 0, 10, 10);
    canvas(3).addWnd()->wndRect = Rect(0, 0, 10, 10);

    EXPECT_TRUE(readBack());

    EXPECT_EQ(shown(canvas(0)), withCrop);
    EXPECT_EQ(canvas(1).getWndCount(), 0);
    EXPECT_EQ(shown(canvas(2)), (std::vector<Shown>{{5, 1, 0, {0, 0, 1920, 1080}, false, {}}}));
    EXPECT_EQ(canvas(3).getWndCount(), 0);
}

TEST_F(WindowReadbackTest, NothingIsReadOffline) {
    connectWithWindows();
    magr->setOfflineMode(true);
    // Taken after connecting, so the probe is already included and an unchanged count means no
    // read was sent.
    const int frames = emulator->frameCount(QStringLiteral("CAL2"));

    // The callback must still come, with false; without it readBack() would run into its time
    // limit and fail.
    EXPECT_FALSE(readBack());

    EXPECT_EQ(canvas(0).getWndCount(), 0);
    EXPECT_EQ(emulator->frameCount(QStringLiteral("CAL2")), frames);
}

}  // namespace
