#include "main/shell/icon_theme.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QHash>
#include <QStringList>

namespace vx {
namespace {

// Name -> files of every size, built once.
const QHash<QString, QStringList>& themeIndex() {
    static const QHash<QString, QStringList> index = [] {
        QHash<QString, QStringList> out;
        const QDir root(iconThemeDir());
        for (const char* size : {"16x16", "24x24", "32x32", "48x48"}) {
            QDirIterator it(root.filePath(QString::fromLatin1(size)), {QStringLiteral("*.png")},
                            QDir::Files, QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QString path = it.next();
                QString name = QFileInfo(path).fileName();
                name.chop(4);  // ".png"
                for (const char* suffix : {"-symbolic.symbolic", ".symbolic"}) {
                    if (name.endsWith(QLatin1String(suffix))) {
                        name.chop(qsizetype(qstrlen(suffix)));
                        break;
                    }
                }
                out[name].append(path);
            }
        }
        return out;
    }();
    return index;
}

}  // namespace

QString iconThemeDir() {
    const QString env = qEnvironmentVariable("VX_ICON_THEME_DIR");
    return env.isEmpty() ? QStringLiteral("/usr/share/icons/Adwaita") : env;
}

QIcon themeIcon(const QString& name) {
    // Made once per name (on the window's thread, as every icon): an icon made anew reads its
    // files' headers again, and a list of a thousand rows asks for one a row.
    static QHash<QString, QIcon> made;
    if (const auto it = made.constFind(name); it != made.cend())
        return *it;
    QIcon icon;
    for (const QString& file : themeIndex().value(name))
        icon.addFile(file);
    made.insert(name, icon);
    return icon;
}

bool themeHasIcon(const QString& name) {
    return themeIndex().contains(name);
}

}  // namespace vx
