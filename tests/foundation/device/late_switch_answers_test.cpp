// Late answers of a matrix matched to the switches it left unanswered: answers that come
// together settle one switch each, in order; an answer in parts is one answer; a refusal
// settles its switch as not made; a switch of several frames waits for all its answers; a
// command of several routes settles them all; bytes that are no text are one answer; what
// comes while a read runs, or after a command was answered in time, is no late answer.
// Switches whose frames went on TCP connections of their own are settled by the answer on
// their connection only, in whatever order the connections bring them; a connection that goes
// has what it brought judged and its switch waits no more.

#include "foundation/device/late_switch_answers.h"
#include "foundation/services/matrix_driver.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace vx;

namespace {

constexpr int kMatrix = 1;

std::string settledText(const std::vector<LateSwitchAnswers::Settled>& settled) {
    std::string out;
    for (const auto& s : settled)
        out += std::to_string(s.input) + ">" + std::to_string(s.output) +
               (s.made ? " made;" : " refused;");
    return out;
}

}  // namespace

TEST(LateSwitchAnswers, EachAnswerSettlesTheOldestSwitchItAnswers) {
    using Route = LateSwitchAnswers::Route;
    struct Case {
        const char* name;
        std::function<void(LateSwitchAnswers&)> waiting;
        QByteArrayList pieces;  // collected one after another
        const char* settled;    // by the first judgement
        bool stillTakes;        // a switch still waits for its answer afterwards
    };
    const auto two = [](LateSwitchAnswers& l) {
        l.expect(kMatrix, {Route{4, 3}}, 1);
        l.expect(kMatrix, {Route{5, 4}}, 1);
    };
    const Case cases[] = {
        {"two answers in one piece", two, {"OK\r\nOK\r\n"}, "4>3 made;5>4 made;", false},
        {"a refusal, then a made one", two, {"ERR\r\n", "OK\r\n"}, "4>3 refused;5>4 made;", false},
        {"one answer in parts", two, {"O", "K\r", "\n"}, "4>3 made;", true},
        {"bracketed answers together", two, {"<ERR><OK>"}, "4>3 refused;5>4 made;", false},
        {"framed answers together", two, {"\002OK\003\002ERR\003"}, "4>3 made;5>4 refused;", false},
        {"a NAK refuses", two, {"\x15"}, "4>3 refused;", true},
        {"bytes that are no text are one answer",
         two,
         {QByteArray("\x96\x01\x01\x01\x00\x96\x01\x01\x01\x00", 10)},
         "4>3 made;",
         true},
        {"a switch of two frames waits for both",
         [](LateSwitchAnswers& l) {
             l.expect(kMatrix, {Route{4, 3}}, 2);
         },
         {"OK\r\n"},
         "",
         true},
        {"a switch of two frames is refused by either answer",
         [](LateSwitchAnswers& l) {
             l.expect(kMatrix, {Route{4, 3}}, 2);
         },
         {"OK\r\nERR\r\n"},
         "4>3 refused;",
         false},
        {"one command of several routes settles them all",
         [](LateSwitchAnswers& l) {
             l.expect(kMatrix, {Route{4, 3}, Route{4, 4}}, 1);
         },
         {"OK\r\n"},
         "4>3 made;4>4 made;",
         false},
        {"more answers than switches",
         [](LateSwitchAnswers& l) {
             l.expect(kMatrix, {Route{4, 3}}, 1);
         },
         {"OK\r\nOK\r\nOK\r\n"},
         "4>3 made;",
         false},
    };
    const BaseMatrix driver;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LateSwitchAnswers late;
        c.waiting(late);
        ASSERT_TRUE(late.takes(kMatrix));
        qint64 now = 1000;
        for (const QByteArray& piece : c.pieces) {
            late.collect(kMatrix, piece, now);
            now += 50;
        }
        // Judged once quiet: after the last piece, not the first.
        ASSERT_EQ(late.judgeAt(kMatrix), now - 50 + LateSwitchAnswers::kQuietMs);
        EXPECT_EQ(settledText(late.judge(kMatrix, &driver)), c.settled);
        EXPECT_EQ(late.judgeAt(kMatrix), std::nullopt);
        EXPECT_EQ(late.takes(kMatrix), c.stillTakes);
    }
}

TEST(LateSwitchAnswers, NothingIsTakenWhileAReadRunsOrOnceTheMatrixAnsweredInTime) {
    LateSwitchAnswers late;
    EXPECT_FALSE(late.takes(kMatrix));  // no switch waits
    late.expect(kMatrix, {{4, 3}}, 1);
    late.readBegins(kMatrix);
    EXPECT_FALSE(late.takes(kMatrix));  // the bytes are that read's reply
    late.readEnds(kMatrix);
    EXPECT_TRUE(late.takes(kMatrix));
    EXPECT_FALSE(late.takes(kMatrix + 1));  // another matrix owes nothing
    late.answeredInTime(kMatrix);
    EXPECT_FALSE(late.takes(kMatrix));
}

// On the one stream a read's bytes begin with the answers switches still owe: those settle
// them and only what follows is the read's reply; late bytes collected before the read come
// first (whole once quiet, else the read's bytes go on them); an answer cut off is held until
// its rest comes, and collected as a late answer once the read ends.
TEST(LateSwitchAnswers, AReadsBytesGoFirstToTheAnswersSwitchesOwe) {
    using Route = LateSwitchAnswers::Route;
    struct Piece {
        qint64 at;
        QByteArray bytes;
        const char* reply;  // what the read is given
    };
    struct Case {
        const char* name;
        std::function<void(LateSwitchAnswers&)> waiting;
        QByteArray collectedAt1000;  // late bytes before the read
        std::vector<Piece> read;
        const char* settledInRead;
        const char* settledAfter;  // once the read ended and all is quiet
    };
    const auto one = [](LateSwitchAnswers& l) { l.expect(kMatrix, {Route{4, 3}}, 1); };
    const auto two = [](LateSwitchAnswers& l) {
        l.expect(kMatrix, {Route{4, 3}}, 1);
        l.expect(kMatrix, {Route{5, 4}}, 1);
    };
    const Case cases[] = {
        {"no switch waits", [](LateSwitchAnswers&) {}, {}, {{1100, "OK\r\n", "OK\r\n"}}, "", ""},
        {"the owed answer, nothing after", one, {}, {{1100, "OK\r\n", ""}}, "4>3 made;", ""},
        {"the owed refusal, then the reply",
         one,
         {},
         {{1100, "ERR\r\nOK\r\n", "OK\r\n"}},
         "4>3 refused;",
         ""},
        {"two owed, oldest first, then the reply",
         two,
         {},
         {{1100, "OK\r\n", ""}, {1150, "ERR\r\nERR\r\n", "ERR\r\n"}},
         "4>3 made;5>4 refused;",
         ""},
        {"an owed answer in parts", one, {}, {{1100, "ER", ""}, {1120, "R\r\nOK\r\n", "OK\r\n"}},
         "4>3 refused;", ""},
        {"a line end coming alone is no reply",
         one,
         {},
         {{1100, "OK\r", ""}, {1120, "\n", ""}},
         "4>3 made;",
         ""},
        {"late bytes before the read go on with it",
         two,
         "ER",
         {{1050, "R\r\nOK\r\nOK\r\n", "OK\r\n"}},
         "4>3 refused;5>4 made;",
         ""},
        {"late bytes before the read, quiet since, are whole",
         two,
         "ERR",
         {{1300, "OK\r\nOK\r\n", "OK\r\n"}},
         "4>3 refused;5>4 made;",
         ""},
        {"a part held when the read ends is a late answer",
         two,
         {},
         {{1100, "OK\r\nERR", ""}},
         "4>3 made;",
         "5>4 refused;"},
        {"bytes that are no text are one answer",
         two,
         {},
         {{1100, QByteArray("\x96\x01\x01\x01\x00\x96\x01\x01\x01\x00", 10), ""}},
         "4>3 made;",
         ""},
        {"switches on connections of their own owe nothing here",
         [](LateSwitchAnswers& l) { l.expect(kMatrix, {Route{4, 3}}, 1, {11}); },
         {},
         {{1100, "OK\r\n", "OK\r\n"}},
         "",
         ""},
    };
    const BaseMatrix driver;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LateSwitchAnswers late;
        c.waiting(late);
        if (!c.collectedAt1000.isEmpty())
            late.collect(kMatrix, c.collectedAt1000, 1000);
        late.readBegins(kMatrix);
        std::vector<LateSwitchAnswers::Settled> settled;
        for (const Piece& piece : c.read) {
            EXPECT_EQ(late.takeOwedAnswers(kMatrix, piece.bytes, piece.at, &driver, settled),
                      QByteArray(piece.reply))
                << piece.bytes.toStdString();
        }
        EXPECT_EQ(settledText(settled), c.settledInRead);
        late.readEnds(kMatrix);
        EXPECT_EQ(settledText(late.judge(kMatrix, &driver, 5000)), c.settledAfter);
    }
}

TEST(LateSwitchAnswers, AnAnswerOnAConnectionOfItsOwnSettlesTheSwitchThatWentOnIt) {
    using Route = LateSwitchAnswers::Route;
    struct Piece {
        quint64 connection;
        QByteArray bytes;
    };
    struct Case {
        const char* name;
        std::function<void(LateSwitchAnswers&)> waiting;
        std::vector<Piece> pieces;
        const char* settled;
        std::vector<quint64> stillWaitingOn;
    };
    const auto two = [](LateSwitchAnswers& l) {
        l.expect(kMatrix, {Route{4, 3}}, 1, {11});
        l.expect(kMatrix, {Route{5, 4}}, 1, {12});
    };
    const Case cases[] = {
        {"the later switch answered first", two, {{12, "OK\r\n"}}, "5>4 made;", {11}},
        {"each its own, in reverse order",
         two,
         {{12, "OK\r\n"}, {11, "ERR\r\n"}},
         "5>4 made;4>3 refused;",
         {}},
        {"an answer in parts on one connection", two, {{11, "O"}, {11, "K\r\n"}}, "4>3 made;", {12}},
        {"a connection carries one answer", two, {{11, "OK\r\nOK\r\n"}}, "4>3 made;", {12}},
        {"the one stream settles none of them", two, {{0, "OK\r\n"}}, "", {11, 12}},
        {"a connection no switch waits on settles none", two, {{13, "OK\r\n"}}, "", {11, 12}},
        {"a switch of two frames waits for both connections",
         [](LateSwitchAnswers& l) {
             l.expect(kMatrix, {Route{4, 3}}, 2, {11, 12});
         },
         {{12, "OK\r\n"}},
         "",
         {11}},
        {"either of its connections refuses it",
         [](LateSwitchAnswers& l) {
             l.expect(kMatrix, {Route{4, 3}}, 2, {11, 12});
         },
         {{12, "OK\r\n"}, {11, "ERR\r\n"}},
         "4>3 refused;",
         {}},
        {"the stream's switches and the connections' apart",
         [](LateSwitchAnswers& l) {
             l.expect(kMatrix, {Route{4, 3}}, 1, {11});
             l.expect(kMatrix, {Route{5, 4}}, 1);
         },
         {{0, "ERR\r\n"}},
         "5>4 refused;",
         {11}},
    };
    const BaseMatrix driver;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LateSwitchAnswers late;
        c.waiting(late);
        for (const Piece& piece : c.pieces)
            late.collect(kMatrix, piece.bytes, 1000, piece.connection);
        EXPECT_EQ(settledText(late.judge(kMatrix, &driver)), c.settled);
        EXPECT_EQ(late.connectionsWaiting(kMatrix), c.stillWaitingOn);
    }
}

TEST(LateSwitchAnswers, ASwitchOnItsOwnConnectionWaitsAsLongAsTheConnection) {
    const BaseMatrix driver;
    LateSwitchAnswers late;
    late.expect(kMatrix, {{4, 3}}, 1, {11});
    late.expect(kMatrix, {{5, 4}}, 1, {12});
    late.expect(kMatrix, {{6, 5}}, 1);
    // A command answered in time ends the wait on the one stream only.
    late.answeredInTime(kMatrix);
    EXPECT_EQ(late.connectionsWaiting(kMatrix), (std::vector<quint64>{11, 12}));
    EXPECT_TRUE(late.takes(kMatrix));

    // Collections are judged once each is quiet.
    late.collect(kMatrix, "OK\r\n", 1000, 11);
    late.collect(kMatrix, "ERR", 1150, 12);
    EXPECT_EQ(late.judgeAt(kMatrix), 1000 + LateSwitchAnswers::kQuietMs);
    EXPECT_EQ(settledText(late.judge(kMatrix, &driver, 1000 + LateSwitchAnswers::kQuietMs)),
              "4>3 made;");
    EXPECT_EQ(late.judgeAt(kMatrix), 1150 + LateSwitchAnswers::kQuietMs);

    // The connection goes before its answer was quiet: what it brought is judged now.
    EXPECT_EQ(settledText(late.forgetConnection(kMatrix, 12, &driver)), "5>4 refused;");
    EXPECT_EQ(late.judgeAt(kMatrix), std::nullopt);

    // One that goes without an answer: its switch waits no more.
    late.expect(kMatrix, {{7, 6}}, 1, {13});
    EXPECT_EQ(settledText(late.forgetConnection(kMatrix, 13, &driver)), "");
    EXPECT_TRUE(late.connectionsWaiting(kMatrix).empty());
    late.collect(kMatrix, "OK\r\n", 2000, 13);
    EXPECT_EQ(settledText(late.judge(kMatrix, &driver)), "");
    EXPECT_FALSE(late.takes(kMatrix));
}
