/*
 * Shows three console switches in a modal dialog and hands the choices back through the caller's
 * variables. The constructor fills the check boxes from the incoming flags; showSystemSetForm runs
 * the dialog and reads the boxes once it is accepted. Nothing is stored or sent here, so acting on
 * the changed flags is the caller's job.
 */
#include "codecs/cards/system_set_form.h"

#include "codecs/boxes/box_texts.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace vx::codecs {
namespace {

// Builds the text key from the control name: "btnOk" looks up "TVXSystemSetForm.btnOk.Caption".
QString setCap(const char* control) {
    return boxText(QByteArray("TVXSystemSetForm.").append(control).append(".Caption").constData());
}

}  // namespace

SystemSetForm::SystemSetForm(bool touchMode, bool preConnect, bool networkMode, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("VXSystemSetForm"));
    setWindowTitle(setCap("Form"));
    cbTouchMode = new QCheckBox(setCap("cbTouchMode"), this);
    cbTouchMode->setChecked(touchMode);
    cbPreConnect = new QCheckBox(setCap("cbPreConnect"), this);
    cbPreConnect->setChecked(preConnect);
    cbUseNet = new QCheckBox(setCap("cbUseNet"), this);
    cbUseNet->setChecked(networkMode);
    auto* preLabel = new QLabel(setCap("lblPreConnect"), this);
    // The disabled box still carries its state, so showSystemSetForm copies back the value that
    // came in.
    cbPreConnect->setEnabled(false);
    preLabel->setEnabled(false);
    auto* form = new QFormLayout;
    form->addRow(setCap("lblTouch"), cbTouchMode);
    form->addRow(preLabel, cbPreConnect);
    form->addRow(setCap("lblUseNet"), cbUseNet);
    btnOk = new QPushButton(setCap("btnOk"), this);
    btnClose = new QPushButton(setCap("btnClose"), this);
    // Enter triggers the default button, so a stray key press closes the dialog without applying
    // anything.
    btnClose->setDefault(true);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(btnOk);
    row->addWidget(btnClose);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(row);
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
}

bool showSystemSetForm(bool& touchMode, bool& preConnect, bool& networkMode, QWidget* parent,
                       const std::function<int(QDialog&)>& exec) {
    SystemSetForm form(touchMode, preConnect, networkMode, parent);
    if ((exec ? exec(form) : form.exec()) != QDialog::Accepted)
        return false;
    touchMode = form.cbTouchMode->isChecked();
    preConnect = form.cbPreConnect->isChecked();
    networkMode = form.cbUseNet->isChecked();
    return true;
}

}  // namespace vx::codecs
