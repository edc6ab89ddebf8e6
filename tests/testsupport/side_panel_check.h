#pragma once
// The buttons of a built side panel that the side-panel registry does not list for it, or
// whose rights item has neither a rule nor an open listing: a button added to a panel
// without both is found by the panel's own test.

#include "foundation/users/side_panel_buttons.h"
#include "foundation/users/user_rights_rules.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLineEdit>
#include <QStringList>
#include <QWidget>

namespace vx::test {

// Buttons that other widgets make for themselves (a table's corner, a field's clear button)
// are theirs, not the panel's.
inline bool partOfAnotherWidget(const QWidget* b, const QWidget& panel) {
    for (const QWidget* p = b->parentWidget(); p && p != &panel; p = p->parentWidget()) {
        if (qobject_cast<const QAbstractScrollArea*>(p) || qobject_cast<const QLineEdit*>(p) ||
            qobject_cast<const QComboBox*>(p) || qobject_cast<const QAbstractSpinBox*>(p))
            return true;
    }
    return false;
}

// One line per button found, empty when every button is listed with a rule.
inline QString unlistedSidePanelButtons(const QWidget& panel, SidePanel which) {
    QStringList out;
    for (const QAbstractButton* b : panel.findChildren<QAbstractButton*>()) {
        if (partOfAnotherWidget(b, panel))
            continue;
        const QString name = b->objectName();
        const SidePanelButton* listed = sidePanelButtonOf(which, name);
        if (!listed) {
            out << (name.isEmpty() ? QStringLiteral("(no name) ") + b->text() : name);
            continue;
        }
        const QString item = QString::fromLatin1(listed->name);
        if (!mayUse(item, UserRightsFacts{}).has_value() && !openToEveryUser(item))
            out << name + QStringLiteral(" (no rule)");
    }
    return out.join(u'\n');
}

}  // namespace vx::test
