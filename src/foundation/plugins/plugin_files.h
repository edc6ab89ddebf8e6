#pragma once
// Finds the plug-in files below the plug-in folder: "*.vxpl" (any letter case), the files of
// a folder first in name order, then each sub-folder depth first. Plug-ins run as the
// console's user, so only code that no one else can have planted is taken:
// - the plug-in folder must be a real folder (not a link);
// - every folder from the root of the file system down to a plug-in, and the plug-in itself,
//   must be owned by root or the console's user and writable by no one else (a folder owned
//   by root with the sticky bit, such as /tmp, may be writable by all above the plug-in
//   folder);
// - links are never followed and only regular files are taken (a fifo or a device would
//   hold the start in open()); a link to a folder is refused as a link to a file is.
// Every refused file or folder is listed with its reason. The walk has no recursion and is
// bounded in depth and entries.

#include <QString>
#include <QStringList>

#include <vector>

namespace vx {

// The executable's plug-in folder: "plugins" below the data root.
QString pluginDir();

struct RefusedPluginPath {
    QString path;
    QString reason;  // in the current language
};

struct PluginScan {
    QStringList files;                      // the plug-ins that may be loaded, in order
    std::vector<RefusedPluginPath> refused;  // files and folders passed over, in walk order
};

inline constexpr int kMaxPluginFolderDepth = 64;
inline constexpr int kMaxPluginFolderEntries = 100000;

PluginScan scanPluginFolder(const QString& folder);
// Why a file in a folder the walk took may not be loaded (not a regular file, another owner,
// writable by others); empty when it may.
QString pluginFileRefusal(const QString& path);
QStringList findPluginFiles(const QString& folder);

// The texts of the plug-in host in the current language.
QString pluginText(const char* name);

}  // namespace vx
