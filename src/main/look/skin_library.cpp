/*
 * Defines four built-in skins and puts one of them in force for the whole application. Each skin
 * starts from a handful of colours, which are spread over the palette's roles; the style sheet is
 * then made from that palette. The list is built on first use and shared by all lookups. Applying
 * a skin finds it by name, sets style, palette and style sheet in that order, and records its name
 * as the current one.
 */
#include "main/look/skin_library.h"

#include <QApplication>
#include <QStyle>
#include <QStyleFactory>

namespace vx {
namespace {

// Written only by applySkinToApplication, and only after the name was found in the library.
QString gCurrent;

QPalette paletteOf(QColor window, QColor base, QColor text, QColor button, QColor highlight) {
    QPalette p;
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    // Alternate rows take the window colour, so striped lists follow the skin without a further
    // colour.
    p.setColor(QPalette::AlternateBase, window);
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, button);
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::ToolTipBase, base);
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::Highlight, highlight);
    // Selected text is white in every skin, so a highlight colour must be dark enough to read
    // white on.
    p.setColor(QPalette::HighlightedText, Qt::white);
    // setColor without a group sets the role for all groups, so the disabled colours must come
    // after the general ones or be overwritten.
    p.setColor(QPalette::Disabled, QPalette::Text, text.darker(160));
    p.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(128, 128, 128));
    p.setColor(QPalette::Disabled, QPalette::WindowText, QColor(128, 128, 128));
    return p;
}

// The header rules apply only to tool buttons whose navHeader property is "true"; %1 is the button
// colour, %2 the highlight and %3 the button text.
QString sheetOf(const QPalette& p, const QColor& statusBar) {
    const QColor frame = p.color(QPalette::Button);
    const QColor accent = p.color(QPalette::Highlight);
    QString sheet =
        QStringLiteral("QToolButton[navHeader=\"true\"] { background: %1; color: %3;"
                       " border: 1px solid %2; padding: 3px; font-weight: bold; }"
                       "QToolButton[navHeader=\"true\"]:checked { border-left: 3px solid %2; }"
                       "QDockWidget::title { background: %1; padding: 3px; }")
            .arg(frame.name(), accent.name(), p.color(QPalette::ButtonText).name());
    // An invalid colour gives "#000000" as its name, so without this test skins with no status bar
    // colour would get a black bar.
    if (statusBar.isValid())
        sheet += QStringLiteral("QStatusBar { background: %1; color: white; }"
                                "QStatusBar QLabel { color: white; }")
                     .arg(statusBar.name());
    return sheet;
}

// A skin with every field set, its style sheet made from its colours.
Skin makeSkin(const QString& name, const QString& style, const QPalette& palette,
              TColor desktopColor, TColor screenBackColor, const QColor& statusBar) {
    Skin s;
    s.name = name;
    s.style = style;
    s.palette = palette;
    s.desktopColor = desktopColor;
    s.screenBackColor = screenBackColor;
    s.statusBar = statusBar;
    // Made from the finished palette, so a later change to the palette alone would leave the sheet
    // with the old colours.
    s.styleSheet = sheetOf(palette, statusBar);
    return s;
}

// The desktop colours are written with blue first and red last: the blue skin's window colour DB,
// E7, F5 becomes 0x00F5E7DB. The black skin uses its status bar colour 3C, 3F, 44 instead, as
// 0x00443F3C.
std::vector<Skin> buildSkins() {
    const QString fusion = QStringLiteral("Fusion");
    return {
        makeSkin(QStringLiteral("Office2007Blue"), fusion,
                 paletteOf(QColor(0xDB, 0xE7, 0xF5), Qt::white, Qt::black,
                           QColor(0xC9, 0xDB, 0xF2), QColor(0x33, 0x77, 0xCC)),
                 0x00F5E7DB, 0x00000000, QColor()),
        // Light panels (the theme's dark symbolic icons stay readable) in a dark frame.
        makeSkin(QStringLiteral("Office2007Black"), fusion,
                 paletteOf(QColor(0xE2, 0xE4, 0xE8), Qt::white, Qt::black,
                           QColor(0xD4, 0xD7, 0xDC), QColor(0xE0, 0x8A, 0x1E)),
                 0x00443F3C, 0x00000000, QColor(0x3C, 0x3F, 0x44)),
        makeSkin(QStringLiteral("Office2007Silver"), fusion,
                 paletteOf(QColor(0xE6, 0xE8, 0xEC), Qt::white, Qt::black,
                           QColor(0xD8, 0xDB, 0xE0), QColor(0x50, 0x7A, 0xB0)),
                 0x00ECE8E6, 0x00000000, QColor()),
        makeSkin(QStringLiteral("Lilian"), fusion,
                 paletteOf(QColor(0xF2, 0xEC, 0xF4), Qt::white, Qt::black,
                           QColor(0xE4, 0xD8, 0xEA), QColor(0x8E, 0x5A, 0xA8)),
                 0x00F4ECF2, 0x00101010, QColor()),
    };
}

const std::vector<Skin>& skins() {
    // Built at the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const std::vector<Skin> list = buildSkins();
    return list;
}

}  // namespace

QStringList SkinLibrary::names() {
    QStringList out;
    for (const Skin& s : skins())
        out << s.name;
    return out;
}

std::optional<Skin> SkinLibrary::find(const QString& name) {
    for (const Skin& s : skins()) {
        // Case is ignored: "office2007blue" finds "Office2007Blue".
        if (s.name.compare(name, Qt::CaseInsensitive) == 0)
            return s;
    }
    return std::nullopt;
}

QString applySkinToApplication(const QString& name) {
    const std::optional<Skin> skin = SkinLibrary::find(name);
    if (!skin)
        return gCurrent;
    // Style and palette need a widget application; without one only the name is recorded.
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
        if (QApplication::style()->name().compare(skin->style, Qt::CaseInsensitive) != 0) {
            // If the style cannot be created, the present one stays and the skin's colours are
            // still applied.
            if (QStyle* style = QStyleFactory::create(skin->style))
                QApplication::setStyle(style);
        }
        // Set after the style, so that a style change cannot put its own standard colours over the
        // skin's.
        QApplication::setPalette(skin->palette);
        if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance()))
            app->setStyleSheet(skin->styleSheet);
    }
    // Stores the library's spelling, not the caller's, so the result matches an entry of names()
    // exactly.
    gCurrent = skin->name;
    return gCurrent;
}

QString currentSkinName() {
    return gCurrent;
}

}  // namespace vx
