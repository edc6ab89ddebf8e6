#include "foundation/ui/form_translation.h"

#include "foundation/delphi/comma_text.h"
#include "foundation/lang/lang_mgr.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTableWidget>
#include <QTabWidget>
#include <QTreeWidget>

namespace vx {
namespace {

constexpr const char* kOwnText = "vxOwnText";
constexpr const char* kOwnTitle = "vxOwnTitle";

// The tab widget whose page `w` is; null for other widgets.
QTabWidget* tabsOfPage(QWidget* w) {
    QWidget* stack = w->parentWidget();
    auto* tabs = stack ? qobject_cast<QTabWidget*>(stack->parentWidget()) : nullptr;
    return tabs && tabs->indexOf(w) >= 0 ? tabs : nullptr;
}

// The text to show for a built-in text now shown as `shown`: the language's text by the
// control's name key (`byName`), else by the built-in text's own key, else `shown`.
QString inLanguage(const QString& original, const QString& shown, const QString& byName,
                   const LangMgr& manager) {
    QString out = byName;
    if (out.isEmpty() && needsTranslation(original)) {
        if (const QString key = textKey(original); !key.isEmpty())
            out = manager.translate(key);
    }
    if (out.isEmpty())
        out = shown;
    else if (!original.contains(u'\r'))
        out.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return out;
}

// One translated text of an object (`slot` tells which: its caption, hint, an item...): the
// text in the language, looked up by its name key, else by the built-in text itself, else
// left as shown. The built-in text is remembered on the object so that a later switch looks
// it up again; a text the form's code has set since is the new built-in one.
QString followLanguage(QObject* o, const QString& slot, const QString& shown, const QString& byName,
                       const LangMgr& manager) {
    const QByteArray originalName = ("vxBuiltIn:" + slot).toUtf8();
    const QByteArray shownName = ("vxShown:" + slot).toUtf8();
    const QVariant remembered = o->property(originalName.constData());
    const QString original = remembered.isValid() && o->property(shownName.constData()).toString() == shown
                                 ? remembered.toString()
                                 : shown;
    const QString out = inLanguage(original, shown, byName, manager);
    o->setProperty(originalName.constData(), original);
    o->setProperty(shownName.constData(), out);
    return out;
}

// The items of a combo box the same way, their built-in and shown texts remembered as two
// lists on the box (not a property per item: a box may hold thousands of items, and an
// object finds its dynamic properties one by one).
void followItems(QComboBox& combo, const QStringList& byName, const LangMgr& manager) {
    static const char* const kBuiltIn = "vxBuiltIn:items";
    static const char* const kShown = "vxShown:items";
    const QStringList rememberedBuiltIn = combo.property(kBuiltIn).toStringList();
    const QStringList rememberedShown = combo.property(kShown).toStringList();
    const int count = combo.count();
    QStringList builtIn, shown;
    builtIn.reserve(count);
    shown.reserve(count);
    for (int i = 0; i < count; ++i) {
        const QString now = combo.itemText(i);
        const QString original =
            i < rememberedShown.size() && rememberedShown[i] == now ? rememberedBuiltIn.value(i) : now;
        const QString out = inLanguage(original, now, byName.value(i), manager);
        // Only a changed item is set: a combo box tells its listeners of every set.
        if (out != now)
            combo.setItemText(i, out);
        builtIn << original;
        shown << out;
    }
    combo.setProperty(kBuiltIn, builtIn);
    combo.setProperty(kShown, shown);
}

}  // namespace

QString translationClassName(const QWidget* form) {
    QString name = QString::fromLatin1(form->metaObject()->className());
    const qsizetype colons = name.lastIndexOf(QStringLiteral("::"));
    if (colons >= 0)
        name = name.mid(colons + 2);
    return u'T' + name;
}

void keepOwnText(QWidget* control) {
    control->setProperty(kOwnText, true);
}

void keepOwnTitle(QWidget* form) {
    form->setProperty(kOwnTitle, true);
}

QString textKey(const QString& text) {
    QString key = text.trimmed();
    key.replace(u'=', QStringLiteral("<EQ>"));
    key.replace(QStringLiteral("\r\n"), QStringLiteral("<BR>"));
    key.replace(u'\n', QStringLiteral("<BR>"));
    return key;
}

QString textInLanguage(const QString& builtIn) {
    if (!needsTranslation(builtIn))
        return builtIn;
    const QString out = getLangManager().translate(textKey(builtIn));
    return out.isEmpty() ? builtIn : out;
}

void translateForm(QWidget* form, const QString& className, const LangMgr& manager) {
    const auto lookup = [&](const QString& key) { return manager.translate(key); };
    const auto follow = [&manager](QObject* o, const QString& slot, const QString& shown,
                                   const QString& byName) {
        return followLanguage(o, slot, shown, byName, manager);
    };
    if (!form->property(kOwnTitle).toBool())
        form->setWindowTitle(follow(form, QStringLiteral("title"), form->windowTitle(),
                                    lookup(className + QStringLiteral(".Caption"))));
    for (QWidget* w : form->findChildren<QWidget*>()) {
        // Qt's own parts of a control (their "qt_" names) show Qt's texts, in Qt's translation.
        if (w->property(kOwnText).toBool() || w->objectName().startsWith(QStringLiteral("qt_")))
            continue;
        const QString name = w->objectName();
        const bool named = !name.isEmpty();
        const QString base = className + u'.' + name + u'.';
        const QString caption = named ? lookup(base + QStringLiteral("Caption")) : QString();
        const QString text = QStringLiteral("text");
        if (auto* label = qobject_cast<QLabel*>(w))
            label->setText(follow(w, text, label->text(), caption));
        else if (auto* button = qobject_cast<QAbstractButton*>(w))
            button->setText(follow(w, text, button->text(), caption));
        else if (auto* group = qobject_cast<QGroupBox*>(w))
            group->setTitle(follow(w, text, group->title(), caption));
        else if (QTabWidget* tabs = tabsOfPage(w))
            tabs->setTabText(tabs->indexOf(w), follow(w, text, tabs->tabText(tabs->indexOf(w)), caption));
        if (!w->toolTip().isEmpty() || named) {
            const QString hint = named ? lookup(base + QStringLiteral("Hint")) : QString();
            if (!w->toolTip().isEmpty() || !hint.isEmpty())
                w->setToolTip(follow(w, QStringLiteral("hint"), w->toolTip(), hint));
        }
        if (auto* edit = qobject_cast<QLineEdit*>(w); edit && !edit->placeholderText().isEmpty())
            edit->setPlaceholderText(follow(w, QStringLiteral("placeholder"), edit->placeholderText(), {}));
        if (auto* edit = qobject_cast<QPlainTextEdit*>(w); edit && !edit->placeholderText().isEmpty())
            edit->setPlaceholderText(follow(w, QStringLiteral("placeholder"), edit->placeholderText(), {}));
        if (auto* spin = qobject_cast<QSpinBox*>(w)) {
            if (const QString t = follow(w, QStringLiteral("suffix"), spin->suffix(), {}); t != spin->suffix())
                spin->setSuffix(t);
            if (const QString t = follow(w, QStringLiteral("special"), spin->specialValueText(), {});
                t != spin->specialValueText())
                spin->setSpecialValueText(t);
        }
        // A list whose model the form's code gives (page numbers, rows of data) shows what
        // that code makes; the combo box's own items are translated.
        if (auto* combo = qobject_cast<QComboBox*>(w);
            combo && qobject_cast<QStandardItemModel*>(combo->model())) {
            const QStringList list =
                named ? listEntryItems(lookup(base + QStringLiteral("Items"))) : QStringList();
            followItems(*combo, list, manager);
        }
        if (auto* tree = qobject_cast<QTreeWidget*>(w)) {
            const QStringList list =
                named ? listEntryItems(lookup(base + QStringLiteral("Columns"))) : QStringList();
            QTreeWidgetItem* header = tree->headerItem();
            for (int i = 0; i < header->columnCount(); ++i)
                header->setText(i, follow(w, QStringLiteral("column%1").arg(i), header->text(i), list.value(i)));
        }
        if (auto* table = qobject_cast<QTableWidget*>(w)) {
            for (int i = 0; i < table->columnCount(); ++i) {
                if (QTableWidgetItem* item = table->horizontalHeaderItem(i))
                    item->setText(follow(w, QStringLiteral("column%1").arg(i), item->text(), {}));
            }
        }
    }
    // Menu items and actions the form owns.
    for (QAction* action : form->findChildren<QAction*>()) {
        const QString name = action->objectName();
        const QString base = className + u'.' + name + u'.';
        const bool named = !name.isEmpty();
        // A hint of its own; without one an action shows its caption as its hint.
        const bool ownHint = action->toolTip() != QString(action->text()).remove(u'&');
        action->setText(follow(action, QStringLiteral("text"), action->text(),
                               named ? lookup(base + QStringLiteral("Caption")) : QString()));
        const QString hint = named ? lookup(base + QStringLiteral("Hint")) : QString();
        if (ownHint || !hint.isEmpty())
            action->setToolTip(follow(action, QStringLiteral("hint"), action->toolTip(), hint));
    }
}

std::vector<TextEntry> formTextEntries(QWidget* form, const QString& className) {
    std::vector<TextEntry> out;
    // A named control's text by its name key, any other by the text's own key.
    const auto add = [&](const QString& key, const QString& text) {
        if (!needsTranslation(text))
            return;
        const QString own = textKey(text);
        if (!key.isEmpty() || !own.isEmpty())
            out.push_back({key.isEmpty() ? own : key, text});
    };
    if (!form->property(kOwnTitle).toBool())
        add(className + QStringLiteral(".Caption"), form->windowTitle());
    for (QWidget* w : form->findChildren<QWidget*>()) {
        if (w->property(kOwnText).toBool() || w->objectName().startsWith(QStringLiteral("qt_")))
            continue;
        const QString name = w->objectName();
        const bool named = !name.isEmpty();
        const QString base = named ? className + u'.' + name + u'.' : QString();
        const QString key = named ? base + QStringLiteral("Caption") : QString();
        if (auto* label = qobject_cast<QLabel*>(w))
            add(key, label->text());
        else if (auto* button = qobject_cast<QAbstractButton*>(w))
            add(key, button->text());
        else if (auto* group = qobject_cast<QGroupBox*>(w))
            add(key, group->title());
        else if (QTabWidget* tabs = tabsOfPage(w))
            add(key, tabs->tabText(tabs->indexOf(w)));
        if (!w->toolTip().isEmpty())
            add(named ? base + QStringLiteral("Hint") : QString(), w->toolTip());
        if (auto* edit = qobject_cast<QLineEdit*>(w))
            add({}, edit->placeholderText());
        if (auto* edit = qobject_cast<QPlainTextEdit*>(w))
            add({}, edit->placeholderText());
        if (auto* spin = qobject_cast<QSpinBox*>(w)) {
            add({}, spin->suffix());
            add({}, spin->specialValueText());
        }
        // A fixed list of choices (every item a text to translate, none a name from data);
        // a list with names from data is left to its code.
        if (auto* combo = qobject_cast<QComboBox*>(w);
            combo && combo->count() > 0 && qobject_cast<QStandardItemModel*>(combo->model())) {
            QStringList items;
            bool fixed = true;
            for (int i = 0; i < combo->count() && fixed; ++i) {
                items << combo->itemText(i);
                fixed = needsTranslation(items.back());
            }
            if (fixed && named)
                add(base + QStringLiteral("Items"), joinCommaText(items));
            else if (fixed) {
                for (const QString& item : items)
                    add({}, item);
            }
        }
        QStringList columns;
        if (auto* tree = qobject_cast<QTreeWidget*>(w)) {
            const QTreeWidgetItem* header = tree->headerItem();
            for (int i = 0; i < header->columnCount(); ++i)
                columns << header->text(i);
        }
        if (named && !columns.isEmpty())
            add(base + QStringLiteral("Columns"), joinCommaText(columns));
        if (auto* table = qobject_cast<QTableWidget*>(w)) {
            for (int i = 0; i < table->columnCount(); ++i) {
                if (const QTableWidgetItem* item = table->horizontalHeaderItem(i))
                    columns << item->text();
            }
        }
        if (!named || qobject_cast<QTableWidget*>(w)) {
            for (const QString& column : columns)
                add({}, column);
        }
    }
    for (QAction* action : form->findChildren<QAction*>()) {
        const QString name = action->objectName();
        add(name.isEmpty() ? QString() : className + u'.' + name + QStringLiteral(".Caption"),
            action->text());
        if (action->toolTip() != QString(action->text()).remove(u'&'))
            add(name.isEmpty() ? QString() : className + u'.' + name + QStringLiteral(".Hint"),
                action->toolTip());
    }
    return out;
}

QStringList listEntryItems(QStringView value) {
    return splitDelimitedText(value);
}

QStringList missingFormTexts(std::span<const TextEntry> entries, const LanguageFile& file) {
    QStringList out;
    for (const TextEntry& e : entries) {
        if (file.contains(e.key) && !file.value(e.key).isEmpty())
            continue;
        // A name key the file lacks is made good by the texts' own keys.
        const bool list = e.key.endsWith(QStringLiteral(".Items")) || e.key.endsWith(QStringLiteral(".Columns"));
        const QStringList texts = list ? listEntryItems(e.chinese) : QStringList{e.chinese};
        for (const QString& text : texts) {
            const QString own = textKey(text);
            if (needsTranslation(text) && (own.isEmpty() || file.value(own).isEmpty()) &&
                !out.contains(own + QStringLiteral("=") + text))
                out << own + QStringLiteral("=") + text;
        }
    }
    return out;
}

}  // namespace vx
