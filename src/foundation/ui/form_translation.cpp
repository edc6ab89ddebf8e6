#include "foundation/ui/form_translation.h"

#include "foundation/delphi/comma_text.h"
#include "foundation/lang/lang_mgr.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QTabWidget>
#include <QTreeWidget>

namespace vx {
namespace {

// The tab widget whose page `w` is; null for other widgets.
QTabWidget* tabsOfPage(QWidget* w) {
    QWidget* stack = w->parentWidget();
    auto* tabs = stack ? qobject_cast<QTabWidget*>(stack->parentWidget()) : nullptr;
    return tabs && tabs->indexOf(w) >= 0 ? tabs : nullptr;
}

}  // namespace

QString translationClassName(const QWidget* form) {
    QString name = QString::fromLatin1(form->metaObject()->className());
    const qsizetype colons = name.lastIndexOf(QStringLiteral("::"));
    if (colons >= 0)
        name = name.mid(colons + 2);
    return u'T' + name;
}

void translateForm(QWidget* form, const QString& className, const LangMgr& manager) {
    const auto lookup = [&](const QString& key) { return manager.translate(key); };
    if (const QString t = lookup(className + QStringLiteral(".Caption")); !t.isEmpty())
        form->setWindowTitle(t);
    for (QWidget* w : form->findChildren<QWidget*>()) {
        const QString name = w->objectName();
        if (name.isEmpty())
            continue;
        const QString base = className + u'.' + name + u'.';
        const QString caption = lookup(base + QStringLiteral("Caption"));
        if (!caption.isEmpty()) {
            if (auto* label = qobject_cast<QLabel*>(w))
                label->setText(caption);
            else if (auto* button = qobject_cast<QAbstractButton*>(w))
                button->setText(caption);
            else if (auto* group = qobject_cast<QGroupBox*>(w))
                group->setTitle(caption);
            else if (QTabWidget* tabs = tabsOfPage(w))
                tabs->setTabText(tabs->indexOf(w), caption);
        }
        if (const QString hint = lookup(base + QStringLiteral("Hint")); !hint.isEmpty())
            w->setToolTip(hint);
        if (auto* combo = qobject_cast<QComboBox*>(w)) {
            const QString items = lookup(base + QStringLiteral("Items"));
            if (!items.isEmpty()) {
                const QStringList list = splitCommaText(items);
                for (int i = 0; i < combo->count() && i < list.size(); ++i)
                    combo->setItemText(i, list[i]);
            }
        }
        if (auto* tree = qobject_cast<QTreeWidget*>(w)) {
            const QString columns = lookup(base + QStringLiteral("Columns"));
            if (!columns.isEmpty()) {
                const QStringList list = splitCommaText(columns);
                QTreeWidgetItem* header = tree->headerItem();
                for (int i = 0; i < header->columnCount() && i < list.size(); ++i)
                    header->setText(i, list[i]);
            }
        }
    }
    // Menu items and actions the form owns.
    for (QAction* action : form->findChildren<QAction*>()) {
        const QString name = action->objectName();
        if (name.isEmpty())
            continue;
        const QString base = className + u'.' + name + u'.';
        if (const QString caption = lookup(base + QStringLiteral("Caption")); !caption.isEmpty())
            action->setText(caption);
        if (const QString hint = lookup(base + QStringLiteral("Hint")); !hint.isEmpty())
            action->setToolTip(hint);
    }
}

std::vector<TextEntry> formTextEntries(QWidget* form, const QString& className) {
    std::vector<TextEntry> out;
    const auto add = [&](const QString& key, const QString& text) {
        if (needsTranslation(text))
            out.push_back({key, text});
    };
    add(className + QStringLiteral(".Caption"), form->windowTitle());
    for (QWidget* w : form->findChildren<QWidget*>()) {
        const QString name = w->objectName();
        if (name.isEmpty() || name.startsWith(QStringLiteral("qt_")))
            continue;
        const QString key = className + u'.' + name + QStringLiteral(".Caption");
        if (auto* label = qobject_cast<QLabel*>(w))
            add(key, label->text());
        else if (auto* button = qobject_cast<QAbstractButton*>(w))
            add(key, button->text());
        else if (auto* group = qobject_cast<QGroupBox*>(w))
            add(key, group->title());
        else if (QTabWidget* tabs = tabsOfPage(w))
            add(key, tabs->tabText(tabs->indexOf(w)));
        // A fixed list of choices (every item a text to translate, none a name from data).
        if (auto* combo = qobject_cast<QComboBox*>(w); combo && combo->count() > 0) {
            QStringList items;
            bool fixed = true;
            for (int i = 0; i < combo->count(); ++i) {
                items << combo->itemText(i);
                fixed = fixed && needsTranslation(items.back());
            }
            if (fixed)
                add(className + u'.' + name + QStringLiteral(".Items"), joinCommaText(items));
        }
        if (auto* tree = qobject_cast<QTreeWidget*>(w)) {
            QStringList columns;
            const QTreeWidgetItem* header = tree->headerItem();
            for (int i = 0; i < header->columnCount(); ++i)
                columns << header->text(i);
            add(className + u'.' + name + QStringLiteral(".Columns"), joinCommaText(columns));
        }
    }
    for (QAction* action : form->findChildren<QAction*>()) {
        if (!action->objectName().isEmpty())
            add(className + u'.' + action->objectName() + QStringLiteral(".Caption"),
                action->text());
    }
    return out;
}

}  // namespace vx
