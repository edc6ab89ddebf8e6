#pragma once
// The registry of services that plug-ins share, by 32-bit key, in registration order.

#include "foundation/plugins/plugin_interfaces.h"

#include <vector>

namespace vx {

class SystemSrv final : public IxSystemSrv {
public:
    SystemSrv() = default;
    ~SystemSrv();
    SystemSrv(const SystemSrv&) = delete;
    SystemSrv& operator=(const SystemSrv&) = delete;

    std::int32_t addRef() override { return 1; }  // lives as long as its frame service
    std::int32_t release() override { return 1; }
    void* queryInterface(const char* iid) override;

    std::int32_t getSystemValue() override { return 0; }
    IxUnknown* getService(std::uint32_t key) override;
    std::int32_t addService(std::uint32_t key, IxUnknown* service) override;
    std::int32_t removeService(std::uint32_t key) override;

    // Releases every service, last first.
    void clear();

private:
    struct ServerInfo {
        std::uint32_t key;
        IxUnknown* service;
    };
    std::vector<ServerInfo> services_;
};

}  // namespace vx
