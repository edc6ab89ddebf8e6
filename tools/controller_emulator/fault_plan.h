#pragma once
// Faults the emulator injects on request, for one command word or for every word: no
// answer, a command carried out whose answer is lost, a late answer, "ERR" instead of the answer, an answer split over two writes,
// answers merged into one write (split and merge on TCP and serial only: on UDP a datagram
// is always one whole answer frame), an answer without its last frame, a burst of unrelated
// frames before the answer (as many datagrams or writes, or all in one), the answer sent by
// a stranger from another port, an answer whose numbers are huge, or malformed frames of the
// answer's word ahead of the answer. A fault can be limited to a number of frames.

#include <QString>
#include <map>
#include <optional>

namespace vx::emu {

// Malformed frames of the answer's own word that go out ahead of the good answer (each in a
// datagram or write of its own). The text frames carry no check byte: line noise shows as
// garbled bytes inside a frame.
enum class Malformed {
    None,
    Cut,        // the first answer line cut in the middle, without its closing ">"
    Oversized,  // the first answer line padded with items to about 64,000 bytes
    Garbled,    // the first answer line with control and high bytes inside its items
    Junk,       // the first answer line with every item after the word made no number
    Flood,      // kMalformedFlood junk lines, each of them different
};

struct FaultRule {
    bool silence = false;      // the frame is dropped: not carried out, not answered
    bool refuse = false;       // answered "ERR" and not carried out
    bool unanswered = false;   // carried out, but its answer is lost
    bool split = false;        // every reply frame goes out in two writes
    bool merge = false;        // the reply frames go out in one write (a single frame waits
                               // for the next reply to the same peer)
    bool partial = false;      // the reply's last frame is left out (a list without its
                               // closing line); a one-frame reply is left out whole
    int delayMs = 0;           // the answer leaves this late
    int burst = 0;             // unrelated frames sent ahead of the answer, one write each
    int flood = 0;             // unrelated frames sent ahead of the answer, all in one write
    int strangerEveryMs = -1;  // >= 0: not answered by the controller; a stranger on
                               // another UDP port sends the answer, then again every this
                               // many ms (at most kStrangerRepeats times in all)
    bool huge = false;         // the answer's numbers become 2147483647
    Malformed malformed = Malformed::None;
    int times = -1;            // frames it still applies to; -1 for every frame

    static constexpr int kStrangerRepeats = 60;
    // Fewer than a socket's or the console's reply buffer holds: the flood is read whole.
    static constexpr int kMalformedFlood = 200;
    static constexpr int kOversizedBytes = 64000;

    static FaultRule silent(int times = -1) { return {.silence = true, .times = times}; }
    static FaultRule refused(int times = -1) { return {.refuse = true, .times = times}; }
    static FaultRule answerLost(int times = -1) { return {.unanswered = true, .times = times}; }
    static FaultRule splitReply(int times = -1) { return {.split = true, .times = times}; }
    static FaultRule mergeReplies(int times = -1) { return {.merge = true, .times = times}; }
    static FaultRule partialReply(int times = -1) { return {.partial = true, .times = times}; }
    static FaultRule delayed(int ms, int times = -1) { return {.delayMs = ms, .times = times}; }
    static FaultRule burstBefore(int frames, int times = -1) {
        return {.burst = frames, .times = times};
    }
    static FaultRule floodBefore(int frames, int times = -1) {
        return {.flood = frames, .times = times};
    }
    static FaultRule fromStranger(int everyMs, int times = -1) {
        return {.strangerEveryMs = everyMs, .times = times};
    }
    static FaultRule hugeNumbers(int times = -1) { return {.huge = true, .times = times}; }
    static FaultRule malformedAhead(Malformed kind, int times = -1) {
        return {.malformed = kind, .times = times};
    }
};

// A fault for one word, or for every word when `word` is empty.
struct NamedFault {
    QString word;
    FaultRule rule;
};

// A fault in the program's text form "WORD=KIND[/TIMES]": KIND is silent, refused,
// unanswered, split,
// merge, partial, delay:MS, burst:N, flood:N, stranger:MS, huge or malformed:cut|oversized|
// garbled|junk|flood; WORD "*" means every
// word; TIMES limits it to that many frames.
// Nothing (with a message) for any other text.
std::optional<NamedFault> parseFault(const QString& text, QString* error);

// The names of the malformed kinds as the text form writes them, Malformed::None left out.
const std::map<QString, Malformed>& malformedKinds();

class FaultPlan {
public:
    // A word's own fault wins over the global one.
    void setFor(const QString& word, const FaultRule& rule);
    void setGlobal(const FaultRule& rule);
    // setFor, or setGlobal for a fault without word.
    void set(const NamedFault& fault);
    void clearFor(const QString& word);
    void clear();

    // The fault that applies to one received frame of this word; it uses up one of its
    // times and goes when none is left.
    std::optional<FaultRule> take(const QString& word);

private:
    static std::optional<FaultRule> use(std::optional<FaultRule>& slot);

    std::map<QString, std::optional<FaultRule>> perWord_;
    std::optional<FaultRule> global_;
};

}  // namespace vx::emu
