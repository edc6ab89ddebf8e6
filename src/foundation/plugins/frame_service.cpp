/*
 * Implements the host object through which plug-ins reach services, other plug-ins and the log.
 * Interface queries are answered by the host itself, the service registry or the plug-in list,
 * depending on the id. The constructor loads the plug-ins but does not publish the host;
 * pluginHost() returns it only after setPluginHost.
 */
#include "foundation/plugins/frame_service.h"

#include "foundation/delphi/date_time.h"
#include "foundation/plugins/alarm_log.h"
#include "foundation/plugins/plugin_files.h"

#include <QCoreApplication>
#include <atomic>
#include <cstring>

namespace vx {
namespace {

std::atomic<FrameService*> gHost{nullptr};

QString text(const char16_t* t) {
    return t ? QString::fromUtf16(t) : QString();
}

}  // namespace

// folder_ must stay declared before plugins_, which takes its path from it. Loading waits for the
// body, when all members exist.
FrameService::FrameService()
    : folder_(pluginDir().toStdU16String()), plugins_(QString::fromStdU16String(folder_), this) {
    plugins_.loadPlugins();
}

FrameService::~FrameService() {
    // Services first: their code may live in the plug-in libraries unloaded after them.
    system_.clear();
    plugins_.clear();
    FrameService* self = this;
    // Clears the global pointer only if it still names this host, so another one set meanwhile
    // stays.
    gHost.compare_exchange_strong(self, nullptr);
}

void* FrameService::queryInterface(const char* iid) {
    if (!iid)
        return nullptr;
    if (std::strcmp(iid, kIID_IxFrameSrv) == 0)
        return static_cast<IxFrameSrv*>(this);
    if (std::strcmp(iid, kIID_IxSystemSrv) == 0)
        return system_.queryInterface(iid);
    if (std::strcmp(iid, kIID_IxPluginsSrv) == 0)
        return plugins_.queryInterface(iid);
    return nullptr;
}

IxUnknown* FrameService::queryService(std::uint32_t value) {
    // A registered service hides a plug-in of the same number. Otherwise 42 looks for the plug-in
    // named "42".
    if (IxUnknown* s = system_.getService(value))
        return s;
    const std::u16string name = QString::number(value).toStdU16String();
    return plugins_.findPlugin(name.c_str());
}

std::int32_t FrameService::registerService(std::uint32_t key, IxUnknown* service) {
    return system_.addService(key, service);
}

void* FrameService::getApplication() {
    return QCoreApplication::instance();
}

std::uintptr_t FrameService::getMainWindowHandle() {
    // Gives 0 until setMainWindowHandle has supplied the function.
    return mainWindow_ ? mainWindow_() : 0;
}

void FrameService::addPluginLog(const char16_t* t) {
    alarmLogChannel().addPluginLog(text(t));
}

void FrameService::addAlarmLog(const char16_t* source, const char16_t* category, const char16_t* t,
                               double time) {
    // A time of 0 becomes a null QDateTime, which the channel replaces with the current time.
    alarmLogChannel().addAlarmLog(text(source), text(category),
                                  time == 0 ? QDateTime() : fromDelphiDateTime(time), text(t));
}

FrameService* pluginHost() {
    return gHost.load();
}

void setPluginHost(FrameService* host) {
    gHost.store(host);
}

}  // namespace vx
