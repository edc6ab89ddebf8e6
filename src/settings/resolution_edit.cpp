/*
 * Turns one output timing into editable boxes and back again. editResolution() builds the form,
 * whose constructor fills the boxes from a copy of the record, and writes edited() back into the
 * caller's record after OK. The handlers of the boxes keep the derived totals, the two rate labels
 * and the notice of unshowable values up to date, and filling_ holds off the deriving handlers
 * while fill() is halfway through. held_ and the two held polarities carry values the controls
 * cannot show, so edited() has to read through them and not straight from the boxes.
 */
#include "settings/resolution_edit.h"

#include "foundation/delphi/number_text.h"
#include "foundation/delphi/rounding.h"
#include "foundation/ui/prompt.h"
#include "settings/ctrlset_texts.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QVBoxLayout>
#include <type_traits>

namespace vx {

namespace timing {

// Each "RB" is removed in either case before parsing, so "60RB" and "60 rb" both give 60. Infinity
// and NaN count as no number, so callers need to handle just an empty result.
std::optional<double> refreshOf(const QString& vsync) {
    QString t = vsync;
    t.remove(QStringLiteral("RB"), Qt::CaseInsensitive);
    const std::optional<double> v = strToFloat(t.trimmed());
    if (!v || !std::isfinite(*v))
        return std::nullopt;
    return v;
}

bool isReducedBlanking(const QString& vsync) {
    return vsync.contains(QStringLiteral("RB"), Qt::CaseInsensitive);
}

// The rate is rounded to hundredths before it becomes text: 59.9401 turns into 5994 and then
// "59.94", and 59.999 becomes "60". The result can be read back by refreshOf().
QString vsyncText(double refresh, bool reducedBlanking) {
    // Two decimals are what the box offers; floatToStr drops the zeros.
    const double rounded = double(delphiRound(refresh * 100.0)) / 100.0;
    QString t = floatToStr(rounded);
    if (reducedBlanking)
        t += QStringLiteral("RB");
    return t;
}

// A text that holds no number counts as 60 Hz, the same fallback the editor shows; "59.94" gives
// 60.
int wireRefresh(const QString& vsync) {
    const std::optional<double> v = refreshOf(vsync);
    return v ? delphiRoundInt(*v) : 60;
}

QString scanRateText(double refresh, int lineRate) {
    return floatToStr(refresh * lineRate / 1000.0) + QStringLiteral("k");
}

// The product starts with the double refresh, so lines times pixels is not computed in int. Totals
// of 65535 each would give about 4.29 billion, which overflows a 32-bit int.
QString pixelClockText(double refresh, int lineRate, int pixelRate) {
    return floatToStr(refresh * lineRate * double(pixelRate) / 1000000.0) + QStringLiteral("MHz");
}

// The fixed blanking is 160 pixels. An active width of 1920 gives a total of 2080, and after the
// front porch of 48 and the sync of 32 there remain 80 pixels of back porch. The active width has
// to be set before the call.
void deriveHorizontal(Resulation& r) {
    r.pixelreate = r.deLength + 160;
    r.hActive = 32;
    r.hFrontPorch = 48;
}

// Needs both active sizes, since the comparison with the width picks the blanking. 1920x1080 gets
// 1080 + 31 = 1111 lines, 1080x1920 gets 1920 + 41 = 1961. A square size takes the smaller
// blanking because the comparison is strict.
void deriveVertical(Resulation& r) {
    r.lineRate = r.deHeight > r.deLength ? r.deHeight + 41 : r.deHeight + 31;
    r.vFrontPorch = 3;
    r.vActive = 10;
}

}  // namespace timing

namespace {

// A box that refuses a text it cannot hold (a minus sign, too many digits, a letter) as a
// whole: the text stays as typed until the edit ends, then the previous value comes back. A
// plain box drops the keys it cannot take, so "-8" would become 8, "999" in the refresh box
// 99 and "1e3" 13.
template <class Box>
class RefusingBox final : public Box {
public:
    using Box::Box;

protected:
    // Qt drops a key when the validator answers Invalid but lets the text stand when it answers
    // Intermediate. Turning most Invalid answers into Intermediate is what keeps the whole refused
    // text in the box until the edit ends.
    QValidator::State validate(QString& text, int& pos) const override {
        const QValidator::State state = Box::validate(text, pos);
        if (state != QValidator::Invalid)
            return state;
        return hasDigitsPastTheDecimals(text.trimmed()) ? QValidator::Invalid
                                                        : QValidator::Intermediate;
    }

private:
    // In a box with decimals, a number with more digits after the point than the box shows:
    // the further digit is a key the box does not take.
    bool hasDigitsPastTheDecimals(const QString& text) const {
        // The branch is chosen at compile time, because QSpinBox has no decimals() to call.
        if constexpr (std::is_same_v<Box, QDoubleSpinBox>) {
            // With two decimals the pattern asks for three or more digits after the point, so
            // "59.945" matches and "59.94" does not. The decimal point comes from the box's locale
            // and has to be escaped: a bare "." would match any character, and "4800" would then
            // pass for a number with three decimals.
            return QRegularExpression(
                       QStringLiteral("^[+-]?\\d*%1\\d{%2,}$")
                           .arg(QRegularExpression::escape(this->locale().decimalPoint()))
                           .arg(this->decimals() + 1))
                .match(text)
                .hasMatch();
        } else {
            (void)text;
            return false;
        }
    }
};

// Common setup for the integer boxes and the refresh box. The parent owns the box, and the range
// is left to the caller.
template <class Box>
Box* refusingBox(const char* name, QWidget* parent) {
    auto* s = new RefusingBox<Box>(parent);
    // The value changes when the edit ends, so a number refused then falls back to the value
    // before the edit, not to a part of it typed on the way.
    s->setKeyboardTracking(false);
    s->setCorrectionMode(QAbstractSpinBox::CorrectToPreviousValue);
    s->setObjectName(QString::fromLatin1(name));
    return s;
}

QSpinBox* timingBox(const char* name, int min, int max, QWidget* parent) {
    QSpinBox* s = refusingBox<QSpinBox>(name, parent);
    s->setRange(min, max);
    return s;
}

QComboBox* polarityBox(const char* name, QWidget* parent) {
    auto* c = new QComboBox(parent);
    c->setObjectName(QString::fromLatin1(name));
    c->addItems({QStringLiteral("+"), QStringLiteral("-")});
    return c;
}

}  // namespace

// The order matters here: the boxes get their ranges first, then the signals are connected, and
// then fill() loads the record. original_ keeps a copy of the record as passed in; edited() and
// restoreDefault() both start from it.
FrmResolution::FrmResolution(int group, const Resulation& record, bool newMode,
                             const ResolutionFiles* files, QWidget* parent)
    : CnTranslateForm(parent), group_(group), original_(record), newMode_(newMode), files_(files) {
    using namespace timing;
    setObjectName(QStringLiteral("FrmResolution"));
    setWindowTitle(ctrlset::text("SResCaption"));
    seDE_Left = timingBox("seDE_Left", 0, kMaxPorch, this);
    seDE_Length = timingBox("seDE_Length", 1, kMaxActive, this);
    sePixelRate = timingBox("sePixelRate", 1, kMaxTotal, this);
    seHActive = timingBox("seHActive", 0, kMaxPorch, this);
    cbHPolirity = polarityBox("cbHPolirity", this);
    seDE_Top = timingBox("seDE_Top", 0, kMaxPorch, this);
    seDE_Height = timingBox("seDE_Height", 1, kMaxActive, this);
    seLineRate = timingBox("seLineRate", 1, kMaxTotal, this);
    seVActive = timingBox("seVActive", 0, kMaxPorch, this);
    cbVPolirity = polarityBox("cbVPolirity", this);
    seVsync = refusingBox<QDoubleSpinBox>("seVsync", this);
    seVsync->setRange(kMinRefresh, kMaxRefresh);
    seVsync->setDecimals(2);
    lblScanRate = new QLabel(this);
    lblScanRate->setObjectName(QStringLiteral("lblScanRate"));
    lblPixelClock = new QLabel(this);
    lblPixelClock->setObjectName(QStringLiteral("lblPixelClock"));
    btnDefault = new QPushButton(ctrlset::text("SCtrlDefault"), this);
    btnDefault->setObjectName(QStringLiteral("btnDefault"));
    btnOK = new QPushButton(ctrlset::text("SCtrlOK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnCancel = new QPushButton(ctrlset::text("SCtrlCancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));

    auto* back = new QGroupBox(ctrlset::text("SResBack"), this);
    auto* grid = new QGridLayout(back);
    // col counts pairs of caption and control, so pair 1 lands in grid columns 2 and 3.
    auto row = [&](int r, int col, const char* caption, QWidget* w) {
        grid->addWidget(new QLabel(ctrlset::text(caption), back), r, col * 2);
        grid->addWidget(w, r, col * 2 + 1);
    };
    // Captions and box names use the same words for different things: "SResHActive" labels
    // seDE_Length, while the box seHActive is the sync width and gets "SResHSync". The vertical
    // column is crossed in the same way, so match new rows by meaning and not by name.
    row(0, 0, "SResHActive", seDE_Length);
    row(1, 0, "SResHFront", seDE_Left);
    row(2, 0, "SResHSync", seHActive);
    row(3, 0, "SResHTotal", sePixelRate);
    row(4, 0, "SResHPol", cbHPolirity);
    row(5, 0, "SResScan", lblScanRate);
    row(0, 1, "SResVActive", seDE_Height);
    row(1, 1, "SResVFront", seDE_Top);
    row(2, 1, "SResVSync", seVActive);
    row(3, 1, "SResVTotal", seLineRate);
    row(4, 1, "SResVPol", cbVPolirity);
    row(5, 1, "SResClock", lblPixelClock);
    auto* refresh = new QGroupBox(ctrlset::text("SResRefreshGroup"), this);
    auto* refreshRow = new QHBoxLayout(refresh);
    refreshRow->addWidget(new QLabel(ctrlset::text("SResRefresh"), refresh));
    refreshRow->addWidget(seVsync);
    refreshRow->addStretch();
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnDefault);
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    lblOutside = new QLabel(this);
    lblOutside->setObjectName(QStringLiteral("lblOutside"));
    lblOutside->setStyleSheet(QStringLiteral("color: #c00000"));
    lblOutside->setWordWrap(true);
    lblOutside->hide();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblOutside);
    layout->addWidget(back);
    layout->addWidget(refresh);
    layout->addLayout(buttons);

    // New mode edits the size and refresh rate only; edit mode everything else.
    for (QWidget* w : std::initializer_list<QWidget*>{seDE_Left, sePixelRate, seHActive,
                                                      cbHPolirity, seDE_Top, seLineRate, seVActive,
                                                      cbVPolirity})
        w->setEnabled(!newMode);
    for (QWidget* w : std::initializer_list<QWidget*>{seDE_Length, seDE_Height, seVsync})
        w->setEnabled(newMode);
    btnDefault->setVisible(!newMode && !record.userOnly);

    // Qt runs slots in the order they were connected. The deriving handlers come before
    // showOutside(), so the notice is built after the totals and porches have followed a new size.
    connect(seDE_Length, &QSpinBox::valueChanged, this, [this] { onWidthChanged(); });
    connect(seDE_Height, &QSpinBox::valueChanged, this, [this] { onHeightChanged(); });
    for (QSpinBox* s : {sePixelRate, seLineRate})
        connect(s, &QSpinBox::valueChanged, this, [this] { updateDerived(); });
    for (QSpinBox* s : {seDE_Left, seDE_Length, sePixelRate, seHActive, seDE_Top, seDE_Height,
                        seLineRate, seVActive})
        connect(s, &QSpinBox::valueChanged, this, [this] { showOutside(); });
    for (QComboBox* c : {cbHPolirity, cbVPolirity})
        connect(c, &QComboBox::currentIndexChanged, this, [this] { showOutside(); });
    connect(seVsync, &QDoubleSpinBox::valueChanged, this, [this] { updateDerived(); });
    connect(btnDefault, &QPushButton::clicked, this, [this] { restoreDefault(); });
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    fill(record);
    // fill() took over the polarities of the record the new timing starts from; a new timing
    // starts with "+" for both. polarity() then returns 0 for each, whichever of the two values
    // was held.
    if (newMode) {
        cbHPolirity->setCurrentIndex(0);
        cbVPolirity->setCurrentIndex(0);
    }
    // At opening the labels describe the record as given, even where new mode already shows
    // derived values in the controls.
    const double givenRefresh = timing::refreshOf(record.vsync).value_or(60.0);
    lblScanRate->setText(timing::scanRateText(givenRefresh, record.lineRate));
    lblPixelClock->setText(timing::pixelClockText(givenRefresh, record.lineRate, record.pixelreate));
    formCreated();
}

void FrmResolution::fill(const Resulation& r) {
    // While this is set, onWidthChanged(), onHeightChanged() and updateDerived() return at once.
    // Otherwise, in new mode, setting the width would derive totals from a mix of old and new
    // values.
    filling_ = true;
    // A value a box cannot take shows at its end, is told and stays as held while the box is
    // left alone; a polarity other than 0 and 1 shows as "+" and stays likewise.
    held_.show(sePixelRate, r.pixelreate);
    heldHPolarity_ = r.hPolarity;
    cbHPolirity->setCurrentIndex(r.hPolarity == 1 ? 1 : 0);
    held_.show(seHActive, r.hActive);
    held_.show(seDE_Left, r.hFrontPorch);
    held_.show(seDE_Length, r.deLength);
    // An unreadable refresh text shows as 60 and sets the flag that editResolution() warns about.
    // A rate outside the box's range is moved to its nearest end and, unlike the integer values,
    // is not held.
    const std::optional<double> refresh = timing::refreshOf(r.vsync);
    badRefresh_ = !refresh;
    seVsync->setValue(refresh.value_or(60.0));
    held_.show(seLineRate, r.lineRate);
    heldVPolarity_ = r.vPolarity;
    cbVPolirity->setCurrentIndex(r.vPolarity == 1 ? 1 : 0);
    held_.show(seVActive, r.vActive);
    held_.show(seDE_Top, r.vFrontPorch);
    held_.show(seDE_Height, r.deHeight);
    filling_ = false;
    // The handlers returned early while the boxes were being filled, so the derived values have to
    // be worked out here, after filling_ is cleared.
    if (newMode_) {
        onWidthChanged();
        onHeightChanged();
        // A new timing takes the size and refresh rate shown and derives the rest: nothing of
        // the record it started from is kept.
        held_.clear();
        heldHPolarity_ = cbHPolirity->currentIndex();
        heldVPolarity_ = cbVPolirity->currentIndex();
    }
    updateDerived();
    showOutside();
}

// The polarity a list stands for: as held while it shows what fill() gave it.
int FrmResolution::polarity(const QComboBox* box, int held) const {
    // A held 7 shows as "+", index 0, and 7 is returned as long as "+" is selected. Choosing "-"
    // returns 1, and going back to "+" returns 7 again. A held 0 or 1 comes out equal to the
    // selected index.
    const int shown = held == 1 ? 1 : 0;
    return box->currentIndex() == shown ? held : box->currentIndex();
}

// Rebuilds the notice from scratch on each change, so an entry disappears once its box no longer
// stands for a held value.
void FrmResolution::showOutside() {
    const std::pair<const char*, QSpinBox*> boxes[] = {
        {"SResHActive", seDE_Length}, {"SResHFront", seDE_Left},  {"SResHSync", seHActive},
        {"SResHTotal", sePixelRate},  {"SResVActive", seDE_Height}, {"SResVFront", seDE_Top},
        {"SResVSync", seVActive},     {"SResVTotal", seLineRate}};
    QStringList parts;
    const auto caption = [](const char* key) {
        QString text = ctrlset::text(key);
        // Captions may end in an ASCII or a full-width colon, which would look wrong inside the
        // comma-separated list.
        while (text.endsWith(u':') || text.endsWith(u'：'))
            text.chop(1);
        return text;
    };
    for (const auto& [key, box] : boxes) {
        if (held_.outside(box))
            parts << QStringLiteral("%1 %2").arg(caption(key)).arg(held_.held(box));
    }
    // The two differ just when the held polarity is something other than 0 or 1 and its "+" is
    // still selected.
    if (polarity(cbHPolirity, heldHPolarity_) != cbHPolirity->currentIndex())
        parts << QStringLiteral("%1 %2").arg(caption("SResHPol")).arg(heldHPolarity_);
    if (polarity(cbVPolirity, heldVPolarity_) != cbVPolirity->currentIndex())
        parts << QStringLiteral("%1 %2").arg(caption("SResVPol")).arg(heldVPolarity_);
    lblOutside->setText(parts.isEmpty() ? QString()
                                        : ctrlset::text("SCombOutsideFmt")
                                              .replace(QStringLiteral("%s"),
                                                       parts.join(QStringLiteral(", "))));
    lblOutside->setVisible(!parts.isEmpty());
}

// Does nothing in edit mode, where the totals, sync widths and porches belong to the user.
void FrmResolution::onWidthChanged() {
    if (filling_ || !newMode_)
        return;
    Resulation r = edited();
    timing::deriveHorizontal(r);
    sePixelRate->setValue(r.pixelreate);
    seHActive->setValue(r.hActive);
    seDE_Left->setValue(r.hFrontPorch);
    // With a height of 1920, going from a width of 2000 to 1080 changes the line total from 1951
    // to 1961 although the height stayed the same.
    onHeightChanged();  // portrait or landscape decides the vertical blanking
}

void FrmResolution::onHeightChanged() {
    if (filling_ || !newMode_)
        return;
    Resulation r = edited();
    timing::deriveVertical(r);
    seLineRate->setValue(r.lineRate);
    seDE_Top->setValue(r.vFrontPorch);
    seVActive->setValue(r.vActive);
    // setValue() emits no signal when the value stays the same, so the labels are refreshed
    // directly.
    updateDerived();
}

// Works with the numbers the boxes show, not with held ones: a held total of 20000 counts as 16384
// here.
void FrmResolution::updateDerived() {
    if (filling_)
        return;
    const double refresh = seVsync->value();
    lblScanRate->setText(timing::scanRateText(refresh, seLineRate->value()));
    lblPixelClock->setText(
        timing::pixelClockText(refresh, seLineRate->value(), sePixelRate->value()));
}

Resulation FrmResolution::edited() const {
    // Starting from the original record keeps the fields that have no control. This also holds
    // after restoreDefault(), which brings over just the values the controls show.
    Resulation r = original_;
    r.pixelreate = held_.value(sePixelRate);
    r.hPolarity = polarity(cbHPolirity, heldHPolarity_);
    r.hActive = held_.value(seHActive);
    r.hFrontPorch = held_.value(seDE_Left);
    r.deLength = held_.value(seDE_Length);
    // The refresh rate is stored as the number the box shows: a reduced-blanking suffix of
    // the record is not kept.
    r.vsync = timing::vsyncText(seVsync->value(), false);
    r.lineRate = held_.value(seLineRate);
    r.vPolarity = polarity(cbVPolirity, heldVPolarity_);
    r.vActive = held_.value(seVActive);
    r.vFrontPorch = held_.value(seDE_Top);
    r.deHeight = held_.value(seDE_Height);
    return r;
}

// Looks up the size and the refresh text of the original record, including an "RB" suffix that the
// refresh box does not show. Without settings files or without a match, the controls stay as they
// are.
void FrmResolution::restoreDefault() {
    if (!files_)
        return;
    Resulation standard = original_;
    const QString name = QStringLiteral("%1*%2").arg(original_.deLength).arg(original_.deHeight);
    if (!files_->findResolution(group_, name, original_.vsync, false, true, standard))
        return;
    fill(standard);
}

// The constructor has already filled the form, so badRefresh() can be asked before the editor is
// shown. After OK an unreadable refresh text is replaced by the number in the box, which is "60"
// unless it was changed.
bool editResolution(int group, Resulation& record, bool newMode, const ResolutionFiles* files,
                    QWidget* parent) {
    FrmResolution form(group, record, newMode, files, parent);
    if (form.badRefresh())
        showWarning(ctrlset::text("SResBadRefreshFmt").replace(QStringLiteral("%s"), record.vsync),
                    parent);
    if (form.exec() != QDialog::Accepted)
        return false;
    record = form.edited();
    return true;
}

}  // namespace vx
