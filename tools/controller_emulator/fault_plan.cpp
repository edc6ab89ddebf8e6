/*
 * Turns text such as "winc=silent/3" into a rule and keeps rules in force until they are used up.
 * parseFault builds one NamedFault or reports the text as bad, and set files it under its word or
 * in the global slot. take then looks up a received word and hands out a copy through use, which
 * counts the stored rule down. The plan keys words in upper case, so the case in which a word was
 * typed does not matter.
 */
#include "controller_emulator/fault_plan.h"

namespace vx::emu {

namespace {

// Bounds the burst and flood counts alone; delay and stranger intervals have no upper limit here.
constexpr int kMaxBurstFrames = 100000;

std::optional<NamedFault> badFault(const QString& text, QString* error) {
    if (error)
        *error = QStringLiteral(
                     "bad fault \"%1\" (WORD=silent|refused|unanswered|split|merge|partial|"
                     "delay:MS|burst:N|flood:N|stranger:MS|huge|"
                     "malformed:cut|oversized|garbled|junk|flood[/TIMES])")
                     .arg(text);
    return std::nullopt;
}

// A whole decimal number of at least `min`.
std::optional<int> wholeNumber(const QString& text, int min) {
    bool ok = false;
    const int v = text.toInt(&ok);
    // toInt also takes a sign, so the first character must be a digit: "+5" is refused. An empty
    // text already fails in toInt, which keeps front() from being called on it.
    if (!ok || v < min || !text.front().isDigit())
        return std::nullopt;
    return v;
}

}  // namespace

const std::map<QString, Malformed>& malformedKinds() {
    static const std::map<QString, Malformed> kinds{
        {QStringLiteral("cut"), Malformed::Cut},
        {QStringLiteral("oversized"), Malformed::Oversized},
        {QStringLiteral("garbled"), Malformed::Garbled},
        {QStringLiteral("junk"), Malformed::Junk},
        {QStringLiteral("flood"), Malformed::Flood},
    };
    return kinds;
}

std::optional<NamedFault> parseFault(const QString& text, QString* error) {
    const qsizetype eq = text.indexOf(u'=');
    if (eq <= 0)
        return badFault(text, error);
    NamedFault f;
    const QString word = text.left(eq).trimmed();
    if (word.isEmpty() || word.contains(u',') || word.contains(u'<') || word.contains(u'>'))
        return badFault(text, error);
    if (word != u"*")
        f.word = word;
    QString kind = text.mid(eq + 1).trimmed();
    const qsizetype slash = kind.indexOf(u'/');
    // The count is cut off before the kind is compared: "delay:200/3" gives times 3 and leaves
    // "delay:200". A slash followed by nothing or by 0 is refused.
    if (slash >= 0) {
        const QString timesText = kind.mid(slash + 1);
        const std::optional<int> times =
            timesText.isEmpty() ? std::nullopt : wholeNumber(timesText, 1);
        if (!times)
            return badFault(text, error);
        f.rule.times = *times;
        kind.truncate(slash);
    }
    if (kind == u"silent") {
        f.rule.silence = true;
    } else if (kind == u"refused") {
        f.rule.refuse = true;
    } else if (kind == u"unanswered") {
        f.rule.unanswered = true;
    } else if (kind == u"split") {
        f.rule.split = true;
    } else if (kind == u"merge") {
        f.rule.merge = true;
    } else if (kind == u"partial") {
        f.rule.partial = true;
    } else if (kind == u"huge") {
        f.rule.huge = true;
    } else if (kind.startsWith(u"malformed:")) {
        const auto it = malformedKinds().find(kind.section(u':', 1));
        if (it == malformedKinds().end())
            return badFault(text, error);
        f.rule.malformed = it->second;
    } else if (const qsizetype colon = kind.indexOf(u':'); colon > 0 && colon + 1 < kind.size()) {
        const QString name = kind.left(colon);
        const bool count = name == u"burst" || name == u"flood";
        // A count of 0 is refused, while delay:0 and stranger:0 pass.
        const std::optional<int> n = wholeNumber(kind.mid(colon + 1), count ? 1 : 0);
        if (!n || (count && *n > kMaxBurstFrames))
            return badFault(text, error);
        if (name == u"delay")
            f.rule.delayMs = *n;
        else if (name == u"burst")
            f.rule.burst = *n;
        else if (name == u"flood")
            f.rule.flood = *n;
        else if (name == u"stranger")
            f.rule.strangerEveryMs = *n;
        else
            return badFault(text, error);
    } else {
        return badFault(text, error);
    }
    return f;
}

void FaultPlan::setFor(const QString& word, const FaultRule& rule) {
    // If stored, a count of 0 would never run out, because use counts down only from above 0. It
    // removes the word's rule instead.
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

void FaultPlan::set(const NamedFault& fault) {
    if (fault.word.isEmpty())
        setGlobal(fault.rule);
    else
        setFor(fault.word, fault.rule);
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
    // A used-up rule leaves an empty slot in the map, so the value is tested as well as the key,
    // and the global rule applies again. While a word has its own rule, the global count is not
    // touched.
    if (it != perWord_.end() && it->second)
        return use(it->second);
    return use(global_);
}

std::optional<FaultRule> FaultPlan::use(std::optional<FaultRule>& slot) {
    if (!slot)
        return std::nullopt;
    // Copied first because reset destroys the stored rule. With times 2 the copies carry 2, then
    // 1, and the slot is empty after the second.
    const FaultRule rule = *slot;
    if (slot->times > 0 && --slot->times == 0)
        slot.reset();
    return rule;
}

}  // namespace vx::emu
