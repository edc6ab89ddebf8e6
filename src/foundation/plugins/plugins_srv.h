#pragma once
// The list of loaded plug-ins. Loading walks the plug-in folder (findPluginFiles), loads each
// library, calls its GetIPlugin with the host and lists the plug-in. A library that does not
// load, lacks the entry point, returns nothing or throws is skipped and reported; the others
// still load.

#include "foundation/plugins/plugin_interfaces.h"

#include <QLibrary>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

namespace vx {

class PluginsSrv final : public IxPluginsSrv {
public:
    PluginsSrv(const QString& folder, IxFrameSrv* host);
    ~PluginsSrv();
    PluginsSrv(const PluginsSrv&) = delete;
    PluginsSrv& operator=(const PluginsSrv&) = delete;

    std::int32_t addRef() override { return 1; }  // lives as long as its frame service
    std::int32_t release() override { return 1; }
    void* queryInterface(const char* iid) override;

    std::int32_t addPlugin(IxPlugin* plugin, void* module) override;
    std::int32_t removePlugin(const char16_t* namePointer) override;
    std::int32_t releasePlugin(std::int32_t index) override;
    IxPlugin* findPlugin(const char16_t* name) override;
    IxPlugin* getPlugin(std::int32_t index) override;
    std::int32_t count() override { return static_cast<std::int32_t>(records_.size()); }

    // Loads every plug-in file of the folder, in order.
    void loadPlugins();
    // The files found by the last load, and the messages of those that failed
    // ("加载插件" + file name + "失败！").
    const QStringList& foundFiles() const { return files_; }
    const QStringList& loadErrors() const { return errors_; }

    // Releases every plug-in and unloads its library, last first.
    void clear();

private:
    struct PluginRec {
        void* module = nullptr;
        IxPlugin* plugin = nullptr;  // null once released
        std::unique_ptr<QLibrary> library;
    };
    void loadOne(const QString& file);

    QString folder_;
    IxFrameSrv* host_;
    std::vector<PluginRec> records_;
    std::unique_ptr<QLibrary> pendingLibrary_;  // handed to the record addPlugin makes
    QStringList files_;
    QStringList errors_;
};

}  // namespace vx
