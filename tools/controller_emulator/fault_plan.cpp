#include "controller_emulator/fault_plan.h"

namespace vx::emu {

void FaultPlan::setFor(const QString& word, const FaultRule& rule) {
    if (rule.times == 0)
        perWord_.erase(word.toUpper());
    else
        perWord_[word.toUpper()] = rule;
}

void FaultPlan::setGlobal(const FaultRule& rule) {
    if (rule.times == 0)
        global_.reset();
    else
        global_ = rule;
}

void FaultPlan::clearFor(const QString& word) {
    perWord_.erase(word.toUpper());
}

void FaultPlan::clear() {
    perWord_.clear();
    global_.reset();
}

std::optional<FaultRule> FaultPlan::take(const QString& word) {
    auto it = perWord_.find(word.toUpper());
    if (it != perWord_.end() && it->second)
        return use(it->second);
    return use(global_);
}

std::optional<FaultRule> FaultPlan::use(std::optional<FaultRule>& slot) {
    if (!slot)
        return std::nullopt;
    const FaultRule rule = *slot;
    if (slot->times > 0 && --slot->times == 0)
        slot.reset();
    return rule;
}

}  // namespace vx::emu
