#pragma once
// A device manager for a test that follows its queue: active, its device sockets on ports the
// system picks, and the result of every frame it finished kept in order.

#include "foundation/device/device_magr.h"

#include <memory>
#include <vector>

namespace vx::test {

// A device manager on `options` (its device sockets on ports the system picks), active, that
// appends the result of each finished frame to `results` (which must outlive it).
inline std::unique_ptr<DeviceMagr> makeRecordingMagr(DeviceMagr::Options options,
                                                     std::vector<QueuedFrameResult>& results) {
    options.deviceSocketBasePort = 0;
    auto magr = std::make_unique<DeviceMagr>(std::move(options));
    magr->setActive(true);
    QObject::connect(magr.get(), &DeviceMagr::frameFinished,
                     [&results](const QueuedFrameResult& r) { results.push_back(r); });
    return magr;
}

// The same on `settings`, every other option as it comes.
inline std::unique_ptr<DeviceMagr> makeRecordingMagr(std::shared_ptr<LinkSettingsSource> settings,
                                                     std::vector<QueuedFrameResult>& results) {
    DeviceMagr::Options o;
    o.settings = std::move(settings);
    return makeRecordingMagr(std::move(o), results);
}

}  // namespace vx::test
