/*
 * Builds a tabbed ribbon from the layout tables and keeps it fitted to the window as captions,
 * visibility and width change. Each bar holds buttons bound to shared actions, plus boxes, labels
 * and sliders. A changed action makes its bar refresh and announce new content; the ribbon then
 * updates which tabs show and queues one fitting pass, which folds bars into menu buttons until
 * each page fits beside the logo. Tabs, pages and stacked widgets share one index, so they must be
 * added in the same order and the page list must not be reordered.
 */
#include "main/shell/ribbon_widget.h"

#include "main/look/shell_texts.h"
#include "main/shell/action_set.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QScrollArea>
#include <QSlider>
#include <QStackedWidget>
#include <QStyle>
#include <QTabBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace vx {

namespace {
constexpr int kLargeIcon = 32;
constexpr int kSmallIcon = 16;
// Seven small buttons in a row of items therefore give columns of three, three and one.
constexpr int kSmallPerColumn = 3;
constexpr int kLargeMinWidth = 48;

// A button never narrows when its action's caption changes (with the selection, with the
// language): it is as wide as the widest caption it has shown or may show (the action's
// "captionVariants"), so the bar keeps its width and nothing moves under the mouse.
void keepRibbonButtonWidth(QToolButton* b, const QAction* action) {
    const QFontMetrics fm(b->font());
    const int textWidth = fm.horizontalAdvance(action->text());
    int wanted = b->sizeHint().width();
    // The hint minus the present text is the button's fixed part: icon, padding and arrow. With a
    // hint of 80, a text of 50 and a variant of 70, the button needs 80 - 50 + 70 = 100 pixels.
    for (const QString& variant : action->property(kCaptionVariants).toStringList())
        wanted = std::max(wanted, b->sizeHint().width() - textWidth + fm.horizontalAdvance(variant));
    // The minimum is only ever raised, so a short caption after a long one leaves the width alone,
    // and a floor set beforehand, such as the one for large buttons, stays in force.
    if (wanted > b->minimumWidth())
        b->setMinimumWidth(wanted);
}

// Keeps a button's width when its action's caption or caption variants change.
class ButtonWidthKeeper : public QObject {
public:
    // The button is the parent, so the keeper, its event filter and its connection go away with
    // the button, while the action, which other widgets may share, lives on.
    ButtonWidthKeeper(QToolButton* button, QAction* action) : QObject(button), button_(button) {
        action->installEventFilter(this);
        connect(action, &QAction::changed, this,
                [this, action] { keepRibbonButtonWidth(button_, action); });
    }
    // Setting a dynamic property does not make an action emit changed(), so new variants are
    // caught here. The filter sits on the action alone, which is what makes the cast valid, and
    // returning false lets the event go on to the action.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::DynamicPropertyChange &&
            static_cast<QDynamicPropertyChangeEvent*>(event)->propertyName() == kCaptionVariants)
            keepRibbonButtonWidth(button_, static_cast<QAction*>(watched));
        return false;
    }

private:
    QToolButton* button_;
};
}  // namespace

// --- RibbonBarWidget -----------------------------------------------------------------------

RibbonBarWidget::RibbonBarWidget(const RibbonBarDef& def, ActionSet& actions, QWidget* parent)
    : QWidget(parent) {
    setObjectName(def.name);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(2, 2, 2, 2);
    outer->setSpacing(1);
    // A fixed horizontal policy holds the bar at its size hint. The page's own hint is then a true
    // sum that fitBars can compare with the room there is, and spare width goes to the page's
    // closing stretch.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    itemsHost_ = new QWidget(this);
    items_ = new QHBoxLayout(itemsHost_);
    items_->setContentsMargins(0, 0, 0, 0);
    items_->setSpacing(1);
    // Keeps the host from being squeezed below what its items need.
    items_->setSizeConstraint(QLayout::SetMinimumSize);
    outer->addWidget(itemsHost_, 1);
    // The bar folded into one button whose menu holds its items, when the tab is too narrow.
    collapsedButton_ = new QToolButton(this);
    collapsedButton_->setObjectName(def.name + QStringLiteral("Collapsed"));
    collapsedButton_->setAutoRaise(true);
    collapsedButton_->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    collapsedButton_->setIconSize(QSize(kLargeIcon, kLargeIcon));
    collapsedButton_->setPopupMode(QToolButton::InstantPopup);
    collapsedButton_->setMenu(new QMenu(collapsedButton_));
    // The buttons' tool tips (what "锁定" locks ...) show in the menu as well.
    collapsedButton_->menu()->setToolTipsVisible(true);
    // The menu is filled each time it opens, so it follows actions shown, hidden, added or removed
    // since the bar was folded. Clearing it only takes the entries out, because the actions and
    // sub-menus belong to other objects.
    connect(collapsedButton_->menu(), &QMenu::aboutToShow, this, [this] {
        QMenu* menu = collapsedButton_->menu();
        menu->clear();
        for (QAction* a : collapsedActions()) {
            menu->addAction(a);
            // A button's drop-down follows its action as a sub-menu.
            if (QToolButton* b = buttons_.value(a); b && b->menu() && !b->menu()->isEmpty()) {
                // A drop-down made for a button has no title, and as a sub-menu it would be a
                // blank entry, so it borrows the action's text.
                if (b->menu()->title().isEmpty())
                    b->menu()->setTitle(a->text());
                menu->addMenu(b->menu());
            }
        }
    });
    collapsedButton_->hide();
    outer->addWidget(collapsedButton_, 1);
    captionLabel_ = new QLabel(def.caption, this);
    captionLabel_->setAlignment(Qt::AlignCenter);
    outer->addWidget(captionLabel_);

    for (const RibbonItemDef& item : def.items) {
        // The first item gets no line before it, even when it begins a group. Dropping the column
        // makes a small button after the line start a new one instead of joining the column before
        // the line.
        if (item.beginGroup && (!actions_.isEmpty() || !widgets_.isEmpty())) {
            addSeparator();
            column_ = nullptr;
        }
        if (item.kind == RibbonItemKind::Action) {
            // An action the catalogue does not have is passed over, so the bar is built without a
            // button for it.
            QAction* a = actions.get(item.name);
            if (!a)
                continue;
            QToolButton* b = makeButton(a, item.small);
            if (!item.dropDown.isEmpty()) {
                auto* menu = new QMenu(b);
                for (const QString& entry : item.dropDown) {
                    if (QAction* e = actions.get(entry))
                        menu->addAction(e);
                }
                b->setMenu(menu);
                // With InstantPopup a press anywhere on the button opens the menu; with
                // MenuButtonPopup the face triggers the action and only the arrow opens the menu.
                b->setPopupMode(item.menuOnly ? QToolButton::InstantPopup
                                              : QToolButton::MenuButtonPopup);
            }
            actions_.append(a);
            connect(a, &QAction::changed, this, &RibbonBarWidget::refresh);
            continue;
        }
        // A widget breaks a run of small buttons: the next one starts a new column to the right of
        // the widget, which keeps the items in their listed order.
        column_ = nullptr;
        QWidget* w = nullptr;
        switch (item.kind) {
            case RibbonItemKind::ComboBox: {
                auto* box = new QComboBox(this);
                box->setToolTip(item.caption);
                box->setMinimumWidth(120);
                w = box;
                break;
            }
            case RibbonItemKind::CheckList: {
                // The module switch: checked while the navigation bar shows.
                auto* box = new QCheckBox(this);
                box->setChecked(true);
                w = box;
                break;
            }
            case RibbonItemKind::Label:
                w = new QLabel(item.caption, this);
                break;
            case RibbonItemKind::TrackBar:
                w = new QSlider(Qt::Horizontal, this);
                w->setToolTip(item.caption);
                break;
            case RibbonItemKind::Action:
                break;
        }
        if (w) {
            // The object name is the key by which itemWidget finds the widget later.
            w->setObjectName(item.name);
            items_->addWidget(w, 0, Qt::AlignTop);
            widgets_.append(w);
        }
    }
    items_->addStretch();
    // Must follow the stretch: from here on insertItem counts on the last layout entry being that
    // stretch. The refresh below signals before anyone is connected, so the ribbon calls
    // updateTabs itself at the end of its constructor.
    built_ = true;
    refresh();
}

QString RibbonBarWidget::caption() const {
    return captionLabel_->text();
}

// The folded button gets the text too, so a language switch reaches a bar that is folded at that
// moment.
void RibbonBarWidget::setCaption(const QString& caption) {
    captionLabel_->setText(caption);
    collapsedButton_->setText(caption);
    collapsedButton_->setToolTip(caption);
}

bool RibbonBarWidget::collapsible() const {
    // Boxes and track bars cannot go into a menu.
    return widgets_.isEmpty() && !actions_.isEmpty();
}

void RibbonBarWidget::setCollapsed(bool collapsed) {
    // A request to fold a bar that cannot fold counts as a request to unfold it. Callers that need
    // to know the outcome must ask isCollapsed afterwards.
    collapsed = collapsed && collapsible();
    if (collapsed == collapsed_)
        return;
    collapsed_ = collapsed;
    if (collapsed) {
        const QList<QAction*> shown = collapsedActions();
        // The folded button wears the icon of the first action that is visible now. It is not
        // followed afterwards, but each fitting pass unfolds and folds the bar again and so picks
        // it anew.
        collapsedButton_->setIcon(shown.isEmpty() ? QIcon() : shown.front()->icon());
        collapsedButton_->setText(captionLabel_->text());
        collapsedButton_->setToolTip(captionLabel_->text());
    }
    itemsHost_->setVisible(!collapsed);
    captionLabel_->setVisible(!collapsed);
    collapsedButton_->setVisible(collapsed);
    // The tab measures the bar again at once, not after the next layout pass.
    layout()->invalidate();
    updateGeometry();
}

// Keeps the bar's order and leaves out hidden actions; both the folded button's icon and its menu
// are taken from this list.
QList<QAction*> RibbonBarWidget::collapsedActions() const {
    QList<QAction*> out;
    for (QAction* a : actions_) {
        if (a->isVisible())
            out.append(a);
    }
    return out;
}

// Makes the button, records it for refresh and places it in the layout. Style and icon size are
// set before the width is measured, since the size hint depends on both.
QToolButton* RibbonBarWidget::makeButton(QAction* action, bool small) {
    auto* b = new QToolButton(this);
    b->setDefaultAction(action);
    b->setAutoRaise(true);
    b->setObjectName(action->objectName() + QStringLiteral("Button"));
    buttons_.insert(action, b);
    new ButtonWidthKeeper(b, action);
    if (small) {
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        b->setIconSize(QSize(kSmallIcon, kSmallIcon));
        b->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        // A column is open while consecutive small buttons arrive and it holds fewer than three.
        // Otherwise a new holder widget joins the row and takes this button as its first.
        if (!column_ || column_->count() >= kSmallPerColumn) {
            auto* holder = new QWidget(this);
            column_ = new QVBoxLayout(holder);
            column_->setContentsMargins(0, 0, 0, 0);
            column_->setSpacing(0);
            column_->setAlignment(Qt::AlignTop);
            insertItem(holder);
        }
        b->setParent(column_->parentWidget());
        column_->addWidget(b);
        keepRibbonButtonWidth(b, action);
        return b;
    }
    // A large button closes the open column, so that later small buttons stand to its right.
    column_ = nullptr;
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    b->setIconSize(QSize(kLargeIcon, kLargeIcon));
    b->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    b->setMinimumWidth(kLargeMinWidth);
    keepRibbonButtonWidth(b, action);
    insertItem(b);
    return b;
}

// Once the bar is built, with two items and the stretch the count is 3, and the new item goes in
// at index 2, just ahead of the stretch.
void RibbonBarWidget::insertItem(QWidget* w) {
    // Items added at run time go before the closing stretch.
    if (built_)
        items_->insertWidget(items_->count() - 1, w);
    else
        items_->addWidget(w);
}

void RibbonBarWidget::addSeparator() {
    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::VLine);
    line->setFrameShadow(QFrame::Sunken);
    insertItem(line);
}

// Widgets are judged by the set of hidden ones, not by isVisible(), which is false for anything on
// a tab that is not showing. An action's visibility does not depend on its parents, so it can be
// asked directly.
bool RibbonBarWidget::hasVisibleItems() const {
    for (const QWidget* w : widgets_) {
        if (!hiddenWidgets_.contains(w))
            return true;
    }
    for (const QAction* a : actions_) {
        if (a->isVisible())
            return true;
    }
    return false;
}

// Repeating the present value does nothing, which spares the ribbon a needless refit.
void RibbonBarWidget::setHeldHidden(bool held) {
    if (held == heldHidden_)
        return;
    heldHidden_ = held;
    refresh();
}

// Finds boxes, labels and sliders, not action buttons, ignoring case. Returns null when the bar
// has no such widget.
QWidget* RibbonBarWidget::itemWidget(const QString& name) const {
    for (QWidget* w : widgets_) {
        if (w->objectName().compare(name, Qt::CaseInsensitive) == 0)
            return w;
    }
    return nullptr;
}

bool RibbonBarWidget::isItemWidgetVisible(const QString& name) const {
    QWidget* w = itemWidget(name);
    return w && !hiddenWidgets_.contains(w);
}

// A name this bar does not know is ignored without a refresh; the ribbon relies on that when it
// passes the same call to every bar.
void RibbonBarWidget::setItemWidgetVisible(const QString& name, bool visible) {
    QWidget* w = itemWidget(name);
    if (!w)
        return;
    if (visible)
        hiddenWidgets_.remove(w);
    else
        hiddenWidgets_.insert(w);
    // The set above records what was asked for and must be up to date before refresh, because
    // hasVisibleItems reads it.
    w->setVisible(visible);
    refresh();
}

// A null action, or one the bar already has, is ignored, so an added action never gets a second
// button here. The button is large and goes at the end of the bar.
void RibbonBarWidget::addAction(QAction* action, bool beginGroup) {
    if (!action || actions_.contains(action))
        return;
    if (beginGroup && !actions_.isEmpty()) {
        auto* line = new QFrame(this);
        line->setFrameShape(QFrame::VLine);
        line->setFrameShadow(QFrame::Sunken);
        insertItem(line);
        // The line is stored under its action so that it can be removed together with the button.
        runtimeLines_.insert(action, line);
    }
    column_ = nullptr;
    runtimeButtons_.insert(action, makeButton(action, false));
    actions_.append(action);
    connect(action, &QAction::changed, this, &RibbonBarWidget::refresh);
    refresh();
}

void RibbonBarWidget::removeRuntimeAction(QAction* action) {
    // Only actions added at run time are in this map. For one from the bar's definition, or one
    // already removed, take() gives null and nothing happens.
    QToolButton* b = runtimeButtons_.take(action);
    if (!b)
        return;
    actions_.removeAll(action);
    buttons_.remove(action);
    // Stops the action from refreshing this bar while its other uses keep working. The width
    // keeper's own connection ends with the button.
    disconnect(action, nullptr, this, nullptr);
    delete b;
    // An action added without a group has no line; take() then gives null, and deleting null does
    // nothing.
    delete runtimeLines_.take(action);
    refresh();
}

// Runs on every change of an action in the bar. The signal goes out last, once the buttons and the
// bar have their new visibility, because its receivers read and measure that state.
void RibbonBarWidget::refresh() {
    // A button follows its action's visibility (a tool button does not by itself).
    for (auto it = buttons_.constBegin(); it != buttons_.constEnd(); ++it)
        it.value()->setVisible(it.key()->isVisible());
    setVisible(isShown());
    Q_EMIT contentChanged();
}

namespace {

// A tab's page: its bars scroll sideways inside an area that may leave room at its right.
class RibbonPageScroll final : public QScrollArea {
public:
    using QScrollArea::QScrollArea;
    // setViewportMargins is protected in the scroll area, so a subclass is needed to offer it.
    void setRightMargin(int pixels) { setViewportMargins(0, 0, pixels, 0); }
};

}  // namespace

// --- RibbonWidget --------------------------------------------------------------------------

RibbonWidget::RibbonWidget(ActionSet& actions, QWidget* parent)
    : QWidget(parent), actions_(actions) {
    setObjectName(QStringLiteral("dxRibbon"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto* top = new QHBoxLayout();
    top->setContentsMargins(2, 2, 2, 0);
    appButton_ = new QToolButton(this);
    appButton_->setObjectName(QStringLiteral("ApplicationButton"));
    appButton_->setText(QStringLiteral("≡"));
    appButton_->setPopupMode(QToolButton::InstantPopup);
    auto* appMenu = new QMenu(appButton_);
    appMenu->setObjectName(QStringLiteral("ApplicationMenu"));
    for (const RibbonItemDef& item : applicationMenuItems()) {
        if (item.beginGroup && !appMenu->isEmpty())
            appMenu->addSeparator();
        if (QAction* a = actions.get(item.name))
            appMenu->addAction(a);
    }
    appButton_->setMenu(appMenu);
    // It shows a sign, no word: its tool tip says what it is.
    followLanguage(appButton_, [this] { appButton_->setToolTip(shellText("SAppMenuHint")); });
    top->addWidget(appButton_);

    quickAccess_ = new QToolBar(this);
    quickAccess_->setObjectName(QStringLiteral("barQuickAccess"));
    followLanguage(quickAccess_,
                   [this] { quickAccess_->setWindowTitle(shellText("SQuickAccessCaption")); });
    for (const RibbonItemDef& item : quickAccessItems()) {
        if (QAction* a = actions.get(item.name))
            quickAccess_->addAction(a);
    }
    top->addWidget(quickAccess_);

    tabBar_ = new QTabBar(this);
    tabBar_->setObjectName(QStringLiteral("RibbonTabs"));
    tabBar_->setDrawBase(false);
    tabBar_->setExpanding(false);
    top->addWidget(tabBar_, 1);
    outer->addLayout(top);

    stack_ = new QStackedWidget(this);
    stack_->setObjectName(QStringLiteral("RibbonBars"));
    stack_->installEventFilter(this);
    outer->addWidget(stack_);

    for (const RibbonTabDef& tab : ribbonTabs()) {
        Page p;
        p.name = tab.name;
        // A tab wider than the window scrolls sideways rather than squeezing its bars.
        auto* scroll = new RibbonPageScroll(stack_);
        p.scroll = scroll;
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        p.page = new QWidget(scroll);
        p.page->setObjectName(tab.name);
        p.layout = new QHBoxLayout(p.page);
        p.layout->setContentsMargins(2, 2, 2, 2);
        p.layout->setSpacing(2);
        for (const QString& barName : tab.bars) {
            if (const RibbonBarDef* def = findRibbonBar(barName)) {
                RibbonBarWidget* b = makeBar(*def, p.page);
                p.layout->addWidget(b);
                p.bars.push_back(b);
            }
        }
        p.layout->addStretch();
        scroll->setWidget(p.page);
        // Scroll area, tab and page are each appended once per round, which is what keeps their
        // indexes equal.
        stack_->addWidget(scroll);
        tabBar_->addTab(tab.caption);
        pages_.push_back(p);
    }
    // Connected after the tabs exist. The first tab and the first stacked widget have each become
    // current on their own by then, so the two start in step.
    connect(tabBar_, &QTabBar::currentChanged, stack_, &QStackedWidget::setCurrentIndex);
    // A tab that shows for the first time is measured again as it shows.
    connect(tabBar_, &QTabBar::currentChanged, this, &RibbonWidget::fitBarsLater);
    // The stack is as high as the tallest page plus a scroll bar, so a bar that appears covers no
    // buttons and switching tabs does not change the height. Pages of 90 and 84 with a scroll bar
    // of 16 give 106.
    int barsHeight = 0;
    for (const Page& p : pages_)
        barsHeight = std::max(barsHeight, p.page->sizeHint().height());
    stack_->setFixedHeight(barsHeight + style()->pixelMetric(QStyle::PM_ScrollBarExtent));

    logo_ = new QLabel(stack_);
    logo_->setObjectName(QStringLiteral("RibbonLogo"));
    // The logo lies over the pages as a child of the stack, and mouse events pass through it.
    logo_->setAttribute(Qt::WA_TransparentForMouseEvents);
    logo_->setScaledContents(true);
    logo_->hide();
    updateTabs();
}

RibbonWidget::~RibbonWidget() = default;

// Both connections are made after the bar's constructor has emitted its first signal, so building
// a bar starts neither a tab update nor a fit.
RibbonBarWidget* RibbonWidget::makeBar(const RibbonBarDef& def, QWidget* parent) {
    auto* b = new RibbonBarWidget(def, actions_, parent);
    connect(b, &RibbonBarWidget::contentChanged, this, &RibbonWidget::updateTabs);
    connect(b, &RibbonBarWidget::contentChanged, this, &RibbonWidget::fitBarsLater);
    return b;
}

// The pointer stays valid because the page list grows only in the constructor. An unknown name
// gives null.
RibbonWidget::Page* RibbonWidget::page(const QString& tab) {
    for (Page& p : pages_) {
        if (p.name.compare(tab, Qt::CaseInsensitive) == 0)
            return &p;
    }
    return nullptr;
}

const RibbonWidget::Page* RibbonWidget::page(const QString& tab) const {
    return const_cast<RibbonWidget*>(this)->page(tab);
}

QStringList RibbonWidget::tabNames() const {
    QStringList out;
    for (const Page& p : pages_)
        out.append(p.name);
    return out;
}

int RibbonWidget::tabIndex(const QString& tab) const {
    for (size_t i = 0; i < pages_.size(); ++i) {
        if (pages_[i].name.compare(tab, Qt::CaseInsensitive) == 0)
            return int(i);
    }
    return -1;
}

// Stores the caller's wish; updateTabs combines it with whether the tab has a bar to show, so
// showing a tab without shown bars leaves it hidden.
void RibbonWidget::setTabShown(const QString& tab, bool shown) {
    if (Page* p = page(tab)) {
        p->shown = shown;
        updateTabs();
    }
}

bool RibbonWidget::isTabVisible(const QString& tab) const {
    const int i = tabIndex(tab);
    return i >= 0 && tabBar_->isTabVisible(i);
}

// Changing the tab bar's index is enough: its signal switches the stack and queues a fit.
void RibbonWidget::setCurrentTab(const QString& tab) {
    const int i = tabIndex(tab);
    if (i >= 0)
        tabBar_->setCurrentIndex(i);
}

void RibbonWidget::setTabCaption(const QString& tab, const QString& caption) {
    const int i = tabIndex(tab);
    if (i >= 0)
        tabBar_->setTabText(i, caption);
}

QString RibbonWidget::tabCaption(const QString& tab) const {
    const int i = tabIndex(tab);
    return i >= 0 ? tabBar_->tabText(i) : QString();
}

QString RibbonWidget::currentTab() const {
    const int i = tabBar_->currentIndex();
    // The tab bar reports -1 when no tab is current, hence the empty name.
    return i >= 0 ? pages_[size_t(i)].name : QString();
}

QStringList RibbonWidget::barsOf(const QString& tab) const {
    QStringList out;
    if (const Page* p = page(tab)) {
        for (const RibbonBarWidget* b : p->bars)
            out.append(b->name());
    }
    return out;
}

RibbonBarWidget* RibbonWidget::bar(const QString& tab, const QString& barName) const {
    if (const Page* p = page(tab)) {
        for (RibbonBarWidget* b : p->bars) {
            if (b->name().compare(barName, Qt::CaseInsensitive) == 0)
                return b;
        }
    }
    return nullptr;
}

bool RibbonWidget::isBarVisible(const QString& tab, const QString& barName) const {
    const RibbonBarWidget* b = bar(tab, barName);
    return b && b->isShown();
}

// The list replaces the one before: bars it does not name are released, and an empty list releases
// them all.
void RibbonWidget::setHiddenBars(const QStringList& barNames) {
    hiddenBars_ = barNames;
    for (Page& p : pages_) {
        for (RibbonBarWidget* b : p.bars)
            b->setHeldHidden(barNames.contains(b->name(), Qt::CaseInsensitive));
    }
    updateTabs();
}

void RibbonWidget::removeBar(const QString& barName) {
    for (Page& p : pages_) {
        for (auto it = p.bars.begin(); it != p.bars.end();) {
            if ((*it)->name().compare(barName, Qt::CaseInsensitive) == 0) {
                (*it)->deleteLater();
                (*it)->hide();
                // The bar object lives until the event loop deletes it, but it leaves the layout
                // and the list at once, so no later call here reaches it. erase() hands back the
                // next position, which keeps the loop valid.
                p.layout->removeWidget(*it);
                it = p.bars.erase(it);
            } else {
                ++it;
            }
        }
    }
    updateTabs();
}

void RibbonWidget::moveBar(const QString& barName, const QString& fromTab, const QString& toTab,
                           int index) {
    Page* from = page(fromTab);
    Page* to = page(toTab);
    // Checked before anything is taken out, so an unknown tab at either end leaves the bar where
    // it was.
    if (!from || !to)
        return;
    RibbonBarWidget* moving = nullptr;
    for (auto it = from->bars.begin(); it != from->bars.end(); ++it) {
        if ((*it)->name().compare(barName, Qt::CaseInsensitive) == 0) {
            moving = *it;
            from->bars.erase(it);
            from->layout->removeWidget(moving);
            break;
        }
    }
    if (!moving)
        return;
    // The index counts the bars left after the removal, which matters for a move within one tab:
    // with A, B, C, moving A to index 2 gives B, C, A. The layout holds the bars first and the
    // stretch last, so the same index serves both.
    index = std::clamp(index, 0, int(to->bars.size()));
    moving->setParent(to->page);
    to->bars.insert(to->bars.begin() + index, moving);
    to->layout->insertWidget(index, moving);
    // Changing the parent hides a widget; refresh gives the bar its proper visibility again, and
    // its signal queues a fit.
    moving->refresh();
    updateTabs();
}

void RibbonWidget::clearTab(const QString& tab) {
    if (Page* p = page(tab)) {
        for (RibbonBarWidget* b : p->bars) {
            b->hide();
            p->layout->removeWidget(b);
            b->deleteLater();
        }
        p->bars.clear();
        updateTabs();
    }
}

// Every bar of that name, on whatever tab, gets its own button for the one shared action.
void RibbonWidget::addRuntimeAction(const QString& barName, QAction* action, bool beginGroup) {
    for (Page& p : pages_) {
        for (RibbonBarWidget* b : p.bars) {
            if (b->name().compare(barName, Qt::CaseInsensitive) == 0)
                b->addAction(action, beginGroup);
        }
    }
}

void RibbonWidget::removeRuntimeAction(const QString& barName, QAction* action) {
    for (Page& p : pages_) {
        for (RibbonBarWidget* b : p.bars) {
            if (b->name().compare(barName, Qt::CaseInsensitive) == 0)
                b->removeRuntimeAction(action);
        }
    }
}

QWidget* RibbonWidget::itemWidget(const QString& name) const {
    for (const Page& p : pages_) {
        for (const RibbonBarWidget* b : p.bars) {
            if (QWidget* w = b->itemWidget(name))
                return w;
        }
    }
    return nullptr;
}

// The first bar that holds the widget answers, the same one from which itemWidget takes it.
bool RibbonWidget::itemWidgetVisible(const QString& name) const {
    for (const Page& p : pages_) {
        for (const RibbonBarWidget* b : p.bars) {
            if (b->itemWidget(name))
                return b->isItemWidgetVisible(name);
        }
    }
    return false;
}

void RibbonWidget::setItemWidgetVisible(const QString& name, bool visible) {
    for (Page& p : pages_) {
        for (RibbonBarWidget* b : p.bars)
            b->setItemWidgetVisible(name, visible);
    }
}

void RibbonWidget::setTabHeadersVisible(bool visible) {
    // The flag is kept because isVisible() would also be false whenever the window itself is not
    // showing.
    tabHeaders_ = visible;
    tabBar_->setVisible(visible);
}

bool RibbonWidget::tabHeadersVisible() const {
    return tabHeaders_;
}

void RibbonWidget::setTabGroupsVisible(bool visible) {
    tabGroups_ = visible;
    stack_->setVisible(visible);
}

bool RibbonWidget::tabGroupsVisible() const {
    return tabGroups_;
}

void RibbonWidget::setApplicationButtonVisible(bool visible) {
    appButton_->setVisible(visible);
}

bool RibbonWidget::applicationButtonVisible() const {
    // isHidden() tells whether the button itself was hidden, so the answer is right even before
    // the window shows.
    return !appButton_->isHidden();
}

void RibbonWidget::setQuickAccessVisible(bool visible) {
    quickAccess_->setVisible(visible);
}

bool RibbonWidget::quickAccessVisible() const {
    return !quickAccess_->isHidden();
}

void RibbonWidget::setLogo(const QImage& logo, const RibbonLogoPlacement& placement) {
    logoImage_ = logo;
    logoPlacement_ = placement;
    // A null image removes the logo, and placeLogo then gives its room back to the bars.
    if (logo.isNull()) {
        logo_->hide();
        placeLogo();
        return;
    }
    logo_->setPixmap(QPixmap::fromImage(logo));
    logo_->show();
    placeLogo();
}

QRect RibbonWidget::logoRect() const {
    RibbonLogoPlacement placement = logoPlacement_;
    // The logo takes at most a third of the stack. At a width of 480 a 200 pixel logo shrinks to
    // 160; with a right margin of 10 its left edge is then at 310.
    placement.width = std::min(placement.width, stack_->width() / 3);
    return ribbonLogoRect(stack_->size(), placement);
}

bool RibbonWidget::eventFilter(QObject* watched, QEvent* event) {
    if (watched == stack_ && event->type() == QEvent::Resize) {
        // The logo goes first because it settles how much width the bars have. Should it queue a
        // fit itself, the second request is dropped as already pending.
        placeLogo();
        fitBarsLater();
    }
    return QWidget::eventFilter(watched, event);
}

void RibbonWidget::placeLogo() {
    int reserve = 0;
    if (!logoImage_.isNull()) {
        const QRect r = logoRect();
        logo_->setGeometry(r);
        logo_->raise();
        // Everything from the logo's left edge to the stack's right edge is reserved: 480 - 310 =
        // 170 in the example at logoRect. The clamp covers a logo that would start outside the
        // stack.
        reserve = std::clamp(stack_->width() - r.left(), 0, stack_->width());
    }
    // The logo has already been placed above, so a new position is never lost here; only the
    // margins and the refit are skipped when the reserve stays the same.
    if (reserve == logoReserve_)
        return;
    logoReserve_ = reserve;
    // The bars' area ends where the logo begins.
    for (Page& p : pages_)
        static_cast<RibbonPageScroll*>(p.scroll)->setRightMargin(reserve);
    fitBarsLater();
}

// Many requests in one turn of the event loop, such as a language switch changing every caption,
// end in a single fit that runs after all of them.
void RibbonWidget::fitBarsLater() {
    if (fitPending_)
        return;
    fitPending_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before the fit, so that a change arriving while it runs can queue another.
            // Folding itself does not emit contentChanged and so does not start the fit over.
            fitPending_ = false;
            fitBars();
        },
        Qt::QueuedConnection);
}

namespace {
// Size hints of the widgets below `w` computed afresh: captions that changed a moment ago (a
// language switch, the selection) reach the tab's width only after a chain of layout passes
// otherwise.
void refreshSizeHints(QWidget* w) {
    // Children come first, so that each layout is recalculated from fresh hints below it. Menus
    // are windows and take no room in the bar, so they are left out.
    for (QObject* child : w->children()) {
        if (auto* c = qobject_cast<QWidget*>(child); c && !c->isWindow())
            refreshSizeHints(c);
    }
    if (w->layout())
        w->layout()->invalidate();
    w->updateGeometry();
}
}  // namespace

// Starts each page from fully unfolded bars, so bars open again when the window widens. Hidden
// tabs are fitted as well.
void RibbonWidget::fitBars() {
    const int available = stack_->width() - logoReserve_;
    for (Page& p : pages_) {
        for (RibbonBarWidget* b : p.bars)
            b->setCollapsed(false);
        // A tab not shown yet is measured as it will show: its buttons take the style's fonts
        // and margins only when polished (which nothing else does before it shows).
        p.page->ensurePolished();
        // Layout requests still waiting (captions or buttons that changed a moment ago) are
        // carried out first: measured before them, a group can read wider than it is and fold
        // for good, nothing refitting it once its layout caught up.
        for (int pass = 0; pass < 5; ++pass)
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        refreshSizeHints(p.page);
        // Folds the bar that gains the most width, until the tab fits (ties: the rightmost).
        while (p.page->sizeHint().width() > available) {
            // Each round folds a single bar or stops, so the loop ends. If a page of 760 must fit
            // 700 and its bars would gain 240, 140 and 190, the first folds and the page needs
            // 520. When no bar gains anything, the page stays too wide and its scroll bar takes
            // over.
            RibbonBarWidget* best = nullptr;
            int bestGain = 0;
            for (RibbonBarWidget* b : p.bars) {
                if (b->isCollapsed() || !b->collapsible() || !b->isShown())
                    continue;
                const int before = b->sizeHint().width();
                // The gain is found by folding the bar for a moment and measuring it, since the
                // folded width depends on its caption, icon and style.
                b->setCollapsed(true);
                const int gain = before - b->sizeHint().width();
                b->setCollapsed(false);
                if (gain > 0 && gain >= bestGain) {
                    best = b;
                    bestGain = gain;
                }
            }
            if (!best)
                break;
            best->setCollapsed(true);
        }
    }
}

// A tab shows when the caller wants it and at least one of its bars is shown, so hiding a tab's
// last bar hides the tab, and it returns with the bar.
void RibbonWidget::updateTabs() {
    for (size_t i = 0; i < pages_.size(); ++i) {
        bool anyBar = false;
        for (const RibbonBarWidget* b : pages_[i].bars)
            anyBar = anyBar || b->isShown();
        // Only a change is written: the tab bar forgets that its layout is out of date when a
        // tab is told the visibility it already has, and a tab shown again before it laid its
        // tabs out would keep no room (unreachable until the captions change).
        const bool visible = pages_[i].shown && anyBar;
        if (tabBar_->isTabVisible(int(i)) != visible)
            tabBar_->setTabVisible(int(i), visible);
    }
}

}  // namespace vx
