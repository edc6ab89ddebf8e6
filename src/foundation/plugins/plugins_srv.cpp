#include "foundation/plugins/plugins_srv.h"

#include "foundation/app/debug_log.h"
#include "foundation/plugins/plugin_files.h"

#include <dlfcn.h>

#include <cstring>
#include <exception>
#include <string_view>

namespace vx {
namespace {

std::u16string_view view(const char16_t* text) {
    return text ? std::u16string_view(text) : std::u16string_view();
}

const char16_t* nameOf(IxPlugin* plugin) {
    return plugin ? plugin->getName() : nullptr;
}

// The load address of the library that holds `symbol`: the module's identity, the same for
// every path that leads to the one loaded library.
void* moduleOf(void* symbol) {
    Dl_info info{};
    if (symbol && dladdr(symbol, &info) != 0)
        return info.dli_fbase;
    return symbol;
}

}  // namespace

PluginsSrv::PluginsSrv(const QString& folder, IxFrameSrv* host) : folder_(folder), host_(host) {}

PluginsSrv::~PluginsSrv() {
    clear();
}

void* PluginsSrv::queryInterface(const char* iid) {
    return iid && std::strcmp(iid, kIID_IxPluginsSrv) == 0 ? static_cast<IxPluginsSrv*>(this)
                                                           : nullptr;
}

std::int32_t PluginsSrv::addPlugin(IxPlugin* plugin, void* module) {
    for (const PluginRec& r : records_) {
        if (r.module == module) {
            if (plugin)
                plugin->release();
            return -1;
        }
    }
    PluginRec rec;
    rec.module = module;
    rec.plugin = plugin;
    rec.library = std::move(pendingLibrary_);
    records_.push_back(std::move(rec));
    return static_cast<std::int32_t>(records_.size() - 1);
}

std::int32_t PluginsSrv::removePlugin(const char16_t* namePointer) {
    for (PluginRec& r : records_) {
        if (r.plugin && nameOf(r.plugin) == namePointer) {
            IxPlugin* p = r.plugin;
            r.plugin = nullptr;
            p->release();
            return 1;
        }
    }
    return 0;
}

std::int32_t PluginsSrv::releasePlugin(std::int32_t index) {
    if (index < 0 || index >= count())
        return 0;
    if (IxPlugin* p = records_[index].plugin) {
        records_[index].plugin = nullptr;
        p->release();
    }
    return 1;
}

IxPlugin* PluginsSrv::findPlugin(const char16_t* name) {
    for (const PluginRec& r : records_) {
        if (r.plugin && view(nameOf(r.plugin)) == view(name))
            return r.plugin;
    }
    return nullptr;
}

IxPlugin* PluginsSrv::getPlugin(std::int32_t index) {
    if (index < 0 || index > 255 || index >= count())
        return nullptr;
    return records_[index].plugin;
}

void PluginsSrv::loadPlugins() {
    files_ = findPluginFiles(folder_);
    for (const QString& file : files_)
        loadOne(file);
}

void PluginsSrv::loadOne(const QString& file) {
    auto library = std::make_unique<QLibrary>(file);
    if (!library->load()) {
        debugLog(QStringLiteral("Plugin"), QStringLiteral("not loaded: ") + library->errorString());
        return;
    }
    auto entry = reinterpret_cast<GetIPluginFunction>(library->resolve("GetIPlugin"));
    if (!entry) {
        library->unload();
        return;
    }
    IxPlugin* plugin = nullptr;
    bool failed = false;
    try {
        plugin = entry(host_);
        failed = plugin == nullptr;
    } catch (...) {
        failed = true;
    }
    if (failed) {
        // One failing plug-in is reported and skipped; the others still load.
        const QString message = QStringLiteral("加载插件") + file + QStringLiteral("失败！");
        errors_.append(message);
        debugLog(QStringLiteral("Plugin"), message);
        library->unload();
        return;
    }
    pendingLibrary_ = std::move(library);
    if (addPlugin(plugin, moduleOf(reinterpret_cast<void*>(entry))) < 0 && pendingLibrary_) {
        pendingLibrary_->unload();
        pendingLibrary_.reset();
    }
}

void PluginsSrv::clear() {
    while (!records_.empty()) {
        PluginRec rec = std::move(records_.back());
        records_.pop_back();
        try {
            if (rec.plugin)
                rec.plugin->release();
        } catch (...) {
        }
        if (rec.library)
            rec.library->unload();
    }
}

}  // namespace vx
