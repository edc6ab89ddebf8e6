// The bracketed ASCII protocol: commands, handshake, reply check and routing query.

#include "drivers/matrix/bracketed_protocol.h"
#include "drivers/matrix/matrix_cases.h"
#include "drivers/matrix/scripted_link.h"

using namespace vx;
using namespace vx::matrix;
using namespace vx::matrix::test;

// Covers the bracketed text protocol from building commands to reading answers. Table rows fix the
// command text, then a ScriptedLink stands in for the device: it hands out prepared replies and
// records what was sent, so each exchange can be checked from both sides. The routing tests first
// check the parser alone and then the query that sends one command per output and writes the
// parsed inputs back into the routes.
TEST(BracketedProtocol, CommandRows) {
    const CmdCase rows[] = {
        {"TRICOLOR3", Op::Switch, 1, 0xA0, 1, 2, "<1,2,1,D,V>"},
        {"TRICOLOR3", Op::Switch, 0, 0xA2, 1, 2, "<1,2,V>"},
        {"HYTD", Op::Multi, 1, 0xA0, 0, 0, "<1,2,3,4,1,D,V>", false, {1, 3}, {2, 4}},
        {"QX_santachi_V", Op::Multi, 0, 0xA0, 0, 0, "<1,2,V>", false, {1}, {2}},
        {"Respect", Op::Call, 1, 0xA0, 5, 0, "<5,1,D,R>"},
        {"Korvane_T", Op::Save, 1, 0xA0, 5, 0, "<5,1,D,S>"},
        {"TRICOLOR3", Op::Call, 0, 0xA0, 5, 0, "<5,R>"},
        {"TRICOLOR3", Op::Save, 0, 0xA0, 5, 0, "<5,S>"},
    };
    for (const CmdCase& c : rows)
        expectCase(c);
    auto d = matrixRegistry().create(QStringLiteral("Korvane_T"));
    EXPECT_EQ(d->getMaxSwitchsPerCmd(), 32);
    EXPECT_TRUE(d->supportsScene() && d->supportsHandshake() && d->supportsReplyCheck() &&
                d->supportsRouteQuery());
}

TEST(BracketedProtocol, HandshakeAndReplyCheck) {
    auto d = matrixRegistry().create(QStringLiteral("TRICOLOR3"));
    ScriptedLink link;
    link.replies = {"<anything>"};
    EXPECT_TRUE(d->handshake(1, link));
    EXPECT_EQ(link.sent, QByteArrayList{"<F>"});
    EXPECT_EQ(link.lastPrepare, (QList<int>{2000, 1, 10, 0}));
    // With no reply scripted the handshake fails; any text at all was enough above. A reset also
    // clears the record of sent commands.
    link.reset({});
    EXPECT_FALSE(d->handshake(1, link));
    // The check looks for "ok" in any case and anywhere in the reply, so brackets or trailing text
    // do no harm.
    for (const char* reply : {"<OK>", "ok", "Ok,done"}) {
        link.reset({reply});
        EXPECT_TRUE(d->checkReply(1, link)) << reply;
    }
    for (const char* reply : {"", "<ERR>"}) {
        link.reset({reply});
        EXPECT_FALSE(d->checkReply(1, link)) << reply;
    }
}

TEST(BracketedProtocol, RoutingAnswers) {
    // Zero and no value differ: an answer of the right shape without a usable number gives 0,
    // while text that lacks IN followed by OUT gives nullopt, which makes queryRoutes fail.
    const std::pair<const char*, std::optional<int>> rows[] = {
        {"IN12->OUT2", 12},         {"in12->out2", 12}, {"IN->OUT2", 0},         {"INx->OUT2", 0},
        {"OUT2 IN5", std::nullopt}, {"", std::nullopt}, {"<ERR>", std::nullopt},
    };
    for (const auto& [reply, input] : rows)
        EXPECT_EQ(BracketedMatrix::parseRouteReply(reply), input) << reply;
}

TEST(BracketedProtocol, RoutingQueryStopsAtTheFirstUnansweredOutput) {
    auto d = matrixRegistry().create(QStringLiteral("TRICOLOR3"));
    ScriptedLink link;
    std::vector<MatrixRoute> none;
    EXPECT_TRUE(d->queryRoutes(1, none, link));
    EXPECT_TRUE(link.sent.isEmpty());

    // The 9s are markers that show which inputs the query has overwritten; the third number is the
    // output asked for.
    std::vector<MatrixRoute> routes{{9, 9, 2, 1}, {9, 9, 3, 1}, {9, 9, 4, 1}};
    link.reset({"IN12->OUT2", "in7->out3", "IN->OUT4"});
    EXPECT_TRUE(d->queryRoutes(1, routes, link));
    EXPECT_EQ(link.sent, (QByteArrayList{"<2,1,D,O>", "<3,1,D,O>", "<4,1,D,O>"}));
    EXPECT_EQ(link.lastPrepare, (QList<int>{2000, 1, 10, 1}));
    EXPECT_EQ((std::vector<int>{routes[0].input, routes[1].input, routes[2].input}),
              (std::vector<int>{12, 7, 0}));
    EXPECT_EQ(routes[0].inputSub, 0);

    routes = {{9, 9, 2, 1}, {9, 9, 3, 1}, {9, 9, 4, 1}};
    // The second answer has its parts in the wrong order, so the query ends there and output 4 is
    // never asked.
    link.reset({"IN5->OUT2", "OUT3 IN5"});
    EXPECT_FALSE(d->queryRoutes(0, routes, link));
    EXPECT_EQ(link.sent, (QByteArrayList{"<2,O>", "<3,O>"}));
    EXPECT_EQ(routes[0].input, 5);  // answered before the failure
    EXPECT_EQ(routes[1].input, 9);
    EXPECT_EQ(routes[2].input, 9);
}
