#pragma once
// The main window's ribbon: a row with the application button, the quick-access bar and the
// tab headers, over the bars of the current tab. Tabs, bars and items come from the ribbon
// layout table; every button is a tool button of an action of the ActionSet, so a bar shown
// on two tabs reflects the same state on both. A bar whose items are all hidden disappears,
// and a tab without a visible bar disappears with it.

#include "main/shell/ribbon_layout.h"
#include "main/shell/ribbon_logo.h"

#include <QHash>
#include <QImage>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <vector>

class QAction;
class QLabel;
class QScrollArea;
class QStackedWidget;
class QTabBar;
class QToolBar;
class QToolButton;
class QHBoxLayout;
class QVBoxLayout;

namespace vx {

// The action property listing the other captions an action's button may show (a QStringList).
inline constexpr const char* kCaptionVariants = "captionVariants";


class ActionSet;
class RibbonBarWidget;

class RibbonWidget : public QWidget {
    Q_OBJECT
public:
    RibbonWidget(ActionSet& actions, QWidget* parent = nullptr);
    ~RibbonWidget() override;

    // Tabs by name, in order.
    QStringList tabNames() const;
    int tabIndex(const QString& tab) const;
    void setTabShown(const QString& tab, bool shown);
    // Shown by the edition and holding a visible bar.
    bool isTabVisible(const QString& tab) const;
    void setCurrentTab(const QString& tab);
    void setTabCaption(const QString& tab, const QString& caption);
    QString tabCaption(const QString& tab) const;
    QString currentTab() const;

    // The bars of a tab, in order (hidden ones included, removed ones not).
    QStringList barsOf(const QString& tab) const;
    RibbonBarWidget* bar(const QString& tab, const QString& barName) const;
    // Whether the bar shows on that tab (present and not emptied by hidden items).
    bool isBarVisible(const QString& tab, const QString& barName) const;
    // Removes the bar from every tab.
    void removeBar(const QString& barName);
    // Bars kept hidden on every tab whatever their items show (the local view hides the
    // wall's bars); an empty list shows them again.
    void setHiddenBars(const QStringList& barNames);
    QStringList hiddenBars() const { return hiddenBars_; }
    // Moves the bar (taking it from the tab that holds it) to a position of a tab.
    void moveBar(const QString& barName, const QString& fromTab, const QString& toTab, int index);
    // Removes every bar of the tab.
    void clearTab(const QString& tab);

    // Adds a button for an action at run time (controller, plan and tool buttons); on every
    // tab that holds the bar.
    void addRuntimeAction(const QString& barName, QAction* action, bool beginGroup = false);
    void removeRuntimeAction(const QString& barName, QAction* action);

    // The widget item of that name (a combo box, the check list, ...), first instance.
    QWidget* itemWidget(const QString& name) const;
    // Shows or hides a widget item; a bar whose items are all hidden disappears.
    bool itemWidgetVisible(const QString& name) const;
    void setItemWidgetVisible(const QString& name, bool visible);

    // Tab headers, the bars below them ("tab groups"), the application button and the
    // quick-access bar.
    void setTabHeadersVisible(bool visible);
    bool tabHeadersVisible() const;
    void setTabGroupsVisible(bool visible);
    bool tabGroupsVisible() const;
    void setApplicationButtonVisible(bool visible);
    bool applicationButtonVisible() const;
    void setQuickAccessVisible(bool visible);
    bool quickAccessVisible() const;

    // A tab wider than the bar area folds bars into one button each (the bar that gains the
    // most first) until it fits; bars unfold when there is room again. Done after every
    // resize and change of a bar's items.
    void fitBars();

    // The edition's logo drawn on the bar area (a null image removes it). The bars keep clear
    // of it: they end where the logo begins (folding, or scrolling sideways, as on a narrower
    // window), so none lies under it; a logo placed wider than a third of the bar area is
    // drawn a third wide.
    void setLogo(const QImage& logo, const RibbonLogoPlacement& placement);
    QRect logoRect() const;
    // The width at the right of the bar area that the bars leave to the logo (0 without one).
    int logoReserve() const { return logoReserve_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Page {
        QString name;
        QScrollArea* scroll = nullptr;
        QWidget* page = nullptr;
        QHBoxLayout* layout = nullptr;
        std::vector<RibbonBarWidget*> bars;
        bool shown = true;
    };

    Page* page(const QString& tab);
    const Page* page(const QString& tab) const;
    RibbonBarWidget* makeBar(const RibbonBarDef& def, QWidget* parent);
    void updateTabs();
    void placeLogo();
    void fitBarsLater();

    ActionSet& actions_;
    QToolButton* appButton_ = nullptr;
    QToolBar* quickAccess_ = nullptr;
    QTabBar* tabBar_ = nullptr;
    QStackedWidget* stack_ = nullptr;
    QLabel* logo_ = nullptr;
    QImage logoImage_;
    RibbonLogoPlacement logoPlacement_;
    std::vector<Page> pages_;
    bool tabHeaders_ = true;
    bool tabGroups_ = true;
    bool fitPending_ = false;
    int logoReserve_ = 0;
    QStringList hiddenBars_;
};

// One bar ("group") of the ribbon: its buttons over its caption.
class RibbonBarWidget : public QWidget {
    Q_OBJECT
public:
    RibbonBarWidget(const RibbonBarDef& def, ActionSet& actions, QWidget* parent = nullptr);

    QString name() const { return objectName(); }
    QString caption() const;
    void setCaption(const QString& caption);
    // At least one item shows.
    bool hasVisibleItems() const;
    // Kept hidden whatever its items show.
    void setHeldHidden(bool held);
    bool isHeldHidden() const { return heldHidden_; }
    // Shown: not held hidden and at least one item shows.
    bool isShown() const { return !heldHidden_ && hasVisibleItems(); }
    QList<QAction*> itemActions() const { return actions_; }
    QWidget* itemWidget(const QString& name) const;
    // A large button at run time; `beginGroup` puts a separator before it.
    void addAction(QAction* action, bool beginGroup = false);
    void removeRuntimeAction(QAction* action);
    bool isItemWidgetVisible(const QString& name) const;
    void setItemWidgetVisible(const QString& name, bool visible);
    // The button of an item's action; null when none.
    QToolButton* button(QAction* action) const { return buttons_.value(action); }
    // Folded into one button whose menu holds the visible actions (only bars without boxes
    // and track bars fold).
    bool collapsible() const;
    bool isCollapsed() const { return collapsed_; }
    void setCollapsed(bool collapsed);
    QToolButton* collapsedButton() const { return collapsedButton_; }
    // What the folded bar's menu offers: its visible actions.
    QList<QAction*> collapsedActions() const;
    void refresh();

Q_SIGNALS:
    void contentChanged();

private:
    QToolButton* makeButton(QAction* action, bool small);
    void insertItem(QWidget* w);
    void addSeparator();

    QLabel* captionLabel_ = nullptr;
    QWidget* itemsHost_ = nullptr;
    QToolButton* collapsedButton_ = nullptr;
    bool collapsed_ = false;
    QHBoxLayout* items_ = nullptr;
    QVBoxLayout* column_ = nullptr;  // the column small buttons go into
    QList<QAction*> actions_;
    QList<QWidget*> widgets_;
    QSet<const QWidget*> hiddenWidgets_;
    QHash<QAction*, QToolButton*> buttons_;
    QHash<QAction*, QToolButton*> runtimeButtons_;
    QHash<QAction*, QWidget*> runtimeLines_;
    bool built_ = false;
    bool heldHidden_ = false;
};

}  // namespace vx
