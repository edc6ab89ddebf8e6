// A small plug-in for the plug-in host tests. One source, built several times:
//   VX_TEST_PLUGIN_MODE 0  a working plug-in that registers a service and logs through the host
//                       1  GetIPlugin throws
//                       2  GetIPlugin returns nothing
//                       3  no GetIPlugin entry point at all
//                       4  as 0, after asking its companion library (linked beside it)
// VX_TEST_PLUGIN_NAME is the plug-in's name and VX_TEST_PLUGIN_KEY the key of its service.

#include "foundation/plugins/plugin_interfaces.h"

#include <stdexcept>
#include <string>

namespace {

std::u16string widen(const char* s) {
    std::u16string out;
    for (; *s; ++s)
        out.push_back(static_cast<char16_t>(static_cast<unsigned char>(*s)));
    return out;
}

#define VX_STR2(x) #x
#define VX_STR(x) VX_STR2(x)

const std::u16string kName = widen(VX_STR(VX_TEST_PLUGIN_NAME));

// Counts live references of this library's objects, for the host tests to read.
int gLiveRefs = 0;

class Service final : public vx::IxUnknown {
public:
    std::int32_t addRef() override { return ++gLiveRefs; }
    std::int32_t release() override { return --gLiveRefs; }
    void* queryInterface(const char*) override { return nullptr; }
};

class Plugin final : public vx::IxPlugin {
public:
    std::int32_t addRef() override { return ++gLiveRefs; }
    std::int32_t release() override { return --gLiveRefs; }
    void* queryInterface(const char*) override { return nullptr; }
    bool initialize() override { return init_ = true; }
    const char16_t* getName() override { return kName.c_str(); }
    vx::IxDevice* createPlayer() override { return nullptr; }
    void removePlayer(vx::IxDevice*) override {}
    void deletePlayer(std::int32_t) override {}
    std::int32_t playerCount() override { return 0; }
    vx::IxDevice* getPlayer(std::int32_t) override { return nullptr; }
    bool isInitialized() override { return init_; }
    vx::IxAlarmHost* createAlarmHost() override { return nullptr; }
    std::int32_t alarmHostCount() override { return 0; }
    vx::IxAlarmHost* getAlarmHost(std::int32_t) override { return nullptr; }

private:
    bool init_ = false;
};

Plugin gPlugin;
Service gService;

}  // namespace

#if VX_TEST_PLUGIN_MODE == 4
extern "C" int VxCompanionAnswer();
#endif

extern "C" __attribute__((visibility("default"))) int VxTestLiveRefs() {
    return gLiveRefs;
}

#if VX_TEST_PLUGIN_MODE != 3
extern "C" __attribute__((visibility("default"))) vx::IxPlugin* GetIPlugin(vx::IxFrameSrv* host) {
#if VX_TEST_PLUGIN_MODE == 1
    (void)host;
    throw std::runtime_error("plug-in start failed");
#elif VX_TEST_PLUGIN_MODE == 2
    (void)host;
    return nullptr;
#else
#if VX_TEST_PLUGIN_MODE == 4
    if (VxCompanionAnswer() != 42)
        return nullptr;
#endif
    if (host) {
        host->registerService(VX_TEST_PLUGIN_KEY, &gService);
        const std::u16string line = u"loaded " + kName;
        host->addPluginLog(line.c_str());
    }
    gPlugin.addRef();
    return &gPlugin;
#endif
}
#endif
