#include "main/shell/action_set.h"

#include "main/services/not_available.h"
#include "main/shell/action_catalogue.h"
#include "main/shell/icon_theme.h"

#include <QAction>
#include <QActionGroup>
#include <QKeySequence>
#include <QShortcut>
#include <QSignalBlocker>
#include <QWidget>

namespace vx {

ActionSet::ActionSet(QWidget* window) : QObject(window), window_(window) {
    QHash<QString, QActionGroup*> radioGroups;
    for (const ActionDef& d : actionCatalogue()) {
        auto* a = new QAction(d.caption, window);
        a->setObjectName(d.name);
        a->setData(d.tag);
        a->setCheckable(d.checkable);
        a->setChecked(d.checked);
        a->setVisible(d.visible);
        a->setEnabled(d.enabled);
        // The caption the window shows when no rule overrides it (languages replace it).
        a->setProperty("designedCaption", d.caption);
        if (!d.hint.isEmpty())
            a->setToolTip(d.hint);
        if (!d.icon.isEmpty())
            a->setIcon(themeIcon(d.icon));
        // The shortcuts work while the action is hidden (keyboard-only actions sit on no
        // bar or on a hidden item), so they are window shortcuts of their own rather than
        // the action's, which Qt turns off with the action's visibility.
        for (const QString& text : d.shortcuts) {
            auto* shortcut = new QShortcut(QKeySequence(text), window);
            shortcut->setObjectName(d.name + QStringLiteral("_Key"));
            shortcut->setContext(Qt::WindowShortcut);
            // A hidden action counts as disabled in Qt, yet trigger() still runs it unless
            // it was disabled on purpose.
            connect(shortcut, &QShortcut::activated, a, &QAction::trigger);
        }
        if (!d.radioGroup.isEmpty()) {
            QActionGroup*& group = radioGroups[d.radioGroup];
            if (!group) {
                group = new QActionGroup(this);
                group->setExclusive(true);
            }
            group->addAction(a);
        }
        window->addAction(a);
        const QString key = d.name.toLower();
        actions_.insert(key, a);
        order_.append(d.name);
        connect(a, &QAction::triggered, this, [this, key, a] { trigger(key, a); });
    }
}

QAction* ActionSet::get(const QString& name) const {
    return actions_.value(name.toLower(), nullptr);
}

void ActionSet::setHandler(const QString& name, std::function<void()> handler) {
    const QString key = name.toLower();
    if (handler)
        handlers_.insert(key, std::move(handler));
    else
        handlers_.remove(key);
}

bool ActionSet::hasHandler(const QString& name) const {
    return handlers_.contains(name.toLower());
}

void ActionSet::setVisible(const QString& name, bool visible) {
    if (QAction* a = get(name))
        a->setVisible(visible);
}

void ActionSet::trigger(const QString& key, QAction* action) {
    const auto it = handlers_.constFind(key);
    if (it != handlers_.constEnd()) {
        (*it)();
        return;
    }
    if (action->isCheckable() && action->actionGroup() == nullptr) {
        const QSignalBlocker block(action);
        action->setChecked(!action->isChecked());
    }
    showFeatureNotAvailable(window_);
}

}  // namespace vx
