#include "settings/input_adjust_forms.h"

#include "foundation/device/device_magr.h"
#include "foundation/ui/form_translation.h"
#include "foundation/ui/prompt.h"
#include "settings/ctrlset_texts.h"
#include "settings/form_parts.h"
#include "settings/input_adjust.h"
#include "settings/live_adjust.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTabWidget>
#include <QVBoxLayout>

namespace vx {

using namespace input_adjust;

// --- Shared frame ---------------------------------------------------------------------------

AdjustForm::AdjustForm(ControllerChannel& channel, const char* name, const QString& caption,
                       QWidget* parent)
    : CnTranslateForm(parent),
      cmds_(channel),
      jobs_(std::make_unique<DeviceJobs>(channel, dynamic_cast<DeviceMagr*>(&channel))) {
    setObjectName(QString::fromLatin1(name));
    setWindowTitle(caption);  // in the language, with the input's number
    keepOwnTitle(this);
    connect(jobs_.get(), &DeviceJobs::busyChanged, this, &AdjustForm::showBusy);
}

void AdjustForm::showBusy(bool busy) {
    // Cancel stays: it ends the read.
    for (QPushButton* b : {btnOK, btnDefault}) {
        if (b)
            b->setEnabled(!busy && hasValues_);
    }
    if (lblBusy)
        lblBusy->setVisible(busy);
}

void AdjustForm::showValues(bool shown) {
    for (QWidget* w : body_)
        w->setEnabled(shown);
    for (const auto& [slider, text] : valueTexts_) {
        // A handle shows a value as much as a number does: none until one is read.
        slider->setVisible(shown);
        text->setText(shown ? QString::number(slider->value()) : QString());
    }
    valuesShown(shown);
    showBusy(reading());
}

void AdjustForm::awaitValues() {
    hasValues_ = false;
    showValues(false);
}

void AdjustForm::showNothingToRead() {
    awaitValues();
    lblNothingToRead->show();
}

void AdjustForm::takeValues() {
    hasValues_ = true;
    lblNothingToRead->hide();
    showValues(true);
}

QSlider* AdjustForm::addSlider(QGridLayout* grid, int row, const char* caption, const char* name,
                               int min, int max, int value) {
    auto* s = new QSlider(Qt::Horizontal, grid->parentWidget());
    s->setObjectName(QString::fromLatin1(name));
    s->setRange(min, max);
    s->setValue(value);
    QSizePolicy keepRoom = s->sizePolicy();  // hidden while there is no value
    keepRoom.setRetainSizeWhenHidden(true);
    s->setSizePolicy(keepRoom);
    auto* shown = new QLabel(QString::number(value), grid->parentWidget());
    shown->setMinimumWidth(40);
    keepOwnText(shown);
    connect(s, &QSlider::valueChanged, shown, [this, shown](int v) {
        if (hasValues_)
            shown->setText(QString::number(v));
    });
    valueTexts_.append({s, shown});
    grid->addWidget(new QLabel(ctrlset::text(caption), grid->parentWidget()), row, 0);
    grid->addWidget(s, row, 1);
    grid->addWidget(shown, row, 2);
    return s;
}

void AdjustForm::setQuietly(QSlider* slider, int min, int max, int value) {
    const bool was = filling_;
    filling_ = true;
    slider->setRange(min, max);
    slider->setValue(value);
    filling_ = was;
}

void AdjustForm::finishLayout(QVBoxLayout* layout, bool withDefault) {
    for (int i = 0; i < layout->count(); ++i) {
        if (QWidget* w = layout->itemAt(i)->widget())
            body_.append(w);
    }
    lblNothingToRead = form_parts::nothingToReadNote(this);
    layout->addWidget(lblNothingToRead);
    btnOK = new QPushButton(ctrlset::text("SCtrlOK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnCancel = new QPushButton(ctrlset::text("SCtrlCancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    auto* row = new QHBoxLayout;
    if (withDefault) {
        btnDefault = new QPushButton(ctrlset::text("SCtrlDefault"), this);
        btnDefault->setObjectName(QStringLiteral("btnDefault"));
        row->addWidget(btnDefault);
        connect(btnDefault, &QPushButton::clicked, this, [this] { resetDefaults(); });
    }
    lblBusy = form_parts::busyLine(this);
    row->addWidget(lblBusy);
    row->addStretch();
    row->addWidget(btnOK);
    row->addWidget(btnCancel);
    layout->addLayout(row);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    formCreated();
}

void AdjustForm::done(int result) {
    if (!closing_) {
        closing_ = true;
        // A read still running stops; its completion never runs.
        jobs_->cancel();
        // OK keeps (and sends) the result; anything else puts the opening values back. Values
        // never read are neither kept nor put back.
        if (hasValues_ && result == QDialog::Accepted)
            confirm();
        else if (hasValues_)
            restore();
    }
    CnTranslateForm::done(result);
}

namespace {

// Connects a slider to a live adjustment unless the form is filling its controls.
void watchSlider(QSlider* s, LiveAdjust* adjust, const bool& filling) {
    QObject::connect(s, &QSlider::valueChanged, adjust, [adjust, &filling] {
        if (!filling)
            adjust->changed();
    });
    QObject::connect(s, &QSlider::sliderReleased, adjust, [adjust, &filling] {
        if (!filling)
            adjust->released();
    });
}

void watchCheck(QCheckBox* c, LiveAdjust* adjust, const bool& filling) {
    QObject::connect(c, &QCheckBox::clicked, adjust, [adjust, &filling] {
        if (!filling)
            adjust->released();
    });
}

QGroupBox* groupWithGrid(const char* caption, QWidget* parent, QGridLayout*& grid) {
    auto* g = new QGroupBox(ctrlset::text(caption), parent);
    grid = new QGridLayout(g);
    return g;
}

}  // namespace

// --- Video input -----------------------------------------------------------------------------

FrmVideoP::FrmVideoP(ControllerChannel& channel, int input, const VideoParams& params,
                     QWidget* parent)
    : AdjustForm(channel, "FrmVideo_P", ctrlset::text("SVidCaption"), parent), input_(input),
      original_(params), lastHeight_(params.crop.values[3]) {
    auto* layout = new QVBoxLayout(this);
    QGridLayout* g = nullptr;
    layout->addWidget(groupWithGrid("SVidCaption", this, g));
    tbBrightness = addSlider(g, 0, "SVidBrightness", "tbBrightness", 0, 100, params.brightness);
    tbContrast = addSlider(g, 1, "SVidContrast", "tbContrast", 0, 100, params.contrast);
    picture_ = new LiveAdjust(
        [this] { cmds_.writeVideoParams(input_, tbBrightness->value(), tbContrast->value()); },
        this);
    watchSlider(tbBrightness, picture_, filling_);
    watchSlider(tbContrast, picture_, filling_);
    QGridLayout* cg = nullptr;
    QGroupBox* crop = groupWithGrid("SVidCrop", this, cg);
    const char* captions[] = {"SVidHStart", "SVidHWidth", "SVidVStart", "SVidVHeight"};
    const char* names[] = {"tbHStart", "tbHWidth", "tbVStart", "tbVHeight"};
    for (int i = 0; i < 4; ++i) {
        const auto& lim = params.crop.limits[size_t(i)];
        tbCrop[size_t(i)] = addSlider(cg, i, captions[i], names[i], lim[0],
                                      std::max(lim[0], lim[1] - 1), params.crop.values[size_t(i)]);
        auto* adjust = new LiveAdjust([this, i] { sendCrop(i); }, this);
        watchSlider(tbCrop[size_t(i)], adjust, filling_);
    }
    cropBox_ = crop;
    crop->setVisible(params.crop.present);
    layout->addWidget(crop);
    finishLayout(layout, true);
    btnDefault->setVisible(params.crop.present);  // Default resets the crop
}

void FrmVideoP::takeOpening(const VideoParams& p) {
    original_ = p;
    fill(p);
    cropBox_->setVisible(p.crop.present);
    btnDefault->setVisible(p.crop.present);
    takeValues();
}

VideoParams FrmVideoP::params() const {
    VideoParams p = original_;
    p.brightness = tbBrightness->value();
    p.contrast = tbContrast->value();
    for (int i = 0; i < 4; ++i)
        p.crop.values[size_t(i)] = tbCrop[size_t(i)]->value();
    return p;
}

void FrmVideoP::fill(const VideoParams& p) {
    filling_ = true;
    tbBrightness->setValue(p.brightness);
    tbContrast->setValue(p.contrast);
    for (int i = 0; i < 4; ++i) {
        const auto& lim = p.crop.limits[size_t(i)];
        tbCrop[size_t(i)]->setRange(lim[0], std::max(lim[0], lim[1] - 1));
        tbCrop[size_t(i)]->setValue(p.crop.values[size_t(i)]);
    }
    lastHeight_ = p.crop.values[3];
    filling_ = false;
}

void FrmVideoP::sendCrop(int item) {
    if (item == 3) {
        sendHeight(tbCrop[3]->value());
        return;
    }
    cmds_.writeVideoParams4(input_, 6 + 2 * item, tbCrop[size_t(item)]->value());
}

void FrmVideoP::sendHeight(int to) {
    // The card takes its vertical height in small steps only.
    for (int v : heightSteps(lastHeight_, to))
        cmds_.writeVideoParams4(input_, 12, v);
    lastHeight_ = to;
}

void FrmVideoP::confirm() {
    picture_->cancel();
    cmds_.writeVideoParams(input_, tbBrightness->value(), tbContrast->value());
    if (original_.crop.present && tbCrop[3]->value() != lastHeight_)
        sendHeight(tbCrop[3]->value());
}

void FrmVideoP::restore() {
    picture_->cancel();
    cmds_.writeVideoParams(input_, original_.brightness, original_.contrast);
    if (!original_.crop.present)
        return;
    for (int i = 0; i < 3; ++i)
        cmds_.writeVideoParams4(input_, 6 + 2 * i, original_.crop.values[size_t(i)]);
    sendHeight(original_.crop.values[3]);
}

void FrmVideoP::resetDefaults() {
    readOnWorker(
        [input = input_, p = original_](ControllerChannel& ch) mutable {
            const int result = InputParamCommands(ch).resetVideoParams(input, p);
            return std::make_pair(result, p);
        },
        [this](std::pair<int, VideoParams> read) {
            if (read.first < 0) {
                showError(ctrlset::text("SCtrlReadFailed"), this);
                return;
            }
            fill(read.second);
        });
}

// --- Monitor video (four-input card) -------------------------------------------------------

namespace {

const char* const kEdgeCaptions[] = {"SVidLeft", "SVidRight", "SVidTop", "SVidBottom"};
const char* const kEdgeNames[] = {"tbLeft", "tbRight", "tbTop", "tbBottom"};

ParamValues padded(ParamValues v, int size) {
    while (v.size() < size)
        v.append(0);
    return v;
}

}  // namespace

FrmMonitorV::FrmMonitorV(ControllerChannel& channel, int input, int sub, const ParamValues& values,
                         QWidget* parent)
    : AdjustForm(channel, "FrmMonitorV", ctrlset::text("SVidCaption"), parent), input_(input),
      sub_(sub), original_(padded(values, 8)) {
    auto* layout = new QVBoxLayout(this);
    QGridLayout* g = nullptr;
    layout->addWidget(groupWithGrid("SVidCaption", this, g));
    adjust_ = new LiveAdjust([this] { send(); }, this);
    tbBrightness = addSlider(g, 0, "SVidBrightness", "tbBrightness", 0, 255,
                             inverted(original_[1]));
    tbContrast = addSlider(g, 1, "SVidContrast", "tbContrast", 0, 255, inverted(original_[0]));
    for (int i = 0; i < 4; ++i)
        tbEdges[size_t(i)] =
            addSlider(g, 2 + i, kEdgeCaptions[i], kEdgeNames[i], 0, 64, original_[2 + i]);
    chkQuad = new QCheckBox(ctrlset::text("SVidQuad"), this);
    chkQuad->setObjectName(QStringLiteral("chkQuad"));
    chkQuad->setChecked(original_[6] == 1);
    chkMotion = new QCheckBox(ctrlset::text("SVidMotion"), this);
    chkMotion->setObjectName(QStringLiteral("chkMotion"));
    chkMotion->setChecked(original_[7] == 1);
    layout->addWidget(chkQuad);
    layout->addWidget(chkMotion);
    for (QSlider* s : {tbBrightness, tbContrast, tbEdges[0], tbEdges[1], tbEdges[2], tbEdges[3]})
        watchSlider(s, adjust_, filling_);
    watchCheck(chkQuad, adjust_, filling_);
    watchCheck(chkMotion, adjust_, filling_);
    finishLayout(layout, false);
}

void FrmMonitorV::takeOpening(const ParamValues& values) {
    original_ = padded(values, 8);
    filling_ = true;
    tbBrightness->setValue(inverted(original_[1]));
    tbContrast->setValue(inverted(original_[0]));
    for (int i = 0; i < 4; ++i)
        tbEdges[size_t(i)]->setValue(original_[2 + i]);
    chkQuad->setChecked(original_[6] == 1);
    chkMotion->setChecked(original_[7] == 1);
    filling_ = false;
    takeValues();
}

ParamValues FrmMonitorV::values() const {
    ParamValues v = original_;
    v[0] = inverted(tbContrast->value());
    v[1] = inverted(tbBrightness->value());
    for (int i = 0; i < 4; ++i)
        v[2 + i] = tbEdges[size_t(i)]->value();
    v[6] = chkQuad->isChecked() ? 1 : 0;
    v[7] = chkMotion->isChecked() ? 1 : 0;
    return v;
}

void FrmMonitorV::send() {
    cmds_.writeMonitorVideoParams(input_, sub_, values());
}

void FrmMonitorV::confirm() {
    adjust_->cancel();
    send();
}

void FrmMonitorV::restore() {
    adjust_->cancel();
    cmds_.writeMonitorVideoParams(input_, sub_, original_);
}

// --- Split video card (single channel and quad split) --------------------------------------

FrmMVideoQuad::FrmMVideoQuad(ControllerChannel& channel, int input, int sub,
                             const ParamValues& single, const ParamValues& quad, QWidget* parent)
    : AdjustForm(channel, "VXmVideoPropForm", ctrlset::text("SVidCaption"), parent),
      input_(input), sub_(sub), single_(padded(single, 7)), quad_(padded(quad, 6)) {
    auto* layout = new QVBoxLayout(this);
    auto* tabs = new QTabWidget(this);
    auto* page1 = new QWidget(tabs);
    auto* g1 = new QGridLayout(page1);
    tbBrightness = addSlider(g1, 0, "SVidBrightness", "tbBrightness", 0, 255, single_[1]);
    tbContrast = addSlider(g1, 1, "SVidContrast", "tbContrast", 0, 255, single_[0]);
    for (int i = 0; i < 4; ++i)
        tbEdges[size_t(i)] =
            addSlider(g1, 2 + i, kEdgeCaptions[i], kEdgeNames[i], 0, 64, single_[2 + i]);
    chkMotion = new QCheckBox(ctrlset::text("SVidMotion"), page1);
    chkMotion->setObjectName(QStringLiteral("chkMotion"));
    chkMotion->setChecked(single_[6] == 1);
    g1->addWidget(chkMotion, 6, 0, 1, 3);
    tabs->addTab(page1, ctrlset::text("SVidCaption"));
    auto* page2 = new QWidget(tabs);
    auto* g2 = new QGridLayout(page2);
    const char* quadNames[] = {"tbQuadLeft", "tbQuadRight", "tbQuadTop", "tbQuadBottom"};
    for (int i = 0; i < 4; ++i)
        tbQuadEdges[size_t(i)] =
            addSlider(g2, i, kEdgeCaptions[i], quadNames[i], 0, 64, quad_[i]);
    chkQuadMotion = new QCheckBox(ctrlset::text("SVidMotion"), page2);
    chkQuadMotion->setObjectName(QStringLiteral("chkQuadMotion"));
    chkQuadMotion->setChecked(quad_[4] == 1);
    chkQuadOn = new QCheckBox(ctrlset::text("SVidQuadOn"), page2);
    chkQuadOn->setObjectName(QStringLiteral("chkQuadOn"));
    chkQuadOn->setChecked(quad_[5] == 1);
    g2->addWidget(chkQuadMotion, 4, 0, 1, 3);
    g2->addWidget(chkQuadOn, 5, 0, 1, 3);
    tabs->addTab(page2, ctrlset::text("SVidQuadPage"));
    layout->addWidget(tabs);

    singleAdjust_ = new LiveAdjust([this] { cmds_.writeMVideoParams(input_, sub_, this->single()); },
                                   this);
    quadAdjust_ = new LiveAdjust([this] { cmds_.writeMVideoParams6(input_, this->quad()); }, this);
    auto changed = [this](LiveAdjust* adjust) {
        return [this, adjust] {
            if (!filling_)
                adjust->changed();
        };
    };
    for (QSlider* s : {tbBrightness, tbContrast, tbEdges[0], tbEdges[1], tbEdges[2], tbEdges[3]})
        connect(s, &QSlider::valueChanged, singleAdjust_, changed(singleAdjust_));
    connect(chkMotion, &QCheckBox::clicked, singleAdjust_, changed(singleAdjust_));
    for (QSlider* s : tbQuadEdges)
        connect(s, &QSlider::valueChanged, quadAdjust_, changed(quadAdjust_));
    connect(chkQuadMotion, &QCheckBox::clicked, quadAdjust_, changed(quadAdjust_));
    connect(chkQuadOn, &QCheckBox::clicked, quadAdjust_, changed(quadAdjust_));
    finishLayout(layout, false);
}

void FrmMVideoQuad::takeOpening(const ParamValues& single, const ParamValues& quad) {
    single_ = padded(single, 7);
    quad_ = padded(quad, 6);
    filling_ = true;
    tbBrightness->setValue(single_[1]);
    tbContrast->setValue(single_[0]);
    for (int i = 0; i < 4; ++i) {
        tbEdges[size_t(i)]->setValue(single_[2 + i]);
        tbQuadEdges[size_t(i)]->setValue(quad_[i]);
    }
    chkMotion->setChecked(single_[6] == 1);
    chkQuadMotion->setChecked(quad_[4] == 1);
    chkQuadOn->setChecked(quad_[5] == 1);
    filling_ = false;
    takeValues();
}

ParamValues FrmMVideoQuad::single() const {
    ParamValues v = single_;
    v[0] = tbContrast->value();
    v[1] = tbBrightness->value();
    for (int i = 0; i < 4; ++i)
        v[2 + i] = tbEdges[size_t(i)]->value();
    v[6] = chkMotion->isChecked() ? 1 : 0;
    return v;
}

ParamValues FrmMVideoQuad::quad() const {
    ParamValues v = quad_;
    for (int i = 0; i < 4; ++i)
        v[i] = tbQuadEdges[size_t(i)]->value();
    v[4] = chkQuadMotion->isChecked() ? 1 : 0;
    v[5] = chkQuadOn->isChecked() ? 1 : 0;
    return v;
}

void FrmMVideoQuad::confirm() {
    singleAdjust_->cancel();
    quadAdjust_->cancel();
    cmds_.writeMVideoParams(input_, sub_, single());
    cmds_.writeMVideoParams6(input_, quad());
}

void FrmMVideoQuad::restore() {
    singleAdjust_->cancel();
    quadAdjust_->cancel();
    cmds_.writeMVideoParams(input_, sub_, single_);
    cmds_.writeMVideoParams6(input_, quad_);
}

// --- Monitor video, third card generation ---------------------------------------------------

FrmMonitorV3::FrmMonitorV3(ControllerChannel& channel, int input, int sub,
                           const MonitorVideo3Params& p, QWidget* parent)
    : AdjustForm(channel, "MonitorVideoPro3Form", ctrlset::text("SVidCaption"), parent),
      input_(input), sub_(sub), original_(p), current_(p) {
    auto* layout = new QVBoxLayout(this);
    QGridLayout* g = nullptr;
    layout->addWidget(groupWithGrid("SVidCaption", this, g));
    tbBrightness = addSlider(g, 0, "SVidBrightness", "tbBrightness", 0, 255, p.values[0]);
    tbContrast = addSlider(g, 1, "SVidContrast", "tbContrast", 0, 255, p.values[1]);
    const char* captions[] = {"SVidLeft", "SVidHWidth3", "SVidTop", "SVidVWidth3"};
    const char* names[] = {"tbLeft", "tbHWidth", "tbTop", "tbVWidth"};
    for (int i = 0; i < 4; ++i)
        tbWindow[size_t(i)] = addSlider(g, 2 + i, captions[i], names[i], 0, 0, 0);
    lblStandard = new QLabel(this);
    lblStandard->setObjectName(QStringLiteral("lblStandard"));
    keepOwnText(lblStandard);
    layout->addWidget(lblStandard);
    adjust_ = new LiveAdjust([this] { send(); }, this);
    for (QSlider* s : {tbBrightness, tbContrast, tbWindow[0], tbWindow[1], tbWindow[2],
                       tbWindow[3]})
        watchSlider(s, adjust_, filling_);
    fill(p);
    finishLayout(layout, true);
}

void FrmMonitorV3::takeOpening(const MonitorVideo3Params& p) {
    original_ = p;
    fill(p);
    takeValues();
}

void FrmMonitorV3::valuesShown(bool shown) {
    if (!shown)
        lblStandard->clear();  // fill() shows the standard read
}

void FrmMonitorV3::fill(const MonitorVideo3Params& p) {
    filling_ = true;
    current_ = p;
    tbBrightness->setValue(p.values[0]);
    tbContrast->setValue(p.values[1]);
    for (int i = 0; i < 4; ++i) {
        const SliderRange r = monitor3Range(p.values[size_t(2 + i)], p.limits[size_t(2 * i)],
                                            p.limits[size_t(2 * i + 1)]);
        tbWindow[size_t(i)]->setRange(r.min, r.max);
        tbWindow[size_t(i)]->setTickInterval(r.tick);
        tbWindow[size_t(i)]->setTickPosition(QSlider::TicksBelow);
        tbWindow[size_t(i)]->setValue(p.values[size_t(2 + i)]);
    }
    const QString standard = p.standard == 0   ? QStringLiteral(" NTSC")
                             : p.standard == 1 ? QStringLiteral(" PAL")
                                               : QLatin1Char(' ') + ctrlset::text("SVidNone");
    lblStandard->setText(ctrlset::text("SVidStandardFmt").replace(QStringLiteral("%s"), standard));
    filling_ = false;
}

MonitorVideo3Params FrmMonitorV3::params() const {
    MonitorVideo3Params p = current_;
    p.values[0] = tbBrightness->value();
    p.values[1] = tbContrast->value();
    for (int i = 0; i < 4; ++i)
        p.values[size_t(2 + i)] = tbWindow[size_t(i)]->value();
    return p;
}

void FrmMonitorV3::send() {
    cmds_.writeMonitorVideo3Params(input_, sub_, params());
}

void FrmMonitorV3::confirm() {
    adjust_->cancel();
    send();
}

void FrmMonitorV3::restore() {
    adjust_->cancel();
    cmds_.writeMonitorVideo3Params(input_, sub_, original_);
}

void FrmMonitorV3::resetDefaults() {
    readOnWorker(
        [input = input_, sub = sub_, p = current_](ControllerChannel& ch) mutable {
            const int result = InputParamCommands(ch).resetMonitorVideo3Params(input, sub, p);
            return std::make_pair(result, p);
        },
        [this](std::pair<int, MonitorVideo3Params> read) {
            if (read.first < 0) {
                showError(ctrlset::text("SCtrlReadFailed"), this);
                return;
            }
            fill(read.second);
        });
}

// --- VGA, first board generation -------------------------------------------------------------

namespace {

std::array<QSlider*, 3> colourSliders(AdjustForm* form, QGridLayout* g, int max, quint32 value,
                                      const std::function<QSlider*(QGridLayout*, int, const char*,
                                                                   const char*, int, int, int)>&
                                          add) {
    (void)form;
    return {add(g, 0, "SVgaRed", "tbRed", 0, max, std::min(max, colorPart(value, 1))),
            add(g, 1, "SVgaGreen", "tbGreen", 0, max, std::min(max, colorPart(value, 2))),
            add(g, 2, "SVgaBlue", "tbBlue", 0, max, std::min(max, colorPart(value, 3)))};
}

}  // namespace

FrmVgaP::FrmVgaP(ControllerChannel& channel, int input, const ParamValues& values,
                 VgaColour colour, std::optional<bool> autoAdjust, QWidget* parent)
    : AdjustForm(channel, "FrmVGA_P",
                 ctrlset::text("SVgaCaptionFmt").replace(QStringLiteral("%d"), QString::number(input)),
                 parent),
      input_(input), original_(padded(values, 8)), colour_(colour), auto_(autoAdjust) {
    auto* layout = new QVBoxLayout(this);
    QGridLayout* g = nullptr;
    layout->addWidget(groupWithGrid("SVgaCaptionFmt", this, g));
    static_cast<QGroupBox*>(g->parentWidget())->setTitle(QString());
    auto add = [this](QGridLayout* grid, int row, const char* caption, const char* name, int min,
                      int max, int value) {
        return addSlider(grid, row, caption, name, min, max, value);
    };
    tbLeft = add(g, 0, "SVidLeft", "tbLeft", 0, 0, 0);
    tbTop = add(g, 1, "SVidTop", "tbTop", 0, 0, 0);
    tbFrequency = add(g, 2, "SVgaFrequency", "tbFrequency", 0, 0, 0);
    tbWidth = add(g, 3, "SVgaWidth", "tbWidth", 0, 0, 0);
    tbHeight = add(g, 4, "SVgaHeight", "tbHeight", 0, 0, 0);
    tbBrightness = add(g, 5, "SVidBrightness", "tbBrightness", 0, 255, 0);
    tbContrast = add(g, 6, "SVidContrast", "tbContrast", 0, 255, 0);
    tbPhase = add(g, 7, "SVgaPhase", "tbPhase", 0, 32, 0);
    const std::pair<QSlider*, int> typed[] = {{tbFrequency, 20}, {tbWidth, 10}, {tbHeight, 5}};
    for (const auto& [slider, spread] : typed) {
        auto* more = new QPushButton(QStringLiteral("..."), this);
        more->setObjectName(QStringLiteral("btnType") + slider->objectName());
        more->setMaximumWidth(32);
        const int row = slider == tbFrequency ? 2 : slider == tbWidth ? 3 : 4;
        g->addWidget(more, row, 3);
        connect(more, &QPushButton::clicked, this,
                [this, s = slider, sp = spread] { typeValue(s, sp); });
    }
    QGridLayout* cg = nullptr;
    QGroupBox* colourBox = groupWithGrid("SVgaColor", this, cg);
    tbColour = colourSliders(this, cg, 255, colour.value, add);
    colourBox->setEnabled(colour.present);
    layout->addWidget(colourBox);
    colourBox_ = colourBox;
    chkAuto = new QCheckBox(ctrlset::text("SVgaAuto"), this);
    chkAuto->setObjectName(QStringLiteral("chkAuto"));
    chkAuto->setVisible(autoAdjust.has_value());
    chkAuto->setChecked(autoAdjust.value_or(false));
    layout->addWidget(chkAuto);
    params_ = new LiveAdjust([this] { cmds_.writeVGAParams(input_, this->values()); }, this);
    colourAdjust_ = new LiveAdjust([this] { cmds_.writeVGAColor(this->colour()); }, this);
    for (QSlider* s : {tbLeft, tbTop, tbFrequency, tbWidth, tbHeight, tbBrightness, tbContrast,
                       tbPhase})
        connect(s, &QSlider::valueChanged, params_, [this] {
            if (!filling_)
                params_->changed();
        });
    for (QSlider* s : tbColour)
        connect(s, &QSlider::valueChanged, colourAdjust_, [this] {
            if (!filling_)
                colourAdjust_->changed();
        });
    fill(original_);
    finishLayout(layout, true);
}

void FrmVgaP::takeOpening(const ParamValues& values, VgaColour colour,
                          std::optional<bool> autoAdjust) {
    original_ = padded(values, 8);
    colour_ = colour;
    auto_ = autoAdjust;
    fill(original_);
    for (int i = 0; i < 3; ++i)
        setQuietly(tbColour[size_t(i)], 0, 255, std::min(255, colorPart(colour.value, i + 1)));
    chkAuto->setVisible(autoAdjust.has_value());
    chkAuto->setChecked(autoAdjust.value_or(false));
    takeValues();
}

void FrmVgaP::valuesShown(bool shown) {
    colourBox_->setEnabled(shown && colour_.present);
}

void FrmVgaP::fill(const ParamValues& v) {
    const int left = v[4];
    const int top = v[6];
    const auto [l0, l1] = rangeAround(left, 100, true);
    setQuietly(tbLeft, l0, l1, left);
    const auto [t0, t1] = rangeAround(top, 50, true);
    setQuietly(tbTop, t0, t1, top);
    const auto [f0, f1] = rangeAround(v[2], 20, false);
    setQuietly(tbFrequency, f0, f1, v[2]);
    const int width = v[5] - left;
    const auto [w0, w1] = rangeAround(width, 10, false);
    setQuietly(tbWidth, w0, w1, width);
    const int height = v[7] - top;
    const auto [h0, h1] = rangeAround(height, 5, false);
    setQuietly(tbHeight, h0, h1, height);
    setQuietly(tbBrightness, 0, 255, inverted(v[1]));
    setQuietly(tbContrast, 0, 255, inverted(v[0]));
    setQuietly(tbPhase, 0, 32, v[3]);
}

ParamValues FrmVgaP::values() const {
    ParamValues v = original_;
    v[0] = inverted(tbContrast->value());
    v[1] = inverted(tbBrightness->value());
    v[2] = tbFrequency->value();
    v[3] = tbPhase->value();
    v[4] = tbLeft->value();
    v[5] = tbLeft->value() + tbWidth->value();
    v[6] = tbTop->value();
    v[7] = tbTop->value() + tbHeight->value();
    return v;
}

quint32 FrmVgaP::colour() const {
    return packColor(input_, tbColour[0]->value(), tbColour[1]->value(), tbColour[2]->value());
}

void FrmVgaP::typeValue(QSlider* slider, int spread) {
    TextPromptRequest r;
    r.caption = ctrlset::text("SVgaPrompt");
    r.label = ctrlset::text("SVgaNewValue");
    r.text = QString::number(slider->value());
    r.parent = this;
    const std::optional<QString> typed = askText(r);
    if (!typed)
        return;
    bool ok = false;
    const int value = typed->trimmed().toInt(&ok);
    if (!ok || value == slider->value())
        return;
    const auto [low, high] = rangeAround(value, spread, false);
    slider->setRange(low, high);
    slider->setValue(value);  // the timed send follows
}

void FrmVgaP::confirm() {
    params_->cancel();
    colourAdjust_->cancel();
    cmds_.writeVGAParams(input_, values());
    if (colour_.present)
        cmds_.writeVGAColor(colour());
    if (auto_)
        cmds_.writeVGAAuto(input_, chkAuto->isChecked(), false);
}

void FrmVgaP::restore() {
    params_->cancel();
    colourAdjust_->cancel();
    cmds_.writeVGAParams(input_, original_);
    if (colour_.present)
        cmds_.writeVGAColor(colour_.value);
}

namespace {

// What Default of the first VGA board read: the values, then the colour when the card has one.
struct VgaDefaultsRead {
    bool valuesRead = false;
    ParamValues values;
    std::optional<quint32> colour;
};

}  // namespace

void FrmVgaP::resetDefaults() {
    readOnWorker(
        [input = input_, v = original_, colour = colour_](ControllerChannel& ch) mutable {
            InputParamCommands cmds(ch);
            VgaDefaultsRead r;
            if (cmds.resetVGAParams(input, v) < 0 || cmds.readVGAParams(input, v) < 0)
                return r;
            r.valuesRead = true;
            r.values = v;
            quint32 c = colour.value;
            if (colour.present && cmds.readVGAColor(input, c) >= 0)
                r.colour = c;
            return r;
        },
        [this](const VgaDefaultsRead& read) {
            if (!read.valuesRead) {
                showError(ctrlset::text("SCtrlReadFailed"), this);
                return;
            }
            fill(padded(read.values, 8));
            if (read.colour) {
                for (int i = 0; i < 3; ++i)
                    setQuietly(tbColour[size_t(i)], 0, 255, colorPart(*read.colour, i + 1));
            }
        });
}

// --- VGA, second board generation ------------------------------------------------------------

FrmVga2P::FrmVga2P(ControllerChannel& channel, int input, const ParamValues& values,
                   VgaColour colour, std::optional<ParamValues> window, QWidget* parent)
    : AdjustForm(channel, "FrmVGA2_P",
                 ctrlset::text("SVgaCaptionFmt").replace(QStringLiteral("%d"), QString::number(input)),
                 parent),
      input_(input), original_(padded(values, 3)), colour_(colour) {
    windowRead_ = window && window->size() >= 10 && windowRecordRead(*window);
    window_ = padded(window.value_or(ParamValues{}), 10);
    windowOriginal_ = window_;
    auto* layout = new QVBoxLayout(this);
    QGridLayout* g = nullptr;
    layout->addWidget(groupWithGrid("SVidCaption", this, g));
    static_cast<QGroupBox*>(g->parentWidget())->setTitle(QString());
    auto add = [this](QGridLayout* grid, int row, const char* caption, const char* name, int min,
                      int max, int value) {
        return addSlider(grid, row, caption, name, min, max, value);
    };
    tbBrightness = add(g, 0, "SVidBrightness", "tbBrightness", 0, 100, original_[0]);
    tbContrast = add(g, 1, "SVidContrast", "tbContrast", 0, 100, original_[1]);
    tbPhase = add(g, 2, "SVgaPhase", "tbPhase", 0, 100, original_[2]);
    QGridLayout* cg = nullptr;
    QGroupBox* colourBox = groupWithGrid("SVgaColor", this, cg);
    tbColour = colourSliders(this, cg, 100, colour.value, add);
    colourBox->setEnabled(colour.present);
    layout->addWidget(colourBox);
    colourBox_ = colourBox;
    QGridLayout* wg = nullptr;
    QGroupBox* windowBox = groupWithGrid("SVgaMode", this, wg);
    rbAuto = new QRadioButton(ctrlset::text("SVgaModeAuto"), windowBox);
    rbAuto->setObjectName(QStringLiteral("rbAuto"));
    rbManual = new QRadioButton(ctrlset::text("SVgaModeManual"), windowBox);
    rbManual->setObjectName(QStringLiteral("rbManual"));
    wg->addWidget(rbAuto, 0, 0);
    wg->addWidget(rbManual, 0, 1);
    const char* captions[] = {"SVidLeft", "SVidTop", "SVgaWidth"};
    const char* names[] = {"tbWinLeft", "tbWinTop", "tbWinWidth"};
    for (int i = 0; i < 3; ++i) {
        const int min = window_[4 + 2 * i];
        const int max = std::max(min, window_[5 + 2 * i]);
        tbWindow[size_t(i)] = add(wg, 1 + i, captions[i], names[i], min, max, window_[1 + i]);
    }
    layout->addWidget(windowBox);
    noWindow_ = new QLabel(ctrlset::text("SVgaNoWindow"), this);
    noWindow_->setObjectName(QStringLiteral("lblNoWindow"));
    noWindow_->setWordWrap(true);
    noWindow_->setVisible(!windowRead_);
    layout->addWidget(noWindow_);
    rbAuto->setChecked(!windowRead_ || window_[0] == 0);
    rbManual->setChecked(windowRead_ && window_[0] != 0);
    for (QSlider* s : tbWindow)
        s->setEnabled(rbManual->isChecked());

    params_ = new LiveAdjust([this] { cmds_.writeVGA2Params(input_, this->values()); }, this);
    colourAdjust_ = new LiveAdjust([this] { cmds_.writeVGA2Color(this->colour()); }, this);
    windowAdjust_ = new LiveAdjust([this] { sendWindow(); }, this);
    for (QSlider* s : {tbBrightness, tbContrast, tbPhase})
        watchSlider(s, params_, filling_);
    for (QSlider* s : tbColour)
        watchSlider(s, colourAdjust_, filling_);
    for (QSlider* s : tbWindow)
        watchSlider(s, windowAdjust_, filling_);
    connect(rbManual, &QRadioButton::toggled, this, [this](bool manual) { setMode(manual); });
    finishLayout(layout, false);
}

void FrmVga2P::takeOpening(const ParamValues& values, VgaColour colour,
                           std::optional<ParamValues> window) {
    original_ = padded(values, 3);
    colour_ = colour;
    windowRead_ = window && window->size() >= 10 && windowRecordRead(*window);
    window_ = padded(window.value_or(ParamValues{}), 10);
    windowOriginal_ = window_;
    filling_ = true;
    setQuietly(tbBrightness, 0, 100, original_[0]);
    setQuietly(tbContrast, 0, 100, original_[1]);
    setQuietly(tbPhase, 0, 100, original_[2]);
    for (int i = 0; i < 3; ++i) {
        setQuietly(tbColour[size_t(i)], 0, 100, std::min(100, colorPart(colour.value, i + 1)));
        const int min = window_[4 + 2 * i];
        setQuietly(tbWindow[size_t(i)], min, std::max(min, window_[5 + 2 * i]), window_[1 + i]);
    }
    // The mode shown is the card's: nothing is sent for it.
    const bool manual = windowRead_ && window_[0] != 0;
    rbManual->blockSignals(true);
    rbAuto->setChecked(!manual);
    rbManual->setChecked(manual);
    rbManual->blockSignals(false);
    for (QSlider* s : tbWindow)
        s->setEnabled(manual);
    filling_ = false;
    takeValues();
}

void FrmVga2P::valuesShown(bool shown) {
    colourBox_->setEnabled(shown && colour_.present);
    noWindow_->setVisible(shown && !windowRead_);
}

void FrmVga2P::setMode(bool manual) {
    if (!windowRead_) {
        // Never read: the card's window is unknown, so the mode stays automatic.
        rbManual->blockSignals(true);
        rbAuto->setChecked(true);
        rbManual->blockSignals(false);
        return;
    }
    window_[0] = manual ? 1 : 0;
    for (QSlider* s : tbWindow)
        s->setEnabled(manual);
    if (!manual)
        windowAdjust_->changed();
}

void FrmVga2P::sendWindow() {
    if (!windowRead_)
        return;
    for (int i = 0; i < 3; ++i)
        window_[1 + i] = tbWindow[size_t(i)]->value();
    cmds_.writeWrv4(input_, window_);
}

ParamValues FrmVga2P::values() const {
    ParamValues v = original_;
    v[0] = tbBrightness->value();
    v[1] = tbContrast->value();
    v[2] = tbPhase->value();
    return v;
}

quint32 FrmVga2P::colour() const {
    return packColor(input_, tbColour[0]->value(), tbColour[1]->value(), tbColour[2]->value());
}

void FrmVga2P::confirm() {
    for (LiveAdjust* a : {params_, colourAdjust_, windowAdjust_})
        a->cancel();
    cmds_.writeVGA2Params(input_, values());
    if (colour_.present)
        cmds_.writeVGA2Color(colour());
    sendWindow();
}

void FrmVga2P::restore() {
    for (LiveAdjust* a : {params_, colourAdjust_, windowAdjust_})
        a->cancel();
    cmds_.writeVGA2Params(input_, original_);
    if (windowRead_)
        cmds_.writeWrv4(input_, windowOriginal_);
    if (colour_.present)
        cmds_.writeVGA2Color(colour_.value);
}

// --- Opening ---------------------------------------------------------------------------------

bool hasInputAdjust(int signalType, int sub) {
    return signalType == 1 || signalType == 3 || signalType == 7 || signalType == 8 ||
           (signalType == 13 && sub > 0);
}

namespace {

// What the opening reads of an adjustment dialog brought, in the shape its dialog takes.
struct InputAdjustRead {
    bool failed = false;  // the input's values could not be read
    ParamValues values;
    ParamValues quad;
    VgaColour colour;
    std::optional<ParamValues> window;
    std::optional<bool> autoAdjust;
    VideoParams video;
    MonitorVideo3Params monitor3;
};

// The records of a dialog as its reads start them: zero-filled, nothing optional present.
InputAdjustRead startRecords(int signalType, int vgaCardKind) {
    InputAdjustRead r;
    if (signalType == 1 && vgaCardKind == 1) {
        r.values = ParamValues(3, 0);
    } else if (signalType == 1 || signalType == 7) {
        r.values = ParamValues(8, 0);
    } else if (signalType == 8) {
        r.values = ParamValues(7, 0);
        r.quad = ParamValues(6, 0);
    }
    return r;
}

// The opening reads of each dialog, in their order; after a failed values read nothing more
// is read unless the dialog opens anyway.
InputAdjustRead readInputAdjust(ControllerChannel& channel, int signalType, int input, int sub,
                                int vgaCardKind, bool openOnFailedRead) {
    InputParamCommands cmds(channel);
    InputAdjustRead r = startRecords(signalType, vgaCardKind);
    auto failed = [&](bool readFailed) {
        r.failed = readFailed;
        return readFailed && !openOnFailedRead;
    };
    if (signalType == 1 && vgaCardKind == 1) {
        if (failed(cmds.readRev1(input, r.values) < 0))
            return r;
        quint32 colourValue = packColor(input, 0, 0, 0);
        r.colour.present = cmds.readRev2(input, colourValue) >= 0;
        r.colour.value = colourValue;
        ParamValues window;
        if (cmds.readRev4(input, window) >= 0)
            r.window = window;
    } else if (signalType == 1) {
        if (failed(cmds.readVGAParams(input, r.values) < 0))
            return r;
        quint32 colourValue = packColor(input, 0, 0, 0);
        r.colour.present = cmds.readVGAColor(input, colourValue) >= 0;
        r.colour.value = colourValue;
        bool on = false;
        if (cmds.readVGAAuto(input, on) >= 0)
            r.autoAdjust = on;
    } else if (signalType == 3) {
        failed(cmds.readVideoParams(input, r.video) < 0);
    } else if (signalType == 7) {
        failed(cmds.readMonitorVideoParams(input, sub, r.values) < 0);
    } else if (signalType == 8) {
        failed(cmds.readMVideoParams(input, sub, r.values) < 0 ||
               cmds.readMVideoParams6(input, r.quad) < 0);
    } else if (signalType == 13 && sub > 0) {
        failed(cmds.readMonitorVideo3Params(input, sub, r.monitor3) < 0);
    }
    return r;
}

// The dialog of a signal type, opened before its values are read, and how it takes them.
struct AdjustOpening {
    AdjustForm* form = nullptr;
    std::function<void(const InputAdjustRead&)> take;
};

// The forms take the records as the reads start them (zero, nothing optional present), so
// what a failed read leaves is what the form shows when it opens anyway.
AdjustOpening makeInputAdjustForm(ControllerChannel& channel, int signalType, int input, int sub,
                                  int vgaCardKind, QWidget* parent) {
    const InputAdjustRead start = startRecords(signalType, vgaCardKind);
    if (signalType == 1 && vgaCardKind == 1) {
        auto* f = new FrmVga2P(channel, input, start.values, start.colour, start.window, parent);
        return {f, [f](const InputAdjustRead& r) { f->takeOpening(r.values, r.colour, r.window); }};
    }
    if (signalType == 1) {
        auto* f = new FrmVgaP(channel, input, start.values, start.colour, start.autoAdjust, parent);
        return {
            f, [f](const InputAdjustRead& r) { f->takeOpening(r.values, r.colour, r.autoAdjust); }};
    }
    if (signalType == 3) {
        auto* f = new FrmVideoP(channel, input, start.video, parent);
        return {f, [f](const InputAdjustRead& r) { f->takeOpening(r.video); }};
    }
    if (signalType == 7) {
        auto* f = new FrmMonitorV(channel, input, sub, start.values, parent);
        return {f, [f](const InputAdjustRead& r) { f->takeOpening(r.values); }};
    }
    if (signalType == 8) {
        auto* f = new FrmMVideoQuad(channel, input, sub, start.values, start.quad, parent);
        return {f, [f](const InputAdjustRead& r) { f->takeOpening(r.values, r.quad); }};
    }
    auto* f = new FrmMonitorV3(channel, input, sub, start.monitor3, parent);
    return {f, [f](const InputAdjustRead& r) { f->takeOpening(r.monitor3); }};
}

}  // namespace

bool editInputAdjust(ControllerChannel& channel, int signalType, int input, int sub,
                     int vgaCardKind, bool openOnFailedRead, QWidget* parent,
                     std::function<void(bool accepted)> done) {
    if (!hasInputAdjust(signalType, sub))
        return false;
    const AdjustOpening opening =
        makeInputAdjustForm(channel, signalType, input, sub, vgaCardKind, parent);
    AdjustForm* form = opening.form;
    form->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(form, &QDialog::finished, form, [done = std::move(done)](int result) {
        if (done)
            done(result == QDialog::Accepted);
    });
    if (channel.offlineMode()) {
        form->showNothingToRead();
    } else {
        form->awaitValues();
        form->readOnWorker(
            [signalType, input, sub, vgaCardKind, openOnFailedRead](ControllerChannel& ch) {
                return readInputAdjust(ch, signalType, input, sub, vgaCardKind, openOnFailedRead);
            },
            [form, take = opening.take, signalType, openOnFailedRead](const InputAdjustRead& r) {
                if (r.failed && !openOnFailedRead) {
                    showError(
                        ctrlset::text(signalType == 1 ? "SVgaReadFailed" : "SVideoReadFailed"),
                        form);
                    form->reject();
                    return;
                }
                take(r);
            });
    }
    form->open();
    return true;
}

}  // namespace vx
