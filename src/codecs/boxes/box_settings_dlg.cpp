/*
 * Reads a box's settings when the dialog is first shown, lets the operator change them, and sends
 * changes, restarts, colours and firmware to the box. Requests run on the worker and their results
 * come back to handlers that update the widgets. snapshot_ holds what the box was last known to
 * have; apply compares the fields with it to find out whether there is anything to send. target_
 * says how and where the box is reached and follows the address that a read reports. networkRead_
 * keeps Apply locked until a read has brought the network settings, and filling_ holds back the
 * preference buttons meanwhile.
 */
#include "codecs/boxes/box_settings_dlg.h"

#include "codecs/boxes/box_log_viewer.h"
#include "codecs/boxes/box_texts.h"
#include "codecs/boxes/extra_address_dlg.h"
#include "codecs/boxes/firmware_upload.h"
#include "codecs/decoder_texts.h"
#include "foundation/link/ip_address.h"
#include "foundation/ui/prompt.h"
#include "foundation/users/user_mgr.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <array>

namespace vx::codecs {
namespace {

// After this time filling_ is cleared even without an answer, so that flag no longer holds back
// setPreference.
constexpr int kFillLimitMs = 60000;
const char kForm[] = "TEncDecParamDlg";

QString cap(const char* control) {
    return boxText(QByteArray(kForm).append('.').append(control).append(".Caption").constData());
}

// The HTML 4 colour names the colour box offers.
const std::pair<const char*, QRgb> kHtmlColors[] = {
    {"Black", 0x000000},  {"Silver", 0xC0C0C0}, {"Gray", 0x808080},   {"White", 0xFFFFFF},
    {"Maroon", 0x800000}, {"Red", 0xFF0000},    {"Purple", 0x800080}, {"Fuchsia", 0xFF00FF},
    {"Green", 0x008000},  {"Lime", 0x00FF00},   {"Olive", 0x808000},  {"Yellow", 0xFFFF00},
    {"Navy", 0x000080},   {"Blue", 0x0000FF},   {"Teal", 0x008080},   {"Aqua", 0x00FFFF},
};

// The pattern checks the shape of typed text, not its range: 999 passes as a part, and apply makes
// the real check with isUsableAddress. The MAC pattern wants dashes, the form normalizedMac
// produces. setText is not held back by a validator, so fill can show whatever the box reported.
QLineEdit* addressEdit(QWidget* parent, const char* name, bool mac = false) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    const QRegularExpression re(mac ? QStringLiteral("[0-9a-fA-F]{2}(-[0-9a-fA-F]{2}){5}")
                                    : QStringLiteral("[0-9]{1,3}(\\.[0-9]{1,3}){3}"));
    e->setValidator(new QRegularExpressionValidator(re, e));
    return e;
}

QPushButton* button(QWidget* parent, const char* name, const QString& text) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

// The decimal form that parseBoxColor reads back: red (255, 0, 0) gives 255 * 65536 = 16711680.
// The largest result is white with 16777215, one below the limit from which a number means no
// video, so a chosen colour cannot be mistaken for it.
QString colorDecText(const QColor& c) {
    return QString::number((qint64(c.red()) << 16) | (c.green() << 8) | c.blue());
}

// What Apply sent and where it stopped.
struct ApplyResult {
    int step = 0;  // 0 done, 1 address failed, 2 DNS failed
    int code = 0;
};

}  // namespace

// The exec hook, when set, stands in for the modal loop, and its return value is taken as the
// dialog's result.
int BoxDialogHooks::run(QDialog& d) const {
    return exec ? exec(d) : d.exec();
}

// The order matters. build reads target_, deviceKind_ and hideBackground_, and setTargetIp puts
// caption_ in the title, so the caption has to be loaded before it. The worker and the upload are
// children of the dialog and go with it. Nothing is asked of the box here; that waits for
// showEvent.
BoxSettingsDlg::BoxSettingsDlg(const BoxSettingsArgs& args, BoxEnv env, BoxDialogHooks hooks,
                               QWidget* parent)
    : QDialog(parent),
      target_(args.target),
      deviceKind_(args.deviceKind),
      hideBackground_(args.hideBackground),
      hooks_(std::move(hooks)) {
    setObjectName(QStringLiteral("EncDecParamDlg"));
    worker_ = new BoxWorker(std::move(env), this);
    upload_ = new FirmwareUpload(this);
    connect(worker_, &BoxWorker::busyChanged, this, &BoxSettingsDlg::setBusy);
    connect(upload_, &FirmwareUpload::progress, this, [this](int value, int maximum) {
        // The maximum goes first, because QProgressBar ignores a value outside its current range,
        // which is 0 to 1 when an upload begins.
        g1->setMaximum(maximum);
        g1->setValue(value);
    });
    connect(upload_, &FirmwareUpload::finished, this, &BoxSettingsDlg::onUpgradeFinished);
    build();
    caption_ = boxText("TEncDecParamDlg.Caption");
    setTargetIp(target_.ip);
    fillTimer_ = new QTimer(this);
    fillTimer_->setSingleShot(true);
    connect(fillTimer_, &QTimer::timeout, this, [this] { filling_ = false; });
}

BoxSettingsDlg::~BoxSettingsDlg() = default;

void BoxSettingsDlg::build() {
    pages = new QTabWidget(this);
    pages->setObjectName(QStringLiteral("cxpgcntrl1"));
    networkPage = new QWidget;
    networkPage->setObjectName(QStringLiteral("cxtbsht2"));
    maintenancePage = new QWidget;
    maintenancePage->setObjectName(QStringLiteral("cxtbsht4"));
    // The pages are created without a parent; addTab gives them to the tab widget, which then owns
    // them.
    pages->addTab(networkPage, cap("cxtbsht2"));
    pages->addTab(maintenancePage, cap("cxtbsht4"));

    // Network tab.
    auto* ipGroup = new QGroupBox(cap("grpIp"), networkPage);
    auto* ipForm = new QFormLayout(ipGroup);
    mskedt_ip = addressEdit(this, "mskedt_ip");
    mskedt_submask = addressEdit(this, "mskedt_submask");
    mskedt_gateway = addressEdit(this, "mskedt_gateway");
    mskedt_mac = addressEdit(this, "mskedt_mac", true);
    // Locked until toggleMac opens it for an administrator.
    mskedt_mac->setEnabled(false);
    ipForm->addRow(cap("lblIp"), mskedt_ip);
    ipForm->addRow(cap("lblMask"), mskedt_submask);
    ipForm->addRow(cap("lblGateway"), mskedt_gateway);
    ipForm->addRow(cap("lblMac"), mskedt_mac);
    auto* dnsGroup = new QGroupBox(cap("grpDns"), networkPage);
    auto* dnsForm = new QFormLayout(dnsGroup);
    FirstDns = addressEdit(this, "FirstDns");
    SecondDns = addressEdit(this, "SecondDns");
    dnsForm->addRow(cap("lblDns1"), FirstDns);
    dnsForm->addRow(cap("lblDns2"), SecondDns);
    auto* netLayout = new QVBoxLayout(networkPage);
    netLayout->addWidget(ipGroup);
    netLayout->addWidget(dnsGroup);
    netLayout->addStretch(1);
    // For kind 3 the address fields are shown but locked, and apply neither checks nor sends them.
    // The DNS fields stay open.
    const bool fixed = deviceKind_ == 3;
    for (QLineEdit* e : {mskedt_ip, mskedt_submask, mskedt_gateway})
        e->setEnabled(!fixed);

    // Maintenance tab.
    auto* infoGroup = new QGroupBox(cap("grpInfo"), maintenancePage);
    auto* infoLayout = new QVBoxLayout(infoGroup);
    lbl_DevType = new QLabel(infoGroup);
    lbl_DevId = new QLabel(infoGroup);
    lbl_Version = new QLabel(infoGroup);
    for (QLabel* l : {lbl_DevType, lbl_DevId, lbl_Version})
        infoLayout->addWidget(l);
    auto* fwGroup = new QGroupBox(cap("grpUpgrade"), maintenancePage);
    auto* fwForm = new QFormLayout(fwGroup);
    btn1 = new QLineEdit(fwGroup);
    btn1->setObjectName(QStringLiteral("btn1"));
    btn1->setReadOnly(true);
    btnOpen = button(fwGroup, "btnOpen", cap("btnOpen"));
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(btn1, 1);
    fileRow->addWidget(btnOpen);
    fwForm->addRow(cap("lblFile"), fileRow);
    btnSend = button(fwGroup, "btnSend", cap("btnSend"));
    btnAbort = button(fwGroup, "btnAbort", cap("btnAbort"));
    btnAbort->setEnabled(false);
    g1 = new QProgressBar(fwGroup);
    g1->setObjectName(QStringLiteral("g1"));
    g1->setRange(0, 1);
    g1->setValue(0);
    auto* sendRow = new QHBoxLayout;
    sendRow->addWidget(g1, 1);
    sendRow->addWidget(btnSend);
    sendRow->addWidget(btnAbort);
    fwForm->addRow(cap("lblProgress"), sendRow);
    btnOpen->setEnabled(target_.useHttp);
    btnSend->setEnabled(target_.useHttp);

    auto* bgRow = new QHBoxLayout;
    lblBackground = new QLabel(cap("lblBackground"), maintenancePage);
    cxccbVideoBlackColor = new QComboBox(maintenancePage);
    cxccbVideoBlackColor->setObjectName(QStringLiteral("cxccbVideoBlackColor"));
    // This entry carries an invalid QVariant in place of a colour, which is how chosenColor tells
    // it from Black. showColor selects it by index 0, so it has to stay first.
    cxccbVideoBlackColor->addItem(QStringLiteral("No Video"), QVariant());
    for (const auto& [name, rgb] : kHtmlColors)
        cxccbVideoBlackColor->addItem(QString::fromLatin1(name), QColor(rgb));
    btnSetbgColor = button(maintenancePage, "btnSetbgColor", cap("btnSetbgColor"));
    btnsetDefaultBgcolor =
        button(maintenancePage, "btnsetDefaultBgcolor", cap("btnsetDefaultBgcolor"));
    bgRow->addWidget(lblBackground);
    bgRow->addWidget(cxccbVideoBlackColor, 1);
    bgRow->addWidget(btnSetbgColor);
    bgRow->addWidget(btnsetDefaultBgcolor);
    for (QWidget* w : std::initializer_list<QWidget*>{lblBackground, cxccbVideoBlackColor,
                                                      btnSetbgColor, btnsetDefaultBgcolor})
        w->setVisible(!hideBackground_);

    auto* preferRow = new QHBoxLayout;
    lblPrefer = new QLabel(cap("lblPrefer"), maintenancePage);
    cbbPrvLikeParam1 = new QRadioButton(cap("cbbPrvLikeParam1"), maintenancePage);
    cbbPrvLikeParam1->setObjectName(QStringLiteral("cbbPrvLikeParam1"));
    cbbPrvLikeParam2 = new QRadioButton(cap("cbbPrvLikeParam2"), maintenancePage);
    cbbPrvLikeParam2->setObjectName(QStringLiteral("cbbPrvLikeParam2"));
    preferRow->addWidget(lblPrefer);
    preferRow->addWidget(cbbPrvLikeParam1);
    preferRow->addWidget(cbbPrvLikeParam2);
    preferRow->addStretch(1);
    // startSearch asks for the preference under the same condition, so the row appears just where
    // there is a value to show.
    for (QWidget* w : std::initializer_list<QWidget*>{lblPrefer, cbbPrvLikeParam1, cbbPrvLikeParam2})
        w->setVisible(deviceKind_ == 1);

    auto* mLayout = new QVBoxLayout(maintenancePage);
    mLayout->addWidget(infoGroup);
    mLayout->addWidget(fwGroup);
    mLayout->addLayout(bgRow);
    mLayout->addLayout(preferRow);
    mLayout->addStretch(1);

    // Bottom row.
    Button2 = button(this, "Button2", cap("Button2"));
    btnreset = button(this, "btnreset", cap("btnreset"));
    btnRestore = button(this, "btnRestore", cap("btnRestore"));
    btnsearchLog = button(this, "btnsearchLog", cap("btnsearchLog"));
    chkuseNetwork = new QCheckBox(QStringLiteral("Use Network"), this);
    chkuseNetwork->setObjectName(QStringLiteral("chkuseNetwork"));
    chkuseNetwork->setVisible(false);
    chkuseNetwork->setChecked(target_.useHttp);
    btn_advanced = button(this, "btn_advanced", cap("btn_advanced"));
    BtnApply = button(this, "BtnApply", cap("BtnApply"));
    lblBusy = new QLabel(boxText("SBoxBusy"), this);
    lblBusy->setObjectName(QStringLiteral("lblBusy"));
    lblBusy->setVisible(false);
    lblBusy->setWordWrap(true);
    lblReadFailed = new QLabel(this);
    lblReadFailed->setObjectName(QStringLiteral("lblReadFailed"));
    lblReadFailed->setVisible(false);
    lblReadFailed->setWordWrap(true);
    auto* bottom = new QHBoxLayout;
    for (QWidget* w : std::initializer_list<QWidget*>{btnreset, btnRestore, btnsearchLog,
                                                      chkuseNetwork, btn_advanced})
        bottom->addWidget(w);
    bottom->addStretch(1);
    bottom->addWidget(BtnApply);
    bottom->addWidget(Button2);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pages);
    // The busy note has a line of its own: beside the buttons it was squeezed and cut.
    layout->addWidget(lblBusy);
    layout->addWidget(lblReadFailed);
    layout->addLayout(bottom);

    act1 = new QAction(cap("act1"), this);
    act1->setObjectName(QStringLiteral("act1"));
    act1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_1));
    act2 = new QAction(QStringLiteral("Use Network"), this);
    act2->setObjectName(QStringLiteral("act2"));
    act2->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_2));
    // Adding the actions to the dialog is what makes Ctrl+1 and Ctrl+2 work, as no menu or button
    // carries them.
    addAction(act1);
    addAction(act2);

    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
    connect(BtnApply, &QPushButton::clicked, this, &BoxSettingsDlg::apply);
    connect(btnreset, &QPushButton::clicked, this, &BoxSettingsDlg::reboot);
    connect(btnRestore, &QPushButton::clicked, this, &BoxSettingsDlg::restoreDefaults);
    connect(btnsearchLog, &QPushButton::clicked, this, &BoxSettingsDlg::openLog);
    connect(btn_advanced, &QPushButton::clicked, this, &BoxSettingsDlg::openExtraAddresses);
    connect(btnSetbgColor, &QPushButton::clicked, this, &BoxSettingsDlg::setBackground);
    connect(btnsetDefaultBgcolor, &QPushButton::clicked, this,
            &BoxSettingsDlg::setDefaultBackground);
    // Connected to clicked and not to toggled: fill sets these buttons with setChecked, and that
    // must not send the value straight back to the box.
    connect(cbbPrvLikeParam1, &QRadioButton::clicked, this, [this] { setPreference(0); });
    connect(cbbPrvLikeParam2, &QRadioButton::clicked, this, [this] { setPreference(1); });
    connect(act1, &QAction::triggered, this, &BoxSettingsDlg::toggleMac);
    // Ctrl+2 shows or hides the check box. Ticking it switches target_.useHttp, which decides for
    // later requests what reachable asks for and in which order apply sends its steps.
    connect(act2, &QAction::triggered, this,
            [this] { chkuseNetwork->setVisible(!chkuseNetwork->isVisible()); });
    connect(chkuseNetwork, &QCheckBox::toggled, this, [this](bool on) { target_.useHttp = on; });
    connect(btnSend, &QPushButton::clicked, this, &BoxSettingsDlg::startUpgrade);
    connect(btnAbort, &QPushButton::clicked, this, [this] {
        upload_->abort();
        // Disabled at once so that the same upload is not aborted twice; btnSend and the cursor
        // are put back by onUpgradeFinished.
        btnAbort->setEnabled(false);
    });
    const auto choose = [this] {
        const QString f = hooks_.chooseFile ? hooks_.chooseFile(this)
                                            : QFileDialog::getOpenFileName(this, cap("lblFile"));
        // A cancelled choice gives an empty name and keeps the file chosen before.
        if (!f.isEmpty())
            btn1->setText(f);
    };
    connect(btnOpen, &QPushButton::clicked, this, choose);
    // Connected after both tabs were added: the first addTab already emits currentChanged, at a
    // time when BtnApply and btn_advanced did not exist yet.
    connect(pages, &QTabWidget::currentChanged, this, [this](int index) {
        const bool network = pages->widget(index) == networkPage;
        BtnApply->setVisible(network);
        updateApply();
        btn_advanced->setVisible(network);
    });
    // These marks stand until fill brings an answer; searchBoxInfo uses the same ones when the
    // device information cannot be read.
    lbl_DevType->setText(boxText("SBoxDevType", {QStringLiteral("???")}));
    lbl_DevId->setText(boxText("SBoxDevId", {QStringLiteral("???")}));
    lbl_Version->setText(boxText("SBoxVersion", {QStringLiteral("???")}));
}

// Show events come again when a hidden or minimised window returns. shown_ keeps the search to the
// first one; another search would overwrite what the operator has typed since.
void BoxSettingsDlg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!shown_) {
        shown_ = true;
        startSearch();
    }
}

// More than a title change: requests that use target_ go to this address from now on. An empty
// address leaves the bare caption.
void BoxSettingsDlg::setTargetIp(const QString& ip) {
    target_.ip = ip;
    setWindowTitle(ip.isEmpty() ? caption_ : caption_ + QStringLiteral("- [%1]").arg(ip));
}

// updateApply has to come last. The loop enables BtnApply with the others as soon as the worker is
// idle, and updateApply then takes that back when another tab is open or no network settings were
// read. btnSend and btnAbort are not in the list because the upload runs outside the worker and
// has its own state.
void BoxSettingsDlg::setBusy(bool busy) {
    lblBusy->setVisible(busy);
    for (QWidget* w : std::initializer_list<QWidget*>{btnreset, btnRestore, btnsearchLog,
                                                      btn_advanced, BtnApply, btnSetbgColor,
                                                      btnsetDefaultBgcolor})
        w->setEnabled(!busy);
    updateApply();
}

// Names the box by its address, or by the dialog's caption when there is none.
QString BoxSettingsDlg::readFailedText() const {
    return boxText("SBoxReadFailed", {target_.ip.isEmpty() ? caption_ : target_.ip});
}

// Three conditions must hold together: the network tab is open, the worker is idle and the last
// fill had network settings. It has to be called whenever one of them changes, as fill, setBusy
// and the tab handler do.
void BoxSettingsDlg::updateApply() {
    BtnApply->setEnabled(pages->currentWidget() == networkPage && !worker_->busy() &&
                         networkRead_);
}

// filling_ is set before the request and cleared by whichever comes first, fill or the timer. Over
// HTTP an empty address ends the search at once, with the fields left blank and Apply locked.
// Through the controller an empty address is no obstacle, and the read can bring the address.
void BoxSettingsDlg::startSearch() {
    filling_ = true;
    searched_ = false;
    if (target_.useHttp && target_.ip.isEmpty()) {
        filling_ = false;  // nothing to ask: the dialog shows no information
        return;
    }
    fillTimer_->start(kFillLimitMs);
    const bool wantPrefer = deviceKind_ == 1;
    worker_->run(
        target_, [wantPrefer](DecoderHelper& d) { return searchBoxInfo(d, wantPrefer); },
        [this](const BoxInfo& info) { fill(info); });
}

// Takes the result of the first search or of a later reread. A reported address becomes the new
// target, which is how the dialog follows a box that has moved; an empty one leaves target and
// title alone. After a failed network read the fields are blank, so networkRead_ goes false and
// the message appears in place of settings that could be applied.
void BoxSettingsDlg::fill(const BoxInfo& info) {
    mskedt_ip->setText(info.ip);
    if (!info.ip.isEmpty())
        setTargetIp(info.ip);
    mskedt_submask->setText(info.mask);
    mskedt_gateway->setText(info.gateway);
    mskedt_mac->setText(info.mac);
    FirstDns->setText(info.firstDns);
    SecondDns->setText(info.secondDns);
    lbl_DevType->setText(boxText("SBoxDevType", {info.devType}));
    lbl_DevId->setText(boxText("SBoxDevId", {info.devId}));
    lbl_Version->setText(boxText("SBoxVersion", {info.version}));
    if (!info.backColor.isEmpty() && !showColor(info.backColor))
        decoderDebugLog(QStringLiteral("视频背景颜色无法识别: %1").arg(info.backColor));
    if (deviceKind_ == 1) {
        // An exclusive radio button cannot be unticked while it is the chosen one of its group.
        // Exclusivity is lifted for a moment so that an unknown preference (-1) can leave both
        // buttons clear.
        cbbPrvLikeParam1->setAutoExclusive(false);
        cbbPrvLikeParam2->setAutoExclusive(false);
        cbbPrvLikeParam1->setChecked(info.prefer == 0);
        cbbPrvLikeParam2->setChecked(info.prefer == 1);
        cbbPrvLikeParam1->setAutoExclusive(true);
        cbbPrvLikeParam2->setAutoExclusive(true);
    }
    // The basis for apply's comparison. It is replaced here as a whole, and after a successful
    // send apply updates its address and DNS fields.
    snapshot_ = info;
    snapshot_.ip = mskedt_ip->text();
    filling_ = false;
    searched_ = true;
    fillTimer_->stop();
    // Fields the device did not fill are no settings to apply: Apply waits for a read.
    networkRead_ = info.haveNetwork;
    lblReadFailed->setText(networkRead_ ? QString() : readFailedText());
    lblReadFailed->setVisible(!networkRead_);
    updateApply();
}

// Selects the entry for a reported colour; false means the text could not be read and the
// selection stays as it was. A colour outside the list, such as "#123456", is added at the end
// under its own code and selected, and findData can then find that entry the next time.
bool BoxSettingsDlg::showColor(const QString& text) {
    const std::optional<BoxColor> c = parseBoxColor(text);
    if (!c)
        return false;
    if (c->noVideo) {
        cxccbVideoBlackColor->setCurrentIndex(0);
        return true;
    }
    const int at = cxccbVideoBlackColor->findData(c->color);
    if (at >= 0) {
        cxccbVideoBlackColor->setCurrentIndex(at);
    } else {
        cxccbVideoBlackColor->addItem(c->color.name(QColor::HexRgb).toUpper(), c->color);
        cxccbVideoBlackColor->setCurrentIndex(cxccbVideoBlackColor->count() - 1);
    }
    return true;
}

// Gives nothing for "No Video", whose entry has no colour attached, and also when no entry is
// selected.
std::optional<QColor> BoxSettingsDlg::chosenColor() const {
    const QVariant v = cxccbVideoBlackColor->currentData();
    if (!v.isValid())
        return std::nullopt;
    return v.value<QColor>();
}

bool BoxSettingsDlg::checkAdmin() {
    if (worker_->env().admin())
        return true;
    showError(boxText("SBoxAdminOnly"), this);
    return false;
}

// Over HTTP the box is found by its address, through the controller by its card slot, which must
// be above 0. When that is lacking, the operator is told why and the caller must stop.
bool BoxSettingsDlg::reachable() {
    if (target_.useHttp ? !target_.ip.isEmpty() : target_.cardSlot > 0)
        return true;
    showInformation(boxText(target_.useHttp ? "SFwNoTarget" : "SBoxNoSlot"), this);
    return false;
}

// Checks the fields, compares them with snapshot_ and sends them if something differs. Invalid
// input stops at the first bad field, which gets a message and the focus. Fields are checked even
// when they were not edited, so a box that reports no second DNS server has to be given one before
// anything can be sent. The dialog stays open when sending fails.
void BoxSettingsDlg::apply() {
    if (pages->currentWidget() != networkPage || worker_->busy())
        return;
    if (!networkRead_) {
        showInformation(readFailedText(), this);
        return;
    }
    const bool fixed = deviceKind_ == 3;
    struct Check {
        QLineEdit* edit;
        const char* text;
    };
    std::vector<Check> checks;
    if (!fixed) {
        checks = {{mskedt_ip, "SBoxBadIp"},
                  {mskedt_submask, "SBoxBadMask"},
                  {mskedt_gateway, "SBoxBadGateway"}};
    }
    for (const Check& c : checks) {
        if (!isUsableAddress(c.edit->text())) {
            showInformation(boxText(c.text), this);
            c.edit->setFocus();
            return;
        }
    }
    // An empty MAC gets the same message as a malformed one. The field may be locked at this
    // point, so its value can be the one the box reported.
    if (!fixed && (mskedt_mac->text().isEmpty() || !isValidMAC(mskedt_mac->text()))) {
        showInformation(boxText("SBoxBadMac"), this);
        mskedt_mac->setFocus();
        return;
    }
    for (const Check& c : {Check{FirstDns, "SBoxBadDns1"}, Check{SecondDns, "SBoxBadDns2"}}) {
        if (!isUsableAddress(c.edit->text())) {
            showInformation(boxText(c.text), this);
            c.edit->setFocus();
            return;
        }
    }
    // Starts from a copy so that what the tab does not show, such as version and colour, is
    // carried along. The jobs capture this copy, not the widgets, which may change while the
    // request runs.
    BoxInfo now = snapshot_;
    now.ip = mskedt_ip->text().trimmed();
    now.mask = mskedt_submask->text().trimmed();
    now.gateway = mskedt_gateway->text().trimmed();
    now.mac = mskedt_mac->text().trimmed();
    now.firstDns = FirstDns->text().trimmed();
    now.secondDns = SecondDns->text().trimmed();
    const bool addressChanged = now.ip != snapshot_.ip || now.mask != snapshot_.mask ||
                                now.gateway != snapshot_.gateway || now.mac != snapshot_.mac;
    const bool dnsChanged =
        now.firstDns != snapshot_.firstDns || now.secondDns != snapshot_.secondDns;
    // Closing this way counts as accepted, so showBoxSettingsDlg returns true although nothing was
    // sent.
    if (!addressChanged && !dnsChanged) {
        decoderDebugLog(QStringLiteral("没有修改内容,直接关闭."));
        accept();
        return;
    }
    // A MAC that differs just in letter case is not a new one and needs no administrator. Changing
    // the other addresses or DNS needs none either.
    if (now.mac.compare(snapshot_.mac, Qt::CaseInsensitive) != 0 && !checkAdmin())
        return;
    if (!reachable())
        return;
    // What is sent does not depend on which part changed: a new DNS server alone still sends the
    // address settings along, except for kind 3.
    const bool sendAddress = !fixed;
    const bool http = target_.useHttp;
    worker_->run(
        target_,
        [now, sendAddress, http](DecoderHelper& d) {
            ApplyResult r;
            const auto address = [&] {
                NetworkEntry e;
                e.ip = now.ip;
                e.subNetMask = now.mask;
                e.gateWay = now.gateway;
                e.mac = now.mac;
                return d.setNetwork({e});
            };
            const auto dns = [&] { return d.setDns(now.firstDns, now.secondDns); };
            // Over HTTP the address goes first; through the controller the DNS does.
            for (int step : http ? std::array{1, 2} : std::array{2, 1}) {
                if (step == 1 && !sendAddress)
                    continue;
                r.code = step == 1 ? address() : dns();
                // The first failure ends the job, so the step after it is not sent. Over HTTP an
                // address that fails with code 5 gives step 1 and code 5, and the DNS servers stay
                // as they were.
                if (r.code != 0) {
                    r.step = step;
                    return r;
                }
            }
            return r;
        },
        [this, http, now](const ApplyResult& r) {
            if (r.step != 0 && r.code == -1) {
                // Not answered: the codec may have taken the settings; what it holds is read
                // again once it answers (at its new address, when that was sent).
                showInformation(boxText("SBoxNoAnswerReread"), this);
                // The new address joins the list when the address step itself went unanswered,
                // because the box may or may not have moved by then. The old address is in the
                // list in either case.
                QStringList addresses;
                if (http && r.step == 1 && now.ip != target_.ip)
                    addresses << now.ip;
                addresses << target_.ip;
                rereadUntilAnswered(addresses, kRereadTries);
                return;
            }
            if (r.step != 0) {
                QString text;
                // Through the controller the text also names the part that failed, IP or DNS; over
                // HTTP it is the error text alone.
                if (http)
                    text = decoderErrorText(r.code);
                else
                    text = boxText("SBoxSetFailed", {r.step == 1 ? QStringLiteral("IP")
                                                                 : QStringLiteral("DNS")}) +
                           QStringLiteral(" ->") + decoderErrorText(r.code);
                showInformation(text, this);
                return;  // the dialog stays open with the codec's error
            }
            // Sent: what the dialog shows is now what the codec holds.
            snapshot_.ip = mskedt_ip->text().trimmed();
            snapshot_.mask = mskedt_submask->text().trimmed();
            snapshot_.gateway = mskedt_gateway->text().trimmed();
            snapshot_.mac = mskedt_mac->text().trimmed();
            snapshot_.firstDns = FirstDns->text().trimmed();
            snapshot_.secondDns = SecondDns->text().trimmed();
            // Restarting is for administrators. Others are told that a restart is still to come,
            // and the dialog closes as accepted.
            if (!worker_->env().admin()) {
                showInformation(boxText("SBoxRestartLater"), this);
                accept();
                return;
            }
            // A "no" leaves the dialog open. snapshot_ already matches the fields, so another
            // Apply without edits just closes it.
            if (!askYesNo(boxText("SBoxRestartQuery"), true, this))
                return;
            // The worker can take this request from inside the handler of the one before. It goes
            // to target_, which apply has not changed, even when a new address was sent.
            worker_->run(
                target_, [](DecoderHelper& d) { return d.reboot(); },
                [this](int code) {
                    if (code == 0) {
                        accept();
                        return;
                    }
                    showInformation(restartResultText(code), this);
                });
        });
}

// Waits, reads the settings and repeats until a read brings network settings or the tries run out;
// then it ends without a message. The timer is tied to this dialog, so a wait still running when
// the dialog is destroyed comes to nothing.
void BoxSettingsDlg::rereadUntilAnswered(QStringList addresses, int triesLeft) {
    if (triesLeft <= 0 || addresses.isEmpty())
        return;
    QTimer::singleShot(rereadIntervalMs, this, [this, addresses, triesLeft] {
        if (worker_->busy()) {
            // Waiting for another request uses up no try, since triesLeft is passed on unchanged.
            rereadUntilAnswered(addresses, triesLeft);  // the operator's own request goes first
            return;
        }
        // A copy, so target_ keeps its address while others are tried; fill moves it once a box
        // has answered. With two addresses the index alternates: 4 tries left gives 4 % 2 = 0, 3
        // gives 1, 2 gives 0 again.
        BoxTarget target = target_;
        target.ip = addresses.at(triesLeft % addresses.size());
        const bool wantPrefer = deviceKind_ == 1;
        worker_->run(
            target, [wantPrefer](DecoderHelper& d) { return searchBoxInfo(d, wantPrefer); },
            [this, addresses, triesLeft](const BoxInfo& info) {
                if (info.haveNetwork)
                    fill(info);
                else
                    rereadUntilAnswered(addresses, triesLeft - 1);
            });
    });
}

// The common path of restart and factory reset. The tests run in order and stop at the first that
// fails: a busy worker silently, missing rights or a missing target with a message. The question
// comes last, so the operator is not asked to confirm something that could not be sent. Success
// closes the dialog, since the box is about to drop out.
void BoxSettingsDlg::runRestart(bool restore) {
    if (worker_->busy() || !checkAdmin() || !reachable())
        return;
    if (!askYesNo(boxText(restore ? "SBoxRestoreQuery" : "SBoxRebootQuery"), true, this))
        return;
    worker_->run(
        target_,
        [restore](DecoderHelper& d) { return restore ? d.restoreDefaults() : d.reboot(); },
        [this, restore](int code) {
            if (code == 0) {
                accept();
                return;
            }
            showInformation(restore ? boxResultText(code) : restartResultText(code), this);
        });
}

QString BoxSettingsDlg::restartResultText(int code) const {
    // A restart through the controller that went wrong has its own text.
    return code == -1 && !target_.useHttp ? boxText("SBoxRestartFailed") : boxResultText(code);
}

void BoxSettingsDlg::reboot() {
    runRestart(false);
}

void BoxSettingsDlg::restoreDefaults() {
    runRestart(true);
}

void BoxSettingsDlg::openLog() {
    // Needed whatever target_.useHttp says, because the log viewer reads over the web port in any
    // case. The viewer makes a worker of its own, so it is given the environment and not this
    // dialog's worker.
    if (target_.ip.isEmpty()) {
        showInformation(boxText("SFwNoTarget"), this);
        return;
    }
    showBoxLogViewer(target_.ip, worker_->env(), hooks_, this);
}

void BoxSettingsDlg::openExtraAddresses() {
    showExtraAddressDlg(target_, worker_->env(), hooks_, this);
}

void BoxSettingsDlg::setBackground() {
    const std::optional<QColor> c = chosenColor();
    if (!c || worker_->busy() || !reachable())
        return;  // "No Video" is set with its own button
    // Turned into text here so that the job carries a plain string: lime (0, 255, 0) is sent as
    // 255 * 256 = "65280".
    const QString text = colorDecText(*c);
    worker_->run(
        target_, [text](DecoderHelper& d) { return d.setBackColor(text); },
        [this](int code) {
            if (code == 0)
                decoderDebugLog(QStringLiteral("执行正常."));
            else
                showInformation(boxResultText(code), this);
        });
}

// Sends "33554431", which lies above 2^24 and so reads as no video in parseBoxColor. The colour is
// then read back in the same job, and the list shows what the box really holds.
void BoxSettingsDlg::setDefaultBackground() {
    if (worker_->busy() || !reachable())
        return;
    if (!askYesNo(boxText("SBoxNoVideoQuery"), true, this))
        return;
    struct Result {
        int code = -1;
        QString readBack;
    };
    worker_->run(
        target_,
        [](DecoderHelper& d) {
            Result r;
            r.code = d.setBackColor(QString::fromLatin1(kNoVideoColorText));
            // Read back after a success only. An empty answer leaves the selection alone and is
            // not reported as an error, since the setting itself went through.
            if (r.code == 0)
                r.readBack = d.getBackColor();
            return r;
        },
        [this](const Result& r) {
            if (r.code != 0) {
                showInformation(boxResultText(r.code), this);
                return;
            }
            if (!r.readBack.isEmpty())
                showColor(r.readBack);
            decoderDebugLog(QStringLiteral("执行正常."));
        });
}

// Values are 0 for low latency and 1 for smooth, as in BoxInfo::prefer. While filling_ is set the
// buttons do not yet stand for the box's own setting, so a click then sends nothing.
void BoxSettingsDlg::setPreference(int prefer) {
    if (filling_ || worker_->busy())
        return;
    if (!reachable())
        return;
    worker_->run(
        target_, [prefer](DecoderHelper& d) { return d.setPrefer(prefer); },
        [this](int code) {
            showInformation(code == 0 ? boxText("SBoxDone") : boxResultText(code), this);
        });
}

// Opens or locks the MAC field, and asks for administrator rights in both directions. Opening it
// changes nothing on the box; apply asks for the rights again when the MAC really differs. Kind 3
// is left out because its address settings are not sent.
void BoxSettingsDlg::toggleMac() {
    if (deviceKind_ == 3)
        return;
    if (!checkAdmin())
        return;
    mskedt_mac->setEnabled(!mskedt_mac->isEnabled());
}

// Sends the chosen file over the upload's own connection, apart from the worker, so
// worker_->busy() plays no part and upload_->running() guards against a second start. An address
// is needed whatever the transport. The port comes from the worker's environment, the file from
// the read-only field that btnOpen fills.
void BoxSettingsDlg::startUpgrade() {
    if (upload_->running())
        return;
    if (target_.ip.isEmpty()) {
        showInformation(boxText("SFwNoTarget"), this);
        return;
    }
    if (!checkAdmin())
        return;
    FirmwareUploadOptions o;
    o.host = target_.ip;
    o.port = worker_->env().firmwarePort;
    o.file = btn1->text();
    // Also false for a directory and for an empty name, so pressing Send before choosing a file
    // ends here.
    if (!QFileInfo(o.file).isFile()) {
        showInformation(boxText("SFwFileMissing", {o.file}), this);
        return;
    }
    // The bar, buttons and cursor are set before start, so that onUpgradeFinished has the last
    // word even if the upload should fail at once.
    g1->setRange(0, 1);
    g1->setValue(0);
    btnSend->setEnabled(false);
    btnAbort->setEnabled(true);
    setCursor(Qt::BusyCursor);
    upload_->start(o);
}

// Undoes what startUpgrade set, whatever the outcome, and does so before the message, so the
// dialog is not left looking busy while the message is open. The text is built from the result,
// the address and the file name.
void BoxSettingsDlg::onUpgradeFinished(const FirmwareResult& r) {
    btnAbort->setEnabled(false);
    btnSend->setEnabled(target_.useHttp);
    unsetCursor();
    showInformation(firmwareOutcomeText(r, target_.ip, btn1->text()), this);
}

// Runs the dialog on the stack until it is closed. True means it was accepted: after a restart or
// reset that went through, after Apply with nothing to change, or after Apply by someone who may
// not restart the box. The close button gives false, even when settings were sent before it was
// pressed.
bool showBoxSettingsDlg(const BoxSettingsArgs& args, const BoxEnv& env,
                        const BoxDialogHooks& hooks, QWidget* parent) {
    BoxSettingsDlg dlg(args, env, hooks, parent);
    return hooks.run(dlg) == QDialog::Accepted;
}

}  // namespace vx::codecs
