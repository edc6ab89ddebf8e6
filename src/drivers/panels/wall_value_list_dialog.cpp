/*
 * Shows "number=value" lines in a two-column table and hands back the edited lines when the
 * operator confirms. The two show functions go through editValues, which builds the lines, runs
 * the dialog modally and reads the cleaned result. In the port editor a change in the table
 * reaches valueTyped, which lets autoNumberBelow work out the new rows and writes them back.
 * stored_ holds the values from before the typing, and updating_ keeps the dialog's own writes
 * from being taken for typing.
 */
#include "drivers/panels/wall_value_list_dialog.h"

#include "drivers/panels/wall_settings_rules.h"
#include "foundation/delphi/comma_text.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QTableWidget>
#include <QVBoxLayout>

namespace vx {

WallValueListDialog::WallValueListDialog(Kind kind, const QStringList& lines, QWidget* parent)
    : CnTranslateForm(parent), kind_(kind) {
    const bool ports = kind == Kind::MatrixPorts;
    setWindowTitle(ports ? QStringLiteral("通道连接设置") : QStringLiteral("大屏高级网络设置"));
    auto* layout = new QVBoxLayout(this);
    lstMap = new QTableWidget(static_cast<int>(lines.size()), 2, this);
    lstMap->setObjectName(QStringLiteral("lstMap"));
    lstMap->setHorizontalHeaderLabels(
        {QStringLiteral("屏幕号"),
         ports ? QStringLiteral("矩阵输出端口") : QStringLiteral("IP地址")});
    lstMap->horizontalHeader()->setStretchLastSection(true);
    lstMap->verticalHeader()->hide();
    for (int r = 0; r < lines.size(); ++r) {
        auto* id = new QTableWidgetItem(nameOf(lines[r]));
        // The panel numbers cannot be edited, as lines() builds the names of the result from this
        // column.
        id->setFlags(id->flags() & ~Qt::ItemIsEditable);
        lstMap->setItem(r, 0, id);
        lstMap->setItem(r, 1, new QTableWidgetItem(valueOf(lines[r])));
        // One entry per table row; valueTyped indexes it by row.
        stored_ << valueOf(lines[r]);
    }
    layout->addWidget(lstMap);
    if (ports) {
        chkAutoUpdate = new QCheckBox(QStringLiteral("自动更新"), this);
        chkAutoUpdate->setObjectName(QStringLiteral("chkAutoUpdate"));
        chkAutoUpdate->setChecked(true);
        layout->addWidget(chkAutoUpdate);
        // Connected after the table is filled, so the setItem calls above do not count as typing.
        // The address editor has no such connection and leaves stored_ at its first values.
        connect(lstMap, &QTableWidget::itemChanged, this, &WallValueListDialog::valueTyped);
    }
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("确定(&O)"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("取消(&C)"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    formCreated();
}

QStringList WallValueListDialog::lines() const {
    QStringList out;
    // Both cells of a row were created in the constructor, so item() returns no null here.
    for (int r = 0; r < lstMap->rowCount(); ++r)
        out << lstMap->item(r, 0)->text() + u'=' + lstMap->item(r, 1)->text();
    return out;
}

QStringList WallValueListDialog::cleanedLines() const {
    return wallcfg::cleanedValueLines(lines(), kind_ == Kind::Addresses);
}

void WallValueListDialog::valueTyped(QTableWidgetItem* item) {
    // Skips the changes made by the loop below and those of the number column.
    if (updating_ || item->column() != 1)
        return;
    const int row = item->row();
    if (row < 0 || row >= stored_.size())
        return;
    if (chkAutoUpdate && chkAutoUpdate->isChecked()) {
        // The signal comes after the change, so these lines already hold the typed text; what was
        // there before is known just from stored_.
        QStringList now = lines();
        wallcfg::autoNumberBelow(now, row, item->text(), stored_[row]);
        updating_ = true;  // the rows written below do not number again
        for (int r = row + 1; r < now.size(); ++r)
            lstMap->item(r, 1)->setText(valueOf(now[r]));
        updating_ = false;
    }
    // Runs with automatic numbering off as well, and takes in the rows just numbered, so the next
    // typing is compared with what the table shows now.
    for (int r = 0; r < lstMap->rowCount(); ++r)
        stored_[r] = lstMap->item(r, 1)->text();
}

namespace {

// The rows follow ids, not values. After a cancel, values is left untouched.
bool editValues(WallValueListDialog::Kind kind, const QStringList& ids, QStringList& values,
                QWidget* parent) {
    WallValueListDialog dialog(kind, wallcfg::valueLines(ids, values), parent);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    values = dialog.cleanedLines();
    return true;
}

}  // namespace

bool showLargeScrNetAdv(const QStringList& ids, QStringList& values, QWidget* parent) {
    return editValues(WallValueListDialog::Kind::Addresses, ids, values, parent);
}

bool showLargeScrLink(const QStringList& ids, QStringList& values, QWidget* parent) {
    return editValues(WallValueListDialog::Kind::MatrixPorts, ids, values, parent);
}

}  // namespace vx
