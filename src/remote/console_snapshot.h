#pragma once
// What calls that only read see of the console while its window's thread is held (a device
// exchange that runs on it): a copy of the lists and sizes those calls answer from, taken on
// the window's thread after every remote call it runs and now and then while the service
// runs. A read call is answered from the live console when the window's thread takes it up
// at once, else from the last copy, so it never waits behind a running exchange.

#include "remote/remote_console.h"
#include "remote/soap_operations.h"

#include <array>
#include <optional>

namespace vx::remote {

struct ConsoleSnapshot {
    WallSize wall0;
    std::array<LogicSize, 4> logic{};
    std::array<bool, 4> groupValid{};
    int lineSpacing = 0;
    int colSpacing = 0;
    int currentWallGroup = 0;
    std::vector<InputEntry> inputs;
    std::vector<DecoderSourceEntry> sources;
    std::vector<WindowEntry> windows;
    std::vector<SceneEntry> scenes;
    std::vector<PlanEntry> plans;
    std::optional<QString> previewIP;
    std::optional<Account> remote;  // the remote user's account
    Account op;
    QString remoteUser;

    // Taken on the window's thread.
    static ConsoleSnapshot take(const Console& console, const QString& remoteUser);
};

// Whether a call of this operation can be answered from a snapshot (it only reads what the
// snapshot holds).
bool answersFromSnapshot(Op op);

// The console as a snapshot shows it; calls that change something do nothing and answer
// false, questions the snapshot does not hold answer "none".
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
    QString title() const override { return {}; }
    QString wallControlCaption() const override { return {}; }
    QString openWallCaption() const override { return {}; }
    QString closeWallCaption() const override { return {}; }
    std::vector<InputEntry> remoteInputs() const override { return s_.inputs; }
    int indexOfInput(int, int) const override { return -1; }
    bool renameInput(int, const QString&) override { return false; }
    std::optional<QString> previewCardIP() const override { return s_.previewIP; }
    std::vector<WindowEntry> windows() const override { return s_.windows; }
    int openWindow(int, int, int, int, int, int, int) override { return -1; }
    bool closeWindow(int) override { return false; }
    void closeAllWindows(int) override {}
    bool setWindowInput(int, int, int) override { return false; }
    bool setWindowRect(int, int, int, int, int) override { return false; }
    bool setWindowLayer(int, int) override { return false; }
    std::vector<DecoderSourceEntry> decoderSources() const override { return s_.sources; }
    bool hasDecoderSource(const QString&) const override { return false; }
    std::optional<std::pair<int, int>> inputForDecoderSource(const QString&) const override {
        return std::nullopt;
    }
    std::vector<ShownInput> shownDecoderInputs(const QString&) const override { return {}; }
    bool decoderSourceMatchesInput(const QString&, int, int) const override { return false; }
    bool switchDecoderSource(const QString&, int, int) override { return false; }
    std::vector<SceneEntry> scenes() const override { return s_.scenes; }
    bool recallScene(int, int) override { return false; }
    bool saveScene(int, const QString&, int) override { return false; }
    bool recallWallScene(int, int) override { return false; }
    bool plansAvailable() const override { return !s_.plans.empty(); }
    std::vector<PlanEntry> plans() const override { return s_.plans; }
    bool accountMayCallPlan(int, const Account&) const override { return false; }
    PlanRun runPlan(int) override { return PlanRun::Refused; }
    bool wallPowerAvailable(int) const override { return false; }
    bool switchWall(bool, int) override { return false; }
    std::optional<Account> account(const QString& name) const override {
        return name == s_.remoteUser ? s_.remote : std::nullopt;
    }
    Account operatorAccount() const override { return s_.op; }

private:
    const ConsoleSnapshot& s_;
};

}  // namespace vx::remote
