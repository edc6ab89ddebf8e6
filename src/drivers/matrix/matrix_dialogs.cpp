/*
 * Builds the dialogs in which the operator sets up matrices, their communication links, the front
 * matrices cascaded to them, and scenes typed as text. Each dialog fills its controls from a
 * record, lets the operator change them, and writes them back in its applyOk(), which closes the
 * dialog only after the checks or the save went well. The main dialog keeps the links being edited
 * in its groups until OK, while the front matrix dialog it opens saves the shared settings by
 * itself. Protocols are chosen by position, so the choice boxes rely on having the same order as
 * the protocol list. The free functions at the top hold the checks and text conversions and need
 * no open dialog.
 */
#include "drivers/matrix/matrix_dialogs.h"

#include "drivers/matrix/matrix_protocols.h"
#include "drivers/matrix/matrix_registry.h"
#include "foundation/app/refused_files.h"
#include "foundation/config/oem_config.h"
#include "foundation/delphi/comma_text.h"
#include "foundation/lang/edition_texts.h"
#include "foundation/lang/lang_mgr.h"
#include "foundation/lang/resource_texts.h"
#include "foundation/link/address_fields.h"
#include "foundation/link/ip_address.h"
#include "foundation/settings/ini_setting.h"
#include "foundation/ui/prompt.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSerialPortInfo>
#include <QShortcut>
#include <QSpinBox>
#include <QStyle>
#include <QVBoxLayout>

namespace vx::matrix {

// --- Checks and conversions ------------------------------------------------------------------

ComSetProblem checkComSet(int linkKind, const QString& comName, const QString& ip) {
    // Kind 2 is the serial link. A name of blanks counts as empty, because applyOk() stores the
    // name trimmed.
    if (linkKind == 2 && comName.trimmed().isEmpty())
        return ComSetProblem::EmptyComName;
    // Kinds 3 (TCP) and 4 (UDP) need an address the matrix field accepts. Kind 1, and 0 for no
    // choice, pass unchecked as they use neither field.
    if (linkKind == 3 || linkKind == 4) {
        const QString t = ip.trimmed();
        if (!acceptsAddress(AddressField::Matrix, t))
            return ComSetProblem::BadIp;
    }
    return ComSetProblem::None;
}

// Zero stands for no delay, so an unticked box stores 0 whatever the number beside it says. A
// ticked value is held within 0 to 5000: 7000 is stored as 5000. A ticked 0 is stored as 0 too,
// and the box is unticked when the dialog opens again.
int storedDelay(bool ticked, int value) {
    return ticked ? qBound(0, value, 5000) : 0;
}

// Keeps the lines that read as two whole numbers from 0 up around the first '=' and writes them
// again in plain form. " 03 = 2 " becomes "3=2", while "3", "a=2" and "-1=2" are dropped without a
// message. Order and repeated lines are kept.
QStringList sceneEditLines(const QStringList& memoLines) {
    QStringList out;
    for (const QString& line : memoLines) {
        const qsizetype eq = line.indexOf(u'=');
        if (eq < 0)
            continue;
        bool okIn = false;
        bool okOut = false;
        const int in = line.left(eq).trimmed().toInt(&okIn);
        // The right side is all that follows the first '=', so a second one spoils the number:
        // "3=2=1" leaves "2=1", which fails to convert, and the line is dropped.
        const int o = line.mid(eq + 1).trimmed().toInt(&okOut);
        if (okIn && okOut && in >= 0 && o >= 0)
            out << QStringLiteral("%1=%2").arg(in).arg(o);
    }
    return out;
}

// Folds the relation lines into the one comma text kept in the matrix record. Blank lines are
// dropped first so that they do not become empty entries; relationLines() is the way back.
QString relationText(const QStringList& lines) {
    QStringList trimmed;
    for (const QString& l : lines) {
        if (!l.trimmed().isEmpty())
            trimmed << l.trimmed();
    }
    return joinCommaText(trimmed).trimmed();
}

QStringList relationLines(const QString& text) {
    return splitCommaText(text.trimmed());
}

// Lists the ports the system reports. When it reports none, COM1 to COM8 are offered so the list
// is not empty; the box that shows them can be typed in, so other names remain possible.
QStringList serialPortNames() {
    QStringList names;
    for (const QSerialPortInfo& p : QSerialPortInfo::availablePorts())
        names << p.portName();
    if (names.isEmpty()) {
        for (int i = 1; i <= 8; ++i)
            names << QStringLiteral("COM%1").arg(i);
    }
    return names;
}

// The entry at index i is the name of protocol i, and selectProtocol() and chosenProtocol() depend
// on that, so the items must not be sorted or filtered. The edition's replacements touch the shown
// name alone; what gets stored is the identifier looked up by index.
QStringList protocolChoiceItems() {
    QStringList items;
    const MatrixProtocolList& list = matrixProtocols();
    for (int i = 0; i < list.count(); ++i)
        items << applyModifyStrings(list.name(i));
    // The blank entry comes last, at an index equal to list.count(). chosenProtocol() finds it
    // outside the list and returns nothing, which the dialogs take as "keep the stored protocol".
    items << QString();
    return items;
}

namespace {

// A link text shown whole: from its start, and in full as the field's tip.
void showLinkText(QLineEdit* edit, const QString& text) {
    edit->setText(text);
    // Setting the text puts the cursor at its end, which would scroll a long link to its tail, so
    // the cursor is moved back after setText().
    edit->setCursorPosition(0);
    edit->setToolTip(text);
    // The field is wide enough for the whole link (an address with its port, the loop-out
    // port's name); a serial port's long path is cut at a bound that keeps the dialog on the
    // screen, its tip holding it whole.
    constexpr int kMostLinkWidth = 300;
    const int frame = edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth);
    const QMargins margins = edit->textMargins();
    // The text's width plus the frame on both sides, 6 pixels of room and the field's own margins.
    // With a frame of 1 and no margins, a text of 180 pixels asks for 188, and one of 400 asks for
    // 408 and gets the bound of 300.
    const int needed = edit->fontMetrics().horizontalAdvance(text) + 2 * frame + 6 +
                       margins.left() + margins.right();
    edit->setMinimumWidth(qMin(kMostLinkWidth, needed));
}

// The OK button runs `ok` and does not close the dialog by itself. The callback has to call
// accept(), so a failed check or save can leave the dialog open. Cancel rejects at once and skips
// the callback.
QDialogButtonBox* okCancel(QDialog* dialog, const std::function<void()>& ok) {
    auto* box = new QDialogButtonBox(dialog);
    box->addButton(QStringLiteral("确定(&O)"), QDialogButtonBox::AcceptRole);
    box->addButton(QStringLiteral("取消(&C)"), QDialogButtonBox::RejectRole);
    QObject::connect(box, &QDialogButtonBox::accepted, dialog, ok);
    QObject::connect(box, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return box;
}

// The texts the matrix dialogs change after they were built.
constexpr RegisteredText kMatrixDialogTexts[] = {
    {"SMatrixComMore", u"高级 >>"},
    {"SMatrixComLess", u"高级 <<"},
};

QString matrixDialogText(const char* name) {
    // The static's initialiser runs on the first call alone, so the texts are registered once and
    // before resText() asks for one of them.
    static const bool registered = [] {
        registerLanguageTexts(kMatrixDialogTexts);
        return true;
    }();
    (void)registered;
    return resText(name);
}

// A matrix kind as its group's captions name it (the language files translate each whole
// caption); a cascaded (second-level) matrix is named as its first level is.
QString matrixGroupName(ComType kind) {
    switch (kind) {
        case ComType::ctMatrixVga:
        case ComType::ctMatrixVga2:
            return QStringLiteral("VGA 矩阵");
        case ComType::ctMatrixVideo:
        case ComType::ctMatrixVideo2:
            return QStringLiteral("视频矩阵");
        case ComType::ctMatrixDVI:
        case ComType::ctMatrixDVI2:
            return QStringLiteral("DVI 矩阵");
        case ComType::ctMatrixAudio:
            return QStringLiteral("音频矩阵");
        case ComType::ctMatrixHDMI:
        case ComType::ctMatrixHDMI2:
            return QStringLiteral("HDMI 矩阵");
        // Both SDI kinds end up here, and so would a kind that has no case of its own. A new
        // matrix kind needs its case above, or it is captioned as SDI.
        default:
            return QStringLiteral("SDI 矩阵");
    }
}

// A front (cascaded) matrix kind as its own dialog's captions name it (the language files
// translate each whole caption).
QString frontMatrixGroupName(ComType kind) {
    switch (kind) {
        case ComType::ctMatrixVideo2:
            return QStringLiteral("视频前置矩阵");
        case ComType::ctMatrixDVI2:
            return QStringLiteral("DVI前置矩阵");
        case ComType::ctMatrixHDMI2:
            return QStringLiteral("HDMI前置矩阵");
        case ComType::ctMatrixSDI2:
            return QStringLiteral("SDI前置矩阵");
        // The VGA front matrix has no case and is named here, as is a kind that is not a front
        // matrix.
        default:
            return QStringLiteral("VGA前置矩阵");
    }
}

QComboBox* comboOf(QWidget* parent, const QStringList& items) {
    auto* c = new QComboBox(parent);
    c->addItems(items);
    return c;
}

QSpinBox* spinOf(QWidget* parent, int min, int max) {
    auto* s = new QSpinBox(parent);
    s->setRange(min, max);
    return s;
}

// Shows the protocol at its position in the list. An index of -1 would leave the box with nothing
// selected, which chosenProtocol() reports as no choice.
void selectProtocol(QComboBox* box, const QString& id) {
    box->setCurrentIndex(matrixProtocols().indexOf(id));
}

// The identifier of a choice box's selection when it lies within the protocol list.
std::optional<QString> chosenProtocol(const QComboBox* box) {
    const int i = box->currentIndex();
    // Covers both an empty selection (-1) and the blank last entry, whose index equals the
    // protocol count.
    if (i < 0 || i >= matrixProtocols().count())
        return std::nullopt;
    return matrixProtocols().id(i);
}

bool factoryListDisabled() {
    return getOEMConfig().disableMatrixFactoryList;
}

// Returns the names found for the typed command, one to a line, or an empty text when there are
// none. With `refuseBlank`, blank input gives the empty text without a search, so the operator is
// told that nothing was found.
QString lookupNames(const QString& typed, bool refuseBlank) {
    if (refuseBlank && typed.trimmed().isEmpty())
        return {};
    return matrixRegistry().findByCmd(1, 0, 1, 2, typed).join(QStringLiteral("\n"));
}

void runLookup(QWidget* parent, bool refuseBlank) {
    // Both dialogs' lookup shortcuts come through here, so this one test covers them.
    if (factoryListDisabled())
        return;
    TextPromptRequest r;
    r.caption = resText("SFindMatrixCap");
    r.label = resText("SFindMatrixPrompt");
    r.parent = parent;
    const std::optional<QString> typed = askText(r);
    // No value means the prompt was cancelled, and nothing is shown. A confirmed empty text is a
    // value and goes on to lookupNames().
    if (!typed)
        return;
    const QString names = lookupNames(*typed, refuseBlank);
    if (names.isEmpty())
        showInformation(resText("SFindMatrixFail"), parent);
    else
        showInformation(resText("SFindMatrixSucc") + u'\n' + names, parent);
}

// Gives one action several key combinations, with one QShortcut for each. The shortcuts are
// children of `w` and go away with it, so `run` may capture that widget.
void addShortcuts(QWidget* w, std::initializer_list<QKeySequence> keys,
                  const std::function<void()>& run) {
    for (const QKeySequence& k : keys) {
        auto* s = new QShortcut(k, w);
        QObject::connect(s, &QShortcut::activated, w, run);
    }
}

}  // namespace

std::span<const RegisteredText> matrixDialogTexts() {
    return kMatrixDialogTexts;
}

// --- Communication dialog --------------------------------------------------------------------

MatrixComCfgDialog::MatrixComCfgDialog(ComType kind, const QString& protocolId, int addr,
                                       int inputCount, const MatrixComSet& comSet, QWidget* parent)
    : CnTranslateForm(parent),
      kind_(kind),
      comSet_(comSet),
      cbbCom_(comboOf(this, serialPortNames())),
      cbbBaud_(
          comboOf(this, {QStringLiteral("1200"), QStringLiteral("2400"), QStringLiteral("4800"),
                         QStringLiteral("9600"), QStringLiteral("19200"), QStringLiteral("38400"),
                         QStringLiteral("57600"), QStringLiteral("115200")})),
      cbbDataBits_(comboOf(this, {QStringLiteral("5"), QStringLiteral("6"), QStringLiteral("7"),
                                  QStringLiteral("8")})),
      cbbStopBits_(
          comboOf(this, {QStringLiteral("1"), QStringLiteral("1.5"), QStringLiteral("2")})),
      cbbParity_(
          comboOf(this, {QStringLiteral("None"), QStringLiteral("Odd"), QStringLiteral("Even")})),
      edtIP_(new QLineEdit(this)),
      spnPort_(spinOf(this, 0, 65535)),
      chkLongConn_(new QCheckBox(QStringLiteral("TCP 通讯使用长连接"), this)),
      chkDelay_(new QCheckBox(QStringLiteral("指定通讯延时（毫秒）"), this)),
      spnDelay_(spinOf(this, 0, 99999)),
      grpLogin_(new QGroupBox(QStringLiteral("登录设置"), this)),
      edtUser_(new QLineEdit(grpLogin_)),
      edtPass_(new QLineEdit(grpLogin_)),
      spnPortStart_(spinOf(grpLogin_, -10000, 10000)),
      btnToggle_(new QPushButton(this)),
      btnAdvanced_(new QPushButton(QStringLiteral("高级设置(&A)"), this)) {
    // The controls were created in the initialiser list. The login fields take grpLogin_ as their
    // parent, and members are initialised in the order they are declared, so grpLogin_ has to stay
    // declared before them.
    setObjectName(QStringLiteral("VXMatrixComCfgForm"));
    // The joystick keyboard's link is edited here too, under its own name.
    setWindowTitle(kind == ComType::ctJoystick ? QStringLiteral("摇杆通讯配置")
                                               : QStringLiteral("矩阵通讯配置"));
    const char16_t* captions[] = {u"使用控制器环出串口连接", u"COM 连接", u"使用 TCP 网络连接",
                                  u"使用 UDP 网络连接"};
    // Button i stands for link kind i + 1: 1 the controller's loop-out port, 2 serial, 3 TCP, 4
    // UDP. linkButton() and selectedLinkKind() use the same offset, so the captions must keep this
    // order.
    for (int i = 0; i < 4; ++i)
        rbLink_[size_t(i)] = new QRadioButton(QString::fromUtf16(captions[i]), this);
    cbbCom_->setEditable(true);  // a pseudo-terminal is typed by its path
    cbbBaud_->setEditable(true);
    // The password is never shown, not even as bullets.
    edtPass_->setEchoMode(QLineEdit::NoEcho);
    edtPass_->setObjectName(QStringLiteral("edtPass"));

    auto* main = new QGroupBox(this);
    auto* form = new QFormLayout(main);
    // Fields wide enough for a device path, an address and translated choices.
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    const int fieldWidth =
        fontMetrics().horizontalAdvance(QStringLiteral("/dev/ttyUSB10 255.255.255.255"));
    // Each field gets at least half the width of the sample text plus 40 pixels; the form layout
    // may let it grow beyond that.
    for (QWidget* field : std::initializer_list<QWidget*>{cbbCom_, cbbBaud_, cbbDataBits_,
                                                         cbbStopBits_, cbbParity_, edtIP_,
                                                         spnPort_, edtUser_, edtPass_})
        field->setMinimumWidth(fieldWidth / 2 + 40);
    for (QRadioButton* rb : rbLink_)
        form->addRow(rb);
    form->addRow(QStringLiteral("COM 口:"), cbbCom_);
    form->addRow(QStringLiteral("波特率:"), cbbBaud_);
    form->addRow(QStringLiteral("数据位:"), cbbDataBits_);
    form->addRow(QStringLiteral("停止位:"), cbbStopBits_);
    form->addRow(QStringLiteral("校验:"), cbbParity_);
    form->addRow(QStringLiteral("IP 地址:"), edtIP_);
    form->addRow(QStringLiteral("端口:"), spnPort_);
    form->addRow(chkLongConn_);
    auto* delayRow = new QHBoxLayout;
    delayRow->addWidget(chkDelay_);
    delayRow->addWidget(spnDelay_);
    form->addRow(delayRow);
    auto* login = new QFormLayout(grpLogin_);
    login->addRow(QStringLiteral("用户名:"), edtUser_);
    login->addRow(QStringLiteral("密码:"), edtPass_);
    login->addRow(QStringLiteral("起始输入端口:"), spnPortStart_);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnToggle_);
    buttons->addWidget(btnAdvanced_);
    buttons->addStretch();
    buttons->addWidget(okCancel(this, [this] { applyOk(); }));
    auto* v = new QVBoxLayout(this);
    v->addWidget(main);
    v->addWidget(grpLogin_);
    v->addLayout(buttons);

    // Shown: the record's values.
    rbLink_[0]->setVisible(!getOEMConfig().channelVersion);
    // A stored kind outside 1 to 4 checks no button. selectedLinkKind() then gives 0, and
    // applyOk() leaves the stored kind alone unless the operator picks one.
    if (comSet_.comType >= 1 && comSet_.comType <= 4)
        rbLink_[size_t(comSet_.comType - 1)]->setChecked(true);
    // The port and baud boxes were made editable above, so a stored value that is not among the
    // items is still shown. In a box that cannot be edited, setCurrentText() would ignore it.
    cbbCom_->setCurrentText(comSet_.comName);
    cbbBaud_->setCurrentText(QString::number(comSet_.comBaund));
    // The record holds positions in these boxes, not the settings' own numbers: data bits 3 means
    // "8" and stop bits 1 means "1.5". Bounding keeps a stored value beyond the list from clearing
    // the selection.
    cbbDataBits_->setCurrentIndex(qBound(0, int(comSet_.dataBits), 3));
    cbbStopBits_->setCurrentIndex(qBound(0, int(comSet_.stopBits), 2));
    cbbParity_->setCurrentIndex(qBound(0, int(comSet_.parityBits), 2));
    edtIP_->setText(comSet_.remoteIP);
    spnPort_->setValue(comSet_.remotePort);
    chkLongConn_->setChecked(comSet_.tcpLongConn);
    chkDelay_->setChecked(comSet_.delay > 0);
    spnDelay_->setValue(comSet_.delay);
    edtUser_->setText(comSet_.user);
    edtPass_->setText(comSet_.pass);
    spnPortStart_->setValue(comSet_.portStart);

    // This driver object serves the advanced settings alone. createMatrix() may yield none, hence
    // the tests here and in the click handler. The handler passes the address and input count the
    // dialog was opened with.
    driver_ = createMatrix(protocolId);
    btnAdvanced_->setVisible(driver_ && driver_->hasAdvancedSettings() && !protocolId.isEmpty());
    connect(btnAdvanced_, &QPushButton::clicked, this, [this, addr, inputCount] {
        if (driver_)
            driver_->showAdvancedSettings(addr, inputCount, this);
    });
    // The signals are connected after the record's values were set, so those values triggered
    // nothing; the call to updateEnabled() below brings the fields into line for the first time.
    for (QRadioButton* rb : rbLink_)
        connect(rb, &QRadioButton::toggled, this, &MatrixComCfgDialog::updateEnabled);
    connect(chkDelay_, &QCheckBox::toggled, this, &MatrixComCfgDialog::updateEnabled);
    connect(btnToggle_, &QPushButton::clicked, this, &MatrixComCfgDialog::toggleLoginGroup);
    // The login group starts folded, with the button offering "more". Its fields are filled all
    // the same, and applyOk() stores them whether the group was opened or not.
    grpLogin_->setVisible(false);
    btnToggle_->setText(matrixDialogText("SMatrixComMore"));
    updateEnabled();
    formCreated();
}

MatrixComCfgDialog::~MatrixComCfgDialog() = default;

QRadioButton* MatrixComCfgDialog::linkButton(int linkKind) const {
    return linkKind >= 1 && linkKind <= 4 ? rbLink_[size_t(linkKind - 1)] : nullptr;
}

// Returns 1 to 4 for the checked button, or 0 when none is checked.
int MatrixComCfgDialog::selectedLinkKind() const {
    for (int i = 0; i < 4; ++i) {
        if (rbLink_[size_t(i)]->isChecked())
            return i + 1;
    }
    return 0;
}

void MatrixComCfgDialog::toggleLoginGroup() {
    // isVisible() is false for a child as long as the dialog itself is not on the screen. The
    // "shown" property remembers the last choice, so that a second toggle folds the group in that
    // state too.
    const bool show = !grpLogin_->isVisible() && !grpLogin_->property("shown").toBool();
    grpLogin_->setProperty("shown", show);
    grpLogin_->setVisible(show);
    btnToggle_->setText(matrixDialogText(show ? "SMatrixComLess" : "SMatrixComMore"));
    adjustSize();
}

// Enables the fields the chosen link uses: serial settings for kind 2, address and port for 3 and
// 4, the long connection for TCP alone. With kind 1 or none these are all disabled. The delay
// follows its own tick box and not the link kind.
void MatrixComCfgDialog::updateEnabled() {
    const int k = selectedLinkKind();
    for (QWidget* w :
         std::initializer_list<QWidget*>{cbbCom_, cbbBaud_, cbbDataBits_, cbbStopBits_, cbbParity_})
        w->setEnabled(k == 2);
    edtIP_->setEnabled(k == 3 || k == 4);
    spnPort_->setEnabled(k == 3 || k == 4);
    chkLongConn_->setEnabled(k == 3);
    spnDelay_->setEnabled(chkDelay_->isChecked());
}

// Checks first and writes afterwards, so a refused input leaves comSet_ as it was, puts the focus
// on the field at fault and keeps the dialog open.
bool MatrixComCfgDialog::applyOk() {
    const int k = selectedLinkKind();
    switch (checkComSet(k, cbbCom_->currentText(), edtIP_->text())) {
        case ComSetProblem::EmptyComName:
            showError(resText("SMatrixComIsEmpty").arg(comTypeToStr(kind_)), this);
            cbbCom_->setFocus();
            return false;
        case ComSetProblem::BadIp:
            showError(resText("SInvalidIP"), this);
            edtIP_->setFocus();
            return false;
        case ComSetProblem::None:
            break;
    }
    if (k > 0)
        comSet_.comType = quint8(k);
    // Only the chosen link's fields are written. After a change from serial to TCP the record
    // still holds its old port name and baud rate, and they reappear if the operator changes back.
    if (k == 2) {
        comSet_.comName = cbbCom_->currentText().trimmed();
        bool ok = false;
        const int baud = cbbBaud_->currentText().toInt(&ok);
        // The baud box takes typed text, and text that is not a whole number falls back to 9600.
        comSet_.comBaund = ok ? baud : 9600;
        comSet_.dataBits = quint8(cbbDataBits_->currentIndex());
        comSet_.stopBits = quint8(cbbStopBits_->currentIndex());
        comSet_.parityBits = quint8(cbbParity_->currentIndex());
    } else if (k == 3 || k == 4) {
        comSet_.remoteIP = edtIP_->text().trimmed();
        comSet_.remotePort = spnPort_->value();
        if (k == 3)
            comSet_.tcpLongConn = chkLongConn_->isChecked();
    }
    // Login, delay and start port are stored for each link kind, unlike the fields above.
    comSet_.user = edtUser_->text();
    comSet_.pass = edtPass_->text();
    comSet_.delay = storedDelay(chkDelay_->isChecked(), spnDelay_->value());
    comSet_.portStart = spnPortStart_->value();
    accept();
    return true;
}

// The dialog edits its own record, and `comSet` is replaced after OK alone. Callers may therefore
// ignore the result and use `comSet` either way.
bool showMatrixComCfg(ComType kind, const QString& protocolId, int addr, int inputCount,
                      MatrixComSet& comSet, QWidget* parent) {
    MatrixComCfgDialog d(kind, protocolId, addr, inputCount, comSet, parent);
    if (d.exec() != QDialog::Accepted)
        return false;
    comSet = d.comSet();
    return true;
}

// --- Main dialog -----------------------------------------------------------------------------

MatrixCfgDialog::MatrixCfgDialog(IniSetting& settings, QWidget* parent)
    : CnTranslateForm(parent), settings_(settings) {
    setObjectName(QStringLiteral("MatrixCfgForm"));
    setWindowTitle(QStringLiteral("矩阵设置"));
    // The nested dialogs are reached through these two function members and not called directly,
    // so they can be replaced; the click handlers test them for being empty.
    editComSet = [this](ComType k, const QString& id, int addr, int in, MatrixComSet& c) {
        return showMatrixComCfg(k, id, addr, in, c, this);
    };
    // The front dialog works on settings_ itself and saves on its own OK, so cancelling the main
    // dialog later does not take that change back.
    editFront = [this](ComType main, ComType front) {
        MatrixCfg2Dialog d(settings_, main, front, this);
        d.exec();
    };
    const OEMConfig& edition = getOEMConfig();
    const QStringList items = protocolChoiceItems();
    auto* grid = new QGridLayout;
    int cell = 0;
    // Room for all groups is taken up front, so the vector does not move them while it fills.
    groups_.reserve(kKinds.size());
    for (ComType kind : kKinds) {
        Group g;
        g.kind = kind;
        const QString name = matrixGroupName(kind);
        g.box = new QGroupBox(name + QStringLiteral("配置"), this);
        g.enabled = new QCheckBox(name + QStringLiteral("已连接"), g.box);
        g.protocol = comboOf(g.box, items);
        // Hidden until showProtocolBoxes() runs, either for an edition that shows the list or by
        // shortcut. applyOk() leaves the protocols alone while the boxes are hidden.
        g.protocol->setVisible(false);
        g.addr = spinOf(g.box, 0, 255);
        g.inCount = spinOf(g.box, 0, 10000);
        g.outCount = spinOf(g.box, 0, 10000);
        g.linkText = new QLineEdit(g.box);
        g.linkText->setReadOnly(true);
        g.setup = new QPushButton(QStringLiteral("设置"), g.box);
        auto* form = new QFormLayout(g.box);
        form->addRow(g.enabled);
        form->addRow(g.protocol);
        form->addRow(QStringLiteral("矩阵地址:"), g.addr);
        form->addRow(QStringLiteral("输入端口数:"), g.inCount);
        form->addRow(QStringLiteral("输出端口数:"), g.outCount);
        // The link text has the field's whole width (an address and port would be cut beside
        // the button); the button has a row of its own, as the cascade button below.
        form->addRow(QStringLiteral("通讯参数:"), g.linkText);
        form->addRow(g.setup);
        // The audio matrix has no front matrix, so its `cascade` is not set here and the later
        // uses test it first.
        if (kind != ComType::ctMatrixAudio) {
            g.cascade = new QPushButton(QStringLiteral("设置前置级联矩阵"), g.box);
            g.cascade->setVisible(!edition.channelVersion);
            form->addRow(g.cascade);
        }
        const MatrixSet& set = settings_.matrix(kind);
        g.enabled->setChecked(set.valid);
        g.addr->setValue(set.devAddr);
        g.inCount->setValue(set.inCount);
        g.outCount->setValue(set.outCount);
        // The group holds a copy of the link. editLink() changes this copy, and applyOk() moves it
        // into the settings.
        g.comSet = set.comSet;
        showLinkText(g.linkText, matrixComSetToStr(g.comSet));
        selectProtocol(g.protocol, set.factory);
        // Three groups to a row: the fifth, cell 4, goes to row 1, column 1.
        grid->addWidget(g.box, cell / 3, cell % 3);
        ++cell;
        groups_.push_back(g);
    }
    // A second pass once groups_ is complete. The handlers capture the kind and look the group up
    // when they run, so they hold no reference to an element of the vector or to this loop's
    // variable.
    for (Group& g : groups_) {
        const ComType kind = g.kind;
        connect(g.enabled, &QCheckBox::toggled, this,
                [this, kind] { updateEnabled(*group(kind)); });
        connect(g.setup, &QPushButton::clicked, this, [this, kind] { editLink(kind); });
        if (g.cascade)
            connect(g.cascade, &QPushButton::clicked, this, [this, kind] {
                // Relies on ComType placing each front kind directly after its main kind.
                // Inserting a value between such a pair would open the wrong record.
                if (editFront)
                    editFront(kind, ComType(toIndex(kind) + 1));
            });
        // The tick was set before its signal was connected, so the first state has to be applied
        // by hand.
        updateEnabled(g);
    }
    if (edition.showMatrixList)
        showProtocolBoxes();
    auto* v = new QVBoxLayout(this);
    v->addLayout(grid);
    v->addWidget(okCancel(this, [this] { applyOk(); }));

    addShortcuts(
        this,
        {QKeySequence(Qt::CTRL | Qt::Key_F1), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F1),
         QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_F1),
         QKeySequence(Qt::ALT | Qt::SHIFT | Qt::Key_F1),
         QKeySequence(Qt::CTRL | Qt::ALT | Qt::SHIFT | Qt::Key_F1),
         QKeySequence(Qt::CTRL | Qt::Key_1), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_1),
         QKeySequence(Qt::CTRL | Qt::ALT | Qt::SHIFT | Qt::Key_1),
         QKeySequence(Qt::ALT | Qt::SHIFT | Qt::Key_1),
         QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_1)},
        [this] {
            if (!factoryListDisabled())
                showProtocolBoxes();
        });
    addShortcuts(this, {QKeySequence(Qt::CTRL | Qt::Key_F2)}, [this] { lookupProtocol(); });
    addShortcuts(this, {QKeySequence(Qt::CTRL | Qt::ALT | Qt::SHIFT | Qt::Key_F12)},
                 [this] { exportProtocols(); });
    formCreated();
}

MatrixCfgDialog::~MatrixCfgDialog() = default;

// Returns nullptr for a kind without a group. The pointer stays good while the dialog lives, as
// groups_ gains no elements after the constructor.
MatrixCfgDialog::Group* MatrixCfgDialog::group(ComType kind) {
    for (Group& g : groups_) {
        if (g.kind == kind)
            return &g;
    }
    return nullptr;
}

void MatrixCfgDialog::updateEnabled(Group& g) {
    const bool on = g.enabled->isChecked();
    for (QWidget* w : std::initializer_list<QWidget*>{g.protocol, g.addr, g.inCount, g.outCount,
                                                      g.linkText, g.setup})
        w->setEnabled(on);
    if (g.cascade)
        g.cascade->setEnabled(on);
}

// Shows the boxes of all groups together, and nothing hides them again while the dialog is open.
// That is why applyOk() can look at one box to know about all.
void MatrixCfgDialog::showProtocolBoxes() {
    for (Group& g : groups_)
        g.protocol->setVisible(true);
}

void MatrixCfgDialog::lookupProtocol() {
    runLookup(this, true);
}

void MatrixCfgDialog::exportProtocols() {
    if (factoryListDisabled())
        return;
    const QString file =
        QFileDialog::getSaveFileName(this, QString(), QString(), QStringLiteral("*.csv"));
    // An empty name means the operator cancelled the file dialog.
    if (file.isEmpty())
        return;
    // Adds the ending when it is absent, whatever its case: "list" becomes "list.csv", and
    // "LIST.CSV" stays as it is.
    const QString path = file.endsWith(QStringLiteral(".csv"), Qt::CaseInsensitive)
                             ? file
                             : file + QStringLiteral(".csv");
    if (!matrixRegistry().exportToFile(path))
        showError(fileNotWrittenText(path), this);
}

void MatrixCfgDialog::editLink(ComType kind) {
    Group* g = group(kind);
    if (!g || !editComSet)
        return;
    // Uses the protocol selected in the box at this moment, and likewise the address and input
    // count, even though none of them is saved yet.
    const QString id = matrixProtocols().id(g->protocol->currentIndex());
    editComSet(kind, id, g->addr->value(), g->inCount->value(), g->comSet);
    // The result of editComSet is not needed: after a cancel g->comSet is unchanged and the same
    // text is shown again.
    showLinkText(g->linkText, matrixComSetToStr(g->comSet));
}

bool MatrixCfgDialog::applyOk() {
    // isVisibleTo() asks whether the box would show once the dialog does, so the answer holds even
    // when the dialog is not on the screen. The DVI group stands for all of them and has to exist,
    // because its pointer is used untested.
    const bool boxesShown = group(ComType::ctMatrixDVI)->protocol->isVisibleTo(this);
    // Taken before the first write below, since saveNowOrRestore() needs the earlier values to go
    // back to when the file cannot be written.
    const IniSettingValues before = settings_;
    for (Group& g : groups_) {
        MatrixSet& set = settings_.matrix(g.kind);
        if (boxesShown) {
            // The blank entry gives no identifier, and the stored protocol is kept.
            if (const std::optional<QString> id = chosenProtocol(g.protocol))
                set.factory = *id;
        }
        set.valid = g.enabled->isChecked();
        set.inCount = g.inCount->value();
        set.outCount = g.outCount->value();
        // The spin box runs from 0 to 255, so the cast loses nothing.
        set.devAddr = quint8(g.addr->value());
        set.comSet = g.comSet;
    }
    // Not stored: nothing of it stays to be written later, and the dialog stays open with
    // the operator's choices to be confirmed again.
    QString notWritten;
    if (!settings_.saveNowOrRestore(before, &notWritten)) {
        showError(fileNotWrittenText(notWritten), this);
        return false;
    }
    accept();
    return true;
}

bool showMatrixCfg(IniSetting& settings, QWidget* parent) {
    MatrixCfgDialog d(settings, parent);
    return d.exec() == QDialog::Accepted;
}

// --- Front matrix dialog ---------------------------------------------------------------------

MatrixCfg2Dialog::MatrixCfg2Dialog(IniSetting& settings, ComType /*mainKind*/, ComType frontKind,
                                   QWidget* parent)
    : CnTranslateForm(parent),
      settings_(settings),
      front_(frontKind),
      chkEnabled_(new QCheckBox(this)),
      cbbProtocol_(comboOf(this, protocolChoiceItems())),
      spnAddr_(spinOf(this, 0, 255)),
      spnIn_(spinOf(this, 0, 256)),
      edtLink_(new QLineEdit(this)),
      memRelations_(new QPlainTextEdit(this)) {
    setObjectName(QStringLiteral("MatrixCfg2Form"));
    // The record edited is the front kind's.
    const QString name = frontMatrixGroupName(frontKind);
    setWindowTitle(name + QStringLiteral("设置"));
    chkEnabled_->setText(name + QStringLiteral("已连接"));
    auto* group = new QGroupBox(name + QStringLiteral("配置"), this);
    auto* setup = new QPushButton(QStringLiteral("设置"), group);
    edtLink_->setReadOnly(true);
    auto* form = new QFormLayout(group);
    form->addRow(chkEnabled_);
    form->addRow(cbbProtocol_);
    form->addRow(QStringLiteral("矩阵地址:"), spnAddr_);
    form->addRow(QStringLiteral("输入端口数:"), spnIn_);
    form->addRow(QStringLiteral("通讯参数:"), edtLink_);
    form->addRow(setup);
    auto* rel = new QGroupBox(QStringLiteral("矩阵关联"), this);
    auto* relLayout = new QVBoxLayout(rel);
    // The label states the form of a relation: the front matrix's output on the left, the input of
    // the matrix behind it on the right. The lines are stored as typed apart from trimming and
    // dropping blanks; their numbers are not checked here.
    relLayout->addWidget(
        new QLabel(QStringLiteral("每行对应一个关联，格式为：前置out=后置in"), rel));
    relLayout->addWidget(memRelations_);
    auto* v = new QVBoxLayout(this);
    v->addWidget(group);
    v->addWidget(rel);
    v->addWidget(okCancel(this, [this] { applyOk(); }));

    const MatrixSet& set = settings_.matrix(frontKind);
    // Sets the first state of the protocol box from the edition. The shortcut below can show it
    // later, and applyOk() takes the protocol from it only when it is shown.
    cbbProtocol_->setVisible(getOEMConfig().showMatrixList);
    selectProtocol(cbbProtocol_, set.factory);
    chkEnabled_->setChecked(set.valid);
    spnAddr_->setValue(set.devAddr);
    spnIn_->setValue(set.inCount);
    comSet_ = set.comSet;
    showLinkText(edtLink_, matrixComSetToStr(comSet_));
    // The stored comma text is spread over one line for each relation; applyOk() folds it again
    // with relationText().
    memRelations_->setPlainText(relationLines(set.link).join(u'\n'));
    auto enable = [this] {
        for (QWidget* w :
             std::initializer_list<QWidget*>{cbbProtocol_, spnAddr_, spnIn_, memRelations_})
            w->setEnabled(chkEnabled_->isChecked());
    };
    connect(chkEnabled_, &QCheckBox::toggled, this, enable);
    // Called once directly, because the tick was set before the handler was connected.
    enable();
    editComSet = [this](ComType k, const QString& id, int addr, int in, MatrixComSet& c) {
        return showMatrixComCfg(k, id, addr, in, c, this);
    };
    // The link goes into the dialog's own comSet_, and reaches the settings in applyOk(). After a
    // cancel comSet_ is unchanged, so refreshing the text does no harm.
    connect(setup, &QPushButton::clicked, this, [this] {
        if (editComSet)
            editComSet(front_, matrixProtocols().id(cbbProtocol_->currentIndex()),
                       spnAddr_->value(), spnIn_->value(), comSet_);
        showLinkText(edtLink_, matrixComSetToStr(comSet_));
    });
    addShortcuts(
        this,
        {QKeySequence(Qt::CTRL | Qt::Key_F1), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F1),
         QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_F1),
         QKeySequence(Qt::ALT | Qt::SHIFT | Qt::Key_F1),
         QKeySequence(Qt::CTRL | Qt::ALT | Qt::SHIFT | Qt::Key_F1)},
        [this] {
            if (!factoryListDisabled())
                showProtocolBoxes();
        });
    // Passes false, so here a blank text is searched for as well, unlike in the main dialog.
    addShortcuts(this, {QKeySequence(Qt::CTRL | Qt::Key_F2)}, [this] { runLookup(this, false); });
    formCreated();
}

MatrixCfg2Dialog::~MatrixCfg2Dialog() = default;

void MatrixCfg2Dialog::showProtocolBoxes() {
    cbbProtocol_->setVisible(true);
}

// Writes the front kind's record and saves at once. The output count has no field in this dialog
// and keeps its stored value. If the save fails, the earlier values are put back and the dialog
// stays open with the operator's entries.
bool MatrixCfg2Dialog::applyOk() {
    const IniSettingValues before = settings_;
    MatrixSet& set = settings_.matrix(front_);
    if (cbbProtocol_->isVisibleTo(this)) {
        if (const std::optional<QString> id = chosenProtocol(cbbProtocol_))
            set.factory = *id;
    }
    set.valid = chkEnabled_->isChecked();
    set.inCount = spnIn_->value();
    set.devAddr = quint8(spnAddr_->value());
    set.comSet = comSet_;
    // Blank lines disappear here, so an empty box stores no relations.
    set.link = relationText(memRelations_->toPlainText().split(u'\n'));
    QString notWritten;
    if (!settings_.saveNowOrRestore(before, &notWritten)) {
        showError(fileNotWrittenText(notWritten), this);
        return false;
    }
    accept();
    return true;
}

// --- Scene editor ----------------------------------------------------------------------------

MatrixSceneEditDialog::MatrixSceneEditDialog(const QStringList& lines, QWidget* parent)
    : CnTranslateForm(parent), lines_(lines), memo_(new QPlainTextEdit(this)) {
    setObjectName(QStringLiteral("MatrixSceneEditForm"));
    setWindowTitle(QStringLiteral("矩阵场景手动设置"));
    auto* group = new QGroupBox(QStringLiteral("矩阵场景"), this);
    auto* g = new QVBoxLayout(group);
    g->addWidget(
        new QLabel(QStringLiteral("每一行对应一个端口切换，格式为 in=out，如: 3=2"), group));
    g->addWidget(memo_);
    memo_->setPlainText(lines.join(u'\n'));
    auto* v = new QVBoxLayout(this);
    v->addWidget(group);
    v->addWidget(okCancel(this, [this] { applyOk(); }));
    formCreated();
}

// Does not refuse anything: lines that sceneEditLines() cannot read are left out, and the dialog
// closes. Text without one readable line gives an empty scene.
bool MatrixSceneEditDialog::applyOk() {
    lines_ = sceneEditLines(memo_->toPlainText().split(u'\n'));
    accept();
    return true;
}

// `lines` is replaced after OK alone, by the normalised lines and not the typed text. After a
// cancel it keeps what the caller passed in.
bool showMatrixSceneEdit(QStringList& lines, QWidget* parent) {
    MatrixSceneEditDialog d(lines, parent);
    if (d.exec() != QDialog::Accepted)
        return false;
    lines = d.lines();
    return true;
}

}  // namespace vx::matrix
