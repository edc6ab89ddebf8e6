/*
 * Builds four small modal dialogs for single controller features, with free functions that run
 * them and pass results back. The DDR3 and background colour dialogs each own a CtrlLink: a
 * function handed to it does the reading, and a second one puts the result into the widgets, while
 * in offline mode a note shows instead. Colour writes go through CtrlWriteWait, which closes the
 * dialog on success. The network background dialog does no controller traffic itself: it takes
 * values already read and returns edited ones, and separate functions convert these from and to
 * the eight-byte record. The EDID dialog only picks a file name. Each constructor ends with
 * formCreated(), once its widgets exist.
 */
#include "settings/controller_status_forms.h"

#include "foundation/delphi/format_text.h"

#include "foundation/device/controller_queries.h"
#include "foundation/device/device_magr.h"
#include "foundation/device/wall_appearance_commands.h"
#include "foundation/ui/prompt.h"
#include "settings/ctrl_link.h"
#include "settings/ctrl_write_wait.h"
#include "settings/ctrlset_texts.h"
#include "settings/form_parts.h"
#include "settings/settings_texts.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QEvent>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>

namespace vx {

namespace {

using form_parts::button;
using form_parts::okCancelRow;
using form_parts::spinBox;

// QColor::name() yields "#rrggbb", which a style sheet accepts as it is: pure red gives
// "background-color: #ff0000".
void paintSwatch(QWidget* w, TColor color) {
    const QColor c = toQColor(color);
    w->setStyleSheet(QStringLiteral("background-color: %1; border: 1px solid gray;").arg(c.name()));
}

// A swatch of no colour: the frame only.
void clearSwatch(QWidget* w) {
    w->setStyleSheet(QStringLiteral("border: 1px solid gray;"));
}

// Column indexes of tvParams. They must stay in step with the column count and the order of the
// header labels set in the constructor.
enum Ddr3Column { kType = 0, kChannel = 1, kCount = 2, kChannelType = 3 };

}  // namespace

// --- DDR3 counters -------------------------------------------------------------------------

Ddr3Row nextDdr3Row(const QList<Ddr3Row>& rows) {
    // Works on the rows as they are before the new one is added. For example in/1, in/3 gives
    // in/5, and in/1, out/2, in/5 gives in/9, because the out row is skipped when looking for the
    // step.
    const int count = int(rows.size()) + 1;  // with the new row
    // With no row or one row there is no step to continue yet, so the type is left for the
    // operator to choose.
    if (count < 3)
        return {QString(), 1};
    const Ddr3Row& p = rows.last();
    // Starts from a step of 1, which stands unless the search below finds an earlier row to
    // measure from.
    Ddr3Row next{p.type, p.channel + 1};
    if (p.type.isEmpty())
        return next;
    // Begins at the last row but one, since the last row is the one being compared.
    for (int i = int(rows.size()) - 2; i >= 0; --i) {
        if (rows[i].type == p.type) {
            // A channel of 0 means none was entered, so no step can be taken from it. The search
            // still ends at this row: out/2, in/0, in/4 gives in/5.
            if (rows[i].channel > 0)
                next.channel = p.channel + (p.channel - rows[i].channel);
            break;
        }
    }
    return next;
}

FrmReadDDR3Status::FrmReadDDR3Status(DeviceMagr& magr, QWidget* parent)
    : CnTranslateForm(parent), magr_(magr), link_(std::make_unique<CtrlLink>(magr, &magr)) {
    setObjectName(QStringLiteral("frmReadDDR3Status"));
    setWindowTitle(QStringLiteral("查看DDR3状态"));
    auto* group = new QGroupBox(QStringLiteral("参数"), this);
    group->setObjectName(QStringLiteral("grpParams"));
    tvParams = new QTableWidget(0, 4, group);
    tvParams->setObjectName(QStringLiteral("tvParams"));
    tvParams->setHorizontalHeaderLabels({QStringLiteral("类型"), QStringLiteral("通道"),
                                         QStringLiteral("DDR3错误数"), QStringLiteral("通道类型")});
    tvParams->horizontalHeader()->setStretchLastSection(true);
    tvParams->setSelectionBehavior(QAbstractItemView::SelectRows);
    auto* groupLayout = new QVBoxLayout(group);
    groupLayout->addWidget(tvParams);
    btnAdd = button(u"增加", "btnAdd", this);
    btnDelete = button(u"删除", "btnDelete", this);
    btnRead = button(u"读取", "btnRead", this);
    btnClose = button(u"关闭", "btnClose", this);
    lblBusy = form_parts::busyLine(this);
    lblNothingToRead = form_parts::nothingToReadNote(this);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnAdd);
    buttons->addWidget(btnDelete);
    buttons->addWidget(btnRead);
    buttons->addWidget(lblBusy);
    buttons->addStretch();
    buttons->addWidget(btnClose);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group, 1);
    layout->addWidget(lblNothingToRead);
    layout->addLayout(buttons);
    resize(460, 360);
    // Only the read button follows the busy state; rows can still be added, deleted and edited
    // while a read runs.
    connect(link_.get(), &CtrlLink::busyChanged, this, [this](bool busy) {
        lblBusy->setVisible(busy);
        btnRead->setEnabled(!busy);
    });
    connect(btnAdd, &QPushButton::clicked, this, &FrmReadDDR3Status::addRow);
    connect(btnDelete, &QPushButton::clicked, this, &FrmReadDDR3Status::deleteRow);
    connect(btnRead, &QPushButton::clicked, this, &FrmReadDDR3Status::readCounters);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    formCreated();
}

// Takes a snapshot of the table in display order, one entry for each table row, so an index in the
// list is also a row number. Rows with blank fields are included.
QList<Ddr3Row> FrmReadDDR3Status::rows() const {
    QList<Ddr3Row> out;
    for (int r = 0; r < tvParams->rowCount(); ++r) {
        Ddr3Row row;
        if (const auto* type = qobject_cast<QComboBox*>(tvParams->cellWidget(r, kType)))
            row.type = type->currentText();
        // toInt() gives 0 for blank text or text that is not a number, which is the value for no
        // channel.
        if (const QTableWidgetItem* ch = tvParams->item(r, kChannel))
            row.channel = ch->text().trimmed().toInt();
        out.append(row);
    }
    return out;
}

// Ignores a row number outside the table. Within it, the row must already have its channel item,
// as addRow() creates it, because that item is used without a check.
void FrmReadDDR3Status::setRow(int row, const Ddr3Row& values) {
    if (row < 0 || row >= tvParams->rowCount())
        return;
    // The combo box is not editable, so a type that is not among its entries leaves the selection
    // unchanged.
    if (auto* type = qobject_cast<QComboBox*>(tvParams->cellWidget(row, kType)))
        type->setCurrentText(values.type);
    // Channels of 0 or below show as an empty cell, which rows() reads back as 0.
    tvParams->item(row, kChannel)
        ->setText(values.channel > 0 ? QString::number(values.channel) : QString());
}

void FrmReadDDR3Status::addRow() {
    // Must be worked out before insertRow(): afterwards the new blank row would itself be the last
    // row and the series would be lost.
    const Ddr3Row next = nextDdr3Row(rows());
    const int row = tvParams->rowCount();
    tvParams->insertRow(row);
    auto* type = new QComboBox(tvParams);
    type->addItems({QString(), QStringLiteral("in"), QStringLiteral("out")});
    tvParams->setCellWidget(row, kType, type);
    tvParams->setItem(row, kChannel, new QTableWidgetItem);
    // Cells for results are read-only, but they need items now because readCounters() writes into
    // the existing ones.
    for (int c : {kCount, kChannelType}) {
        auto* item = new QTableWidgetItem;
        item->setFlags(item->flags() & ~Qt::ItemIsEditable);
        tvParams->setItem(row, c, item);
    }
    // Comes after the combo box and the channel item are in place, since setRow() fills those.
    setRow(row, next);
    tvParams->setCurrentCell(row, kChannel);
}

void FrmReadDDR3Status::deleteRow() {
    const int row = tvParams->currentRow();
    // currentRow() is -1 when no cell is current, for instance in an empty table.
    if (row >= 0)
        tvParams->removeRow(row);
}

FrmReadDDR3Status::~FrmReadDDR3Status() {
    link_->cancelReads();  // a read still running ends without coming back here
}

bool FrmReadDDR3Status::reading() const {
    return link_->busy();
}

// Starts one read for the whole table and returns at once. A call during a running read does
// nothing.
void FrmReadDDR3Status::readCounters() {
    if (reading())
        return;
    if (link_->offlineMode()) {
        lblNothingToRead->show();
        return;
    }
    magr_.setActive(true);
    // The rows are copied into the function here, so the reading part works without touching the
    // widgets.
    link_->read(
        [all = rows()](ControllerChannel& ch) {
            ControllerQueries queries(ch);
            QList<std::optional<int>> values;
            for (const Ddr3Row& row : all) {
                int value = 0;
                // Rows without a type or with a channel of 0 or below are not queried. "out" is
                // sent as 1 and "in" as 0, and only a positive return counts as a value read.
                if (!row.type.isEmpty() && row.channel > 0 &&
                    queries.readDDR3Status(row.type == u"out" ? 1 : 0, row.channel, value) > 0)
                    values << value;
                else
                    values << std::nullopt;
            }
            return values;
        },
        [this](const QList<std::optional<int>>& values) {
            // Bounded by both sizes, because the table may have fewer rows now than when the read
            // began.
            for (int r = 0; r < values.size() && r < tvParams->rowCount(); ++r) {
                // A row without a value keeps the text its cell already had; a counter of 0 is a
                // value and is shown.
                if (values[r])
                    tvParams->item(r, kCount)->setText(QString::number(*values[r]));
            }
        },
        this);
}

void showDDR3Status(QWidget* parent) {
    FrmReadDDR3Status form(getDeviceMagr(), parent);
    form.exec();
}

// --- No-signal background colour -----------------------------------------------------------

FrmSetupBackground::FrmSetupBackground(ControllerChannel& channel, int inputChannel,
                                       QWidget* parent)
    : CnTranslateForm(parent),
      link_(std::make_unique<CtrlLink>(channel, dynamic_cast<DeviceMagr*>(&channel))),
      inputChannel_(inputChannel) {
    setObjectName(QStringLiteral("frmSetupBackground"));
    setWindowTitle(QStringLiteral("设置背景颜色"));
    lblCurrent = new QLabel(this);
    lblCurrent->setObjectName(QStringLiteral("lblCurrent"));
    lblCurrent->setFixedSize(60, 22);
    btnNewColor = button(u"", "btnNewColor", this);
    btnNewColor->setFixedSize(60, 22);
    auto* range = new QGroupBox(QStringLiteral("范围"), this);
    range->setObjectName(QStringLiteral("rgRange"));
    rbCurrent = new QRadioButton(QStringLiteral("当前通道"), range);
    rbCurrent->setObjectName(QStringLiteral("rbCurrent"));
    rbCurrent->setChecked(true);
    rbAll = new QRadioButton(QStringLiteral("所有通道"), range);
    rbAll->setObjectName(QStringLiteral("rbAll"));
    auto* rangeLayout = new QHBoxLayout(range);
    rangeLayout->addWidget(rbCurrent);
    rangeLayout->addWidget(rbAll);
    btnOK = button(u"确定(&O)", "btnOK", this);
    btnCancel = button(u"取消(&C)", "btnCancel", this);
    lblBusy = form_parts::busyLine(this);
    lblNothingToRead = form_parts::nothingToReadNote(this);
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("当前颜色"), this), 0, 0);
    grid->addWidget(lblCurrent, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("新选颜色"), this), 1, 0);
    grid->addWidget(btnNewColor, 1, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(range);
    layout->addWidget(lblNothingToRead);
    layout->addWidget(lblBusy);
    layout->addLayout(okCancelRow(btnOK, btnCancel));
    // No colour shows and OK is grey until the channel's colour is read (or, without a
    // controller, the operator chose one): OK would send a colour nobody chose.
    clearSwatch(lblCurrent);
    // The swatch is cleared directly and not through setChosenColor(), which calls updateOk() and
    // so needs writes_, created below.
    clearSwatch(btnNewColor);
    // OK closes once the controller took the colour; a refusal or no answer is told and the
    // dialog stays (after no answer it shows the colour the controller holds once it answers).
    writes_ = new CtrlWriteWait(
        *link_, this,
        [this](bool busy) {
            lblBusy->setVisible(busy);
            updateOk();
        },
        [this] { accept(); });
    // Reads the colour again and reports through done whether one was obtained. A successful
    // reread replaces the chosen colour too, as showRead() sets both.
    writes_->setReread([this](std::function<void(bool)> done) {
        link_->read([input = inputChannel_](ControllerChannel& ch) { return readColor(ch, input); },
                    [this, done = std::move(done)](const std::optional<TColor>& color) {
                        if (color)
                            showRead(*color);
                        done(color.has_value());
                    },
                    this);
    });
    // The first call is possible only now, because mayWrite() dereferences writes_.
    updateOk();
    connect(btnNewColor, &QPushButton::clicked, this, [this] {
        if (readFailed_)
            return;  // nothing is written after a failed read
        // The picker opens on chosen_, which is white until a colour is read or picked. Cancelling
        // it returns an invalid colour and changes nothing.
        const QColor c = QColorDialog::getColor(toQColor(chosen_), this);
        if (c.isValid()) {
            // Set before setChosenColor(), whose updateOk() checks this flag; the other way round
            // OK would stay grey when no colour had been read.
            chosenByOperator_ = true;
            setChosenColor(fromQColor(c));
        }
    });
    connect(btnOK, &QPushButton::clicked, this, &FrmSetupBackground::confirm);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    formCreated();
}

// Does not mark the colour as the operator's choice, so calling this alone does not make OK
// available before a colour was read.
void FrmSetupBackground::setChosenColor(TColor color) {
    chosen_ = color;
    paintSwatch(btnNewColor, color);
    updateOk();
}

// The one condition behind both the state of OK and confirm(). Without a controller current_ stays
// empty, so only a colour picked by the operator satisfies it.
bool FrmSetupBackground::mayWrite() const {
    return !writes_->busy() && !readFailed_ && (current_.has_value() || chosenByOperator_);
}

// Static, with the channel and input passed in, so it can run as a read function without reaching
// into the form.
std::optional<TColor> FrmSetupBackground::readColor(ControllerChannel& ch, int input) {
    TColor color = colors::clWhite;
    // A reply without the three colour values is no colour read.
    if (WallAppearanceCommands(ch).readBackgroundColor(input, color) != 5)
        return std::nullopt;
    return color;
}

// The new colour starts out equal to the current one, so confirming without picking writes the
// same colour again.
void FrmSetupBackground::showRead(TColor color) {
    // Assigned before setChosenColor(), which re-evaluates OK and must already find current_
    // filled.
    current_ = color;
    paintSwatch(lblCurrent, color);
    setChosenColor(color);
}

bool FrmSetupBackground::mayHaveChanged() const {
    return writes_->unanswered();
}

void FrmSetupBackground::updateOk() {
    btnOK->setEnabled(mayWrite());
}

void FrmSetupBackground::showEvent(QShowEvent* event) {
    CnTranslateForm::showEvent(event);
    // showEvent() comes again whenever the dialog is shown after being hidden; the flag limits the
    // automatic read to the first time.
    if (!read_)
        readCurrent();
}

FrmSetupBackground::~FrmSetupBackground() {
    link_->cancelReads();  // a read still running ends without coming back here
}

bool FrmSetupBackground::reading() const {
    return link_->busy();
}

void FrmSetupBackground::readCurrent() {
    // Set before the outcome is known, so neither offline mode nor a failed read leads to another
    // automatic attempt.
    read_ = true;
    if (link_->offlineMode()) {
        lblNothingToRead->show();
        return;
    }
    link_->read(
        [input = inputChannel_](ControllerChannel& ch) { return readColor(ch, input); },
        [this](const std::optional<TColor>& color) {
            if (!color) {
                // Nothing resets this flag, so after a failed read OK and the colour button stay
                // grey for the life of the dialog.
                readFailed_ = true;
                btnNewColor->setEnabled(false);
                updateOk();
                // Said what was not read and what follows for the dialog.
                showInformation(delphiFormat(ctrlset::text("SBgColorReadFailed"),
                                             {inputChannel_}),
                                this);
                return;
            }
            showRead(*color);
        },
        this);
}

void FrmSetupBackground::confirm() {
    if (!mayWrite())
        return;  // the colour chosen so far is not the operator's
    // 255 stands for all channels in the write. For input 3 the range is 3 with the current
    // channel selected and 255 with all channels.
    const int range = rbAll->isChecked() ? 255 : inputChannel_;
    writes_->write(
        [this, range] {
            // A negative return counts as a failed write; zero or more counts as success.
            return WallAppearanceCommands(*link_).writeBackgroundColor(range, chosen_) >= 0;
        },
        QStringLiteral("SCOR"));
}

bool setupWallBackgroundColor(int inputChannel, QWidget* parent) {
    FrmSetupBackground form(getDeviceMagr(), inputChannel, parent);
    return form.exec() == QDialog::Accepted;
}

// --- Network background picture ------------------------------------------------------------

FrmNetBackground::FrmNetBackground(const std::optional<NetBackgroundValues>& read,
                                   QWidget* parent)
    : CnTranslateForm(parent) {
    setObjectName(QStringLiteral("FrmNetBackground"));
    setWindowTitle(QStringLiteral("网络底图属性"));
    chkUse = new QCheckBox(QStringLiteral("使用底图"), this);
    chkUse->setObjectName(QStringLiteral("chkUse"));
    // X and Y may be negative, so the picture can start left of or above the origin; width and
    // height start at 0.
    constexpr int kMaxCoord = 65535;
    seX = spinBox("seX", -kMaxCoord, kMaxCoord, this);
    seY = spinBox("seY", -kMaxCoord, kMaxCoord, this);
    seW = spinBox("seW", 0, kMaxCoord, this);
    seH = spinBox("seH", 0, kMaxCoord, this);
    auto* place = new QGridLayout;
    place->addWidget(chkUse, 0, 0, 1, 4);
    // Each label's shortcut goes to its editor.
    const auto labelled = [this, place](const char* text, QSpinBox* editor, int row, int column) {
        // Puts the label in the given cell and its editor in the next column, so a pair takes two
        // columns: X uses 0 and 1, Y uses 2 and 3.
        auto* label = new QLabel(QString::fromLatin1(text), this);
        label->setBuddy(editor);
        place->addWidget(label, row, column);
        place->addWidget(editor, row, column + 1);
    };
    labelled("&X:", seX, 1, 0);
    labelled("&Y:", seY, 1, 2);
    labelled("&W:", seW, 2, 0);
    labelled("&H:", seH, 2, 2);

    auto* source = new QGroupBox(QStringLiteral("底图来源"), this);
    source->setObjectName(QStringLiteral("grpSource"));
    rbNetwork = new QRadioButton(QStringLiteral("网络底图"), source);
    rbNetwork->setObjectName(QStringLiteral("rbNetwork"));
    rbCycle = new QRadioButton(QStringLiteral("SD卡轮巡"), source);
    rbCycle->setObjectName(QStringLiteral("rbCycle"));
    rbPicture = new QRadioButton(QStringLiteral("SD卡指定图片"), source);
    rbPicture->setObjectName(QStringLiteral("rbPicture"));
    // The controller keeps each of these in one byte.
    seBegin = spinBox("seBegin", 0, 255, source);
    seEnd = spinBox("seEnd", 0, 255, source);
    seMinutes = spinBox("seMinutes", 0, 255, source);
    seSeconds = spinBox("seSeconds", 0, 59, source);
    seIndex = spinBox("seIndex", 0, 255, source);
    auto* sourceLayout = new QGridLayout(source);
    sourceLayout->addWidget(rbNetwork, 0, 0, 1, 4);
    sourceLayout->addWidget(rbCycle, 1, 0, 1, 4);
    sourceLayout->addWidget(new QLabel(QStringLiteral("开始索引值:"), source), 2, 0);
    sourceLayout->addWidget(seBegin, 2, 1);
    sourceLayout->addWidget(new QLabel(QStringLiteral("结束索引值:"), source), 2, 2);
    sourceLayout->addWidget(seEnd, 2, 3);
    sourceLayout->addWidget(new QLabel(QStringLiteral("轮巡间隔:"), source), 3, 0);
    sourceLayout->addWidget(seMinutes, 3, 1);
    sourceLayout->addWidget(new QLabel(QStringLiteral("分"), source), 3, 2);
    sourceLayout->addWidget(seSeconds, 3, 3);
    sourceLayout->addWidget(new QLabel(QStringLiteral("秒"), source), 3, 4);
    sourceLayout->addWidget(rbPicture, 4, 0, 1, 4);
    sourceLayout->addWidget(new QLabel(QStringLiteral("图片序列号:"), source), 5, 0);
    sourceLayout->addWidget(seIndex, 5, 1);

    btnOK = button(u"确定(&O)", "btnOK", this);
    btnCancel = button(u"取消(&C)", "btnCancel", this);
    lblNothingToRead = form_parts::nothingToReadNote(this);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(place);
    layout->addWidget(source);
    layout->addWidget(lblNothingToRead);
    layout->addLayout(okCancelRow(btnOK, btnCancel));

    connect(chkUse, &QCheckBox::toggled, this, [this] { applyUse(); });
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    if (!read) {
        // Nothing was read: every control is grey and empty, and OK, which would send the
        // record, stays grey.
        lblNothingToRead->show();
        // The list type is spelled out because a check box and radio buttons have different
        // pointer types, from which none could be deduced.
        for (QWidget* w : std::initializer_list<QWidget*>{chkUse, rbNetwork, rbCycle, rbPicture})
            w->setEnabled(false);
        for (QSpinBox* s : {seX, seY, seW, seH, seBegin, seEnd, seMinutes, seSeconds, seIndex}) {
            s->setEnabled(false);
            // A spin box shows its special text only at its minimum, hence the setValue() that
            // follows. The text is a space because an empty one would switch the feature off.
            s->setSpecialValueText(QStringLiteral(" "));
            s->setValue(s->minimum());
        }
        btnOK->setEnabled(false);
        formCreated();
        return;
    }
    const NetBackgroundValues& v = *read;
    chkUse->setChecked(v.useBackground);
    seX->setValue(v.rect.left);
    seY->setValue(v.rect.top);
    seW->setValue(v.rect.width());
    seH->setValue(v.rect.height());
    // The source decides first: cycle is looked at only for pictures from the SD card.
    if (!v.fromSDCard)
        rbNetwork->setChecked(true);
    else if (v.cycle)
        rbCycle->setChecked(true);
    else
        rbPicture->setChecked(true);
    seBegin->setValue(v.indexBegin);
    seEnd->setValue(v.indexEnd);
    seMinutes->setValue(v.minutes);
    seSeconds->setValue(v.seconds);
    seIndex->setValue(v.index);
    // Needed besides the toggled connection: setting an unchecked box to unchecked emits no
    // signal, and the position editors would stay enabled.
    applyUse();
    formCreated();
}

// Only position and size follow the check box; the source settings stay editable, and values()
// returns the numbers of disabled editors as well.
void FrmNetBackground::applyUse() {
    for (QSpinBox* s : {seX, seY, seW, seH})
        s->setEnabled(chkUse->isChecked());
}

// Collects the dialog's state, turning position and size back into a rectangle. The three radio
// buttons share a parent and exclude each other, so the network source gives false for both
// fromSDCard and cycle.
NetBackgroundValues FrmNetBackground::values() const {
    NetBackgroundValues v;
    v.useBackground = chkUse->isChecked();
    v.rect = Rect::fromSize(seX->value(), seY->value(), seW->value(), seH->value());
    v.fromSDCard = !rbNetwork->isChecked();
    v.cycle = rbCycle->isChecked();
    v.indexBegin = seBegin->value();
    v.indexEnd = seEnd->value();
    v.minutes = seMinutes->value();
    v.seconds = seSeconds->value();
    v.index = seIndex->value();
    return v;
}

namespace {

// Positions of the values in the record's eight bytes.
enum NetBackgroundByte : size_t {
    // The order is the record's layout, from byte 0 here to byte 7 for kCarriedByte. Moving or
    // inserting an entry changes which byte each value is read from and written to.
    kSourceByte,
    kSecondsByte,
    kMinutesByte,
    kIndexEndByte,
    kIndexBeginByte,
    kIndexByte,
    kCycleByte,
    kCarriedByte,
};

// Clamps before the cast, which alone would wrap: 300 becomes 255 and not 44, and -5 becomes 0.
quint8 toByte(int value) {
    return quint8(std::clamp(value, 0, 255));
}

}  // namespace

// The carried byte has no place in the values, so a caller that wants to write them back must keep
// the record for netBackgroundToRecord().
NetBackgroundValues netBackgroundFromRecord(const NetBackgroundRecord& r) {
    NetBackgroundValues v;
    v.useBackground = r.on;
    v.rect = r.rect;
    v.fromSDCard = r.bytes[kSourceByte] != 0;
    // Limited to the range of the seconds editor: a byte of 75 is taken as 59.
    v.seconds = std::min<int>(r.bytes[kSecondsByte], 59);
    v.minutes = r.bytes[kMinutesByte];
    v.indexEnd = r.bytes[kIndexEndByte];
    v.indexBegin = r.bytes[kIndexBeginByte];
    v.index = r.bytes[kIndexByte];
    v.cycle = r.bytes[kCycleByte] != 0;
    return v;
}

// Builds a new record from the values and takes nothing but the carried byte from the previous
// one. Flags are written as 0 or 1, so a source byte of 7 that was read as SD card goes back as 1.
NetBackgroundRecord netBackgroundToRecord(const NetBackgroundValues& v,
                                          const NetBackgroundRecord& previous) {
    NetBackgroundRecord r;
    r.on = v.useBackground;
    r.rect = v.rect;
    r.bytes[kSourceByte] = v.fromSDCard ? 1 : 0;
    // Limited to a byte only; the limit of 59 comes from the editor and from
    // netBackgroundFromRecord().
    r.bytes[kSecondsByte] = toByte(v.seconds);
    r.bytes[kMinutesByte] = toByte(v.minutes);
    r.bytes[kIndexEndByte] = toByte(v.indexEnd);
    r.bytes[kIndexBeginByte] = toByte(v.indexBegin);
    r.bytes[kIndexByte] = toByte(v.index);
    r.bytes[kCycleByte] = v.cycle ? 1 : 0;
    r.bytes[kCarriedByte] = previous.bytes[kCarriedByte];
    return r;
}

bool editNetBackground(std::optional<NetBackgroundValues>& values, QWidget* parent) {
    FrmNetBackground form(values, parent);
    // On Cancel, or when there was nothing to edit, the caller's values are left as they were.
    if (form.exec() != QDialog::Accepted || !values)
        return false;
    values = form.values();
    return true;
}

// --- EDID file -----------------------------------------------------------------------------

FrmEDIDModify::FrmEDIDModify(QWidget* parent) : CnTranslateForm(parent) {
    setObjectName(QStringLiteral("frmEDIDModify"));
    setWindowTitle(QStringLiteral("EDID修改"));
    edtFile = new QLineEdit(this);
    edtFile->setObjectName(QStringLiteral("edtFile"));
    // Lets eventFilter() see the line edit's double clicks without a subclass of QLineEdit.
    edtFile->installEventFilter(this);
    btnBrowse = button(u"浏览", "btnBrowse", this);
    btnOK = button(u"确定(&O)", "btnOK", this);
    btnCancel = button(u"取消(&C)", "btnCancel", this);
    auto* row = new QHBoxLayout;
    row->addWidget(edtFile, 1);
    row->addWidget(btnBrowse);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("选择EDID文件(*.DAT):"), this));
    layout->addLayout(row);
    layout->addLayout(okCancelRow(btnOK, btnCancel));
    // Sets a width with room for a path and takes the height the layout asks for, so it must come
    // after the rows are added.
    resize(420, layout->sizeHint().height());
    connect(btnBrowse, &QPushButton::clicked, this, &FrmEDIDModify::browse);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    formCreated();
}

// A double click in the file field opens the file dialog, as the browse button does.
bool FrmEDIDModify::eventFilter(QObject* watched, QEvent* event) {
    if (watched == edtFile && event->type() == QEvent::MouseButtonDblClick) {
        browse();
        // Consumes the event, so the line edit does not also select the word under the pointer.
        return true;
    }
    return CnTranslateForm::eventFilter(watched, event);
}

void FrmEDIDModify::browse() {
    // The current text is the starting point, so browsing again opens at the file chosen before.
    const QString file = QFileDialog::getOpenFileName(
        this, QString(), edtFile->text(), ctrlset::text("SEdidFileFilter"));
    // An empty result means the file dialog was cancelled, and the name already entered is kept.
    if (!file.isEmpty())
        edtFile->setText(file);
}

bool selectEDIDFile(QString& fileName, QWidget* parent) {
    FrmEDIDModify form(parent);
    // The caller's name is shown first, so fileName serves as both input and output.
    form.edtFile->setText(fileName);
    if (form.exec() != QDialog::Accepted) {
        // Cancelling also erases the name passed in; a caller that needs the earlier one must keep
        // a copy.
        fileName.clear();
        return false;
    }
    // Returns the field's text, whether it was typed or browsed for.
    fileName = form.edtFile->text();
    return true;
}

}  // namespace vx
