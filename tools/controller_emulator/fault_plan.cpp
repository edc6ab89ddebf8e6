#include "controller_emulator/fault_plan.h"

namespace vx::emu {

void FaultPlan::setFor(const QString& word, const FaultSpec& spec) {
    if (spec.times == 0)
        perWord_.erase(word.toUpper());
    else
        perWord_[word.toUpper()] = spec;
}

void FaultPlan::setGlobal(const FaultSpec& spec) {
    if (spec.times == 0)
        global_.reset();
    else
        global_ = spec;
}

void FaultPlan::clearFor(const QString& word) {
    perWord_.erase(word.toUpper());
}

void FaultPlan::clear() {
    perWord_.clear();
    global_.reset();
}

std::optional<FaultSpec> FaultPlan::take(const QString& word) {
    auto it = perWord_.find(word.toUpper());
    if (it != perWord_.end() && it->second)
        return use(it->second);
    return use(global_);
}

std::optional<FaultSpec> FaultPlan::use(std::optional<FaultSpec>& slot) {
    if (!slot)
        return std::nullopt;
    const FaultSpec spec = *slot;
    if (slot->times > 0 && --slot->times == 0)
        slot.reset();
    return spec;
}

}  // namespace vx::emu
