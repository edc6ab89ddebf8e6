/*
 * Runs the modal table that links input channels to matrices or stream servers. The constructor
 * fills each row through inputMapRowOf, the delegate then edits only the texts of the tree items,
 * and applyRows hands those texts to applyInputMapRow, so this form changes no channel before OK.
 * Row i of the table stands for channels_[i]; deviceChoices and applyRows both index by that
 * position, so the rows must keep the order in which they were filled. The channel pointers are
 * not owned and have to stay valid while the form is open.
 */
#include "main/sources/input_map_form.h"

#include "foundation/ui/prompt.h"
#include "main/channels/channel_data.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QSpinBox>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace vx {
namespace {

// The value a port's spin box showed when it opened.
constexpr const char* kShownPort = "vxShownPort";

// The editors of the table: none for the input number, a fixed list for the device, a spin
// box for the port, a line edit for the name.
class InputMapDelegate : public QStyledItemDelegate {
public:
    // The delegate is a child of the form it refers to, so form_ stays valid for as long as the
    // delegate lives.
    explicit InputMapDelegate(VXInputMapForm& form) : QStyledItemDelegate(&form), form_(form) {}

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override {
        switch (index.column()) {
            case VXInputMapForm::kColInput:
                // Qt's editable flag covers a whole tree item, not one column, so returning no
                // editor here is what keeps the input number read-only.
                return nullptr;
            case VXInputMapForm::kColDevice: {
                auto* box = new QComboBox(parent);
                box->setEditable(false);
                // The list follows the form's selection, not `index`. With several rows selected
                // the topmost one decides it, so stream servers appear only if that row is a VGA
                // or DVI input.
                box->addItems(form_.deviceChoices());
                return box;
            }
            case VXInputMapForm::kColPort: {
                auto* spin = new QSpinBox(parent);
                spin->setRange(1, VXInputMapForm::kMaxPort);
                return spin;
            }
            default:
                return QStyledItemDelegate::createEditor(parent, option, index);
        }
    }

    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        if (auto* box = qobject_cast<QComboBox*>(editor)) {
            // findText gives -1 when the stored text is not among the choices, for example a
            // matrix kind that is no longer enabled. The box then opens with nothing selected, and
            // setModelData leaves the cell alone unless an entry is picked.
            box->setCurrentIndex(box->findText(index.data().toString()));
            return;
        }
        if (auto* spin = qobject_cast<QSpinBox*>(editor)) {
            // A row without a port (0) shows the lowest port; only a value the operator then
            // changes is a port chosen.
            spin->setValue(index.data().toInt());
            // This reads the value back from the spin box because setValue clamps to the range: a
            // cell with 0 is remembered as 1, which is what setModelData has to compare with.
            spin->setProperty(kShownPort, spin->value());
            return;
        }
        QStyledItemDelegate::setEditorData(editor, index);
    }

    void setModelData(QWidget* editor, QAbstractItemModel* model,
                      const QModelIndex& index) const override {
        if (auto* box = qobject_cast<QComboBox*>(editor)) {
            if (box->currentIndex() >= 0)
                model->setData(index, box->currentText());
            return;
        }
        if (auto* spin = qobject_cast<QSpinBox*>(editor)) {
            // Opening and closing the editor on a cell with 0 compares 1 with 1 and keeps the 0;
            // entering 5 compares 5 with 1 and stores "5".
            if (spin->value() != spin->property(kShownPort).toInt())
                model->setData(index, QString::number(spin->value()));
            return;
        }
        QStyledItemDelegate::setModelData(editor, model, index);
    }

private:
    VXInputMapForm& form_;
};

}  // namespace

// Both arguments are moved into members, so the body has to read channels_ and choices_; the
// parameters are already emptied when it runs.
VXInputMapForm::VXInputMapForm(QList<ChannelData*> channels, InputMapChoices choices,
                               QWidget* parent)
    : CnTranslateForm(parent), channels_(std::move(channels)), choices_(std::move(choices)) {
    setObjectName(QStringLiteral("VXInputMapForm"));
    setWindowTitle(QStringLiteral("输入信号配置"));
    grpInput = new QGroupBox(QStringLiteral("输入信号设置"), this);
    grpInput->setObjectName(QStringLiteral("grpInput"));
    lstInput = new QTreeWidget(grpInput);
    lstInput->setObjectName(QStringLiteral("lstInput"));
    lstInput->setRootIsDecorated(false);
    lstInput->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Sorting would break the match between row position and channels_, and OK would then write
    // rows into the wrong channels.
    lstInput->setSortingEnabled(false);
    lstInput->header()->setSectionsMovable(false);
    lstInput->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                              QAbstractItemView::SelectedClicked);
    lstInput->setHeaderLabels({QStringLiteral("输入通道"), QStringLiteral("输入通道名称"),
                               QStringLiteral("关联设备"), QStringLiteral("关联端口")});
    lstInput->setItemDelegate(new InputMapDelegate(*this));
    for (const ChannelData* e : channels_) {
        const InputMapRow row = inputMapRowOf(*e, choices_.servers);
        auto* item = new QTreeWidgetItem(lstInput);
        // This makes every column of the row editable; the delegate takes the input number out
        // again.
        item->setFlags(item->flags() | Qt::ItemIsEditable);
        item->setText(kColInput, inputChannelText(*e));
        item->setTextAlignment(kColInput, Qt::AlignCenter);
        item->setText(kColName, row.name);
        item->setText(kColDevice, row.device);
        item->setText(kColPort, QString::number(row.port));
    }
    lstInput->header()->resizeSection(kColName, 160);
    lstInput->header()->resizeSection(kColDevice, 120);

    btnReset = new QPushButton(QStringLiteral("重置(&R)"), this);
    btnReset->setObjectName(QStringLiteral("btnReset"));
    btnOK = new QPushButton(QStringLiteral("确定(&O)"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("取消(&C)"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));

    auto* grpLayout = new QVBoxLayout(grpInput);
    grpLayout->addWidget(lstInput);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnReset);
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(grpInput);
    layout->addLayout(buttons);
    resize(560, 420);

    connect(btnReset, &QPushButton::clicked, this, &VXInputMapForm::resetRows);
    connect(btnOK, &QPushButton::clicked, this, &VXInputMapForm::applyRows);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    formCreated();
}

// Works out the row from the selection, because the delegate calls it while an editor is being
// created. If neither a selected nor a current row exists, the channel passed on is null and the
// list holds no servers.
QStringList VXInputMapForm::deviceChoices() const {
    int row = -1;
    for (const QTreeWidgetItem* item : lstInput->selectedItems()) {
        // The selected items need not come in row order, so the lowest index is searched for. The
        // cast is needed only because indexOfTopLevelItem takes a non-const pointer; the item is
        // not changed.
        const int i = lstInput->indexOfTopLevelItem(const_cast<QTreeWidgetItem*>(item));
        if (i >= 0 && (row < 0 || i < row))
            row = i;
    }
    if (row < 0 && lstInput->currentItem())
        row = lstInput->indexOfTopLevelItem(lstInput->currentItem());
    const ChannelData* e = row >= 0 && row < channels_.size() ? channels_.at(row) : nullptr;
    return linkDeviceChoices(e, choices_.enabledMatrices, choices_.servers);
}

// Only the table texts change, and the names are kept. Cancel after a reset therefore leaves the
// channels with their old links.
void VXInputMapForm::resetRows() {
    for (int i = 0; i < lstInput->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = lstInput->topLevelItem(i);
        item->setText(kColDevice, noLinkText());
        item->setText(kColPort, QStringLiteral("0"));
    }
}

void VXInputMapForm::applyRows() {
    // Taking the smaller count keeps the index valid for both the table and channels_.
    const int n = std::min<int>(lstInput->topLevelItemCount(), int(channels_.size()));
    for (int i = 0; i < n; ++i) {
        const QTreeWidgetItem* item = lstInput->topLevelItem(i);
        InputMapRow row;
        row.name = item->text(kColName);
        row.device = item->text(kColDevice);
        row.port = item->text(kColPort).toInt();
        // An unknown device text does not stop the loop: the operator gets a message for that row,
        // its name and port are still stored, the remaining rows are applied and the dialog is
        // accepted.
        if (const std::optional<QString> unknown =
                applyInputMapRow(*channels_.at(i), row, choices_.servers))
            showInformation(*unknown, this);
    }
    accept();
}

bool showInputMapForm(const QList<ChannelData*>& channels, const InputMapChoices& choices,
                      QWidget* parent) {
    // When this returns true the channels have already been changed by applyRows; closing or
    // cancelling the dialog gives false.
    VXInputMapForm form(channels, choices, parent);
    return form.exec() == QDialog::Accepted;
}

}  // namespace vx
