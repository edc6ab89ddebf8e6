// The answers the controller's stream owes: every line settles the command it answers. An
// exchange's frames whose answers it did not take are owed once it ends; an owed answer is
// taken out of what arrives (with the rest of its lines), in order, before the reply of a
// newer exchange of its word; a backlog answered at once after a stop is sorted out whole; an
// answer to a later command ends the wait for what was owed before it; an owed answer of the
// running exchange's word is held until the next answer shows whose it was, so a lost answer
// costs no read; a new link, or the deadline, ends every wait.

#include "foundation/device/controller_answers.h"

#include <gtest/gtest.h>

#include <QByteArrayList>

using namespace vx;

namespace {

// A script of steps, ";" between them:
//   begin / end        an exchange begins or ends
//   send WORD,...      a frame of it went out
//   line TEXT          a controller line comes and is a reply (no owed answer)
//   owed TEXT          a controller line comes and answers an owed command
//   held TEXT          a controller line comes, answers an owed command and is held
//   wait MS            the clock goes on
//   release N          N held lines are given back as the running exchange's reply
//   clear              the link is set up again
struct Case {
    const char* name;
    const char* script;
    int owedAfter;  // answers owed at the end
};

void run(const Case& c) {
    SCOPED_TRACE(c.name);
    ControllerAnswers answers;
    qint64 now = 1000;
    const QByteArrayList steps = QByteArray(c.script).split(';');
    int n = 0;
    for (QByteArray step : steps) {
        step = step.trimmed();
        SCOPED_TRACE("step " + std::to_string(++n) + ": " + step.toStdString());
        const qsizetype space = step.indexOf(' ');
        const QByteArray verb = space < 0 ? step : step.first(space);
        const QByteArray arg = space < 0 ? QByteArray() : step.mid(space + 1);
        if (verb == "begin") {
            answers.exchangeBegins(now);
        } else if (verb == "end") {
            answers.exchangeEnds(now);
        } else if (verb == "send") {
            answers.sent(QByteArray('<' + arg + '>'));
        } else if (verb == "line") {
            EXPECT_EQ(answers.take(arg, now), ControllerAnswers::Take::Reply);
        } else if (verb == "owed") {
            EXPECT_EQ(answers.take(arg, now), ControllerAnswers::Take::Owed);
        } else if (verb == "held") {
            EXPECT_EQ(answers.take(arg, now), ControllerAnswers::Take::Held);
        } else if (verb == "release") {
            EXPECT_EQ(answers.releaseHeld(now).size(), arg.toLongLong());
        } else if (verb == "wait") {
            now += arg.toLongLong();
        } else if (verb == "clear") {
            answers.clear();
        } else {
            ADD_FAILURE() << "unknown step";
        }
    }
    EXPECT_EQ(answers.answersOwed(), c.owedAfter);
}

}  // namespace

TEST(ControllerAnswers, EveryLineSettlesTheCommandItAnswers) {
    const Case cases[] = {
        {"answered in time",
         "begin; send CAL2,0; line CAL2,1,5,0,0,960,540,0; line CAL2,OK; end", 0},
        {"answered late: the answer of a read that ended is taken out",
         "begin; send CAL2,0; end; owed CAL2,1,5,0,0,960,540,0; owed CAL2,OK", 0},
        {"answered late inside the next read: the earlier answer goes first, the read gets its own",
         "begin; send CAL2,0; end; begin; send CAL2,0; held CAL2,1,5,0,0,960,540,0; held CAL2,OK;"
         "line CAL2,1,5,960,540,1920,1080,0; line CAL2,OK; wait 1000; release 0; end",
         0},
        {"a backlog answered at once after a stop is sorted out before the new read's reply",
         "begin; send move,1; send move,1; send move,1; end;"
         "begin; send CAL2,0; end; begin; send CAL2,0; end; begin; send CAL2,9; end;"
         "begin; send open,9; send open,9; send open,9; end;"
         "begin; send CAL2,0;"
         "owed MOVE,OK; owed MOVE,OK; owed MOVE,OK;"
         "held CAL2,1,5,0,0,960,540,0; held CAL2,OK; held CAL2,1,5,0,0,960,540,0; held CAL2,OK;"
         "held CAL2,9,6,0,0,960,540,0; held CAL2,OK; owed OPEN,OK; owed OPEN,OK; owed OPEN,OK;"
         "line CAL2,1,5,0,540,960,1080,0; line CAL2,9,6,0,0,960,540,0; line CAL2,OK; wait 1000;"
         "release 0; end",
         0},
        {"never answered: it stays owed", "begin; send CAL2,0; end; wait 60000", 1},
        {"a lost answer costs no read: the one answer after it is the read's own",
         "begin; send CAL2,0; end; begin; send CAL2,0; held CAL2,1; held CAL2,OK; wait 299;"
         "release 0; wait 1; release 2; end; begin; send CAL2,0; line CAL2,1; line CAL2,OK; end",
         0},
        {"answers of a lost one's word and of another: each settles its own",
         "begin; send open,1; end; begin; send CAL2,0; end; begin; send CAL2,0; owed OPEN,OK;"
         "held CAL2,1; held CAL2,OK; wait 300; release 2; end",
         0},
        {"a frame written three times owes the answers its reply was not",
         "begin; send move,1; send move,1; send move,1; line MOVE,OK; end;"
         "begin; send move,2; held MOVE,OK; held MOVE,OK; line MOVE,OK; end",
         0},
        {"a refusal answers the oldest owed command",
         "begin; send open,1; end; begin; send move,1; held ERR; line MOVE,OK; end", 0},
        {"a refusal that was the running exchange's own",
         "begin; send open,1; end; begin; send move,1; held ERR; wait 300; release 1; end", 0},
        {"an answer of the running exchange ends the wait for what was owed before it",
         "begin; send open,1; end; begin; send move,1; line MOVE,OK; end; line OPEN,OK", 0},
        {"an answer to a later owed command ends the wait for the earlier ones",
         "begin; send open,1; end; begin; send move,1; end; owed MOVE,OK; line OPEN,OK", 0},
        {"an owed answer without closing line ends at the next line of another word",
         "begin; send REID; end; begin; send RVER; owed REID,12,34,56,78; line RVER,3;"
         "line RVER,OK; end",
         0},
        {"after a gap a line of the same word is another answer",
         "begin; send RNET; end; begin; send RNET; end; owed RNET,1; wait 1500; owed RNET,2;"
         "owed RNET,OK",
         0},
        {"lines of no command sent pass and end no wait",
         "begin; send open,1; end; begin; send move,1; line RCIS,1,0; end", 2},
        {"what is held for an exchange that ends is owed",
         "begin; send CAL2,0; end; begin; send CAL2,0; held CAL2,1; held CAL2,OK; end;"
         "wait 300; release 0",
         0},
        {"a link set up again owes nothing",
         "begin; send CAL2,0; end; clear; begin; send CAL2,0; line CAL2,1; line CAL2,OK; end", 0},
        {"past the deadline nothing is owed",
         "begin; send CAL2,0; end; wait 600000; begin; send CAL2,0; line CAL2,1; line CAL2,OK;"
         "end",
         0},
        {"frames sent while no exchange runs owe nothing", "send open,1; line OPEN,OK", 0},
    };
    for (const Case& c : cases)
        run(c);
}
