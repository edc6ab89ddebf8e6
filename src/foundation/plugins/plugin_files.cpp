#include "foundation/plugins/plugin_files.h"

#include "foundation/app/data_root.h"

#include <QDir>
#include <QFileInfo>

namespace vx {
namespace {

bool isInside(const QString& canonical, const QString& root) {
    return canonical == root || canonical.startsWith(root + u'/');
}

void walk(const QString& folder, const QString& root, int depth, QStringList& out) {
    if (depth > 32)
        return;
    QDir dir(folder);
    for (const QFileInfo& f : dir.entryInfoList(QDir::Files | QDir::Hidden, QDir::Name)) {
        if (!f.fileName().endsWith(QStringLiteral(".vxpl"), Qt::CaseInsensitive))
            continue;
        const QString real = f.canonicalFilePath();
        if (!real.isEmpty() && isInside(real, root))
            out.append(f.absoluteFilePath());
    }
    for (const QFileInfo& d : dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        const QString real = d.canonicalFilePath();
        if (!real.isEmpty() && isInside(real, root))
            walk(d.absoluteFilePath(), root, depth + 1, out);
    }
}

}  // namespace

QString pluginDir() {
    return appFile(QStringLiteral("plugins"));
}

QStringList findPluginFiles(const QString& folder) {
    QStringList out;
    const QString root = QFileInfo(folder).canonicalFilePath();
    if (root.isEmpty() || !QFileInfo(root).isDir())
        return out;
    walk(folder, root, 0, out);
    return out;
}

}  // namespace vx
