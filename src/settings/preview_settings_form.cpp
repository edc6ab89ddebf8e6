/*
 * Edits a list of preview card records together with a set of display values in one dialog. The
 * address fields hold one card at a time: picking another channel writes the fields back into the
 * record shown before and then loads the new one, and OK checks the fields and writes them back
 * for the last one. shown_ ties the fields to a record, and the order of cards_ must match the
 * rows of the channel box.
 */
#include "settings/preview_settings_form.h"

#include "foundation/link/address_fields.h"
#include "foundation/link/ip_address.h"
#include "foundation/ui/prompt.h"
#include "settings/form_parts.h"
#include "settings/settings_texts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>

namespace vx {

namespace {

using form_parts::lineEdit;
using form_parts::slider;

QString addressText(const PreviewRecord& r, int first) {
    const auto at = [&r, first](int i) { return int(r[size_t(first + i)]); };
    return QStringLiteral("%1.%2.%3.%4").arg(at(0)).arg(at(1)).arg(at(2)).arg(at(3));
}

// Counterpart of addressText: overwrites the four bytes from first and leaves the rest of the
// record as it was. Spaces around the text are dropped before parsing.
void storeAddress(PreviewRecord& r, int first, const QString& text) {
    const Ipv4Octets bytes = ipToBytes(text.trimmed());
    for (int i = 0; i < 4; ++i)
        r[size_t(first + i)] = bytes[size_t(i)];
}

}  // namespace

VXPreviewCfgForm2::VXPreviewCfgForm2(QList<PreviewRecord> cards, bool streamMode, int functionArg,
                                     const PreviewDisplayValues& v,
                                     PreviewCodecDialogs codecDialogs, QWidget* parent)
    : CnTranslateForm(parent),
      cards_(std::move(cards)),
      streamMode_(streamMode),
      functionArg_(functionArg),
      codecDialogs_(std::move(codecDialogs)) {
    setObjectName(QStringLiteral("VXPreviewCfgForm2"));
    setWindowTitle(QStringLiteral("输入预监设置"));
    // Row n of the channel box is filled from cards_[n] below and the row is used as the index
    // later, so cards_ must not be reordered after this. Cards with equal channel numbers keep
    // their given order.
    std::stable_sort(cards_.begin(), cards_.end(),
                     [](const PreviewRecord& a, const PreviewRecord& b) { return a[0] < b[0]; });

    cbChannel = new QComboBox(this);
    cbChannel->setObjectName(QStringLiteral("cbChannel"));
    for (const PreviewRecord& r : cards_)
        cbChannel->addItem(QString::number(int(r[0])));
    edtIP = lineEdit("edtIP", this);
    edtMask = lineEdit("edtMask", this);
    edtGateway = lineEdit("edtGateway", this);
    cbBandwidth = new QComboBox(this);
    cbBandwidth->setObjectName(QStringLiteral("cbBandwidth"));
    cbBandwidth->addItems({QStringLiteral("低带宽"), QStringLiteral("高带宽")});
    tbQuality = slider("tbQuality", 1, 5, this);
    seRefreshRate = new QSpinBox(this);
    seRefreshRate->setObjectName(QStringLiteral("seRefreshRate"));
    seRefreshRate->setRange(1, 20);
    chkShowInScreen = new QCheckBox(QStringLiteral("在虚拟大屏上显示预监图像"), this);
    chkShowInScreen->setObjectName(QStringLiteral("chkShowInScreen"));
    chkShowInInput = new QCheckBox(QStringLiteral("在输入信号源列表中显示预监图像提示"), this);
    chkShowInInput->setObjectName(QStringLiteral("chkShowInInput"));
    tbHintSize = slider("tbHintSize", 0, 100, this);
    tbHintAlpha = slider("tbHintAlpha", 10, 100, this);
    btnAdvanced = new QPushButton(QStringLiteral("高级(&A)"), this);
    btnAdvanced->setObjectName(QStringLiteral("btnAdvanced"));
    btnAdvanced->setVisible(false);
    pmAdvanced = new QMenu(btnAdvanced);
    pmAdvanced->setObjectName(QStringLiteral("pmAdvanced"));
    QMenu* video = pmAdvanced->addMenu(QStringLiteral("视频设置"));
    video->setObjectName(QStringLiteral("miVideo"));
    const char16_t* subs[] = {u"预监子通道一", u"预监子通道二", u"预监子通道三", u"预监子通道四"};
    for (int i = 0; i < 4; ++i) {
        QAction* a = video->addAction(QString::fromUtf16(subs[i]));
        a->setObjectName(QStringLiteral("miSub%1").arg(i + 1));
        connect(a, &QAction::triggered, this, [this, i] { openVideoParams(i + 1); });
    }
    QAction* function = pmAdvanced->addAction(QStringLiteral("功能设置"));
    function->setObjectName(QStringLiteral("miFunction"));
    connect(function, &QAction::triggered, this, &VXPreviewCfgForm2::openFunctionParams);
    btnAdvanced->setMenu(pmAdvanced);
    btnOK = new QPushButton(QStringLiteral("确定(&O)"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("取消(&C)"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    lblNothingToRead = form_parts::nothingToReadNote(this);

    auto* grid = new QGridLayout;
    int row = 0;
    // row is captured by reference, as the check boxes placed between the calls advance the same
    // counter. The label is returned so that a caption can be hidden together with its widget.
    auto addRow = [this, grid, &row](const char16_t* caption, QWidget* w) {
        auto* label = new QLabel(QString::fromUtf16(caption), this);
        grid->addWidget(label, row, 0);
        grid->addWidget(w, row, 1);
        ++row;
        return label;
    };
    addRow(u"预监卡通道号:", cbChannel);
    addRow(u"IP地址:", edtIP);
    addRow(u"子网掩码:", edtMask);
    addRow(u"网关地址:", edtGateway);
    addRow(u"刷新速率:", seRefreshRate);
    addRow(u"图像带宽:", cbBandwidth);
    QLabel* lblQuality = addRow(u"图像质量:", tbQuality);
    grid->addWidget(chkShowInScreen, row++, 0, 1, 2);
    grid->addWidget(chkShowInInput, row++, 0, 1, 2);
    addRow(u"提示大小:", tbHintSize);
    addRow(u"提示透明度:", tbHintAlpha);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnAdvanced);
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(lblNothingToRead);
    layout->addLayout(buttons);

    // The spin box range clamps what is passed in: a refresh rate of 30 shows, and comes back, as
    // 20.
    seRefreshRate->setValue(v.refreshRate);
    // Any text but "normal" selects the low row, and values() then returns "low" for it.
    cbBandwidth->setCurrentIndex(v.bandwidth == u"normal" ? 1 : 0);
    tbQuality->setValue(v.quality);
    tbHintAlpha->setValue(v.hintAlpha);
    tbHintSize->setValue(v.hintSize);
    chkShowInScreen->setChecked(v.showInScreen);
    chkShowInInput->setChecked(v.showInInput);
    // With streams the bandwidth is chosen and the quality is the card's; without, the
    // quality is chosen.
    cbBandwidth->setEnabled(streamMode_);
    // A hidden slider keeps its value, so values() still returns a quality with streams.
    tbQuality->setVisible(!streamMode_);
    lblQuality->setVisible(!streamMode_);
    // Called directly because toggled is connected further down, and setChecked emits nothing when
    // the state stays the same.
    applyHintChoice();
    if (!cards_.isEmpty())
        showCard(0);
    // No card: nothing to address.
    for (QWidget* w : std::initializer_list<QWidget*>{cbChannel, edtIP, edtMask, edtGateway})
        w->setEnabled(!cards_.isEmpty());

    auto* keys = new QShortcut(QKeySequence(QStringLiteral("Ctrl+1")), this);
    keys->setObjectName(QStringLiteral("AdvancedKey"));
    connect(keys, &QShortcut::activated, this,
            [this] { btnAdvanced->setVisible(!btnAdvanced->isVisible()); });
    // The old card is stored first: showCard overwrites both the fields and shown_, and the edits
    // would be lost. Connected only after the box is filled, so adding the rows does not get here.
    connect(cbChannel, &QComboBox::currentIndexChanged, this, [this](int index) {
        storeCard(shown_);
        showCard(index);
    });
    connect(chkShowInInput, &QCheckBox::toggled, this, [this] { applyHintChoice(); });
    connect(btnOK, &QPushButton::clicked, this, &VXPreviewCfgForm2::confirm);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    formCreated();
}

// shown_ is set even for an index outside the list; a later storeCard(shown_) then does nothing,
// and the fields keep their text.
void VXPreviewCfgForm2::showCard(int index) {
    shown_ = index;
    if (index < 0 || index >= cards_.size())
        return;
    const PreviewRecord& r = cards_[index];
    edtIP->setText(addressText(r, 1));
    edtMask->setText(addressText(r, 5));
    edtGateway->setText(addressText(r, 9));
}

// Writes bytes 1 to 12 at the offsets showCard reads: address from 1, mask from 5, gateway from 9.
// Byte 0, the channel number, stays.
void VXPreviewCfgForm2::storeCard(int index) {
    if (index < 0 || index >= cards_.size())
        return;
    PreviewRecord& r = cards_[index];
    storeAddress(r, 1, edtIP->text());
    storeAddress(r, 5, edtMask->text());
    storeAddress(r, 9, edtGateway->text());
}

void VXPreviewCfgForm2::applyHintChoice() {
    tbHintSize->setEnabled(chkShowInInput->isChecked());
    tbHintAlpha->setEnabled(chkShowInInput->isChecked());
}

// Reads the widgets as they stand, disabled ones too, so hint size and transparency are kept while
// the hint is switched off.
PreviewDisplayValues VXPreviewCfgForm2::values() const {
    PreviewDisplayValues v;
    v.refreshRate = seRefreshRate->value();
    v.bandwidth =
        cbBandwidth->currentIndex() == 1 ? QStringLiteral("normal") : QStringLiteral("low");
    v.quality = tbQuality->value();
    v.hintAlpha = tbHintAlpha->value();
    v.hintSize = tbHintSize->value();
    v.showInScreen = chkShowInScreen->isChecked();
    v.showInInput = chkShowInInput->isChecked();
    return v;
}

void VXPreviewCfgForm2::showNothingToRead() {
    lblNothingToRead->show();
}

void VXPreviewCfgForm2::confirm() {
    if (cards_.isEmpty()) {
        accept();  // how previews are shown alone
        return;
    }
    // The first field refused gets the focus, and the dialog stays open with the shown card not
    // stored.
    for (QLineEdit* e : {edtIP, edtMask, edtGateway}) {
        if (!acceptsAddress(AddressField::Codec, e->text().trimmed())) {
            showError(settings_text::invalidIP(), this);
            e->setFocus();
            return;
        }
    }
    // Edits to the shown card are only in the fields until now; without this cards() would return
    // its old addresses.
    storeCard(shown_);
    accept();
}

// Uses the address as typed, which may not be in the record yet. Without an address, a shown card
// with a channel number other than 0, or a callback, the menu entry does nothing.
void VXPreviewCfgForm2::openVideoParams(int subChannel) {
    const QString ip = edtIP->text().trimmed();
    const int channel = shown_ >= 0 && shown_ < cards_.size() ? cards_[shown_][0] : 0;
    if (ip.isEmpty() || channel == 0 || !codecDialogs_.videoParams)
        return;
    codecDialogs_.videoParams(ip, subChannel);
}

void VXPreviewCfgForm2::openFunctionParams() {
    const QString ip = edtIP->text().trimmed();
    const int channel = shown_ >= 0 && shown_ < cards_.size() ? cards_[shown_][0] : 0;
    if (ip.isEmpty() || channel == 0 || !codecDialogs_.functionParams)
        return;
    // The function argument is passed on with streams only; otherwise the callback gets 0.
    codecDialogs_.functionParams(ip, channel, streamMode_ ? functionArg_ : 0);
}

// The form works on its own copies, and cards and values are assigned only after OK. cards then
// comes back sorted by channel number, so positions may differ from those passed in.
bool editPreviewSettings(QList<PreviewRecord>& cards, bool streamMode, int functionArg,
                         PreviewDisplayValues& values, const PreviewCodecDialogs& codecDialogs,
                         bool withoutController, QWidget* parent) {
    VXPreviewCfgForm2 form(cards, streamMode, functionArg, values, codecDialogs, parent);
    if (withoutController)
        form.showNothingToRead();
    if (form.exec() != QDialog::Accepted)
        return false;
    cards = form.cards();
    values = form.values();
    return true;
}

}  // namespace vx
