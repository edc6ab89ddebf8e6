/*
 * Keeps the registered services in a vector and holds one reference on each: addService takes it,
 * removeService or clear gives it back. A key occurs at most once, because addService looks it up
 * through getService before it appends.
 */
#include "foundation/plugins/system_srv.h"

#include <cstring>

namespace vx {

SystemSrv::~SystemSrv() {
    clear();
}

void* SystemSrv::queryInterface(const char* iid) {
    return iid && std::strcmp(iid, kIID_IxSystemSrv) == 0 ? static_cast<IxSystemSrv*>(this)
                                                          : nullptr;
}

IxUnknown* SystemSrv::getService(std::uint32_t key) {
    for (const ServerInfo& s : services_) {
        if (s.key == key)
            return s.service;
    }
    return nullptr;
}

std::int32_t SystemSrv::addService(std::uint32_t key, IxUnknown* service) {
    if (getService(key) || !service)
        return -1;
    service->addRef();
    services_.push_back({key, service});
    // The index is the position at this moment; removing an earlier service shifts it down.
    return static_cast<std::int32_t>(services_.size() - 1);
}

std::int32_t SystemSrv::removeService(std::uint32_t key) {
    for (size_t i = services_.size(); i-- > 0;) {
        if (services_[i].key == key) {
            IxUnknown* s = services_[i].service;
            // The entry goes before the release, so a service that calls back into the registry
            // while being released no longer finds itself.
            services_.erase(services_.begin() + static_cast<std::ptrdiff_t>(i));
            s->release();
            return static_cast<std::int32_t>(i);
        }
    }
    return -1;
}

void SystemSrv::clear() {
    while (!services_.empty()) {
        IxUnknown* s = services_.back().service;
        services_.pop_back();
        s->release();
    }
}

}  // namespace vx
