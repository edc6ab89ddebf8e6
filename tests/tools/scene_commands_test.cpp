// Scenes kept in the controller: save, recall, list, rename, delete.

#include "emulator_fixture.h"

namespace vx::emu::test {
namespace {

// Sends scene frames to a running emulator and compares each reply with its literal lines, looking
// into state() where a reply cannot show the effect. A scene is stored under its wall and number
// together, the wall counted from 0, so the ungrouped tests find theirs at wall 0. The grouped
// fixture runs two walls and names the wall, counted from 1, as the last field of a frame. Within
// a test the frames build on one another, so their order matters.
class SceneCommands : public EmulatorTest {};

TEST_F(SceneCommands, SavedSceneComesBackOnRecall) {
    ask("<open,1,1,0,0,0,960,540>");
    ask("<ope2,2,3,0,960,0,1920,540,0,0,100,100>");
    EXPECT_EQ(ask("<save,5>"), lines({"SAVE,OK"}));
    ask("<sall>");
    // Window 7 is opened after the save so that the recall has something to replace: had it only
    // added windows, CALL,0 below would list window 7 as well.
    ask("<open,7,2,0,0,0,10,10>");

    EXPECT_EQ(ask("<CALL,5>"),
              lines({"CALL,1,1,0,0,960,540,0", "CALL,2,3,960,0,1920,540,0", "CALL,OK"}));
    // The recall put the scene on the wall.
    EXPECT_EQ(ask("<CALL,0>"),
              lines({"CALL,1,1,0,0,960,540,0", "CALL,2,3,960,0,1920,540,0", "CALL,OK"}));
    // CAL2 carries four more numbers per window: zeros for window 1, and for window 2 the
    // 0,0,100,100 that ope2 gave it.
    EXPECT_EQ(ask("<CAL2,5>"), lines({"CAL2,1,1,0,0,960,540,0,0,0,0,0",
                                      "CAL2,2,3,960,0,1920,540,0,0,0,100,100", "CAL2,OK"}));
    // The queued form with the lower-case word does the same.
    ask("<sall>");
    EXPECT_EQ(ask("<call,5>").last(), QStringLiteral("CALL,OK"));
    EXPECT_EQ(state().walls[0].windows.size(), 2u);
}

TEST_F(SceneCommands, UnknownSceneIsRefusedExceptTheProbe) {
    ask("<open,1,1,0,0,0,10,10>");
    EXPECT_EQ(ask("<CALL,9>"), lines({"ERR"}));
    // 255 gets the bare closing line although no such scene exists, and save refuses that number,
    // so the probe cannot meet a stored scene.
    EXPECT_EQ(ask("<CAL2,255>"), lines({"CAL2,OK"}));
    EXPECT_EQ(state().walls[0].windows.size(), 1u);  // neither touched the wall
}

TEST_F(SceneCommands, SaveNumbersOutsideTheStoreAreRefused) {
    for (const char* f : {"<save,0>", "<save,72>", "<save,255>"})
        EXPECT_EQ(ask(f), lines({"ERR"})) << f;
    EXPECT_EQ(ask("<save,71>"), lines({"SAVE,OK"}));
}

TEST_F(SceneCommands, ListRenameDelete) {
    ask("<save,3>");
    ask("<save,1>");
    // Saved as 3 then 1 but listed by number. After the wall come position, count, scene number
    // and name, so "0,2,2,3," is entry 2 of 2, scene 3, unnamed.
    EXPECT_EQ(ask("<RLST>"), lines({"RLST,0,1,2,1,", "RLST,0,2,2,3,", "RLST,OK"}));
    // Names arrive percent-coded UTF-8 and are listed the same way (lower-case hex).
    EXPECT_EQ(ask("<sren,1,%41%42>"), lines({"SREN,OK"}));
    EXPECT_EQ(ask("<sren,3,%E5%A4%A7>"), lines({"SREN,OK"}));
    EXPECT_EQ(state().scenes.at({0, 3}).name, QStringLiteral("大"));
    EXPECT_EQ(ask("<RLST>"), lines({"RLST,0,1,2,1,%41%42", "RLST,0,2,2,3,%e5%a4%a7", "RLST,OK"}));
    EXPECT_EQ(ask("<sdel,1>"), lines({"SDEL,OK"}));
    EXPECT_EQ(ask("<sdel,1>"), lines({"ERR"}));
    EXPECT_EQ(ask("<sren,1,%41>"), lines({"ERR"}));
    // Position and count are worked out per listing: with scene 1 gone, scene 3 becomes entry 1 of
    // 1.
    EXPECT_EQ(ask("<RLST>"), lines({"RLST,0,1,1,3,%e5%a4%a7", "RLST,OK"}));
}

class GroupedScenes : public EmulatorTest {
protected:
    void SetUp() override {
        ControllerState s = testState();
        s.wallCount = 2;
        s.groups = true;
        start(s);
    }
};

TEST_F(GroupedScenes, ScenesBelongToTheirWall) {
    ask("<open,1,1,0,0,0,10,10,2>");
    EXPECT_EQ(ask("<save,4,2>"), lines({"SAVE,OK"}));
    EXPECT_EQ(ask("<RLST,2>"), lines({"RLST,2,1,1,4,", "RLST,OK"}));
    EXPECT_EQ(ask("<RLST,1>"), lines({"RLST,OK"}));
    EXPECT_EQ(ask("<CALL,4,1>"), lines({"ERR"}));
    EXPECT_EQ(ask("<sren,4,%41,2>"), lines({"SREN,OK"}));
    // The delete through the wrong wall comes first; the one after it succeeds only if scene 4
    // survived.
    EXPECT_EQ(ask("<sdel,4,1>"), lines({"ERR"}));
    EXPECT_EQ(ask("<sdel,4,2>"), lines({"SDEL,OK"}));
}

}  // namespace
}  // namespace vx::emu::test
