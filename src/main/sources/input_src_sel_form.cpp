/*
 * Lists wall windows in a modal dialog and closes the selected one through the callback stored
 * with it. inputSrcWindows turns the candidates of the input search into such entries, and
 * showInputSrcSelForm runs the dialog on its own copy of them. Row i of the list widget stands for
 * windows_[i], so both are filled in the same order and must shrink together.
 */
#include "main/sources/input_src_sel_form.h"

#include "foundation/delphi/format_text.h"
#include "foundation/lang/resource_texts.h"
#include "main/channels/channel_data.h"
#include "main/channels/input_pickers.h"
#include "main/look/shell_texts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace vx {

VXInputSrcSelForm::VXInputSrcSelForm(const QString& kindName, QList<InputSrcWindow> windows,
                                     QWidget* parent)
    : CnTranslateForm(parent), windows_(std::move(windows)) {
    setObjectName(QStringLiteral("VXInputSrcSelForm"));
    setWindowTitle(QStringLiteral("输入端口信号源管理"));
    const QString format = shellText("SAllInputsInUse");
    lblInfo = new QLabel(delphiFormat(format, {kindName}), this);
    lblInfo->setObjectName(QStringLiteral("lblInfo"));
    lblInfo->setWordWrap(true);
    lstWindows = new QListWidget(this);
    lstWindows->setObjectName(QStringLiteral("lstWindows"));
    for (const InputSrcWindow& w : windows_)
        lstWindows->addItem(listText(w));
    btnClose = new QPushButton(QStringLiteral("关闭(&X)"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnOK = new QPushButton(QStringLiteral("确定(&O)"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("取消(&C)"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnClose);
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    auto* group = new QVBoxLayout(this);
    group->addWidget(lblInfo);
    group->addWidget(lstWindows);
    group->addLayout(buttons);
    resize(420, 320);

    // This button neither accepts nor rejects, so the dialog stays open and several windows can be
    // closed in turn.
    connect(btnClose, &QPushButton::clicked, this, &VXInputSrcSelForm::closeSelected);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    formCreated();
}

QString VXInputSrcSelForm::listText(const InputSrcWindow& window) {
    // Trimming serves the test only: a caption of blanks counts as missing, while a real one is
    // shown with its spaces.
    if (!window.caption.trimmed().isEmpty())
        return window.caption;
    return shellText("SWindowNoCaption").arg(window.wndId);
}

void VXInputSrcSelForm::closeSelected() {
    const int row = lstWindows->currentRow();
    // A list widget can have a current row that is not selected, so both are checked before
    // anything is closed.
    if (row < 0 || row >= windows_.size() || !lstWindows->currentItem() ||
        !lstWindows->currentItem()->isSelected())
        return;
    const InputSrcWindow& w = windows_.at(row);
    // When the callback is missing or returns false, the entry and its row both stay.
    if (!w.close || !w.close())
        return;
    // This ends the life of the element w refers to, so w must not be used from here on.
    windows_.removeAt(row);
    // takeItem hands ownership of the item to the caller, hence the delete.
    delete lstWindows->takeItem(row);
}

bool showInputSrcSelForm(const QString& kindName, const QList<InputSrcWindow>& windows,
                         QWidget* parent) {
    VXInputSrcSelForm form(kindName, windows, parent);
    return form.exec() == QDialog::Accepted;
}

QList<InputSrcWindow> inputSrcWindows(const std::vector<InputPickCandidate>& candidates,
                                      const std::function<void(ChannelData*)>& closeInput) {
    QList<InputSrcWindow> windows;
    for (const InputPickCandidate& c : candidates) {
        // The callback below captures this raw pointer, so the channel must outlive the returned
        // list.
        ChannelData* entry = c.entry;
        InputSrcWindow w;
        // A window without caption is listed by its input's name.
        w.caption = c.caption.isEmpty() && entry ? entry->getDisplayName() : c.caption;
        // closeInput is captured by value, so the entry stays usable after the caller's function
        // object is gone.
        w.close = [closeInput, entry] {
            if (!closeInput || !entry)
                return false;
            closeInput(entry);
            return true;
        };
        windows.append(std::move(w));
    }
    return windows;
}

}  // namespace vx
