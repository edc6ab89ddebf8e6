#pragma once
// Every action of the main window as data: its name, caption, shortcuts, tag and start
// state. Ribbon buttons without an action of their own are actions here too, so every item
// is a QAction that the features attach their handlers to. The ribbon, the menus and the
// keyboard-only actions are built from this table; which items a user sees at run time is
// decided elsewhere.

#include <QString>
#include <QStringList>
#include <vector>

namespace vx {

struct ActionDef {
    QString name;
    QString caption;
    // The first is the main shortcut, the others secondary ones.
    QStringList shortcuts;
    int tag = 0;
    bool checkable = false;
    bool checked = false;
    bool visible = true;
    bool enabled = true;
    // Actions of one non-empty radio group exclude each other.
    QString radioGroup;
    // On no bar or on a hidden item only: reached by its shortcuts alone.
    bool keyboardOnly = false;
    // The icon's name in the console's icon theme (icon_theme.h); empty for none.
    QString icon;
    // The tool tip, when the caption alone does not say what the action does.
    QString hint;
};

const std::vector<ActionDef>& actionCatalogue();
// The entry of that name (letter case ignored); null when none.
const ActionDef* findActionDef(const QString& name);
// The icon name of an action (also of buttons added at run time); empty when none.
QString actionIconName(const QString& name);

}  // namespace vx
