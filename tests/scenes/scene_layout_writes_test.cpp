// The layout file and picture a recall leaves behind are written shortly after the recall,
// from the wall as the recall left it: a timer and a clock moved by hand decide when.

#include "scenes/scene_fixture.h"

#include "foundation/device/manual_clock.h"
#include "scenes/scene_layout_writes.h"

#include <QFile>
#include <QImage>

namespace vx::test {
namespace {

// A one-shot timer the test fires.
class HandTimer final : public SceneWriteTimer {
public:
    void start(int ms, std::function<void()> fire) override {
        armedMs = ms;
        fire_ = std::move(fire);
    }
    void stop() override { armedMs.reset(); }
    // Fires when armed; false when it was not.
    bool fire() {
        if (!armedMs)
            return false;
        armedMs.reset();
        const std::function<void()> f = fire_;
        f();
        return true;
    }
    std::optional<int> armedMs;

private:
    std::function<void()> fire_;
};

const std::vector<emu::Window> kSaved{window(1, 3, Rect(0, 0, 1920, 1080)),
                                      window(2, 5, Rect(960, 540, 2880, 1620), 1)};
const std::vector<emu::Window> kOther{window(9, 1, Rect(0, 0, 100, 100))};

class LayoutWritesTest : public SceneEmulatorTest {
protected:
    void SetUp() override {
        SceneEmulatorTest::SetUp();
        auto t = std::make_unique<HandTimer>();
        timer = t.get();
        ops->layoutWrites().setTiming(clock, std::move(t));
    }

    QString dat(int scene, int group = 0) const {
        return root.path() + QStringLiteral("/Sights/%1.%2.dat").arg(group).arg(scene);
    }
    QString png(int scene, int group = 0) const {
        return root.path() + QStringLiteral("/Sights/%1.%2.png").arg(group).arg(scene);
    }
    // The window ids the scene's layout file holds (nothing when there is no file).
    std::optional<std::vector<int>> storedIds(int scene) const {
        WndMgr read;
        if (!ops->layoutFiles().getSceneDataFromFile(0, scene, read))
            return std::nullopt;
        std::vector<int> ids;
        for (int i = 0; i < read.getWndCount(); ++i)
            ids.push_back(read.getWnd(i)->wndId);
        return ids;
    }
    // Stores a scene in the controller only (no console files).
    void storeInController(int scene, const std::vector<emu::Window>& windows) {
        emulator->state().scenes[{0, scene}].windows = windows;
    }

    ManualClock clock;
    HandTimer* timer = nullptr;
};

TEST_F(LayoutWritesTest, RecallWritesTheWallAsRecalledHalfASecondLater) {
    storeInController(5, kSaved);
    ASSERT_EQ(recall(5, 0, false), SceneRecallResult::Done);
    EXPECT_FALSE(QFile::exists(dat(5)));
    EXPECT_EQ(timer->armedMs, DeferredLayoutWrites::kDelayMs);

    // What the operator does next does not reach the file: it holds the recalled wall.
    host.canvas(0)->clearWnds();
    clock.advance(DeferredLayoutWrites::kDelayMs);
    ASSERT_TRUE(timer->fire());
    EXPECT_EQ(storedIds(5), (std::vector<int>{1, 2}));
    EXPECT_EQ(QImage(png(5)).size(), QSize(600, 400));
    EXPECT_FALSE(timer->armedMs);
    EXPECT_EQ(ops->layoutWrites().waitingCount(), 0);
}

TEST_F(LayoutWritesTest, RecallsInARowWriteEachSceneOnceAtItsOwnTime) {
    storeInController(5, kSaved);
    storeInController(6, kOther);
    ASSERT_EQ(recall(5, 0, false), SceneRecallResult::Done);
    clock.advance(200);
    // Scene 5 again, then scene 6: one write of 5 with the later wall, still due at 500 ms.
    emulator->state().scenes[{0, 5}].windows = {kSaved[1]};
    ASSERT_EQ(recall(5, 0, false), SceneRecallResult::Done);
    ASSERT_EQ(recall(6, 0, false), SceneRecallResult::Done);
    EXPECT_EQ(timer->armedMs, 300);

    clock.advance(300);
    ASSERT_TRUE(timer->fire());
    EXPECT_EQ(storedIds(5), (std::vector<int>{2}));
    EXPECT_FALSE(QFile::exists(dat(6)));
    EXPECT_EQ(timer->armedMs, 200);

    // A timer that wakes early writes nothing that is not due, and waits again.
    clock.advance(100);
    ASSERT_TRUE(timer->fire());
    EXPECT_FALSE(QFile::exists(dat(6)));
    EXPECT_EQ(timer->armedMs, 100);
    clock.advance(100);
    ASSERT_TRUE(timer->fire());
    EXPECT_EQ(storedIds(6), (std::vector<int>{9}));

    // The current windows (scene 0) leave no files behind.
    ASSERT_EQ(recall(0, 0, false), SceneRecallResult::Done);
    EXPECT_EQ(ops->layoutWrites().waitingCount(), 0);
}

TEST_F(LayoutWritesTest, SaveAndDeleteDropTheWaitingWrite) {
    // Save: the file holds the saved wall, and the recall's older snapshot never lands.
    storeInController(5, kOther);
    ASSERT_EQ(recall(5, 0, false), SceneRecallResult::Done);
    showOnWall(kSaved);
    ASSERT_TRUE(save(5, QString(), 0, false));
    EXPECT_EQ(storedIds(5), (std::vector<int>{1, 2}));
    EXPECT_FALSE(ops->layoutWrites().isWaiting(0, 5));

    // Delete ("删除"): the files stay as they were, the recall's snapshot is forgotten.
    ASSERT_EQ(recall(5, 0, false), SceneRecallResult::Done);
    emulator->state().scenes[{0, 5}].windows = kOther;
    ASSERT_EQ(recall(5, 0, false), SceneRecallResult::Done);
    ops->deleteSceneData(0, 5);
    EXPECT_FALSE(ops->layoutWrites().isWaiting(0, 5));
    clock.advance(DeferredLayoutWrites::kDelayMs);
    timer->fire();
    EXPECT_EQ(storedIds(5), (std::vector<int>{1, 2}));

    // Removing the scene's files (scene manager, controller list) also forgets it.
    ASSERT_EQ(recall(5, 0, false), SceneRecallResult::Done);
    ops->removeSceneFiles(0, 5);
    clock.advance(DeferredLayoutWrites::kDelayMs);
    timer->fire();
    EXPECT_FALSE(QFile::exists(dat(5)));
    EXPECT_FALSE(QFile::exists(png(5)));
}

TEST_F(LayoutWritesTest, PreviewAndTheEndWriteWhatIsWaiting) {
    storeInController(5, kSaved);
    storeInController(6, kOther);
    ASSERT_EQ(recall(5, 0, false), SceneRecallResult::Done);
    ASSERT_EQ(recall(6, 0, false), SceneRecallResult::Done);

    // The preview of scene 5 shows the layout of its last recall.
    std::optional<std::vector<int>> seen;
    host.onPreview = [&](int id, int) { seen = storedIds(id); };
    host.previewAnswer = false;
    EXPECT_EQ(recall(5, 0, true), SceneRecallResult::Refused);
    EXPECT_EQ(seen, (std::vector<int>{1, 2}));
    EXPECT_TRUE(ops->layoutWrites().isWaiting(0, 6));

    // A flush (before a backup) writes everything; so does the end of the operations.
    ASSERT_EQ(recall(5, 0, false), SceneRecallResult::Done);
    ops->layoutWrites().flush();
    EXPECT_EQ(storedIds(6), (std::vector<int>{9}));
    EXPECT_FALSE(timer->armedMs);
    QFile::remove(dat(5));
    ASSERT_EQ(recall(5, 0, false), SceneRecallResult::Done);
    ops.reset();
    EXPECT_TRUE(QFile::exists(dat(5)));
}

}  // namespace
}  // namespace vx::test
