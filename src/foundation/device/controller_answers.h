#pragma once
// The answers the controller's stream owes (see OwedAnswers), and the exchange that runs on
// it now. The stream carries one exchange at a time: the frame of the send queue in flight
// (with its resends), or an exchange that holds the link (a read sequence, a probe). The
// controller answers in the order it received, each answer naming the command word it
// answers ("WORD,..." data lines, closed by "WORD,OK"; "ERR" names nothing).
//
// When an exchange ends, the answers of its frames it did not take are owed: a frame written
// three times owes three answers, one of them taken as its reply. Every controller line goes
// through take() once, when a reader takes it or when it is dropped unread: a line that
// answers an owed command (the oldest owed of its word; "ERR" the oldest of all) is taken out
// there, with the rest of that answer, so no newer exchange reads it as its own reply; a
// backlog the controller answers at once after a stop is sorted out line by line, in order,
// before any newer read sees a line of it. An answer to an owed command also ends the wait
// for what was owed before it (the controller answered past it), and so does an answer to
// the exchange running now.
//
// An answer can be lost (a datagram on the way), and then the next exchange of its word would
// take its own reply for that owed answer. So an owed answer of a word the running exchange
// waits for too is held aside (Held) until the answer after it shows whose it was: another
// answer within kHoldMs (the backlog goes on) makes it owed after all, and it is dropped;
// none makes it the running exchange's own reply, given back to be read (releaseHeld), and
// what was owed of its word was lost. A backlog comes at once, so a reply is late by kHoldMs
// at most, and only while answers are owed.

#include "foundation/device/owed_answers.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QByteArrayView>

#include <map>
#include <optional>
#include <vector>

namespace vx {

class ControllerAnswers {
public:
    static constexpr size_t kCapacity = 1024;
    // How long a command stays owed at most.
    static constexpr qint64 kOwedForMs = 10 * 60 * 1000;
    // The lines of one answer come together: a line of the same word after this gap begins
    // another answer.
    static constexpr qint64 kAnswerGapMs = 1000;
    // How long a held answer waits for the answer after it (see the class comment).
    static constexpr qint64 kHoldMs = 300;

    // An exchange begins on the stream (at `nowMs`; one still running ends first): the
    // frames sent until it ends are its.
    void exchangeBegins(qint64 nowMs);
    // A frame of the running exchange went out (nothing when none runs).
    void sent(QByteArrayView frame);
    // The running exchange ended (at `nowMs`): the answers of its frames it did not take are
    // owed from now; what was held for it is dropped.
    void exchangeEnds(qint64 nowMs);
    bool exchangeRuns() const { return running_.has_value(); }

    enum class Take {
        Reply,  // no owed answer: a reply for whoever reads
        Owed,   // an owed command's answer: gone
        Held,   // an owed command's answer that may be the running exchange's (see above)
    };
    // A controller line (the text between "<" and ">") reaches a reader or is dropped unread,
    // at `nowMs`: what it is.
    Take take(QByteArrayView text, qint64 nowMs);
    // When the held answer is due (nothing when none is held).
    std::optional<qint64> heldDueAt() const;
    // The held answer's lines when it is due at `nowMs` and nothing came after it: the running
    // exchange's own reply, to be read before anything else (empty otherwise).
    QByteArrayList releaseHeld(qint64 nowMs);
    // The link was set up again: nothing owed on the old one can come any more.
    void clear();

    // Answers owed now (of the word `word`, or of all).
    int answersOwed(QByteArrayView word = {}) const;
    // Owed answers taken out since the start.
    quint64 owedTaken() const { return owedTaken_; }

private:
    struct Running {
        std::vector<QByteArray> sends;          // the words of its frames, in send order
        std::map<QByteArray, int> answered;     // its answers taken, per word
        int refusals = 0;                       // "ERR" taken as its answer
        std::map<QByteArray, int> takenAsOwed;  // answers of its words taken as owed ones
        int refusalsTakenAsOwed = 0;
        QByteArray inAnswer;  // the word of its answer whose lines are coming
        bool sentWord(const QByteArray& word) const;
    };
    struct InPart {
        quint64 id = 0;
        QByteArray word;
        qint64 lastAtMs = 0;
    };
    struct Held {
        QByteArrayList lines;
        QByteArray word;  // empty for a refusal
        qint64 lastAtMs = 0;
    };
    void countReply(const QByteArray& word, bool refusal, bool closing);
    // A line of an owed answer was taken: held when the running exchange may be its owner.
    Take takenAsOwed(QByteArrayView text, const QByteArray& word, bool refusal, bool first,
                     qint64 nowMs);

    OwedAnswers owed_{kCapacity};
    std::optional<Running> running_;
    std::optional<InPart> inPart_;  // an owed answer whose lines are coming
    std::optional<Held> held_;
    quint64 owedTaken_ = 0;
};

// The command word of a controller line (its text up to the first comma, in upper case);
// empty for "ERR".
QByteArray controllerAnswerWord(QByteArrayView text);

}  // namespace vx
