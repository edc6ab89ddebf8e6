#pragma once
// One record of the answers a device's stream owes: the commands sent on it that were left
// unanswered while their sender waited (the device was stopped, slow, or the answer was
// lost). Every link keeps one per stream: the controller's lines, each matrix's link, each
// panel address, each codec. A command that times out is entered (owe) and stays owed until
// its answer comes, its deadline passes or the link is set up again (clear).
//
// An answer that arrives settles first the command it names: the one sent on the connection
// it came on, else the oldest owed command whose answer names what it names (a reply word, a
// screen, a window); an answer that names nothing settles the oldest owed command on the
// stream. An answer that names something no owed command names settles nothing: it is the
// reply of a command still waited for, or nobody's. What is owed is taken out of what arrives
// before a newer command sees it, so it is never taken as a newer command's reply.
//
// The record is bounded: past its capacity the oldest command gives way.

#include <QByteArray>
#include <QByteArrayView>

#include <deque>
#include <functional>
#include <limits>
#include <optional>
#include <vector>

namespace vx {

class OwedAnswers {
public:
    static constexpr size_t kDefaultCapacity = 256;
    static constexpr qint64 kForever = std::numeric_limits<qint64>::max();

    struct Owed {
        quint64 id = 0;           // given by owe(), counting up in the order commands are owed
        QByteArray names = {};    // what its answer names; empty: nothing (any answer is its)
        quint64 connection = 0;   // the connection only its answers come on; 0: the stream
        int answers = 1;          // answers it still owes
        qint64 until = kForever;  // owed no longer from this clock time (ms) on
        quint64 tag = 0;          // the owner's own: the exchange, switch or cell it was
    };

    explicit OwedAnswers(size_t capacity = kDefaultCapacity) : capacity_(capacity) {}

    // Enters a command (its `id` is given here and returned). One that owes no answer is not
    // entered (0). Past the capacity the oldest command gives way.
    quint64 owe(Owed owed);
    // One answer came (at `nowMs`) naming `names` (empty: nothing) on `connection` (0: the
    // stream): the command it settles, as it stands after it (`answers` 0: that was the last
    // it owed, and it is out of the record); nothing when it answers no owed command.
    std::optional<Owed> settle(QByteArrayView names, quint64 connection, qint64 nowMs);
    // One answer of the command `id` came (the rest of an answer it began): as settle().
    std::optional<Owed> settleId(quint64 id);
    // The command such an answer would settle, left as it is.
    const Owed* wouldSettle(QByteArrayView names, quint64 connection, qint64 nowMs) const;
    // Takes out the commands for which `drop` holds (an answer to a later command came, so
    // theirs will not; their connection went): those taken, oldest first.
    std::vector<Owed> forgetIf(const std::function<bool(const Owed&)>& drop);
    // The commands whose deadline passed by `nowMs`, taken out.
    std::vector<Owed> expire(qint64 nowMs);
    // The link was set up again: nothing it owed can come any more.
    std::vector<Owed> clear();

    bool empty() const { return owed_.empty(); }
    size_t size() const { return owed_.size(); }
    // Answers owed in all (or those whose command `count` holds for).
    int answersOwed(const std::function<bool(const Owed&)>& count = {}) const;
    // The oldest command for which `pick` holds (any when none given).
    const Owed* oldest(const std::function<bool(const Owed&)>& pick = {}) const;
    const std::deque<Owed>& all() const { return owed_; }

private:
    std::deque<Owed>::const_iterator find(QByteArrayView names, quint64 connection,
                                          qint64 nowMs) const;

    size_t capacity_;
    std::deque<Owed> owed_;
    quint64 next_ = 0;
};

// Whether two names are the same, letters compared without case.
bool sameAnswerName(QByteArrayView a, QByteArrayView b);

}  // namespace vx
