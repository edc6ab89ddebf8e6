/*
 * Provides the popup menus of the display walls: one per group for the wall itself, one per side
 * kind, and a small one holding only the rename action. The menus are created empty, and prepare()
 * refills one from what the wall offers for the current selection and remembers kind, group and
 * selection. A triggered entry fetches its wall anew through target(), acts on the remembered
 * selection and emits cellsChanged. fillCellChannels works apart from this: it adds entries to a
 * menu of the caller and binds them to one given cell.
 */
#include "drivers/panels/wall_screen_menus.h"

#include "drivers/panels/display_wall_panel.h"

#include "foundation/users/user_rights_rules.h"

#include <QAction>
#include <QMenu>
#include <QWidget>

namespace vx {
namespace {

// Indexed by kind. Kind 0 has no name here because its menus are made per group.
constexpr const char* kSideMenuNames[DisplayWalls::kKinds] = {
    nullptr, "pmLargeLeft", "pmLargeRight", "pmLargeTop", "pmLargeBottom"};

// The lamp items, in the order of the panel's lamp texts ("SWallPanelLamp0" ...).
constexpr const char* kLampItems[] = {"actLampBothCell", "actLamp1Cell", "actLampACell",
                                      "actLampBCell"};

// The display-wall panel's text of a cell command.
QString cellText(const char* key) {
    // The key "actScrOpenCell" is looked up as "SWallPanel_actScrOpenCell".
    return displayWallPanelText(QStringLiteral("SWallPanel_") + QLatin1String(key));
}

}  // namespace

// Keeps a reference to walls, which must outlive this object. The first group's menu has no number
// in its name and the second is "pmChannelMode2".
WallScreenMenus::WallScreenMenus(DisplayWalls& walls, QWidget* parent)
    : QObject(parent), walls_(walls) {
    for (int g = 0; g < DisplayWalls::kGroups; ++g)
        groupMenus_[size_t(g)] = makeMenu(
            g == 0 ? QStringLiteral("pmChannelMode") : QStringLiteral("pmChannelMode%1").arg(g + 1),
            parent);
    // Starts at 1 because kind 0 has neither a side menu nor a name in the table.
    for (int k = 1; k < DisplayWalls::kKinds; ++k)
        sideMenus_[size_t(k)] = makeMenu(QString::fromLatin1(kSideMenuNames[k]), parent);
    rename_ = makeMenu(QStringLiteral("pmLargeRename"), parent);
}

QWidget* WallScreenMenus::parentWidget() const {
    return qobject_cast<QWidget*>(parent());
}

// The menu belongs to the parent widget, not to this object.
QMenu* WallScreenMenus::makeMenu(const QString& name, QWidget* parent) {
    auto* m = new QMenu(parent);
    m->setObjectName(name);
    return m;
}

// A null action empties the rename menu, and prepare() then neither adds the entry nor falls back
// to that menu.
void WallScreenMenus::setRenameAction(QAction* rename) {
    renameAction_ = rename;
    rename_->clear();
    if (rename)
        rename_->addAction(rename);
}

// The group matters only for kind 0. A kind or group out of range gives null instead of reading
// past the arrays.
QMenu* WallScreenMenus::menu(int kind, int group) const {
    if (kind == 0)
        return group >= 0 && group < DisplayWalls::kGroups ? groupMenus_[size_t(group)] : nullptr;
    return kind > 0 && kind < DisplayWalls::kKinds ? sideMenus_[size_t(kind)] : nullptr;
}

// Null means that there is nothing to pop up. The menu returned stays owned as before and holds
// its entries until the next call for the same menu.
QMenu* WallScreenMenus::prepare(int kind, int group, const Rect& selection) {
    QMenu* m = menu(kind, group);
    if (!m)
        return nullptr;
    LargeControl* c = walls_.control(kind, group);
    const bool side = kind != 0;
    // A side without a wall or a protocol has no cell commands, so only renaming is left, if that
    // action was set.
    if (side && (!c || !c->protocol()))
        return renameAction_ ? rename_ : nullptr;
    const std::optional<DisplayWalls::MenuOffers> offers = walls_.menuOffers(c, selection);
    if (!offers)
        return nullptr;
    // The entries read these members when they are triggered, not when they are built, so they
    // have to describe the menu prepared last.
    kind_ = kind;
    group_ = group;
    selection_ = selection;
    m->clear();
    // clear() removes the entries but does not delete the lamp submenu, which is a child of m;
    // without this loop one more would pile up at each call.
    for (QMenu* sub : m->findChildren<QMenu*>(Qt::FindDirectChildrenOnly))
        delete sub;
    if (side && renameAction_) {
        m->addAction(renameAction_);
        m->addSeparator();
    }
    fill(m, *offers);
    return m;
}

// Each command is added whether it is offered or not, and those not offered are hidden.
void WallScreenMenus::fill(QMenu* m, const DisplayWalls::MenuOffers& offers) {
    auto add = [this, m](const char* name, const QString& caption, bool visible,
                         std::function<void(LargeControl&)> run) {
        QAction* a = m->addAction(caption);
        a->setObjectName(QString::fromLatin1(name));
        a->setVisible(visible);
        // name is captured as a bare pointer, so callers must pass string literals. The first test
        // that fails ends the handler, and cellsChanged is not emitted.
        connect(a, &QAction::triggered, this, [this, name, run = std::move(run)] {
            LargeControl* w = target();
            if (!w || !checkItemRight(QString::fromLatin1(name)) || tellIfWallBusy(w))
                return;
            run(*w);
            Q_EMIT cellsChanged(group_);
        });
        return a;
    };
    add("actScrOpenCell", cellText("actScrOpenCell"), offers.openClose,
        [this](LargeControl& w) { walls_.openCloseCells(w, selection_, true); });
    add("actScrCloseCell", cellText("actScrCloseCell"), offers.openClose,
        [this](LargeControl& w) { walls_.openCloseCells(w, selection_, false); });
    add("actScreenDebugCell", cellText("actScreenDebugCell"), offers.readouts,
        [this](LargeControl& w) { w.debugCells(selection_); });
    add("actScreenLogCell", cellText("actScreenLogCell"), offers.readouts,
        [this](LargeControl& w) { w.logCells(selection_); });
    add("actScreenAdjustCell", cellText("actScreenAdjustCell"), offers.autoAdjust,
        [this](LargeControl& w) { walls_.autoAdjustCells(w, selection_, false); });
    // The action's name, which is also the name its right is checked under, differs from the key
    // of its text.
    add("actScreenAutoColorCell", cellText("actScreenColorCell"), offers.autoColor,
        [this](LargeControl& w) { walls_.autoAdjustCells(w, selection_, true); });

    auto* lamps = new QMenu(cellText("btnChangeLampCell"), m);
    lamps->setObjectName(QStringLiteral("btnChangeLampCell"));
    for (int lamp = 0; lamp < 4; ++lamp) {
        QAction* a = lamps->addAction(displayWallPanelText(QStringLiteral("SWallPanelLamp%1").arg(lamp)));
        a->setObjectName(QString::fromLatin1(kLampItems[lamp]));
        a->setCheckable(true);
        a->setChecked(offers.tickedLamp == lamp);
        // One bit per lamp item: lampModes 5 (binary 101) shows items 0 and 2.
        a->setVisible((offers.lampModes & (1 << lamp)) != 0);
        // All four lamp items share the right of the submenu, not one of their own.
        connect(a, &QAction::triggered, this, [this, lamp] {
            LargeControl* w = target();
            if (!w || !checkItemRight(QStringLiteral("btnChangeLampCell")) || tellIfWallBusy(w))
                return;
            walls_.switchCellLamps(*w, selection_, lamp);
            Q_EMIT cellsChanged(group_);
        });
    }
    QAction* lampEntry = m->addMenu(lamps);
    lampEntry->setObjectName(QStringLiteral("btnChangeLampCellItem"));
    lampEntry->setVisible(offers.changeLamp);

    bool first = true;
    for (const DisplayWalls::ChannelItem& item : offers.channels) {
        if (first)
            m->addSeparator();
        first = false;
        QAction* a = m->addAction(item.caption);
        a->setObjectName(QStringLiteral("channel%1").arg(item.value));
        a->setData(item.value);
        // Values from 200 up are the tiled inputs and take no tick.
        a->setCheckable(item.value < 200);
        a->setChecked(item.pressed);
        a->setVisible(item.visible);
        const int value = item.value;
        connect(a, &QAction::triggered, this, [this, value] {
            LargeControl* w = target();
            if (!w || tellIfWallBusy(w))
                return;
            const bool tiled = value >= 200;
            // The value carries both channel and tiling: 103 switches to channel 3 untiled, 203 to
            // channel 3 tiled.
            walls_.switchChannel(*w, selection_, value - (tiled ? 200 : 100), tiled);
            Q_EMIT cellsChanged(group_);
        });
    }
}

// Entries of the previous call are removed first, even when menu is null or the cell has no
// channels, so no entry stays bound to an old cell.
void WallScreenMenus::fillCellChannels(QMenu* menu, int group, int row, int col) {
    // The pointers turn null when a menu has already deleted its actions, and deleting null does
    // nothing.
    for (const QPointer<QAction>& a : cellItems_)
        delete a.data();
    cellItems_.clear();
    if (!menu)
        return;
    const std::vector<DisplayWalls::ChannelItem> items = walls_.cellChannelItems(group, row, col);
    if (items.empty())
        return;
    // The separator is remembered too, so that the next call removes it with the entries.
    cellItems_.push_back(menu->addSeparator());
    for (const DisplayWalls::ChannelItem& item : items) {
        QAction* a = menu->addAction(item.caption);
        a->setObjectName(QStringLiteral("cellChannel%1").arg(item.value));
        a->setCheckable(true);
        a->setChecked(item.pressed);
        const int channel = item.value - 100;
        // The cell is captured by value, so a later prepare() with another selection does not
        // redirect these entries.
        connect(a, &QAction::triggered, this, [this, group, row, col, channel] {
            const LargeControl* w = walls_.control(0, group);
            if (!w || tellIfWallBusy(w))
                return;
            walls_.switchCellChannel(group, row, col, channel);
            Q_EMIT cellsChanged(group);
        });
        cellItems_.push_back(a);
    }
}

}  // namespace vx
