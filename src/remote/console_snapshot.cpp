/*
 * Copies the console's state into a plain value, answers read calls from that value and replaces
 * it when the state has changed. take() also asks in advance the questions that would need the
 * live console, such as which account may call which plan, and SnapshotConsole looks those answers
 * up. It holds the snapshot by reference, so the reader must keep the shared pointer from
 * current() for as long as it uses one. SnapshotPublisher swaps that pointer under a mutex and
 * leaves older copies to the readers still holding them.
 */
#include "remote/console_snapshot.h"

#include <QSet>

#include <algorithm>

namespace vx::remote {

ConsoleSnapshot ConsoleSnapshot::take(const Console& c, const QString& remoteUser) {
    ConsoleSnapshot s;
    s.wall0 = c.wallSize(0);
    for (int g = 0; g < 4; ++g) {
        s.logic[size_t(g)] = c.logicSize(g);
        s.groupValid[size_t(g)] = c.isGroupValid(g);
        s.wallPower[size_t(g)] = c.wallPowerAvailable(g);
    }
    s.lineSpacing = c.lineSpacing();
    s.colSpacing = c.colSpacing();
    s.currentWallGroup = c.currentWallGroup();
    s.title = c.title();
    s.wallControlCaption = c.wallControlCaption();
    s.openWallCaption = c.openWallCaption();
    s.closeWallCaption = c.closeWallCaption();
    s.inputs = c.remoteInputs();
    s.inputChannels = c.inputChannels();
    s.sources.list = c.decoderSourceList();
    // Without a source list both fact maps stay empty and source() finds nothing.
    if (s.sources.list) {
        const DecoderSourceList& list = *s.sources.list;
        const auto factsOf = [&c](const QString& id) {
            return Source{c.inputForDecoderSource(id), c.inputsTakingDecoderSource(id)};
        };
        QSet<QString> named;
        for (const QString& id : c.namedDecoderSources()) {
            // Ids missing from the list are passed over, and an id named by several inputs is
            // asked about once.
            if (list.byId.contains(id) && !named.contains(id)) {
                named.insert(id);
                s.namedFacts.emplace(id, factsOf(id));
            }
        }
        // Each class through its first source no input names: at most one more than the
        // named sources is looked at.
        for (const auto& [cls, members] : list.byClass) {
            for (const int i : members) {
                const QString& id = list.entries[size_t(i)].id;
                // A named source has facts of its own, so it does not stand for its class. With
                // members a (named), b and c, only b is asked, and c is later answered from b's
                // facts.
                if (!named.contains(id)) {
                    s.classFacts.emplace(cls, factsOf(id));
                    break;
                }
            }
        }
    }
    // The empty id asks for the shown inputs of every source; SnapshotConsole narrows them down
    // per source.
    s.shownDecoderInputs = c.shownDecoderInputs(QString());
    s.windows = c.windows();
    s.scenes = c.scenes();
    s.plansAvailable = c.plansAvailable();
    s.plans = c.plans();
    s.remote = c.account(remoteUser);
    s.op = c.operatorAccount();
    s.remoteUser = remoteUser;
    // The flags are stored by position, so they must be filled in the order of plans. Without a
    // remote account its flags are false.
    for (size_t i = 0; i < s.plans.size(); ++i) {
        s.planForOperator.push_back(c.accountMayCallPlan(int(i), s.op));
        s.planForRemote.push_back(s.remote && c.accountMayCallPlan(int(i), *s.remote));
    }
    for (const SceneEntry& scene : s.scenes) {
        // accountMayCallScene() converts the id text the same way when it searches, so the two
        // must stay alike.
        const int id = scene.idText.toInt();
        s.sceneForOperator.push_back(c.accountMayCallScene(id, 0, s.op));
        s.sceneForRemote.push_back(s.remote && c.accountMayCallScene(id, 0, *s.remote));
    }
    s.controllerHasGroups = c.controllerHasGroups();
    s.previewIP = c.previewCardIP();
    return s;
}

// An operation not listed here gets false, so a new read is not answered from a snapshot until it
// is added.
bool answersFromSnapshot(Op op) {
    switch (op) {
        case Op::GetControllerConfig:
        case Op::GetControllerConfigEx:
        case Op::GetControllerInputCount:
        case Op::GetControllerInput:
        case Op::GetControllerInput2:
        case Op::GetAllControllerInputs:
        case Op::GetAllDecoderSources:
        case Op::IndexOfInput:
        case Op::GetWindowCount:
        case Op::GetWindow:
        case Op::GetAllWindows:
        case Op::IndexOfWindow:
        case Op::FindValidInputForDecorderSource:
        case Op::GetShownDecorderInputs:
        case Op::IsDecoderSourceMatchInput:
        case Op::GetSceneCount:
        case Op::GetScene:
        case Op::GetAllScenes:
        case Op::GetProjectCount:
        case Op::GetProject:
        case Op::GetAllProjects:
        case Op::GetPreviewSetting:
        case Op::GetCurrentGroup:
        case Op::IsValidGroup:
            return true;
        default:
            return false;
    }
}

bool ConsoleSnapshot::answers(Op op) const {
    if (!answersFromSnapshot(op))
        return false;
    switch (op) {
        case Op::IndexOfInput:
            // Without the channel list, indexOfInput() would return -1, which looks the same as an
            // input that does not exist.
            return inputChannels.has_value();
        case Op::GetShownDecorderInputs:
        case Op::IsDecoderSourceMatchInput:
            // The source id of the call is not known here, so a single source whose inputs could
            // not be listed rules out the whole snapshot. Empty maps pass.
            return std::all_of(classFacts.begin(), classFacts.end(),
                               [](const auto& f) { return f.second.taking.has_value(); }) &&
                   std::all_of(namedFacts.begin(), namedFacts.end(),
                               [](const auto& f) { return f.second.taking.has_value(); });
        default:
            return true;
    }
}

// --- SnapshotConsole ----------------------------------------------------------------------

const ConsoleSnapshot::Source* SnapshotConsole::source(const QString& id) const {
    // Facts of a named source go before those of its class. Any other listed source is found by
    // its position in the list, which also indexes classes.
    if (const auto named = s_.namedFacts.find(id); named != s_.namedFacts.end())
        return &named->second;
    const DecoderSourceList* list = s_.sources.list.get();
    const int i = list ? list->byId.value(id, -1) : -1;
    if (i < 0 || size_t(i) >= list->classes.size())
        return nullptr;
    const auto cls = s_.classFacts.find(list->classes[size_t(i)]);
    return cls == s_.classFacts.end() ? nullptr : &cls->second;
}

int SnapshotConsole::indexOfInput(int channel, int subChannel) const {
    if (!s_.inputChannels || channel <= 0)  // channel numbers start at 1
        return -1;
    const auto& all = *s_.inputChannels;
    const auto it = std::find(all.begin(), all.end(), std::pair{channel, subChannel});
    return it == all.end() ? -1 : int(it - all.begin());
}

std::optional<std::pair<int, int>> SnapshotConsole::inputForDecoderSource(const QString& id) const {
    const ConsoleSnapshot::Source* s = source(id);
    // The result is empty both for an unknown source and for a known one without an input.
    return s ? s->input : std::nullopt;
}

std::optional<std::vector<std::pair<int, int>>> SnapshotConsole::inputsTakingDecoderSource(
    const QString& id) const {
    const ConsoleSnapshot::Source* s = source(id);
    return s ? s->taking : std::nullopt;
}

std::vector<ShownInput> SnapshotConsole::shownDecoderInputs(const QString& id) const {
    const ConsoleSnapshot::Source* s = id.isEmpty() ? nullptr : source(id);
    if (!s || !s->taking)
        return s_.shownDecoderInputs;  // an unknown source: every shown decoder input
    std::vector<ShownInput> out;
    // If the source can go to (3,0) and (5,0) while (3,0) and (7,0) are shown, only (3,0) is
    // returned.
    for (const ShownInput& shown : s_.shownDecoderInputs) {
        if (std::find(s->taking->begin(), s->taking->end(),
                      std::pair{shown.channel, shown.subChannel}) != s->taking->end())
            out.push_back(shown);
    }
    return out;
}

bool SnapshotConsole::decoderSourceMatchesInput(const QString& id, int channel, int subChannel) const {
    const ConsoleSnapshot::Source* s = source(id);
    // An unknown source matches nothing here, whereas shownDecoderInputs() answers it with the
    // full list.
    return s && s->taking &&
           std::find(s->taking->begin(), s->taking->end(), std::pair{channel, subChannel}) !=
               s->taking->end();
}

bool SnapshotConsole::accountMayCallPlan(int index, const Account& account) const {
    if (index < 0 || size_t(index) >= s_.plans.size())
        return false;
    // The operator is compared first, so its flags are used when both accounts are equal. Any
    // third account is refused.
    if (account == s_.op && size_t(index) < s_.planForOperator.size())
        return s_.planForOperator[size_t(index)];
    if (s_.remote && account == *s_.remote && size_t(index) < s_.planForRemote.size())
        return s_.planForRemote[size_t(index)];
    return false;
}

bool SnapshotConsole::accountMayCallScene(int id, int group, const Account& account) const {
    // take() asked about group 0 alone, so other groups are refused.
    if (group != 0)
        return false;
    // The first scene with this id decides; a later one with the same id is not looked at.
    for (size_t i = 0; i < s_.scenes.size(); ++i) {
        if (s_.scenes[i].idText.toInt() != id)
            continue;
        if (account == s_.op && i < s_.sceneForOperator.size())
            return s_.sceneForOperator[i];
        if (s_.remote && account == *s_.remote && i < s_.sceneForRemote.size())
            return s_.sceneForRemote[i];
        return false;
    }
    return false;
}

// --- SnapshotPublisher ----------------------------------------------------------------------

SnapshotPublisher::SnapshotPublisher(QObject* parent) : QObject(parent) {
    // This only sets the pace; nothing is taken until setActive(true) or a direct publish().
    timer_.setInterval(kSnapshotInterval);
    connect(&timer_, &QTimer::timeout, this, [this] { publish(); });
}

void SnapshotPublisher::setActive(bool active) {
    // The first timed copy comes one interval after the start, not at once. Starting again while
    // running restarts the interval.
    if (active)
        timer_.start();
    else
        timer_.stop();
}

bool SnapshotPublisher::publish() {
    std::shared_ptr<const ConsoleSnapshot> fresh;
    // The copy is taken before the lock, so a thread in current() waits for the comparison and
    // swap at most, not for the console.
    if (console_)
        fresh = std::make_shared<const ConsoleSnapshot>(ConsoleSnapshot::take(*console_, user_));
    std::lock_guard lock(mutex_);
    // An equal copy is dropped and the old object stays current.
    if (fresh && current_ && *fresh == *current_)
        return false;
    if (!fresh && !current_)
        return false;
    // With no console set, fresh is null: this withdraws the last copy and returns true, and
    // current() then returns null.
    current_ = std::move(fresh);
    return true;
}

std::shared_ptr<const ConsoleSnapshot> SnapshotPublisher::current() const {
    std::lock_guard lock(mutex_);
    return current_;
}

}  // namespace vx::remote
