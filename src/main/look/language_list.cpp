/*
 * Turns language identifiers into the items of the language box and writes a language's texts into
 * a main window that is already built. The definition tables for actions, ribbon tabs, bars and
 * navigation groups give each item's name and designed caption. The name makes the lookup key and
 * also finds the object to change, while the designed caption stands in for a missing text.
 * Because the fallback comes from the tables or from a stored property, not from the text on
 * screen, languages can be switched in any order.
 */
#include "main/look/language_list.h"

#include "foundation/lang/lang_mgr.h"
#include "foundation/ui/form_translation.h"
#include "main/rights/ui_rules.h"
#include "main/shell/action_catalogue.h"
#include "main/shell/action_set.h"
#include "main/shell/main_window.h"
#include "main/shell/nav_bar_widget.h"
#include "main/shell/nav_group_model.h"
#include "main/shell/ribbon_layout.h"
#include "main/shell/ribbon_widget.h"
#include "main/wallops/window_menu.h"

#include <QAction>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>

namespace vx {
namespace {

// Qt builds a locale from a language and a territory, so each numeric identifier is paired with
// both.
struct LcidLocale {
    int lcid;
    QLocale::Language language;
    QLocale::Territory territory;
};

// Rows that share a language differ by territory: 2052, 1028 and 3076 are all Chinese but give
// different native names.
constexpr LcidLocale kLocales[] = {
    {2052, QLocale::Chinese, QLocale::China},
    {1028, QLocale::Chinese, QLocale::Taiwan},
    {3076, QLocale::Chinese, QLocale::HongKong},
    {1033, QLocale::English, QLocale::UnitedStates},
    {2057, QLocale::English, QLocale::UnitedKingdom},
    {1031, QLocale::German, QLocale::Germany},
    {1036, QLocale::French, QLocale::France},
    {3082, QLocale::Spanish, QLocale::Spain},
    {1040, QLocale::Italian, QLocale::Italy},
    {1046, QLocale::Portuguese, QLocale::Brazil},
    {2070, QLocale::Portuguese, QLocale::Portugal},
    {1049, QLocale::Russian, QLocale::Russia},
    {1041, QLocale::Japanese, QLocale::Japan},
    {1042, QLocale::Korean, QLocale::SouthKorea},
    {1025, QLocale::Arabic, QLocale::SaudiArabia},
    {1054, QLocale::Thai, QLocale::Thailand},
    {1066, QLocale::Vietnamese, QLocale::Vietnam},
    {1055, QLocale::Turkish, QLocale::Turkey},
    {1045, QLocale::Polish, QLocale::Poland},
    {1043, QLocale::Dutch, QLocale::Netherlands},
};

// The key is built from three parts: "actScrProp" with "Caption" asks for
// "TFrmMain.actScrProp.Caption". An empty answer counts as no translation.
QString translated(const LangMgr& manager, const QString& name, const QString& property,
                   const QString& designed) {
    const QString t = manager.translate(QStringLiteral("TFrmMain.") + name + u'.' + property);
    return t.isEmpty() ? designed : t;
}

}  // namespace

// Only an exact identifier matches. 3081 has no row, so it gives an empty string although other
// English identifiers are listed.
QString nativeLanguageName(int lcid) {
    for (const LcidLocale& l : kLocales) {
        if (l.lcid == lcid) {
            const QLocale locale(l.language, l.territory);
            // The territory follows in parentheses without a blank, as in "Deutsch(Deutschland)"
            // for 1031.
            return locale.nativeLanguageName() + u'(' + locale.nativeTerritoryName() + u')';
        }
    }
    return {};
}

QString languageItemText(const LanguageInfo& language) {
    QString native = nativeLanguageName(language.id);
    // Both writings of the territory, as the locale data may give either.
    native.replace(QStringLiteral("台湾"), QStringLiteral("中国台湾"));
    // The first replacement writes the simplified form, which this search for the traditional form
    // does not match, so the prefix is not added twice.
    native.replace(QStringLiteral("台灣"), QStringLiteral("中国台湾"));
    // For an identifier without a native name the item ends right after " - ".
    return language.name + QStringLiteral(" - ") + native;
}

// Nothing is sorted or left out, so an item's position is the language's position in
// manager.languages().
QStringList languageItems(const LangMgr& manager) {
    QStringList out;
    for (const LanguageInfo& l : manager.languages())
        out << languageItemText(l);
    return out;
}

int fixedLanguageIndex(const LangMgr& manager, bool english) {
    const int index = manager.indexOfLanguage(english ? 1033 : 2052);
    // 0 is also the index of the first language, so the caller cannot tell a fallback from a match
    // there.
    return index < 0 ? 0 : index;
}

QString mainWindowCaption(const QString& name, const QString& designed) {
    return translated(getLangManager(), name, QStringLiteral("Caption"), designed);
}

// The ribbon must exist before this runs, as it is used without a check; the navigation bar may
// still be absent.
void translateMainWindow(MainWindow& window, const LangMgr& manager) {
    // The input property captions the screen property button shows with the selection: its
    // bar is made as wide as the widest at once.
    if (QAction* property = window.action(QStringLiteral("actScrProp")))
        property->setProperty(kCaptionVariants, inputPropertyCaptions());
    for (const ActionDef& d : actionCatalogue()) {
        QAction* a = window.action(d.name);
        if (!a)
            continue;
        // The fallback is the catalogue's caption, not the action's present text, which may be in
        // the previous language.
        const QString caption = translated(manager, d.name, QStringLiteral("Caption"), d.caption);
        a->setText(caption);
        // The tool tip falls back in steps: the translated hint, then the designed hint, then, for
        // an action designed without a hint, the caption just translated.
        a->setToolTip(translated(manager, d.name, QStringLiteral("Hint"),
                                 d.hint.isEmpty() ? caption : d.hint));
        // This property receives the caption just set, translation included; the untranslated one
        // stays in the catalogue.
        a->setProperty("designedCaption", caption);
    }
    RibbonWidget* ribbon = window.ribbon();
    for (const RibbonTabDef& tab : ribbonTabs()) {
        ribbon->setTabCaption(
            tab.name, translated(manager, tab.name, QStringLiteral("Caption"), tab.caption));
        for (const QString& barName : ribbon->barsOf(tab.name)) {
            if (const RibbonBarDef* def = findRibbonBar(barName)) {
                if (RibbonBarWidget* b = ribbon->bar(tab.name, barName))
                    b->setCaption(
                        translated(manager, def->name, QStringLiteral("Caption"), def->caption));
            }
        }
    }
    // The ribbon's boxes and track bars and the status bar's zoom slider name themselves in
    // their tool tips; a label of the ribbon shows its caption.
    std::vector<RibbonBarDef> bars = ribbonBars();
    // The list is a local copy, so adding the status bar's scale bar leaves the ribbon's own
    // definitions unchanged.
    bars.push_back(scaleBar());
    for (const RibbonBarDef& bar : bars) {
        for (const RibbonItemDef& item : bar.items) {
            // Actions got their texts in the first loop, and an item without a caption has no
            // designed text to fall back on.
            if (item.kind == RibbonItemKind::Action || item.caption.isEmpty())
                continue;
            const QString caption =
                translated(manager, item.name, QStringLiteral("Caption"), item.caption);
            for (QWidget* host : {static_cast<QWidget*>(ribbon),
                                  static_cast<QWidget*>(window.statusBar())}) {
                // The search goes through all levels below the host, and every widget whose object
                // name equals the item's name gets the caption.
                for (QWidget* w : host->findChildren<QWidget*>(item.name)) {
                    if (auto* label = qobject_cast<QLabel*>(w))
                        label->setText(caption);
                    else
                        w->setToolTip(caption);
                }
            }
        }
    }
    if (auto* zoom = window.statusBar()->findChild<QToolBar*>(scaleBar().name))
        zoom->setWindowTitle(
            translated(manager, scaleBar().name, QStringLiteral("Caption"), scaleBar().caption));
    // The pop-up menus' own items and sub-menus (the window menu's "上移", "窗口分组" ...).
    for (QMenu* menu : window.findChildren<QMenu*>()) {
        // Only a menu that carries its designed caption as a property and has an object name,
        // which forms its key, is retitled.
        const QVariant title = menu->property(kMenuDesignedCaption);
        if (title.isValid() && !menu->objectName().isEmpty())
            menu->setTitle(translated(manager, menu->objectName(), QStringLiteral("Caption"),
                                      title.toString()));
        // A menu can also list actions owned by other objects. The parent test limits the change
        // to the menu's own items.
        for (QAction* a : menu->actions()) {
            const QVariant designed = a->property(kMenuDesignedCaption);
            if (a->parent() == menu && designed.isValid() && !a->objectName().isEmpty())
                a->setText(translated(manager, a->objectName(), QStringLiteral("Caption"),
                                      designed.toString()));
        }
    }
    // The navigation groups' headers; one the operator named keeps its name.
    for (const NavGroupDef& def : navGroupTable()) {
        const QString caption = translated(manager, def.name, QStringLiteral("Caption"), def.caption);
        NavGroup* g = window.navGroups().find(def.name);
        // Skipping here leaves both the model's caption and the header button as the operator
        // named them.
        if (g && g->ownCaption)
            continue;
        // The model and the header button are updated separately, since either can be missing;
        // both must show the same caption.
        if (g)
            g->caption = caption;
        if (QToolButton* header = window.navBar() ? window.navBar()->header(def.name) : nullptr)
            header->setText(caption);
    }
    translateNavigationContents(window, manager);
}

// Groups without content are passed over, so a panel added after this call stays untranslated
// until the next one.
void translateNavigationContents(MainWindow& window, const LangMgr& manager) {
    // The groups' lists and buttons, by their texts' own keys.
    for (const NavGroupDef& def : navGroupTable()) {
        if (QWidget* content = window.navBar() ? window.navBar()->content(def.name) : nullptr)
            translateForm(content, QStringLiteral("TFrmMain"), manager);
    }
}

}  // namespace vx
