/*
 * Carries out the remote control's operations on the console and encodes each outcome as a SOAP
 * response or a fault. call() answers at once; start() either returns an answer or returns nothing
 * and reports a bool through its callback, after which finish() encodes the response. Both look up
 * the account and check the rights before run() or a console call changes anything, and start()
 * falls back on call() for what needs no waiting. The calls share currentGroup_, counted from 0,
 * while callers and refusal texts count groups from 1.
 */
#include "remote/remote_service.h"

#include "remote/remote_texts.h"

#include "foundation/config/oem_config.h"
#include "foundation/delphi/comma_text.h"
#include "foundation/users/group_limits.h"
#include "foundation/users/user_rights_rules.h"

#include <utility>

namespace vx::remote {
namespace {

// A refusal of the remote texts whose "%d" is `number`, in the console's language.
QString numbered(const char* name, int number) {
    // Each "%d" in the text is replaced, so a text that holds it twice shows the same number
    // twice.
    return remoteText(name).replace(QStringLiteral("%d"), QString::number(number));
}

// One line for each window, in the order the console lists them; no windows give an empty text.
// GetAllWindows and both ways of answering RecallSceneEx use it, so a change to the fields or
// their order changes all of these answers.
QString windowsText(const std::vector<WindowEntry>& windows) {
    QString out;
    for (const WindowEntry& w : windows) {
        out += listLine({QString::number(w.id), w.caption, QString::number(w.channel),
                         QString::number(w.subChannel), QString::number(w.left),
                         QString::number(w.top), QString::number(w.width),
                         QString::number(w.height), QString::number(w.layer)});
    }
    // A window 5 on channel 2, sub-channel 0, at 0,0 with size 800 by 600 on layer 1 starts its
    // line with the 5 and its caption, followed by 2, 0, 0, 0, 800, 600, 1.
    return out;
}

// The outcome of a device call when the console gives it at once (a refusal, a console that
// reaches no device); false when it comes later: such a call is answered through start().
bool outcomeAtOnce(const std::function<void(std::function<void(bool)>)>& begin) {
    // The callback shares ownership of the result, because the console may keep it and call it
    // after this function has returned. A reference to a local would then dangle; this way a late
    // outcome is stored where nobody reads it.
    auto outcome = std::make_shared<std::optional<bool>>();
    begin([outcome](bool ok) { *outcome = ok; });
    return outcome->value_or(false);
}

// Whether a scene stored under `name` keeps it (an empty name gets the scene's default one).
bool sceneNameKept(const Console& c, const QString& name) {
    // Asks the console what name it would store and compares that with the trimmed name, so spaces
    // around a name are no reason to refuse it: " Lobby " passes when the console would store
    // "Lobby", and fails when it would store something else.
    const QString trimmed = name.trimmed();
    return trimmed.isEmpty() || c.storedSceneName(name) == trimmed;
}

// A power command the panels carried out, as far as anything can tell: answered, or gone out
// to panels that never answer.
bool wallPowerTaken(WallPowerOutcome outcome) {
    // Any other outcome counts as a failure, so a new value of WallPowerOutcome is answered false
    // until it is named here.
    return outcome == WallPowerOutcome::Done || outcome == WallPowerOutcome::Sent;
}

// The answer of a call refused with the reason.
SoapAnswer refusalAnswer(const QString& why) {
    // The leading true marks the answer as a fault; encoded responses carry false there. The fault
    // code is Client, while a missing console gives Server.
    return {true, encodeFault({SoapFault::Code::Client, why})};
}

// The wall group an operation that changes state acts on; -1 when none.
int groupActedOn(const SoapCall& call, int currentGroup, int wallGroup) {
    // Window operations are judged by the wall group the console shows, scene and panel operations
    // by the remote control's own current group. The two can differ, so a new operation must be
    // put with the group it really acts on. RecallProject yields -1 because checkRights() tests
    // the groups of its plan separately.
    switch (call.spec->op) {
        case Op::CreateWindow:
        case Op::CloseWindow:
        case Op::SetWindowInput:
        case Op::SetWindowPos:
        case Op::SetWindowZOrder:
            return wallGroup;
        case Op::CloseAllWindows:
        case Op::RecallScene:
        case Op::RecallSceneEx:
        case Op::SaveScene:
        case Op::OpenLargeScreen:
        case Op::CloseLargeScreen:
        case Op::RecallLargeScreen:
            return currentGroup;
        case Op::SetCurrentGroup:
            // The argument counts from 1: a call for group 2 gives 1 here. A call for group 0
            // gives -1, which skips the group check and is turned down later by run().
            return call.args[0].i - 1;
        default:
            return -1;
    }
}

// Ties an operation to the name of the entry that checkRights() passes to mayUse(). An operation
// that changes state needs a row even when it is open, since a missing row means refusal.
struct OpItem {
    Op op;
    const char* item;  // "": open to every user
};

// Every operation with the window entry whose rule it keeps.
constexpr OpItem kOpItems[] = {
    {Op::GetControllerConfig, ""},
    {Op::GetControllerConfigEx, ""},
    {Op::SetControllerConfig, ""},  // changes nothing: answers false
    {Op::GetControllerInputCount, ""},
    {Op::GetControllerInput, ""},
    {Op::GetControllerInput2, ""},
    {Op::GetAllControllerInputs, ""},
    {Op::GetAllDecoderSources, ""},
    {Op::IndexOfInput, ""},
    {Op::SetControllerInputName, "actRename"},
    {Op::GetWindowCount, ""},
    {Op::GetWindow, ""},
    {Op::GetAllWindows, ""},
    {Op::IndexOfWindow, ""},
    {Op::CreateWindow, "actNewWnd"},
    {Op::CloseWindow, "actCloseWnd"},
    {Op::CloseAllWindows, "actCloseAllWnd"},
    {Op::SetWindowInput, ""},  // as dragging a source onto a window
    {Op::SetWindowPos, ""},    // as moving a window with the mouse
    {Op::SetWindowZOrder, "actWndTop"},
    {Op::FindValidInputForDecorderSource, ""},
    {Op::GetShownDecorderInputs, ""},
    {Op::IsDecoderSourceMatchInput, ""},
    {Op::SwitchDecorderSourceToInput, ""},  // as dragging a decoder source
    {Op::GetSceneCount, ""},
    {Op::GetScene, ""},
    {Op::GetAllScenes, ""},
    {Op::RecallScene, ""},    // the scene's own user rule
    {Op::RecallSceneEx, ""},  // likewise
    {Op::SaveScene, "actSaveSceneToDev"},
    {Op::GetProjectCount, ""},
    {Op::GetProject, ""},
    {Op::GetAllProjects, ""},
    {Op::RecallProject, ""},  // the plan's own user rule
    {Op::OpenLargeScreen, "actScrOpen"},
    {Op::CloseLargeScreen, "actScrClose"},
    {Op::RecallLargeScreen, "actPanelScene"},
    {Op::GetPreviewSetting, ""},
    {Op::GetCurrentGroup, ""},
    {Op::SetCurrentGroup, ""},  // the group rights decide
    {Op::IsValidGroup, ""},
};

}  // namespace

// Tells two cases apart that a caller must not mix up: an empty text is a row without a rule of
// its own, no value is an operation without a row.
std::optional<QString> RemoteService::windowItemOf(Op op) {
    for (const OpItem& row : kOpItems) {
        if (row.op == op)
            return QString::fromLatin1(row.item);
    }
    // For an operation that changes state, checkRights() turns this into a refusal, so forgetting
    // a row blocks the operation instead of opening it.
    return std::nullopt;
}

// The fields are joined as comma text, which is built to carry separators and blanks inside a
// field; a line break within a field is another matter, which is why SetControllerInputName turns
// such names down.
QString listLine(const QStringList& fields) {
    return joinCommaText(fields) + QStringLiteral("\r\n");
}

// Without a console there is neither an account nor a right to look up, so this is tested first.
// The other overload takes the console as a parameter and does not use console_.
SoapAnswer RemoteService::call(const SoapCall& call, const QString& remoteUser) {
    if (!console_)
        return {true, encodeFault({SoapFault::Code::Server, remoteText("SRemoteNotReady")})};
    return this->call(*console_, call, remoteUser);
}

// The order matters: account, rights, mark, run, refusal, result. Nothing on the console changes
// before the rights are checked, and run() works on a copy of the arguments, so the caller's call
// stays as it was.
SoapAnswer RemoteService::call(Console& console, const SoapCall& call, const QString& remoteUser) {
    const std::optional<Account> account = console.account(remoteUser);
    if (!account)
        return {true, encodeFault({SoapFault::Code::Client,
                                   remoteText("SRemoteNoAccount").replace(QStringLiteral("%s"),
                                                                          remoteUser)})};
    if (const std::optional<Refusal> refusal = checkRights(console, call, *account))
        return refusalAnswer(refusal->text);
    std::vector<SoapValue> args = call.args;
    // Taken before run(), so that it stands for the point before this call's own commands; taken
    // afterwards it could not stand for them when whenCommandsEnd() is asked.
    const quint64 mark = console.commandMark();
    QString refusal;
    SoapValue result = run(console, call, args, refusal);
    // What the console refused says why (a plan the runner refused or that waits behind
    // another, a group without a display wall), not a bare false.
    if (!refusal.isEmpty())
        return refusalAnswer(refusal);
    // A window operation that already failed has nothing to wait for. One that succeeded on the
    // canvas is answered true only if the console reports the end of its commands within this very
    // call; when the report comes later the answer is false, and start() is the way to wait for
    // it.
    if (result.b && changesWindows(call.spec->op)) {
        result.b = outcomeAtOnce([&](std::function<void(bool)> done) {
            console.whenCommandsEnd(mark, std::move(done));
        });
    }
    return {false, encodeResponse(*call.spec, result, args)};
}

// Decides three things at once: that run() asks wallReady() first, that call() looks at the
// outcome of the commands, and that start() waits for them. A new operation that alters windows
// belongs here.
bool RemoteService::changesWindows(Op op) {
    return op == Op::CreateWindow || op == Op::CloseWindow || op == Op::CloseAllWindows ||
           op == Op::SetWindowInput || op == Op::SetWindowPos || op == Op::SetWindowZOrder;
}

// Operations left out here are answered by start() through call() straight away. One added here
// also needs a case in start(), unless changesWindows() covers it, or it still falls through to
// call().
bool RemoteService::reachesDevice(Op op) {
    return op == Op::RecallScene || op == Op::RecallSceneEx || op == Op::SaveScene ||
           op == Op::SwitchDecorderSourceToInput || op == Op::OpenLargeScreen ||
           op == Op::CloseLargeScreen || op == Op::RecallLargeScreen || changesWindows(op);
}

// When an answer is returned, done is not called. When nothing is returned, the outcome goes to
// done, which may already have run before this function returns, so the caller must be ready for
// it before calling. The call is changed in place for window operations and must be kept for
// finish().
std::optional<SoapAnswer> RemoteService::start(SoapCall& call, const QString& remoteUser,
                                               std::function<void(bool)> done) {
    if (!console_ || !reachesDevice(call.spec->op))
        return this->call(call, remoteUser);
    Console& c = *console_;
    const std::optional<Account> account = c.account(remoteUser);
    // The rights are checked here because the paths below reach the console without call(). On a
    // refusal call() checks again and words the fault, so the reasons are written in one place.
    if (!account || checkRights(c, call, *account))
        return this->call(call, remoteUser);  // refused as call() refuses
    if (changesWindows(call.spec->op)) {
        // The canvas changes at once; the answer waits until the controller took the
        // window's commands (the answer's values, such as the id used, are kept in the call).
        const quint64 mark = c.commandMark();
        QString refusal;
        // Unlike call(), this hands run() the caller's own arguments. For CreateWindow the id
        // really used replaces the first argument, and finish() later encodes it from there.
        const SoapValue result = run(c, call, call.args, refusal);
        if (!refusal.isEmpty())
            return refusalAnswer(refusal);
        // A window operation that failed on the canvas is answered at once, without waiting for
        // commands.
        if (!result.b)
            return SoapAnswer{false, encodeResponse(*call.spec, result, call.args)};
        // The arguments already hold their answer values at this point; only the true or false is
        // still open, and done brings it.
        c.whenCommandsEnd(mark, std::move(done));
        return std::nullopt;
    }
    const int current = currentGroup_.load();
    const std::vector<SoapValue>& a = call.args;
    switch (call.spec->op) {
        case Op::RecallScene:
        case Op::RecallSceneEx: {
            // An id out of range leaves the switch and goes to call(), where run() answers false
            // without asking the console for a recall.
            if (!isSceneId(a[0].i))
                break;
            // A refusal comes at once: one because the walls are held says why.
            auto atOnce = std::make_shared<std::optional<RecallOutcome>>();
            // Empty while recallSceneLater() runs, which is how the callback knows where to put
            // the outcome: before the function below is set it goes to atOnce, afterwards straight
            // to the waiting caller. Setting it earlier would lose the chance to answer Busy with
            // a reason.
            auto later = std::make_shared<std::function<void(bool)>>();
            c.recallSceneLater(a[0].i, current, [atOnce, later](RecallOutcome o) {
                if (*later)
                    (*later)(o == RecallOutcome::Recalled);
                else
                    *atOnce = o;
            });
            // An outcome still open compares unequal to Busy, so only a refusal given at once
            // becomes a fault. A Busy that arrives later reaches done as a plain false.
            if (*atOnce == RecallOutcome::Busy)
                return refusalAnswer(numbered("SRemoteSceneBusy", a[0].i));
            // The outcome was given during the call, so done runs here, before this function
            // returns. Otherwise done is handed over and the callback calls it.
            if (atOnce->has_value())
                done(*atOnce == RecallOutcome::Recalled);
            else
                *later = std::move(done);
            return std::nullopt;
        }
        case Op::SaveScene: {
            if (!isSceneId(a[0].i))
                break;
            if (!sceneNameKept(c, a[1].s))
                return refusalAnswer(numbered("SRemoteSceneNameRefused", a[0].i));
            // Read before the store is begun, because the store itself reports only true or false.
            // This is what lets a false given at once be explained as a busy console.
            const bool busy = c.scenesBusy();
            auto atOnce = std::make_shared<std::optional<bool>>();
            auto later = std::make_shared<std::function<void(bool)>>();
            c.saveSceneLater(a[0].i, a[1].s, current, [atOnce, later](bool ok) {
                if (*later)
                    (*later)(ok);
                else
                    *atOnce = ok;
            });
            // An empty optional is not equal to false, so this holds only when the store has
            // already failed. A store still under way goes on to the code below even if the
            // console was busy.
            if (busy && *atOnce == false)
                return refusalAnswer(numbered("SRemoteSceneSaveBusy", a[0].i));
            if (atOnce->has_value())
                done(**atOnce);
            else
                *later = std::move(done);
            return std::nullopt;
        }
        case Op::SwitchDecorderSourceToInput:
            // An unknown source goes to call(), and run() answers it false without starting a
            // switch.
            if (!c.hasDecoderSource(a[0].s))
                break;
            c.switchDecoderSourceLater(a[0].s, a[1].i, a[2].i, std::move(done));
            return std::nullopt;
        case Op::OpenLargeScreen:
        case Op::CloseLargeScreen:
            // Refusals (no display wall, no power control, a busy wall) come at once.
            if (!c.hasDisplayWall(current) || !c.wallPowerAvailable(current) ||
                c.wallBusy(current))
                break;
            // The callback reduces the panels' outcome to a bool by the same rule as run(), so
            // both ways of answering agree on what counts as carried out.
            c.switchWallLater(call.spec->op == Op::OpenLargeScreen, current,
                              [done = std::move(done)](WallPowerOutcome o, const QString&) {
                                  done(wallPowerTaken(o));
                              });
            return std::nullopt;
        case Op::RecallLargeScreen:
            // Refusals (an id out of range, no display wall, panels without scenes) at once.
            if (!isSceneId(a[0].i) || !c.hasDisplayWall(current) ||
                !c.wallScenesAvailable(current))
                break;
            c.recallWallSceneLater(a[0].i, current, std::move(done));
            return std::nullopt;
        default:
            break;
    }
    return this->call(call, remoteUser);  // answered without an exchange
}

// Takes the lowest valid group of the four: with only groups 1 and 3 valid (counted from 0) it
// becomes 1. Without a console, or with no valid group, it falls back to 0.
void RemoteService::followUserSwitch() {
    int first = 0;
    if (console_) {
        for (int g = 0; g < 4; ++g) {
            if (console_->isGroupValid(g)) {
                first = g;
                break;
            }
        }
    }
    currentGroup_.store(first);
}

// Moves the current group only when the console no longer holds it valid; without a console it
// stays as it is.
void RemoteService::keepValidGroup() {
    if (console_ && !console_->isGroupValid(currentGroup_.load()))
        followUserSwitch();
}

// Second half of a call for which start() returned nothing. It needs the same call object, because
// the arguments of a window operation already carry their answer values there.
SoapAnswer RemoteService::finish(const SoapCall& call, bool outcome) {
    std::vector<SoapValue> args = call.args;
    // The window list is read now and not when the recall began, so it shows the windows as they
    // stand once the outcome is known. It is filled in for a failed recall too.
    if (call.spec->op == Op::RecallSceneEx)
        args[1].s = console_ ? windowsText(console_->windows()) : QString();
    return {false, encodeResponse(*call.spec, SoapValue::ofBool(outcome), args)};
}

// Returns the first reason against the call, or nothing when it may run. Where a group, entry or
// scene rule applies, both the caller's account and the console's operator must pass it, and the
// caller is tested first. Arguments out of range are let through, since run() answers those
// without acting.
std::optional<RemoteService::Refusal> RemoteService::checkRights(Console& console,
                                                                 const SoapCall& call,
                                                                 const Account& account) const {
    // Operations that only read end here, so their rows in the table do not restrict them.
    if (!call.spec->changesState)
        return std::nullopt;
    const Account op = console.operatorAccount();
    // The group limits count where the window's do.
    const bool limits =
        groupLimitCounts(getOEMConfig().supportGroupPermit, console.controllerHasGroups());
    const int group = groupActedOn(call, currentGroup_.load(), console.currentWallGroup());
    // A group outside 0 to 3 has no place in the masks and is not judged. SetCurrentGroup with 9
    // gives 8, passes here, and run() answers false.
    if (group >= 0 && group < 4) {
        if (!mayWorkOnGroup(account.groupMask, group, limits))
            return Refusal{numbered("SRemoteUserGroup", group + 1)};
        if (!mayWorkOnGroup(op.groupMask, group, limits))
            return Refusal{numbered("SRemoteOperatorGroup", group + 1)};
    }
    const Op o = call.spec->op;
    // The rule of the window's entry the operation stands for, for both users; an operation
    // without an entry of its own is refused (no rule says it is open).
    const std::optional<QString> item = windowItemOf(o);
    if (!item)
        return Refusal{remoteText("SRemoteNoRule")};
    // For an empty entry mayUse() is not asked; the operation still had to pass the group check
    // above, and a scene or plan must pass its own below.
    if (!item->isEmpty()) {
        const OEMConfig& edition = getOEMConfig();
        // An entry for which mayUse() gives no verdict counts as refused, so a misspelt name in
        // the table closes the operation.
        if (!mayUse(*item, userRightsFacts(edition, account.mode)).value_or(false))
            return Refusal{remoteText("SRemoteUserRights")};
        if (!mayUse(*item, userRightsFacts(edition, op.mode)).value_or(false))
            return Refusal{remoteText("SRemoteOperatorRights")};
    }
    // The id is tested first so that the scene rule is asked only about ids in range; others are
    // answered false by run().
    if ((o == Op::RecallScene || o == Op::RecallSceneEx) && isSceneId(call.args[0].i)) {
        const int id = call.args[0].i;
        const int current = currentGroup_.load();
        if (!console.accountMayCallScene(id, current, account))
            return Refusal{numbered("SRemoteUserScene", id)};
        if (!console.accountMayCallScene(id, current, op))
            return Refusal{numbered("SRemoteOperatorScene", id)};
    }
    if (o == Op::RecallProject) {
        const int index = call.args[0].i;
        const int count = int(console.plans().size());
        if (index >= 0 && index < count && !console.accountMayCallPlan(index, account))
            return Refusal{remoteText("SRemoteUserPlan")};
        // A plan runs whole or not at all; the runner asks the operator's groups.
        const int refused =
            index >= 0 && index < count
                ? firstGroupRefused(console.plans()[size_t(index)].wallGroups, account.groupMask, limits)
                : -1;
        // Here the group counts from 0 and -1 means that none was refused: a plan barred because
        // of group 0 is reported as group 1.
        if (refused >= 0)
            return Refusal{numbered("SRemoteUserPlanGroup", refused + 1)};
    }
    return std::nullopt;
}

// The arguments go in and out through the same list: results are written over the places they
// belong to, and the return value is the operation's own result. A text in refusal overrides both,
// so callers must look at it before the result. The rights must have been checked already.
SoapValue RemoteService::run(Console& c, const SoapCall& call, std::vector<SoapValue>& a,
                             QString& refusal) {
    const int current = currentGroup_.load();
    // Reads the list at the moment it is used, not a copy made at the start. An input must
    // therefore be read before its place is overwritten with a result.
    const auto arg = [&a](size_t i) { return a[i].i; };
    const auto str = [&a](size_t i) { return a[i].s; };
    const auto yes = [](bool v) { return SoapValue::ofBool(v); };
    const auto num = [](int v) { return SoapValue::ofInt(v); };
    // A refusal: the call answers a fault with the reason.
    const auto refuse = [&refusal](const QString& why) {
        // The caller recognises a refusal by this text not being empty; an empty reason would be
        // answered as a plain false.
        refusal = why;
        return SoapValue::ofBool(false);
    };
    // Before the console reached its wall (the connection or its first-start question still
    // open) a window call changes nothing, and says why.
    if (changesWindows(call.spec->op) && !c.wallReady())
        return refuse(remoteText("SRemoteWallNotReached"));
    switch (call.spec->op) {
        case Op::GetControllerConfig:
        case Op::GetControllerConfigEx: {
            const WallSize s = c.wallSize(0);
            a[0] = num(s.lines);
            a[1] = num(s.cols);
            a[2] = num(s.screenWidth);
            a[3] = num(s.screenHeight);
            if (call.spec->op == Op::GetControllerConfigEx) {
                const LogicSize l = c.logicSize(current);
                a[4] = num(c.lineSpacing());
                a[5] = num(c.colSpacing());
                a[6] = num(l.fullWidth);
                a[7] = num(l.fullHeight);
                // Full mode is reported only with a usable size: a width of 0 answers false even
                // when the mode is on.
                a[8] = yes(l.fullMode && l.fullWidth > 0 && l.fullHeight > 0);
            }
            return yes(true);
        }
        case Op::SetControllerConfig:
            return yes(false);
        case Op::GetControllerInputCount:
            return num(int(c.remoteInputs().size()));
        case Op::GetControllerInput:
        case Op::GetControllerInput2: {
            const std::vector<InputEntry> inputs = c.remoteInputs();
            // Counts from 0, so with 3 inputs 0 to 2 are valid. For any other index the answer is
            // false and the remaining arguments go back as they came.
            const int index = arg(0);
            if (index < 0 || index >= int(inputs.size()))
                return yes(false);
            const InputEntry& e = inputs[size_t(index)];
            a[1] = num(e.channel);
            a[2] = num(e.subChannel);
            a[3].s = e.name;
            a[4].s = e.typeName;
            a[5] = num(e.typeIndex);
            // GetControllerInput has no place for the active flag, so only the second form may
            // write it.
            if (call.spec->op == Op::GetControllerInput2)
                a[6] = yes(e.active);
            return yes(true);
        }
        case Op::GetAllControllerInputs: {
            const std::vector<InputEntry> inputs = c.remoteInputs();
            QString text;
            // Each line holds channel, sub-channel, name, type name, type index and then 1 or 0
            // for active. The result is the number of inputs, which equals the number of lines.
            for (const InputEntry& e : inputs)
                text += listLine({QString::number(e.channel), QString::number(e.subChannel), e.name,
                                  e.typeName, QString::number(e.typeIndex),
                                  e.active ? QStringLiteral("1") : QStringLiteral("0")});
            a[0].s = text;
            return num(int(inputs.size()));
        }
        case Op::GetAllDecoderSources: {
            const std::vector<DecoderSourceEntry> sources = c.decoderSources();
            QString text;
            for (const DecoderSourceEntry& s : sources)
                text += listLine({s.id, s.name});
            a[0].s = text;
            return num(int(sources.size()));
        }
        case Op::IndexOfInput:
            return num(c.indexOfInput(arg(0), arg(1)));
        case Op::SetControllerInputName: {
            const QString name = str(1);
            // A name is stored as an INI value and listed in line lists: a line break would
            // cut its line in two, so such a name is refused (false). "=" is kept: the name
            // is the value after the key's first "=".
            if (name.contains(u'\r') || name.contains(u'\n'))
                return yes(false);
            return yes(c.renameInput(arg(0), name));
        }
        case Op::GetWindowCount:
            return num(int(c.windows().size()));
        case Op::GetWindow: {
            const std::vector<WindowEntry> windows = c.windows();
            // This is a place in the present list, not a window id; IndexOfWindow turns an id into
            // such a place. A window opened or closed between the two calls can shift it.
            const int index = arg(0);
            if (index < 0 || index >= int(windows.size()))
                return yes(false);
            const WindowEntry& w = windows[size_t(index)];
            a[1] = num(w.id);
            a[2].s = w.caption;
            a[3] = num(w.channel);
            a[4] = num(w.subChannel);
            a[5] = num(w.left);
            a[6] = num(w.top);
            a[7] = num(w.width);
            a[8] = num(w.height);
            a[9] = num(w.layer);
            return yes(true);
        }
        case Op::GetAllWindows: {
            const std::vector<WindowEntry> windows = c.windows();
            a[0].s = windowsText(windows);
            return num(int(windows.size()));
        }
        case Op::IndexOfWindow: {
            const std::vector<WindowEntry> windows = c.windows();
            for (size_t i = 0; i < windows.size(); ++i) {
                if (windows[i].id == arg(0))
                    return num(int(i));
            }
            // No window has the id; 0 would be a valid place in the list.
            return num(-1);
        }
        case Op::CreateWindow: {
            // Gives the id the window got, or a negative number when none was opened. The id can
            // differ from the one asked for, so it is written back into the first argument.
            const int used = c.openWindow(arg(0), arg(1), arg(2), arg(3), arg(4), arg(5), arg(6));
            if (used < 0)
                return yes(false);
            a[0] = num(used);
            return yes(true);
        }
        case Op::CloseWindow:
            return yes(c.closeWindow(arg(0)));
        case Op::CloseAllWindows:
            c.closeAllWindows(current);
            // The console reports nothing back here, so the true only says the request was made;
            // call() and start() still wait for, or ask about, the outcome of the commands.
            return yes(true);
        case Op::SetWindowInput:
            // A second argument of 0 or less is turned down before the console is asked, so the
            // window keeps what it shows.
            if (arg(1) <= 0)
                return yes(false);
            return yes(c.setWindowInput(arg(0), arg(1), arg(2)));
        case Op::SetWindowPos:
            return yes(c.setWindowRect(arg(0), arg(1), arg(2), arg(3), arg(4)));
        case Op::SetWindowZOrder:
            return yes(c.setWindowLayer(arg(0), arg(1)));
        case Op::FindValidInputForDecorderSource: {
            // Both results are cleared before the search, so a miss answers 0 and 0 and not the
            // values the caller happened to send.
            a[1] = num(0);
            a[2] = num(0);
            const std::optional<std::pair<int, int>> input = c.inputForDecoderSource(str(0));
            if (!input)
                return yes(false);
            a[1] = num(input->first);
            a[2] = num(input->second);
            return yes(true);
        }
        case Op::GetShownDecorderInputs: {
            const std::vector<ShownInput> shown = c.shownDecoderInputs(str(0));
            QString text;
            for (const ShownInput& s : shown)
                text += listLine({QString::number(s.channel), QString::number(s.subChannel), s.caption});
            a[1].s = text;
            return num(int(shown.size()));
        }
        case Op::IsDecoderSourceMatchInput:
            return yes(c.decoderSourceMatchesInput(str(0), arg(1), arg(2)));
        case Op::SwitchDecorderSourceToInput:
            // Tested before the switch is begun; start() makes the same test and comes here for
            // the false.
            if (!c.hasDecoderSource(str(0)))
                return yes(false);
            return yes(outcomeAtOnce([&](std::function<void(bool)> done) {
                c.switchDecoderSourceLater(str(0), arg(1), arg(2), std::move(done));
            }));
        case Op::GetSceneCount:
            return num(int(c.scenes().size()));
        case Op::GetScene: {
            const std::vector<SceneEntry> scenes = c.scenes();
            const int index = arg(0);
            if (index < 0 || index >= int(scenes.size()))
                return yes(false);
            // The scene's id is kept as text; toInt() makes "03" into 3 and gives 0 for a text
            // that is no number.
            a[1] = num(scenes[size_t(index)].idText.toInt());
            a[2].s = scenes[size_t(index)].name;
            return yes(true);
        }
        case Op::GetAllScenes: {
            const std::vector<SceneEntry> scenes = c.scenes();
            QString text;
            for (const SceneEntry& s : scenes)
                text += listLine({QString::number(s.idText.toInt()), s.name});
            a[0].s = text;
            return num(int(scenes.size()));
        }
        case Op::RecallScene:
        case Op::RecallSceneEx: {
            // The console refuses a recall while the walls are held (and tells so itself).
            auto outcome = std::make_shared<std::optional<RecallOutcome>>();
            // With an id out of range the outcome stays empty, which is neither Busy nor Recalled,
            // so the answer is a plain false. The same holds for a recall that ends after this
            // call.
            if (isSceneId(arg(0)))
                c.recallSceneLater(arg(0), current, [outcome](RecallOutcome o) { *outcome = o; });
            if (*outcome == RecallOutcome::Busy)
                return refuse(numbered("SRemoteSceneBusy", arg(0)));
            // Read after the recall was asked for, so a recall finished within the call shows its
            // new windows. A busy console has already returned above and gives no list.
            if (call.spec->op == Op::RecallSceneEx)
                a[1].s = windowsText(c.windows());
            return yes(*outcome == RecallOutcome::Recalled);
        }
        case Op::SaveScene: {
            // Likewise a store, which only says it failed.
            if (isSceneId(arg(0)) && !sceneNameKept(c, str(1)))
                return refuse(numbered("SRemoteSceneNameRefused", arg(0)));
            // Must be read before the store below, which tells only success or failure, so that a
            // failure can be put down to work that was already going on.
            const bool busy = c.scenesBusy();
            const bool saved =
                isSceneId(arg(0)) && outcomeAtOnce([&](std::function<void(bool)> done) {
                    c.saveSceneLater(arg(0), str(1), current, std::move(done));
                });
            // An invalid id never reached the console, so it stays a plain false even when the
            // console is busy.
            if (!saved && busy && isSceneId(arg(0)))
                return refuse(numbered("SRemoteSceneSaveBusy", arg(0)));
            return yes(saved);
        }
        case Op::GetProjectCount:
            return num(int(c.plans().size()));
        case Op::GetProject: {
            const std::vector<PlanEntry> plans = c.plans();
            const int index = arg(0);
            if (index < 0 || index >= int(plans.size())) {
                // Marks the place as not found, so the caller does not get back the index it may
                // have sent there.
                a[1] = num(-1);
                return yes(false);
            }
            a[1] = num(index);
            a[2].s = plans[size_t(index)].shownCaption;
            return yes(true);
        }
        case Op::GetAllProjects: {
            const std::vector<PlanEntry> plans = c.plans();
            QString text;
            // The number in each line is the place in the list from 0, the same index that
            // GetProject and RecallProject take.
            for (size_t i = 0; i < plans.size(); ++i)
                text += listLine({QString::number(i), plans[i].caption});
            a[0].s = text;
            return num(int(plans.size()));
        }
        case Op::RecallProject: {
            const int index = arg(0);
            if (index < 0 || index >= int(c.plans().size()))
                return yes(false);
            // Each reason the runner gives becomes its own fault; only a plan not found is
            // answered with a bare false, like an index out of range.
            switch (c.runPlan(index)) {
                case PlanRun::Ran:
                    return yes(true);
                case PlanRun::Busy:
                    return refuse(remoteText("SRemotePlanBusy"));
                case PlanRun::Refused:
                    return refuse(remoteText("SRemoteOperatorPlan"));
                case PlanRun::GroupRefused:
                    return refuse(remoteText("SRemotePlanGroup"));
                case PlanRun::NotFound:
                    break;
            }
            return yes(false);
        }
        case Op::OpenLargeScreen:
        case Op::CloseLargeScreen:
            // The three tests run from the most basic to the passing one, so the caller hears
            // first that there is no wall at all. start() makes the same tests and comes here to
            // have the reason worded. Group 0 is named as 1.
            if (!c.hasDisplayWall(current))
                return refuse(numbered("SRemoteNoDisplayWall", current + 1));
            if (!c.wallPowerAvailable(current))
                return refuse(numbered("SRemoteWallNoPower", current + 1));
            if (c.wallBusy(current))
                return refuse(numbered("SRemoteWallBusy", current + 1));
            // True only once the panels answered (or the command went out to panels that
            // never answer); an outcome that comes later is answered through start().
            return yes(outcomeAtOnce([&](std::function<void(bool)> done) {
                c.switchWallLater(call.spec->op == Op::OpenLargeScreen, current,
                                  [done = std::move(done)](WallPowerOutcome o, const QString&) {
                                      done(wallPowerTaken(o));
                                  });
            }));
        case Op::RecallLargeScreen:
            // An id out of range is answered false before the wall is looked at, so it gets no
            // fault even where there is no display wall.
            if (!isSceneId(arg(0)))
                return yes(false);
            if (!c.hasDisplayWall(current))
                return refuse(numbered("SRemoteNoDisplayWall", current + 1));
            if (!c.wallScenesAvailable(current))
                return refuse(numbered("SRemoteWallNoScenes", current + 1));
            return yes(outcomeAtOnce([&](std::function<void(bool)> done) {
                c.recallWallSceneLater(arg(0), current, std::move(done));
            }));
        case Op::GetPreviewSetting: {
            // Without an address the text is empty and the result false, so a caller can tell the
            // two cases apart by the result.
            const std::optional<QString> ip = c.previewCardIP();
            a[0].s = ip.value_or(QString());
            return yes(ip.has_value());
        }
        case Op::GetCurrentGroup:
            return num(current);
        case Op::SetCurrentGroup: {
            // Callers count groups from 1 to 4, the console from 0 to 3: 4 becomes 3 and is in
            // range, 0 becomes -1 and is turned down.
            const int group = arg(0) - 1;
            if (group < 0 || group > 3 || !c.isGroupValid(group))
                return yes(false);
            // Both steps are needed: scene and panel operations use this stored group, while the
            // rights of window operations are checked against the group the console shows.
            currentGroup_.store(group);
            // The console shows the wall the next calls act on.
            c.selectWallGroup(group);
            return yes(true);
        }
        case Op::IsValidGroup: {
            // The same test as for SetCurrentGroup, but without changing the current group.
            const int group = arg(0) - 1;
            return yes(group >= 0 && group <= 3 && c.isGroupValid(group));
        }
    }
    // Reached only by an operation without a case above, which is answered false and changes
    // nothing.
    return yes(false);
}

}  // namespace vx::remote
