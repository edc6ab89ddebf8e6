/*
 * Shows the screens of one wall group as a table of cells, with rows of buttons that command the
 * whole wall, the chosen cells or their input channel. A click on a command first has to pass the
 * group rule, and most commands then need a wall that exists and is idle; whatever stops them
 * there is told to the user. The work itself is done by the shared DisplayWalls object or by the
 * wall's LargeControl. refresh() then redraws table, title and buttons from the wall's state, so
 * no button keeps a state of its own. The chosen cells live just in the table's selection, which
 * refresh() therefore saves and restores.
 */
#include "drivers/panels/display_wall_panel.h"

#include "drivers/panels/wall_link_dialog.h"
#include "foundation/config/oem_config.h"
#include "foundation/delphi/format_text.h"
#include "foundation/lang/lang_mgr.h"
#include "foundation/settings/large_config.h"
#include "foundation/ui/prompt.h"
#include "foundation/users/side_panel_buttons.h"
#include "foundation/users/user_rights_rules.h"

#include <QBrush>
#include <QColor>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QTableWidget>
#include <QAbstractButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace vx {
namespace {

// The panel's texts; a button's caption is "SWallPanel_" and its name.
constexpr RegisteredText kWallPanelTexts[] = {
    {"SWallPanel_actScrOpen", u"开屏"},
    {"SWallPanel_actScrClose", u"关屏"},
    {"SWallPanel_actModeScreen", u"直通模式"},
    {"SWallPanel_actModeWindow", u"开窗模式"},
    {"SWallPanel_actScreenAdjust", u"自动调整"},
    {"SWallPanel_btnLargeScrSetup", u"大屏通讯设置"},
    // The chosen screens' row is told apart from the whole wall's.
    {"SWallPanel_actScrOpenCell", u"选中开屏"},
    {"SWallPanel_actScrCloseCell", u"选中关屏"},
    {"SWallPanel_actScreenAdjustCell", u"选中调整"},
    {"SWallPanel_actScreenColorCell", u"自动颜色"},
    {"SWallPanel_btnChangeLampCell", u"切换灯泡"},
    {"SWallPanel_actScreenDebugCell", u"读实时状态"},
    {"SWallPanel_actScreenLogCell", u"读日志"},
    // What each button does, as its tool tip.
    {"SWallPanelHint_corner", u"选中全部屏幕"},
    {"SWallPanelHint_actScrOpen", u"打开整面墙的屏幕（先询问）"},
    {"SWallPanelHint_actScrClose", u"关闭整面墙的屏幕（先询问）"},
    {"SWallPanelHint_actModeScreen", u"整面墙显示直通的输入"},
    {"SWallPanelHint_actModeWindow", u"整面墙显示控制器开的窗口"},
    {"SWallPanelHint_actScreenAdjust", u"自动调整整面墙的屏幕"},
    {"SWallPanelHint_btnLargeScrSetup", u"大屏幕的通讯设置"},
    {"SWallPanelHint_actScrOpenCell", u"只打开表中选中的屏幕（不询问）"},
    {"SWallPanelHint_actScrCloseCell", u"只关闭表中选中的屏幕（不询问）"},
    {"SWallPanelHint_actScreenAdjustCell", u"自动调整表中选中的屏幕"},
    {"SWallPanelHint_actScreenColorCell", u"自动调整表中选中的屏幕的颜色"},
    {"SWallPanelHint_btnChangeLampCell", u"切换表中选中的屏幕的灯泡"},
    {"SWallPanelHint_actScreenDebugCell", u"读取表中选中的屏幕的实时状态"},
    {"SWallPanelHint_actScreenLogCell", u"读取表中选中的屏幕的日志"},
    {"SWallPanelLamp0", u"双灯"},
    {"SWallPanelLamp1", u"单灯"},
    {"SWallPanelLamp2", u"A灯"},
    {"SWallPanelLamp3", u"B灯"},
    {"SWallPanelTitleFmt", u"大屏幕 %d — %s"},
    {"SWallPanelNoProtocolFmt", u"大屏幕 %d — 未配置"},
    {"SWallPanelNoWallFmt", u"墙组 %d 没有大屏幕，无法进行此操作。"},
    {"SWallPanelBusyFmt", u"墙组 %d 的大屏幕正在执行上一个操作，这次的命令没有发出。请稍后再试。"},
    // The custom panel numbering of the display-wall settings.
    {"SWallIdCustomCaption", u"屏幕 ID 定制"},
    {"SWallIdCustomInvalid", u"屏幕 ID 必须为整数且不能重复！"},
};

// The texts of this panel are looked up here, so that they are registered before the first lookup,
// whoever makes it.
QString wallPanelText(const QString& name) {
    // A static local is initialised once, on the first call, so the lambda registers the table a
    // single time.
    static const bool registered = [] {
        registerLanguageTexts(kWallPanelTexts);
        return true;
    }();
    (void)registered;
    return resText(name.toLatin1().constData());
}

// A button's object name doubles as the key of its caption, so renaming a button also means
// renaming its texts.
QString buttonCaption(const QString& name) {
    return wallPanelText(QStringLiteral("SWallPanel_") + name);
}

QString buttonHint(const QString& name) {
    return wallPanelText(QStringLiteral("SWallPanelHint_") + name);
}

}  // namespace

QString displayWallPanelText(const QString& name) {
    return wallPanelText(name);
}

// Groups count from 0 in the code and from 1 on the screen: group 0 is told as 1.
QString displayWallBusyText(int group) {
    return delphiFormat(wallPanelText(QStringLiteral("SWallPanelBusyFmt")), {group + 1});
}

// No wall counts as not busy and gives no notice, which lets callers pass on a null pointer that
// was already dealt with.
bool tellIfWallBusy(const LargeControl* wall) {
    if (!wall || !wall->isBusy())
        return false;
    tellWallNotice(PromptKind::Information, displayWallBusyText(wall->group()));
    return true;
}

// Hands out the table as it is; this call does not register it.
std::span<const RegisteredText> displayWallPanelTexts() {
    return kWallPanelTexts;
}

// Builds the table, the whole-wall row, the chosen cells' row and the channel row, in that order.
// The closing refresh() needs all of them, since it fills the table, finds buttons by name and
// rebuilds the channel row.
DisplayWallPanel::DisplayWallPanel(DisplayWalls& walls, QWidget* parent)
    : QWidget(parent), walls_(walls) {
    setObjectName(QStringLiteral("DisplayWallPanel"));
    auto* layout = new QVBoxLayout(this);
    title_ = new QLabel(this);
    layout->addWidget(title_);
    cells_ = new QTableWidget(this);
    cells_->setObjectName(QStringLiteral("cells"));
    // The table's corner chooses every screen; it shows no word.
    if (auto* corner = cells_->findChild<QAbstractButton*>())
        corner->setToolTip(wallPanelText(QStringLiteral("SWallPanelHint_corner")));
    cells_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // One rectangle at a time, because selection() reads just the first selected range.
    cells_->setSelectionMode(QAbstractItemView::ContiguousSelection);
    cells_->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    cells_->verticalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    layout->addWidget(cells_, 1);

    auto* wallRow = new QHBoxLayout;
    layout->addLayout(wallRow);
    // Each command acts on the wall the panel shows; a group without one is told why.
    addButton(wallRow, QLatin1StringView(side_button::kWallOpen), [this] { powerWall(true); });
    addButton(wallRow, QLatin1StringView(side_button::kWallClose), [this] { powerWall(false); });
    addButton(wallRow, QLatin1StringView(side_button::kWallModeScreen), [this] {
        if (!idleWallOrTell())
            return;
        walls_.setWallMode(true, true, group_);
        // The click has already toggled the checkable button; refresh() sets both mode buttons by
        // the mode the wall is really in.
        refresh();
    });
    addButton(wallRow, QLatin1StringView(side_button::kWallModeWindow), [this] {
        if (!idleWallOrTell())
            return;
        walls_.setWallMode(false, true, group_);
        refresh();
    });
    addButton(wallRow, QLatin1StringView(side_button::kWallAdjust), [this] {
        if (LargeControl* c = idleWallOrTell())
            walls_.autoAdjustAll(*c, false);
    });
    // Asks for a wall but not for an idle one, so the settings also open while a command is
    // running.
    addButton(wallRow, QLatin1StringView(side_button::kWallLinkSetup), [this] {
        const LargeControl* c = wallOrTell();
        if (!c)
            return;
        LargeConfig* cfg = getLargeConfig(c->kind(), c->group());
        // A wall may be there without a configuration; the user then gets the same notice as for a
        // missing wall.
        if (!cfg) {
            tellNoWall();
            return;
        }
        // The wall is set up again just when the dialog reports true; the redraw below follows in
        // both cases.
        if (showLargeScrComCfg(*cfg, c->rows(), c->cols(), this))
            walls_.setup(c->kind(), c->group(), true);
        refresh();
    });
    wallRow->addStretch();

    auto* cellRow = new QHBoxLayout;
    layout->addLayout(cellRow);
    // With no cell chosen, selection() stands for the whole wall, so this and the other cell
    // commands then act on all its screens.
    addButton(cellRow, QLatin1StringView(side_button::kCellsOpen), [this] {
        if (LargeControl* c = idleWallOrTell())
            walls_.openCloseCells(*c, selection(), true);
        refresh();
    });
    addButton(cellRow, QLatin1StringView(side_button::kCellsClose), [this] {
        if (LargeControl* c = idleWallOrTell())
            walls_.openCloseCells(*c, selection(), false);
        refresh();
    });
    addButton(cellRow, QLatin1StringView(side_button::kCellsAdjust), [this] {
        if (LargeControl* c = idleWallOrTell())
            walls_.autoAdjustCells(*c, selection(), false);
    });
    // The same call as for the adjust button; the last argument, true, makes it the colour
    // adjustment.
    addButton(cellRow, QLatin1StringView(side_button::kCellsColour), [this] {
        if (LargeControl* c = idleWallOrTell())
            walls_.autoAdjustCells(*c, selection(), true);
    });
    // The empty action leaves the click unconnected: the menu's entries do the work.
    QToolButton* lamps =
        addButton(cellRow, QLatin1StringView(side_button::kCellsLamp), {});
    auto* lampMenu = new QMenu(lamps);
    // The lamp number 0 to 3 is used three ways: in the text's name, as the argument of the
    // command and as the bit tested in refresh().
    for (int lamp = 0; lamp < 4; ++lamp) {
        QAction* a = lampMenu->addAction(wallPanelText(QStringLiteral("SWallPanelLamp%1").arg(lamp)));
        // Kept with the entry so that the language change and refresh() can tell which lamp it
        // stands for.
        a->setData(lamp);
        connect(a, &QAction::triggered, this, [this, lamp] {
            // These entries do not pass through addButton's click handler, so the right and the
            // group rule are checked here.
            if (!checkItemRight(QLatin1StringView(side_button::kCellsLamp), this) ||
                !groupAllowedOrTell())
                return;
            if (LargeControl* c = idleWallOrTell())
                walls_.switchCellLamps(*c, selection(), lamp);
            refresh();
        });
    }
    lamps->setMenu(lampMenu);
    lamps->setPopupMode(QToolButton::InstantPopup);
    // Status and log are asked of the wall's control directly, not through DisplayWalls, and
    // nothing is redrawn afterwards.
    addButton(cellRow, QLatin1StringView(side_button::kCellsStatus), [this] {
        if (LargeControl* c = idleWallOrTell())
            c->debugCells(selection());
    });
    addButton(cellRow, QLatin1StringView(side_button::kCellsLog), [this] {
        if (LargeControl* c = idleWallOrTell())
            c->logCells(selection());
    });
    cellRow->addStretch();

    // The channel buttons have a container of their own, so that their row can be emptied and
    // refilled without touching the fixed buttons.
    channelBox_ = new QWidget(this);
    channelRow_ = new QHBoxLayout(channelBox_);
    channelRow_->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(channelBox_);
    // The channels offered and the one shown pressed depend on the chosen cells, so each change of
    // the selection rebuilds the row.
    connect(cells_, &QTableWidget::itemSelectionChanged, this,
            [this] { rebuildChannelButtons(wall()); });
    // The texts follow the language.
    connect(&getLangManager(), &LangMgr::languageChanged, this, [this, lampMenu] {
        // The search also finds the channel buttons. A button whose name yields no text keeps the
        // one it has.
        for (QToolButton* b : findChildren<QToolButton*>()) {
            if (const QString text = buttonCaption(b->objectName()); !text.isEmpty())
                b->setText(text);
            if (const QString hint = buttonHint(b->objectName()); !hint.isEmpty())
                b->setToolTip(hint);
        }
        if (auto* corner = cells_->findChild<QAbstractButton*>())
            corner->setToolTip(wallPanelText(QStringLiteral("SWallPanelHint_corner")));
        for (QAction* a : lampMenu->actions())
            a->setText(wallPanelText(QStringLiteral("SWallPanelLamp%1").arg(a->data().toInt())));
        // Brings the title and the cell texts into the new language and builds the channel row
        // anew.
        refresh();
    });
    refresh();
}

// The name serves as object name, as key of caption and tool tip, as key of the user's right and
// as the name button() looks for. The panel owns the button; the row just places it.
QToolButton* DisplayWallPanel::addButton(QHBoxLayout* row, const QString& name,
                                         std::function<void()> action) {
    auto* b = new QToolButton(this);
    b->setObjectName(name);
    b->setText(buttonCaption(name));
    b->setToolTip(buttonHint(name));
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // The button's action checks the user's right itself, by the rule of the button's name.
    if (action)
        connect(b, &QToolButton::clicked, this, [this, name, action = std::move(action)] {
            // The group rule is asked only after the right is granted, so a user without the right
            // does not get the group's refusal too.
            if (checkItemRight(name, this) && groupAllowedOrTell())
                action();
        });
    row->addWidget(b);
    return b;
}

LargeControl* DisplayWallPanel::wallOrTell() {
    LargeControl* c = wall();
    if (!c)
        tellNoWall();
    return c;
}

// Null means that the user has already been told why, either no wall or a busy one, so callers
// just stop. A missing wall gives one notice, as tellIfWallBusy() is silent on null.
LargeControl* DisplayWallPanel::idleWallOrTell() {
    LargeControl* c = wallOrTell();
    return tellIfWallBusy(c) ? nullptr : c;
}

void DisplayWallPanel::tellNoWall() {
    showInformation(delphiFormat(wallPanelText(QStringLiteral("SWallPanelNoWallFmt")), {group_ + 1}),
                    this);
}

void DisplayWallPanel::powerWall(bool open) {
    // Editions without panels under the console's control run the installer's own power
    // commands, wall or no wall.
    const LargeControl* c = wall();
    // Without a wall the command ends here only when the edition supports large screens; otherwise
    // it goes on with a null wall, which the busy check lets through.
    if (getOEMConfig().supportLargeScr && !c) {
        tellNoWall();
        return;
    }
    if (tellIfWallBusy(c))
        return;
    // The wall's own kind comes first; the kind set by setSelectedKind() is used just when there
    // is no wall.
    walls_.openCloseAll(c ? c->kind() : kind_, open, group_, false);
    refresh();
}

// The first function decides whether a group may be worked on, the second tells of a refusal. The
// redraw applies the new rule at once to the table and the buttons.
void DisplayWallPanel::setGroupRule(std::function<bool(int)> allowed,
                                    std::function<void(int)> refused) {
    groupAllowed_ = std::move(allowed);
    groupRefused_ = std::move(refused);
    refresh();
}

// Without a refusal function the answer is still false, but nothing is told.
bool DisplayWallPanel::groupAllowedOrTell() {
    if (groupAllowed())
        return true;
    if (groupRefused_)
        groupRefused_(group_);
    return false;
}

// Null when no button has the name, so callers test the result.
QToolButton* DisplayWallPanel::button(const QString& name) const {
    return findChild<QToolButton*>(name);
}

// The group counts from 0. Chosen cells stay chosen on the new group's wall if they fit into it,
// because refresh() restores the selection.
void DisplayWallPanel::setGroup(int group) {
    group_ = group;
    refresh();
}

void DisplayWallPanel::setSelectedKind(int kind) {
    kind_ = kind;
    refresh();
}

// Turns the table's positions, which count from 0, into wall cells, which count from 1, with both
// ends included. Table rows 0 to 1 and columns 1 to 2 give left 2, top 1, right 3, bottom 2.
Rect DisplayWallPanel::selection() const {
    const LargeControl* c = wall();
    const QList<QTableWidgetSelectionRange> ranges = cells_->selectedRanges();
    // Nothing chosen means the whole wall, or a default rectangle when there is no wall.
    if (ranges.isEmpty())
        return c ? DisplayWalls::wholeWall(*c) : Rect();
    const QTableWidgetSelectionRange& r = ranges.first();
    return Rect(r.leftColumn() + 1, r.topRow() + 1, r.rightColumn() + 1, r.bottomRow() + 1);
}

// The reverse of selection(): takes cells counted from 1. The old choice is cleared first, as
// selecting a range would otherwise add to it.
void DisplayWallPanel::selectCells(const Rect& cells) {
    cells_->clearSelection();
    cells_->setRangeSelected(QTableWidgetSelectionRange(cells.top - 1, cells.left - 1,
                                                        cells.bottom - 1, cells.right - 1),
                             true);
}

// Redraws everything from the wall's present state. Commands and setters call it after a change,
// and it also copes with no wall at all: the table then has no rows.
void DisplayWallPanel::refresh() {
    // A wall of a group the user may not work on shows nothing of its screens either (its
    // title stays).
    LargeControl* const shown = wall();
    // From here on c is null for a refused group as well as for a missing wall; just the title
    // still uses the wall itself.
    LargeControl* c = groupAllowed() ? shown : nullptr;
    // Taken before the table is resized, since cells that disappear also leave the selection.
    const QList<QTableWidgetSelectionRange> keep = cells_->selectedRanges();
    // Keeps the resizing and reselecting below from rebuilding the channel row each time; it is
    // rebuilt once, at the end.
    const QSignalBlocker block(cells_);
    const int rows = c ? c->rows() : 0;
    const int cols = c ? c->cols() : 0;
    cells_->setRowCount(rows);
    cells_->setColumnCount(cols);
    const bool direct = c && c->isChannelMode();
    const LargeConfig* cfg = c ? getLargeConfig(c->kind(), c->group()) : nullptr;
    for (int r = 1; r <= rows; ++r)
        for (int col = 1; col <= cols; ++col) {
            const DisplayWalls::CellLook look = walls_.cellLook(*c, r, col, direct);
            auto* item = new QTableWidgetItem;
            // Without a configuration the screens are numbered row by row: with 4 columns, row 2,
            // column 3 is (2 - 1) * 4 + 3 = 7.
            const int id = cfg ? cfg->getScreenId(r, col, rows, cols) : (r - 1) * cols + col;
            item->setText(QString::number(id) + u'\n' + look.text);
            if (look.coloured)
                item->setBackground(QColor::fromRgb(look.rgb));
            // The table takes ownership of the item and deletes the one it replaces.
            cells_->setItem(r - 1, col - 1, item);
        }
    // A range that no longer fits the table is dropped whole, not cut down.
    for (const QTableWidgetSelectionRange& r : keep)
        if (r.bottomRow() < rows && r.rightColumn() < cols)
            cells_->setRangeSelected(r, true);

    const bool has = c && c->protocol();
    const bool titled = shown && shown->protocol();
    // A wall without a protocol gets the same title as a group without a wall.
    title_->setText(titled ? delphiFormat(wallPanelText(QStringLiteral("SWallPanelTitleFmt")),
                                          {group_ + 1, shown->protocol()->classId()})
                        : delphiFormat(wallPanelText(QStringLiteral("SWallPanelNoProtocolFmt")),
                                       {group_ + 1}));
    // A button the user may not use is not shown either (its action checks again).
    // Nor is a command on a wall group the user may not work on.
    const UserRightsFacts rights = currentUserRights();
    const bool mayWork = groupAllowed();
    auto show = [this, &rights, mayWork](const char* name, bool visible) {
        const QString key = QString::fromLatin1(name);
        // A name for which there is no rule counts as allowed.
        if (QToolButton* b = button(key))
            b->setVisible(mayWork && visible && mayUse(key, rights).value_or(true));
    };
    // Needs no wall to be shown, unlike the buttons below.
    show(side_button::kWallLinkSetup, true);
    show(side_button::kWallOpen, c && c->canOpenClose());
    show(side_button::kWallClose, c && c->canOpenClose());
    show(side_button::kCellsOpen, c && c->canOpenCloseCell());
    show(side_button::kCellsClose, c && c->canOpenCloseCell());
    show(side_button::kWallModeScreen, c != nullptr);
    show(side_button::kWallModeWindow, c != nullptr);
    show(side_button::kWallAdjust, c && c->canAutoAdjust());
    show(side_button::kCellsAdjust, c && c->canAutoAdjustCell());
    show(side_button::kCellsColour, c && c->canAutoColorCell());
    show(side_button::kCellsLamp, c && c->canChangeLampCell());
    show(side_button::kCellsStatus, c && DisplayWalls::offersStatusReadouts(*c));
    show(side_button::kCellsLog, c && DisplayWalls::offersStatusReadouts(*c));
    // With a wall, exactly one of the two mode buttons is pressed; without one, neither is.
    if (QToolButton* b = button(QLatin1StringView(side_button::kWallModeScreen))) {
        b->setCheckable(true);
        b->setChecked(direct);
    }
    if (QToolButton* b = button(QLatin1StringView(side_button::kWallModeWindow))) {
        b->setCheckable(true);
        b->setChecked(c && !direct);
    }
    if (QToolButton* lamps = button(QLatin1StringView(side_button::kCellsLamp))) {
        // One bit for each lamp entry: modes of 5, binary 101, show entries 0 and 2. Without a
        // protocol no entry is shown.
        const int modes = has ? c->protocol()->getLampModes() : 0;
        for (QAction* a : lamps->menu()->actions())
            a->setVisible((modes & (1 << a->data().toInt())) != 0);
    }
    // Comes last because the row depends on the selection restored above, whose signals were
    // blocked.
    rebuildChannelButtons(c);
}

// Empties the row and fills it again for the chosen cells. With a null wall or a refused group it
// stays empty.
void DisplayWallPanel::rebuildChannelButtons(LargeControl* c) {
    while (QLayoutItem* item = channelRow_->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();  // gone at once, also while a command's wait runs the event loop
            // Not deleted at once: this may run inside the click handler of one of these very
            // buttons, which ends with refresh().
            w->deleteLater();
        }
        // takeAt() hands the layout item over to the caller. The stretch at the end is such an
        // item too, but has no widget.
        delete item;
    }
    if (!c || !groupAllowed())
        return;
    for (const DisplayWalls::ChannelItem& item : walls_.channelItems(*c, selection())) {
        if (!item.visible)
            continue;
        auto* b = new QToolButton(channelBox_);
        b->setObjectName(QLatin1StringView(side_button::kCellsChannel) + QString::number(item.value));
        b->setText(item.caption);
        b->setCheckable(true);
        b->setChecked(item.pressed);
        // Copied, since the handler outlives the loop's item.
        const int value = item.value;
        connect(b, &QToolButton::clicked, this, [this, value] {
            if (!groupAllowedOrTell())
                return;
            // The value carries two numbers: from 200 on, the channel is the value less 200 and
            // the flag is true, below that the value less 100 and false. So 203 is channel 3 with
            // the flag, 103 channel 3 without it.
            if (LargeControl* w = idleWallOrTell())
                walls_.switchChannel(*w, selection(), value >= 200 ? value - 200 : value - 100,
                                     value >= 200);
            refresh();
        });
        channelRow_->addWidget(b);
    }
    // Keeps the buttons together at the left; the next rebuild takes it out with them.
    channelRow_->addStretch();
}

}  // namespace vx
