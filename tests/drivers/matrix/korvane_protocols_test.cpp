// The maker's own matrix protocols: command rows, the input remapping file of the mixed
// matrix, the group file of the U/T series and the interactive operations.

#include "drivers/matrix/korvane_protocols.h"
#include "drivers/matrix/matrix_cases.h"
#include "drivers/matrix/scripted_link.h"
#include "testsupport/temp_data_root.h"

using namespace vx;
using namespace vx::matrix;
using namespace vx::matrix::test;

// Checks the command text of the Korvane drivers, then how two of them are steered by files under
// Config and how they talk to a device. The file tests write a small INI file into a temporary
// data root and compare the commands built from it, so the root has to exist before a driver is
// asked and live as long as the commands are built. The last tests use a ScriptedLink for
// handshake, reply check and route query, where the U series uses its group file once more to
// match answers to outputs.
TEST(KorvaneProtocols, CommandRows) {
    // The plain Korvane scene commands leave the address out: address 7 still gives "5,R".
    // Korvane_Quillon carries it but drops both the address and the D when it is 0. The row with
    // the range 0 to -1 has no pairs and yields only the tail of the command.
    const CmdCase rows[] = {
        {"Korvane", Op::Switch, 1, 0xA1, 1, 2, "1,2,1,D,V"},
        {"Korvane", Op::Switch, 2, 0xB0, 3, 4, "3,4,2,D,A"},
        {"Korvane", Op::Switch, 1, 0xA2, 1, 2, "1,2,1,D,A"},
        {"Korvane", Op::Switch, 1, 0xB2, 1, 2, "1,2,1,D,A"},
        {"Korvane", Op::Switch, 1, 0xA5, 1, 2, "1,2,1,D,V"},
        {"Korvane", Op::Switch, 1, 0xA0, 1, 2, "1,2,1,D,V"},
        {"Korvane", Op::Switch, 1, 0xA6, 1, 2, "1,2,1,D,Y"},
        {"Korvane", Op::Call, 7, 0xA0, 5, 0, "5,R"},
        {"Korvane", Op::Save, 7, 0xA0, 5, 0, "5,S"},
        {"Korvane_AV", Op::Switch, 1, 0xA0, 1, 2, "1,2,1,D,Y"},
        {"Korvane_AV", Op::Switch, 1, 0xA2, 1, 2, "1,2,1,D,Y"},
        {"Delvora", Op::Switch, 1, 0xA1, 1, 2, "1,2,1,D,V"},
        {"QX_santachi_D", Op::Call, 1, 0xA1, 9, 0, "9,R"},
        {"Korvane_MultiMode", Op::Call, 1, 0xA0, 5, 0, "[call,1,5]"},
        {"Korvane_MultiMode", Op::Save, 1, 0xA0, 5, 0, "[save,1,5]"},
        {"Korvane_MultiMode", Op::Switch, 1, 0xA0, 5, 2, "[swch,1,5,0,2]"},  // no file
        {"Korvane_Quillon", Op::Switch, 1, 0xA1, 1, 2, "(1,2,1,D,V)"},
        {"Korvane_Quillon", Op::Switch, 0, 0xA1, 1, 2, "(1,2,V)"},
        {"Korvane_Quillon", Op::Multi, 0, 0xA3, 0, 0, "(1,2,3,4,B)", false, {1, 3}, {2, 4}},
        {"Korvane_Quillon", Op::Multi, 3, 0xA2, 0, 0, "(3,D,A)", false, {1}, {2}, 0, -1},
        {"Korvane_Quillon", Op::Call, 1, 0xA0, 5, 0, "(5,1,D,R)"},
        {"Korvane_Quillon", Op::Call, 0, 0xA0, 5, 0, "(5,R)"},
        {"Korvane_Quillon", Op::Save, 1, 0xA0, 5, 0, "(5,1,D,S)"},
        {"Korvane_Quillon", Op::Save, 0, 0xA0, 5, 0, "(5,S)"},
        {"Korvane_U", Op::Switch, 1, 0xA0, 1, 2, "<SWCH,1,0,2,1>"},  // no file
        {"Korvane_U", Op::Switch, 0, 0xA0, 1, 2, "<SWCH,1,0,2>"},
    };
    // An empty data root makes the rows marked "no file" independent of the files on the machine
    // that runs the test.
    vx::test::TempDataRoot root;
    for (const CmdCase& c : rows)
        expectCase(c);
    auto quillon = matrixRegistry().create(QStringLiteral("Korvane_Quillon"));
    EXPECT_EQ(quillon->getMaxSwitchsPerCmd(), 32);
    EXPECT_TRUE(quillon->supportsScene());
}

TEST(KorvaneProtocols, MixedMatrixRemapsInputsThroughItsFile) {
    vx::test::TempDataRoot root;
    // A line maps an input to a new input and sub-input. For 5 the pair 12,3 is used as it stands,
    // and 7=14 gets sub-input 0. A zero or unreadable input, as for 6 and 8, discards the whole
    // line, its 3 or 2 included, and the route's own number goes out with sub-input 0.
    root.write(QStringLiteral("Config/QXMM.ini"), "[Map]\r\n5=12,3\r\n6=0,3\r\n7=14\r\n8=x,2\r\n");
    const CmdCase rows[] = {
        {"Korvane_MultiMode", Op::Switch, 1, 0xA0, 5, 2, "[swch,1,12,3,2]"},
        {"Korvane_MultiMode", Op::Switch, 1, 0xA0, 6, 2, "[swch,1,6,0,2]"},
        {"Korvane_MultiMode", Op::Switch, 1, 0xA0, 7, 2, "[swch,1,14,0,2]"},
        {"Korvane_MultiMode", Op::Switch, 1, 0xA0, 8, 2, "[swch,1,8,0,2]"},
        {"Korvane_MultiMode", Op::Switch, 1, 0xA0, 9, 2, "[swch,1,9,0,2]"},
    };
    for (const CmdCase& c : rows)
        expectCase(c);
}

TEST(KorvaneProtocols, USeriesMapsThroughItsGroupFile) {
    vx::test::TempDataRoot root;
    // A group line gives the first output the group owns. Output 20 lies in group 2, which starts
    // at 17, and is sent as 20-17+1 = 4.
    root.write(QStringLiteral("Config/U1.ini"),
               "[Input]\r\n3=30\r\n4=40,2\r\n5=x,y\r\n6=1,2,3\r\n"
               "[Output]\r\n9=90\r\n10=11,7\r\n"
               "[Group]\r\n1=1\r\n2=17\r\n10=33\r\n");
    const auto sw = [](int in, int sub, int out) {
        auto d = matrixRegistry().create(QStringLiteral("Korvane_U"));
        return d->getSwitchCmd(1, 0xA0, MatrixRoute{in, sub, out, 1}).bytes;
    };
    EXPECT_EQ(sw(1, 0, 20), "<SWCH,1,0,4,2>");
    EXPECT_EQ(sw(1, 0, 5), "<SWCH,1,0,5,1>");
    // The group lines sorted as text ("1=1", "10=33", "2=17") and scanned from the last:
    // group 2 owns output 40 before group 10 is looked at.
    EXPECT_EQ(sw(1, 0, 40), "<SWCH,1,0,24,2>");
    // An input entry without a second number sends sub-input 0, not the 4 of the route.
    EXPECT_EQ(sw(3, 4, 2), "<SWCH,30,0,2,1>");
    EXPECT_EQ(sw(4, 4, 2), "<SWCH,40,2,2,1>");
    EXPECT_EQ(sw(5, 4, 2), "<SWCH,5,4,2,1>");  // numbers fall back to the route's
    EXPECT_EQ(sw(6, 4, 2), "<SWCH,6,4,2,1>");  // three items: no entry
    // An output found in the [Output] section skips the group scan: 90 is past the start of group
    // 2 but stays with group 1, the address. A second number in the entry, as in 11,7, names the
    // group.
    EXPECT_EQ(sw(1, 0, 9), "<SWCH,1,0,90,1>");
    EXPECT_EQ(sw(1, 0, 10), "<SWCH,1,0,11,7>");
}

// Installations of ten or more groups switch as their group files were written for.
TEST(KorvaneProtocols, USeriesScansTheGroupLinesInTextOrder) {
    vx::test::TempDataRoot root;
    QByteArray groups = "[Group]\r\n";
    // Groups of 16 outputs: group 2 starts at 17, group 9 at 129 and group 12 at 177.
    for (int g = 1; g <= 12; ++g)
        groups += QByteArray::number(g) + '=' + QByteArray::number((g - 1) * 16 + 1) + "\r\n";
    root.write(QStringLiteral("Config/U1.ini"), groups);
    // The section name in lower case, the spaces around the equals sign and the line without a
    // group number must all be tolerated.
    root.write(QStringLiteral("Config/U2.ini"), "[group]\r\n10 = 2\r\n1 = 3\r\nx=9\r\n");
    // The address picks the file, 1 for U1.ini and 2 for U2.ini.
    const auto sw = [](int addr, int out) {
        auto d = matrixRegistry().create(QStringLiteral("Korvane_U"));
        return d->getSwitchCmd(quint8(addr), 0xA0, MatrixRoute{1, 0, out, 1}).bytes;
    };
    const struct {
        int addr;
        int output;
        const char* cmd;
    } cases[] = {
        // "1=1", "10=145", "11=161", "12=177", "2=17", ..., "9=129": groups 9 down to 2
        // come first, so outputs past 128 stay with group 9.
        {1, 150, "<SWCH,1,0,22,9>"},
        {1, 200, "<SWCH,1,0,72,9>"},
        {1, 20, "<SWCH,1,0,4,2>"},
        {1, 16, "<SWCH,1,0,16,1>"},
        // "1=3" sorts before "10=2" ("=" before the digits): group 10 is met first.
        {2, 5, "<SWCH,1,0,4,10>"},
        {2, 2, "<SWCH,1,0,1,10>"},
        {2, 1, "<SWCH,1,0,1,2>"},  // no line owns output 1: the address stays the group
    };
    for (const auto& c : cases)
        EXPECT_EQ(sw(c.addr, c.output), c.cmd) << c.addr << " " << c.output;
}

TEST(KorvaneProtocols, USeriesSendsOneSceneCommandPerGroup) {
    vx::test::TempDataRoot root;
    const auto scenes = [](int addr) {
        auto d = matrixRegistry().create(QStringLiteral("Korvane_U"));
        CmdList list;
        // Calls and saves go into one list, so the joined text also proves that commands are
        // appended in order.
        EXPECT_TRUE(d->addCallSceneCmds(quint8(addr), 5, 0xA0, list).ok());
        EXPECT_TRUE(d->addSaveSceneCmds(quint8(addr), 6, 0xA0, list).ok());
        QByteArrayList parts;
        for (int i = 0; i < list.count(); ++i)
            parts << list.getCmd(i);
        return parts.join('|');
    };
    EXPECT_EQ(scenes(2), "<CALL,5,2>|<SAVE,6,2>");
    EXPECT_EQ(scenes(0), "<CALL,5>|<SAVE,6>");
    // Entries that are not positive numbers are skipped. The list replaces the address, so group 2
    // gets no command although it is the address used.
    root.write(QStringLiteral("Config/U2.ini"), "[Scene]\r\nGroups=1,x,3,-4\r\n");
    EXPECT_EQ(scenes(2), "<CALL,5,1>|<CALL,5,3>|<SAVE,6,1>|<SAVE,6,3>");
}

TEST(KorvaneProtocols, QuillonHandshakeReplyCheckAndRouteQuery) {
    auto d = matrixRegistry().create(QStringLiteral("Korvane_Quillon"));
    ASSERT_TRUE(d->supportsHandshake() && d->supportsReplyCheck() && d->supportsRouteQuery());
    ScriptedLink link;
    link.replies = {"(1,0,3,D,C)"};
    EXPECT_TRUE(d->handshake(3, link));
    EXPECT_EQ(link.sent, QByteArrayList{"(1,0,3,D,C)"});
    // The reply must match the command that was sent; here its first number is 0 instead of 1, so
    // the handshake fails.
    link.reset({"(0,0,C)"});
    EXPECT_FALSE(d->handshake(0, link));
    EXPECT_EQ(link.sent, QByteArrayList{"(1,0,C)"});
    link.reset({"(ok)"});
    EXPECT_TRUE(d->checkReply(0, link));
    link.reset({});
    EXPECT_FALSE(d->checkReply(0, link));

    std::vector<MatrixRoute> routes{{9, 9, 2, 1}, {9, 9, 5, 1}, {9, 9, 7, 1}};
    // One command asks for all three outputs, and the answers are matched to the routes by
    // position. An answer that ends early still counts as success and leaves the remaining routes
    // untouched.
    link.reset({"(4,x,V,O)"});
    EXPECT_TRUE(d->queryRoutes(1, routes, link));
    EXPECT_EQ(link.sent, QByteArrayList{"(2,5,7,1,D,O)"});
    EXPECT_EQ(routes[0].input, 4);
    EXPECT_EQ(routes[0].inputSub, 0);
    EXPECT_EQ(routes[1].input, 0);  // not a number
    EXPECT_EQ(routes[2].input, 9);  // "V" ends the answer
    // No answer, no closing O or no brackets: each fails the query before a route is changed.
    for (const char* bad : {"", "(ERR)", "(4,5,V)", "4,5,O"}) {
        std::vector<MatrixRoute> r{{9, 9, 2, 1}};
        link.reset({bad});
        EXPECT_FALSE(d->queryRoutes(0, r, link)) << bad;
        EXPECT_EQ(r[0].input, 9) << bad;
    }
}

TEST(KorvaneProtocols, USeriesHandshakeReplyCheckAndRouteQuery) {
    vx::test::TempDataRoot root;
    auto d = matrixRegistry().create(QStringLiteral("Korvane_U"));
    ScriptedLink link;
    link.replies = {"<reid,1>"};
    EXPECT_TRUE(d->handshake(1, link));
    EXPECT_EQ(link.sent, QByteArrayList{"<REID>"});
    // The check reads on past a reply that is not an OK and fails only once the replies run out.
    link.reset({"<BUSY>", "<ok>"});
    EXPECT_TRUE(d->checkReply(1, link));
    link.reset({"<BUSY>"});
    EXPECT_FALSE(d->checkReply(1, link));

    root.write(QStringLiteral("Config/U1.ini"),
               "[Scene]\r\nGroups=1,2\r\n[Group]\r\n1=1\r\n2=17\r\n");
    std::vector<MatrixRoute> routes{{0, 0, 2, 1}, {0, 0, 18, 1}, {0, 0, 3, 1}};
    // A record holds the output within the group, the input and, in its last field, the sub-input;
    // the x in between does no harm. Records may share one reply, split by a carriage return, and
    // "<OK>" ends a group whether it comes alone or in the same reply.
    link.reset(
        {"<CALL,2,7,0,0,0,0,1>\r<CALL,3,3,x,0,0,0,0>", "<OK>", "<CALL,2,9,0,0,0,0,4>\r<OK>"});
    EXPECT_TRUE(d->queryRoutes(1, routes, link));
    EXPECT_EQ(link.sent, (QByteArrayList{"<CALL,0,1>", "<CALL,0,2>"}));
    EXPECT_EQ(routes[0].input, 7);
    EXPECT_EQ(routes[0].inputSub, 1);
    // Group 2 starts at 17, so 18-17+1 = 2 selects the record for output 2 in that group's answer.
    EXPECT_EQ(routes[1].input, 9);  // output 18 is output 2 of group 2
    EXPECT_EQ(routes[1].inputSub, 4);
    EXPECT_EQ(routes[2].input, 3);
    // A silent group fails the query.
    link.reset({"<OK>"});
    std::vector<MatrixRoute> r{{5, 5, 2, 1}};
    EXPECT_FALSE(d->queryRoutes(1, r, link));
    EXPECT_EQ(r[0].input, 5);
}
