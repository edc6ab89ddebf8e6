#pragma once
// What the remote-control service and the web control page see of the console: the wall
// geometry, the input channels, the windows of the walls, the decoder sources, the scenes,
// the system plans, the display-wall power and the wall groups. The main window implements
// it over its own objects; tests give a fake. Every call comes on the window's thread.

#include <QHash>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace vx::remote {

struct WallSize {
    int lines = 0;  // screen rows
    int cols = 0;
    int screenWidth = 0;  // output resolution
    int screenHeight = 0;
    bool operator==(const WallSize&) const = default;
};

struct LogicSize {
    int fullWidth = 0;
    int fullHeight = 0;
    bool fullMode = false;  // the setting as stored
    bool operator==(const LogicSize&) const = default;
};

struct InputEntry {
    int channel = 0;
    int subChannel = 0;
    QString name;  // display name
    QString typeName;
    int typeIndex = 0;
    bool active = false;  // listed in the controller-input tree
    bool operator==(const InputEntry&) const = default;
};

struct WindowEntry {
    int id = 0;
    QString caption;
    int channel = 0;
    int subChannel = 0;
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    int layer = 0;  // 1-based, higher is in front
    bool operator==(const WindowEntry&) const = default;
};

struct DecoderSourceEntry {
    QString id;
    QString name;
    bool operator==(const DecoderSourceEntry&) const = default;
};

// The decoder sources as the snapshots of the console keep them (console_snapshot.h), shared
// by the snapshots while the list is unchanged.
struct DecoderSourceList {
    std::vector<DecoderSourceEntry> entries;
    // Per entry, its class: sources of one class answer alike to inputForDecoderSource and
    // inputsTakingDecoderSource, unless an input names them (namedDecoderSources()).
    std::vector<int> classes;
    // Made by index() from the two above: the entry of each id, the entries of each class.
    QHash<QString, int> byId;
    std::map<int, std::vector<int>> byClass;

    void index() {
        byId.clear();
        byClass.clear();
        for (int i = int(entries.size()) - 1; i >= 0; --i)
            byId.insert(entries[size_t(i)].id, i);  // the first of a doubled id wins
        for (size_t i = 0; i < entries.size() && i < classes.size(); ++i)
            byClass[classes[i]].push_back(int(i));
    }
    bool operator==(const DecoderSourceList& o) const {
        return entries == o.entries && classes == o.classes;
    }
};

struct ShownInput {
    int channel = 0;
    int subChannel = 0;
    QString caption;  // of the window showing it
    bool operator==(const ShownInput&) const = default;
};

struct SceneEntry {
    QString idText;  // as the list holds it
    QString name;    // default names spelt out
    bool operator==(const SceneEntry&) const = default;
};

struct PlanEntry {
    QString caption;       // as stored ("_" for a scene's default name)
    QString shownCaption;  // as lists show it ("_" spelt out as the default scene name)
    QString user;          // who may call it, as the plan stores it
    int wallGroups = 0;    // bit g: a step of the plan acts on wall group g
    bool operator==(const PlanEntry&) const = default;
};

// An account of the console, as the rights rules see it.
struct Account {
    QString name;
    int mode = 2;        // 0 administrator, 1 super user, 2 normal user
    int groupMask = 15;  // bit g: wall group g
    bool operator==(const Account&) const = default;
};

// GroupRefused: a step of the plan acts on a wall group the operator may not operate.
enum class PlanRun { Ran, Busy, Refused, GroupRefused, NotFound };

// How a scene recall asked of the console ended: on the wall, refused because another recall
// (or the connection to the controller) holds the wall, failed (a scene the controller does
// not hold, a group that may not be used), or not answered by the controller (it may still
// take effect).
enum class RecallOutcome { Recalled, Busy, Failed, NoAnswer };

// How a display wall's power command ended: answered by every panel, sent to panels that
// never answer (nothing can confirm it), sent and not answered in time (it may still take
// effect), or not carried out (refused, not reached, screens skipped, nothing sent).
enum class WallPowerOutcome { Done, Sent, Unconfirmed, Failed };

class Console {
public:
    virtual ~Console() = default;

    // --- Wall -----------------------------------------------------------------------------
    virtual WallSize wallSize(int group) const = 0;
    // Vertical and horizontal screen gaps of the current wall canvas.
    virtual int lineSpacing() const = 0;
    virtual int colSpacing() const = 0;
    virtual LogicSize logicSize(int group) const = 0;
    // The selected wall tab.
    virtual int currentWallGroup() const = 0;
    // Selects the group's wall tab (the remote current group moved there).
    virtual void selectWallGroup(int group) { (void)group; }
    virtual bool isGroupValid(int group) const = 0;
    // Whether the controller has wall groups: only then (and in an edition with group rights)
    // does an account's group limit count (foundation/users/group_limits.h).
    virtual bool controllerHasGroups() const { return true; }
    // The window's caption and the texts of the page's display-wall block.
    virtual QString title() const = 0;
    virtual QString wallControlCaption() const = 0;
    virtual QString openWallCaption() const = 0;
    virtual QString closeWallCaption() const = 0;

    // --- Inputs -----------------------------------------------------------------------------
    // The inputs with a channel number and a signal type.
    virtual std::vector<InputEntry> remoteInputs() const = 0;
    // Position in the list of all input channels; -1 when absent.
    virtual int indexOfInput(int channel, int subChannel) const = 0;
    // Every input channel (channel, sub-channel) in the order indexOfInput counts; nullopt
    // when this console cannot list them (reads that need them then wait for the window's
    // thread).
    virtual std::optional<std::vector<std::pair<int, int>>> inputChannels() const {
        return std::nullopt;
    }
    virtual bool renameInput(int index, const QString& name) = 0;
    // The input preview card's address; nullopt when input preview is off.
    virtual std::optional<QString> previewCardIP() const = 0;

    // --- Windows of the current wall canvas --------------------------------------------------
    // Whether the console reaches its wall: connected to its controller, or working without
    // one (demo mode, offline). Until then (the first connection and its questions run) the
    // window operations answer false and change nothing.
    virtual bool wallReady() const { return true; }
    virtual std::vector<WindowEntry> windows() const = 0;
    // The id used, or -1 when nothing was opened.
    virtual int openWindow(int wndId, int channel, int subChannel, int left, int top, int width,
                           int height) = 0;
    virtual bool closeWindow(int wndId) = 0;
    virtual void closeAllWindows(int group) = 0;
    virtual bool setWindowInput(int wndId, int channel, int subChannel) = 0;
    virtual bool setWindowRect(int wndId, int left, int top, int width, int height) = 0;
    virtual bool setWindowLayer(int wndId, int layer) = 0;
    // A mark of the controller commands queued so far; whenCommandsEnd(mark, done) then
    // calls `done` (on the window's thread, at once when nothing was queued since) once every
    // command queued after the mark has ended, with whether the controller took them all
    // (confirmed, or sent where no controller answers). By default nothing is queued.
    virtual quint64 commandMark() const { return 0; }
    virtual void whenCommandsEnd(quint64 mark, std::function<void(bool taken)> done) {
        (void)mark;
        done(true);
    }

    // --- Decoder sources ----------------------------------------------------------------------
    virtual std::vector<DecoderSourceEntry> decoderSources() const = 0;
    // The sources with their classes: the same object from call to call while the list is
    // unchanged. By default a new list each call, each source a class of its own.
    virtual std::shared_ptr<const DecoderSourceList> decoderSourceList() const {
        auto list = std::make_shared<DecoderSourceList>();
        list->entries = decoderSources();
        for (size_t i = 0; i < list->entries.size(); ++i)
            list->classes.push_back(int(i));
        list->index();
        return list;
    }
    // The sources some input names now (its answers may differ from its class's).
    virtual std::vector<QString> namedDecoderSources() const { return {}; }
    virtual bool hasDecoderSource(const QString& id) const = 0;
    // A decoder input for the source: one showing it already, else one not on a wall that can
    // take it.
    virtual std::optional<std::pair<int, int>> inputForDecoderSource(const QString& id) const = 0;
    // Decoder inputs shown in a window of any wall, those that can take the source when `id`
    // names a known one.
    virtual std::vector<ShownInput> shownDecoderInputs(const QString& id) const = 0;
    virtual bool decoderSourceMatchesInput(const QString& id, int channel, int subChannel) const = 0;
    // The inputs that can take the source (those decoderSourceMatchesInput admits); nullopt
    // when this console cannot list them. By default every input channel is asked.
    virtual std::optional<std::vector<std::pair<int, int>>> inputsTakingDecoderSource(
        const QString& id) const {
        const std::optional<std::vector<std::pair<int, int>>> all = inputChannels();
        if (!all)
            return std::nullopt;
        std::vector<std::pair<int, int>> out;
        for (const auto& [channel, sub] : *all) {
            if (decoderSourceMatchesInput(id, channel, sub))
                out.emplace_back(channel, sub);
        }
        return out;
    }
    // Puts the source on the input without waiting (called on the window's thread): `done`
    // gets whether the input took it, later on this thread (at once for a refusal).
    virtual void switchDecoderSourceLater(const QString& id, int channel, int subChannel,
                                          std::function<void(bool)> done) = 0;

    // --- Scenes and plans --------------------------------------------------------------------
    // Wall group 0's scene list.
    virtual std::vector<SceneEntry> scenes() const = 0;
    // A controller scene recalled onto the wall of the group, or the group's wall saved as
    // one, without waiting (called on the window's thread): `done` gets the outcome later on
    // this thread (at once for a refusal); false when refused (another recall runs) or the
    // controller did not answer. A recall's outcome says which (RecallOutcome).
    virtual void recallSceneLater(int id, int group, std::function<void(RecallOutcome)> done) = 0;
    // Whether a recall or the connection to the controller holds the walls now: a scene recall
    // or store is then refused as busy.
    virtual bool scenesBusy() const = 0;
    virtual void saveSceneLater(int id, const QString& name, int group,
                                std::function<void(bool)> done) = 0;
    // The name a scene saved as `name` is stored under: the console drops what a scene name
    // cannot hold (line breaks, "|", "/" ...) and the blanks at its ends. A remote store
    // whose name would change is refused, never changed without a word.
    virtual QString storedSceneName(const QString& name) const { return name.trimmed(); }
    // A scene the group's display panels keep, recalled without waiting (called on the
    // window's thread): `done` gets later whether its commands went out to the panels (at
    // once when nothing could be queued).
    virtual void recallWallSceneLater(int id, int group, std::function<void(bool)> done) = 0;
    virtual bool plansAvailable() const = 0;
    virtual std::vector<PlanEntry> plans() const = 0;
    // Whether `account` may call the plan at that position by the plan's own user rule.
    virtual bool accountMayCallPlan(int index, const Account& account) const = 0;
    // Runs the plan (the operator's rights are checked by the runner).
    virtual PlanRun runPlan(int index) = 0;
    // runPlan, and `ended` gets how a plan that ran ended (false with the reasons its failed
    // steps gave), later on this thread; never for a plan that did not run. A console whose
    // plans end at once says so at once.
    virtual PlanRun runPlanLater(int index, std::function<void(bool ok, const QString& why)> ended) {
        const PlanRun ran = runPlan(index);
        if (ran == PlanRun::Ran && ended)
            ended(true, QString());
        return ran;
    }
    // Whether `account` may call the scene of the group by the scene's own user rule (the
    // rule that hides it from that user's scene list).
    virtual bool accountMayCallScene(int id, int group, const Account& account) const {
        (void)id;
        (void)group;
        (void)account;
        return true;
    }

    // --- Display-wall power -------------------------------------------------------------------
    virtual bool wallPowerAvailable(int group) const = 0;
    // Powers the group's display wall on or off without waiting (called on the window's
    // thread): `done` gets how it ended and, when it was not done, why (the console's own
    // words), later on this thread (at once when nothing was started).
    virtual void switchWallLater(bool on, int group,
                                 std::function<void(WallPowerOutcome, const QString& why)> done) = 0;
    // Whether the group's display wall is still busy with an earlier command (power is then
    // refused as busy).
    virtual bool wallBusy(int group) const = 0;
    // Whether the group has a display wall set up (its panels' protocol chosen), and whether
    // that wall keeps scenes of its own to recall.
    virtual bool hasDisplayWall(int group) const = 0;
    virtual bool wallScenesAvailable(int group) const = 0;

    // --- Accounts -----------------------------------------------------------------------------
    virtual std::optional<Account> account(const QString& name) const = 0;
    // The operator logged in at the console.
    virtual Account operatorAccount() const = 0;
};

}  // namespace vx::remote
