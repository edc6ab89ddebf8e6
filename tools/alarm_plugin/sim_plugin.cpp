// The simulated "HKNetSDK" plug-in: camera players and network alarm hosts for rehearsals
// and tests, in place of a maker's SDK (sim_player.h, sim_alarm_host.h).

#include "sim_alarm_host.h"
#include "sim_player.h"

#include "foundation/plugins/plugin_interfaces.h"

#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

namespace vx::sim {
namespace {

class SimPlugin final : public IxPlugin {
public:
    explicit SimPlugin(IxFrameSrv* frame) : frame_(frame) {}

    std::int32_t addRef() override { return ++refs_; }
    std::int32_t release() override {
        const int n = --refs_;
        if (n == 0)
            delete this;  // stops every player and host thread before the library unloads
        return n;
    }
    void* queryInterface(const char* iid) override {
        return iid && std::strcmp(iid, kIID_IxPlugin) == 0 ? static_cast<IxPlugin*>(this)
                                                           : nullptr;
    }
    bool initialize() override { return initialized_ = true; }
    const char16_t* getName() override { return u"HKNetSDK"; }
    IxDevice* createPlayer() override {
        players_.push_back(std::make_unique<SimPlayer>(frame_, playThreads_));
        return players_.back().get();
    }
    void removePlayer(IxDevice* player) override {
        std::erase_if(players_, [player](const auto& p) { return p.get() == player; });
    }
    void deletePlayer(std::int32_t index) override {
        if (index >= 0 && index < playerCount())
            players_.erase(players_.begin() + index);
    }
    std::int32_t playerCount() override { return std::int32_t(players_.size()); }
    IxDevice* getPlayer(std::int32_t index) override {
        return index >= 0 && index < playerCount() ? players_[std::size_t(index)].get() : nullptr;
    }
    bool isInitialized() override { return initialized_; }
    IxAlarmHost* createAlarmHost() override {
        hosts_.push_back(std::make_unique<SimAlarmHost>(frame_));
        return hosts_.back().get();
    }
    std::int32_t alarmHostCount() override { return std::int32_t(hosts_.size()); }
    IxAlarmHost* getAlarmHost(std::int32_t index) override {
        return index >= 0 && index < alarmHostCount() ? hosts_[std::size_t(index)].get() : nullptr;
    }

private:
    IxFrameSrv* frame_;
    int refs_ = 0;
    bool initialized_ = false;
    PlayThreads playThreads_;  // goes after the players, which stop their plays on it
    std::vector<std::unique_ptr<SimPlayer>> players_;
    std::vector<std::unique_ptr<SimAlarmHost>> hosts_;
};

}  // namespace
}  // namespace vx::sim

extern "C" __attribute__((visibility("default"))) vx::IxPlugin* GetIPlugin(vx::IxFrameSrv* host) {
    auto* plugin = new vx::sim::SimPlugin(host);  // freed by its last release
    plugin->addRef();
    return plugin;
}
