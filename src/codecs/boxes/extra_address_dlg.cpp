/*
 * Keeps a codec's list of extra addresses in step with a tree of rows. Showing the dialog for the
 * first time reads the list from the codec. Adding, editing and deleting then follow one path:
 * refuse while the worker is busy, check or confirm the request, send one change, and alter the
 * rows once the codec returns 0. A failed change leaves the rows alone and goes through a shared
 * report, which for an unanswered request also starts timed rereads. The entry dialog checks the
 * form of what was typed; the list dialog checks it against the main address and the other rows.
 */
#include "codecs/boxes/extra_address_dlg.h"

#include "codecs/boxes/box_info.h"
#include "codecs/boxes/box_texts.h"
#include "codecs/decoder_texts.h"
#include "foundation/ui/prompt.h"

#include <QEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QJsonObject>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace vx::codecs {
namespace {

// Joins the two parts into a text key, so "TIPAddEditDlg" and "btnOk" look up
// "TIPAddEditDlg.btnOk.Caption". The temporary key lives until the end of the full expression, so
// its pointer holds for the whole lookup call.
QString ipCap(const char* form, const char* control) {
    return boxText(QByteArray(form).append('.').append(control).append(".Caption").constData());
}

QLineEdit* dottedEdit(QWidget* parent, const char* name) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9]{1,3}(\\.[0-9]{1,3}){3}")), e));
    return e;
}

}  // namespace

QString extraAddressRefusal(const QString& ip, const QString& mainIp, const QStringList& rows,
                            int skipRow) {
    if (ip.trimmed().isEmpty())
        return boxText("SBoxIpEmpty");
    if (ip == mainIp)
        return boxText("SBoxIpIsMain", {ip});
    for (int i = 0; i < rows.size(); ++i) {
        if (i != skipRow && rows[i] == ip)
            return boxText("SBoxIpExists", {ip});
    }
    return QString();
}

IpAddEditDlg::IpAddEditDlg(const QString& ip, const QString& mask, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("IPAddEditDlg"));
    setWindowTitle(ipCap("TIPAddEditDlg", "Form"));
    mskedt_ip = dottedEdit(this, "mskedt_ip");
    mskedt_submask = dottedEdit(this, "mskedt_submask");
    mskedt_ip->setText(ip);
    mskedt_submask->setText(mask);
    // The filter lets this dialog see the mask field gain focus, without a line edit subclass.
    mskedt_submask->installEventFilter(this);
    auto* form = new QFormLayout;
    form->addRow(ipCap("TIPAddEditDlg", "lblIp"), mskedt_ip);
    form->addRow(ipCap("TIPAddEditDlg", "lblMask"), mskedt_submask);
    btnOk = new QPushButton(ipCap("TIPAddEditDlg", "btnOk"), this);
    btnOk->setDefault(true);
    btnCancel = new QPushButton(ipCap("TIPAddEditDlg", "btnCancel"), this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    connect(btnOk, &QPushButton::clicked, this, &IpAddEditDlg::onOk);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Fills in a common mask when the operator enters an empty mask field; a mask already there is
// kept. The event is still passed on, so the field handles its focus as usual.
bool IpAddEditDlg::eventFilter(QObject* watched, QEvent* event) {
    if (watched == mskedt_submask && event->type() == QEvent::FocusIn &&
        mskedt_submask->text().trimmed().isEmpty())
        mskedt_submask->setText(QStringLiteral("255.255.255.0"));
    return QDialog::eventFilter(watched, event);
}

// Address and mask go through the same check, address first. A failure keeps the dialog open with
// the focus on the field to correct, so the dialog is accepted through here with both fields
// passed.
void IpAddEditDlg::onOk() {
    if (!isUsableAddress(mskedt_ip->text())) {
        showInformation(boxText("SBoxBadIp"), this);
        mskedt_ip->setFocus();
        return;
    }
    if (!isUsableAddress(mskedt_submask->text())) {
        showInformation(boxText("SBoxBadMask"), this);
        mskedt_submask->setFocus();
        return;
    }
    accept();
}

ExtraAddressDlg::ExtraAddressDlg(const BoxTarget& target, BoxEnv env, const BoxDialogHooks& hooks,
                                 QWidget* parent)
    : QDialog(parent), target_(target), hooks_(hooks) {
    setObjectName(QStringLiteral("AddModifyIP"));
    setWindowTitle(ipCap("TAddModifyIP", "Form") + QStringLiteral("- [%1]").arg(target.ip));
    worker_ = new BoxWorker(std::move(env), this);
    lstIPList = new QTreeWidget(this);
    lstIPList->setObjectName(QStringLiteral("lstIPList"));
    lstIPList->setRootIsDecorated(false);
    lstIPList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lstIPList->setHeaderLabels({ipCap("TAddModifyIP", "colNo"), ipCap("TAddModifyIP", "colIp"),
                                ipCap("TAddModifyIP", "colMask")});
    auto* group = new QGroupBox(ipCap("TAddModifyIP", "grpList"), this);
    auto* gl = new QVBoxLayout(group);
    gl->addWidget(lstIPList);
    bitBtnAdd = new QPushButton(ipCap("TAddModifyIP", "bitBtnAdd"), this);
    bitBtnEdit = new QPushButton(ipCap("TAddModifyIP", "bitBtnEdit"), this);
    BitBtnDelete = new QPushButton(ipCap("TAddModifyIP", "BitBtnDelete"), this);
    BitBtnCancel = new QPushButton(ipCap("TAddModifyIP", "BitBtnCancel"), this);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {bitBtnAdd, bitBtnEdit, BitBtnDelete})
        buttons->addWidget(b);
    buttons->addStretch(1);
    buttons->addWidget(BitBtnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addLayout(buttons);
    resize(460, 360);
    connect(bitBtnAdd, &QPushButton::clicked, this, &ExtraAddressDlg::add);
    connect(bitBtnEdit, &QPushButton::clicked, this, &ExtraAddressDlg::edit);
    connect(BitBtnDelete, &QPushButton::clicked, this, &ExtraAddressDlg::remove);
    // Closing counts as accepting: changes were sent to the codec one by one as they were made, so
    // there is nothing to roll back.
    connect(BitBtnCancel, &QPushButton::clicked, this, &QDialog::accept);
    // The close button is left out, so the dialog can be closed while a request is running.
    connect(worker_, &BoxWorker::busyChanged, this, [this](bool busy) {
        for (QPushButton* b : {bitBtnAdd, bitBtnEdit, BitBtnDelete})
            b->setEnabled(!busy);
    });
}

void ExtraAddressDlg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Show events can come again, for example after hiding and showing the dialog, so the flag
    // limits the automatic read to the first one.
    if (!loadedOnce_) {
        loadedOnce_ = true;
        load();
    }
}

void ExtraAddressDlg::load() {
    read({});
}

// An empty callback marks a plain load, which redraws the list and emits loaded() even when the
// codec gave no answer. With a callback, an unanswered read leaves the present rows standing and
// just reports false, so a retry does not blank the list.
void ExtraAddressDlg::read(std::function<void(bool answered)> answered) {
    struct List {
        // Starts below zero because a negative count means no answer; zero is a valid, empty list.
        int count = -1;
        QJsonArray list;
    };
    worker_->run(
        target_,
        [](DecoderHelper& d) {
            List l;
            l.count = d.getMultiIpList(l.list);
            return l;
        },
        [this, answered = std::move(answered)](const List& l) {
            if (l.count >= 0 || !answered) {
                lstIPList->clear();
                for (const QJsonValue& v : l.list) {
                    const QJsonObject o = v.toObject();
                    auto* item = new QTreeWidgetItem(
                        lstIPList, {QString(), o.value(QStringLiteral("IP")).toString(),
                                    o.value(QStringLiteral("SubMask")).toString()});
                    item->setSelected(true);
                }
                renumber();
                Q_EMIT loaded();
            }
            if (answered)
                answered(l.count >= 0);
        });
}

// Each unanswered read uses up one try: from 10 the count falls to 0 and the rereading ends
// without a message. At 2000 ms a round, that is at least 20 seconds of waiting. The timer is
// bound to the dialog, so it does not fire once the dialog is destroyed.
void ExtraAddressDlg::rereadUntilAnswered(int triesLeft) {
    if (triesLeft <= 0)
        return;
    QTimer::singleShot(rereadIntervalMs, this, [this, triesLeft] {
        if (worker_->busy()) {
            rereadUntilAnswered(triesLeft);  // the operator's own request goes first
            return;
        }
        read([this, triesLeft](bool answered) {
            if (!answered)
                rereadUntilAnswered(triesLeft - 1);
        });
    });
}

QStringList ExtraAddressDlg::rowIps() const {
    QStringList ips;
    for (int i = 0; i < lstIPList->topLevelItemCount(); ++i)
        ips << lstIPList->topLevelItem(i)->text(1);
    return ips;
}

// Column 0 holds the position counted from 1. Run it after rows are added or removed: deleting row
// 2 of 3 turns the old number 3 into 2.
void ExtraAddressDlg::renumber() {
    for (int i = 0; i < lstIPList->topLevelItemCount(); ++i)
        lstIPList->topLevelItem(i)->setText(0, QString::number(i + 1));
}

void ExtraAddressDlg::report(int code) {
    if (code == -1) {
        // Not answered: the card may have made the change; what it holds is read again.
        showInformation(boxText("SBoxNoAnswerReread"), this);
        rereadUntilAnswered(kRereadTries);
        return;
    }
    showInformation(boxResultText(code), this);
}

void ExtraAddressDlg::add() {
    if (worker_->busy())
        return;
    // Counts the rows now in the list: with 14 another address may be entered, with 15 it is
    // refused before the entry dialog opens.
    if (lstIPList->topLevelItemCount() >= kMaxExtraAddresses) {
        showInformation(boxText("SBoxIpTooMany"), this);
        return;
    }
    IpAddEditDlg entry(QString(), QString(), this);
    if (hooks_.run(entry) != QDialog::Accepted)
        return;
    const QString ip = entry.mskedt_ip->text().trimmed();
    const QString mask = entry.mskedt_submask->text().trimmed();
    if (const QString why = extraAddressRefusal(ip, target_.ip, rowIps()); !why.isEmpty()) {
        showInformation(why, this);
        return;
    }
    worker_->run(
        target_, [ip, mask](DecoderHelper& d) { return d.addMultiIp({{ip, mask}}); },
        [this, ip, mask](int code) {
            if (code != 0) {
                report(code);
                Q_EMIT changed(false);
                return;
            }
            // The tree given as parent takes ownership of the new row and appends it at the end.
            new QTreeWidgetItem(lstIPList, {QString(), ip, mask});
            renumber();
            Q_EMIT changed(true);
        });
}

void ExtraAddressDlg::edit() {
    if (worker_->busy())
        return;
    // value(0) gives null when nothing is selected; with several rows selected, a single one is
    // edited.
    QTreeWidgetItem* row = lstIPList->selectedItems().value(0);
    if (!row) {
        showInformation(boxText("SBoxNothingToEdit"), this);
        return;
    }
    const QString oldIp = row->text(1), oldMask = row->text(2);
    IpAddEditDlg entry(oldIp, oldMask, this);
    if (hooks_.run(entry) != QDialog::Accepted)
        return;
    const QString ip = entry.mskedt_ip->text().trimmed();
    const QString mask = entry.mskedt_submask->text().trimmed();
    // Both fields must match to count as unchanged, so a new mask for the same address is still
    // sent.
    if (ip == oldIp && mask == oldMask) {
        showInformation(boxText("SBoxIpUnchanged"), this);
        return;
    }
    if (const QString why =
            extraAddressRefusal(ip, target_.ip, rowIps(), lstIPList->indexOfTopLevelItem(row));
        !why.isEmpty()) {
        showInformation(why, this);
        return;
    }
    // The reply arrives later, so the row's index is kept for it instead of the item pointer.
    const int at = lstIPList->indexOfTopLevelItem(row);
    worker_->run(
        target_,
        [oldIp, oldMask, ip, mask](DecoderHelper& d) {
            return d.editMultiIp({{oldIp, oldMask, ip, mask}});
        },
        [this, at, ip, mask](int code) {
            if (code != 0) {
                report(code);
                Q_EMIT changed(false);
                return;
            }
            // Gives null when the index is no longer in the list, and then there is no row to
            // update.
            if (QTreeWidgetItem* item = lstIPList->topLevelItem(at)) {
                item->setText(1, ip);
                item->setText(2, mask);
            }
            Q_EMIT changed(true);
        });
}

void ExtraAddressDlg::remove() {
    if (worker_->busy())
        return;
    QTreeWidgetItem* row = lstIPList->selectedItems().value(0);
    if (!row) {
        showInformation(boxText("SBoxNothingToDelete"), this);
        return;
    }
    if (!askYesNo(boxText("SBoxDeleteQuery"), true, this))
        return;
    const QString ip = row->text(1), mask = row->text(2);
    worker_->run(
        target_, [ip, mask](DecoderHelper& d) { return d.deleteMultiIp({{ip, mask}}); },
        [this, ip](int code) {
            if (code != 0) {
                report(code);
                Q_EMIT changed(false);
                return;
            }
            // The row is looked up again by its address when the reply arrives, as the positions
            // may have changed since the request.
            for (int i = 0; i < lstIPList->topLevelItemCount(); ++i) {
                if (lstIPList->topLevelItem(i)->text(1) == ip) {
                    // Taking the item out of the tree hands its ownership to the caller, so it has
                    // to be deleted here. The loop then stops, as the indexes after it have
                    // shifted.
                    delete lstIPList->takeTopLevelItem(i);
                    break;
                }
            }
            renumber();
            Q_EMIT changed(true);
        });
}

// The dialog lives on the stack, and its worker with it as a child, so both are gone when this
// returns.
void showExtraAddressDlg(const BoxTarget& target, const BoxEnv& env, const BoxDialogHooks& hooks,
                         QWidget* parent) {
    ExtraAddressDlg dlg(target, env, hooks, parent);
    hooks.run(dlg);
}

}  // namespace vx::codecs
