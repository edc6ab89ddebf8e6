/*
 * Fills a tree widget from the client list and uses its items as the only store of the rows while
 * the dialog is open. setRow() and rowAt() translate between an item and a VNCClientRow. Selecting
 * an item copies it into the edit fields through rowSelected(), and typing copies the fields back
 * through editChanged(), with guard_ keeping the first from setting off the second. After OK has
 * passed the address check, the caller reads rows() and rebuilds the client list.
 */
#include "main/capture/vnc_clients_form.h"

#include "foundation/lang/resource_texts.h"
#include "foundation/ui/dialog_buttons.h"
#include "foundation/ui/prompt.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace vx {
namespace {

enum Column { kColNo, kColIP, kColPort, kColKind, kColName };
// Values with no column of their own ride on column 0 under these roles, so that a row survives
// the trip through the tree complete.
constexpr int kIdRole = Qt::UserRole + 1;
constexpr int kNameRole = Qt::UserRole + 2;
constexpr int kFixedRole = Qt::UserRole + 3;
constexpr int kKindRole = Qt::UserRole + 4;

}  // namespace

VNCClientsForm::VNCClientsForm(const VNCClientMgr& clients, QWidget* parent)
    : CnTranslateForm(parent) {
    setObjectName(QStringLiteral("VXVNCClientsForm"));
    setWindowTitle(QStringLiteral("网络抓屏设置"));
    auto* outer = new QVBoxLayout(this);
    auto* group = new QGroupBox(QStringLiteral("网络抓屏客户端列表"), this);
    auto* g = new QVBoxLayout(group);
    lstList = new QTreeWidget(group);
    lstList->setObjectName(QStringLiteral("lstList"));
    lstList->setRootIsDecorated(false);
    lstList->setSelectionMode(QAbstractItemView::SingleSelection);
    lstList->setSelectionBehavior(QAbstractItemView::SelectRows);
    lstList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lstList->setHeaderLabels({QStringLiteral("#"), QStringLiteral("IP"), QStringLiteral("端口"),
                              QStringLiteral("类型"), QStringLiteral("名称")});
    g->addWidget(lstList, 1);
    auto* form = new QFormLayout();
    edtIP = new QLineEdit(group);
    edtIP->setObjectName(QStringLiteral("edtIP"));
    sePort = new QSpinBox(group);
    sePort->setObjectName(QStringLiteral("sePort"));
    sePort->setRange(0, 65535);
    edtName = new QLineEdit(group);
    edtName->setObjectName(QStringLiteral("edtName"));
    form->addRow(QStringLiteral("IP:"), edtIP);
    form->addRow(QStringLiteral("端口:"), sePort);
    form->addRow(QStringLiteral("名称:"), edtName);
    g->addLayout(form);
    auto* rowButtons = new QHBoxLayout();
    btnAdd = new QPushButton(QStringLiteral("增加"), group);
    btnDelete = new QPushButton(QStringLiteral("删除"), group);
    btnUp = new QPushButton(QStringLiteral("上移"), group);
    btnDown = new QPushButton(QStringLiteral("下移"), group);
    for (QPushButton* b : {btnAdd, btnDelete, btnUp, btnDown})
        rowButtons->addWidget(b);
    g->addLayout(rowButtons);
    outer->addWidget(group, 1);
    addOkCancelRow(this, outer, btnOK, btnCancel);

    // The rows go in before the signals are connected, so filling the tree triggers no handler.
    // Row -1 means append.
    for (const VNCClientRow& r : vncClientRows(clients))
        setRow(-1, r);
    renumber();
    // The dialog opens with nothing selected. No signal is connected yet, so rowSelected() is
    // called by hand to grey the fields and buttons.
    lstList->clearSelection();
    lstList->setCurrentItem(nullptr);
    rowSelected();

    connect(lstList, &QTreeWidget::itemSelectionChanged, this, &VNCClientsForm::rowSelected);
    connect(edtIP, &QLineEdit::textChanged, this, &VNCClientsForm::editChanged);
    connect(sePort, &QSpinBox::valueChanged, this, &VNCClientsForm::editChanged);
    connect(edtName, &QLineEdit::textChanged, this, &VNCClientsForm::editChanged);
    connect(btnAdd, &QPushButton::clicked, this, &VNCClientsForm::addRow);
    connect(btnDelete, &QPushButton::clicked, this, &VNCClientsForm::deleteRow);
    connect(btnUp, &QPushButton::clicked, this, [this] { moveRow(-1); });
    connect(btnDown, &QPushButton::clicked, this, [this] { moveRow(1); });
    formCreated();
}

void VNCClientsForm::setRow(int row, const VNCClientRow& r) {
    // An item constructed with the tree as parent appends itself and belongs to the tree. An index
    // past the end yields null and changes nothing. The number column is left to renumber().
    QTreeWidgetItem* item = row < 0 ? new QTreeWidgetItem(lstList) : lstList->topLevelItem(row);
    if (!item)
        return;
    item->setText(kColIP, r.ip);
    item->setText(kColPort, r.port);
    item->setText(kColKind, vncKindText(r.fixed));
    item->setText(kColName, r.displayName);
    item->setData(0, kIdRole, r.idStr);
    item->setData(0, kNameRole, r.name);
    item->setData(0, kFixedRole, r.fixed);
    item->setData(0, kKindRole, int(r.vncType));
}

// An index outside the tree, -1 included, gives a default row; rowSelected() relies on this when
// nothing is selected.
VNCClientRow VNCClientsForm::rowAt(int row) const {
    const QTreeWidgetItem* item = lstList->topLevelItem(row);
    if (!item)
        return {};
    VNCClientRow r;
    r.ip = item->text(kColIP);
    r.port = item->text(kColPort);
    r.fixed = item->data(0, kFixedRole).toBool();
    r.displayName = item->text(kColName);
    r.idStr = item->data(0, kIdRole).toString();
    r.name = item->data(0, kNameRole).toString();
    // Any stored number other than 1 reads back as a plain VNC client.
    r.vncType = item->data(0, kKindRole).toInt() == 1 ? VNCType::vtQXDE : VNCType::vtVNC;
    return r;
}

std::vector<VNCClientRow> VNCClientsForm::rows() const {
    std::vector<VNCClientRow> out;
    for (int i = 0; i < lstList->topLevelItemCount(); ++i)
        out.push_back(rowAt(i));
    return out;
}

// Needed after each insertion or removal. A move keeps the numbers right by itself, because
// setRow() does not touch that column.
void VNCClientsForm::renumber() {
    for (int i = 0; i < lstList->topLevelItemCount(); ++i)
        lstList->topLevelItem(i)->setText(kColNo, QString::number(i + 1));
}

// An item can stay current after its selection was cleared, so both states must hold before a row
// counts as selected.
int VNCClientsForm::selectedRow() const {
    QTreeWidgetItem* item = lstList->currentItem();
    return item && item->isSelected() ? lstList->indexOfTopLevelItem(item) : -1;
}

void VNCClientsForm::selectRow(int row) {
    QTreeWidgetItem* item = lstList->topLevelItem(row);
    if (!item)
        return;
    lstList->setCurrentItem(item);
    item->setSelected(true);
}

void VNCClientsForm::rowSelected() {
    const int row = selectedRow();
    const VNCClientRow r = rowAt(row);
    const bool has = row >= 0;
    // Address and port can be typed for fixed clients only; the display name is open for automatic
    // ones too.
    edtIP->setEnabled(has && r.fixed);
    sePort->setEnabled(has && r.fixed);
    edtName->setEnabled(has);
    btnDelete->setEnabled(has);
    btnUp->setEnabled(has && row > 0);
    btnDown->setEnabled(has && row < lstList->topLevelItemCount() - 1);
    if (!has)
        return;
    // Without the guard, setting the address would call editChanged() at once, which would write
    // the previous row's port and name into the newly selected row.
    guard_ = true;
    edtIP->setText(r.ip);
    sePort->setValue(r.port.toInt());
    edtName->setText(r.displayName);
    guard_ = false;
}

void VNCClientsForm::editChanged() {
    const int row = selectedRow();
    if (guard_ || row < 0)
        return;
    // Starting from the stored row keeps the id, the announced name and both kinds, which have no
    // edit field.
    VNCClientRow r = rowAt(row);
    r.ip = edtIP->text().trimmed();
    r.port = QString::number(sePort->value());
    r.displayName = edtName->text().trimmed();
    setRow(row, r);
}

void VNCClientsForm::addRow() {
    setRow(-1, newFixedClientRow());
    renumber();
    // The new row is last, and selecting it loads its values into the fields ready for typing.
    selectRow(lstList->topLevelItemCount() - 1);
}

void VNCClientsForm::deleteRow() {
    const int row = selectedRow();
    if (row < 0)
        return;
    if (!askYesNo(resText("SDeleteQuery"), true, this))
        return;
    // takeTopLevelItem() hands the item over to the caller, so it has to be deleted here.
    delete lstList->takeTopLevelItem(row);
    renumber();
    // Refreshed by hand once the count has changed, since the state of btnDown depends on the
    // number of rows.
    rowSelected();
}

void VNCClientsForm::moveRow(int delta) {
    const int row = selectedRow();
    const int to = row + delta;
    // The row needs its own test: with nothing selected, -1 + 1 gives 0, which would pass as a
    // target.
    if (row < 0 || to < 0 || to >= lstList->topLevelItemCount())
        return;
    const VNCClientRow a = rowAt(row);
    const VNCClientRow b = rowAt(to);
    // The two items stay in place and swap contents. Moving row 2 up writes row 1 into 2 and row 2
    // into 1, then the selection follows to 1.
    setRow(row, b);
    setRow(to, a);
    selectRow(to);
}

bool VNCClientsForm::tryAccept() {
    const int bad = firstInvalidFixedRow(rows());
    if (bad < 0)
        return true;
    // The offending row is selected before the message appears, so its address is already in the
    // edit field when the message closes.
    selectRow(bad);
    showError(resText("SInvalidIP"), this);
    return false;
}

void VNCClientsForm::accept() {
    if (tryAccept())
        CnTranslateForm::accept();
}

bool showVNCClientsForm(VNCClientMgr& clients, QWidget* parent) {
    VNCClientsForm form(clients, parent);
    if (form.exec() != QDialog::Accepted)
        return false;
    // The form still exists after exec() returns, so its rows can be read; on Cancel the list is
    // never touched.
    rebuildVNCClients(clients, form.rows());
    return true;
}

}  // namespace vx
