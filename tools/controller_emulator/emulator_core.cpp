#include "controller_emulator/emulator_core.h"

#include "foundation/text/gbk_codec.h"

namespace vx::emu {

EmulatorCore::EmulatorCore(ControllerState state)
    : state_(std::move(state)), table_(CommandTable::standard()) {}

ReplyPlan EmulatorCore::handleFrame(const QByteArray& body) {
    ++total_;
    if (received_.size() < kLogLimit)
        received_ << body;
    const auto request = parseRequest(gbk::decode(body));
    const QString key = request ? request->key : QString();
    ++counts_[key];

    const std::optional<FaultRule> fault = faults_.take(key);
    if (fault && fault->silence)
        return {};
    Reply reply;
    if (!request || (fault && fault->refuse))
        reply.lines = QStringList{QStringLiteral("ERR")};
    else
        reply = table_.dispatch(state_, *request);
    if (fault && fault->partial && !reply.lines.isEmpty())
        reply.lines.removeLast();
    if (reply.lines.isEmpty())
        return {};

    ReplyPlan plan;
    const int delay = fault ? fault->delayMs : 0;
    if (fault && fault->merge) {
        QByteArray all;
        for (const QString& line : reply.lines)
            all += frame(line);
        plan.writes.push_back({all, delay});
        plan.holdForMerge = reply.lines.size() == 1;
        return plan;
    }
    for (const QString& line : reply.lines) {
        const QByteArray bytes = frame(line);
        const int after = plan.writes.empty() ? delay : 0;
        if (fault && fault->split) {
            const qsizetype half = bytes.size() / 2;
            plan.writes.push_back({bytes.left(half), after});
            plan.writes.push_back({bytes.mid(half), kSplitGapMs});
        } else {
            plan.writes.push_back({bytes, after});
        }
    }
    return plan;
}

int EmulatorCore::frameCount(const QString& word) const {
    const auto it = counts_.find(word.toUpper());
    return it == counts_.end() ? 0 : it->second;
}

void EmulatorCore::resetCounters() {
    counts_.clear();
    total_ = 0;
    received_.clear();
    loopOut_.clear();
}

void EmulatorCore::recordLoopOut(const QString& via, const QByteArray& bytes) {
    if (loopOut_.size() < kLogLimit)
        loopOut_ << LoopOutRecord{via, bytes};
}

void EmulatorCore::setLoopOutAnswer(const QByteArray& request, const QByteArray& answer) {
    loopOutAnswers_[request] = answer;
}

std::optional<QByteArray> EmulatorCore::loopOutAnswer(const QByteArray& request) const {
    const auto it = loopOutAnswers_.find(request);
    if (it == loopOutAnswers_.end())
        return std::nullopt;
    return it->second;
}

QByteArray EmulatorCore::frame(const QString& line) {
    return '<' + gbk::encode(line) + '>';
}

}  // namespace vx::emu
