/*
 * Gives the plan dialogs their shared list handling, so that each dialog only supplies its data
 * and a few callbacks. PlanCellDelegate asks the dialog for a CellEditor, builds and fills the
 * matching widget, and hands the result to the commit callback without writing to the list's
 * model. The row functions take the top-level row number as the index into the dialog's own data,
 * which holds only while the list is flat, unsorted and filled in data order. HotKeyEdit stands
 * apart and keeps its own hint text in an empty key field.
 */
#include "plans/plan_widgets.h"

#include "foundation/delphi/date_time.h"
#include "foundation/ui/dialog_buttons.h"
#include "foundation/ui/prompt.h"
#include "plans/plan_dialog_texts.h"

#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTimeEdit>
#include <QTreeWidget>
#include <algorithm>

namespace vx::plans {

// The factories set only the fields their kind reads. Choice has none, so a dialog fills kind,
// choices and current itself.
CellEditor CellEditor::ofText(const QString& text) {
    CellEditor e;
    e.kind = Kind::Text;
    e.text = text;
    return e;
}

// The time is a fraction of a day as Delphi counts it: 0.5 is noon and 0.75 is 18:00.
CellEditor CellEditor::ofTime(double dayFraction) {
    CellEditor e;
    e.kind = Kind::Time;
    e.time = dayFraction;
    return e;
}

// The value comes first and the bounds after it. The spin box limits the value to its range, so 12
// with bounds 1 and 10 is shown as 10.
CellEditor CellEditor::ofSpin(int number, int minimum, int maximum) {
    CellEditor e;
    e.kind = Kind::Spin;
    e.number = number;
    e.minimum = minimum;
    e.maximum = maximum;
    return e;
}

PlanCellDelegate::PlanCellDelegate(QObject* parent, EditorFor editorFor, Commit commit)
    : QStyledItemDelegate(parent), editorFor_(std::move(editorFor)), commit_(std::move(commit)) {}

// Runs once when the editor is made and again whenever it is filled, so the callback should be
// cheap and give the same kind both times. Without a callback or a valid index the default kind
// None makes the cell read-only.
CellEditor PlanCellDelegate::editorOf(const QModelIndex& index) const {
    if (!editorFor_ || !index.isValid())
        return {};
    return editorFor_(index.row(), index.column(), index);
}

QWidget* PlanCellDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                        const QModelIndex& index) const {
    const CellEditor e = editorOf(index);
    switch (e.kind) {
        case CellEditor::Kind::None:
            // Without a widget the view opens no editor, which is how a cell is kept from being
            // edited.
            return nullptr;
        case CellEditor::Kind::Text:
            return new QLineEdit(parent);
        case CellEditor::Kind::Choice: {
            auto* box = new QComboBox(parent);
            box->setEditable(false);
            for (int i = 0; i < e.choices.size(); ++i) {
                // The icons may be fewer than the choices: with three choices and one icon, the
                // last two items show text only.
                if (i < e.icons.size())
                    box->addItem(e.icons[i], e.choices[i]);
                else
                    box->addItem(e.choices[i]);
            }
            return box;
        }
        case CellEditor::Kind::Spin: {
            auto* spin = new QSpinBox(parent);
            spin->setRange(e.minimum, e.maximum);
            return spin;
        }
        case CellEditor::Kind::Time: {
            auto* time = new QTimeEdit(parent);
            time->setDisplayFormat(QStringLiteral("HH:mm:ss"));
            return time;
        }
    }
    return QStyledItemDelegate::createEditor(parent, option, index);
}

// The widget's type decides which field is read, so it has to be one that createEditor() made. A
// current of -1 leaves the combo box with nothing chosen.
void PlanCellDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
    const CellEditor e = editorOf(index);
    if (auto* box = qobject_cast<QComboBox*>(editor))
        box->setCurrentIndex(e.current);
    else if (auto* time = qobject_cast<QTimeEdit*>(editor))
        time->setTime(delphiTimeOf(e.time));
    else if (auto* spin = qobject_cast<QSpinBox*>(editor))
        spin->setValue(e.number);
    else if (auto* line = qobject_cast<QLineEdit*>(editor))
        line->setText(e.text);
}

// The model argument is left unused: the dialog stores the value in its own data and has to
// refresh the cell's text itself, or the list goes on showing the old one.
void PlanCellDelegate::setModelData(QWidget* editor, QAbstractItemModel*,
                                    const QModelIndex& index) const {
    if (!commit_)
        return;
    if (auto* box = qobject_cast<QComboBox*>(editor)) {
        // A combo box with nothing chosen reports -1, which is no index into the choices, so
        // nothing is committed.
        if (box->currentIndex() >= 0)
            commit_(index, box->currentIndex());
    } else if (auto* time = qobject_cast<QTimeEdit*>(editor)) {
        commit_(index, toDelphiTime(time->time()));
    } else if (auto* spin = qobject_cast<QSpinBox*>(editor)) {
        commit_(index, spin->value());
    } else if (auto* line = qobject_cast<QLineEdit*>(editor)) {
        commit_(index, line->text());
    }
}

QTreeWidget* makePlanList(QWidget* parent, const QString& objectName, const QStringList& captions,
                          bool tree) {
    auto* list = new QTreeWidget(parent);
    list->setObjectName(objectName);
    list->setRootIsDecorated(tree);
    list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Sorting would break the match between row numbers and the dialog's data, on which the row
    // functions below depend.
    list->setSortingEnabled(false);
    list->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                          QAbstractItemView::SelectedClicked);
    list->header()->setSectionsMovable(false);
    list->setHeaderLabels(captions);
    return list;
}

// The captions must be set before this is called, because their width is measured here. With a
// caption of 90 pixels, a wanted width of 80 becomes 106 and one of 220 stays. Columns not named
// keep their width.
void setPlanColumnWidths(QTreeWidget* list, std::initializer_list<std::pair<int, int>> widths) {
    const QFontMetrics metrics = list->header()->fontMetrics();
    for (const auto& [column, width] : widths) {
        const int caption = metrics.horizontalAdvance(list->headerItem()->text(column)) + 16;
        list->setColumnWidth(column, std::max(width, caption));
    }
}

QAction* makePlanAction(QWidget* owner, const QString& objectName, const QString& text,
                        const QKeySequence& shortcut) {
    auto* action = new QAction(text, owner);
    action->setObjectName(objectName);
    if (!shortcut.isEmpty()) {
        action->setShortcut(shortcut);
        // The shortcut works only while the focus is in the owner or one of its children, and for
        // that the action has to be added to the owner, as is done below.
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    }
    owner->addAction(action);
    return action;
}

std::vector<int> selectedRowIndexes(const QTreeWidget* list) {
    std::vector<int> rows;
    for (const QTreeWidgetItem* item : list->selectedItems()) {
        const int row = list->indexOfTopLevelItem(const_cast<QTreeWidgetItem*>(item));
        // Nested items have no top-level index and answer -1, so they are left out.
        if (row >= 0)
            rows.push_back(row);
    }
    // The selection comes in no promised order, and callers rely on ascending rows.
    std::sort(rows.begin(), rows.end());
    return rows;
}

void selectRowIndexes(QTreeWidget* list, const std::vector<int>& rows, int current) {
    list->clearSelection();
    // Setting the current item would normally change the selection too. NoUpdate moves only the
    // focus, so the selection is made by the loop below alone.
    if (current >= 0 && current < list->topLevelItemCount())
        list->setCurrentItem(list->topLevelItem(current), 0, QItemSelectionModel::NoUpdate);
    for (int row : rows) {
        if (QTreeWidgetItem* item = list->topLevelItem(row))
            item->setSelected(true);
    }
}

// The question is asked only when something is selected. True means that remove has run, and the
// caller then has to fill the list again.
bool deleteSelectedRows(QTreeWidget* list, QWidget* parent,
                        const std::function<void(const std::vector<int>& rows)>& remove) {
    const std::vector<int> rows = selectedRowIndexes(list);
    if (rows.empty() || !askYesNo(dialogText("SPlanDlgDeleteQuery"), true, parent))
        return false;
    remove(rows);
    return true;
}

// The selection and focus are read first, because fill() throws the old items away. Then each new
// place is checked for the old row it holds. With three rows, row 2 selected and focused, and a
// move up, the order is 0, 2, 1: old row 2 is found at place 1, so row 1 is selected and focused.
void moveSelectedRows(
    QTreeWidget* list, bool up,
    const std::function<std::vector<int>(const std::vector<int>& rows, bool up)>& move,
    const std::function<void()>& fill) {
    const std::vector<int> selected = selectedRowIndexes(list);
    const int current = list->indexOfTopLevelItem(list->currentItem());
    const std::vector<int> order = move(selected, up);
    fill();
    std::vector<int> rows;
    int focused = -1;
    for (int place = 0; place < int(order.size()); ++place) {
        const int old = order[size_t(place)];
        if (std::find(selected.begin(), selected.end(), old) != selected.end())
            rows.push_back(place);
        if (old == current)
            focused = place;
    }
    selectRowIndexes(list, rows, focused);
}

// The helper hands both buttons back, but the plan dialogs have no use for them, so the pointers
// are dropped.
void addDialogButtons(QDialog* dialog, QBoxLayout* layout) {
    QPushButton* ok = nullptr;
    QPushButton* cancel = nullptr;
    addOkCancelRow(dialog, layout, ok, cancel);
}

HotKeyEdit::HotKeyEdit(const QString& hint, QWidget* parent)
    : HotKeyField(parent), hint_(hint) {
    keepHint();
}

void HotKeyEdit::showSequence(const QKeySequence& sequence) {
    setKeySequence(sequence);
    keepHint();
}

// The base class goes first because its handling may put its own hint back, and the hint is then
// restored. The base's result is returned unchanged.
bool HotKeyEdit::event(QEvent* e) {
    const bool handled = HotKeyField::event(e);
    keepHint();
    return handled;
}

void HotKeyEdit::keepHint() {
    // The comparison matters because this runs after every event of the field: the text is set
    // only when it has really changed.
    if (auto* field = findChild<QLineEdit*>(); field && field->placeholderText() != hint_)
        field->setPlaceholderText(hint_);
}

}  // namespace vx::plans
