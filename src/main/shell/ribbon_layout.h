#pragma once
// Where every item of the main window sits: the ribbon tabs and their bars in order, the
// items of each bar, the application menu, the quick-access bar, and the classic menu and
// tool bar of the editions that use them. Items are actions of the action catalogue, or
// widgets (combo boxes, a check list, a label, a track bar) named here.

#include <QString>
#include <QStringList>
#include <vector>

namespace vx {

enum class RibbonItemKind { Action, ComboBox, CheckList, Label, TrackBar };

struct RibbonItemDef {
    QString name;  // the action's name, or the widget's
    RibbonItemKind kind = RibbonItemKind::Action;
    bool beginGroup = false;  // starts a new group inside the bar
    QStringList dropDown;     // actions of the item's drop-down menu
    // With a drop-down: the button's face opens the menu too (the item is only the menu's
    // holder); otherwise the face runs the item's own action and the arrow opens the menu.
    bool menuOnly = false;
    QString caption;          // widgets only (an action carries its own)
    // A small button (icon beside the text), stacked three to a column; otherwise a large
    // button (icon over the text) of its own.
    bool small = false;
};

struct RibbonBarDef {
    QString name;
    QString caption;
    std::vector<RibbonItemDef> items;
};

struct RibbonTabDef {
    QString name;
    QString caption;
    QStringList bars;
};

struct MenuDef {
    QString caption;
    std::vector<RibbonItemDef> items;
};

const std::vector<RibbonTabDef>& ribbonTabs();
const std::vector<RibbonBarDef>& ribbonBars();
const RibbonBarDef* findRibbonBar(const QString& name);

const std::vector<RibbonItemDef>& applicationMenuItems();
const std::vector<RibbonItemDef>& quickAccessItems();
// The status bar's zoom bar "缩放".
const RibbonBarDef& scaleBar();
// The classic menu bar "主菜单" and tool bar "工具栏".
const std::vector<MenuDef>& classicMenus();
const std::vector<RibbonItemDef>& classicToolBarItems();

}  // namespace vx
