/*
 * Shows the sequencer settings in a dialog and writes them back on OK. The constructor copies the
 * config into the fields, updateHints() fills in the texts, and accept() stores the fields and
 * runs the save callback. Captions, commands and labels are tied together by index alone, so their
 * orders must agree throughout.
 */
#include "backup/time_schedule_form.h"

#include "backup/backup_texts.h"
#include "foundation/config/time_schedule_config.h"
#include "foundation/ui/dialog_buttons.h"
#include "foundation/ui/prompt.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace vx::backup {

TimeScheduleForm::TimeScheduleForm(TimeSheduleConfig& config, std::function<bool()> save,
                                   QWidget* parent)
    : CnTranslateForm(parent), config_(config), save_(std::move(save)) {
    setObjectName(QStringLiteral("FrmTimeSchedule"));
    chkShow = new QCheckBox(this);
    chkShow->setChecked(config.showScheduler);
    // The order here, open 1, close 1, open 2, close 2, is the one accept() reads back by index.
    const QString caps[] = {config.openDev1Cap, config.closeDev1Cap, config.openDev2Cap, config.closeDev2Cap};
    const QString cmds[] = {config.openDev1Cmds, config.closeDev1Cmds, config.openDev2Cmds,
                            config.closeDev2Cmds};
    auto* form = new QFormLayout;
    for (int i = 0; i < 4; ++i) {
        edCaption[size_t(i)] = new QLineEdit(caps[i], this);
        edCommand[size_t(i)] = new QLineEdit(cmds[i], this);
        // Indexes 2 and 3 are the second device's open and close entries.
        if (i >= 2) {
            edCaption[size_t(i)]->setEchoMode(QLineEdit::Password);
            edCommand[size_t(i)]->setEchoMode(QLineEdit::Password);
        }
    }
    for (int i = 0; i < 4; ++i) {
        labels_[size_t(i)] = new QLabel(this);
        form->addRow(labels_[size_t(i)], edCaption[size_t(i)]);
    }
    for (int i = 0; i < 4; ++i) {
        // Labels 0 to 3 belong to the captions and 4 to 7 to the commands, so command 1 has label
        // 5.
        labels_[size_t(4 + i)] = new QLabel(this);
        form->addRow(labels_[size_t(4 + i)], edCommand[size_t(i)]);
    }
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(chkShow);
    layout->addLayout(form);
    addOkCancelRow(this, layout, btnOk, btnCancel);
    // Has to follow the creation of the check box and all eight labels, since it uses their
    // pointers unchecked.
    updateHints();
    formCreated();
}

void TimeScheduleForm::updateHints() {
    setWindowTitle(text("STsCaption"));
    chkShow->setText(text("STsShow"));
    // One name per label, in the order of labels_; a label added there needs a name here, or the
    // loop reads past the end.
    const char* names[] = {"STsCap1", "STsCap2", "STsCap3", "STsCap4",
                           "STsCmd1", "STsCmd2", "STsCmd3", "STsCmd4"};
    for (size_t i = 0; i < labels_.size(); ++i)
        labels_[i]->setText(text(names[i]));
}

void TimeScheduleForm::accept() {
    auto t = [this](int i, bool command) {
        return (command ? edCommand : edCaption)[size_t(i)]->text().trimmed();
    };
    config_.showScheduler = chkShow->isChecked();
    config_.openDev1Cap = t(0, false);
    config_.closeDev1Cap = t(1, false);
    config_.openDev2Cap = t(2, false);
    config_.closeDev2Cap = t(3, false);
    config_.openDev1Cmds = t(0, true);
    config_.closeDev1Cmds = t(1, true);
    config_.openDev2Cmds = t(2, true);
    config_.closeDev2Cmds = t(3, true);
    // A missing callback counts as saved. When saving fails the dialog stays open with the entries
    // still in it, so OK can be tried again.
    if (save_ && !save_()) {
        showError(text("STsSaveFailed"), this);
        return;
    }
    CnTranslateForm::accept();
}

}  // namespace vx::backup
