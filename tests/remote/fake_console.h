/*
 * Answers the Console interface from public fields: a test assigns the vectors and flags, hands
 * the object to the code under test, then compares `calls` with the lines it expects. Queries read
 * the fields or give fixed answers, while most commands check for a refusal first and log a line
 * only when they go ahead. Completions run before the call returns, unless `commandsTaken` is
 * empty or `wallPowerLater` is set; then they are kept and the test has to run them. Only opening
 * and closing a window edits `wnds`; the other window commands check their arguments where needed
 * and log.
 */
#pragma once
// A console for the remote-control tests: a small wall with two valid groups, three inputs,
// two windows, two decoder sources, three scenes, three plans and three accounts. Every
// call that changes something is written to `calls`.

#include "remote/remote_console.h"

#include <QStringList>
#include <algorithm>
#include <optional>

namespace vx::remote::test {

// The fields are public and the queries virtual, so a derived console can refill `sources` in its
// constructor and override single answers.
class FakeConsole : public Console {
public:
    // Channel 9, sub-channel 1 ties the tables together: it is the DECODER input, the input window
    // 7 shows, and the one S1 maps to in inputForDecoderSource. Change it in all these places
    // together.
    FakeConsole() {
        // The names hold quotes, a comma, a CR LF and, further down, markup characters, so text
        // written without quoting or escaping differs from the expected output.
        inputs = {{1, 0, QStringLiteral("PC 1"), QStringLiteral("VGA"), 1, true},
                  {2, 0, QStringLiteral("Cam,\"east\""), QStringLiteral("DVI"), 2, false},
                  {9, 1, QStringLiteral("Dec\r\nx"), QStringLiteral("DECODER"), 9, true}};
        // 5/0 is here but not in `inputs`, so positions in the two lists differ: 9/1 is at 2 in
        // `inputs` and at 3 here. Input indexes in this class are positions in this list.
        allInputs = {{1, 0}, {2, 0}, {5, 0}, {9, 1}};
        wnds = {{1, QStringLiteral("PC 1"), 1, 0, 0, 0, 960, 540, 1},
                {7, QStringLiteral("<Dec> & co"), 9, 1, 960, 0, 960, 540, 2}};
        sources = {{QStringLiteral("S1"), QStringLiteral("Gate <1>")},
                   {QStringLiteral("S2"), QStringLiteral("Hall & Lobby")}};
        // Scene ids are text and not positions: 2 is missing, and "x" is no number, so it cannot
        // be passed to recallSceneLater, which takes an int.
        sceneList = {{QStringLiteral("1"), QStringLiteral("场景1")},
                     {QStringLiteral("3"), QStringLiteral("Morning")},
                     {QStringLiteral("x"), QStringLiteral("Bad id")}};
        // The third text decides who may call the plan, see accountMayCallPlan: empty admits
        // everybody, "{Admin}" accounts of mode 0, anything else the account of that name.
        planList = {{QStringLiteral("_"), QStringLiteral("场景12"), QString()},
                    {QStringLiteral("Night"), QStringLiteral("Night"), QStringLiteral("{Admin}")},
                    {QStringLiteral("Ops"), QStringLiteral("Ops"), QStringLiteral("Operator")}};
        accounts = {{QStringLiteral("Admin"), 0, 15},
                    {QStringLiteral("Operator"), 2, 15},
                    {QStringLiteral("GroupTwo"), 1, 2}};
    }

    // Every group but 0 gets the small wall, also one that isGroupValid refuses.
    WallSize wallSize(int group) const override {
        return group == 0 ? WallSize{2, 3, 1920, 1080} : WallSize{1, 1, 1280, 720};
    }
    int lineSpacing() const override { return 5; }
    int colSpacing() const override { return 6; }
    // Fixed numbers, not computed from wallSize; a derived console that changes one has to
    // override the other too.
    LogicSize logicSize(int group) const override {
        return group == 0 ? LogicSize{3840, 2160, true} : LogicSize{0, 0, true};
    }
    int currentWallGroup() const override { return wallGroup; }
    // The range is checked before the shift, because shifting by a negative number is undefined.
    // With validGroups 3, group 1 gives 3 & 2, which is valid, and group 2 gives 3 & 4 = 0, which
    // is not.
    bool isGroupValid(int group) const override {
        return group >= 0 && group < 4 && (validGroups & (1 << group)) != 0;
    }
    // Takes the group unchecked and logs nothing; it shows in `wallGroup` and at the end of later
    // "open" lines.
    void selectWallGroup(int group) override { wallGroup = group; }
    bool controllerHasGroups() const override { return hasGroups; }
    QString title() const override { return QStringLiteral("Wall <A> & B"); }
    QString wallControlCaption() const override { return QStringLiteral("屏幕控制"); }
    QString openWallCaption() const override { return QStringLiteral("开屏"); }
    QString closeWallCaption() const override { return QStringLiteral("关屏"); }

    std::vector<InputEntry> remoteInputs() const override { return inputs; }
    // The result is the index renameInput takes: 9/1 gives 3, an unlisted pair -1.
    int indexOfInput(int channel, int subChannel) const override {
        for (size_t i = 0; i < allInputs.size(); ++i) {
            if (allInputs[i] == std::pair{channel, subChannel})
                return int(i);
        }
        return -1;
    }
    // No value means the console cannot list its channels, which differs from an empty list;
    // indexOfInput still finds them either way.
    std::optional<std::vector<std::pair<int, int>>> inputChannels() const override {
        if (!listsInputs)
            return std::nullopt;
        return allInputs;
    }
    // Only logs: the names in `inputs` stay as they were. The name is filled in last, so a "%1"
    // inside it is kept as text.
    bool renameInput(int index, const QString& name) override {
        if (index < 0 || index >= int(allInputs.size()))
            return false;
        calls << QStringLiteral("rename %1 %2").arg(index).arg(name);
        return true;
    }
    std::optional<QString> previewCardIP() const override {
        return preview ? std::optional<QString>(QStringLiteral("192.168.1.60")) : std::nullopt;
    }

    bool wallReady() const override { return ready; }
    // Read by wallReady alone; the window commands below work whatever it says.
    bool ready = true;  // connected or in demo mode
    std::vector<WindowEntry> windows() const override { return wnds; }
    int openWindow(int wndId, int channel, int subChannel, int left, int top, int width,
                   int height) override {
        // Refused before anything is stored or logged, so a failed open leaves `wnds` and `calls`
        // unchanged.
        if (width <= 0 || height <= 0)
            return -1;
        // A positive id is kept as given; otherwise the id comes from the window count, so the
        // first one opened beside the two initial windows is 102.
        const int id = wndId > 0 ? wndId : 100 + int(wnds.size());
        // The last number is worked out before the entry is added: with two windows present the
        // new one gets 3.
        wnds.push_back({id, QStringLiteral("new"), channel, subChannel, left, top, width, height,
                        int(wnds.size()) + 1});
        // The group is the selected one, not an argument: opening 1/0 at 0,0 with 960 by 540 logs
        // "open 102 1/0 0,0 960x540 group 0".
        calls << QStringLiteral("open %1 %2/%3 %4,%5 %6x%7 group %8")
                     .arg(id).arg(channel).arg(subChannel).arg(left).arg(top).arg(width)
                     .arg(height).arg(wallGroup);
        return id;
    }
    bool closeWindow(int wndId) override {
        const auto it = std::find_if(wnds.begin(), wnds.end(),
                                     [wndId](const WindowEntry& w) { return w.id == wndId; });
        if (it == wnds.end())
            return false;
        wnds.erase(it);
        // Uses the argument, since `it` no longer points to a window after the erase.
        calls << QStringLiteral("close %1").arg(wndId);
        return true;
    }
    // `wnds` keeps its entries, so windows() still lists them afterwards; check `calls` instead.
    void closeAllWindows(int group) override {
        calls << QStringLiteral("close all %1").arg(group);
    }
    // Whether the controller takes the window commands: at once (true or false), or later
    // (nullopt: the completion waits in `commandsEnd`).
    std::optional<bool> commandsTaken = true;
    // Holds one completion: a second waiting call replaces the first. It is empty until a call has
    // waited, and calling an empty std::function throws.
    std::function<void(bool)> commandsEnd;
    // The number passed in is ignored, so the same answer goes to whichever commands the caller
    // waits for.
    void whenCommandsEnd(quint64, std::function<void(bool)> done) override {
        if (commandsTaken)
            done(*commandsTaken);
        else
            commandsEnd = std::move(done);
    }
    // The pointer leads into `wnds` and is good only until a window is opened or closed, as both
    // can move the entries.
    WindowEntry* find(int id) {
        for (WindowEntry& w : wnds) {
            if (w.id == id)
                return &w;
        }
        return nullptr;
    }
    // The input is looked up in `allInputs`, so 5/0 is accepted though remoteInputs() does not
    // show it. The window's entry keeps its old input.
    bool setWindowInput(int wndId, int channel, int subChannel) override {
        WindowEntry* w = find(wndId);
        if (!w || indexOfInput(channel, subChannel) < 0)
            return false;
        calls << QStringLiteral("input %1 %2/%3").arg(wndId).arg(channel).arg(subChannel);
        return true;
    }
    // Only the window's existence is checked, so unlike openWindow a width of 0 is logged and
    // answered with true.
    bool setWindowRect(int wndId, int left, int top, int width, int height) override {
        if (!find(wndId))
            return false;
        calls << QStringLiteral("rect %1 %2,%3 %4x%5").arg(wndId).arg(left).arg(top).arg(width).arg(height);
        return true;
    }
    bool setWindowLayer(int wndId, int layer) override {
        if (!find(wndId))
            return false;
        calls << QStringLiteral("layer %1 %2").arg(wndId).arg(layer);
        return true;
    }

    std::vector<DecoderSourceEntry> decoderSources() const override { return sources; }
    // The comparison minds case: "s1" is not found.
    bool hasDecoderSource(const QString& id) const override {
        return std::any_of(sources.begin(), sources.end(),
                           [&](const DecoderSourceEntry& s) { return s.id == id; });
    }
    // A fixed answer that does not look at `sources`; it has to agree with
    // decoderSourceMatchesInput below.
    std::optional<std::pair<int, int>> inputForDecoderSource(const QString& id) const override {
        if (id == QLatin1String("S1"))
            return std::pair{9, 1};
        return std::nullopt;
    }
    // Any id but S2 is shown, even one not in `sources`; the channel and the name are those of
    // window 7.
    std::vector<ShownInput> shownDecoderInputs(const QString& id) const override {
        if (id == QLatin1String("S2"))
            return {};
        return {{9, 1, QStringLiteral("<Dec> & co")}};
    }
    bool decoderSourceMatchesInput(const QString& id, int channel, int subChannel) const override {
        return id == QLatin1String("S1") && channel == 9 && subChannel == 1;
    }
    // The device calls end at once here.
    void switchDecoderSourceLater(const QString& id, int channel, int subChannel,
                                  std::function<void(bool)> done) override {
        // Logged before the completion runs, so a completion that reads `calls` finds its own
        // command there.
        calls << QStringLiteral("switch %1 %2/%3").arg(id).arg(channel).arg(subChannel);
        // Only the channel decides: 9 succeeds with any sub-channel and id, and 1/0 fails although
        // it is logged.
        done(channel == 9);
    }

    std::vector<SceneEntry> scenes() const override { return sceneList; }
    void recallSceneLater(int id, int group, std::function<void(RecallOutcome)> done) override {
        // A busy console sends nothing.
        if (busy && !recallOutcome)
            return done(RecallOutcome::Busy);
        // A set recallOutcome wins over `busy`: even with the outcome Busy the recall is logged as
        // sent, whereas plain `busy` leaves no line.
        calls << QStringLiteral("recall %1 group %2").arg(id).arg(group);
        done(recallOutcome ? *recallOutcome : RecallOutcome::Recalled);
    }
    void saveSceneLater(int id, const QString& name, int group,
                        std::function<void(bool)> done) override {
        // Here `busy` always refuses, without a line in `calls`. A save that succeeds does not add
        // to `sceneList`.
        if (busy)
            return done(false);
        calls << QStringLiteral("save %1 %2 group %3").arg(id).arg(name).arg(group);
        done(true);
    }
    bool scenesBusy() const override { return busy; }
    // Shares the outcome fields with switchWallLater, but does not look at `busyWalls`. Done and
    // Sent both count as success.
    void recallWallSceneLater(int id, int group, std::function<void(bool)> done) override {
        calls << QStringLiteral("wall scene %1 group %2").arg(id).arg(group);
        // The wrapper turns the yes-or-no completion into the kind wallPowerEnds keeps, so scene
        // and power commands wait in one list in the order they were called.
        if (wallPowerLater)
            wallPowerEnds.push_back([done = std::move(done)](WallPowerOutcome o, const QString&) {
                done(o == WallPowerOutcome::Done || o == WallPowerOutcome::Sent);
            });
        else
            done(wallPowerOutcome == WallPowerOutcome::Done ||
                 wallPowerOutcome == WallPowerOutcome::Sent);
    }
    bool plansAvailable() const override { return true; }
    std::vector<PlanEntry> plans() const override { return planList; }
    bool accountMayCallPlan(int index, const Account& a) const override {
        // The index is not checked: the caller must pass a position inside `planList`.
        const QString& user = planList[size_t(index)].user;
        if (user.isEmpty())
            return true;
        if (user == QLatin1String("{Admin}"))
            return a.mode == 0;
        return user.compare(a.name, Qt::CaseInsensitive) == 0;
    }
    // The first refusal that applies wins: with refusePlans and busy both set the answer is
    // Refused, not Busy. Refused plans are not logged.
    PlanRun runPlan(int index) override {
        if (refusePlans)
            return PlanRun::Refused;
        if (planOfOtherGroup)
            return PlanRun::GroupRefused;
        if (busy || planBusy)
            return PlanRun::Busy;  // nothing runs
        calls << QStringLiteral("plan %1").arg(index);
        return PlanRun::Ran;
    }
    // "{Admin}" scenes are the administrators'; the others everybody's.
    bool accountMayCallScene(int id, int, const Account& a) const override {
        return !adminScenes.contains(id) || a.mode == 0;
    }

    bool wallPowerAvailable(int group) const override { return bit(poweredWalls, group); }
    bool hasDisplayWall(int group) const override { return bit(displayWalls, group); }
    bool wallScenesAvailable(int group) const override { return bit(sceneWalls, group); }
    // The range check comes first, since a shift by a negative count is undefined. With mask 3,
    // group 1 gives (3 >> 1) & 1 = 1 and group 2 gives 0.
    static bool bit(int mask, int group) { return group >= 0 && group < 4 && (mask >> group) & 1; }
    bool wallBusy(int group) const override { return bit(busyWalls, group); }
    void switchWallLater(bool on, int group,
                         std::function<void(WallPowerOutcome, const QString&)> done) override {
        // Tested before logging, so a wall command in `calls` was really accepted.
        if (bit(busyWalls, group)) {
            done(WallPowerOutcome::Failed, QString());  // an earlier command still runs
            return;
        }
        calls << QStringLiteral("wall %1 group %2").arg(on ? "on" : "off").arg(group);
        if (wallPowerLater)
            wallPowerEnds.push_back(std::move(done));  // the panels answer when the test says
        else
            done(wallPowerOutcome, wallPowerWhy);
    }
    // How the panels answer a power command: at once with this outcome, or (wallPowerLater)
    // when the test calls the completions kept in wallPowerEnds.
    WallPowerOutcome wallPowerOutcome = WallPowerOutcome::Done;
    // Reaches the caller only through switchWallLater at once; a wall scene's completion has no
    // place for it.
    QString wallPowerWhy;
    bool wallPowerLater = false;
    // Nothing here removes entries, so after running one the test has to keep track of it or clear
    // the list.
    std::vector<std::function<void(WallPowerOutcome, const QString&)>> wallPowerEnds;

    // Names match without regard to case, and the caller gets a copy of the first match.
    std::optional<Account> account(const QString& name) const override {
        for (const Account& a : accounts) {
            if (a.name.compare(name, Qt::CaseInsensitive) == 0)
                return a;
        }
        return std::nullopt;
    }
    // operatorName must match an entry of `accounts`: dereferencing an empty optional is
    // undefined.
    Account operatorAccount() const override { return *account(operatorName); }

    std::vector<InputEntry> inputs;
    std::vector<std::pair<int, int>> allInputs;
    std::vector<WindowEntry> wnds;
    std::vector<DecoderSourceEntry> sources;
    std::vector<SceneEntry> sceneList;
    std::vector<PlanEntry> planList;
    std::vector<Account> accounts;
    QString operatorName = QStringLiteral("Admin");
    int wallGroup = 0;
    int validGroups = 3;  // bit g: group g
    bool hasGroups = true;  // the controller has wall groups
    // Empty at first, so every account may call every scene until a test adds ids.
    QList<int> adminScenes;
    bool refusePlans = false;  // the plan runner refuses the operator
    bool planOfOtherGroup = false;  // the plan acts on a wall group not the operator's
    bool busy = false;
    bool planBusy = false;  // another plan runs (scene recalls go on)
    // Bit g: group g has a display wall; that wall switches power; it keeps scenes.
    int displayWalls = 3;
    int poweredWalls = 3;
    int sceneWalls = 3;
    int busyWalls = 0;  // bit g: group g's display wall is busy with an earlier command
    std::optional<RecallOutcome> recallOutcome;  // a recall ends so (else by `busy`)
    bool preview = true;
    bool listsInputs = true;  // false: a console that cannot list its input channels
    QStringList calls;
};

}  // namespace vx::remote::test
