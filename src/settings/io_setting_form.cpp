/*
 * Lets an operator choose how the controller is reached (network or serial port), search for
 * controllers, change a controller's address and set the rate of its loop-out port. Each exchange
 * goes through link_->read as two functions: the first talks to the controller over the channel
 * and returns a result, the second shows that result in the dialog. Address changes switch the
 * shared settings to a temporary link, remember the former one in savedLink_, and put it back in
 * restoreLink when the result arrives or the dialog is destroyed. A change that gets no answer is
 * followed by timed re-reads until the controller answers or the tries run out. The operator's
 * link choice is stored by confirm, while done may still turn TCP back on as the dialog closes.
 */
#include "settings/io_setting_form.h"

#include "foundation/app/refused_files.h"

#include "foundation/app/data_root.h"
#include "foundation/device/controller_queries.h"
#include "foundation/device/device_magr.h"
#include "foundation/link/address_fields.h"
#include "foundation/link/ip_address.h"
#include "foundation/settings/ini_setting.h"
#include "foundation/settings/large_config.h"
#include "foundation/ui/prompt.h"
#include "settings/ctrl_link.h"
#include "settings/form_parts.h"
#include "settings/settings_texts.h"

#include <QCheckBox>
#include <QHash>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSerialPortInfo>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace vx {

namespace {

using form_parts::button;
using form_parts::lineEdit;

// The rates offered for the serial link. A stored rate outside this list is still shown, because
// the constructor passes it through showText, which appends it.
const QStringList kSerialBauds = {QStringLiteral("1200"), QStringLiteral("2400"),
                                  QStringLiteral("4800"), QStringLiteral("9600")};
// Stands in when a rate cannot be read as a number, both for the serial link in chosenBaud and for
// the loop-out port in setupLoopOut.
constexpr int kDefaultBaud = 9600;

// Names the serial ports the system reports. When it reports none, COM1 to COM8 are offered
// instead, so the list is not empty.
QStringList systemSerialPorts() {
    QStringList names;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts())
        names << info.portName();
    if (names.isEmpty()) {
        for (int i = 1; i <= 8; ++i)
            names << QStringLiteral("COM%1").arg(i);
    }
    return names;
}

// Sets a combo box to a text, adding the text when the list lacks it.
void showText(QComboBox* box, const QString& text) {
    // The match is exact. With the four serial rates and a stored 19200, findText gives -1, the
    // text is appended as the fifth entry and index 4 is selected. Setting the text directly would
    // not work on a box that is not editable.
    int index = box->findText(text);
    if (index < 0) {
        box->addItem(text);
        index = box->count() - 1;
    }
    box->setCurrentIndex(index);
}

QString advancedCaption(bool shown) {
    return settings_text::advanced() + (shown ? QStringLiteral(" <<") : QStringLiteral(" >>"));
}

}  // namespace

// Builds the widgets, fills them from the stored settings and only then connects the signals, so
// filling them triggers no handler. The state those handlers would set is therefore applied by
// explicit calls to applyLinkChoice and applyTcpChoice.
FrmIOSet::FrmIOSet(DeviceMagr& magr, IniSetting& settings, IOSettingOptions options,
                   QWidget* parent)
    : CnTranslateForm(parent),
      magr_(magr),
      link_(std::make_unique<CtrlLink>(magr, &magr)),
      settings_(settings),
      options_(std::move(options)) {
    setObjectName(QStringLiteral("FrmIOSet"));
    setWindowTitle(QStringLiteral("接口配置"));
    setWindowFlag(Qt::WindowStaysOnTopHint, true);

    // The link.
    auto* grpLink = new QGroupBox(QStringLiteral("连接方式"), this);
    grpLink->setObjectName(QStringLiteral("grpLink"));
    rbNet = new QRadioButton(QStringLiteral("使用 NET 连接"), grpLink);
    rbNet->setObjectName(QStringLiteral("rbNet"));
    // Both radio buttons have grpLink as parent, which makes them exclusive: checking one clears
    // the other.
    rbCom = new QRadioButton(QStringLiteral("使用 COM 连接"), grpLink);
    rbCom->setObjectName(QStringLiteral("rbCom"));
    edtIP = lineEdit("edtIP", grpLink);
    chkTcp = new QCheckBox(QStringLiteral("TCP通信"), grpLink);
    chkTcp->setObjectName(QStringLiteral("chkTcp"));
    cbCom = new QComboBox(grpLink);
    cbCom->setObjectName(QStringLiteral("cbCom"));
    // Editable, so a port the system did not report can be typed in. The text can therefore also
    // be empty, which is why the serial actions and confirm test for that.
    cbCom->setEditable(true);
    cbBaud = new QComboBox(grpLink);
    cbBaud->setObjectName(QStringLiteral("cbBaud"));
    cbBaud->setEditable(false);
    auto* linkLayout = new QGridLayout(grpLink);
    linkLayout->addWidget(rbNet, 0, 0, 1, 2);
    linkLayout->addWidget(new QLabel(QStringLiteral("设备 IP 地址:"), grpLink), 1, 0);
    linkLayout->addWidget(edtIP, 1, 1);
    linkLayout->addWidget(chkTcp, 1, 2);
    linkLayout->addWidget(rbCom, 2, 0, 1, 2);
    linkLayout->addWidget(new QLabel(QStringLiteral("COM 口:"), grpLink), 3, 0);
    linkLayout->addWidget(cbCom, 3, 1);
    linkLayout->addWidget(new QLabel(QStringLiteral("波特率:"), grpLink), 4, 0);
    linkLayout->addWidget(cbBaud, 4, 1);

    // The search.
    grpDetect = new QGroupBox(QStringLiteral("设备检测"), this);
    grpDetect->setObjectName(QStringLiteral("grpDetect"));
    btnSearch = button(u"搜索", "btnSearch", grpDetect);
    btnSelect = button(u"选择", "btnSelect", grpDetect);
    btnAdvanced = button(u"", "btnAdvanced", grpDetect);
    btnAdvanced->setText(advancedCaption(false));
    lvDevice = new QTreeWidget(grpDetect);
    lvDevice->setObjectName(QStringLiteral("lvDEVICE"));
    lvDevice->setRootIsDecorated(false);
    lvDevice->setHeaderLabels({QStringLiteral("IP地址"), QStringLiteral("别名"),
                               QStringLiteral("子网掩码"), QStringLiteral("网关地址"),
                               QStringLiteral("MAC地址")});
    lvDevice->header()->setSectionResizeMode(QHeaderView::ResizeToContents);

    grpAddress = new QGroupBox(QStringLiteral("控制器 IP 地址与 MAC 地址修改"), grpDetect);
    grpAddress->setObjectName(QStringLiteral("grpAddress"));
    edtNewIP = lineEdit("edtNewIP", grpAddress);
    edtMask = lineEdit("edtMask", grpAddress);
    edtGateway = lineEdit("edtGateway", grpAddress);
    edtMac = lineEdit("edtMac", grpAddress);
    // The MAC address cannot be typed. It comes from a selected search row or from a serial read,
    // and checkAddress refuses a change while it is empty.
    edtMac->setReadOnly(true);
    btnChangeByNet = button(u"控制器配置修改", "btnChangeByNet", grpAddress);
    btnReadByCom = button(u"通过串口读取配置", "btnReadByCom", grpAddress);
    btnChangeByCom = button(u"通过串口修改配置", "btnChangeByCom", grpAddress);
    auto* addressLayout = new QGridLayout(grpAddress);
    const std::pair<const char16_t*, QLineEdit*> fields[] = {{u"IP地址:", edtNewIP},
                                                             {u"子网掩码:", edtMask},
                                                             {u"网关地址:", edtGateway},
                                                             {u"MAC地址:", edtMac}};
    int row = 0;
    for (const auto& [caption, edit] : fields) {
        addressLayout->addWidget(new QLabel(QString::fromUtf16(caption), grpAddress), row, 0);
        addressLayout->addWidget(edit, row, 1);
        ++row;
    }
    addressLayout->addWidget(btnChangeByNet, 0, 2);
    addressLayout->addWidget(btnReadByCom, 1, 2);
    addressLayout->addWidget(btnChangeByCom, 2, 2);

    auto* detectButtons = new QHBoxLayout;
    detectButtons->addWidget(btnSearch);
    detectButtons->addWidget(btnSelect);
    detectButtons->addStretch();
    detectButtons->addWidget(btnAdvanced);
    lblFound = new QLabel(grpDetect);
    lblFound->setObjectName(QStringLiteral("lblFound"));
    lblFound->setWordWrap(true);
    lblFound->setVisible(false);
    auto* detectLayout = new QVBoxLayout(grpDetect);
    detectLayout->addWidget(lvDevice);
    detectLayout->addWidget(lblFound);
    detectLayout->addLayout(detectButtons);
    detectLayout->addWidget(grpAddress);

    btnDefault = button(u"恢复默认设置(&D)", "btnDefault", this);
    btnLoopOut = button(u"环出串口设置(&P)", "btnLoopOut", this);
    btnOK = button(u"确定(&O)", "btnOK", this);
    btnOK->setDefault(true);
    btnCancel = button(u"取消(&C)", "btnCancel", this);
    lblBusy = form_parts::busyLine(this);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnDefault);
    buttons->addWidget(btnLoopOut);
    buttons->addWidget(lblBusy);
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(grpLink);
    layout->addWidget(grpDetect, 1);
    layout->addLayout(buttons);

    // Creation: aliases, serial ports, the stored link.
    aliases_ =
        loadCtrlAliases(options_.aliasFile.isEmpty() ? configFile(QStringLiteral("CtrlAlias.txt"))
                                                     : options_.aliasFile);
    // The caller can supply its own source of port names; without one the system is asked.
    cbCom->addItems(options_.serialPorts ? options_.serialPorts() : systemSerialPorts());
    const CtlSet& ctl = settings_.ctlSet;
    edtIP->setText(ctl.netIP);
    rbNet->setChecked(ctl.netSelect);
    // If the settings have both links chosen, the network wins.
    rbCom->setChecked(!ctl.netSelect && ctl.comSelect);
    // On an editable box this sets the text even when no entry matches, so a stored port that is
    // absent at the moment is still shown.
    cbCom->setCurrentText(ctl.comName);
    cbBaud->addItems(kSerialBauds);
    // A stored rate that the list lacks stays as it is.
    showText(cbBaud, QString::number(ctl.comBaund));
    applyLinkChoice();
    // Both change buttons wait for data from a controller: selectRow enables the network one for a
    // row with a MAC address, and showSerialRead enables the serial one after a read that returned
    // lines.
    btnChangeByNet->setEnabled(false);
    btnChangeByCom->setEnabled(false);
    grpAddress->setVisible(false);
    resize(560, 420);

    connect(rbNet, &QRadioButton::toggled, this, [this] { applyLinkChoice(); });
    connect(rbCom, &QRadioButton::toggled, this, [this] { applyLinkChoice(); });
    connect(chkTcp, &QCheckBox::toggled, this, [this] { applyTcpChoice(); });
    connect(btnSearch, &QPushButton::clicked, this, [this] { search(); });
    connect(btnSelect, &QPushButton::clicked, this, &FrmIOSet::selectRow);
    connect(lvDevice, &QTreeWidget::itemClicked, this, &FrmIOSet::selectRow);
    connect(btnAdvanced, &QPushButton::clicked, this, &FrmIOSet::toggleAdvanced);
    connect(btnChangeByNet, &QPushButton::clicked, this, &FrmIOSet::changeByNetwork);
    connect(btnReadByCom, &QPushButton::clicked, this, [this] { readBySerial(); });
    connect(btnChangeByCom, &QPushButton::clicked, this, &FrmIOSet::changeBySerial);
    connect(btnDefault, &QPushButton::clicked, this, &FrmIOSet::resetDefaults);
    connect(btnLoopOut, &QPushButton::clicked, this, &FrmIOSet::setupLoopOut);
    connect(btnOK, &QPushButton::clicked, this, &FrmIOSet::confirm);
    rereadTimer_ = new QTimer(this);
    // Single shot, so re-reads do not pile up: rereadNow starts the timer again itself when
    // another try is due.
    rereadTimer_->setSingleShot(true);
    rereadTimer_->setInterval(kRereadDelayMs);
    connect(rereadTimer_, &QTimer::timeout, this, &FrmIOSet::rereadNow);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(link_.get(), &CtrlLink::busyChanged, lblBusy, &QWidget::setVisible);

    // The TCP box and what it allows reflect the settings from the start, so a dialog that
    // is driven without being shown behaves as a shown one.
    chkTcp->setChecked(ctl.netUsetcp);
    // setChecked emits toggled only when the state changes. If TCP is off in the settings, the box
    // was already unchecked and no signal came, so the search buttons are set here.
    applyTcpChoice();
    // The TCP choice and address at the start are kept so that done can tell whether the operator
    // turned TCP off without changing the address.
    tcpAtShow_ = ctl.netUsetcp;
    addressAtShow_ = edtIP->text();
    formCreated();
}

void FrmIOSet::showEvent(QShowEvent* event) {
    CnTranslateForm::showEvent(event);
    // Show events come more than once, for instance after the dialog was hidden. Only the first
    // one loads the stored TCP choice and sets the focus; repeating that would overwrite what the
    // operator has changed since.
    if (shownOnce_)
        return;
    shownOnce_ = true;
    chkTcp->setChecked(settings_.ctlSet.netUsetcp);
    applyTcpChoice();
    tcpAtShow_ = chkTcp->isChecked();
    addressAtShow_ = edtIP->text();
    // The operator starts where the controller is named: its address, or its serial port.
    if (rbNet->isChecked()) {
        edtIP->setFocus(Qt::OtherFocusReason);
        edtIP->selectAll();
    } else {
        cbCom->setFocus(Qt::OtherFocusReason);
    }
}

void FrmIOSet::applyLinkChoice() {
    // Switching between the radio buttons fires toggled on both, so this may run twice. It works
    // from the current state, not from the signal, so the second run changes nothing. With neither
    // button checked, the serial fields are the enabled ones.
    const bool net = rbNet->isChecked();
    edtIP->setEnabled(net);
    cbCom->setEnabled(!net);
    cbBaud->setEnabled(!net);
}

void FrmIOSet::applyTcpChoice() {
    // Searching and picking a found controller are offered only while TCP is off.
    const bool udp = !chkTcp->isChecked();
    btnSearch->setEnabled(udp);
    btnSelect->setEnabled(udp);
}

bool FrmIOSet::isAdmin() const {
    // Without a callback the answer is no: a caller that supplies none gets a dialog in which the
    // guarded actions are refused. A refusal is told to the operator here, so callers just return.
    if (options_.isAdmin && options_.isAdmin())
        return true;
    showError(settings_text::needAdmin(), const_cast<FrmIOSet*>(this));
    return false;
}

int FrmIOSet::chosenBaud() const {
    bool ok = false;
    // Text that is not a number, zero and negative values all give kDefaultBaud. For example "
    // 4800 " gives 4800, while "abc" or "0" gives 9600.
    const int baud = cbBaud->currentText().trimmed().toInt(&ok);
    return ok && baud > 0 ? baud : kDefaultBaud;
}

// --- Search and selection ------------------------------------------------------------------

FrmIOSet::~FrmIOSet() {
    // Reads are cancelled before the link is restored, because their result functions use this
    // dialog's members. restoreLink then covers a change that was still under way, whose own
    // result function will no longer do it.
    link_->cancelReads();  // a read still running ends without coming back here
    restoreLink();
}

bool FrmIOSet::busy() const {
    return link_->busy();
}

// Searches for controllers and lists them. The optional function is told whether at least one
// valid record was listed. It is not called when another exchange is running, so rereadNow checks
// busy before it starts a re-read through here.
void FrmIOSet::search(std::function<void(bool found)> then) {
    if (busy())
        return;
    CtlSet& ctl = settings_.ctlSet;
    // The TCP choice on screen must be in the settings before connectNet uses it. The address is
    // stored along with it, but only when the TCP choice differs from the stored one.
    if (chkTcp->isChecked() != ctl.netUsetcp) {
        ctl.netIP = edtIP->text();
        ctl.netUsetcp = chkTcp->isChecked();
        settings_.save();
    }
    magr_.connectNet(ctl.localPort, ctl.remotePort, ctl.forwardPort, ctl.netIP, ctl.netUsetcp);
    struct Found {
        QStringList lines;
        int leftOut = 0;
        // Keyed by the text of the answer, so a controller that repeats the same unreadable line
        // is counted once.
        QHash<QString, CtrlNetworkFault> refused;  // each answer that is no record, once
    };
    link_->read(
        [](ControllerChannel& ch) {
            Found found;
            // An answer that is no record takes no place in the list.
            ControllerQueries(ch).readCtrlNetwork(
                found.lines, true, &found.leftOut, [&found](const QString& line) {
                    // Returning false keeps the line out of found.lines; its fault is kept here so
                    // that the operator can still be told about it.
                    CtrlNetworkFault why{};
                    if (parseCtrlNetworkLine(line, &why))
                        return true;
                    found.refused.insert(line, why);
                    return false;
                });
            return found;
        },
        [this, then = std::move(then)](const Found& found) {
            // Turns the refused lines into a count for each fault: two different lines with the
            // same fault give one entry with the value 2.
            QMap<CtrlNetworkFault, int> malformed;
            for (const CtrlNetworkFault why : found.refused)
                ++malformed[why];
            showFound(found.lines, found.leftOut, malformed);
            if (then)
                then(!records_.isEmpty());
        },
        this);
}

// Rebuilds the list from the answers. Row n of lvDevice and records_[n] must describe the same
// controller, because selectRow uses the row number as an index into records_. Both are cleared
// together, and a line that does not parse is added to neither.
void FrmIOSet::showFound(const QStringList& lines, int leftOut,
                         QMap<CtrlNetworkFault, int> malformed) {
    records_.clear();
    lvDevice->clear();
    QList<QTreeWidgetItem*> items;
    for (const QString& line : lines) {
        CtrlNetworkFault why{};
        const std::optional<CtrlNetworkRecord> r = parseCtrlNetworkLine(line, &why);
        if (!r) {
            // Adds to the counts passed in. The map is taken by value, so the caller's copy stays
            // as it was.
            ++malformed[why];
            continue;
        }
        records_.append(*r);
        items << new QTreeWidgetItem(
            QStringList{r->ip, aliasOf(aliases_, r->ip), r->mask, r->gateway, r->mac});
    }
    lvDevice->addTopLevelItems(items);
    QStringList told;
    if (leftOut > 0)
        told << settings_text::searchListFull(int(lines.size()), leftOut);
    for (auto it = malformed.cbegin(); it != malformed.cend(); ++it)
        told << settings_text::searchAnswersMalformed(it.key(), it.value());
    lblFound->setText(told.join(u' '));
    // The label takes up room only when there is something to tell: answers that did not fit in
    // the list, or answers that could not be read.
    lblFound->setVisible(!told.isEmpty());
}

void FrmIOSet::selectRow() {
    // With no current item the index is -1 and nothing happens, so the button can be pressed on an
    // empty list.
    const int row = lvDevice->indexOfTopLevelItem(lvDevice->currentItem());
    if (row < 0 || row >= records_.size())
        return;
    const CtrlNetworkRecord& r = records_[row];
    // The chosen address goes into the link field as well as the edit fields. changeByNetwork
    // later takes its broadcast target from edtIP, which thus still holds the controller's present
    // address when edtNewIP is edited.
    edtIP->setText(r.ip);
    edtNewIP->setText(r.ip);
    edtMask->setText(r.mask);
    edtGateway->setText(r.gateway);
    edtMac->setText(r.mac);
    // A record without a MAC address can be shown but not changed over the network.
    btnChangeByNet->setEnabled(!r.mac.isEmpty());
}

void FrmIOSet::fillAddressFromRow() {
    if (lvDevice->currentItem())
        selectRow();
}

void FrmIOSet::toggleAdvanced() {
    const bool show = !grpAddress->isVisible();
    // The same height is added on opening and taken off on closing, so the dialog returns to its
    // former size. With a height of 420 and a hint of 150 it grows to 570 and shrinks back to 420,
    // unless the minimum size hint is larger.
    const int extra = grpAddress->sizeHint().height();
    grpAddress->setVisible(show);
    btnAdvanced->setText(advancedCaption(show));
    if (show) {
        resize(width(), height() + extra);
        fillAddressFromRow();
        if (const QScreen* screen = this->screen()) {
            const QRect avail = screen->availableGeometry();
            // The dialog moves only if growing pushed its lower edge off the usable screen, and
            // then it is centred vertically. With 1000 pixels available and a frame of 600 the
            // offset is 200; for a frame taller than the screen, max keeps the offset at 0 so the
            // title bar stays reachable.
            if (frameGeometry().bottom() > avail.bottom())
                move(x(),
                     avail.top() + std::max(0, (avail.height() - frameGeometry().height()) / 2));
        }
    } else {
        resize(width(), std::max(minimumSizeHint().height(), height() - extra));
    }
}

// --- Address changes -----------------------------------------------------------------------

bool FrmIOSet::checkAddress() {
    // Stops at the first bad field and puts the focus there, so one message is shown at a time.
    // The MAC address gets no focus because it cannot be edited.
    for (QLineEdit* e : {edtNewIP, edtMask, edtGateway}) {
        if (!acceptsAddress(AddressField::Controller, e->text().trimmed())) {
            showError(settings_text::invalidIP(), this);
            e->setFocus();
            return false;
        }
    }
    if (edtMac->text().trimmed().isEmpty()) {
        showError(settings_text::invalidMac(), this);
        return false;
    }
    return true;
}

// Copies the trimmed texts into a frame that the exchange owns. What is sent is what checkAddress
// accepted, even if the fields are edited while the exchange runs.
FrmIOSet::AddressFrame FrmIOSet::addressFields() const {
    return {edtNewIP->text().trimmed(), edtMask->text().trimmed(), edtGateway->text().trimmed(),
            edtMac->text().trimmed()};
}

int FrmIOSet::sendAddress(ControllerChannel& ch, const AddressFrame& a) {
    return ControllerQueries(ch).setCtrlNetwork(a.ip, a.mask, a.gateway, a.mac);
}

// Tells the outcome of a change. Result 0 is success and -1 means no answer; other values are
// reported as failure. Only -1 schedules a re-read, since in the other cases the outcome is
// already known.
void FrmIOSet::tellSet(int result, const QString& done, Reread read) {
    if (result == 0) {
        showInformation(done, this);
        return;
    }
    if (result != -1) {
        showError(settings_text::actionFailed(), this);
        return;
    }
    // Not answered: it may still take effect, and it is read again once the controller answers.
    showError(settings_text::noAnswerMayTakeEffect(), this);
    rereadLater(std::move(read));
}

// Starts a new series of re-reads. A series still pending is replaced, and its count and delay
// begin afresh.
void FrmIOSet::rereadLater(Reread read) {
    rereadTries_ = 0;
    reread_ = std::move(read);
    rereadTimer_->start();
}

void FrmIOSet::rereadNow() {
    if (!reread_)
        return;
    if (busy()) {
        // Waiting for another exchange does not count as a try, since rereadTries_ is raised only
        // after a re-read that got no answer.
        rereadTimer_->start();  // after the operator's own exchange
        return;
    }
    // The answer comes through a callback, so the dialog is held by a guarded pointer that becomes
    // null when it is destroyed.
    QPointer<FrmIOSet> self(this);
    reread_([self](bool answered) {
        if (!self || answered) {
            if (self)
                self->reread_ = {};
            return;
        }
        // The first unanswered re-read makes the count 1. The one that brings it to
        // kMaxRereadTries is the last, as the timer is then not started again.
        if (++self->rereadTries_ < kMaxRereadTries)
            self->rereadTimer_->start();
    });
}

// Sends the edited address over the network, whatever link is stored. The running exchange is
// tested first, so the operator gets no messages for a press that could not be carried out anyway.
void FrmIOSet::changeByNetwork() {
    if (busy() || !isAdmin() || !checkAddress())
        return;
    CtlSet& ctl = settings_.ctlSet;
    const bool netSelect = ctl.netSelect;
    // The switch to the network is made in memory only. The false at the end of SavedLink records
    // this, so restoreLink neither saves the settings nor reopens the ports.
    ctl.netSelect = true;
    ctl.comSelect = false;
    magr_.setBroadcastTarget(edtIP->text().trimmed());
    // The network link stays chosen until the controller answered (or the dialog closes).
    savedLink_ = SavedLink{ctl.comName, ctl.comBaund, netSelect, false};
    link_->read([a = addressFields()](ControllerChannel& ch) { return sendAddress(ch, a); },
                [this](int result) {
                    // The former link comes back before the result is told, so that it is in place
                    // on success, on failure and when a re-read is scheduled.
                    restoreLink();
                    // Read again: a search lists the controller at the address it holds.
                    tellSet(result, settings_text::setNetworkDone(),
                            [this](std::function<void(bool)> answered) {
                                search(std::move(answered));
                            });
                },
                this);
}

// Runs one exchange over the serial port chosen on screen, then puts the former link back and
// passes on the outcome. Callers must check busy first: a second call during an exchange would
// save the temporary serial link as the former one, and the real one would be lost.
void FrmIOSet::overSerialLink(std::function<SerialOutcome(ControllerChannel&)> exchange,
                              std::function<void(const SerialOutcome&)> done) {
    CtlSet& ctl = settings_.ctlSet;
    // Taken before the settings below are overwritten; the true marks a link whose settings were
    // also saved and whose ports were opened.
    savedLink_ = SavedLink{ctl.comName, ctl.comBaund, ctl.netSelect, true};
    ctl.comName = cbCom->currentText().trimmed();
    ctl.comBaund = chosenBaud();
    ctl.netSelect = false;
    ctl.comSelect = true;
    settings_.save();
    // Follows the assignments above, because the ports are to be opened with the chosen name and
    // rate.
    magr_.openComPorts(nullptr);
    link_->read(std::move(exchange),
                [this, done = std::move(done)](const SerialOutcome& outcome) {
                    restoreLink();
                    done(outcome);
                },
                this);
}

// Puts back the link that a change replaced. It may be called at any time and does nothing when no
// link is saved.
void FrmIOSet::restoreLink() {
    if (!savedLink_)
        return;
    // savedLink_ is emptied as it is read, so the link is restored once even though both the
    // result function and the destructor call this.
    const SavedLink saved = *std::exchange(savedLink_, std::nullopt);
    CtlSet& ctl = settings_.ctlSet;
    ctl.comName = saved.comName;
    ctl.comBaund = saved.comBaund;
    ctl.netSelect = saved.netSelect;
    ctl.comSelect = !saved.netSelect;
    if (saved.serial) {
        // A serial exchange: the settings and the ports go back as they were.
        settings_.save();
        magr_.openComPorts(nullptr);
    }
}

// Reads the controller's address over the serial port. The optional function is told whether any
// line came back; it is called only after an exchange, not when an empty port name or a running
// exchange ends the call early.
void FrmIOSet::readBySerial(std::function<void(bool answered)> then) {
    if (cbCom->currentText().trimmed().isEmpty()) {
        showError(settings_text::comNameEmpty(), this);
        cbCom->setFocus();
        return;
    }
    if (busy())
        return;
    overSerialLink(
        [](ControllerChannel& ch) {
            SerialOutcome o;
            ControllerQueries(ch).readCtrlNetwork(o.lines, false);
            return o;
        },
        [this, then = std::move(then)](const SerialOutcome& o) {
            showSerialRead(o.lines);
            if (then)
                then(!o.lines.isEmpty());
        });
}

void FrmIOSet::showSerialRead(const QStringList& lines) {
    {
        for (const QString& line : lines) {
            // A line that does not parse leaves the fields alone. If several lines parse, the last
            // one is what remains on screen.
            if (const std::optional<CtrlNetworkRecord> r = parseCtrlNetworkLine(line)) {
                edtMac->setText(r->mac);
                edtNewIP->setText(r->ip);
                edtMask->setText(r->mask);
                edtGateway->setText(r->gateway);
            }
        }
        if (!lines.isEmpty())
            btnChangeByCom->setEnabled(true);
    }
}

// The serial counterpart of changeByNetwork. It also needs a port name, and its re-read goes over
// the serial port too, where the controller can be reached whatever address it now has.
void FrmIOSet::changeBySerial() {
    if (cbCom->currentText().trimmed().isEmpty()) {
        showError(settings_text::comNameEmpty(), this);
        cbCom->setFocus();
        return;
    }
    if (busy() || !isAdmin() || !checkAddress())
        return;
    overSerialLink(
        [a = addressFields()](ControllerChannel& ch) {
            SerialOutcome o;
            // Only the result is filled in here; the lines of the outcome are for reads and stay
            // empty.
            o.result = sendAddress(ch, a);
            return o;
        },
        [this](const SerialOutcome& o) {
            tellSet(o.result, settings_text::setNetworkDone(),
                    [this](std::function<void(bool)> answered) {
                        readBySerial(std::move(answered));
                    });
        });
}

// --- Defaults, loop-out port, OK and closing ------------------------------------------------

void FrmIOSet::resetDefaults() {
    // The right is checked before the question, so an operator without it is not asked to confirm
    // something that would be refused.
    if (!isAdmin() || !askYesNo(settings_text::resetQuery(), true, this))
        return;
    // The default address is only put into the field here; the changes below store the link choice
    // but not this address.
    edtIP->setText(QString::fromLatin1(CtlSet::kDefaultNetIP));
    rbNet->setChecked(true);
    // Taken before the first change to the settings, so that saveNowOrRestore has the complete
    // former values to go back to if the file cannot be written.
    const IniSettingValues before = settings_;
    settings_.ctlSet.netSelect = true;
    settings_.ctlSet.comSelect = false;
    for (MatrixSet& m : settings_.matrixSet)
        m.comSet.comType = link_kind::kControllerLoopOut;
    // What cannot be stored is told; the links it could not store stay as the files have them.
    QString notWritten;
    if (!settings_.saveNowOrRestore(before, &notWritten)) {
        showError(fileNotWrittenText(notWritten), this);
        return;
    }
    for (int kind = 0; kind < LargeConfig::kLinkKindCount; ++kind) {
        for (int group = 0; group < IniSetting::kGroupCount; ++group) {
            // Only configurations that already exist are changed; the reset creates none for
            // unused pairs of kind and group.
            if (!largeConfigExists(kind, group))
                continue;
            LargeConfig* config = getLargeConfig(kind, group);
            const ConnMode was = config->connMode;
            config->connMode = ConnMode::cmCtrl;
            // The first failed save ends the reset. That configuration gets its former mode back
            // in memory to match its file, while those saved before it keep the new mode.
            if (!config->save()) {
                config->connMode = was;
                showError(fileNotWrittenText(config->getFileName()), this);
                return;
            }
        }
    }
}

// Works in two exchanges with a question between them: read the present rate, let the operator
// choose, then send the choice. Cancelling the question ends it with nothing sent.
void FrmIOSet::setupLoopOut() {
    if (busy() || !isAdmin())
        return;
    struct Read {
        int result = -1;
        int baud = 0;
        int deviceKind = 0;
    };
    link_->read(
        [](ControllerChannel& ch) {
            ControllerQueries queries(ch);
            Read r;
            r.result = queries.readLoopOutBaud(r.baud);
            // The kind is asked only when the rate was read, as the rate choice needs it.
            if (r.result == 0 && r.baud > 0)
                r.deviceKind = queries.getDeviceKind();
            return r;
        },
        [this](const Read& r) {
            // The result -2 has its own message, as the controller does not offer this setting.
            // Other failures, and a rate of zero or less, are told as a failed read.
            if (r.result == -2) {
                showError(settings_text::notSupported(), this);
                return;
            }
            if (r.result != 0 || r.baud <= 0) {
                showError(settings_text::readFailed(), this);
                return;
            }
            // Goes in as the present rate and comes back as the chosen one.
            QString text = QString::number(r.baud);
            if (!editLoopOutBaud(r.deviceKind, text, this))
                return;
            bool ok = false;
            int chosen = text.trimmed().toInt(&ok);
            if (!ok)
                chosen = kDefaultBaud;
            link_->read(
                [chosen](ControllerChannel& ch) {
                    return ControllerQueries(ch).setLoopOutBaud(chosen);
                },
                [this](int result) {
                    tellSet(result, settings_text::actionDone(),
                            [this](std::function<void(bool)> answered) {
                                readLoopOutAgain(std::move(answered));
                            });
                },
                this);
        },
        this);
}

// The loop-out port's rate read again after a change the controller left unanswered: told
// once it answers.
void FrmIOSet::readLoopOutAgain(std::function<void(bool)> answered) {
    link_->read(
        [](ControllerChannel& ch) {
            int baud = 0;
            // Joins rate and failure in one number: a positive value is a rate, -1 a failed read.
            // A rate of 0 also counts as unanswered below, so another try can follow.
            return ControllerQueries(ch).readLoopOutBaud(baud) == 0 ? baud : -1;
        },
        [this, answered = std::move(answered)](int baud) {
            if (baud > 0)
                showInformation(settings_text::loopOutBaudNow(baud), this);
            answered(baud > 0);
        },
        this);
}

void FrmIOSet::confirm() {
    // Only the chosen link is checked, so a bad address does not stop an operator who uses the
    // serial port, and an empty port name does not stop one who uses the network.
    if (rbNet->isChecked() && !acceptsAddress(AddressField::Controller, edtIP->text().trimmed())) {
        showError(settings_text::invalidIP(), this);
        edtIP->setFocus();
        return;
    }
    if (rbCom->isChecked() && cbCom->currentText().trimmed().isEmpty()) {
        showError(settings_text::comNameEmpty(), this);
        cbCom->setFocus();
        return;
    }
    CtlSet& ctl = settings_.ctlSet;
    // Copied before the fields are taken over, so the whole link can be put back if saving fails.
    const CtlSet before = ctl;
    ctl.netIP = edtIP->text().trimmed();
    ctl.comName = cbCom->currentText().trimmed();
    ctl.comBaund = chosenBaud();
    ctl.netSelect = rbNet->isChecked();
    ctl.netUsetcp = chkTcp->isChecked();
    ctl.comSelect = rbCom->isChecked();
    QString notWritten;
    if (!settings_.saveNow(&notWritten)) {
        // Not stored: the link stays as the file has it, and the dialog stays open with the
        // operator's choice, to be confirmed again once the file can be written.
        ctl = before;
        settings_.save();
        showError(fileNotWrittenText(notWritten), this);
        return;
    }
    // Comes after the save, so the ports are not reopened for a choice that could not be stored.
    magr_.openComPorts(nullptr);
    accept();
}

// QDialog sends both accept and reject through here, so the question also comes up on Cancel.
void FrmIOSet::done(int result) {
    // Asks only if TCP was on at the start, is now off and the address is unchanged. The answer no
    // turns TCP back on, even after confirm has just stored it as off, and connects again that
    // way. This precedes the base call, so the settings are final when exec returns.
    if (tcpAtShow_ && !chkTcp->isChecked() && edtIP->text() == addressAtShow_ &&
        !askYesNo(settings_text::tcpToUdpQuery(), true, this)) {
        CtlSet& ctl = settings_.ctlSet;
        ctl.netUsetcp = true;
        settings_.save();
        magr_.connectNet(ctl.localPort, ctl.remotePort, ctl.forwardPort, ctl.netIP, true);
    }
    CnTranslateForm::done(result);
}

// Runs the dialog modally on the application's own device manager and settings. True means the
// operator's link was stored; the other actions may have taken effect even when it returns false.
bool showIOSetting(const IOSettingOptions& options, QWidget* parent) {
    FrmIOSet form(getDeviceMagr(), getIniSetting(), options, parent);
    return form.exec() == QDialog::Accepted;
}

// --- Loop-out port -------------------------------------------------------------------------

QStringList loopOutBaudRates(int deviceKind) {
    // Kind 2 is offered three rates, other kinds seven. The kind 0 that setupLoopOut starts with
    // therefore gets the longer list.
    if (deviceKind == 2)
        return {QStringLiteral("9600"), QStringLiteral("38400"), QStringLiteral("115200")};
    return {QStringLiteral("1200"),  QStringLiteral("9600"),  QStringLiteral("14400"),
            QStringLiteral("19200"), QStringLiteral("38400"), QStringLiteral("57600"),
            QStringLiteral("115200")};
}

OutComCfgForm::OutComCfgForm(int deviceKind, const QString& baud, QWidget* parent)
    : CnTranslateForm(parent) {
    setObjectName(QStringLiteral("OutComCfgForm"));
    setWindowTitle(QStringLiteral("环出串口设置"));
    cbBaud = new QComboBox(this);
    cbBaud->setObjectName(QStringLiteral("cbBaud"));
    cbBaud->addItems(loopOutBaudRates(deviceKind));
    // The present rate is shown even if the list for this kind lacks it: 19200 on kind 2 becomes a
    // fourth entry and is selected.
    showText(cbBaud, baud);
    btnOK = button(u"确定(&O)", "btnOK", this);
    btnOK->setDefault(true);
    btnCancel = button(u"取消(&C)", "btnCancel", this);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("波特率:"), this));
    row->addWidget(cbBaud, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addLayout(buttons);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    formCreated();
}

// Lets the operator pick a rate. The text passed in is the initial choice and is replaced only on
// OK; on cancel it stays as it was and the result is false.
bool editLoopOutBaud(int deviceKind, QString& baud, QWidget* parent) {
    OutComCfgForm form(deviceKind, baud, parent);
    if (form.exec() != QDialog::Accepted)
        return false;
    baud = form.cbBaud->currentText();
    return true;
}

}  // namespace vx
