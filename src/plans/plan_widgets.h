#pragma once
// Widget pieces the plan dialogs share: the cell editors of their lists (a delegate that asks
// the dialog how a cell is edited and hands the chosen value back), list and action making,
// and the selected rows of a flat list.

#include "foundation/ui/hot_key_field.h"

#include <QIcon>
#include <QKeySequence>
#include <QKeySequenceEdit>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStyledItemDelegate>
#include <QVariant>
#include <functional>
#include <initializer_list>
#include <utility>
#include <vector>

class QAction;
class QBoxLayout;
class QDialog;
class QTreeWidget;
class QWidget;

namespace vx::plans {

// How a cell is edited.
struct CellEditor {
    enum class Kind { None, Text, Choice, Spin, Time };
    Kind kind = Kind::None;
    QStringList choices;  // Choice: the fixed list
    QList<QIcon> icons;   // Choice: a picture per item (optional)
    int current = -1;     // Choice: the item shown first
    int minimum = 0;      // Spin
    int maximum = 0;
    int number = 0;
    double time = 0;  // Time: a day fraction
    QString text;     // Text

    static CellEditor ofText(const QString& text);
    static CellEditor ofTime(double dayFraction);
    static CellEditor ofSpin(int number, int minimum, int maximum);
};

// The delegate of a plan dialog's list: `editorFor` says how a cell is edited; `commit` gets
// the chosen value (Text: the text, Choice: the item index, Spin: the number, Time: the day
// fraction). The dialog stores it and refreshes the row.
class PlanCellDelegate : public QStyledItemDelegate {
public:
    using EditorFor = std::function<CellEditor(int row, int column, const QModelIndex& index)>;
    using Commit = std::function<void(const QModelIndex& index, const QVariant& value)>;

    PlanCellDelegate(QObject* parent, EditorFor editorFor, Commit commit);

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model,
                      const QModelIndex& index) const override;

private:
    CellEditor editorOf(const QModelIndex& index) const;

    EditorFor editorFor_;
    Commit commit_;
};

// A list of the dialogs: multi-select, no sorting, editing on double click, the given column
// captions; `tree` shows the branches of nested rows.
QTreeWidget* makePlanList(QWidget* parent, const QString& objectName, const QStringList& captions,
                          bool tree);
// Gives columns their widths, each at least as wide as its caption in the current language.
void setPlanColumnWidths(QTreeWidget* list, std::initializer_list<std::pair<int, int>> widths);
// An action of a dialog with its shortcut (working while the dialog has the focus).
QAction* makePlanAction(QWidget* owner, const QString& objectName, const QString& text,
                        const QKeySequence& shortcut = {});
// The selected rows of a flat list, in row order.
std::vector<int> selectedRowIndexes(const QTreeWidget* list);
// Selects the rows of a flat list and makes `current` (when not negative) the focused row.
void selectRowIndexes(QTreeWidget* list, const std::vector<int>& rows, int current);
// "删除" of a flat list: after the question "确定要删除吗？" `remove` gets the selected rows;
// false when none is selected or the operator says no.
bool deleteSelectedRows(QTreeWidget* list, QWidget* parent,
                        const std::function<void(const std::vector<int>& rows)>& remove);
// "上移" and "下移" of a flat list: `move` moves the selected rows and answers the new order
// (element k: the old index of the row now at k), `fill` fills the list again, and the
// selection and the focus follow the rows.
void moveSelectedRows(
    QTreeWidget* list, bool up,
    const std::function<std::vector<int>(const std::vector<int>& rows, bool up)>& move,
    const std::function<void()>& fill);
// The OK and Cancel row of a dialog, connected to its accept() and reject().
void addDialogButtons(QDialog* dialog, QBoxLayout* layout);

// A hot key field whose empty text is the given hint: the key sequence edit puts its own
// untranslated hint back whenever it resets, and this one replaces it again.
class HotKeyEdit : public HotKeyField {
public:
    HotKeyEdit(const QString& hint, QWidget* parent = nullptr);
    // Shows a key sequence (the hint when it is empty).
    void showSequence(const QKeySequence& sequence);

protected:
    bool event(QEvent* e) override;

private:
    void keepHint();
    QString hint_;
};

}  // namespace vx::plans
