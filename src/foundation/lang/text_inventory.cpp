#include "foundation/lang/text_inventory.h"

#include "foundation/delphi/comma_text.h"
#include "foundation/lang/resource_texts.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QHash>
#include <QLabel>
#include <QSet>
#include <QTabWidget>
#include <QTreeWidget>

namespace vx {
namespace {

// The tab widget whose page `w` is; null for other widgets.
QTabWidget* tabsHolding(QWidget* w) {
    QWidget* stack = w->parentWidget();
    auto* tabs = stack ? qobject_cast<QTabWidget*>(stack->parentWidget()) : nullptr;
    return tabs && tabs->indexOf(w) >= 0 ? tabs : nullptr;
}

// One "key=value" line of a language file, value as written (with "<BR>").
struct ShippedLine {
    QString key;
    QString value;
};

std::vector<ShippedLine> shippedLines(const QString& text) {
    std::vector<ShippedLine> lines;
    for (QStringView line : QStringView(text).split(u'\n')) {
        if (line.endsWith(u'\r'))
            line.chop(1);
        const qsizetype eq = line.indexOf(u'=');
        if (eq <= 0 || line.startsWith(u'!'))
            continue;
        lines.push_back({line.left(eq).trimmed().toString(), line.mid(eq + 1).toString()});
    }
    return lines;
}

QString asLineValue(QString text) {
    text.replace(QStringLiteral("\r\n"), QStringLiteral("<BR>"));
    text.replace(u'\n', QStringLiteral("<BR>"));
    text.replace(u'\r', QStringLiteral("<BR>"));
    return text;
}

}  // namespace

bool needsTranslation(const QString& text) {
    for (const QChar c : text) {
        if (c.unicode() > 0xFF)
            return true;
    }
    return false;
}

std::vector<TextEntry> registeredTextEntries() {
    std::vector<TextEntry> out;
    ResourceTexts& texts = resourceTexts();
    for (const QString& name : texts.names()) {
        const QString builtin = texts.builtin(name);
        if (needsTranslation(builtin))
            out.push_back({name, builtin});
    }
    return out;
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
        else if (QTabWidget* tabs = tabsHolding(w))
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

QStringList missingTexts(std::span<const TextEntry> entries, const LanguageFile& file) {
    QStringList out;
    QSet<QString> seen;
    for (const TextEntry& e : entries) {
        const QString lower = e.key.toLower();
        if (seen.contains(lower) || !file.value(e.key).isEmpty())
            continue;
        seen.insert(lower);
        out << QStringLiteral("%1 (%2)").arg(e.key, e.chinese);
    }
    return out;
}

QByteArray buildLanguageFile(int languageId, const QString& languageName,
                             std::span<const TextEntry> entries, const QString& shippedText,
                             bool builtinFallback) {
    const std::vector<ShippedLine> shipped = shippedLines(shippedText);
    QHash<QString, QString> values;
    for (const ShippedLine& l : shipped) {
        if (!values.contains(l.key.toLower()))
            values.insert(l.key.toLower(), l.value);
    }
    QString out = QStringLiteral("!LanguageID=%1\n!LanguageName=%2\n").arg(languageId).arg(languageName);
    QSet<QString> written;
    const auto write = [&](const QString& key, const QString& value) {
        out += key + u'=' + value + u'\n';
        written.insert(key.toLower());
    };
    for (const TextEntry& e : entries) {
        const QString lower = e.key.toLower();
        if (written.contains(lower))
            continue;
        if (const auto it = values.constFind(lower); it != values.cend() && !it->isEmpty())
            write(e.key, *it);
        else if (builtinFallback && !e.chinese.isEmpty())
            write(e.key, asLineValue(e.chinese));
    }
    for (const ShippedLine& l : shipped) {
        if (!written.contains(l.key.toLower()))
            write(l.key, l.value);
    }
    return out.toUtf8();
}

}  // namespace vx
