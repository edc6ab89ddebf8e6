#pragma once
// What calls that only read see of the console: a copy of the lists and sizes those calls
// answer from, taken on the window's thread and published whole (copy on write: a reader
// keeps the copy it took while a newer one is published). The publisher takes a copy after
// every remote call that changes something and looks for changes a few times a second,
// publishing a new copy only when something changed. Reads are answered from the published
// copy on the servers' own threads, so they never wait for the window's thread (held by a
// device exchange, a dialog's work, a slow recall).

#include "remote/remote_console.h"
#include "remote/soap_operations.h"

#include <QObject>
#include <QTimer>
#include <array>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

namespace vx::remote {

struct ConsoleSnapshot {
    // What a snapshot knows of a decoder source (of its class, or of a named source).
    struct Source {
        std::optional<std::pair<int, int>> input;  // inputForDecoderSource
        // The inputs that can take it; nullopt when the console cannot list them.
        std::optional<std::vector<std::pair<int, int>>> taking;
        bool operator==(const Source&) const = default;
    };
    // The console's source list, shared with it and with earlier snapshots while unchanged.
    struct Sources {
        std::shared_ptr<const DecoderSourceList> list;
        bool operator==(const Sources& o) const {
            return list == o.list || (list && o.list && *list == *o.list);
        }
    };

    WallSize wall0;
    std::array<LogicSize, 4> logic{};
    std::array<bool, 4> groupValid{};
    std::array<bool, 4> wallPower{};
    int lineSpacing = 0;
    int colSpacing = 0;
    int currentWallGroup = 0;
    QString title;
    QString wallControlCaption;
    QString openWallCaption;
    QString closeWallCaption;
    std::vector<InputEntry> inputs;
    std::optional<std::vector<std::pair<int, int>>> inputChannels;
    // A snapshot asks the console of one source per class and of the named sources, so its
    // cost does not grow with the sources.
    Sources sources;
    std::map<int, Source> classFacts;       // by class (none for a class of named sources only)
    std::map<QString, Source> namedFacts;  // the listed sources an input names
    std::vector<ShownInput> shownDecoderInputs;  // shown in a window, whatever the source
    std::vector<WindowEntry> windows;
    std::vector<SceneEntry> scenes;
    bool plansAvailable = false;
    std::vector<PlanEntry> plans;
    std::vector<bool> planForOperator;  // accountMayCallPlan(i, the operator)
    std::vector<bool> planForRemote;    // accountMayCallPlan(i, the remote user)
    // accountMayCallScene(scene i's id, wall group 0, the operator / the remote user)
    std::vector<bool> sceneForOperator;
    std::vector<bool> sceneForRemote;
    bool controllerHasGroups = true;
    std::optional<QString> previewIP;
    std::optional<Account> remote;  // the remote user's account
    Account op;
    QString remoteUser;

    bool operator==(const ConsoleSnapshot&) const = default;

    // Taken on the window's thread.
    static ConsoleSnapshot take(const Console& console, const QString& remoteUser);
    // Whether a call of this operation can be answered from this snapshot (it only reads
    // what the snapshot holds).
    bool answers(Op op) const;
};

// Whether a call of this operation only reads what a snapshot may hold.
bool answersFromSnapshot(Op op);

// The console as a snapshot shows it; calls that change something do nothing and answer
// false.
class SnapshotConsole final : public Console {
public:
    explicit SnapshotConsole(const ConsoleSnapshot& s) : s_(s) {}

    WallSize wallSize(int group) const override { return group == 0 ? s_.wall0 : WallSize{}; }
    int lineSpacing() const override { return s_.lineSpacing; }
    int colSpacing() const override { return s_.colSpacing; }
    LogicSize logicSize(int group) const override {
        return group >= 0 && group < 4 ? s_.logic[size_t(group)] : LogicSize{};
    }
    int currentWallGroup() const override { return s_.currentWallGroup; }
    bool isGroupValid(int group) const override {
        return group >= 0 && group < 4 && s_.groupValid[size_t(group)];
    }
    bool controllerHasGroups() const override { return s_.controllerHasGroups; }
    QString title() const override { return s_.title; }
    QString wallControlCaption() const override { return s_.wallControlCaption; }
    QString openWallCaption() const override { return s_.openWallCaption; }
    QString closeWallCaption() const override { return s_.closeWallCaption; }
    std::vector<InputEntry> remoteInputs() const override { return s_.inputs; }
    int indexOfInput(int channel, int subChannel) const override;
    std::optional<std::vector<std::pair<int, int>>> inputChannels() const override {
        return s_.inputChannels;
    }
    bool renameInput(int, const QString&) override { return false; }
    std::optional<QString> previewCardIP() const override { return s_.previewIP; }
    std::vector<WindowEntry> windows() const override { return s_.windows; }
    int openWindow(int, int, int, int, int, int, int) override { return -1; }
    bool closeWindow(int) override { return false; }
    void closeAllWindows(int) override {}
    bool setWindowInput(int, int, int) override { return false; }
    bool setWindowRect(int, int, int, int, int) override { return false; }
    bool setWindowLayer(int, int) override { return false; }
    std::vector<DecoderSourceEntry> decoderSources() const override {
        return s_.sources.list ? s_.sources.list->entries : std::vector<DecoderSourceEntry>{};
    }
    bool hasDecoderSource(const QString& id) const override { return source(id) != nullptr; }
    std::optional<std::pair<int, int>> inputForDecoderSource(const QString& id) const override;
    std::vector<ShownInput> shownDecoderInputs(const QString& id) const override;
    bool decoderSourceMatchesInput(const QString& id, int channel, int subChannel) const override;
    std::optional<std::vector<std::pair<int, int>>> inputsTakingDecoderSource(
        const QString& id) const override;
    void switchDecoderSourceLater(const QString&, int, int, std::function<void(bool)> done) override {
        done(false);
    }
    std::vector<SceneEntry> scenes() const override { return s_.scenes; }
    void recallSceneLater(int, int, std::function<void(RecallOutcome)> done) override {
        done(RecallOutcome::Failed);
    }
    void saveSceneLater(int, const QString&, int, std::function<void(bool)> done) override {
        done(false);
    }
    bool scenesBusy() const override { return false; }
    void recallWallSceneLater(int, int, std::function<void(bool)> done) override { done(false); }
    bool plansAvailable() const override { return s_.plansAvailable; }
    std::vector<PlanEntry> plans() const override { return s_.plans; }
    // Known for the operator and the remote user only.
    bool accountMayCallPlan(int index, const Account& account) const override;
    // Known for the scenes of wall group 0, for the operator and the remote user only.
    bool accountMayCallScene(int id, int group, const Account& account) const override;
    PlanRun runPlan(int) override { return PlanRun::Refused; }
    bool wallPowerAvailable(int group) const override {
        return group >= 0 && group < 4 && s_.wallPower[size_t(group)];
    }
    void switchWallLater(bool, int,
                         std::function<void(WallPowerOutcome, const QString&)> done) override {
        done(WallPowerOutcome::Failed, QString());
    }
    bool wallBusy(int) const override { return false; }
    bool hasDisplayWall(int group) const override { return wallPowerAvailable(group); }
    bool wallScenesAvailable(int) const override { return false; }
    std::optional<Account> account(const QString& name) const override {
        return name.compare(s_.remoteUser, Qt::CaseInsensitive) == 0 ? s_.remote : std::nullopt;
    }
    Account operatorAccount() const override { return s_.op; }

private:
    const ConsoleSnapshot::Source* source(const QString& id) const;
    const ConsoleSnapshot& s_;
};

// Takes snapshots of the console on the window's thread (the thread it is made on) and
// publishes them; current() is safe from any thread.
class SnapshotPublisher : public QObject {
    Q_OBJECT
public:
    explicit SnapshotPublisher(QObject* parent = nullptr);

    void setConsole(Console* console) { console_ = console; }
    void setRemoteUser(const QString& user) { user_ = user; }
    // While active, looks for changes every `interval` (and publishes a copy when one is
    // found).
    void setActive(bool active);
    void setInterval(std::chrono::milliseconds interval) { timer_.setInterval(interval); }
    // Takes a copy now and publishes it when it differs from the current one (or there is
    // none); true when a new copy was published.
    bool publish();
    std::shared_ptr<const ConsoleSnapshot> current() const;

private:
    Console* console_ = nullptr;
    QString user_;
    QTimer timer_;
    mutable std::mutex mutex_;
    std::shared_ptr<const ConsoleSnapshot> current_;
};

// How often a publisher looks for changes.
inline constexpr std::chrono::milliseconds kSnapshotInterval{250};

}  // namespace vx::remote
