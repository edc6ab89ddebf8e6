#include "foundation/ui/dialog_buttons.h"

#include "foundation/lang/lang_mgr.h"
#include "foundation/lang/resource_texts.h"

#include <QBoxLayout>
#include <QDialog>
#include <QPushButton>

namespace vx {

namespace {

constexpr RegisteredText kDialogButtonTexts[] = {
    {"SBtnDlgOk", u"确定(&O)"},
    {"SBtnDlgCancel", u"取消(&C)"},
};

// The current language's caption of a button of the row (registered on first use).
QString dialogButtonText(const char* name) {
    static const bool registered = [] {
        registerLanguageTexts(kDialogButtonTexts);
        return true;
    }();
    (void)registered;
    return resText(name);
}

}  // namespace

std::span<const RegisteredText> dialogButtonTexts() {
    return kDialogButtonTexts;
}

void addOkCancelRow(QDialog* dialog, QBoxLayout* layout, QPushButton*& ok, QPushButton*& cancel) {
    auto* row = new QHBoxLayout();
    row->addStretch();
    ok = new QPushButton(dialogButtonText("SBtnDlgOk"), dialog);
    ok->setObjectName(QStringLiteral("btnOK"));
    ok->setDefault(true);
    cancel = new QPushButton(dialogButtonText("SBtnDlgCancel"), dialog);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    row->addWidget(ok);
    row->addWidget(cancel);
    layout->addLayout(row);
    // Through the dialog's own accept() and reject(), which a dialog overrides to check or
    // apply what it holds.
    QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
}

}  // namespace vx
