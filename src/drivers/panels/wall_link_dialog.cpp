/*
 * Lets the operator edit one wall's link, timed power and lamp settings, and saves them. The
 * dialog's constructor fills the widgets from the configuration, updateEnabled follows the choices
 * made, and store checks the entries and writes them back on OK. The address list and the advanced
 * settings write into the same configuration at once, before OK, so showLargeScrComCfg has to end
 * by either saving it or reloading it from its file. A time edit of its own turns typed digits
 * into a time, working each key out again from the state at the start of the typing.
 */
#include "drivers/panels/wall_link_dialog.h"

#include "drivers/panels/large_scr_registry.h"
#include "drivers/panels/wall_panel_settings_dialog.h"
#include "drivers/panels/wall_settings_rules.h"
#include "drivers/panels/wall_value_list_dialog.h"
#include "foundation/app/refused_files.h"
#include "foundation/config/oem_config.h"
#include "foundation/delphi/comma_text.h"
#include "foundation/delphi/date_time.h"
#include "foundation/lang/resource_texts.h"
#include "foundation/link/address_fields.h"
#include "foundation/ui/prompt.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSerialPortInfo>
#include <QShortcut>
#include <QSpinBox>
#include <QTableWidget>
#include <QTimeEdit>
#include <QVBoxLayout>
#include <optional>

namespace vx {
namespace {

// Times are stored as a fraction of a day: 0.75 is 18:00.
QTime timeOf(double fraction) {
    return delphiTimeOf(fraction);
}

// A time edit that takes a time typed in: digits and ":" typed from the section at the cursor
// (from the first when the whole text is selected) fill that section and the next ones, as
// "8", "08:30", "0830" or "21:05:07"; a key that would make no time is refused. The arrows,
// the wheel and the other keys work as in any time edit.
class WallTimeEdit final : public QTimeEdit {
public:
    WallTimeEdit(QTime time, QWidget* parent) : QTimeEdit(time, parent) {
        // A click into the text starts the typing afresh where it lands.
        lineEdit()->installEventFilter(this);
    }

protected:
    // Clicks into the text reach the inner line edit and not this widget, hence the filter. The
    // event is passed on, so the click still places the cursor.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == lineEdit() && event->type() == QEvent::MouseButtonPress)
            typed_.clear();
        return QTimeEdit::eventFilter(watched, event);
    }
    void mousePressEvent(QMouseEvent* event) override {
        typed_.clear();  // the arrows
        QTimeEdit::mousePressEvent(event);
    }
    // Digits and ":" are collected in typed_, and the whole collected text is worked out again
    // with each key. Any other key ends the typing and goes to QTimeEdit, so Backspace, Tab and
    // the arrows keep their usual effect.
    void keyPressEvent(QKeyEvent* event) override {
        const QString key = event->text();
        if (key.size() != 1 || !(key.at(0).isDigit() || key.at(0) == u':')) {
            typed_.clear();
            QTimeEdit::keyPressEvent(event);
            return;
        }
        // Accepted even when the key is refused below, so that it does not travel on to the parent
        // widget.
        event->accept();
        // Typing goes on until a click, another key or the focus ends it.
        if (typed_.isEmpty()) {
            // Cursor, selection and time are noted at the first key only, because setTime changes
            // the text under them while the typing goes on.
            const QString selected = lineEdit()->selectedText();
            wholeText_ = !selected.isEmpty() && selected.size() == lineEdit()->text().size();
            // With no section at the cursor the index is negative; typing then begins in the first
            // section.
            first_ = wholeText_ ? 0 : std::max(0, currentSectionIndex());
            start_ = time();
        }
        const QString next = typed_ + key;
        // A refused key is not added to typed_, so the time shown stays and the next key continues
        // from the last good text.
        if (const std::optional<QTime> t = typedTime(next)) {
            typed_ = next;
            setTime(*t);
        }
    }
    void focusInEvent(QFocusEvent* event) override {
        typed_.clear();
        QTimeEdit::focusInEvent(event);
    }

private:
    // The time `text` typed from section first_ gives, none when it gives no time. A section
    // takes digits until it holds two or the next would pass its largest value; the digit
    // then goes to the next section, as ":" moves there.
    std::optional<QTime> typedTime(const QString& text) const {
        // Sections not typed into keep the time from the start of the typing: with 10:20:30 and
        // the cursor on the minutes, "8" gives 10:08:30.
        int values[3] = {start_.hour(), start_.minute(), start_.second()};
        // Replacing the whole text clears what is not typed: over 10:20:30, "8" gives 08:00:00 and
        // not 08:20:30.
        if (wholeText_)
            values[1] = values[2] = 0;
        // Traced from the hour, "0830" fills 0 and 8 as hour 8; the 3 finds two digits there and
        // moves to the minutes, which end as 30. In "930" the 3 would make hour 93, so it moves on
        // after one digit and the result is 09:30.
        int index = first_;
        int digits = 0;  // typed into the section at index
        for (const QChar ch : text) {
            int slot = slotAt(index);
            if (slot < 0)
                return std::nullopt;
            // The largest value is tested only after a first digit. Before that the slot still
            // holds the old value, and an old 45 would wrongly push the new digit into the next
            // section.
            const bool full =
                digits == 2 ||
                (digits > 0 && ch != u':' &&
                 values[slot] * 10 + ch.digitValue() > (slot == 0 ? 23 : 59));
            if (ch == u':' || full) {
                // A ":" is used up by the move, while a digit that found the section full falls
                // through and becomes the first digit of the next one. Moving past the last
                // section refuses the key.
                slot = slotAt(++index);
                digits = 0;
                if (slot < 0)
                    return std::nullopt;
                if (ch == u':')
                    continue;
            }
            // The first digit replaces the old value, the second is appended: 2, then 1, gives 21.
            values[slot] = digits == 0 ? ch.digitValue() : values[slot] * 10 + ch.digitValue();
            ++digits;
        }
        const QTime t(values[0], values[1], values[2]);
        if (!t.isValid())
            return std::nullopt;
        return t;
    }
    // The hour, minute or second (0, 1, 2) the section at `index` shows; -1 for none.
    int slotAt(int index) const {
        // The index can run past the end when typing goes on after the last section; -1 then makes
        // typedTime refuse the key. Sections other than hour, minute and second, such as AM/PM,
        // end the same way.
        if (index < 0 || index >= sectionCount())
            return -1;
        const Section section = sectionAt(index);
        return section == HourSection     ? 0
               : section == MinuteSection ? 1
               : section == SecondSection ? 2
                                          : -1;
    }

    // The keys accepted since the typing began. While it is empty, wholeText_, first_ and start_
    // are out of date and are set anew by the next digit or ":"; clearing it is therefore all that
    // is needed to start afresh.
    QString typed_;
    bool wholeText_ = false;
    int first_ = 0;
    QTime start_;
};

}  // namespace

// Builds the widgets in the order they are shown and fills them from the configuration. What is
// entered stays in the widgets until store runs, apart from the address list and the advanced
// settings.
WallLinkDialog::WallLinkDialog(LargeConfig& config, int rows, int cols, QWidget* parent)
    : CnTranslateForm(parent), config_(config), rows_(rows), cols_(cols) {
    setWindowTitle(QStringLiteral("大屏通讯设置"));
    auto* layout = new QVBoxLayout(this);

    auto* link = new QGroupBox(this);
    auto* linkLayout = new QFormLayout(link);
    // The four radio buttons exclude each other because they share the parent `link`; one with
    // another parent could be checked beside them.
    rbNet = new QRadioButton(QStringLiteral("使用控制器环出串口连接"), link);
    rbUDP = new QRadioButton(QStringLiteral("使用 UDP 网络连接"), link);
    rbCom = new QRadioButton(QStringLiteral("使用串口连接"), link);
    rbTCP = new QRadioButton(QStringLiteral("使用 TCP 网络连接"), link);
    linkLayout->addRow(rbNet);
    linkLayout->addRow(rbUDP);
    linkLayout->addRow(rbTCP);
    edtIP = new QLineEdit(config.remoteIP, link);
    sePort = new QSpinBox(link);
    sePort->setRange(0, 65535);
    sePort->setValue(config.remotePort);
    btnNetAdv = new QPushButton(QStringLiteral("高级"), link);
    auto* netRow = new QHBoxLayout;
    netRow->addWidget(edtIP);
    netRow->addWidget(sePort);
    netRow->addWidget(btnNetAdv);
    linkLayout->addRow(netRow);
    linkLayout->addRow(rbCom);

    QStringList ports;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts())
        ports << info.portName();
    // When the system reports no serial port, COM1 to COM8 are offered so that a wall can be set
    // up before its port exists.
    if (ports.isEmpty())
        for (int i = 1; i <= 8; ++i)
            ports << QStringLiteral("COM%1").arg(i);
    for (size_t i = 0; i < cbbCom.size(); ++i) {
        cbbCom[i] = new QComboBox(link);
        // Editable, so a stored port that is not present now is still shown and kept. The empty
        // entry lets an additional port be removed.
        cbbCom[i]->setEditable(true);
        cbbCom[i]->addItem(QString());
        cbbCom[i]->addItems(ports);
        // Past the end of the stored list value() gives an empty string, so a wall with one port
        // leaves the other boxes blank.
        const QString stored = config.comPorts().value(static_cast<int>(i));
        cbbCom[i]->setCurrentText(stored);
        linkLayout->addRow(i == 0 ? QStringLiteral("主 COM 口:") : QStringLiteral("附加 COM 口:"),
                           cbbCom[i]);
    }
    cbbBaudRate = new QComboBox(link);
    cbbBaudRate->setEditable(true);
    cbbBaudRate->addItems({"1200", "2400", "4800", "9600", "19200", "38400", "57600", "115200"});
    cbbBaudRate->setCurrentText(QString::number(config.baundRate));
    linkLayout->addRow(cbbBaudRate);
    layout->addWidget(link);

    auto* timed = new QGroupBox(this);
    auto* timedLayout = new QFormLayout(timed);
    chkAutoOpen = new QCheckBox(QStringLiteral("自动开机"), timed);
    chkAutoOpen->setChecked(config.autoOpen);
    edtOpen = new WallTimeEdit(timeOf(config.openTime), timed);
    timedLayout->addRow(chkAutoOpen, edtOpen);
    chkAutoClose = new QCheckBox(QStringLiteral("自动关机"), timed);
    chkAutoClose->setChecked(config.autoClose);
    edtClose = new WallTimeEdit(timeOf(config.closeTime), timed);
    timedLayout->addRow(chkAutoClose, edtClose);
    auto* days = new QHBoxLayout;
    // The order must begin with Sunday: box d stands for weekDay(d + 1), and the timed commands
    // test days counted from Sunday as 1.
    const char* const dayNames[] = {"日", "一", "二", "三", "四", "五", "六"};
    for (int d = 0; d < 7; ++d) {
        chkW[static_cast<size_t>(d)] = new QCheckBox(QString::fromUtf8(dayNames[d]), timed);
        chkW[static_cast<size_t>(d)]->setChecked((config.openCloseWeekDays & weekDay(d + 1)) != 0);
        days->addWidget(chkW[static_cast<size_t>(d)]);
    }
    timedLayout->addRow(days);
    chkAutoCloseWhenShutdown = new QCheckBox(QStringLiteral("关闭计算机时自动关机"), timed);
    chkAutoCloseWhenShutdown->setChecked(config.autoCloseWhenShutdown);
    timedLayout->addRow(chkAutoCloseWhenShutdown);
    layout->addWidget(timed);

    grpLamp = new QGroupBox(QStringLiteral("自动切换灯泡"), this);
    auto* lampLayout = new QHBoxLayout(grpLamp);
    chkAutoSwitchLamp = new QCheckBox(QStringLiteral("自动切换灯泡"), grpLamp);
    chkAutoSwitchLamp->setChecked(config.autoSwitchLamp);
    seLampHour = new QSpinBox(grpLamp);
    seLampHour->setRange(0, 9999);
    // The minutes are split over two fields: 1530 shows as 25 hours and 30 minutes.
    seLampHour->setValue(config.autoSwitchLampMinutes / 60);
    seLampMinute = new QSpinBox(grpLamp);
    seLampMinute->setRange(0, 59);
    seLampMinute->setValue(config.autoSwitchLampMinutes % 60);
    lampLayout->addWidget(chkAutoSwitchLamp);
    lampLayout->addWidget(seLampHour);
    lampLayout->addWidget(seLampMinute);
    layout->addWidget(grpLamp);
    grpLamp->setVisible(lampGroupVisible());

    auto* buttons = new QDialogButtonBox(this);
    btnAdv = buttons->addButton(QStringLiteral("高级设置(&A)"), QDialogButtonBox::ActionRole);
    btnAdv->setVisible(getOEMConfig().showLargeScrButton);
    // Ctrl is read at the moment of the click and opens the advanced settings without the default
    // filter.
    connect(btnAdv, &QPushButton::clicked, this, [this] {
        openAdvanced(QGuiApplication::keyboardModifiers().testFlag(Qt::ControlModifier));
    });
    // The hidden way to the advanced settings.
    for (const QKeySequence& keys :
         {QKeySequence(Qt::CTRL | Qt::Key_F1), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F1),
          QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_F1),
          QKeySequence(Qt::ALT | Qt::SHIFT | Qt::Key_F1),
          QKeySequence(Qt::CTRL | Qt::ALT | Qt::SHIFT | Qt::Key_F1),
          QKeySequence(Qt::CTRL | Qt::Key_1), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_1),
          QKeySequence(Qt::CTRL | Qt::ALT | Qt::SHIFT | Qt::Key_1),
          QKeySequence(Qt::ALT | Qt::SHIFT | Qt::Key_1),
          QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_1)}) {
        // The keys do no more than show the button; openAdvanced still asks for the password when
        // one is set.
        auto* shortcut = new QShortcut(keys, this);
        connect(shortcut, &QShortcut::activated, btnAdv, [this] { btnAdv->setVisible(true); });
    }
    // The protocol table, full and brief, to a CSV file the operator chooses.
    for (const bool brief : {false, true}) {
        // F11 writes the full table, F12 the brief one.
        auto* shortcut = new QShortcut(
            QKeySequence(Qt::CTRL | Qt::ALT | Qt::SHIFT | (brief ? Qt::Key_F12 : Qt::Key_F11)),
            this);
        connect(shortcut, &QShortcut::activated, this, [this, brief] {
            QString file =
                QFileDialog::getSaveFileName(this, QString(), QString(), QStringLiteral("*.csv"));
            if (file.isEmpty())
                return;
            if (!file.endsWith(QLatin1String(".csv"), Qt::CaseInsensitive))
                file += QStringLiteral(".csv");
            if (!exportLargeScrProtocols(file, brief))
                showError(fileNotWrittenText(file), this);
        });
    }
    buttons->addButton(QStringLiteral("确定(&O)"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("取消(&C)"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        // When store refuses an entry the dialog stays open with the focus on the field concerned.
        if (store())
            accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    // Checked before the toggled signals are connected below, so updateEnabled runs once at the
    // end, when all the widgets it touches exist.
    switch (config.connMode) {
        case ConnMode::cmCtrl:
            rbNet->setChecked(true);
            break;
        case ConnMode::cmUDP:
            rbUDP->setChecked(true);
            break;
        case ConnMode::cmCOM:
            rbCom->setChecked(true);
            break;
        case ConnMode::cmTCP:
            rbTCP->setChecked(true);
            break;
    }
    for (QAbstractButton* b :
         {static_cast<QAbstractButton*>(rbNet), static_cast<QAbstractButton*>(rbUDP),
          static_cast<QAbstractButton*>(rbCom), static_cast<QAbstractButton*>(rbTCP),
          static_cast<QAbstractButton*>(chkAutoOpen), static_cast<QAbstractButton*>(chkAutoClose),
          static_cast<QAbstractButton*>(chkAutoSwitchLamp)})
        connect(b, &QAbstractButton::toggled, this, &WallLinkDialog::updateEnabled);
    connect(btnNetAdv, &QPushButton::clicked, this, &WallLinkDialog::editAddresses);
    updateEnabled();
    formCreated();
}

// Read from the configuration and not from the widgets, as the panel class and the lamp permission
// are not edited in this dialog. An unknown panel class hides the group.
bool WallLinkDialog::lampGroupVisible() const {
    const LargeScrClass* cls = findLargeScrClass(config_.factory);
    if (!cls || !config_.allowChangeLamp)
        return false;
    const int modes = cls->info().getLampModes();
    return (modes & 4) && (modes & 8);
}

void WallLinkDialog::updateEnabled() {
    // With the controller's link chosen, neither the network nor the serial fields are enabled,
    // since that link is not set here.
    const bool net = rbUDP->isChecked() || rbTCP->isChecked();
    edtIP->setEnabled(net);
    sePort->setEnabled(net);
    btnNetAdv->setEnabled(net);
    const bool serial = rbCom->isChecked();
    cbbBaudRate->setEnabled(serial);
    for (QComboBox* c : cbbCom)
        c->setEnabled(serial);
    edtOpen->setEnabled(chkAutoOpen->isChecked());
    edtClose->setEnabled(chkAutoClose->isChecked());
    // On and off share one set of weekdays, so the boxes stay usable while either of them is on.
    for (QCheckBox* d : chkW)
        d->setEnabled(chkAutoOpen->isChecked() || chkAutoClose->isChecked());
    seLampHour->setEnabled(chkAutoSwitchLamp->isChecked());
    seLampMinute->setEnabled(chkAutoSwitchLamp->isChecked());
}

void WallLinkDialog::editAddresses() {
    QStringList ids;
    // The ids go row by row from position (1, 1): a wall of 2 rows and 3 columns gives six, the
    // fourth being row 2, column 1.
    for (int r = 1; r <= rows_; ++r)
        for (int c = 1; c <= cols_; ++c)
            ids << QString::number(config_.getScreenId(r, c, rows_, cols_));
    QStringList values = splitCommaText(config_.scrIPs);
    // A confirmed list goes straight into the configuration without waiting for OK; cancelling the
    // list leaves the old one.
    if (showLargeScrNetAdv(ids, values, this))
        config_.scrIPs = joinCommaText(values);
}

void WallLinkDialog::openAdvanced(bool ctrlHeld) {
    const QString filter = ctrlHeld ? QString() : wallcfg::defaultLargeScrFilter();
    const QString password = getOEMConfig().largeScrPass;
    bool allowed = true;
    // Without a configured password the settings open unasked. A cancelled prompt gives no text
    // and counts like a wrong password.
    if (!password.isEmpty()) {
        TextPromptRequest request;
        request.caption = promptCaption(PromptKind::Information);
        request.label = resText("SLargePassword");
        request.masked = true;
        request.parent = this;
        const std::optional<QString> typed = askText(request);
        allowed = typed && *typed == password;
    }
    // Once set, the flag stays set, so that leaving this dialog with Cancel still saves what was
    // confirmed in the advanced settings.
    if (allowed && showLargeScrCfg(config_, rows_, cols_, filter, this))
        changedInAdvanced_ = true;
    // The advanced settings work on the same configuration, so the lamp group is judged again
    // after they close.
    grpLamp->setVisible(lampGroupVisible());
}

// The checks come before the first write, so a refused entry leaves the configuration as it was.
// Only the main COM port is required; the additional ones may be blank.
bool WallLinkDialog::store() {
    if (rbCom->isChecked() && cbbCom[0]->currentText().trimmed().isEmpty()) {
        showError(resText("SMyComIsEmpty"), this);
        cbbCom[0]->setFocus();
        return false;
    }
    // A wall on its own network link needs an address a send can carry.
    if ((rbUDP->isChecked() || rbTCP->isChecked()) &&
        !acceptsAddress(AddressField::Panel, edtIP->text().trimmed())) {
        // The button's text names the link in the message; the "&" that marks a shortcut letter is
        // taken out first.
        showError(invalidAddressText((rbUDP->isChecked() ? rbUDP : rbTCP)->text().remove(u'&'),
                                     edtIP->text().trimmed()),
                  this);
        edtIP->setFocus();
        return false;
    }
    // None of the three checked means the controller's link. The fields of the links not chosen
    // are stored below as well, so changing back later finds them again.
    config_.connMode = rbUDP->isChecked()   ? ConnMode::cmUDP
                       : rbTCP->isChecked() ? ConnMode::cmTCP
                       : rbCom->isChecked() ? ConnMode::cmCOM
                                            : ConnMode::cmCtrl;
    config_.remoteIP = edtIP->text().trimmed();
    config_.remotePort = sePort->value();
    QStringList extra;
    for (size_t i = 1; i < cbbCom.size(); ++i)
        extra << cbbCom[i]->currentText();
    config_.setComPorts(wallcfg::mergeComPorts(cbbCom[0]->currentText(), extra));
    // The box takes free text: an entry that is no number is stored as 9600.
    bool ok = false;
    const int baud = cbbBaudRate->currentText().toInt(&ok);
    config_.baundRate = ok ? baud : 9600;
    config_.autoOpen = chkAutoOpen->isChecked();
    config_.openTime = toDelphiTime(edtOpen->time());
    config_.autoClose = chkAutoClose->isChecked();
    config_.closeTime = toDelphiTime(edtClose->time());
    // Built up from nothing, so a cleared box removes its day: Monday and Friday give weekDay(2) |
    // weekDay(6).
    WeekSet days = 0;
    for (int d = 0; d < 7; ++d)
        if (chkW[static_cast<size_t>(d)]->isChecked())
            days |= weekDay(d + 1);
    config_.openCloseWeekDays = days;
    config_.autoCloseWhenShutdown = chkAutoCloseWhenShutdown->isChecked();
    config_.autoSwitchLamp = chkAutoSwitchLamp->isChecked();
    config_.autoSwitchLampMinutes =
        wallcfg::lampMinutes(seLampHour->value(), seLampMinute->value());
    return true;
}

// Returns true when the configuration was written, which includes a Cancel after confirmed
// advanced changes. On false the configuration has been loaded again from its file.
bool showLargeScrComCfg(LargeConfig& config, int rows, int cols, QWidget* parent) {
    WallLinkDialog dialog(config, rows, cols, parent);
    // A link that cannot be written is told and the dialog comes again with it, until it is
    // written or the operator cancels (the file's link comes back).
    for (;;) {
        // The same dialog object is shown on each round, so the entries are still there after a
        // failed save.
        const bool accepted = dialog.exec() == QDialog::Accepted;
        // A plain Cancel leaves the loop without saving, and the load below drops an address list
        // confirmed meanwhile.
        if (!accepted && !dialog.changedInAdvanced())
            break;
        if (config.save())
            return true;
        showError(fileNotWrittenText(config.getFileName()), parent);
        // After a Cancel a failed save is reported once and the dialog does not come back.
        if (!accepted)
            break;
    }
    config.load();
    return false;
}

}  // namespace vx
