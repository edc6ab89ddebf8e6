/*
 * Edits one channel logo on a private copy, work_, and redraws the preview as the controls change.
 * The control handlers lead to updatePreview(), directly or through updateEnabling(), and it calls
 * edited() to gather the controls into an item and render its mask. A chosen picture goes into
 * work_, because no control can hold it. showChlFlagForm() calls edited() once more after OK and
 * only then overwrites the caller's item.
 */
#include "main/cells/chl_flag_form.h"

#include "foundation/ui/prompt.h"
#include "main/look/shell_texts.h"
#include "settings/form_parts.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFontComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QDir>
#include <QIcon>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace vx {

namespace {

struct NamedColor {
    const char* name;
    TColor color;  // 0x00BBGGRR
};

// Red sits in the lowest byte: Orange, 0x00A5FF, is red FF, green A5 and blue 00. The names are
// shown as they stand here.
constexpr NamedColor kColors[] = {
    {"Lime", 0x00FF00}, {"White", 0xFFFFFF},  {"Red", 0x0000FF},     {"Yellow", 0x00FFFF},
    {"Blue", 0xFF0000}, {"Aqua", 0xFFFF00},   {"Fuchsia", 0xFF00FF}, {"Black", 0x000000},
    {"Gray", 0x808080}, {"Silver", 0xC0C0C0}, {"Orange", 0x00A5FF},  {"Navy", 0x800000},
};

}  // namespace

VXChlFlagForm::VXChlFlagForm(const ChlFlagItem& item, bool shown, QWidget* parent,
                             std::function<QString()> choosePicture)
    : CnTranslateForm(parent), work_(item), choosePicture_(std::move(choosePicture)) {
    // A caller may supply its own way to pick a file; without one, the standard file dialog opens
    // over this form.
    if (!choosePicture_)
        choosePicture_ = [this] {
            return QFileDialog::getOpenFileName(this, QString(), QString(),
                                                QStringLiteral("*.bmp *.png *.jpg *.jpeg *.gif"));
        };
    setObjectName(QStringLiteral("VXChlFlagForm"));
    setWindowTitle(QStringLiteral("台标设置"));
    auto* outer = new QVBoxLayout(this);
    auto* group = new QGroupBox(QStringLiteral("台标"), this);
    group->setObjectName(QStringLiteral("grpFlag"));
    auto* g = new QGridLayout(group);
    // Counts grid rows; the last widget placed in a row advances it with row++.
    int row = 0;
    chkVisible = new QCheckBox(QStringLiteral("在屏幕上显示台标"), group);
    chkVisible->setObjectName(QStringLiteral("chkVisible"));
    g->addWidget(chkVisible, row++, 0, 1, 4);
    auto spin = [group](const char* name, int lo, int hi) {
        auto* s = new QSpinBox(group);
        s->setObjectName(QString::fromLatin1(name));
        s->setRange(lo, hi);
        return s;
    };
    seX = spin("seX", 0, 9999);
    seY = spin("seY", 0, 9999);
    g->addWidget(new QLabel(QStringLiteral("台标位置 X:"), group), row, 0);
    g->addWidget(seX, row, 1);
    g->addWidget(new QLabel(QStringLiteral("台标位置 Y:"), group), row, 2);
    g->addWidget(seY, row++, 3);
    cbbForeColor = new QComboBox(group);
    cbbForeColor->setObjectName(QStringLiteral("cbbForeColor"));
    fillColors(cbbForeColor, false);
    g->addWidget(new QLabel(QStringLiteral("台标颜色:"), group), row, 0);
    g->addWidget(cbbForeColor, row++, 1);
    chkBackColor = new QCheckBox(QStringLiteral("使用背景颜色"), group);
    chkBackColor->setObjectName(QStringLiteral("chkBackColor"));
    cbbBackColor = new QComboBox(group);
    cbbBackColor->setObjectName(QStringLiteral("cbbBackColor"));
    // Only the background list offers "None", which carries no colour value.
    fillColors(cbbBackColor, true);
    g->addWidget(chkBackColor, row, 0);
    g->addWidget(cbbBackColor, row++, 1);
    rbText = new QRadioButton(QStringLiteral("文字台标"), group);
    rbText->setObjectName(QStringLiteral("rbText"));
    g->addWidget(rbText, row++, 0, 1, 4);
    cbbFont = new QFontComboBox(group);
    cbbFont->setObjectName(QStringLiteral("cbbFont"));
    seFontSize = spin("seFontSize", 1, 99);
    g->addWidget(new QLabel(QStringLiteral("字体名称:"), group), row, 0);
    g->addWidget(cbbFont, row, 1);
    g->addWidget(new QLabel(QStringLiteral("字体大小:"), group), row, 2);
    g->addWidget(seFontSize, row++, 3);
    edtText = new QLineEdit(group);
    edtText->setObjectName(QStringLiteral("edtText"));
    g->addWidget(new QLabel(QStringLiteral("台标标题:"), group), row, 0);
    g->addWidget(edtText, row++, 1, 1, 3);
    rbGraphic = new QRadioButton(QStringLiteral("自选图片台标(256x32)"), group);
    rbGraphic->setObjectName(QStringLiteral("rbGraphic"));
    g->addWidget(rbGraphic, row++, 0, 1, 4);
    btnOpenPic = new QPushButton(QStringLiteral("选择图片"), group);
    btnOpenPic->setObjectName(QStringLiteral("btnOpenPic"));
    chkAutoSize = new QCheckBox(QStringLiteral("自动缩放"), group);
    chkAutoSize->setObjectName(QStringLiteral("chkAutoSize"));
    g->addWidget(btnOpenPic, row, 0);
    g->addWidget(chkAutoSize, row++, 1);
    imgPreview = new QLabel(group);
    imgPreview->setObjectName(QStringLiteral("imgPreview"));
    // The label has the size of the mask, so each mask pixel is shown as one preview pixel.
    imgPreview->setFixedSize(kLogoMaskWidth, kLogoMaskHeight);
    g->addWidget(imgPreview, row++, 0, 1, 4);
    outer->addWidget(group);
    settingsGroup_ = group;
    lblNothingToRead = form_parts::nothingToReadNote(this);
    outer->addWidget(lblNothingToRead);
    auto* buttons = new QHBoxLayout();
    buttons->addStretch();
    btnOK = new QPushButton(QStringLiteral("确定(&O)"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnCancel = new QPushButton(QStringLiteral("取消(&C)"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    outer->addLayout(buttons);

    // The controls from the item.
    chkVisible->setChecked(shown);
    // All values are set before the signals are connected, so the logo is not rendered again for
    // each one. The spin boxes clamp to their ranges: a stored font size of 0 shows as 1, and
    // edited() then returns 1.
    seX->setValue(item.x);
    seY->setValue(item.y);
    selectColor(cbbForeColor, item.foreColor);
    chkBackColor->setChecked(item.useBackColor);
    selectColor(cbbBackColor, item.backColor);
    rbText->setChecked(item.textMode);
    rbGraphic->setChecked(!item.textMode);
    cbbFont->setCurrentFont(item.logoFont());
    seFontSize->setValue(item.fontSize);
    edtText->setText(item.text);
    chkAutoSize->setChecked(item.autoSize);

    for (QCheckBox* c : {chkBackColor, chkAutoSize})
        connect(c, &QCheckBox::toggled, this, &VXChlFlagForm::updateEnabling);
    // Switching modes toggles both buttons, so the handler runs twice and the second run settles
    // the final state.
    for (QRadioButton* r : {rbText, rbGraphic})
        connect(r, &QRadioButton::toggled, this, &VXChlFlagForm::updateEnabling);
    for (QSpinBox* s : {seX, seY, seFontSize})
        connect(s, &QSpinBox::valueChanged, this, &VXChlFlagForm::updatePreview);
    // The list needs a single pointer type, hence the cast of the font box to its base class.
    for (QComboBox* c : {cbbForeColor, cbbBackColor, static_cast<QComboBox*>(cbbFont)})
        connect(c, &QComboBox::currentIndexChanged, this, &VXChlFlagForm::updatePreview);
    connect(edtText, &QLineEdit::textChanged, this, &VXChlFlagForm::updatePreview);
    connect(btnOpenPic, &QPushButton::clicked, this, &VXChlFlagForm::openPicture);
    // Closing with OK writes nothing itself; the function that opened the dialog fetches the
    // result.
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    formCreated();
    // The first call sets the enabled states and renders the first preview, which also fills
    // mask_.
    updateEnabling();
}

void VXChlFlagForm::showNothingToRead() {
    lblNothingToRead->show();
    chkVisible->setChecked(false);
    // Disabling the group greys everything inside it, whatever updateEnabling() set on the single
    // controls. OK lies outside the group and needs its own call.
    settingsGroup_->setEnabled(false);
    btnOK->setEnabled(false);
}

void VXChlFlagForm::fillColors(QComboBox* box, bool withNone) {
    // The invalid QVariant marks "None", and colorOf() recognises it by that.
    if (withNone)
        box->addItem(QStringLiteral("None"), QVariant());
    for (const NamedColor& c : kColors) {
        QPixmap swatch(12, 12);
        swatch.fill(toQColor(c.color));
        // The colour is stored as item data, which selectColor() searches and colorOf() reads; the
        // name is display only.
        box->addItem(QIcon(swatch), QString::fromLatin1(c.name), c.color);
    }
}

void VXChlFlagForm::selectColor(QComboBox* box, TColor color) {
    int index = box->findData(color);
    if (index < 0) {
        // A colour of the operator's own.
        QPixmap swatch(12, 12);
        swatch.fill(toQColor(color));
        // Added at the end under its hexadecimal value, padded to eight digits: 0x123456 becomes
        // "$00123456".
        box->addItem(QIcon(swatch), QStringLiteral("$%1").arg(quint32(color), 8, 16, QChar(u'0')),
                     color);
        index = box->count() - 1;
    }
    box->setCurrentIndex(index);
}

TColor VXChlFlagForm::colorOf(const QComboBox* box) {
    const QVariant v = box->currentData();
    // "None" yields 0, the same number as Black.
    return v.isValid() ? TColor(v.toInt()) : 0;
}

void VXChlFlagForm::updateEnabling() {
    // Greyed controls keep their values, and edited() reads them too, so switching between text
    // and picture loses neither set.
    cbbBackColor->setEnabled(chkBackColor->isChecked());
    const bool text = rbText->isChecked();
    cbbFont->setEnabled(text);
    seFontSize->setEnabled(text);
    edtText->setEnabled(text);
    btnOpenPic->setEnabled(!text);
    chkAutoSize->setEnabled(!text);
    // The mode and the background switch both change the picture, so each change of state ends in
    // a redraw.
    updatePreview();
}

ChlFlagItem VXChlFlagForm::edited() const {
    // Starting from work_ keeps what has no control here, such as the channel numbers and the
    // chosen picture.
    ChlFlagItem out = work_;
    out.x = seX->value();
    out.y = seY->value();
    out.foreColor = colorOf(cbbForeColor);
    out.useBackColor = chkBackColor->isChecked();
    out.backColor = colorOf(cbbBackColor);
    out.textMode = rbText->isChecked();
    const QFont f = cbbFont->currentFont();
    out.fontName = f.family();
    // The bits match those logoFont() reads: 1 for bold, 2 for italic, so bold italic is 3.
    out.fontStyle = (f.bold() ? 1u : 0u) | (f.italic() ? 2u : 0u);
    out.fontSize = seFontSize->value();
    out.text = edtText->text();
    out.autoSize = chkAutoSize->isChecked();
    // Must come last, since the rendering uses the mode, text, font and scaling set above.
    out.mask = renderLogoMask(out);
    return out;
}

bool VXChlFlagForm::shown() const {
    return chkVisible->isChecked();
}

void VXChlFlagForm::openPicture() {
    const QString file = choosePicture_();
    if (file.isEmpty())
        return;
    // A picture that cannot be read, or past the toolkit's decoding limit, is told; the logo
    // keeps the picture it had.
    QImageReader reader(file);
    // Asked before decoding, so that the dimensions are at hand for the message if read() fails.
    const QSize size = reader.size();
    const QImage loaded = reader.read();
    if (loaded.isNull()) {
        const QString name = QDir::toNativeSeparators(file);
        // The limit is given in megabytes, and shifting by 20 turns it into bytes.
        const qint64 limitBytes = qint64(QImageReader::allocationLimit()) << 20;
        // Estimates four bytes per pixel in 64-bit arithmetic. With a limit of 128, 8000 x 8000
        // pixels need 256000000 bytes against 134217728 and count as too large. A limit of 0 means
        // there is none.
        const bool tooLarge = size.isValid() && QImageReader::allocationLimit() > 0 &&
                              qint64(size.width()) * size.height() * 4 > limitBytes;
        showWarning(tooLarge ? shellText("SLogoPictureTooLarge")
                                   .arg(name)
                                   .arg(size.width())
                                   .arg(size.height())
                             : shellText("SLogoPictureUnreadable").arg(name),
                    this);
        return;
    }
    // Goes into the working copy only, so Cancel drops it. RGB32 has no transparency, which suits
    // the colour comparison in the mask rendering.
    work_.userBmp = loaded.convertToFormat(QImage::Format_RGB32);
    updatePreview();
}

void VXChlFlagForm::updatePreview() {
    const ChlFlagItem now = edited();
    // Kept so that workingMask() returns the very mask the preview shows.
    mask_ = now.mask;
    imgPreview->setPixmap(QPixmap::fromImage(
        renderLogoPreview(mask_, now.foreColor, now.backColor, now.useBackColor)));
}

bool showChlFlagForm(ChlFlagItem& item, bool& shown, QWidget* parent) {
    VXChlFlagForm form(item, shown, parent);
    if (form.exec() != QDialog::Accepted)
        return false;
    // edited() renders the mask afresh from the final controls, so the item's settings and mask
    // agree.
    item = form.edited();
    shown = form.shown();
    return true;
}

void showChlFlagFormNothingRead(const ChlFlagItem& item, QWidget* parent) {
    // The switch is passed as off because it is unknown. Nothing is copied back, so the result of
    // exec() does not matter.
    VXChlFlagForm form(item, false, parent);
    form.showNothingToRead();
    form.exec();
}

}  // namespace vx
