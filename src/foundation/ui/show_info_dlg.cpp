/*
 * Builds a box around a read-only memo, and offers one call that fills it and runs it until the
 * operator closes it.
 */
#include "foundation/ui/show_info_dlg.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace vx {

ShowInfoDlg::ShowInfoDlg(QWidget* parent) : CnTranslateForm(parent) {
    setWindowTitle(QStringLiteral("信息"));
    groupBox = new QGroupBox(QStringLiteral("输出内容"), this);
    groupBox->setObjectName(QStringLiteral("GroupBox1"));
    cxMemo1 = new QPlainTextEdit(groupBox);
    cxMemo1->setObjectName(QStringLiteral("cxMemo1"));
    // Read-only still lets the operator select and copy the text, which a disabled memo would not.
    cxMemo1->setReadOnly(true);
    cxMemo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto* inner = new QVBoxLayout(groupBox);
    inner->addWidget(cxMemo1);
    btnOk = new QPushButton(QStringLiteral("确定(&O)"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setDefault(true);
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOk);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(groupBox);
    layout->addLayout(buttons);
    resize(480, 360);
    // Called last, when the child widgets exist and carry their object names.
    formCreated();
}

// Replaces what the memo held; tags in the text are shown as typed, not rendered.
void ShowInfoDlg::setText(const QString& text) {
    cxMemo1->setPlainText(text);
}

QString ShowInfoDlg::text() const {
    return cxMemo1->toPlainText();
}

// exec() blocks until the box closes, so the dialog can live on the stack.
void showInfoDlg(const QString& text, QWidget* parent) {
    ShowInfoDlg dlg(parent);
    dlg.setText(text);
    dlg.exec();
}

}  // namespace vx
