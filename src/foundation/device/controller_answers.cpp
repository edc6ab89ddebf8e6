#include "foundation/device/controller_answers.h"

#include "foundation/device/controller_frame.h"

#include <algorithm>

namespace vx {

namespace {

bool isRefusalText(QByteArrayView text) {
    return text.trimmed().compare("ERR", Qt::CaseInsensitive) == 0;
}

bool isClosingText(QByteArrayView text, const QByteArray& word) {
    return !word.isEmpty() && sameAnswerName(text.trimmed(), QByteArray(word + ",OK"));
}

}  // namespace

QByteArray controllerAnswerWord(QByteArrayView text) {
    if (isRefusalText(text))
        return {};
    const qsizetype comma = text.indexOf(',');
    return (comma < 0 ? text : text.first(comma)).trimmed().toByteArray().toUpper();
}

bool ControllerAnswers::Running::sentWord(const QByteArray& word) const {
    return std::find(sends.begin(), sends.end(), word) != sends.end();
}

void ControllerAnswers::exchangeBegins(qint64 nowMs) {
    if (running_)
        exchangeEnds(nowMs);
    running_ = Running{};
}

void ControllerAnswers::sent(QByteArrayView frame) {
    if (!running_)
        return;
    const QByteArray word = getReplyKey(frame, false).trimmed().toUpper();
    if (!word.isEmpty())
        running_->sends.push_back(word);
}

void ControllerAnswers::exchangeEnds(qint64 nowMs) {
    // A held answer nobody read any more counts as owed (it was taken as such).
    held_.reset();
    if (!running_)
        return;
    const Running r = std::move(*running_);
    running_.reset();
    std::vector<QByteArray> order;  // each word once, in the order first sent
    std::map<QByteArray, int> sends;
    for (const QByteArray& w : r.sends) {
        if (sends[w]++ == 0)
            order.push_back(w);
    }
    const auto count = [](const std::map<QByteArray, int>& m, const QByteArray& w) {
        const auto it = m.find(w);
        return it == m.end() ? 0 : it->second;
    };
    // A refusal answers one frame, whichever word it had: the oldest left unanswered.
    int refusals = r.refusals + r.refusalsTakenAsOwed;
    for (const QByteArray& w : order) {
        int owe = sends[w] - count(r.answered, w) - count(r.takenAsOwed, w);
        const int refused = std::clamp(owe, 0, refusals);
        owe -= refused;
        refusals -= refused;
        if (owe > 0)
            owed_.owe({.names = w, .answers = owe, .until = nowMs + kOwedForMs});
    }
}

void ControllerAnswers::countReply(const QByteArray& word, bool refusal, bool closing) {
    Running& r = *running_;
    if (refusal) {
        if (r.sends.empty())
            return;
        ++r.refusals;
        r.inAnswer.clear();
    } else {
        if (!r.sentWord(word))
            return;  // not an answer of the running exchange
        if (r.inAnswer != word)
            ++r.answered[word];
        r.inAnswer = closing ? QByteArray() : word;
    }
    // The running exchange is answered: what was owed before it will not come any more, and
    // an answer held before it was owed after all.
    owed_.clear();
    inPart_.reset();
    held_.reset();
}

ControllerAnswers::Take ControllerAnswers::takenAsOwed(QByteArrayView text,
                                                       const QByteArray& word, bool refusal,
                                                       bool first, qint64 nowMs) {
    ++owedTaken_;
    const bool runningMayOwnIt =
        running_ && (refusal ? !running_->sends.empty() : running_->sentWord(word));
    if (!first) {
        // The rest of an answer: held with its beginning, or gone with it.
        if (!held_ || !runningMayOwnIt)
            return Take::Owed;
        held_->lines << text.toByteArray();
        held_->lastAtMs = nowMs;
        return Take::Held;
    }
    // Another owed answer came after the one held: that one was owed after all.
    held_.reset();
    if (!runningMayOwnIt)
        return Take::Owed;
    if (refusal)
        ++running_->refusalsTakenAsOwed;
    else
        ++running_->takenAsOwed[word];
    held_ = Held{{text.toByteArray()}, word, nowMs};
    return Take::Held;
}

ControllerAnswers::Take ControllerAnswers::take(QByteArrayView text, qint64 nowMs) {
    owed_.expire(nowMs);
    const bool refusal = isRefusalText(text);
    const QByteArray word = controllerAnswerWord(text);
    if (!refusal && word.isEmpty())
        return Take::Reply;
    const bool closing = isClosingText(text, word);
    if (inPart_) {
        if (!refusal && word == inPart_->word && nowMs - inPart_->lastAtMs < kAnswerGapMs) {
            inPart_->lastAtMs = nowMs;
            if (closing) {
                owed_.settleId(inPart_->id);
                inPart_.reset();
            }
            return takenAsOwed(text, word, refusal, false, nowMs);
        }
        // Its answer ended without a closing line.
        owed_.settleId(inPart_->id);
        inPart_.reset();
    }
    const OwedAnswers::Owed* found =
        owed_.wouldSettle(refusal ? QByteArrayView() : QByteArrayView(word), 0, nowMs);
    if (!found) {
        if (running_)
            countReply(word, refusal, closing);
        return Take::Reply;
    }
    const quint64 id = found->id;
    // Owed before it and still unanswered: the controller answered past them.
    owed_.forgetIf([id](const OwedAnswers::Owed& o) { return o.id < id; });
    if (closing || refusal)
        owed_.settleId(id);
    else
        inPart_ = InPart{id, word, nowMs};
    return takenAsOwed(text, word, refusal, true, nowMs);
}

std::optional<qint64> ControllerAnswers::heldDueAt() const {
    if (!held_)
        return std::nullopt;
    return held_->lastAtMs + kHoldMs;
}

QByteArrayList ControllerAnswers::releaseHeld(qint64 nowMs) {
    if (!held_ || nowMs < held_->lastAtMs + kHoldMs)
        return {};
    const Held held = std::move(*held_);
    held_.reset();
    if (!running_)
        return {};
    // Nothing came after it: the running exchange's own reply, and what was owed of its word
    // was lost.
    if (held.word.isEmpty())
        --running_->refusalsTakenAsOwed;
    else
        --running_->takenAsOwed[held.word];
    for (const QByteArray& line : held.lines) {
        const QByteArray word = controllerAnswerWord(line);
        countReply(word, isRefusalText(line), isClosingText(line, word));
    }
    return held.lines;
}

void ControllerAnswers::clear() {
    owed_.clear();
    inPart_.reset();
    held_.reset();
}

int ControllerAnswers::answersOwed(QByteArrayView word) const {
    if (word.isEmpty())
        return owed_.answersOwed();
    return owed_.answersOwed(
        [word](const OwedAnswers::Owed& o) { return sameAnswerName(o.names, word); });
}

}  // namespace vx
