#pragma once
// The plug-in host: the object handed to every plug-in. It owns the service registry and the
// plug-in list, loads the plug-ins of its folder when created, and reaches the main window's
// logs through the alarm log channel. Created at start-up only in editions that enable local
// playback, before the main window; destroyed after the message loop.

#include "foundation/plugins/plugin_interfaces.h"
#include "foundation/plugins/plugins_srv.h"
#include "foundation/plugins/system_srv.h"

#include <QString>
#include <functional>
#include <string>

namespace vx {

class FrameService final : public IxFrameSrv {
public:
    // Loads the plug-ins of the console's own plug-in folder (pluginDir()); no other
    // folder is ever loaded from.
    FrameService();
    ~FrameService();
    FrameService(const FrameService&) = delete;
    FrameService& operator=(const FrameService&) = delete;

    std::int32_t addRef() override { return ++refs_; }  // never frees the object
    std::int32_t release() override { return --refs_; }
    void* queryInterface(const char* iid) override;

    std::int32_t getFrameFlag() override { return 1; }
    const char16_t* getPluginFolder() override { return folder_.c_str(); }
    std::int32_t getFrameValue() override { return 16; }
    IxUnknown* queryService(std::uint32_t value) override;
    std::int32_t registerService(std::uint32_t key, IxUnknown* service) override;
    void* getApplication() override;
    std::uintptr_t getApplicationHandle() override { return 0; }
    std::uintptr_t getMainWindowHandle() override;
    void addPluginLog(const char16_t* text) override;
    void addAlarmLog(const char16_t* source, const char16_t* category, const char16_t* text,
                     double time) override;

    SystemSrv& systemSrv() { return system_; }
    PluginsSrv& pluginsSrv() { return plugins_; }

    // Supplies the main window's native id once it exists.
    void setMainWindowHandle(std::function<std::uintptr_t()> handle) {
        mainWindow_ = std::move(handle);
    }

private:
    std::u16string folder_;
    std::int32_t refs_ = 0;
    SystemSrv system_;
    PluginsSrv plugins_;
    std::function<std::uintptr_t()> mainWindow_;
};

// The process-wide host; null when the edition does not create one.
FrameService* pluginHost();
void setPluginHost(FrameService* host);

}  // namespace vx
