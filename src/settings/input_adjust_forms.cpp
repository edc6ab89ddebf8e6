/*
 * Runs the live picture dialogs of the analogue inputs: editInputAdjust opens an empty form, reads
 * the input's records through readOnWorker and hands them to the form, whose sliders then send
 * changes through LiveAdjust objects. AdjustForm carries what the dialogs share, above all the
 * closing path, where done() routes OK to confirm() and Cancel to restore(), and finish() closes.
 * The opening record stays untouched by Default, since it is what restore() sends back. The
 * filling_ flag marks changes the form makes itself, so that showing a value sends nothing.
 */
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
      link_(std::make_unique<CtrlLink>(channel, dynamic_cast<DeviceMagr*>(&channel))),
      cmds_(*link_) {
    // link_ has to be declared ahead of cmds_ in the class, since members are initialised in
    // declaration order and cmds_ is built from *link_. The dynamic_cast yields null when the
    // channel is not a DeviceMagr.
    setObjectName(QString::fromLatin1(name));
    setWindowTitle(caption);  // in the language, with the input's number
    keepOwnTitle(this);
    // The second callback closes the form. It reads closing_ at the moment it is called, so done()
    // must set closing_ before it calls write().
    writes_ = new CtrlWriteWait(
        *link_, this, [this](bool busy) { showBusy(busy); },
        [this] { finish(closing_ == Closing::Confirm ? QDialog::Accepted : QDialog::Rejected); });
}

void AdjustForm::showBusy(bool busy) {
    // Cancel stays: it ends a read (a write it waits for).
    for (QPushButton* b : {btnOK, btnDefault}) {
        // btnDefault is null in forms laid out without a Default button. OK and Default also stay
        // off while no values have been read, so zero placeholders cannot be confirmed.
        if (b)
            b->setEnabled(!busy && hasValues_);
    }
    if (lblBusy)
        lblBusy->setVisible(busy);
}

// The order matters: the loop enables every widget of the body, and valuesShown() then lets a form
// switch parts off again, such as a colour box whose card has no colour. showBusy() comes last and
// works from hasValues_, which the callers set beforehand.
void AdjustForm::showValues(bool shown) {
    for (QWidget* w : body_)
        w->setEnabled(shown);
    for (const auto& [slider, text] : valueTexts_) {
        // A handle shows a value as much as a number does: none until one is read.
        slider->setVisible(shown);
        text->setText(shown ? QString::number(slider->value()) : QString());
    }
    valuesShown(shown);
    showOutside();
    showBusy(writes_->busy());
}

// The values the input holds that a slider cannot show, by the slider's caption.
void AdjustForm::showOutside() {
    // Sliders are filled while a constructor is still running, before finishLayout() has created
    // the label.
    if (!lblOutside)
        return;
    QStringList parts;
    for (const auto& [slider, caption] : captions_) {
        if (!hasValues_ || !held_.outside(slider))
            continue;
        // An inverted slider was given 255 minus the controller's value, so inverting again names
        // the value the controller holds: 300 was given as -45, shows as 0 and is listed as 300.
        const int held = held_.held(slider);
        parts << QStringLiteral("%1 %2").arg(ctrlset::text(caption))
                     .arg(inverted_.contains(slider) ? inverted(held) : held);
    }
    lblOutside->setText(parts.isEmpty() ? QString()
                                        : ctrlset::text("SCombOutsideFmt")
                                              .replace(QStringLiteral("%s"),
                                                       parts.join(QStringLiteral(", "))));
    lblOutside->setVisible(!parts.isEmpty());
}

void AdjustForm::awaitValues() {
    hasValues_ = false;
    showValues(false);
}

void AdjustForm::showNothingToRead() {
    awaitValues();
    lblNothingToRead->show();
}

// The form must have filled its sliders before this call: showValues() copies their positions into
// the number labels, which stay blank during the fill because hasValues_ is still false.
void AdjustForm::takeValues() {
    hasValues_ = true;
    lblNothingToRead->hide();
    showValues(true);
}

// Builds one row of caption, slider and number, and registers the slider in captions_ for the
// out-of-range message and in valueTexts_ for showing and blanking. The value is set before any
// signal is connected, so creating a slider sends nothing.
QSlider* AdjustForm::addSlider(QGridLayout* grid, int row, const char* caption, const char* name,
                               int min, int max, int value) {
    auto* s = new QSlider(Qt::Horizontal, grid->parentWidget());
    s->setObjectName(QString::fromLatin1(name));
    // The range goes in before the value: a new QSlider spans 0 to 99 and would clamp, so 200 on a
    // 0..255 slider would be kept as shown at 99.
    s->setRange(min, max);
    held_.show(s, value);
    captions_.append({s, caption});
    QSizePolicy keepRoom = s->sizePolicy();  // hidden while there is no value
    keepRoom.setRetainSizeWhenHidden(true);
    s->setSizePolicy(keepRoom);
    auto* shown = new QLabel(QString::number(value), grid->parentWidget());
    shown->setMinimumWidth(40);
    keepOwnText(shown);
    connect(s, &QSlider::valueChanged, shown, [this, shown](int v) {
        if (hasValues_)
            shown->setText(QString::number(v));
        showOutside();  // a value the operator moved is the operator's
    });
    valueTexts_.append({s, shown});
    grid->addWidget(new QLabel(ctrlset::text(caption), grid->parentWidget()), row, 0);
    grid->addWidget(s, row, 1);
    grid->addWidget(shown, row, 2);
    return s;
}

// Changes range and value without a live send, because the watchers skip their work while filling_
// is set. The former flag is put back rather than cleared, so a caller that has raised it around
// several calls stays protected.
void AdjustForm::setQuietly(QSlider* slider, int min, int max, int value) {
    const bool was = filling_;
    filling_ = true;
    slider->setRange(min, max);
    held_.show(slider, value);
    filling_ = was;
    // Needed even though the slider's own signal calls it: during HeldValues::show the old entry
    // is already removed and the new one not yet stored, and a slider that lands on its old
    // position sends no signal.
    showOutside();
}

int AdjustForm::valueOf(const QSlider* slider) const {
    return held_.value(slider);
}

void AdjustForm::setQuietly(QSlider* slider, int value) {
    setQuietly(slider, slider->minimum(), slider->maximum(), value);
}

void AdjustForm::finishLayout(QVBoxLayout* layout, bool withDefault) {
    // Collected before the notes and buttons are added, so showValues() disables only the value
    // widgets and leaves Cancel and the messages usable. Constructors therefore call this after
    // their last layout->addWidget(); a nested layout has no widget and is passed over.
    for (int i = 0; i < layout->count(); ++i) {
        if (QWidget* w = layout->itemAt(i)->widget())
            body_.append(w);
    }
    lblNothingToRead = form_parts::nothingToReadNote(this);
    layout->addWidget(lblNothingToRead);
    lblOutside = new QLabel(this);
    lblOutside->setObjectName(QStringLiteral("lblOutside"));
    lblOutside->setStyleSheet(QStringLiteral("color: #c00000"));
    lblOutside->setWordWrap(true);
    lblOutside->hide();
    layout->addWidget(lblOutside);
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
    // QDialog's accept() and reject() end in the virtual done(), so both buttons, and Escape as
    // well, go through the override below.
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    showOutside();
    formCreated();
}

// accept() and reject() both arrive here. When there is something to send, the dialog does not
// close at once: confirm() or restore() queues its frames through writes_, and the callback given
// to writes_ calls finish() later. Returning without calling the base class is what keeps the form
// open meanwhile.
void AdjustForm::done(int result) {
    if (finished_) {
        CnTranslateForm::done(result);
        return;
    }
    // Values never read are neither kept nor put back: the form just closes.
    if (!hasValues_) {
        finish(result);
        return;
    }
    if (writes_->waiting())
        return;  // OK's or Cancel's write is out: the form goes on once it is answered
    // A read still running (a reread, Default) stops; its completion never runs.
    link_->cancelReads();
    if (result == QDialog::Accepted) {
        // OK keeps (and sends) what the sliders stand for.
        closing_ = Closing::Confirm;
        writes_->write([this] { return confirm(); }, word());
        return;
    }
    // Cancel puts the opening values back, unless nothing was sent since the form opened or
    // putting them back was told as failed already (the operator closes on what was told).
    if (restoreTold_ || link_->framesQueued() == 0) {
        finish(result);
        return;
    }
    closing_ = Closing::Restore;
    restoreTold_ = true;  // unless it is taken, the next Cancel closes
    writes_->write([this] { return restore(); }, word());
}

// finished_ is raised so that a repeated done() passes straight to the base class instead of
// starting another write.
void AdjustForm::finish(int result) {
    finished_ = true;
    link_->cancelReads();
    CnTranslateForm::done(result);
}

namespace {

// Connects a slider to a live adjustment unless the form is filling its controls.
void watchSlider(QSlider* s, LiveAdjust* adjust, const bool& filling) {
    // filling is taken by reference so each signal sees the flag as it is then; a copy would
    // freeze it at connect time. Callers therefore pass the form's own member, not a temporary.
    QObject::connect(s, &QSlider::valueChanged, adjust, [adjust, &filling] {
        if (!filling)
            adjust->changed();
    });
    QObject::connect(s, &QSlider::sliderReleased, adjust, [adjust, &filling] {
        if (!filling)
            adjust->released();
    });
}

// clicked is emitted for operator clicks and not for setChecked(). A click is complete in itself,
// so it takes the released() path without a pause.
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
    // Brightness and contrast share one LiveAdjust because one command carries both, while each
    // crop slider gets its own, which sends just that item. lastHeight_ starts at the height in
    // the record, since height moves are sent as steps from the last height sent.
    auto* layout = new QVBoxLayout(this);
    QGridLayout* g = nullptr;
    layout->addWidget(groupWithGrid("SVidCaption", this, g));
    tbBrightness = addSlider(g, 0, "SVidBrightness", "tbBrightness", 0, 100, params.brightness);
    tbContrast = addSlider(g, 1, "SVidContrast", "tbContrast", 0, 100, params.contrast);
    picture_ = new LiveAdjust(
        [this] { cmds_.writeVideoParams(input_, valueOf(tbBrightness), valueOf(tbContrast)); },
        this);
    watchSlider(tbBrightness, picture_, filling_);
    watchSlider(tbContrast, picture_, filling_);
    QGridLayout* cg = nullptr;
    QGroupBox* crop = groupWithGrid("SVidCrop", this, cg);
    const char* captions[] = {"SVidHStart", "SVidHWidth", "SVidVStart", "SVidVHeight"};
    const char* names[] = {"tbHStart", "tbHWidth", "tbVStart", "tbVHeight"};
    for (int i = 0; i < 4; ++i) {
        // lim holds the lowest value and an upper bound that is itself excluded, so 0 and 720 give
        // 0..719. The max keeps the range valid for zero limits, where 0 - 1 would fall below the
        // minimum.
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
    p.brightness = valueOf(tbBrightness);
    p.contrast = valueOf(tbContrast);
    for (int i = 0; i < 4; ++i)
        p.crop.values[size_t(i)] = valueOf(tbCrop[size_t(i)]);
    return p;
}

void FrmVideoP::fill(const VideoParams& p) {
    setQuietly(tbBrightness, p.brightness);
    setQuietly(tbContrast, p.contrast);
    for (int i = 0; i < 4; ++i) {
        const auto& lim = p.crop.limits[size_t(i)];
        setQuietly(tbCrop[size_t(i)], lim[0], std::max(lim[0], lim[1] - 1),
                   p.crop.values[size_t(i)]);
    }
    // What the card now holds becomes the starting point of the next height move; a stale value
    // here would make sendHeight() step from the wrong place.
    lastHeight_ = p.crop.values[3];
}

void FrmVideoP::sendCrop(int item) {
    if (item == 3) {
        sendHeight(valueOf(tbCrop[3]));
        return;
    }
    // Items 0, 1 and 2 go out as 6, 8 and 10; the height's 12 in sendHeight() continues the
    // series.
    cmds_.writeVideoParams4(input_, 6 + 2 * item, valueOf(tbCrop[size_t(item)]));
}

bool FrmVideoP::sendHeight(int to) {
    // The card takes its vertical height in small steps only.
    bool queued = true;
    // Each write is made before queued is tested, so one refused step does not skip the ones after
    // it. From 10 to 15 this queues 12, 14 and 15; an unchanged height queues nothing and returns
    // true.
    for (int v : heightSteps(lastHeight_, to))
        queued = cmds_.writeVideoParams4(input_, 12, v) >= 0 && queued;
    lastHeight_ = to;
    return queued;
}

// The pending live send is cancelled first, as the write below carries the same values. The height
// is sent only if the slider stands apart from lastHeight_, meaning its last move has not gone
// out.
bool FrmVideoP::confirm() {
    picture_->cancel();
    bool queued = cmds_.writeVideoParams(input_, valueOf(tbBrightness), valueOf(tbContrast)) >= 0;
    if (original_.crop.present && valueOf(tbCrop[3]) != lastHeight_)
        queued = sendHeight(valueOf(tbCrop[3])) && queued;
    return queued;
}

// Sends the opening record whatever the sliders show. The height goes last and walks back in steps
// from the last height sent, so from 15 to 10 it queues 13, 11 and 10.
bool FrmVideoP::restore() {
    picture_->cancel();
    bool queued = cmds_.writeVideoParams(input_, original_.brightness, original_.contrast) >= 0;
    if (!original_.crop.present)
        return queued;
    for (int i = 0; i < 3; ++i)
        queued = cmds_.writeVideoParams4(input_, 6 + 2 * i, original_.crop.values[size_t(i)]) >= 0 &&
                 queued;
    return sendHeight(original_.crop.values[3]) && queued;
}

void FrmVideoP::resetDefaults() {
    // The first function works only on captured copies and the channel it is handed; widgets are
    // left to the second. fill() sends nothing and leaves original_ alone, so that stays the
    // record restore() sends.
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

// Only lengthens: {5, 6} padded to 4 becomes {5, 6, 0, 0}, and a longer list keeps its extra
// entries. The forms index fixed positions, so a short record has to pass through here first.
ParamValues padded(ParamValues v, int size) {
    while (v.size() < size)
        v.append(0);
    return v;
}

}  // namespace

FrmMonitorV::FrmMonitorV(ControllerChannel& channel, int input, int sub, const ParamValues& values,
                         QWidget* parent)
    : AdjustForm(channel, "FrmMonitorV", ctrlset::text("SVidCaption"), parent), input_(input),
      sub_(sub), original_(padded(values, 8)), shownValues_(original_) {
    // Record layout used throughout this form: 0 contrast and 1 brightness, both inverted, 2 to 5
    // the edges, 6 quad, 7 motion. A stored contrast of 55 stands at 200 on its slider.
    auto* layout = new QVBoxLayout(this);
    QGridLayout* g = nullptr;
    layout->addWidget(groupWithGrid("SVidCaption", this, g));
    adjust_ = new LiveAdjust([this] { send(); }, this);
    tbBrightness = addSlider(g, 0, "SVidBrightness", "tbBrightness", 0, 255,
                             inverted(original_[1]));
    tbContrast = addSlider(g, 1, "SVidContrast", "tbContrast", 0, 255, inverted(original_[0]));
    showsInverted(tbBrightness);
    showsInverted(tbContrast);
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
    // All controls share adjust_, because send() writes the whole record in one command.
    for (QSlider* s : {tbBrightness, tbContrast, tbEdges[0], tbEdges[1], tbEdges[2], tbEdges[3]})
        watchSlider(s, adjust_, filling_);
    watchCheck(chkQuad, adjust_, filling_);
    watchCheck(chkMotion, adjust_, filling_);
    finishLayout(layout, false);
}

// original_ is replaced here and not in showHeld(), which is also used for values read again:
// those must not change what Cancel restores.
void FrmMonitorV::takeOpening(const ParamValues& values) {
    original_ = padded(values, 8);
    showHeld(original_);
    takeValues();
}

void FrmMonitorV::showHeld(const ParamValues& values) {
    const ParamValues v = padded(values, 8);
    // Becomes the base of values(), so entries past the eighth, if the record had any, are written
    // back as read.
    shownValues_ = v;
    setQuietly(tbBrightness, inverted(v[1]));
    setQuietly(tbContrast, inverted(v[0]));
    for (int i = 0; i < 4; ++i)
        setQuietly(tbEdges[size_t(i)], v[2 + i]);
    filling_ = true;
    chkQuad->setChecked(v[6] == 1);
    chkMotion->setChecked(v[7] == 1);
    filling_ = false;
}

// Overlays the controls on the last record shown, inverting contrast and brightness back: a slider
// at 200 is written as 55.
ParamValues FrmMonitorV::values() const {
    ParamValues v = shownValues_;
    v[0] = inverted(valueOf(tbContrast));
    v[1] = inverted(valueOf(tbBrightness));
    for (int i = 0; i < 4; ++i)
        v[2 + i] = valueOf(tbEdges[size_t(i)]);
    v[6] = chkQuad->isChecked() ? 1 : 0;
    v[7] = chkMotion->isChecked() ? 1 : 0;
    return v;
}

bool FrmMonitorV::send() {
    return cmds_.writeMonitorVideoParams(input_, sub_, values()) >= 0;
}

bool FrmMonitorV::confirm() {
    adjust_->cancel();
    return send();
}

bool FrmMonitorV::restore() {
    // The cancel has to come first: a pending live send going out after original_ would overwrite
    // it with the slider values.
    adjust_->cancel();
    return cmds_.writeMonitorVideoParams(input_, sub_, original_) >= 0;
}

// --- Split video card (single channel and quad split) --------------------------------------

FrmMVideoQuad::FrmMVideoQuad(ControllerChannel& channel, int input, int sub,
                             const ParamValues& single, const ParamValues& quad, QWidget* parent)
    : AdjustForm(channel, "VXmVideoPropForm", ctrlset::text("SVidCaption"), parent),
      input_(input), sub_(sub), single_(padded(single, 7)), quad_(padded(quad, 6)),
      heldSingle_(single_), heldQuad_(quad_) {
    // Two records are edited side by side: the single one has contrast, brightness, four edges and
    // motion at 0 to 6, the quad one four edges, motion and the on flag at 0 to 5. Unlike in
    // FrmMonitorV, contrast and brightness are shown as stored, not inverted.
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

    // this-> is required: inside the constructor the parameters single and quad hide the member
    // functions of the same names.
    singleAdjust_ = new LiveAdjust([this] { cmds_.writeMVideoParams(input_, sub_, this->single()); },
                                   this);
    quadAdjust_ = new LiveAdjust([this] { cmds_.writeMVideoParams6(input_, this->quad()); }, this);
    // Builds a slot for one LiveAdjust. It captures adjust by value, so the slot stays valid after
    // this local helper is gone. Releases are not watched here; sliders and check boxes alike go
    // through changed().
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
    showHeld(single_, quad_);
    takeValues();
}

void FrmMVideoQuad::showHeld(const ParamValues& single, const ParamValues& quad) {
    heldSingle_ = padded(single, 7);
    heldQuad_ = padded(quad, 6);
    setQuietly(tbBrightness, heldSingle_[1]);
    setQuietly(tbContrast, heldSingle_[0]);
    for (int i = 0; i < 4; ++i) {
        setQuietly(tbEdges[size_t(i)], heldSingle_[2 + i]);
        setQuietly(tbQuadEdges[size_t(i)], heldQuad_[i]);
    }
    filling_ = true;
    chkMotion->setChecked(heldSingle_[6] == 1);
    chkQuadMotion->setChecked(heldQuad_[4] == 1);
    chkQuadOn->setChecked(heldQuad_[5] == 1);
    filling_ = false;
}

ParamValues FrmMVideoQuad::single() const {
    ParamValues v = heldSingle_;
    v[0] = valueOf(tbContrast);
    v[1] = valueOf(tbBrightness);
    for (int i = 0; i < 4; ++i)
        v[2 + i] = valueOf(tbEdges[size_t(i)]);
    v[6] = chkMotion->isChecked() ? 1 : 0;
    return v;
}

// Edges start at 0 here, not at 2 as in single(), as the quad record has no contrast or
// brightness.
ParamValues FrmMVideoQuad::quad() const {
    ParamValues v = heldQuad_;
    for (int i = 0; i < 4; ++i)
        v[i] = valueOf(tbQuadEdges[size_t(i)]);
    v[4] = chkQuadMotion->isChecked() ? 1 : 0;
    v[5] = chkQuadOn->isChecked() ? 1 : 0;
    return v;
}

bool FrmMVideoQuad::confirm() {
    singleAdjust_->cancel();
    quadAdjust_->cancel();
    // The local bool hides single() within its own initialiser, hence this->. Its value is tested
    // only after the second write has been made, so both records are sent even if the first is
    // refused.
    const bool single = cmds_.writeMVideoParams(input_, sub_, this->single()) >= 0;
    return cmds_.writeMVideoParams6(input_, quad()) >= 0 && single;
}

bool FrmMVideoQuad::restore() {
    singleAdjust_->cancel();
    quadAdjust_->cancel();
    const bool single = cmds_.writeMVideoParams(input_, sub_, single_) >= 0;
    return cmds_.writeMVideoParams6(input_, quad_) >= 0 && single;
}

// --- Monitor video, third card generation ---------------------------------------------------

FrmMonitorV3::FrmMonitorV3(ControllerChannel& channel, int input, int sub,
                           const MonitorVideo3Params& p, QWidget* parent)
    : AdjustForm(channel, "MonitorVideoPro3Form", ctrlset::text("SVidCaption"), parent),
      input_(input), sub_(sub), original_(p), current_(p) {
    // The window sliders start with the range 0..0; fill(p) gives them their limits and values. It
    // runs after the watchers are connected, and setQuietly() keeps those from sending.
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

// Record layout: values 0 brightness, 1 contrast, 2 to 5 the window; limits hold a low and high
// pair per window slider, so slider 1 takes value 3 and limits 2 and 3.
void FrmMonitorV3::fill(const MonitorVideo3Params& p) {
    current_ = p;
    setQuietly(tbBrightness, p.values[0]);
    setQuietly(tbContrast, p.values[1]);
    for (int i = 0; i < 4; ++i) {
        const SliderRange r = monitor3Range(p.values[size_t(2 + i)], p.limits[size_t(2 * i)],
                                            p.limits[size_t(2 * i + 1)]);
        tbWindow[size_t(i)]->setTickInterval(r.tick);
        tbWindow[size_t(i)]->setTickPosition(QSlider::TicksBelow);
        setQuietly(tbWindow[size_t(i)], r.min, r.max, p.values[size_t(2 + i)]);
    }
    // 0 and 1 get fixed names; every other number gets the SVidNone text. The leading space
    // belongs to the value inserted for %s.
    const QString standard = p.standard == 0   ? QStringLiteral(" NTSC")
                             : p.standard == 1 ? QStringLiteral(" PAL")
                                               : QLatin1Char(' ') + ctrlset::text("SVidNone");
    lblStandard->setText(ctrlset::text("SVidStandardFmt").replace(QStringLiteral("%s"), standard));
}

MonitorVideo3Params FrmMonitorV3::params() const {
    MonitorVideo3Params p = current_;
    p.values[0] = valueOf(tbBrightness);
    p.values[1] = valueOf(tbContrast);
    for (int i = 0; i < 4; ++i)
        p.values[size_t(2 + i)] = valueOf(tbWindow[size_t(i)]);
    return p;
}

bool FrmMonitorV3::send() {
    return cmds_.writeMonitorVideo3Params(input_, sub_, params()) >= 0;
}

bool FrmMonitorV3::confirm() {
    adjust_->cancel();
    return send();
}

bool FrmMonitorV3::restore() {
    adjust_->cancel();
    return cmds_.writeMonitorVideo3Params(input_, sub_, original_) >= 0;
}

void FrmMonitorV3::resetDefaults() {
    // Starts from current_, the record last shown, and passes back the copy that
    // resetMonitorVideo3Params() was given. A negative result leaves the sliders and current_ as
    // they are.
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

// Part 0 of the packed value is the input, so red, green and blue are parts 1 to 3. This free
// function reaches addSlider() through add, which each constructor passes along with its own upper
// limit as max.
std::array<QSlider*, 3> colourSliders(AdjustForm* form, QGridLayout* g, int max, quint32 value,
                                      const std::function<QSlider*(QGridLayout*, int, const char*,
                                                                   const char*, int, int, int)>&
                                          add) {
    (void)form;
    // A part beyond the sliders' range shows at their end and is kept as held.
    return {add(g, 0, "SVgaRed", "tbRed", 0, max, colorPart(value, 1)),
            add(g, 1, "SVgaGreen", "tbGreen", 0, max, colorPart(value, 2)),
            add(g, 2, "SVgaBlue", "tbBlue", 0, max, colorPart(value, 3))};
}

}  // namespace

FrmVgaP::FrmVgaP(ControllerChannel& channel, int input, const ParamValues& values,
                 VgaColour colour, std::optional<bool> autoAdjust, QWidget* parent)
    : AdjustForm(channel, "FrmVGA_P",
                 ctrlset::text("SVgaCaptionFmt").replace(QStringLiteral("%d"), QString::number(input)),
                 parent),
      input_(input), original_(padded(values, 8)), colour_(colour), auto_(autoAdjust) {
    // Record layout: 0 contrast and 1 brightness, both inverted, 2 frequency, 3 phase, 4 left, 5
    // right edge, 6 top, 7 bottom edge. Width and height are not stored: their sliders show
    // differences, formed in fill() and undone in values(). Sliders made with 0..0 get their
    // ranges from fill(original_) at the end.
    auto* layout = new QVBoxLayout(this);
    QGridLayout* g = nullptr;
    layout->addWidget(groupWithGrid("SVgaCaptionFmt", this, g));
    // The caption text holds a %d meant for the window title, so the group's title is blanked.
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
    showsInverted(tbBrightness);
    showsInverted(tbContrast);
    tbPhase = add(g, 7, "SVgaPhase", "tbPhase", 0, 32, 0);
    // The spreads repeat those fill() uses for the same sliders, so a typed value gets as wide a
    // range as a read one. The row chosen below must match the rows passed to add() above.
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
    // Ticking this sends nothing: it has no live adjustment, and its state goes out in confirm().
    // It stays hidden when no automatic state was read.
    chkAuto = new QCheckBox(ctrlset::text("SVgaAuto"), this);
    chkAuto->setObjectName(QStringLiteral("chkAuto"));
    chkAuto->setVisible(autoAdjust.has_value());
    chkAuto->setChecked(autoAdjust.value_or(false));
    layout->addWidget(chkAuto);
    params_ = new LiveAdjust([this] { cmds_.writeVGAParams(input_, this->values()); }, this);
    colourAdjust_ = new LiveAdjust([this] { cmds_.writeVGAColor(this->colour()); }, this);
    shownColour_ = colour.value;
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
    // colour_ has to be current before takeValues(), because valuesShown() decides by
    // colour_.present whether the colour box is enabled.
    colour_ = colour;
    auto_ = autoAdjust;
    showHeld(original_, colour, autoAdjust);
    takeValues();
}

void FrmVgaP::showHeld(const ParamValues& values, VgaColour colour,
                       std::optional<bool> autoAdjust) {
    fill(padded(values, 8));
    showColour(colour.value);
    chkAuto->setVisible(autoAdjust.has_value());
    chkAuto->setChecked(autoAdjust.value_or(false));
}

void FrmVgaP::showColour(quint32 value) {
    shownColour_ = value;
    for (int i = 0; i < 3; ++i)
        setQuietly(tbColour[size_t(i)], 0, 255, colorPart(value, i + 1));
}

void FrmVgaP::valuesShown(bool shown) {
    // The body loop in showValues() has just enabled this box; without this line a card that gave
    // no colour would offer colour sliders.
    colourBox_->setEnabled(shown && colour_.present);
}

// Expects eight entries, so callers pad first. Ranges are laid around the values read: left 100
// and right edge 740 give a left slider of 0..200 and a width of 640 on 630..650. Left and top do
// not go below 0.
void FrmVgaP::fill(const ParamValues& v) {
    shownValues_ = v;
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
    ParamValues v = shownValues_;
    v[0] = inverted(valueOf(tbContrast));
    v[1] = inverted(valueOf(tbBrightness));
    v[2] = valueOf(tbFrequency);
    v[3] = valueOf(tbPhase);
    v[4] = valueOf(tbLeft);
    // The right edge follows the left one: moving left from 100 to 110 with a width of 640 writes
    // 750, so the picture shifts and keeps its width. The bottom edge follows top the same way.
    v[5] = valueOf(tbLeft) + valueOf(tbWidth);
    v[6] = valueOf(tbTop);
    v[7] = valueOf(tbTop) + valueOf(tbHeight);
    return v;
}

quint32 FrmVgaP::colour() const {
    return packColor(input_, valueOf(tbColour[0]), valueOf(tbColour[1]), valueOf(tbColour[2]));
}

// Lets the operator leave the narrow range fill() set. A prompt without an answer, text that is
// not a whole number and the number already shown change nothing.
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
    // The range moves before the value, as setValue() would otherwise clamp: with 630..650 and 700
    // typed, the range becomes 690..710 and then takes 700. filling_ is not raised, so this counts
    // as the operator's change.
    const auto [low, high] = rangeAround(value, spread, false);
    slider->setRange(low, high);
    slider->setValue(value);  // the timed send follows
}

// Optional parts are written only where the card has them: colour when it was read, the automatic
// flag when auto_ has a value. Each write comes before && queued, so a refusal does not stop the
// rest.
bool FrmVgaP::confirm() {
    params_->cancel();
    colourAdjust_->cancel();
    bool queued = cmds_.writeVGAParams(input_, values()) >= 0;
    if (colour_.present)
        queued = cmds_.writeVGAColor(colour()) >= 0 && queued;
    if (auto_)
        queued = cmds_.writeVGAAuto(input_, chkAuto->isChecked(), false) >= 0 && queued;
    return queued;
}

bool FrmVgaP::restore() {
    params_->cancel();
    colourAdjust_->cancel();
    bool queued = cmds_.writeVGAParams(input_, original_) >= 0;
    if (colour_.present)
        queued = cmds_.writeVGAColor(colour_.value) >= 0 && queued;
    return queued;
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
            // The reset is followed by a read, since the sliders must show what the card now
            // holds. If either fails, r.valuesRead stays false and the form keeps its values.
            if (cmds.resetVGAParams(input, v) < 0 || cmds.readVGAParams(input, v) < 0)
                return r;
            r.valuesRead = true;
            r.values = v;
            quint32 c = colour.value;
            // A failed colour read is not treated as an error: r.colour stays empty and the colour
            // sliders keep their positions.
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
            if (read.colour)
                showColour(*read.colour);
        });
}

// --- VGA, second board generation ------------------------------------------------------------

FrmVga2P::FrmVga2P(ControllerChannel& channel, int input, const ParamValues& values,
                   VgaColour colour, std::optional<ParamValues> window, QWidget* parent)
    : AdjustForm(channel, "FrmVGA2_P",
                 ctrlset::text("SVgaCaptionFmt").replace(QStringLiteral("%d"), QString::number(input)),
                 parent),
      input_(input), original_(padded(values, 3)), colour_(colour),
      shownValues_(padded(values, 3)) {
    // Judged before padding: a short record is lengthened to ten entries below and would then pass
    // the size test.
    windowRead_ = window && window->size() >= 10 && windowRecordRead(*window);
    // Layout: 0 mode, 1 to 3 left, top and width, 4 to 9 a low and a high limit for each, so the
    // last index used is 9.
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
    // Set before toggled is connected, so setMode() does not run for the opening state.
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
    // Watching one of the two buttons is enough, since they exclude each other and a change of
    // mode toggles rbManual either way.
    connect(rbManual, &QRadioButton::toggled, this, [this](bool manual) { setMode(manual); });
    finishLayout(layout, false);
}

void FrmVga2P::takeOpening(const ParamValues& values, VgaColour colour,
                           std::optional<ParamValues> window) {
    original_ = padded(values, 3);
    colour_ = colour;
    // Set before showHeld(), which keeps or replaces the window by this flag. windowOriginal_ is
    // copied after that call, once window_ holds the new record.
    windowRead_ = window && window->size() >= 10 && windowRecordRead(*window);
    showHeld(values, colour, window);
    windowOriginal_ = window_;
    takeValues();
}

void FrmVga2P::showHeld(const ParamValues& values, VgaColour colour,
                        std::optional<ParamValues> window) {
    shownValues_ = padded(values, 3);
    // A window read again takes the place of the one shown; one that was never read stays
    // unknown (and unwritten).
    if (windowRead_ && window && window->size() >= 10 && windowRecordRead(*window))
        window_ = padded(*window, 10);
    else if (!windowRead_)
        window_ = padded(window.value_or(ParamValues{}), 10);
    filling_ = true;
    setQuietly(tbBrightness, 0, 100, shownValues_[0]);
    setQuietly(tbContrast, 0, 100, shownValues_[1]);
    setQuietly(tbPhase, 0, 100, shownValues_[2]);
    for (int i = 0; i < 3; ++i) {
        setQuietly(tbColour[size_t(i)], 0, 100, colorPart(colour.value, i + 1));
        const int min = window_[4 + 2 * i];
        setQuietly(tbWindow[size_t(i)], min, std::max(min, window_[5 + 2 * i]), window_[1 + i]);
    }
    // The mode shown is the card's: nothing is sent for it.
    const bool manual = windowRead_ && window_[0] != 0;
    // Checking rbAuto also unchecks rbManual, so its signal is blocked around both calls;
    // otherwise setMode(false) would schedule a window send. Both calls are needed, as Qt ignores
    // unchecking the checked button of an exclusive pair: the call with true does the switch.
    rbManual->blockSignals(true);
    rbAuto->setChecked(!manual);
    rbManual->setChecked(manual);
    rbManual->blockSignals(false);
    for (QSlider* s : tbWindow)
        s->setEnabled(manual);
    filling_ = false;
}

void FrmVga2P::valuesShown(bool shown) {
    colourBox_->setEnabled(shown && colour_.present);
    // The note waits until values are shown, since before the read an absent window means nothing.
    noWindow_->setVisible(shown && !windowRead_);
}

// Going back to automatic schedules a send, as the sliders are then disabled and no move will
// follow. Going to manual only frees the sliders, and the mode goes out with the next slider move
// or OK.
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

// With no window read, skipping counts as success, so confirm() does not fail for it. Otherwise
// the mode and limits in window_ go back along with the three slider values.
bool FrmVga2P::sendWindow() {
    if (!windowRead_)
        return true;
    for (int i = 0; i < 3; ++i)
        window_[1 + i] = valueOf(tbWindow[size_t(i)]);
    return cmds_.writeWrv4(input_, window_) >= 0;
}

ParamValues FrmVga2P::values() const {
    ParamValues v = shownValues_;
    v[0] = valueOf(tbBrightness);
    v[1] = valueOf(tbContrast);
    v[2] = valueOf(tbPhase);
    return v;
}

quint32 FrmVga2P::colour() const {
    return packColor(input_, valueOf(tbColour[0]), valueOf(tbColour[1]), valueOf(tbColour[2]));
}

bool FrmVga2P::confirm() {
    for (LiveAdjust* a : {params_, colourAdjust_, windowAdjust_})
        a->cancel();
    bool queued = cmds_.writeVGA2Params(input_, values()) >= 0;
    if (colour_.present)
        queued = cmds_.writeVGA2Color(colour()) >= 0 && queued;
    // sendWindow() stands left of && so that it runs even when an earlier write was refused.
    return sendWindow() && queued;
}

bool FrmVga2P::restore() {
    for (LiveAdjust* a : {params_, colourAdjust_, windowAdjust_})
        a->cancel();
    bool queued = cmds_.writeVGA2Params(input_, original_) >= 0;
    // Uses windowOriginal_, because setMode() and sendWindow() may have changed window_ since the
    // form opened.
    if (windowRead_)
        queued = cmds_.writeWrv4(input_, windowOriginal_) >= 0 && queued;
    if (colour_.present)
        queued = cmds_.writeVGA2Color(colour_.value) >= 0 && queued;
    return queued;
}

// --- Opening ---------------------------------------------------------------------------------

bool hasInputAdjust(int signalType, int sub) {
    // The branches of readInputAdjust() and makeInputAdjustForm() must cover the same types; the
    // latter treats whatever is left over as type 13.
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
    // The lengths match what the forms index: 3 for the second VGA board, 8 for the first and for
    // type 7, 7 and 6 for type 8. Types 3 and 13 use records of their own.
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
    // Notes the failure and tells whether to stop. With openOnFailedRead the answer is false, so
    // the remaining VGA records are still read; the branches where nothing follows ignore it.
    auto failed = [&](bool readFailed) {
        r.failed = readFailed;
        return readFailed && !openOnFailedRead;
    };
    if (signalType == 1 && vgaCardKind == 1) {
        if (failed(cmds.readRev1(input, r.values) < 0))
            return r;
        // Starts with the input in the low byte and no colour. If the read fails, present is false
        // and the colour box stays disabled.
        quint32 colourValue = packColor(input, 0, 0, 0);
        r.colour.present = cmds.readRev2(input, colourValue) >= 0;
        r.colour.value = colourValue;
        // Passed on only if read, since an empty optional is how the form learns that the window
        // is unknown.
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

// The dialog of a signal type, opened before its values are read, how it takes them, and
// how it shows them read again (its opening values kept for Cancel).
struct AdjustOpening {
    AdjustForm* form = nullptr;
    std::function<void(const InputAdjustRead&)> take;
    std::function<void(const InputAdjustRead&)> show;
};

// The forms take the records as the reads start them (zero, nothing optional present), so
// what a failed read leaves is what the form shows when it opens anyway.
AdjustOpening makeInputAdjustForm(ControllerChannel& channel, int signalType, int input, int sub,
                                  int vgaCardKind, QWidget* parent) {
    const InputAdjustRead start = startRecords(signalType, vgaCardKind);
    if (signalType == 1 && vgaCardKind == 1) {
        auto* f = new FrmVga2P(channel, input, start.values, start.colour, start.window, parent);
        return {f, [f](const InputAdjustRead& r) { f->takeOpening(r.values, r.colour, r.window); },
                [f](const InputAdjustRead& r) { f->showHeld(r.values, r.colour, r.window); }};
    }
    if (signalType == 1) {
        auto* f = new FrmVgaP(channel, input, start.values, start.colour, start.autoAdjust, parent);
        return {
            f, [f](const InputAdjustRead& r) { f->takeOpening(r.values, r.colour, r.autoAdjust); },
            [f](const InputAdjustRead& r) { f->showHeld(r.values, r.colour, r.autoAdjust); }};
    }
    if (signalType == 3) {
        auto* f = new FrmVideoP(channel, input, start.video, parent);
        return {f, [f](const InputAdjustRead& r) { f->takeOpening(r.video); },
                [f](const InputAdjustRead& r) { f->showHeld(r.video); }};
    }
    if (signalType == 7) {
        auto* f = new FrmMonitorV(channel, input, sub, start.values, parent);
        return {f, [f](const InputAdjustRead& r) { f->takeOpening(r.values); },
                [f](const InputAdjustRead& r) { f->showHeld(r.values); }};
    }
    if (signalType == 8) {
        auto* f = new FrmMVideoQuad(channel, input, sub, start.values, start.quad, parent);
        return {f, [f](const InputAdjustRead& r) { f->takeOpening(r.values, r.quad); },
                [f](const InputAdjustRead& r) { f->showHeld(r.values, r.quad); }};
    }
    // Reached for type 13 only, because editInputAdjust() has already turned away the types
    // without a dialog.
    auto* f = new FrmMonitorV3(channel, input, sub, start.monitor3, parent);
    return {f, [f](const InputAdjustRead& r) { f->takeOpening(r.monitor3); },
            [f](const InputAdjustRead& r) { f->showHeld(r.monitor3); }};
}

}  // namespace

// A result of false means no dialog and no call of done; true means the form is open, and its
// outcome arrives later through done.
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
    // After an unanswered OK or Cancel the form shows what the input holds once the controller
    // answers again (read as it opened; a failed read is tried again later).
    form->setReread([form, show = opening.show, signalType, input, sub,
                     vgaCardKind](std::function<void(bool)> answered) {
        // Reads with openOnFailedRead false, so a failed reread leaves the form's values standing.
        // It goes through show rather than take, which spares the opening record.
        form->readOnWorker(
            [signalType, input, sub, vgaCardKind](ControllerChannel& ch) {
                return readInputAdjust(ch, signalType, input, sub, vgaCardKind, false);
            },
            [show, answered = std::move(answered)](const InputAdjustRead& r) {
                if (!r.failed)
                    show(r);
                answered(!r.failed);
            });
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
                    // No values were taken, so the form closes without sending anything, and the
                    // caller is told it was not accepted.
                    form->reject();
                    return;
                }
                take(r);
            });
    }
    // open() returns at once, so the lambdas above own copies of the arguments and functions they
    // use later.
    form->open();
    return true;
}

}  // namespace vx
