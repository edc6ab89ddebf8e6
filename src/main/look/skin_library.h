#pragma once
// The console's skins: named looks of the whole application (a widget style and a
// palette) with the two colours the wall canvases take from each (desktop and screen
// background). The skin box lists them; a name the library does not know leaves the skin in
// force.

#include "foundation/delphi/color.h"

#include <QPalette>
#include <QString>
#include <QStringList>
#include <optional>

namespace vx {

struct Skin {
    QString name;
    QString style;  // Qt widget style
    QPalette palette;
    TColor desktopColor = 0;
    TColor screenBackColor = 0;
    // The status bar's own background (its texts are white under the black skins); invalid:
    // the palette's.
    QColor statusBar;
    // The application's style sheet: the frame parts a palette does not reach (navigation
    // group headers, dock titles, the status bar) in the skin's colours.
    QString styleSheet;
};

class SkinLibrary {
public:
    // The skin names in list order.
    static QStringList names();
    static std::optional<Skin> find(const QString& name);
};

// Applies a skin to the application (style, palette and style sheet); the name of the skin now in force (the previous one
// when the name is unknown).
QString applySkinToApplication(const QString& name);
// The skin in force ("" before any was applied).
QString currentSkinName();

}  // namespace vx
