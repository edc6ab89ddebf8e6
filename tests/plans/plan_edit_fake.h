/*
 * Lets the plan dialogs run against plain data instead of a live console. A test fills the public
 * fields of the context, and the overrides read them at each call, so a later change shows at the
 * next query. User accounts are the exception: they sit in a real UserMgr whose file lies under a
 * temporary root. Prompts go through a process-wide service, which the recorder replaces for its
 * own lifetime, and the free functions build the input entries a test puts in the list.
 */
#pragma once
// A stand-in for the console around the plan dialogs: inputs, sources, clients, links,
// matrix drivers and accounts set by the test, and a recorder of the prompts the dialogs ask.

#include "foundation/ui/prompt.h"
#include "foundation/users/user_mgr.h"
#include "plan_fakes.h"
#include "plans/plan_edit_context.h"
#include "testsupport/temp_data_root.h"

#include <map>
#include <memory>
#include <set>

namespace vx::plantest {

using plans::PlanCaptureClient;
using plans::PlanChannel;
using plans::PlanDecoderSource;

class FakePlanContext : public plans::PlanEditContext {
public:
    FakePlanContext()
        : users_(root_.file(QStringLiteral("Config/UserData.vdt")), UserMgr::Defaults{}) {}

    bool channelVersion() const override { return channelOnly; }
    bool supportDecoder() const override { return decoders; }
    bool supportVNC() const override { return vncs; }
    std::vector<PlanChannel> channels() const override { return inputList; }
    std::vector<PlanDecoderSource> decoderSources() const override { return sources; }
    std::vector<PlanCaptureClient> captureClients() const override { return clients; }
    bool isDeviceEnabled(ComType link) const override { return enabledLinks.count(link) > 0; }
    bool isMatrixReady(ComType link) const override { return readyLinks.count(link) > 0; }
    // The map keeps ownership of the driver. A link without one gives null, and adding a driver
    // again for the same link destroys the one handed out before.
    matrix::MatrixDriver* matrixDriver(ComType link) const override {
        const auto it = drivers.find(link);
        return it == drivers.end() ? nullptr : it->second.get();
    }
    // Scenes and cycle groups are off unless asked for, unlike in a TextMatrixDriver made
    // directly. The link is not marked as enabled or ready; that takes the two sets.
    void addDriver(ComType link, bool scenes = false, bool cycleGroups = false) {
        auto driver = std::make_unique<TextMatrixDriver>();
        driver->scenes = scenes;
        driver->cycleGroups = cycleGroups;
        drivers[link] = std::move(driver);
    }
    QStringList matrixInputNames(ComType link) const override {
        const auto it = inputNames.find(link);
        return it == inputNames.end() ? QStringList() : it->second;
    }
    bool canRecallPanelScenes() const override { return panelScenes; }
    const UserMgr& users() const override { return users_; }
    UserMgr& accounts() { return users_; }
    // With no callback set, the call counts but acts like a cancelled editor: false, with the
    // lines untouched.
    bool editMatrixSceneLines(QStringList& lines, QWidget*) const override {
        ++sceneEditorCalls;
        return sceneEditor ? sceneEditor(lines) : false;
    }

    bool channelOnly = false;
    bool decoders = true;
    bool vncs = true;
    std::vector<PlanChannel> inputList;
    std::vector<PlanDecoderSource> sources;
    std::vector<PlanCaptureClient> clients;
    std::set<ComType> enabledLinks;
    std::set<ComType> readyLinks;
    std::map<ComType, std::unique_ptr<TextMatrixDriver>> drivers;
    std::map<ComType, QStringList> inputNames;
    bool panelScenes = false;
    std::function<bool(QStringList&)> sceneEditor;
    // Mutable because the override that counts is const.
    mutable int sceneEditorCalls = 0;

private:
    // Must stay declared before users_, whose constructor takes a path from it; members are built
    // in declaration order and destroyed in reverse.
    vx::test::TempDataRoot root_;
    UserMgr users_;
};

// Answers every prompt with `answer` and keeps what was asked; the previous service comes back
// at the end of the scope.
class PromptRecorder {
public:
    // The installed lambda writes through this, so the object must stay where it is, which is why
    // copying is deleted.
    explicit PromptRecorder(PromptButton answer = PromptButton::Yes) {
        previous_ = setPromptService(
            std::make_shared<FunctionPromptService>([this, answer](const PromptRequest& r) {
                asked.push_back(r);
                return answer;
            }));
    }
    // Recorders that overlap must end in reverse order, or an outer service would be put back too
    // early.
    ~PromptRecorder() { setPromptService(previous_); }
    PromptRecorder(const PromptRecorder&) = delete;
    PromptRecorder& operator=(const PromptRecorder&) = delete;

    std::vector<PromptRequest> asked;

private:
    std::shared_ptr<PromptService> previous_;
};

inline PlanChannel decoderInput(int channel, int sub, const QString& name) {
    PlanChannel in;
    in.channel = channel;
    in.subChannel = sub;
    in.name = name;
    in.listed = true;
    in.decoder = true;
    in.netDecoderKind = true;
    return in;
}

inline PlanChannel captureInput(int channel, int sub, const QString& name) {
    PlanChannel in;
    in.channel = channel;
    in.subChannel = sub;
    in.name = name;
    in.listed = true;
    in.vnc = true;
    return in;
}

// The link becomes one bit of a mask: an ordinal of 3 would give 8. The port is the matrix output
// feeding this input, which routing lines are matched against.
inline PlanChannel matrixFedInput(int channel, const QString& name, ComType link, int port) {
    PlanChannel in;
    in.channel = channel;
    in.name = name;
    in.listed = true;
    in.matrixKinds = 1u << toIndex(link);
    in.matrixPort = port;
    return in;
}

}  // namespace vx::plantest
