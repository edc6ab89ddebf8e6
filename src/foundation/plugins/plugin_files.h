#pragma once
// Finds the plug-in files below the plug-in folder: "*.vxpl" (any letter case), the files of
// a folder first in name order, then each sub-folder depth first. Entries whose real path
// leads outside the folder (links) are passed over, so only the console's own plug-in folder
// is ever loaded from.

#include <QString>
#include <QStringList>

namespace vx {

// The executable's plug-in folder: "plugins" below the data root.
QString pluginDir();

QStringList findPluginFiles(const QString& folder);

}  // namespace vx
