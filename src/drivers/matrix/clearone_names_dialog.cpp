/*
 * Edits the input and output names in two lists and stores them in the INI file.
 * ClearOneNamesModel holds the rules without any widget, and the dialog shows its lists and feeds
 * changes back. Text typed into a cell exists just in the tree widget until takeEdits copies it to
 * the model, so each action reads the widgets first, changes the model and then refills the list.
 * The file is written on OK alone; Cancel drops the edits.
 */
#include "drivers/matrix/clearone_names_dialog.h"

#include "drivers/matrix/clearone_matrix.h"
#include "foundation/app/refused_files.h"
#include "foundation/ini/ini_file.h"
#include "foundation/lang/resource_texts.h"
#include "foundation/ui/prompt.h"

#include <QAction>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace vx::matrix {

namespace {

const QString kInputSection = QStringLiteral("Input");
const QString kOutputSection = QStringLiteral("Output");

QTreeWidget* namesList(QWidget* parent, const QString& name) {
    auto* list = new QTreeWidget(parent);
    list->setObjectName(name);
    list->setColumnCount(2);
    list->setHeaderLabels({QStringLiteral("序号"), QStringLiteral("名称")});
    list->setRootIsDecorated(false);
    list->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                          QAbstractItemView::SelectedClicked);
    list->header()->setStretchLastSection(true);
    return list;
}

}  // namespace

// --- Rules -----------------------------------------------------------------------------------

void ClearOneNamesModel::load(const IniFile& ini) {
    inputs = ClearOneNames::read(ini, kInputSection);
    outputs = ClearOneNames::read(ini, kOutputSection);
}

// Makes the list as long as the matrix has inputs, treating a negative count as 0. Surplus names
// are cut from the end, and new rows get default names by position: two names and a count of 4 add
// E3 and E4.
void ClearOneNamesModel::fitInputs(int count) {
    count = qMax(0, count);
    while (inputs.size() > count)
        inputs.removeLast();
    while (inputs.size() < count)
        inputs << QStringLiteral("E") + QString::number(inputs.size() + 1);
}

int ClearOneNamesModel::addOutput() {
    outputs << QStringLiteral("D") + QString::number(outputs.size() + 1);
    // Returns the index of the new row so that the dialog can select it.
    return int(outputs.size()) - 1;
}

bool ClearOneNamesModel::removeOutput(int row) {
    // Also covers -1, the index that Qt gives for an item it does not find.
    if (row < 0 || row >= outputs.size())
        return false;
    outputs.removeAt(row);
    return true;
}

// Moves down one row, adding a row first when the current one is the last. With three rows, row 2
// appends a fourth and returns 3, while row 0 just returns 1. The minimum keeps the result inside
// the list.
int ClearOneNamesModel::enterOnOutput(int row) {
    if (row == outputs.size() - 1)
        addOutput();
    return qMin(row + 1, int(outputs.size()) - 1);
}

void ClearOneNamesModel::save(IniFile& ini) const {
    ClearOneNames::write(ini, kInputSection, inputs);
    ClearOneNames::write(ini, kOutputSection, outputs);
}

// --- Dialog ----------------------------------------------------------------------------------

ClearOneNamesDialog::ClearOneNamesDialog(int addr, int inputCount, QWidget* parent)
    : CnTranslateForm(parent),
      addr_(addr),
      inputCount_(inputCount),
      lstListIn_(nullptr),
      lstListOut_(nullptr),
      actAdd_(new QAction(QStringLiteral("增加(&A)"), this)),
      actDelete_(new QAction(QStringLiteral("删除(&D)"), this)) {
    setObjectName(QStringLiteral("MatrixClearOneForm"));
    setWindowTitle(QStringLiteral("设置"));
    auto* layout = new QVBoxLayout(this);
    auto* lists = new QHBoxLayout;
    auto* grpIn = new QGroupBox(QStringLiteral("输入"), this);
    auto* grpOut = new QGroupBox(QStringLiteral("输出"), this);
    lstListIn_ = namesList(grpIn, QStringLiteral("lstListIn"));
    lstListOut_ = namesList(grpOut, QStringLiteral("lstListOut"));
    (new QVBoxLayout(grpIn))->addWidget(lstListIn_);
    (new QVBoxLayout(grpOut))->addWidget(lstListOut_);
    lists->addWidget(grpIn);
    lists->addWidget(grpOut);
    layout->addLayout(lists);

    // The actions added below become the right-click menu of the output list. The input list gets
    // none, as its length follows the matrix.
    lstListOut_->setContextMenuPolicy(Qt::ActionsContextMenu);
    lstListOut_->addAction(actAdd_);
    lstListOut_->addAction(actDelete_);
    // The list sees its keys before the dialog does, so Enter and Delete are caught there; see
    // eventFilter.
    lstListOut_->installEventFilter(this);
    connect(actAdd_, &QAction::triggered, this, &ClearOneNamesDialog::addOutput);
    connect(actDelete_, &QAction::triggered, this, &ClearOneNamesDialog::deleteOutput);

    auto* buttons = new QHBoxLayout;
    auto* ok = new QPushButton(QStringLiteral("确定(&O)"), this);
    auto* cancel = new QPushButton(QStringLiteral("取消(&C)"), this);
    ok->setObjectName(QStringLiteral("btnOK"));
    cancel->setObjectName(QStringLiteral("btnCancel"));
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, [this] { applyOk(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    IniFile ini;
    ini.load(ClearOneNames::fileName());  // missing: empty lists
    model_.load(ini);
    fillList(lstListIn_, model_.inputs);
    fillList(lstListOut_, model_.outputs);
    formCreated();
}

ClearOneNamesDialog::~ClearOneNamesDialog() = default;

void ClearOneNamesDialog::fillList(QTreeWidget* list, const QStringList& names) {
    list->clear();
    for (int i = 0; i < names.size(); ++i) {
        auto* item = new QTreeWidgetItem(list, {QString::number(i + 1), names[i]});
        // Tree items are not editable by default, so the edit triggers set in namesList would do
        // nothing without this flag.
        item->setFlags(item->flags() | Qt::ItemIsEditable);
    }
}

// Must run before fillList, which clears the widget and with it the typed names that the model
// does not have yet. It reads the name column and leaves out the row number, which fillList
// derives again.
void ClearOneNamesDialog::takeEdits() {
    const auto namesOf = [](const QTreeWidget* list) {
        QStringList names;
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            names << list->topLevelItem(i)->text(1);
        return names;
    };
    model_.inputs = namesOf(lstListIn_);
    model_.outputs = namesOf(lstListOut_);
}

void ClearOneNamesDialog::showEvent(QShowEvent* event) {
    // Fitting happens on showing, not in the constructor, and may run more than once. Taking the
    // edits first keeps names that were typed before the dialog was hidden and shown again.
    takeEdits();
    model_.fitInputs(inputCount_);
    fillList(lstListIn_, model_.inputs);
    CnTranslateForm::showEvent(event);
}

void ClearOneNamesDialog::addOutput() {
    takeEdits();
    const int row = model_.addOutput();
    fillList(lstListOut_, model_.outputs);
    // The refill replaced the items, so the selection is set again by row index.
    lstListOut_->setCurrentItem(lstListOut_->topLevelItem(row));
}

void ClearOneNamesDialog::deleteOutput() {
    QTreeWidgetItem* focused = lstListOut_->currentItem();
    if (!focused)
        return;
    if (!askYesNo(resText("SDeleteQuery"), true, this))
        return;
    // The row is looked up before the refill, because fillList deletes the item that focused
    // points to.
    const int row = lstListOut_->indexOfTopLevelItem(focused);
    takeEdits();
    model_.removeOutput(row);
    fillList(lstListOut_, model_.outputs);
}

bool ClearOneNamesDialog::applyOk() {
    takeEdits();
    const QString path = ClearOneNames::fileName();
    IniFile ini;
    // Loading first matters because save writes just the names and their counts into the INI
    // object; starting from an empty one would drop the rest of the file.
    ini.load(path);  // other keys of the file stay
    model_.save(ini);
    // On a failed write the dialog stays open with the names intact, so the user can try again. It
    // closes with accept only after the file is stored.
    if (!ini.save(path)) {
        showError(fileNotWrittenText(path), this);
        return false;
    }
    accept();
    return true;
}

bool ClearOneNamesDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == lstListOut_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Both the main and the keypad Enter count. Returning true, even with no current row,
        // stops the key here; passed on, it could press the dialog's default button and close it.
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            QTreeWidgetItem* current = lstListOut_->currentItem();
            if (!current)
                return true;
            takeEdits();
            const int next = model_.enterOnOutput(lstListOut_->indexOfTopLevelItem(current));
            fillList(lstListOut_, model_.outputs);
            lstListOut_->setCurrentItem(lstListOut_->topLevelItem(next));
            return true;
        }
        // Delete needs Shift or Ctrl; pressed alone it goes on to the base class. The row is still
        // removed only after the question in deleteOutput.
        if (key->key() == Qt::Key_Delete &&
            (key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier))) {
            deleteOutput();
            return true;
        }
    }
    return CnTranslateForm::eventFilter(watched, event);
}

}  // namespace vx::matrix
