#pragma once
// The console's icons: one icon theme installed with the system (Adwaita's symbolic icons,
// installed by scripts/deps.sh). An icon is looked up by its theme name in the theme's
// fixed-size folders and carries every size found there.

#include <QIcon>
#include <QString>

namespace vx {

// The theme's folder (/usr/share/icons/Adwaita unless VX_ICON_THEME_DIR names another).
QString iconThemeDir();
// The icon of a theme name ("document-open"); a null icon when the theme lacks it. Made once
// per name and shared.
QIcon themeIcon(const QString& name);
// The theme holds that name at some size.
bool themeHasIcon(const QString& name);

}  // namespace vx
