/*
 * Shows the external tools in a list that the operator can extend, reorder and cut down. The tree
 * widget is the only store of the rows: each button changes its items directly, and the result is
 * read back from them when the dialog has been accepted. Moving is the exception, as it copies
 * rows and selection out, lets the list code reorder both, and rebuilds the tree from the copies.
 */
#include "main/launch/ext_tools_form.h"

#include "foundation/lang/resource_texts.h"
#include "foundation/ui/prompt.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace vx {

ExtToolsCfgForm::ExtToolsCfgForm(const QStringList& lines, QWidget* parent,
                                 std::function<QStringList()> chooseFiles)
    : CnTranslateForm(parent), chooseFiles_(std::move(chooseFiles)) {
    // An empty function object cannot be called, so without a chooser of the caller's the standard
    // file dialog is put in its place.
    if (!chooseFiles_) {
        chooseFiles_ = [this] { return QFileDialog::getOpenFileNames(this); };
    }
    setObjectName(QStringLiteral("ExtToolsCfgForm"));
    setWindowTitle(QStringLiteral("外部工具管理"));
    auto* outer = new QVBoxLayout(this);
    auto* group = new QGroupBox(QStringLiteral("工具列表"), this);
    group->setObjectName(QStringLiteral("grpList"));
    auto* row = new QHBoxLayout(group);
    lvList = new QTreeWidget(group);
    lvList->setObjectName(QStringLiteral("lvList"));
    lvList->setRootIsDecorated(false);
    lvList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lvList->setHeaderLabels({QStringLiteral("标题"), QStringLiteral("文件名")});
    lvList->setColumnWidth(0, 100);
    lvList->setColumnWidth(1, 280);
    row->addWidget(lvList, 1);
    auto* buttons = new QVBoxLayout();
    // Creates a button and adds it to the column, so the order of the calls below is the order on
    // screen.
    auto button = [this, buttons, group](const char* name, const char16_t* caption) {
        auto* b = new QPushButton(QString::fromUtf16(caption), group);
        b->setObjectName(QString::fromLatin1(name));
        buttons->addWidget(b);
        return b;
    };
    btnAdd = button("btnAdd", u"添加(&A)");
    btnDelete = button("btnDelete", u"删除(&D)");
    btnUp = button("btnUp", u"上移(&U)");
    btnDown = button("btnDown", u"下移(&M)");
    btnSeparator = button("btnSeparator", u"分隔条(&P)");
    buttons->addStretch();
    row->addLayout(buttons);
    outer->addWidget(group, 1);
    auto* bottom = new QHBoxLayout();
    bottom->addStretch();
    btnOK = new QPushButton(QStringLiteral("确定(&O)"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnCancel = new QPushButton(QStringLiteral("取消(&C)"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    bottom->addWidget(btnOK);
    bottom->addWidget(btnCancel);
    outer->addLayout(bottom);
    connect(btnAdd, &QPushButton::clicked, this, &ExtToolsCfgForm::addFiles);
    connect(btnDelete, &QPushButton::clicked, this, &ExtToolsCfgForm::deleteSelected);
    connect(btnSeparator, &QPushButton::clicked, this, &ExtToolsCfgForm::addSeparator);
    connect(btnUp, &QPushButton::clicked, this, [this] { moveSelected(true); });
    connect(btnDown, &QPushButton::clicked, this, [this] { moveSelected(false); });
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Lines with a blank title are dropped here, so they are also absent from the list given back
    // on OK.
    const std::vector<ExtTool> initial = extToolRows(lines);
    showRows(initial, std::vector<bool>(initial.size(), false));
    formCreated();
    resize(520, 360);
}

std::vector<ExtTool> ExtToolsCfgForm::rows() const {
    std::vector<ExtTool> out;
    for (int i = 0; i < lvList->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = lvList->topLevelItem(i);
        out.push_back({item->text(0), item->text(1)});
    }
    return out;
}

// Walks the items in the same order as rows(), so that index i means the same row in both results,
// as moveExtToolRows() needs.
std::vector<bool> ExtToolsCfgForm::selection() const {
    std::vector<bool> out;
    for (int i = 0; i < lvList->topLevelItemCount(); ++i)
        out.push_back(lvList->topLevelItem(i)->isSelected());
    return out;
}

void ExtToolsCfgForm::showRows(const std::vector<ExtTool>& rows,
                               const std::vector<bool>& selected) {
    // Clearing deletes the items, so pointers to them must not be kept across this call; the rows
    // passed in are copies for that reason.
    lvList->clear();
    for (size_t i = 0; i < rows.size(); ++i) {
        auto* item = new QTreeWidgetItem(lvList, {rows[i].title, rows[i].path});
        // The item must already belong to the tree for its selection to take effect, which the
        // constructor call above sees to. A row without a flag counts as not selected.
        item->setSelected(i < selected.size() && selected[i]);
    }
}

void ExtToolsCfgForm::addFiles() {
    // A cancelled file dialog gives an empty list, and nothing is added.
    for (const QString& file : chooseFiles_()) {
        const QFileInfo info(file);
        // Only the last suffix is cut for the title: "tool.v2.exe" becomes "tool.v2". The tree
        // takes ownership of the item made here.
        new QTreeWidgetItem(lvList, {info.completeBaseName(), info.absoluteFilePath()});
    }
}

void ExtToolsCfgForm::deleteSelected() {
    // With nothing selected the question is not asked.
    if (lvList->selectedItems().isEmpty())
        return;
    if (!askYesNo(resText("SDeleteQuery"), true, this))
        return;
    // selectedItems() returns a list of its own, so the loop is not disturbed when each deleted
    // item takes itself out of the tree.
    qDeleteAll(lvList->selectedItems());
}

void ExtToolsCfgForm::addSeparator() {
    // Always goes to the end of the list and is written as "-=-"; the move buttons bring it to its
    // place.
    new QTreeWidgetItem(lvList, {QStringLiteral("-"), QStringLiteral("-")});
}

void ExtToolsCfgForm::moveSelected(bool up) {
    std::vector<ExtTool> r = rows();
    std::vector<bool> s = selection();
    moveExtToolRows(r, s, up);
    showRows(r, s);
}

QStringList ExtToolsCfgForm::lines() const {
    return formatExtTools(rows());
}

bool showExtToolsCfg(QStringList& lines, QWidget* parent) {
    ExtToolsCfgForm form(lines, parent);
    // After a cancel the caller's lines are left as they were.
    if (form.exec() != QDialog::Accepted)
        return false;
    lines = form.lines();
    return true;
}

}  // namespace vx
