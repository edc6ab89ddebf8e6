/*
 * Two dialogs for a pair of controllers that are switched through a network relay. The settings
 * dialog checks the addresses, writes them to the configuration and puts the earlier content back
 * when saving fails. The switch dialog connects once it is shown, asks the relay for its address
 * and then for its port states, and fills its controls from the answer or from the stored states.
 * From then on power commands go through sendPort, and the counter busy_ holds OK back until the
 * running exchanges have ended. OK sends the power of both devices before it stores the choice;
 * Cancel first switches off again what the device radios switched on.
 */
#include "backup/hot_standby_forms.h"

#include "backup/backup_texts.h"
#include "foundation/config/hot_standby_config.h"
#include "foundation/link/address_fields.h"
#include "foundation/ui/dialog_buttons.h"
#include "foundation/ui/prompt.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

namespace vx::backup {

// ---- settings

HotStandbyConfigForm::HotStandbyConfigForm(HotStandbyConfig& config, std::function<bool()> save,
                                           QWidget* parent)
    : CnTranslateForm(parent), config_(config), save_(std::move(save)) {
    setObjectName(QStringLiteral("FrmHotStandby"));
    chkEnabled = new QCheckBox(this);
    chkEnabled->setObjectName(QStringLiteral("chkEnabled"));
    edMasterIP = new QLineEdit(config.masterIP, this);
    edSlaveIP = new QLineEdit(config.slaveIP, this);
    edRelayIP = new QLineEdit(config.relayIP, this);
    edRelayPort = new QSpinBox(this);
    edRelayPort->setRange(1, 65535);
    // A stored value outside the range is pulled to the nearest end: 0 becomes 1 and 70000 becomes
    // 65535. OK then stores the corrected value even if the operator did not touch the field. The
    // link numbers below work the same way.
    edRelayPort->setValue(qBound(1, config.relayPort, 65535));
    edMasterLink = new QSpinBox(this);
    edMasterLink->setRange(1, kRelayPorts);
    edMasterLink->setValue(qBound(1, config.masterLinkNo, kRelayPorts));
    edSlaveLink = new QSpinBox(this);
    edSlaveLink->setRange(1, kRelayPorts);
    edSlaveLink->setValue(qBound(1, config.slaveLinkNo, kRelayPorts));
    chkEnabled->setChecked(config.enabled);
    auto* form = new QFormLayout;
    // The order matters: labels_ is tied to these fields by index alone. updateHints lists its
    // text names in the same order, and accept uses rows 0 to 2 for the three addresses.
    QWidget* fields[] = {edMasterIP, edSlaveIP, edRelayIP, edRelayPort, edMasterLink, edSlaveLink};
    for (size_t i = 0; i < labels_.size(); ++i) {
        labels_[i] = new QLabel(this);
        form->addRow(labels_[i], fields[i]);
    }
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(chkEnabled);
    layout->addLayout(form);
    addOkCancelRow(this, layout, btnOk, btnCancel);
    // Needs all labels to exist, since it sets their texts.
    updateHints();
    formCreated();
}

void HotStandbyConfigForm::updateHints() {
    setWindowTitle(text("SHsCfgCaption"));
    chkEnabled->setText(text("SHsEnabled"));
    // Same order as `fields` in the constructor; a new row has to be added at the same place in
    // both.
    const char* names[] = {"SHsMasterIP", "SHsSlaveIP", "SHsRelayIP",
                           "SHsRelayPort", "SHsMasterLink", "SHsSlaveLink"};
    for (size_t i = 0; i < labels_.size(); ++i)
        labels_[i]->setText(text(names[i]));
}

// Returning without calling the base accept keeps the dialog open, which is how each refused input
// is handled.
void HotStandbyConfigForm::accept() {
    const QString master = edMasterIP->text().trimmed();
    const QString slave = edSlaveIP->text().trimmed();
    const QString relay = edRelayIP->text().trimmed();
    // The addresses are needed only by a hot standby in use; switched off, it stores as is.
    if (chkEnabled->isChecked() && (master.isEmpty() || slave.isEmpty() || relay.isEmpty())) {
        showError(text("SHsAddressEmpty"), this);
        return;
    }
    // A typed address is read as every address is, in use or not: what is stored can be
    // reached once the hot standby is switched on.
    const std::pair<const QString*, int> typed[] = {{&master, 0}, {&slave, 1}, {&relay, 2}};
    for (const auto& [address, row] : typed) {
        // Empty addresses are passed over: with the hot standby on they were refused above, and
        // switched off they may be stored.
        if (!address->isEmpty() && !acceptsAddress(AddressField::Relay, *address)) {
            QString caption = labels_[size_t(row)]->text();
            // The row's label serves as the field name in the message, so a trailing colon, plain
            // or full-width, is cut: "IP：" becomes "IP".
            while (caption.endsWith(u':') || caption.endsWith(u'：'))
                caption.chop(1);
            showError(invalidAddressText(caption, *address), this);
            return;
        }
    }
    // Taken before the first assignment, so that a failed save can restore the whole configuration
    // and not just the fields edited here.
    const QByteArray before = config_.saveToStream();
    config_.enabled = chkEnabled->isChecked();
    config_.masterIP = master;
    config_.slaveIP = slave;
    config_.relayIP = relay;
    config_.relayPort = edRelayPort->value();
    config_.masterLinkNo = edMasterLink->value();
    config_.slaveLinkNo = edSlaveLink->value();
    // Not stored (the saver told why): nothing of it stays to be written later, and the dialog
    // stays open with the operator's values.
    if (save_ && !save_()) {
        config_.loadFromStream(before);
        return;
    }
    CnTranslateForm::accept();
}

// ---- switch

HotStandbySwitchForm::HotStandbySwitchForm(HotStandbyConfig& config,
                                           std::function<bool(const QString&)> save,
                                           QWidget* parent)
    : CnTranslateForm(parent), config_(config), save_(std::move(save)) {
    setObjectName(QStringLiteral("FrmHotStandbySwitch"));
    relay_ = new RelayClient(this);
    connect(relay_, &RelayClient::connected, this, &HotStandbySwitchForm::onRelayConnected);
    // Ends the wait that start began. The reason is put into the label first; endBusy hides the
    // label only while it shows the waiting text, so the reason stays readable.
    connect(relay_, &RelayClient::connectFailed, this, [this](const QString& error) {
        lblBusy->setText(textf("SHsNoRelay", {error}));
        lblBusy->show();
        endBusy();
        Q_EMIT relayRead();
    });

    btnDevice1 = new QPushButton(this);
    btnDevice1->setObjectName(QStringLiteral("btnDevice1"));
    btnDevice2 = new QPushButton(this);
    btnDevice2->setObjectName(QStringLiteral("btnDevice2"));
    lblCurrent = new QLabel(this);
    lblBusy = new QLabel(this);
    lblBusy->setObjectName(QStringLiteral("lblBusy"));
    lblBusy->hide();
    auto* top = new QHBoxLayout;
    top->addWidget(btnDevice1);
    top->addWidget(btnDevice2);
    auto* devices = new QHBoxLayout;
    // Index 0 stands for device 1 and index 1 for device 2, here and in the other per-device
    // arrays.
    for (int d = 0; d < 2; ++d) {
        auto* g = new QGroupBox(this);
        rbOn[size_t(d)] = new QRadioButton(g);
        rbOff[size_t(d)] = new QRadioButton(g);
        auto* l = new QVBoxLayout(g);
        l->addWidget(rbOn[size_t(d)]);
        l->addWidget(rbOff[size_t(d)]);
        (d == 0 ? grpDevice1 : grpDevice2) = g;
        // Stays disabled until onStatesRead has filled in the radios.
        g->setEnabled(false);
        devices->addWidget(g);
        // `clicked` is not emitted by setChecked, so the radios that chooseDevice and showReported
        // set in code send nothing to the relay. Only On acts at the click; Off is sent with OK.
        connect(rbOn[size_t(d)], &QRadioButton::clicked, this, [this, d] { powerNow(d + 1); });
    }
    grpPorts = new QGroupBox(this);
    auto* grid = new QGridLayout(grpPorts);
    for (int p = 0; p < kRelayPorts; ++p) {
        auto* b = new QPushButton(grpPorts);
        b->setObjectName(QStringLiteral("pnlPort%1").arg(p + 1));
        b->setFixedSize(70, 24);
        QFont f(QStringLiteral("楷体_GB2312"), 9);
        f.setBold(true);
        b->setFont(f);
        // Four panels to a row: port 5 has p = 4 and lands in row 1, column 0.
        grid->addWidget(b, p / 4, p % 4);
        panels[size_t(p)] = b;
        connect(b, &QPushButton::clicked, this, [this, p] { clickPanel(p + 1); });
    }
    // Shown by onStatesRead once the relay's address is known.
    grpPorts->hide();
    btnDevice1->setEnabled(false);
    btnDevice2->setEnabled(false);
    connect(btnDevice1, &QPushButton::clicked, this, [this] { chooseDevice(1); });
    connect(btnDevice2, &QPushButton::clicked, this, [this] { chooseDevice(2); });
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(lblCurrent);
    layout->addLayout(devices);
    layout->addWidget(grpPorts);
    layout->addWidget(lblBusy);
    addOkCancelRow(this, layout, btnOk, btnCancel);
    updateHints();
    formCreated();
}

// The callbacks given to the relay use this dialog's members, so the connection is closed while
// those still exist.
HotStandbySwitchForm::~HotStandbySwitchForm() {
    relay_->close();
}

void HotStandbySwitchForm::updateHints() {
    setWindowTitle(text("SHsSwitchCaption"));
    btnDevice1->setText(text("SHsDevice1"));
    btnDevice2->setText(text("SHsDevice2"));
    grpDevice1->setTitle(text("SHsDevice1"));
    grpDevice2->setTitle(text("SHsDevice2"));
    for (int d = 0; d < 2; ++d) {
        rbOn[size_t(d)]->setText(text("SHsOn"));
        rbOff[size_t(d)]->setText(text("SHsOff"));
    }
    grpPorts->setTitle(text("SHsRelayGroup"));
    for (int p = 0; p < kRelayPorts; ++p)
        panels[size_t(p)]->setText(text("SHsPortFmt").replace(QStringLiteral("%d"), QString::number(p + 1)));
    // With no device chosen the name is empty and the placeholder just disappears.
    const QString chosen = chosen_ == 1 ? text("SHsDevice1") : chosen_ == 2 ? text("SHsDevice2") : QString();
    lblCurrent->setText(text("SHsCurrentFmt").replace(QStringLiteral("%s"), chosen));
}

// The timer lets the show event finish before the connection begins. A window can be shown more
// than once, and two shows may each queue a timer before the first fires, so start tests started_
// again.
void HotStandbySwitchForm::showEvent(QShowEvent* event) {
    CnTranslateForm::showEvent(event);
    if (!started_)
        QTimer::singleShot(0, this, &HotStandbySwitchForm::start);
}

// Takes 1 or 2; any value other than 1 is treated as device 2.
int HotStandbySwitchForm::linkOf(int device) const {
    return device == 1 ? config_.masterLinkNo : config_.slaveLinkNo;
}

// Counts overlapping exchanges, so each call needs one endBusy. With two running, busy_ goes 1, 2,
// 1, 0: the label and OK change only on the first step and on the last.
void HotStandbySwitchForm::beginBusy() {
    if (busy_++ == 0) {
        lblBusy->setText(text("SHsBusy"));
        lblBusy->show();
        btnOk->setEnabled(false);
    }
}

// A failure text set during the exchange differs from the waiting text and therefore stays
// visible. A surplus call at zero does nothing.
void HotStandbySwitchForm::endBusy() {
    if (busy_ > 0 && --busy_ == 0) {
        btnOk->setEnabled(true);
        if (lblBusy->text() == text("SHsBusy"))
            lblBusy->hide();
    }
}

void HotStandbySwitchForm::start() {
    if (started_)
        return;
    started_ = true;
    beginBusy();
    // Replaces the text beginBusy has just set. onRelayConnected puts the waiting text back,
    // without which endBusy would not hide the label.
    lblBusy->setText(text("SHsConnecting"));
    relay_->connectTo(config_.relayIP, quint16(qBound(1, config_.relayPort, 65535)));
}

void HotStandbySwitchForm::onRelayConnected() {
    // Connected: what follows is the relay's answer to the reads.
    lblBusy->setText(text("SHsBusy"));
    // The state query is sent from the first answer because its frame needs the relay's address.
    relay_->exchange(relayAddressFrame(), [this](const RelayReply& r) {
        // An answer without a readable address gives 0, which from here on means "no relay":
        // sendPort then sends nothing, and accept, reject and the port panels go by it too.
        address_ = relayAddressOf(r.bytes).value_or(0);
        if (address_ == 0) {
            lblBusy->setText(textf("SHsRelayFailed", {r.error.isEmpty() ? text("SHsRelayBadReply") : r.error}));
            onStatesRead(std::nullopt);
            return;
        }
        relay_->exchange(relayStateFrame(address_), [this](const RelayReply& s) {
            onStatesRead(relayStatesOf(s.bytes));
        });
    });
}

// Fills the controls once, with the relay's states or, with `states` empty, from the
// configuration. It ends the wait begun in start.
void HotStandbySwitchForm::onStatesRead(const std::optional<std::array<bool, kRelayPorts>>& states) {
    for (int d = 1; d <= 2; ++d) {
        const int link = linkOf(d);
        bool on = true;
        std::optional<bool> reported;
        // Link numbers count from 1: link 3 reads element 2. Without a usable answer only `on` is
        // filled, from the stored state, and `reported` stays empty, so the radios do not pass off
        // a stored state as one the relay gave.
        if (states && link >= 1 && link <= kRelayPorts)
            reported = on = (*states)[size_t(link - 1)];
        else
            on = d == 1 ? config_.masterState : config_.slaveState;
        // Kept for powerNow, which needs to know whether a device was already on when the dialog
        // opened.
        initialOn_[size_t(d - 1)] = on;
        reported_[size_t(d - 1)] = reported;
        showReported(d);
    }
    grpDevice1->setEnabled(true);
    grpDevice2->setEnabled(true);
    btnDevice1->setEnabled(true);
    btnDevice2->setEnabled(true);
    // chooseDevice updates the texts itself, so the other branch has to do it.
    if (config_.runDeviceNo == 1 || config_.runDeviceNo == 2)
        chooseDevice(config_.runDeviceNo);
    else
        updateHints();
    for (int p = 1; p <= kRelayPorts; ++p) {
        // The two device ports are shown as linked and cannot be clicked, because the radios
        // operate them. Another port appears off only when the relay said so; with no states it
        // appears on.
        if (p == config_.masterLinkNo || p == config_.slaveLinkNo)
            setPanel(p, PanelLook::Linked);
        else
            setPanel(p, states && !(*states)[size_t(p - 1)] ? PanelLook::Off : PanelLook::On);
    }
    grpPorts->setVisible(address_ != 0);
    endBusy();
    Q_EMIT relayRead();
}

// Can be called repeatedly as the operator changes the choice. The chosen device's group is locked
// and the other one opened, so only the device not chosen can be switched by hand.
void HotStandbySwitchForm::chooseDevice(int device) {
    if (device != 1 && device != 2)
        return;
    chosen_ = device;
    QPushButton* chosen = device == 1 ? btnDevice1 : btnDevice2;
    QPushButton* other = device == 1 ? btnDevice2 : btnDevice1;
    chosen->setStyleSheet(QStringLiteral("font-size: 14pt; color: blue;"));
    chosen->setFlat(false);
    other->setStyleSheet(QStringLiteral("font-size: 8pt; color: black;"));
    other->setFlat(true);
    const size_t c = size_t(device - 1);
    // The chosen device is to run (switched on at OK) where the relay can be told so; with no
    // state reported its radios stay empty.
    if (reported_[c])
        rbOn[c]->setChecked(true);
    else
        showReported(device);
    (device == 1 ? grpDevice1 : grpDevice2)->setEnabled(false);
    (device == 1 ? grpDevice2 : grpDevice1)->setEnabled(true);
    // Drops the On that was preset while the other device was the chosen one. If device 1 was
    // reported off, choosing 1 and then 2 shows it as off again.
    showReported(device == 1 ? 2 : 1);
    updateHints();
}

// An auto-exclusive radio that is checked cannot be cleared by setChecked(false), so exclusivity
// is lifted while both are set. An empty optional equals neither true nor false, which leaves both
// radios clear when nothing was reported.
void HotStandbySwitchForm::showReported(int device) {
    const size_t d = size_t(device - 1);
    rbOn[d]->setAutoExclusive(false);
    rbOff[d]->setAutoExclusive(false);
    rbOn[d]->setChecked(reported_[d] == true);
    rbOff[d]->setChecked(reported_[d] == false);
    rbOn[d]->setAutoExclusive(true);
    rbOff[d]->setAutoExclusive(true);
}

// Sends On at once, without waiting for OK. The device is marked for switching off on Cancel only
// if the relay confirmed the command and the device was off at the start, so one that was already
// running is left alone.
void HotStandbySwitchForm::powerNow(int device) {
    const bool wasOn = initialOn_[size_t(device - 1)];
    beginBusy();
    sendPort(linkOf(device), true, [this, device, wasOn](bool ok) {
        if (ok && !wasOn)
            poweredOnHere_[size_t(device - 1)] = true;
        if (ok) {
            // A confirmed command counts as a report, so a later showReported keeps On checked.
            reported_[size_t(device - 1)] = true;
        } else {
            lblBusy->setText(textf("SHsRelayFailed", {text(device == 1 ? "SHsDevice1" : "SHsDevice2")}));
            showReported(device);  // the radio goes back to what the relay reported
        }
        endBusy();
    });
}

void HotStandbySwitchForm::sendPort(int port, bool on, std::function<void(bool)> done) {
    const std::optional<QByteArray> frame = relayPortFrame(address_, port, on);
    if (address_ == 0 || !frame) {
        // The failure is delivered from the event loop and not inside the call. Callers thus see
        // the same order as with a real exchange: the rest of their code runs before `done`.
        QTimer::singleShot(0, this, [done] { done(false); });
        return;
    }
    relay_->exchange(*frame, [done](const RelayReply& r) { done(r.ok); });
}

HotStandbySwitchForm::PanelLook HotStandbySwitchForm::panelLook(int port) const {
    // Ports outside the range are pulled to the nearest one, so 0 gives the look of port 1.
    return looks_[size_t(qBound(1, port, kRelayPorts) - 1)];
}

// `port` must lie between 1 and kRelayPorts. The look is stored as well as drawn, because
// clickPanel decides from it what to send.
void HotStandbySwitchForm::setPanel(int port, PanelLook look) {
    looks_[size_t(port - 1)] = look;
    QPushButton* b = panels[size_t(port - 1)];
    switch (look) {
    case PanelLook::Linked:
        b->setEnabled(false);
        b->setStyleSheet(QStringLiteral("background: #c0c0c0; color: #606060; border: 1px inset gray;"));
        break;
    case PanelLook::On:
        b->setEnabled(true);
        b->setStyleSheet(QStringLiteral("background: #3070e0; color: white; border: 2px outset #3070e0;"));
        break;
    case PanelLook::Off:
        b->setEnabled(true);
        b->setStyleSheet(QStringLiteral("background: #e03030; color: white; border: 2px inset black;"));
        break;
    }
}

void HotStandbySwitchForm::clickPanel(int port) {
    const PanelLook look = panelLook(port);
    // The look changes only when the relay has confirmed, so a second click before the answer
    // would be worked out from the old look and send the same command again.
    if (look == PanelLook::Linked || busy_ > 0)
        return;
    const bool turnOn = look == PanelLook::Off;
    beginBusy();
    sendPort(port, turnOn, [this, port, turnOn](bool ok) {
        // The panel shows what the relay confirmed.
        if (ok)
            setPanel(port, turnOn ? PanelLook::On : PanelLook::Off);
        else
            lblBusy->setText(textf("SHsRelayFailed", {text("SHsPortFmt").replace(QStringLiteral("%d"), QString::number(port))}));
        endBusy();
    });
}

// Ignored while an exchange runs or the dialog is already closing, since the radios may still
// change with the pending answer.
void HotStandbySwitchForm::accept() {
    if (busy_ > 0 || closing_)
        return;
    closing_ = true;
    beginBusy();
    // Both radios are read before the first command, so what is sent is also what is stored,
    // however long the answers take.
    const bool masterOn = rbOn[0]->isChecked();
    const bool slaveOn = rbOn[1]->isChecked();
    // A relay that was read and leaves a power command unanswered may or may not have
    // switched: nothing is stored, the dialog stays and says which devices it did not confirm.
    // (A relay never read is sent nothing; OK stores the device choice, as before.)
    const bool relayRead = address_ != 0;
    // The commands go out one after the other: the second is sent once the first has ended, even
    // if that one failed. Each stored state changes only when its own command was confirmed.
    sendPort(config_.masterLinkNo, masterOn, [this, masterOn, slaveOn, relayRead](bool ok) {
        if (ok)
            config_.masterState = masterOn;
        sendPort(config_.slaveLinkNo, slaveOn, [this, slaveOn, relayRead, ok](bool ok2) {
            if (ok2)
                config_.slaveState = slaveOn;
            if (relayRead && !(ok && ok2)) {
                // Names just the devices that failed: with the first confirmed and the second not,
                // only device 2 is listed.
                QStringList unconfirmed;
                if (!ok)
                    unconfirmed << text("SHsDevice1");
                if (!ok2)
                    unconfirmed << text("SHsDevice2");
                lblBusy->setText(textf("SHsRelayFailed", {unconfirmed.join(QStringLiteral(", "))}));
                // Without this, neither OK nor Cancel would work again after the failure.
                closing_ = false;
                endBusy();
                lblBusy->show();
                return;
            }
            finishOk();
        });
    });
}

// Reached from accept with its beginBusy still open. With no device chosen, runDeviceNo keeps its
// value and the saver gets an empty address; otherwise it gets the address of the chosen device.
void HotStandbySwitchForm::finishOk() {
    QString controllerIP;
    if (chosen_ == 1 || chosen_ == 2) {
        config_.runDeviceNo = chosen_;
        controllerIP = chosen_ == 1 ? config_.masterIP : config_.slaveIP;
    }
    if (save_)
        save_(controllerIP);
    endBusy();
    relay_->close();
    // The base version is called directly, because this class's accept returns at once while
    // closing_ is set.
    CnTranslateForm::accept();
}

// Covers the devices switched on by their radios. Ports switched on the panels are not recorded in
// poweredOnHere_ and stay as they are.
void HotStandbySwitchForm::reject() {
    if (closing_)
        return;
    // Power the dialog switched on is switched off again.
    QList<int> undo;
    for (int d = 1; d <= 2; ++d)
        if (poweredOnHere_[size_t(d - 1)])
            undo << linkOf(d);
    if (undo.isEmpty() || address_ == 0) {
        relay_->close();
        CnTranslateForm::reject();
        return;
    }
    closing_ = true;
    beginBusy();
    // Shared by the callbacks, which run after this function has returned. The commands are issued
    // without waiting for each other; with two of them the count goes 2, 1, 0, and whichever
    // answer comes last closes the dialog. A failed command counts too, so it cannot keep the
    // dialog open.
    auto remaining = std::make_shared<int>(int(undo.size()));
    for (int port : undo)
        sendPort(port, false, [this, remaining](bool) {
            if (--*remaining > 0)
                return;
            endBusy();
            relay_->close();
            CnTranslateForm::reject();
        });
}

}  // namespace vx::backup
