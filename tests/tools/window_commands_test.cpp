// Window commands over UDP: their effect shows in the window list read back with scene 0.

#include "emulator_fixture.h"

namespace vx::emu::test {
namespace {

// The tests send frames through ask() and compare the reply lines exactly, so a missing, extra or
// reordered line fails as well as a wrong field.
class WindowCommands : public EmulatorTest {
protected:
    // The suffix must bring its own comma: an empty one gives <CALL,0>, ",2" gives <CALL,0,2>,
    // which reads the wall of group 2.
    QStringList current(const char* suffix = "") {
        return ask(QByteArray("<CALL,0") + suffix + '>');
    }
};

TEST_F(WindowCommands, OpenMoveSizeCloseShowInTheReadBack) {
    EXPECT_EQ(ask("<open,3,5,0,0,0,1920,1080>"), lines({"OPEN,OK"}));
    // The third field comes back last in a CALL line: 4,6,1,100,100,500,400 is read back as
    // 4,6,100,100,500,400,1.
    EXPECT_EQ(ask("<open,4,6,1,100,100,500,400>"), lines({"OPEN,OK"}));
    EXPECT_EQ(current(),
              lines({"CALL,3,5,0,0,1920,1080,0", "CALL,4,6,100,100,500,400,1", "CALL,OK"}));

    // A move replaces the second and third fields together with the rectangle, so window 3 goes
    // from 5 and 0 to 7 and 2 while keeping its place in the list.
    EXPECT_EQ(ask("<move,3,7,2,10,20,970,560>"), lines({"MOVE,OK"}));
    EXPECT_EQ(ask("<size,4,6,1,0,0,3840,2160>"), lines({"SIZE,OK"}));
    EXPECT_EQ(current(),
              lines({"CALL,3,7,10,20,970,560,2", "CALL,4,6,0,0,3840,2160,1", "CALL,OK"}));

    EXPECT_EQ(ask("<shut,3>"), lines({"SHUT,OK"}));
    EXPECT_EQ(current(), lines({"CALL,4,6,0,0,3840,2160,1", "CALL,OK"}));
    EXPECT_EQ(ask("<sall>"), lines({"SALL,OK"}));
    // An empty wall still answers with the closing CALL,OK line, so a reader can tell "no windows"
    // from no answer.
    EXPECT_EQ(current(), lines({"CALL,OK"}));
}

TEST_F(WindowCommands, CropFormsCarryTheCropRectangle) {
    EXPECT_EQ(ask("<ope2,1,2,0,0,0,960,540,10,20,650,500>"), lines({"OPE2,OK"}));
    // In the crop read-back the third field stands between the two rectangles: 0,0,960,540, then
    // 0, then 10,20,650,500.
    EXPECT_EQ(ask("<CAL2,0>"), lines({"CAL2,1,2,0,0,960,540,0,10,20,650,500", "CAL2,OK"}));
    EXPECT_EQ(ask("<mov2,1,2,0,5,5,965,545,0,0,320,240>"), lines({"MOV2,OK"}));
    EXPECT_EQ(ask("<siz2,1,2,0,5,5,100,100,1,1,2,2>"), lines({"SIZ2,OK"}));
    // The stored window is examined directly, after two changes in a row, to show that the last
    // frame sent decides both the rectangle and the crop.
    const Window& w = state().walls[0].windows.at(0);
    EXPECT_EQ(w.rect, Rect(5, 5, 100, 100));
    EXPECT_TRUE(w.cropped);
    EXPECT_EQ(w.crop, Rect(1, 1, 2, 2));
    // A move without a crop drops it; the plain read-back has no crop fields.
    EXPECT_EQ(ask("<move,1,2,0,5,5,100,100>"), lines({"MOVE,OK"}));
    // A window without a crop still fills the crop fields of a CAL2 line, with four zeros, so the
    // line keeps its length.
    EXPECT_EQ(ask("<CAL2,0>"), lines({"CAL2,1,2,5,5,100,100,0,0,0,0,0", "CAL2,OK"}));
}

TEST_F(WindowCommands, OpeningAnExistingIdReplacesItInPlace) {
    ask("<open,1,1,0,0,0,10,10>");
    ask("<open,2,2,0,0,0,20,20>");
    // Window 1 is opened again after window 2. It takes the new input 9 and rectangle but stays
    // first in the list, so its layer does not change.
    EXPECT_EQ(ask("<open,1,9,0,0,0,30,30>"), lines({"OPEN,OK"}));
    EXPECT_EQ(current(), lines({"CALL,1,9,0,0,30,30,0", "CALL,2,2,0,0,20,20,0", "CALL,OK"}));
}

TEST_F(WindowCommands, LayerMovesTheWindowAndIsClamped) {
    for (const char* f :
         {"<open,1,1,0,0,0,10,10>", "<open,2,1,0,0,0,10,10>", "<open,3,1,0,0,0,10,10>"})
        ask(f);
    // The cases build on one another and must stay in this order. From 1,2,3 the first gives
    // 3,1,2; taking 3 out and putting it back at layer 2 then gives 1,3,2.
    struct Case {
        const char* frame;
        std::vector<int> order;  // window ids bottom first afterwards
    };
    const Case cases[] = {
        {"<movz,3,1>", {3, 1, 2}},
        {"<movz,3,2>", {1, 3, 2}},
        {"<movz,1,99>", {3, 2, 1}},  // beyond the count: on top
        {"<movz,1,0>", {1, 3, 2}},   // below 1: at the bottom
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ask(c.frame), lines({"MOVZ,OK"})) << c.frame;
        std::vector<int> order;
        for (const Window& w : state().walls[0].windows)
            order.push_back(w.id);
        EXPECT_EQ(order, c.order) << c.frame;
    }
    // Layers count from 1 at the bottom: the last case leaves 1,3,2, so window 3 is on layer 2.
    EXPECT_EQ(state().walls[0].layerOf(3), 2);
}

TEST_F(WindowCommands, RefusedFrames) {
    // One valid window is opened first, so that the refused frames meet a wall that is not empty
    // and the count at the end can show that none of them added or removed a window.
    ask("<open,1,1,0,0,0,10,10>");
    const char* refused[] = {
        "<move,9,1,0,0,0,10,10>",      // no window 9
        "<size,9,1,0,0,0,10,10>",      //
        "<shut,9>",                    //
        "<movz,9,1>",                  //
        "<open,1,1,0,0,0,10>",         // a field short
        "<open,1,1,0,0,0,10,10,1,2>",  // two fields too many
        "<open,1,x,0,0,0,10,10>",      // not a number
        "<open,2,1,0,0,0,10,10,2>",    // group 2 on a controller with one wall
        "<ope2,1,1,0,0,0,10,10>",      // crop form without the crop
        "<>",                          // no word
    };
    // A refused frame is answered with ERR alone, without the command word.
    for (const char* f : refused)
        EXPECT_EQ(ask(f), lines({"ERR"})) << f;
    EXPECT_EQ(state().walls[0].windows.size(), 1u);
}

TEST_F(WindowCommands, WordsAreMatchedWithoutCaseAndAnsweredInUpperCase) {
    EXPECT_EQ(ask("<OPEN,1,1,0,0,0,10,10>"), lines({"OPEN,OK"}));
    EXPECT_EQ(ask("<Move,1,1,0,0,0,20,20>"), lines({"MOVE,OK"}));
    // The words of the other edition name the same commands.
    EXPECT_EQ(ask("<xjck,2,1,0,0,0,10,10>"), lines({"XJCK,OK"}));
    EXPECT_EQ(ask("<xhqh,2,1,0,5,5,20,20>"), lines({"XHQH,OK"}));
    // The window lines of the read-back also start with the word sent, here DYCJ instead of CALL.
    EXPECT_EQ(ask("<dycj,0>"), lines({"DYCJ,1,1,0,0,20,20,0", "DYCJ,2,1,5,5,20,20,0", "DYCJ,OK"}));
}

TEST_F(WindowCommands, BatchShowsAtItsEnd) {
    ask("<open,1,1,0,0,0,10,10>");
    // From here until ENSW, changes are accepted but held back. The read-back in between must
    // still show window 1, which has already been shut in the batch.
    EXPECT_EQ(ask("<PRSW>"), lines({"PRSW,OK"}));
    ask("<shut,1>");
    ask("<open,2,3,0,0,0,50,50>");
    // Nothing changed on the wall yet.
    EXPECT_EQ(current(), lines({"CALL,1,1,0,0,10,10,0", "CALL,OK"}));
    EXPECT_EQ(ask("<ENSW>"), lines({"ENSW,OK"}));
    EXPECT_EQ(current(), lines({"CALL,2,3,0,0,50,50,0", "CALL,OK"}));
    // The batch must be gone after ENSW, not merely applied, so that later commands act at once.
    EXPECT_FALSE(state().batch.has_value());
    // An end without a start changes nothing.
    EXPECT_EQ(ask("<ENSW>"), lines({"ENSW,OK"}));
    EXPECT_EQ(state().walls[0].windows.size(), 1u);
}

class GroupedWindowCommands : public WindowCommands {
protected:
    // The wall count and the group switch are set in the state before start() receives it, which
    // gives these tests three walls to address by group number.
    void SetUp() override {
        ControllerState s = testState();
        s.wallCount = 3;
        s.groups = true;
        start(s);
    }
};

// The group is an optional last field counting from 1, so group 2 is walls[1]. Window ids are
// separate for each wall: id 1 is open on two walls here with different inputs.
TEST_F(GroupedWindowCommands, GroupNumberPicksTheWall) {
    EXPECT_EQ(ask("<open,1,1,0,0,0,10,10,2>"), lines({"OPEN,OK"}));
    EXPECT_EQ(ask("<open,1,2,0,0,0,20,20,3>"), lines({"OPEN,OK"}));
    EXPECT_EQ(current(",2"), lines({"CALL,1,1,0,0,10,10,0", "CALL,OK"}));
    EXPECT_EQ(current(",3"), lines({"CALL,1,2,0,0,20,20,0", "CALL,OK"}));
    EXPECT_EQ(current(",1"), lines({"CALL,OK"}));
    EXPECT_EQ(ask("<sall,2>"), lines({"SALL,OK"}));
    EXPECT_TRUE(state().walls[1].windows.empty());
    // Clearing group 2 must leave the window with the same id on group 3 alone.
    EXPECT_EQ(state().walls[2].windows.size(), 1u);
    EXPECT_EQ(ask("<open,1,1,0,0,0,10,10,4>"), lines({"ERR"}));  // only three walls
}

}  // namespace
}  // namespace vx::emu::test
