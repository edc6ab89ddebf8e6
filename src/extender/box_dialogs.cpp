/*
 * Gives the operator the dialogs that read and change an extender box: its general configuration,
 * address, users and business link, plus the login account. The dialogs that talk to a box hand
 * BoxJobs::runLoggedIn two functions: one sends the request with the token it is given, the other
 * receives a BoxResult. That second function looks at the login first, then at the request's
 * outcome, and last at the value. Nothing blocks while a box answers; instead the busy state that
 * BoxJobs keeps per address disables the buttons and is asked again before a change is sent.
 */
#include "extender/box_dialogs.h"

#include "extender/box_addresses.h"
#include "extender/box_protocol.h"
#include "extender/extender_texts.h"
#include "foundation/app/debug_log.h"
#include "foundation/delphi/format_text.h"
#include "foundation/ui/prompt.h"

#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace vx::extender {
namespace {

// The limit in characters of account fields, names and passwords alike. QLineEdit also cuts longer
// text that is set by code, so a stored name of 20 characters would show its first 16.
constexpr int kAccountMax = 16;

void tarnixLog(const QString& text) {
    debugLog(QStringLiteral("tarnix"), text);
}

// `button` is disabled while a job talks to one of `boxes` (jobs to other boxes leave it).
void holdWhileBoxesBusy(BoxJobs& jobs, QWidget* button, const QStringList& boxes) {
    // The button is the connection's context object, so the connection ends with the button and
    // the captured pointer is never used after it is gone. The captured `jobs` reference has to
    // stay valid for as long as the button can receive the signal.
    QObject::connect(&jobs, &BoxJobs::boxBusyChanged, button,
                     [&jobs, button, boxes](const QString& box, bool) {
                         // The flag the signal carries is ignored and every box of the list is
                         // asked again, because the end of one job does not free the others. With
                         // a list of RX and TX, RX finishing while TX is still busy leaves the
                         // button disabled.
                         if (boxes.contains(box))
                             button->setDisabled(std::any_of(
                                 boxes.cbegin(), boxes.cend(),
                                 [&jobs](const QString& b) { return jobs.busyWith(b); }));
                     });
}

// Accepts only account characters typed into the edit (pasted text is filtered the same way).
class AccountKeyFilter : public QObject {
public:
    using QObject::QObject;
    // Returning true swallows the key press before the edit sees it; passing the event to the base
    // class lets it through.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            // The edit's own commands that put no text in stay.
            if (key->matches(QKeySequence::SelectAll) || key->matches(QKeySequence::Copy) ||
                key->matches(QKeySequence::Cut) || key->matches(QKeySequence::Undo) ||
                key->matches(QKeySequence::Redo))
                return QObject::eventFilter(watched, event);
            // Keys without text, such as the arrows, pass. Return, Enter and Tab do carry a
            // control character as text, so they are named here; otherwise the default button and
            // the move to the next field would stop working. A typed "a" passes and a typed "-" is
            // swallowed.
            if (!key->text().isEmpty() && key->key() != Qt::Key_Backspace &&
                key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter &&
                key->key() != Qt::Key_Tab && !isAccountKey(key->text()))
                return true;
        }
        return QObject::eventFilter(watched, event);
    }
};

// The filter is a child of the edit and is deleted with it. An edit made with `filtered` false
// takes any character but keeps the length limit.
QLineEdit* accountEdit(QWidget* parent, bool password, bool filtered) {
    auto* e = new QLineEdit(parent);
    e->setMaxLength(kAccountMax);
    if (password)
        e->setEchoMode(QLineEdit::Password);
    if (filtered)
        e->installEventFilter(new AccountKeyFilter(e));
    return e;
}

QLineEdit* addressEdit(QWidget* parent) {
    auto* e = new QLineEdit(parent);
    // The validator has to match the whole text but checks its form alone: four groups of one to
    // three digits, so 999 in a group can still be typed. Whether the numbers make a usable
    // address is decided when the dialog is confirmed.
    e->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9]{1,3}(\\.[0-9]{1,3}){3}")), e));
    e->setToolTip(kmText("sInputContentInvalid"));
    return e;
}

// The stretch comes first and pushes the buttons to the far end of the row. The row has no owner
// until the caller adds it to a layout.
QHBoxLayout* buttonRow(std::initializer_list<QPushButton*> buttons) {
    auto* row = new QHBoxLayout;
    row->addStretch();
    for (QPushButton* b : buttons)
        row->addWidget(b);
    return row;
}

}  // namespace

// Tests every character against ASCII letters, digits, underscore and backspace, so accented or
// Chinese characters fail, and one bad character rejects the whole text. Backspace counts because
// a key event delivers it as text. Empty text gives true.
bool isAccountKey(const QString& text) {
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        const bool ok = (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'z') ||
                        (u >= u'A' && u <= u'Z') || u == u'_' || u == u'\b';
        if (!ok)
            return false;
    }
    return true;
}

// ---- General configuration -------------------------------------------------------------

namespace {

// The box kind as the operator reads it: "TX设备" or "RX设备" (empty for neither).
QString boxKindText(int deviceType) {
    return deviceType == kTxBox   ? kmText("sTxDevice")
           : deviceType == kRxBox ? kmText("sRxDevice")
                                  : QString();
}

}  // namespace

GeneralConfigDialog::GeneralConfigDialog(BoxJobs& jobs, QString address, QString deviceId,
                                         int deviceType, QWidget* parent)
    : CnTranslateForm(parent), jobs_(jobs), address_(std::move(address)), deviceType_(deviceType) {
    setWindowTitle(kmText("SKmGeneralCaption"));
    auto* kind = new QGroupBox(kmText("SKmDeviceKind"), this);
    txButton = new QRadioButton(QStringLiteral("TX"), kind);
    rxButton = new QRadioButton(QStringLiteral("RX"), kind);
    // The box's kind is shown and not chosen here: showRead checks one of the buttons once the box
    // has answered.
    txButton->setEnabled(false);
    rxButton->setEnabled(false);
    auto* kindRow = new QHBoxLayout(kind);
    kindRow->addWidget(txButton);
    kindRow->addWidget(rxButton);
    aliasEdit = new QLineEdit(this);
    aliasEdit->setMaxLength(32);
    idEdit = new QLineEdit(deviceId, this);
    cmdPortEdit = new QLineEdit(QStringLiteral("65535"), this);
    lifeEdit = new QLineEdit(QStringLiteral("30"), this);
    udpPortEdit = new QLineEdit(QStringLiteral("65535"), this);
    // The alias is the one value that can be edited. The ports and the token life hold
    // placeholders until showRead replaces them, while the device id stays as the caller passed
    // it.
    for (QLineEdit* e : {idEdit, cmdPortEdit, lifeEdit, udpPortEdit})
        e->setReadOnly(true);
    auto* form = new QFormLayout;
    form->addRow(kind);
    form->addRow(kmText("SKmAlias"), aliasEdit);
    form->addRow(kmText("SKmDeviceId"), idEdit);
    form->addRow(kmText("SKmCmdPort"), cmdPortEdit);
    form->addRow(kmText("SKmTokenLife"), lifeEdit);
    form->addRow(kmText("SKmUdpPort"), udpPortEdit);
    applyButton = new QPushButton(kmText("SKmApply"), this);
    closeButton = new QPushButton(kmText("SKmClose"), this);
    connect(applyButton, &QPushButton::clicked, this, &GeneralConfigDialog::apply);
    connect(closeButton, &QPushButton::clicked, this, &QDialog::reject);
    holdWhileBoxesBusy(jobs_, applyButton, {address_});
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttonRow({applyButton, closeButton}));
    formCreated();
}

// The read starts with the first show event. Later ones, for example after hiding and showing the
// dialog again, do not repeat it, even when the first read failed.
void GeneralConfigDialog::showEvent(QShowEvent* event) {
    CnTranslateForm::showEvent(event);
    if (!readStarted_)
        readBox();
}

QString GeneralConfigDialog::alias() const {
    return aliasEdit->text();
}

// Fills the dialog from the box. The flag is set before the job starts, so a second show event
// during the login cannot queue another read.
void GeneralConfigDialog::readBox() {
    readStarted_ = true;
    jobs_.runLoggedIn<GeneralConfig>(
        this, address_, 3, Logout::Always, 6,
        [](const CallPtr& c, const QString& token, auto next) { c->getGeneralConfig(token, 5, next); },
        [this](const BoxResult<GeneralConfig>& r) {
            // Why the box was not read is kept for a save, which cannot be done without it.
            if (!r.login.ok()) {
                // This shows a message for a pre-login the box refused and nothing for other login
                // failures; those reach the operator through readFailure_ when Apply is pressed.
                reportPreLoginError(r.login, this);
                readFailure_ = loginFailureText(boxKindText(deviceType_), address_, r.login);
                tarnixLog(readFailure_);
                return;
            }
            // A failed read shows no message at this point. It leaves read_ unset, and that is
            // what makes apply() refuse to send.
            if (!r.rpc.ok()) {
                readFailure_ = rpcFailureText(r.rpc);
                return;
            }
            showRead(r.value);
        });
}

// Takes over what the box holds, both after the first read and after a change whose answer did not
// come. The whole record is kept in read_ as the base of the next change, and an earlier failure
// text is dropped. A device type other than kRxBox checks the TX button.
void GeneralConfigDialog::showRead(const GeneralConfig& config) {
    readFailure_.clear();
    read_ = config;
    (config.deviceType == kRxBox ? rxButton : txButton)->setChecked(true);
    aliasEdit->setText(config.alias);
    cmdPortEdit->setText(QString::number(config.cmdPort));
    lifeEdit->setText(QString::number(config.expiresIn));
    udpPortEdit->setText(QString::number(config.udpPort));
}

// Checks the input, sends the changed configuration and closes the dialog when the box has
// confirmed it or is found to hold the new values. Other failures leave the dialog open with the
// typed alias still in place.
void GeneralConfigDialog::apply() {
    if (jobs_.busyWith(address_))
        return;
    // The read-only fields hold placeholders until the box was read: never send those. That
    // is the first reason, before anything typed.
    if (!read_) {
        showInformation(readFailure_.isEmpty() ? kmText("SKmReadFailed")
                                               : kmText("SKmReadFailed") + u'\n' + readFailure_,
                        this);
        return;
    }
    if (aliasEdit->text().isEmpty()) {
        showInformation(kmText("sAliasNULL"), this);
        return;
    }
    // The fallback applies to text that is no integer, not to a number out of range. " 80 " gives
    // 80 and an empty field gives the fallback, while "70000" gives 70000 and is stopped by the
    // range check that follows.
    auto number = [](QLineEdit* e, int fallback) {
        bool ok = false;
        const int v = e->text().trimmed().toInt(&ok);
        return ok ? v : fallback;
    };
    // The change starts from the record that was read, so members without a field in this dialog
    // go back to the box as it reported them.
    GeneralConfig c = *read_;
    c.alias = aliasEdit->text();
    c.udpPort = number(udpPortEdit, 65001);
    if (c.udpPort < 1 || c.udpPort > 65535) {
        showInformation(kmText("sUDPPortInValid"), this);
        return;
    }
    c.cmdPort = number(cmdPortEdit, 64999);
    if (c.cmdPort < 1 || c.cmdPort > 65535) {
        showInformation(kmText("sUDPPortInValidRev"), this);
        return;
    }
    c.expiresIn = number(lifeEdit, 5);
    if (c.expiresIn < 1 || c.expiresIn > 30) {
        showInformation(kmText("sTokenTimeoutInValid"), this);
        return;
    }
    // These two are sent with fixed values, whatever the box reported.
    c.protocol = 0;
    c.authMode = 1;
    jobs_.runLoggedIn<std::optional<GeneralConfig>>(
        this, address_, 3, Logout::Never, 0,
        [c](const CallPtr& call, const QString& token, auto next) {
            // The change has the id 6 and the read after it the id 7. A late answer to the change
            // therefore cannot be taken for the answer to the read. Holding `call` in the
            // completion keeps the object alive for that second request.
            call->setGeneralConfig(c, token, 6, [call, token, next](const RpcOutcome& o) {
                if (o.status != RpcStatus::NoAnswer)
                    return next(o, std::nullopt);
                // The box may have made the change and answered late: what it holds now
                // tells.
                call->getGeneralConfig(token, 7, [o, next](const RpcOutcome& read,
                                                           const GeneralConfig& now) {
                    // The outcome handed on is that of the change, not of the read, so the handler
                    // below still sees NoAnswer. The value is set when the read succeeded and
                    // empty when the state of the box remains unknown.
                    next(o, read.ok() ? std::optional(now) : std::nullopt);
                });
            });
        },
        [this, c](const BoxResult<std::optional<GeneralConfig>>& s) {
            if (!s.login.ok()) {
                reportPreLoginError(s.login, this);
                showInformation(loginFailureText(boxKindText(c.deviceType), address_, s.login),
                                this);
                return;
            }
            // No answer does not mean no change. The value, if there is one, is what the box held
            // when it was asked again.
            if (s.rpc.status == RpcStatus::NoAnswer) {
                // The change counts as made when the alias, both ports and the token life all
                // match what was sent. If alias "A" was sent and the box still reports "B", the
                // dialog stays open.
                const bool made = s.value && s.value->alias == c.alias &&
                                  s.value->cmdPort == c.cmdPort &&
                                  s.value->expiresIn == c.expiresIn &&
                                  s.value->udpPort == c.udpPort;
                // The fields and read_ now follow the box, so another Apply starts from its real
                // state. A typed alias the box did not take is replaced by the one it has.
                if (s.value)
                    showRead(*s.value);
                showInformation(delphiFormat(kmText("SKmLateChange"), {address_}), this);
                if (made)
                    accept();  // the box holds the values sent: the caller shows them
                return;
            }
            if (!s.rpc.ok()) {
                showInformation(kmText("SActFail") + u'\n' + rpcFailureText(s.rpc), this);
                return;
            }
            showInformation(kmText("SActSucc"), this);
            accept();
        });
}

// ---- Address entry -----------------------------------------------------------------------

IpEditDialog::IpEditDialog(const NetParam& values, QWidget* parent) : CnTranslateForm(parent) {
    setWindowTitle(kmText("SKmIpCaption"));
    ipEdit = addressEdit(this);
    maskEdit = addressEdit(this);
    gatewayEdit = addressEdit(this);
    ipEdit->setText(values.ip);
    maskEdit->setText(values.netmask);
    gatewayEdit->setText(values.gateway);
    // Makes this dialog see the mask field's events, which eventFilter needs to offer a default
    // mask.
    maskEdit->installEventFilter(this);
    auto* form = new QFormLayout;
    form->addRow(kmText("SKmIpv4"), ipEdit);
    form->addRow(kmText("SKmIpv4Mask"), maskEdit);
    form->addRow(kmText("SKmIpv4Gateway"), gatewayEdit);
    auto* ok = new QPushButton(kmText("SKmOkO"), this);
    auto* cancel = new QPushButton(kmText("SKmCancelC"), this);
    connect(ok, &QPushButton::clicked, this, &IpEditDialog::confirm);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttonRow({ok, cancel}));
    formCreated();
}

// Puts a common mask into an empty mask field when it gets the focus; a mask already there is left
// alone. The event is passed on afterwards, so the edit still handles its focus normally.
bool IpEditDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == maskEdit && event->type() == QEvent::FocusIn &&
        maskEdit->text().trimmed().isEmpty())
        maskEdit->setText(QStringLiteral("255.255.255.0"));
    return CnTranslateForm::eventFilter(watched, event);
}

// The values are given by position and must keep the order name, address, mask, gateway. The
// interface name is fixed, so a name in the NetParam the dialog was opened with is not returned.
NetParam IpEditDialog::values() const {
    return {QStringLiteral("e0"), ipEdit->text().trimmed(), maskEdit->text().trimmed(),
            gatewayEdit->text().trimmed()};
}

// Stops at the first bad field and puts the focus there. The gateway is not examined at this
// stage; NetParamDialog::editRow compares it with the address after the dialog has closed.
void IpEditDialog::confirm() {
    if (!isUsableAddress(ipEdit->text())) {
        showInformation(kmText("sIPInvalid"), this);
        ipEdit->setFocus();
        return;
    }
    if (!isValidNetmask(maskEdit->text())) {
        showInformation(kmText("sSubMaskInvalid"), this);
        maskEdit->setFocus();
        return;
    }
    accept();
}

// Speaks up in one case: the box answered the pre-login step with an error. A timeout or a refusal
// of the second step returns silently, so callers can call this for any failed login and then add
// their own report.
void reportPreLoginError(const LoginOutcome& login, QWidget* parent) {
    if (login.step != LoginOutcome::PreLoginFailed || login.outcome.status != RpcStatus::BoxError)
        return;
    const QString text = delphiFormat(kmText("sLoginFailMsg"), {login.outcome.message});
    tarnixLog(text);
    showInformation(text, parent);
}

// ---- Network parameters ------------------------------------------------------------------

NetParamDialog::NetParamDialog(BoxJobs& jobs, const NetParam& current, int deviceType,
                               QWidget* parent)
    : CnTranslateForm(parent), jobs_(jobs), current_(current), deviceType_(deviceType) {
    setWindowTitle(kmText("SKmNetCaption"));
    auto* group = new QGroupBox(kmText("SKmNetList"), this);
    list = new QTreeWidget(group);
    list->setRootIsDecorated(false);
    list->setHeaderLabels({kmText("SKmNumber"), kmText("SKmIpAddress"), kmText("SKmNetmask"),
                           kmText("SKmGateway")});
    (new QVBoxLayout(group))->addWidget(list);
    auto* add = new QPushButton(kmText("SKmAddA"), this);
    auto* remove = new QPushButton(kmText("SKmDeleteD"), this);
    editButton = new QPushButton(kmText("SKmEditE"), this);
    auto* close = new QPushButton(kmText("SKmCloseC"), this);
    // The list has a single row, the one in current_, so there is nothing to add or delete and
    // both buttons stay disabled.
    add->setEnabled(false);
    remove->setEnabled(false);
    connect(editButton, &QPushButton::clicked, this, &NetParamDialog::editRow);
    connect(list, &QTreeWidget::itemDoubleClicked, this, &NetParamDialog::editRow);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    // The box, not the address the dialog opened with: after a new address the button
    // follows the box there.
    connect(&jobs_, &BoxJobs::boxBusyChanged, editButton,
            [this] { editButton->setDisabled(jobs_.busyWith(current_.ip)); });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addLayout(buttonRow({add, remove, editButton, close}));
    // Supplies the edited values to editRow. An empty result means the operator cancelled, and
    // nothing is sent.
    editor_ = [this](const NetParam& v) -> std::optional<NetParam> {
        IpEditDialog dialog(v, this);
        if (dialog.exec() != QDialog::Accepted)
            return std::nullopt;
        return dialog.values();
    };
    showRow();
    formCreated();
}

// Rebuilds the single row from current_, so it has to be called after each change of current_. The
// new item belongs to the list, and clear() deletes the old one.
void NetParamDialog::showRow() {
    list->clear();
    new QTreeWidgetItem(list, {QStringLiteral("1"), current_.ip, current_.netmask, current_.gateway});
    list->setCurrentItem(list->topLevelItem(0));
    // Every column whole, its caption and its value: the list is as wide as they are.
    int width = 2 * list->frameWidth();
    // Adds up the columns, taking the header's size where that is larger. Widths of 30, 110, 110
    // and 100 with a frame of 1 on each side give a minimum of 352.
    for (int c = 0; c < list->columnCount(); ++c) {
        list->resizeColumnToContents(c);
        width += std::max(list->columnWidth(c), list->header()->sectionSizeHint(c));
    }
    list->setMinimumWidth(width);
}

// Takes over address values learned from outside the dialog. An empty address says nothing about
// the box and is ignored, and equal values leave the list untouched. The interface name is not
// copied, since send() sets its own.
void NetParamDialog::followBox(const NetParam& now) {
    if (now.ip.isEmpty() || (now.ip == current_.ip && now.netmask == current_.netmask &&
                             now.gateway == current_.gateway))
        return;
    current_.ip = now.ip;
    current_.netmask = now.netmask;
    current_.gateway = now.gateway;
    // Busy state is kept per address, so it must be asked again for the new one: a job there may
    // have started before this dialog began to follow it.
    editButton->setDisabled(jobs_.busyWith(current_.ip));
    showRow();
}

void NetParamDialog::editRow() {
    // A double-click on the row arrives here too, and the disabled button does not stop it, so the
    // busy state is checked again.
    if (jobs_.busyWith(current_.ip)) {
        showInformation(delphiFormat(kmText("SKmBoxBusy"), {current_.ip}), this);
        return;
    }
    // The address dialog runs its own event loop, during which followBox can replace current_. The
    // comparison below therefore uses current_ as it stands after the dialog has closed, not as it
    // was when the dialog opened.
    const auto edited = editor_(current_);
    if (!edited)
        return;
    if (edited->ip == current_.ip && edited->netmask == current_.netmask &&
        edited->gateway == current_.gateway) {
        showInformation(kmText("sModifyItemNULL"), this);
        return;
    }
    if (!sameThirdPart(edited->ip, edited->gateway)) {
        showInformation(kmText("sIPGateWayNeedEqual"), this);
        return;
    }
    send(*edited);
}

// Sends the values to the box at its present address. current_ changes only once the box has
// confirmed, so until then the login and the messages refer to the old address.
void NetParamDialog::send(const NetParam& values) {
    NetParam p = values;
    p.name = QStringLiteral("e0");
    // Without a token nothing is sent: the box would refuse it anyway.
    jobs_.runLoggedIn<std::monostate>(
        this, current_.ip, 3, Logout::Never, 0,
        [p](const CallPtr& c, const QString& token, auto next) {
            // The request yields no value, so the monostate merely fills the place of one and the
            // outcome says everything.
            c->setNetParam(p, token, 8, [next](const RpcOutcome& o) { next(o, {}); });
        },
        [this, p](const BoxResult<std::monostate>& s) {
            if (!s.login.ok()) {
                reportPreLoginError(s.login, this);
                showInformation(loginFailureText(boxKindText(deviceType_), current_.ip, s.login) +
                                    u'\n' +
                                    kmText("SKmNoToken"),
                                this);
                return;
            }
            // Any outcome but Ok, a missing answer included, leaves current_ and the row as they
            // were.
            if (!s.rpc.ok()) {
                showInformation(rpcFailureText(s.rpc), this);
                return;
            }
            // Has to be worked out before current_ is overwritten, or the two addresses would
            // always be equal.
            const bool moved = p.ip != current_.ip;
            current_ = p;
            // The button now depends on the new address. The end of the job is reported for the
            // address it ran on, which no longer decides the button's state.
            editButton->setDisabled(jobs_.busyWith(current_.ip));
            showRow();
            // Listeners hear of a changed address before the success message is shown. A change of
            // the mask or gateway alone emits nothing.
            if (moved)
                Q_EMIT boxMoved(current_);
            showInformation(kmText("SActSucc"), this);
        });
}

// ---- Box users ---------------------------------------------------------------------------

BoxUserDialog::BoxUserDialog(BoxJobs& jobs, QString address, BoxUserStore& store, QWidget* parent)
    : CnTranslateForm(parent), jobs_(jobs), address_(std::move(address)), store_(store) {
    setWindowTitle(kmText("SKmUsersCaption"));
    // The store belongs to the caller and must outlive the dialog. It is emptied at once so that
    // users left from an earlier read are not taken for users of this box.
    store_.clear();
    auto* group = new QGroupBox(kmText("SKmUserList"), this);
    list = new QTreeWidget(group);
    list->setRootIsDecorated(false);
    list->setHeaderLabels({kmText("SKmNumber"), kmText("SKmUserName"), kmText("SKmGroup")});
    (new QVBoxLayout(group))->addWidget(list);
    // The name and the new password take account characters only, while the repeat and the old
    // password take anything. A stray character in the repeat shows up in save() as a mismatch.
    userEdit = accountEdit(this, false, true);
    passwordEdit = accountEdit(this, true, true);
    repeatEdit = accountEdit(this, true, false);
    oldPasswordEdit = accountEdit(this, true, false);
    groupBox = new QComboBox(this);
    // The order matters: selectRow sets index 0 for level 0 and index 1 for other levels. The
    // combo box is for display, and save() sends the level from the store instead.
    groupBox->addItems({kmText("SUserMgr"), kmText("SUserNormal")});
    groupBox->setEnabled(false);
    auto* form = new QFormLayout;
    form->addRow(kmText("SKmUserLabel"), userEdit);
    form->addRow(kmText("SKmPasswordLabel"), passwordEdit);
    form->addRow(kmText("SKmRepeatPassword"), repeatEdit);
    form->addRow(kmText("SKmOldPassword"), oldPasswordEdit);
    form->addRow(kmText("SKmGroup"), groupBox);
    editButton = new QPushButton(kmText("SKmEditE"), this);
    saveButton = new QPushButton(kmText("SKmSaveS"), this);
    auto* close = new QPushButton(kmText("SKmCloseC"), this);
    connect(editButton, &QPushButton::clicked, this, &BoxUserDialog::enterEditMode);
    connect(saveButton, &QPushButton::clicked, this, &BoxUserDialog::save);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    connect(list, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem* item) { selectRow(list->indexOfTopLevelItem(item)); });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addLayout(form);
    layout->addLayout(buttonRow({editButton, saveButton, close}));
    setEditMode(false);
    formCreated();
}

void BoxUserDialog::showEvent(QShowEvent* event) {
    CnTranslateForm::showEvent(event);
    if (!readStarted_)
        readBox();
}

// The input fields and Save are enabled exactly while Edit is disabled. The list stays usable in
// both modes, so a user can be picked before or after pressing Edit.
void BoxUserDialog::setEditMode(bool on) {
    editMode_ = on;
    for (QWidget* w : std::initializer_list<QWidget*>{userEdit, passwordEdit, repeatEdit,
                                                      oldPasswordEdit, saveButton})
        w->setEnabled(on);
    editButton->setEnabled(!on);
}

void BoxUserDialog::enterEditMode() {
    setEditMode(true);
}

// Lists the users of level 1 and numbers just those. With levels 0, 1, 1 in the store the rows
// read 1 and 2, so a row's position is not an index into the store and selectRow looks the user up
// by name.
void BoxUserDialog::rebuildList() {
    list->clear();
    int n = 0;
    for (const BoxUserItem& u : store_.users()) {
        if (u.userLevel != 1)
            continue;
        new QTreeWidgetItem(list, {QString::number(++n), u.userName, kmText("SUserNormal")});
    }
}

void BoxUserDialog::readBox() {
    readStarted_ = true;
    jobs_.runLoggedIn<QList<BoxUser>>(
        this, address_, 3, Logout::AfterSuccess, 3,
        [](const CallPtr& c, const QString& token, auto next) { c->getUserList(token, 15, next); },
        [this](const BoxResult<QList<BoxUser>>& r) {
            if (!r.login.ok()) {
                reportPreLoginError(r.login, this);
                showInformation(loginFailureText(kmText("sRxDevice"), address_, r.login), this);
                return;
            }
            if (!r.rpc.ok()) {
                showInformation(kmText("sGetUserListFail"), this);
                return;
            }
            // The store is replaced as a whole, and after a successful read alone, with empty
            // passwords. A password enters it when save() has changed one.
            store_.clear();
            for (const BoxUser& u : r.value)
                store_.add({u.username, QString(), u.userLevel});
            rebuildList();
            // Shows the first user of level 1 as a starting point. This fills the name field but
            // selects nothing: selected_ is set by clicking a row.
            for (int i = 0; i < store_.users().size(); ++i) {
                if (store_.users()[i].userLevel == 1) {
                    userEdit->setText(store_.users()[i].userName);
                    groupBox->setCurrentIndex(1);
                    break;
                }
            }
        });
}

// A row out of range gives no item and changes nothing. Column 1 holds the user name, the key to
// the store; a name not found there makes selected_ negative and leaves the group as it was.
void BoxUserDialog::selectRow(int row) {
    QTreeWidgetItem* item = list->topLevelItem(row);
    if (!item)
        return;
    list->setCurrentItem(item);
    selected_ = store_.indexOf(item->text(1));
    userEdit->setText(item->text(1));
    if (selected_ >= 0)
        groupBox->setCurrentIndex(store_.users()[selected_].userLevel == 0 ? 0 : 1);
}

// Needs edit mode, a chosen user and a free box, and otherwise returns without a message. A
// negative selected_ means that no user is chosen.
void BoxUserDialog::save() {
    if (!editMode_ || selected_ < 0 || jobs_.busyWith(address_))
        return;
    if (userEdit->text().isEmpty()) {
        showError(kmText("SUserIsEmpty"), this);
        return;
    }
    // An empty password and a mismatch get the same message, and both fields are cleared so that
    // both are typed again. The old password is left in place; the box judges it.
    if (passwordEdit->text().isEmpty() || passwordEdit->text() != repeatEdit->text()) {
        showError(kmText("SUserPassError"), this);
        passwordEdit->clear();
        repeatEdit->clear();
        return;
    }
    // The user is copied because the answer comes later from the event loop, when the store may
    // have changed and the index may point elsewhere.
    const BoxUserItem old = store_.users()[selected_];
    const QString user = userEdit->text(), password = passwordEdit->text(),
                  oldPassword = oldPasswordEdit->text();
    jobs_.runLoggedIn<std::monostate>(
        this, address_, 3, Logout::Always, 4,
        [user, password, old, oldPassword](const CallPtr& c, const QString& token, auto next) {
            // The old name tells the box which user is meant, and the stored level goes back
            // unchanged, so this dialog changes names and passwords but not levels.
            c->modifyUser(token, user, password, old.userName, oldPassword, old.userLevel,
                          [next](const RpcOutcome& o) { next(o, {}); });
        },
        [this, user, password, old](const BoxResult<std::monostate>& s) {
            if (!s.login.ok()) {
                reportPreLoginError(s.login, this);
                showInformation(loginFailureText(kmText("sRxDevice"), address_, s.login), this);
                return;
            }
            if (!s.rpc.ok()) {
                showInformation(rpcFailureText(s.rpc), this);
                return;
            }
            showInformation(kmText("SActSucc"), this);
            // The entry is looked up again by its old name rather than by the saved index. If it
            // is gone, the store stays as it is and just the form is reset.
            const int i = store_.indexOf(old.userName);
            if (i >= 0) {
                store_.at(i).userName = user;
                store_.at(i).password = password;
            }
            rebuildList();
            // Returns the form to its starting state. The next change needs a click on a row and
            // Edit again, which keeps the finished change from being sent twice.
            for (QLineEdit* e : {userEdit, passwordEdit, repeatEdit, oldPasswordEdit})
                e->clear();
            groupBox->setCurrentIndex(1);
            selected_ = -1;
            setEditMode(false);
        });
}

// ---- Business link -----------------------------------------------------------------------

BusinessLinkDialog::BusinessLinkDialog(BoxJobs& jobs, const BoxRecord& rx, QString txAddress,
                                       const QString& user, const QString& password,
                                       QWidget* parent)
    : QDialog(parent), jobs_(jobs), rx_(rx), txAddress_(std::move(txAddress)) {
    setWindowTitle(kmText("SKmLinkCaption"));
    auto* target = new QGroupBox(kmText("SKmTargetRx"), this);
    serialEdit = new QLineEdit(rx.deviceId, target);
    addressEdit = new QLineEdit(rx.address(), target);
    portEdit = new QLineEdit(target);
    // The target is fixed by the RX record the dialog was opened for. The port is missing from it
    // and stays empty until readRx gets it from the box.
    for (QLineEdit* e : {serialEdit, addressEdit, portEdit})
        e->setReadOnly(true);
    auto* targetForm = new QFormLayout(target);
    targetForm->addRow(kmText("SKmSerial"), serialEdit);
    targetForm->addRow(kmText("SKmIpv4"), addressEdit);
    targetForm->addRow(kmText("SKmLinkPort"), portEdit);
    auto* protocol = new QGroupBox(kmText("SKmProtocol"), this);
    auto* udp = new QRadioButton(QStringLiteral("UDP"), protocol);
    auto* tcp = new QRadioButton(QStringLiteral("TCP"), protocol);
    // The protocol and the authentication are shown but cannot be changed; apply() sends fixed
    // values for both.
    udp->setChecked(true);
    udp->setEnabled(false);
    tcp->setEnabled(false);
    auto* protocolRow = new QHBoxLayout(protocol);
    protocolRow->addWidget(udp);
    protocolRow->addWidget(tcp);
    auto* auth = new QGroupBox(kmText("SKmAuthMode"), this);
    auto* none = new QRadioButton(kmText("SKmNoAuth"), auth);
    auto* required = new QRadioButton(kmText("SKmAuth"), auth);
    required->setChecked(true);
    none->setEnabled(false);
    required->setEnabled(false);
    auto* authRow = new QHBoxLayout(auth);
    authRow->addWidget(none);
    authRow->addWidget(required);
    userEdit = accountEdit(this, false, true);
    passwordEdit = accountEdit(this, true, true);
    userEdit->setText(user);
    passwordEdit->setText(password);
    auto* form = new QFormLayout;
    form->addRow(kmText("SKmLinkUser"), userEdit);
    form->addRow(kmText("SKmLinkPassword"), passwordEdit);
    applyButton = new QPushButton(kmText("SKmApply"), this);
    auto* close = new QPushButton(kmText("SKmClose"), this);
    connect(applyButton, &QPushButton::clicked, this, &BusinessLinkDialog::apply);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    // Apply depends on both boxes: the link is written to the TX box, while the RX box is the one
    // readRx logs in to.
    holdWhileBoxesBusy(jobs_, applyButton, {rx_.address(), txAddress_});
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(target);
    layout->addWidget(protocol);
    layout->addWidget(auth);
    layout->addLayout(form);
    layout->addLayout(buttonRow({applyButton, close}));
}

void BusinessLinkDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!readStarted_)
        readRx();
}

// Asks the RX box for the UDP port the link should point to. Without an address there is nobody to
// ask, so this is logged and no login is tried.
void BusinessLinkDialog::readRx() {
    readStarted_ = true;
    if (rx_.address().isEmpty()) {
        tarnixLog(delphiFormat(kmText("sIPNULL"), {kmText("sRxDevice")}));
        return;
    }
    jobs_.runLoggedIn<GeneralConfig>(
        this, rx_.address(), 1, Logout::Always, 4,
        [](const CallPtr& c, const QString& token, auto next) { c->getGeneralConfig(token, 5, next); },
        [this](const BoxResult<GeneralConfig>& r) {
            if (!r.login.ok()) {
                reportPreLoginError(r.login, this);
                tarnixLog(loginFailureText(kmText("sRxDevice"), rx_.address(), r.login));
                return;
            }
            // When the read fails the port field stays empty, and apply() then uses its default
            // port.
            if (r.rpc.ok())
                portEdit->setText(QString::number(r.value.udpPort));
        });
}

// Sends the link to the TX box; the RX box appears in it only as the target. The name and the
// password are trimmed both for the check and for sending, so a value of spaces counts as empty.
void BusinessLinkDialog::apply() {
    if (jobs_.busyWith(rx_.address()) || jobs_.busyWith(txAddress_))
        return;
    if (userEdit->text().trimmed().isEmpty()) {
        showError(kmText("SUserIsEmpty"), this);
        return;
    }
    if (passwordEdit->text().trimmed().isEmpty()) {
        showError(kmText("SUserPassError"), this);
        return;
    }
    BusinessInfo info;
    info.targetDeviceSn = serialEdit->text();
    info.targetIp = addressEdit->text();
    bool isNumber = false;
    // An empty field, as left by a failed readRx, is no number and gives 65001.
    info.targetPort = portEdit->text().toInt(&isNumber);
    if (!isNumber)
        info.targetPort = 65001;
    info.protocol = 0;
    info.encryptMode = 3;
    info.authMode = 1;
    info.username = userEdit->text().trimmed();
    info.password = passwordEdit->text().trimmed();
    // A link whose answer did not come is read again: the box may list it (value true).
    jobs_.runLoggedIn<bool>(
        this, txAddress_, 1, Logout::Always, 4,
        [info](const CallPtr& c, const QString& token, auto next) {
            // As the ids 10 and 12 differ, a late answer to the link request is not mistaken for
            // the status that is asked for next.
            c->configBusiness(info, token, 10, [c, token, info, next](const RpcOutcome& o) {
                if (o.status != RpcStatus::NoAnswer)
                    return next(o, false);
                c->getBusinessStatus(token, 12, [o, info, next](const RpcOutcome& read,
                                                                const BusinessStatus& now) {
                    bool shown = false;
                    // One entry with the target's address is enough; its other members are not
                    // compared. If the second of three entries matches, `shown` goes false, true,
                    // true. A failed read can never set it.
                    for (const BusinessItem& item : now.businessList)
                        shown = shown || (read.ok() && item.targetIp == info.targetIp);
                    // The link's own outcome is passed on, so the handler still sees NoAnswer and
                    // uses the flag to decide whether to close.
                    next(o, shown);
                });
            });
        },
        [this](const BoxResult<bool>& s) {
            if (!s.login.ok()) {
                reportPreLoginError(s.login, this);
                showInformation(loginFailureText(kmText("sTxDevice"), txAddress_, s.login), this);
                return;
            }
            if (s.rpc.status == RpcStatus::NoAnswer) {
                showInformation(delphiFormat(kmText("SKmLateChange"), {txAddress_}), this);
                // If the box does not list the link, or could not be read, the dialog stays open
                // and the operator can apply again.
                if (s.value)
                    accept();  // the box lists the link: the caller records it
                return;
            }
            if (!s.rpc.ok()) {
                // A refused link is reported and not recorded.
                showInformation(kmText("SBusinessSendFail") + u'\n' + rpcFailureText(s.rpc), this);
                return;
            }
            showInformation(kmText("SBusinessSendSucc"), this);
            accept();
        });
}

// ---- Login account -----------------------------------------------------------------------

AccountDialog::AccountDialog(const QString& user, const QString& password, QWidget* parent)
    : CnTranslateForm(parent) {
    setWindowTitle(kmText("SKmAccountCaption"));
    auto* group = new QGroupBox(kmText("SKmAccountGroup"), this);
    userEdit = accountEdit(group, false, true);
    passwordEdit = accountEdit(group, true, true);
    userEdit->setText(user);
    passwordEdit->setText(password);
    auto* form = new QFormLayout(group);
    form->addRow(kmText("SKmUserLabel"), userEdit);
    form->addRow(kmText("SKmPasswordLabel"), passwordEdit);
    auto* ok = new QPushButton(kmText("SKmOkO"), this);
    auto* close = new QPushButton(kmText("SKmCloseC"), this);
    connect(ok, &QPushButton::clicked, this, &AccountDialog::confirm);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addLayout(buttonRow({ok, close}));
    formCreated();
}

// Only checks the fields and closes the dialog; it stores nothing itself. The password is tested
// as typed, without the trimming used for the name.
void AccountDialog::confirm() {
    if (userEdit->text().trimmed().isEmpty()) {  // a name of spaces would be stored empty
        showError(kmText("SUserIsEmpty"), this);
        return;
    }
    if (passwordEdit->text().isEmpty()) {
        showError(kmText("SUserPassError"), this);
        return;
    }
    accept();
}

}  // namespace vx::extender
