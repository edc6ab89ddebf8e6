/*
 * Loads the plug-in libraries, keeps a record of each and serves the list to the host and the
 * plug-ins. loadPlugins reports the refused paths, then loadOne takes each file in turn:
 * loadBeside maps it together with the libraries it needs from its own folder, GetIPlugin gives
 * the interface, and addPlugin stores the record. A failure at any of these steps undoes that
 * file's load and the next file follows. Whenever something is taken down, the plug-in's reference
 * goes first, then its library, then its companions, because each may still use what comes after
 * it.
 */
#include "foundation/plugins/plugins_srv.h"

#include "foundation/app/debug_log.h"
#include "foundation/delphi/format_text.h"
#include "foundation/plugins/alarm_log.h"
#include "foundation/plugins/elf_check.h"
#include "foundation/plugins/plugin_files.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <dlfcn.h>

#include <cstring>
#include <exception>
#include <string_view>

namespace vx {
namespace {

// A null text counts as an empty one, so findPlugin can compare names without a null test, and a
// null name matches an empty one.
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
    // dladdr returns 0 on failure. The symbol's own address then stands in as the module's
    // identity.
    if (symbol && dladdr(symbol, &info) != 0)
        return info.dli_fbase;
    return symbol;
}

QString& pluginLoaderOverride() {
    static QString path;
    return path;
}

// The name of the loader's own link in the private folder (no library a plug-in needs is
// named so: it starts with a dot).
constexpr char kLoaderLinkName[] = ".videowall-plugin-loader.so";

QString lastLoaderError() {
    // dlerror forgets the error once it is read, so this is called once, right after the failed
    // call, and its text is kept.
    const char* e = ::dlerror();
    return e ? QString::fromLocal8Bit(e) : QString();
}

}  // namespace

QString pluginLoaderPath() {
    if (!pluginLoaderOverride().isEmpty())
        return pluginLoaderOverride();
    // Beside the console where it was built; in an installation, in the console's own folder
    // of helpers beside its program folder.
    const QDir programs(QCoreApplication::applicationDirPath());
    const QString beside = programs.filePath(QStringLiteral("videowall-plugin-loader.so"));
    if (QFileInfo::exists(beside))
        return beside;
    return QDir::cleanPath(programs.filePath(
        QStringLiteral("../libexec/videowall-console/videowall-plugin-loader.so")));
}

void setPluginLoaderPath(const QString& path) {
    pluginLoaderOverride() = path;
}

PluginsSrv::PluginsSrv(const QString& folder, IxFrameSrv* host) : folder_(folder), host_(host) {}

PluginsSrv::~PluginsSrv() {
    // The companions may have been opened through the loader, so the records are cleared before
    // the loader itself is closed.
    clear();
    if (loader_)
        ::dlclose(loader_);
}

void* PluginsSrv::queryInterface(const char* iid) {
    // The pointer is borrowed: no reference is added for the caller.
    return iid && std::strcmp(iid, kIID_IxPluginsSrv) == 0 ? static_cast<IxPluginsSrv*>(this)
                                                           : nullptr;
}

std::int32_t PluginsSrv::addPlugin(IxPlugin* plugin, void* module) {
    for (const PluginRec& r : records_) {
        // A record whose plug-in was released still has its module, so the same library is not
        // listed a second time after removePlugin or releasePlugin.
        if (r.module == module) {
            if (plugin)
                plugin->release();
            return -1;
        }
    }
    PluginRec rec;
    rec.module = module;
    rec.plugin = plugin;
    // The pending members are emptied only when a record is made. After a return of -1 they still
    // hold the library, and loadOne unloads it.
    rec.library = std::move(pendingLibrary_);
    rec.companions = std::move(pendingCompanions_);
    records_.push_back(std::move(rec));
    return static_cast<std::int32_t>(records_.size() - 1);
}

std::int32_t PluginsSrv::removePlugin(const char16_t* namePointer) {
    for (PluginRec& r : records_) {
        if (r.plugin && nameOf(r.plugin) == namePointer) {
            IxPlugin* p = r.plugin;
            // The field is cleared before release, so a call back from the plug-in no longer finds
            // it here. The record stays and keeps its library loaded until clear, and the indexes
            // of the other plug-ins do not shift.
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
    PluginScan scan = scanPluginFolder(folder_);
    files_ = std::move(scan.files);
    for (const RefusedPluginPath& r : scan.refused) {
        const QString message = delphiFormat(pluginText("sPlugin_NotLoaded"), {r.path, r.reason});
        errors_.append(message);
        debugLog(QStringLiteral("Plugin"), message);
        alarmLogChannel().addConsoleLog(message);
    }
    for (const QString& file : files_)
        loadOne(file);
}

void PluginsSrv::fail(const QString& file, const QString& cause) {
    const QString message = delphiFormat(pluginText("sPlugin_LoadFailed"), {file, cause});
    errors_.append(message);
    debugLog(QStringLiteral("Plugin"), message);
    alarmLogChannel().addConsoleLog(message);
}

void* PluginsSrv::openCompanion(const QString& path, const QString& needed, QString& error) {
    if (!loaderTried_) {
        // Set before the attempt, so the loader is looked for once. If that fails, the message is
        // logged once and later companions go straight to the plain dlopen below.
        loaderTried_ = true;
        auto folder = std::make_unique<QTemporaryDir>(
            QDir(QDir::tempPath()).filePath(QStringLiteral("vx-plugin-libraries-XXXXXX")));
        const QString loader = pluginLoaderPath();
        const QString link = folder->isValid() ? folder->filePath(QLatin1String(kLoaderLinkName))
                                               : QString();
        if (!link.isEmpty() && QFileInfo::exists(loader) &&
            QFile::link(QFileInfo(loader).absoluteFilePath(), link)) {
            // The loader is opened by its link, so the path it is loaded from lies in the private
            // folder, where the links to the companions are made later.
            loader_ = ::dlopen(QFile::encodeName(link).constData(), RTLD_NOW | RTLD_LOCAL);
            if (loader_)
                loaderOpen_ = reinterpret_cast<void* (*)(const char*, int)>(
                    ::dlsym(loader_, "VxPluginLoaderOpen"));
        }
        // The folder is kept only if the loader works, as later calls put their links in it.
        // Otherwise the QTemporaryDir goes out of scope here and deletes the folder.
        if (loaderOpen_)
            linkFolder_ = std::move(folder);
        else
            debugLog(QStringLiteral("Plugin"),
                     QStringLiteral("no plug-in loader at %1: libraries beside a plug-in are "
                                    "found only by their own names")
                         .arg(loader));
    }
    void* handle = nullptr;
    if (loaderOpen_) {
        // The loader finds the library through its link, under the name the plug-in needs.
        const QString link = linkFolder_->filePath(needed);
        // QFile::link does not replace an existing file. Another plug-in may have needed a library
        // of the same name from its own folder, and its link would still be here.
        QFile::remove(link);
        if (QFile::link(path, link))
            handle = loaderOpen_(QFile::encodeName(needed).constData(), RTLD_NOW | RTLD_LOCAL);
    } else {
        handle = ::dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    }
    if (!handle)
        error = lastLoaderError();
    return handle;
}

void PluginsSrv::closeCompanions(std::vector<void*>& companions) {
    // A library is opened after the ones it needs, so closing from the back lets go of the user
    // before the used.
    for (auto it = companions.rbegin(); it != companions.rend(); ++it)
        ::dlclose(*it);
    companions.clear();
}

QString PluginsSrv::loadBeside(std::unique_ptr<QLibrary>& library, std::vector<void*>& companions) {
    // Takes the file name out of the system loader's message: "libA.so: cannot open shared object
    // file" gives libA.so. Brackets are left out because QLibrary puts that message in brackets,
    // and slashes so that the name is looked for directly in the plug-in's folder.
    static const QRegularExpression missingName(
        QStringLiteral("([^\\s:()/]+): cannot open shared object file"));
    const QString file = library->fileName();
    const QDir folder = QFileInfo(file).absoluteDir();
    // The whole file is checked before the system maps it: a cut-short library would end the
    // process at its first touch.
    if (const ElfCheck check = checkElfFile(file); !check.ok())
        return elfCheckText(check);
    // The libraries still to load, the plug-in at the bottom: each missing one found beside
    // it goes on top with the name it is needed by, and is loaded before the one that needs
    // it is tried again (each try with a fresh handle: a handle that failed does not try
    // again).
    struct Pending {
        QString path;
        QString needed;  // empty for the plug-in itself
    };
    std::vector<Pending> stack{{file, QString()}};
    QStringList tried;
    constexpr int kMaxSteps = 64;
    QString error;
    // Suppose a plug-in needs libA.so, which needs libB.so, both beside it. Try 1 fails and stacks
    // A, try 2 fails and stacks B, then B, A and the plug-in load in tries 3 to 5, which leaves
    // companions as B, A. Each companion costs two tries, so n of them take 2n + 1: 31 fit into
    // the 64 tries, 32 do not.
    for (int step = 0; !stack.empty() && step < kMaxSteps; ++step) {
        const Pending top = stack.back();
        if (top.needed.isEmpty()) {
            auto attempt = std::make_unique<QLibrary>(top.path);
            if (attempt->load()) {
                // The caller's object is replaced by the one that is loaded, so resolve and unload
                // in loadOne act on this handle.
                library = std::move(attempt);
                stack.pop_back();
                continue;
            }
            error = attempt->errorString();
        } else if (void* handle = openCompanion(top.path, top.needed, error)) {
            companions.push_back(handle);
            stack.pop_back();
            continue;
        }
        const QRegularExpressionMatch m = missingName.match(error);
        const QString needed = m.hasMatch() ? m.captured(1) : QString();
        const QString besideIt = needed.isEmpty() ? QString() : folder.filePath(needed);
        // A library already tried and still reported missing would be stacked again and again, so
        // a second request for it ends the load with the system's message.
        if (besideIt.isEmpty() || tried.contains(besideIt) || !QFileInfo::exists(besideIt))
            return delphiFormat(pluginText("sPlugin_LibraryError"), {error});
        // A companion's code runs in the process just as the plug-in's does, so it passes the same
        // file and ELF checks before it is opened.
        if (const QString why = pluginFileRefusal(besideIt); !why.isEmpty())
            return delphiFormat(pluginText("sPlugin_NotLoaded"), {besideIt, why});
        if (const ElfCheck check = checkElfFile(besideIt); !check.ok())
            return delphiFormat(pluginText("sPlugin_NotLoaded"), {besideIt, elfCheckText(check)});
        tried.append(besideIt);
        stack.push_back({besideIt, needed});
    }
    return stack.empty() ? QString() : delphiFormat(pluginText("sPlugin_LibraryError"), {error});
}

void PluginsSrv::loadOne(const QString& file) {
    auto library = std::make_unique<QLibrary>(file);
    std::vector<void*> companions;
    if (const QString why = loadBeside(library, companions); !why.isEmpty()) {
        closeCompanions(companions);
        fail(file, why);
        return;
    }
    auto entry = reinterpret_cast<GetIPluginFunction>(library->resolve("GetIPlugin"));
    if (!entry) {
        // The plug-in goes before its companions, since its unloading may still run code that
        // calls them.
        library->unload();
        closeCompanions(companions);
        fail(file, pluginText("sPlugin_NoEntry"));
        return;
    }
    IxPlugin* plugin = nullptr;
    bool threw = false;
    // The entry is the plug-in's own code. An exception from it is turned into a failure of this
    // one file and does not end the loop in loadPlugins.
    try {
        plugin = entry(host_);
    } catch (...) {
        threw = true;
    }
    if (threw || !plugin) {
        // One failing plug-in is told and skipped; the others still load.
        library->unload();
        closeCompanions(companions);
        fail(file, pluginText(threw ? "sPlugin_EntryThrew" : "sPlugin_EntryEmpty"));
        return;
    }
    // addPlugin has a fixed signature with no place for the library and its companions, so they
    // are handed over through these members. They must be set before the call.
    pendingLibrary_ = std::move(library);
    pendingCompanions_ = std::move(companions);
    // A negative result means that the module is already listed, for example when two paths lead
    // to one library. addPlugin has released the reference by then, and this load is undone while
    // the first record keeps its own.
    if (addPlugin(plugin, moduleOf(reinterpret_cast<void*>(entry))) < 0 && pendingLibrary_) {
        pendingLibrary_->unload();
        pendingLibrary_.reset();
        closeCompanions(pendingCompanions_);
    }
    pendingCompanions_.clear();
}

void PluginsSrv::clear() {
    while (!records_.empty()) {
        // Plug-ins go in the reverse of their load order. Each record leaves the list before its
        // plug-in is released, so a call back during release does not find it.
        PluginRec rec = std::move(records_.back());
        records_.pop_back();
        // The destructor calls clear too, so an exception must not get out of here. The library is
        // still unloaded and the remaining records are still cleared.
        try {
            if (rec.plugin)
                rec.plugin->release();
        } catch (...) {
        }
        if (rec.library)
            rec.library->unload();
        closeCompanions(rec.companions);
    }
}

}  // namespace vx
