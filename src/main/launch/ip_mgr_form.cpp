/*
 * Lets the operator edit the controller list through one set of edits below a table. The table
 * holds the data as text: a selected row is copied into the edits, and each change there is copied
 * back to that row. Both directions run through signals, so a shared flag keeps a programmatic
 * change of the edits from being taken for typing. Nothing reaches the configuration until the
 * dialog has been accepted.
 */
#include "main/launch/ip_mgr_form.h"

#include "foundation/ini/encrypt_ini_file.h"
#include "foundation/lang/resource_texts.h"
#include "foundation/ui/hot_key_field.h"
#include "foundation/ui/prompt.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeySequenceEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace vx {

namespace {
// Unscoped, so that the values serve directly as column numbers; their order must match the header
// labels and the texts of the rows added in the constructor.
enum IpColumn { kIpColNo, kIpColIP, kIpColName, kIpColKey };
}

IPMgrForm::IPMgrForm(const std::vector<ControllerIp>& rows, QWidget* parent)
    : CnTranslateForm(parent) {
    setObjectName(QStringLiteral("IPMgrForm"));
    setWindowTitle(QStringLiteral("拼接器管理"));
    auto* outer = new QVBoxLayout(this);
    lstIPList = new QTreeWidget(this);
    lstIPList->setObjectName(QStringLiteral("lstIPList"));
    lstIPList->setRootIsDecorated(false);
    lstIPList->setHeaderLabels({QStringLiteral("序号"), QStringLiteral("IP地址"),
                                QStringLiteral("名称"), QStringLiteral("热键")});
    for (const auto& [col, w] : {std::pair{0, 40}, {1, 130}, {2, 90}, {3, 90}})
        lstIPList->setColumnWidth(col, w);
    outer->addWidget(lstIPList, 1);
    auto* form = new QFormLayout();
    edtIP = new QLineEdit(this);
    edtIP->setObjectName(QStringLiteral("edtIP"));
    edtName = new QLineEdit(this);
    edtName->setObjectName(QStringLiteral("edtName"));
    hkKey = new HotKeyField(this);
    hkKey->setObjectName(QStringLiteral("hkKey"));
    form->addRow(QStringLiteral("IP地址:"), edtIP);
    form->addRow(QStringLiteral("名称:"), edtName);
    form->addRow(QStringLiteral("热键:"), hkKey);
    outer->addLayout(form);
    auto* buttons = new QHBoxLayout();
    btnAdd = new QPushButton(QStringLiteral("添加"), this);
    btnAdd->setObjectName(QStringLiteral("btnAdd"));
    btnDelete = new QPushButton(QStringLiteral("删除"), this);
    btnDelete->setObjectName(QStringLiteral("btnDelete"));
    btnOK = new QPushButton(QStringLiteral("确定(&O)"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnCancel = new QPushButton(QStringLiteral("取消(&C)"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    buttons->addWidget(btnAdd);
    buttons->addWidget(btnDelete);
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    outer->addLayout(buttons);

    // The number column starts empty and is filled by renumber() once all rows are there.
    for (const ControllerIp& r : rows)
        new QTreeWidgetItem(lstIPList, {QString(), r.ip, r.name, r.hotKey});
    renumber();
    // Called by hand before the signals are connected, because no selection change has happened
    // yet: with no row selected it disables the edits and the delete button.
    rowSelected();
    connect(lstIPList, &QTreeWidget::itemSelectionChanged, this, &IPMgrForm::rowSelected);
    connect(edtIP, &QLineEdit::textChanged, this, &IPMgrForm::editChanged);
    connect(edtName, &QLineEdit::textChanged, this, &IPMgrForm::editChanged);
    connect(hkKey, &QKeySequenceEdit::keySequenceChanged, this, &IPMgrForm::editChanged);
    connect(btnAdd, &QPushButton::clicked, this, &IPMgrForm::addRow);
    connect(btnDelete, &QPushButton::clicked, this, &IPMgrForm::deleteRow);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    formCreated();
}

// The number is the position plus one and no lasting id, so it has to be set again after each
// insertion or removal.
void IPMgrForm::renumber() {
    for (int i = 0; i < lstIPList->topLevelItemCount(); ++i)
        lstIPList->topLevelItem(i)->setText(kIpColNo, QString::number(i + 1));
}

void IPMgrForm::addRow() {
    // At the limit the button does nothing.
    if (lstIPList->topLevelItemCount() >= kMaxControllerIps)
        return;
    auto* item = new QTreeWidgetItem(lstIPList);
    // Clearing the edits fires editChanged() while the earlier row may still be selected; without
    // the flag that row would lose its texts.
    guard_ = true;
    edtIP->clear();
    edtName->clear();
    hkKey->clear();
    guard_ = false;
    lstIPList->setCurrentItem(item);
    item->setSelected(true);
    renumber();
}

void IPMgrForm::deleteRow() {
    QTreeWidgetItem* item = lstIPList->currentItem();
    // A row can be current without being selected, and then there is nothing to delete.
    if (!item || !item->isSelected())
        return;
    if (!askYesNo(resText("SDeleteQuery"), true, this))
        return;
    // Deleting an item also removes it from the tree; the rows below move up, hence the new
    // numbers.
    delete item;
    renumber();
}

void IPMgrForm::rowSelected() {
    QTreeWidgetItem* item = lstIPList->currentItem();
    // Both conditions are needed, since the tree can keep a current row after its selection was
    // taken away.
    const bool has = item && item->isSelected();
    for (QWidget* w : {static_cast<QWidget*>(edtIP), static_cast<QWidget*>(edtName),
                       static_cast<QWidget*>(hkKey), static_cast<QWidget*>(btnDelete)})
        w->setEnabled(has);
    // The widgets were enabled or disabled above in either case; only the loading of texts is
    // skipped.
    if (!has || guard_)
        return;
    // Setting the first edit would otherwise call editChanged(), which copies all three edits: the
    // row would receive the name and hot key still shown from the row before.
    guard_ = true;
    edtIP->setText(item->text(kIpColIP));
    edtName->setText(item->text(kIpColName));
    // Read and written in the portable form, so the stored text does not depend on the platform or
    // its language.
    hkKey->setKeySequence(
        QKeySequence::fromString(item->text(kIpColKey), QKeySequence::PortableText));
    guard_ = false;
}

void IPMgrForm::editChanged() {
    QTreeWidgetItem* item = lstIPList->currentItem();
    if (guard_ || !item || !item->isSelected())
        return;
    guard_ = true;
    // All three columns are written, whichever edit has changed. The texts are taken as typed, so
    // a half-entered address is in the table too.
    item->setText(kIpColIP, edtIP->text());
    item->setText(kIpColName, edtName->text());
    item->setText(kIpColKey, hkKey->keySequence().toString(QKeySequence::PortableText));
    guard_ = false;
}

// Gives back every row, also unfinished ones; writeControllerIps() sorts those out when storing.
std::vector<ControllerIp> IPMgrForm::rows() const {
    std::vector<ControllerIp> out;
    for (int i = 0; i < lstIPList->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = lstIPList->topLevelItem(i);
        out.push_back({item->text(kIpColIP), item->text(kIpColName), item->text(kIpColKey)});
    }
    return out;
}

bool showIPMgr(EncryptIniFile& ini, QWidget* parent) {
    IPMgrForm form(readControllerIps(ini), parent);
    if (form.exec() != QDialog::Accepted)
        return false;
    writeControllerIps(ini, form.rows());
    return true;
}

}  // namespace vx
