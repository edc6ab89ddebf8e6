// Controller and card queries: what the console reads when it connects.

#include "emulator_fixture.h"

#include "controller_emulator/state_preset.h"

namespace vx::emu::test {
namespace {

class QueryCommands : public EmulatorTest {
protected:
    void SetUp() override {
        ControllerState s = testState();
        s.id = QStringLiteral("1-2-3-40");
        s.version = 2;
        // VGA, empty, VGA, DECODER2, IPH24K, IPCVBS16.
        setCards(s, {1, 0, 1, 10, 32, 34});
        start(s);
    }
};

TEST_F(QueryCommands, IdentityAndVersion) {
    EXPECT_EQ(ask("<REID>"), lines({"REID,1,2,3,40", "REID,OK"}));
    EXPECT_EQ(ask("<rdvs>"), lines({"RDVS,2", "RDVS,OK"}));
    EXPECT_EQ(ask("<rbp0>"), lines({"RBP0,OK"}));
}

TEST_F(QueryCommands, CardListsInTheirThreeForms) {
    // Types move into the printable range: 1 -> 33, 10 -> 42, 32 -> 76, 34 -> 78; empty 0.
    EXPECT_EQ(ask("<rcn5>"), lines({"RCN5,1,33,0,33,42,76,78", "RCN5,OK"}));
    EXPECT_EQ(ask("<rcn3>"), lines({"RCN3,33,0,33,42,76,78", "RCN3,OK"}));
    // Older form: runs of one type as type, first slot, slot after the run.
    EXPECT_EQ(ask("<rcn1>"), lines({"RCN1,1,1,2,1,3,4,10,4,5,32,5,6,34,6,7", "RCN1,OK"}));
    // Decoder cards only.
    EXPECT_EQ(ask("<rcn6>"), lines({"RCN6,1,0,0,0,42,76,0", "RCN6,OK"}));
}

TEST_F(QueryCommands, RunsOfOneTypeShareATriple) {
    ControllerState s = testState();
    setCards(s, {2, 2, 2, 0, 0, 4});
    start(s);
    EXPECT_EQ(ask("<rcn1>"), lines({"RCN1,2,1,4,4,6,7", "RCN1,OK"}));
}

TEST_F(QueryCommands, CardDetailsPerSlot) {
    Card& c = *state().card(3);
    c.cpu = 1200;
    c.fpgaVersion = 23;
    c.address = {10, 0, 0, 7, 255, 255, 0, 0, 10, 0, 0, 1};
    EXPECT_EQ(ask("<rdc1,3>"), lines({"RDC1,3,1200,512,128,1,0,0,0,1,0,0,1,0,0,23", "RDC1,OK"}));
    EXPECT_EQ(ask("<rdc2,3>"), lines({"RDC2,3,10,0,0,7,255,255,0,0,10,0,0,1", "RDC2,OK"}));
    EXPECT_EQ(ask("<rdc3,3>").first().split(',').size(), 18);
    for (const char* f : {"<rdc1,2>", "<rdc2,9>", "<rdc3,0>", "<rdc1>"})
        EXPECT_EQ(ask(f), lines({"ERR"})) << f;
}

TEST_F(QueryCommands, BoardAndCardVersionRecords) {
    // Main board: byte 0, product 1, type 1.0, hardware 2, main version 2.1.0.5, zeros.
    EXPECT_EQ(ask("<RHVR,1,0>"),
              lines({"RHVR,1,0,1,000101000202010005000000000000000000", "RHVR,OK"}));
    // Input card of slot 3 (index 5): its type is the record's type.
    state().card(3)->version.mainVersion = {3, 2, 1, 0};
    const QStringList input = ask("<RHVR,3,5>");
    ASSERT_EQ(input.size(), 2);
    EXPECT_EQ(input.first().section(u',', 4).mid(4, 2).toInt(nullptr, 16), state().card(3)->type);
    EXPECT_EQ(input.first().section(u',', 4).mid(10, 8), QStringLiteral("03020100"));
    // An empty slot and an input card read as output card answer no record.
    EXPECT_EQ(ask("<RHVR,3,99>"), lines({"RHVR,OK"}));
    EXPECT_EQ(ask("<RHVR,4,5>"), lines({"RHVR,OK"}));
    state().versionsSupported = false;
    EXPECT_EQ(ask("<RHVR,1,0>"), lines({"RHVR,0,0,0", "RHVR,OK"}));
    EXPECT_EQ(ask("<RHVR,1>"), lines({"ERR"}));
}

TEST_F(QueryCommands, DDR3CountersPerDirectionAndChannel) {
    state().ddr3Errors[{1, 3}] = 300;
    EXPECT_EQ(ask("<RDDR,1,3>"), lines({"RDDR,1,3,1,44", "RDDR,OK"}));
    EXPECT_EQ(ask("<RDDR,0,3>"), lines({"RDDR,0,3,0,0", "RDDR,OK"}));
    for (const char* f : {"<RDDR,2,1>", "<RDDR,0,0>", "<RDDR,1>"})
        EXPECT_EQ(ask(f), lines({"ERR"})) << f;
}

TEST_F(QueryCommands, WallGroupsOnlyOnAControllerWithGroups) {
    EXPECT_EQ(ask("<rcng>"), lines({"ERR"}));
    ControllerState s = testState();
    s.wallCount = 3;
    s.groups = true;
    s.walls[1].valid = false;
    start(s);
    EXPECT_EQ(ask("<rcng>"), lines({"RCNG,1,0,1,0", "RCNG,OK"}));
}

TEST_F(QueryCommands, NetworkSettingsWrittenAndReadBack) {
    // A discovery answer has no closing line: the read ends by its time-out.
    EXPECT_EQ(link->exchange("<rnet>", 300),
              lines({"RNET,192,168,1,100,255,255,255,0,192,168,1,1,0,26,43,60,77,94"}));
    EXPECT_EQ(ask("<SNET,1,2,3,4,5,6,10,1,2,3,255,0,0,0,10,1,2,254>"), lines({"SNET,OK"}));
    EXPECT_EQ(link->exchange("<rnet>", 300),
              lines({"RNET,10,1,2,3,255,0,0,0,10,1,2,254,1,2,3,4,5,6"}));
    EXPECT_EQ(ask("<SNET,1,2,3>"), lines({"ERR"}));
}

TEST_F(QueryCommands, LoopOutBaud) {
    EXPECT_EQ(ask("<rebr>"), lines({"REBR,96", "REBR,OK"}));
    EXPECT_EQ(ask("<chbr,1152>"), lines({"CHBR,OK"}));
    EXPECT_EQ(ask("<rebr>"), lines({"REBR,1152", "REBR,OK"}));
    EXPECT_EQ(ask("<chbr,0>"), lines({"ERR"}));
}

TEST_F(QueryCommands, SignalStatesFollowTheCards) {
    // Ports per slot: VGA 2, empty 0, VGA 2, DECODER2 2, IPH24K 2, IPCVBS16 2.
    EXPECT_EQ(ask("<RIS1>"), lines({"RIS1,1,2,0,2,2,2,2", "RIS1,OK"}));
    state().setSignal(1, 2, false);
    state().setSignal(4, 1, false);
    // One byte per channel, two channels per slot.
    EXPECT_EQ(ask("<rcis>"), lines({"RCIS,1,0,0,0,1,1,0,1,1,1,1,1", "RCIS,OK"}));
    // Bits most significant first over the ports of the cards: 10 11 01 11 11 -> B7 C0.
    const int version = state().signalVersion;
    EXPECT_EQ(ask("<RIS2,0>"),
              lines({qPrintable(QStringLiteral("RIS2,%1,B7C0").arg(version)), "RIS2,OK"}));
    // Asking with the number just seen: nothing changed.
    EXPECT_EQ(ask(QStringLiteral("<RIS2,%1>").arg(version).toLatin1()), lines({"RIS2,OK"}));
    state().setSignal(1, 2, true);
    EXPECT_EQ(ask(QStringLiteral("<RIS2,%1>").arg(version).toLatin1()),
              lines({qPrintable(QStringLiteral("RIS2,%1,F7C0").arg(version + 1)), "RIS2,OK"}));
}

}  // namespace
}  // namespace vx::emu::test
