#pragma once
// The list of loaded plug-ins. Loading walks the plug-in folder (findPluginFiles), loads each
// library, calls its GetIPlugin with the host and lists the plug-in. A file the walk refuses
// (see plugin_files.h), a library file that is damaged or cut short (elf_check.h: checked
// whole before the system maps it), and a library that does not load, lacks the entry point,
// returns nothing or throws are skipped and told once, with the cause, in the console's log
// list; the others still load.
//
// A library a plug-in needs that the system does not find but that lies beside the plug-in
// (as camera makers ship them, often without a name of their own, SONAME) is loaded from
// there first under the name the plug-in was linked with: through the plug-in loader
// ("videowall-plugin-loader.so" beside the console), loaded through a link in a private
// folder whose links name those libraries.

#include "foundation/plugins/plugin_interfaces.h"

#include <QLibrary>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

class QTemporaryDir;

namespace vx {

// Where the plug-in loader is: "videowall-plugin-loader.so" beside the running executable
// (a build), else in "../libexec/videowall-console" from its folder (an installation),
// unless another path was set.
QString pluginLoaderPath();
void setPluginLoaderPath(const QString& path);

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
    // The files found by the last load, and one message with its cause for each file or
    // folder that was refused or failed to load, in the current language.
    const QStringList& foundFiles() const { return files_; }
    const QStringList& loadErrors() const { return errors_; }

    // Releases every plug-in and unloads its library, last first.
    void clear();

private:
    struct PluginRec {
        void* module = nullptr;
        IxPlugin* plugin = nullptr;  // null once released
        std::unique_ptr<QLibrary> library;
        std::vector<void*> companions;  // handles of the libraries beside it it needs
    };
    void loadOne(const QString& file);
    // Loads the library; a library it needs that the system does not find but that lies
    // beside it is loaded from there first. Empty when loaded, else why not.
    QString loadBeside(std::unique_ptr<QLibrary>& library, std::vector<void*>& companions);
    // Loads the library at `path` under the name `needed`; null (and `error` set) when it
    // does not load.
    void* openCompanion(const QString& path, const QString& needed, QString& error);
    static void closeCompanions(std::vector<void*>& companions);
    void fail(const QString& file, const QString& cause);

    QString folder_;
    IxFrameSrv* host_;
    std::vector<PluginRec> records_;
    std::unique_ptr<QLibrary> pendingLibrary_;  // handed to the record addPlugin makes
    std::vector<void*> pendingCompanions_;
    // The private folder of links the loader finds companions through, and the loader.
    std::unique_ptr<QTemporaryDir> linkFolder_;
    void* loader_ = nullptr;
    void* (*loaderOpen_)(const char*, int) = nullptr;
    bool loaderTried_ = false;
    QStringList files_;
    QStringList errors_;
};

}  // namespace vx
