/*
 * Keeps the zoom slider, percentage caption and zoom actions in step with the current canvas, and
 * remembers a zoom for each wall group in the configuration. A group either follows a fit (all,
 * width, height), which is applied again when its canvas is resized, or holds a rate set by hand.
 * Operator input ends the fit and records the rate; rate changes reported by a canvas come back
 * through canvasRateChanged, then update the display and the stored value if that canvas is
 * current. Work that must follow the canvas's own handling is queued and checks its conditions
 * again when it runs.
 */
#include "main/shell/zoom_bar.h"

#include "foundation/delphi/rounding.h"
#include "foundation/ini/encrypt_ini_file.h"
#include "foundation/lang/lang_mgr.h"
#include "main/context/main_context.h"
#include "main/shell/action_set.h"
#include "main/shell/main_window.h"
#include "wall/wnd_mgr.h"

#include <QAction>
#include <cmath>
#include <QEvent>
#include <QSlider>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

namespace vx {

namespace {
// Paired by index with kRates, so both arrays must keep the same order and length.
const char* const kRateActions[] = {"actRate100", "actRate75", "actRate50", "actRate30"};
constexpr double kRates[] = {1.0, 0.75, 0.5, 0.3};
constexpr double kMinRate = 0.05;
constexpr double kStep = 1.1;
}  // namespace

QString zoomCaption(double dispRate) {
    return QString::asprintf("%.1f%%", dispRate * 100.0);
}

int zoomPosition(double dispRate, int maximum) {
    return int(delphiRound((dispRate - kMinRate) * maximum / (1.0 - kMinRate)));
}

// Inverse of zoomPosition up to rounding: position 47 of 100 gives 0.4965, not 0.5. An empty range
// gives 1.0 instead of dividing by zero.
double zoomRateOf(int position, int maximum) {
    return maximum > 0 ? position * (1.0 - kMinRate) / maximum + kMinRate : 1.0;
}

ZoomBar::ZoomBar(MainWindow& window) : QObject(&window), window_(window) {
    slider_ = window.findChild<QSlider*>(QStringLiteral("tbDispRate"));
    timer_ = window.timer(QStringLiteral("tmrRate"));
    caption_ = window.action(QStringLiteral("btnDispRate"));
    // The percentage is a text: its button shows it beside the icon.
    if (auto* bar = window.findChild<QToolBar*>(QStringLiteral("barScale")); bar && caption_) {
        if (auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(caption_))) {
            button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
            button->setPopupMode(QToolButton::MenuButtonPopup);
        }
    }
    if (slider_) {
        slider_->setRange(0, 100);
        slider_->setTickInterval(5);
        connect(slider_, &QSlider::valueChanged, this, &ZoomBar::sliderMoved);
    }
    if (timer_) {
        timer_->setSingleShot(true);
        connect(timer_, &QTimer::timeout, this, &ZoomBar::timerTick);
    }
    ActionSet& a = window.actions();
    a.setHandler(QStringLiteral("btnDispRate"), [this] { fitCurrent(Fit::All); });
    a.setHandler(QStringLiteral("actFitAll"), [this] { fitCurrent(Fit::All); });
    a.setHandler(QStringLiteral("actFitWidth"), [this] { fitCurrent(Fit::Width); });
    a.setHandler(QStringLiteral("actFitHeight"), [this] { fitCurrent(Fit::Height); });
    for (size_t i = 0; i < std::size(kRateActions); ++i) {
        const double rate = kRates[i];
        a.setHandler(QString::fromLatin1(kRateActions[i]), [this, rate] { setRate(rate); });
    }
    a.setHandler(QStringLiteral("btnRateInc"), [this] { scaleBy(kStep); });
    a.setHandler(QStringLiteral("btnRateDec"), [this] { scaleBy(1.0 / kStep); });

    for (int g = 0; g < MainContext::kGroupCount; ++g) {
        if (WndMgr* c = window.canvas(g)) {
            // The group's hand rate is settled first, because dispRateChanged stores the zoom;
            // canvases that are not current leave the caption and slider alone.
            connect(c, &WndMgr::dispRateChange, this, [this, c, g] {
                canvasRateChanged(g);
                if (c == window_.currentCanvas())
                    dispRateChanged();
            });
            c->installEventFilter(this);
        }
    }
    window.installEventFilter(this);
    for (int g = 0; g < MainContext::kGroupCount; ++g)
        restoreZoom(g);
    if (QTabWidget* tabs = window.wallTabs())
        connect(tabs, &QTabWidget::currentChanged, this, &ZoomBar::groupChanged);
    // A language switch gives every action its caption again: the zoom shows once that is done.
    connect(&getLangManager(), &LangMgr::languageChanged, this, &ZoomBar::dispRateChanged,
            Qt::QueuedConnection);
    dispRateChanged();
}

// The handlers capture this, so they are emptied before the object goes.
ZoomBar::~ZoomBar() {
    for (const char* name :
         {"btnDispRate", "actFitAll", "actFitWidth", "actFitHeight", "btnRateInc", "btnRateDec"})
        window_.actions().setHandler(QString::fromLatin1(name), {});
    for (const char* name : kRateActions)
        window_.actions().setHandler(QString::fromLatin1(name), {});
}

// Falls back to 0 when no canvas matches, so the result can index the per-group arrays without a
// check.
int ZoomBar::currentGroup() const {
    const WndMgr* current = window_.currentCanvas();
    for (int g = 0; g < MainContext::kGroupCount; ++g) {
        if (window_.canvas(g) == current)
            return g;
    }
    return 0;
}

ZoomBar::Fit ZoomBar::fit() const {
    return fits_[size_t(currentGroup())];
}

void ZoomBar::groupChanged() {
    dispRateChanged();
    // A group shown for the first time (or fitted before) fits its wall to its canvas.
    if (const Fit fit = fits_[size_t(currentGroup())]; fit != Fit::None)
        QMetaObject::invokeMethod(
            this,
            [this, fit, g = currentGroup()] {
                if (currentGroup() == g && fits_[size_t(g)] == fit)
                    fitCurrent(fit);
            },
            Qt::QueuedConnection);
}

namespace {
// These names are what the configuration holds. Renaming one makes values already saved under it
// unreadable, and restoreZoom would ignore them.
constexpr std::pair<ZoomBar::Fit, const char*> kFitNames[] = {
    {ZoomBar::Fit::All, "All"}, {ZoomBar::Fit::Width, "Width"}, {ZoomBar::Fit::Height, "Height"}};
const QString kZoomSection = QStringLiteral("Zoom");
QString zoomKey(int group) {
    return QStringLiteral("Group%1").arg(group);
}
}  // namespace

// A stored value is either a fit name or a rate such as "0.7500". A missing, unparsable or
// non-positive value leaves the group's defaults in place.
void ZoomBar::restoreZoom(int group) {
    const QString stored =
        window_.context().config().readString(kZoomSection, zoomKey(group), QString());
    if (stored.isEmpty())
        return;
    for (const auto& [fit, name] : kFitNames) {
        if (stored.compare(QLatin1String(name), Qt::CaseInsensitive) == 0) {
            fits_[size_t(group)] = fit;
            return;
        }
    }
    bool ok = false;
    const double rate = stored.toDouble(&ok);
    if (!ok || rate <= 0.0)
        return;
    // Both are set before the canvas is touched, since a rate change it reports is judged against
    // them in canvasRateChanged.
    fits_[size_t(group)] = Fit::None;
    handRates_[size_t(group)] = rate;
    if (WndMgr* c = window_.canvas(group))
        c->setDispRate(rate);
}

// Tells the operator's zoom from one the canvas made itself. After a wheel or touch the new rate
// becomes the hand rate and the mark is used up. Otherwise, in a group without a fit, a rate that
// left the hand rate is put back: with 0.75 set by hand and the canvas now at 0.62, 0.75 is set
// again.
void ZoomBar::canvasRateChanged(int group) {
    WndMgr* c = window_.canvas(group);
    const auto g = size_t(group);
    if (!c)
        return;
    if (byHand_[g]) {
        byHand_[g] = false;
        handRates_[g] = c->dispRate();
        return;
    }
    if (fits_[g] != Fit::None || !handRates_[g] || std::abs(c->dispRate() - *handRates_[g]) < 1e-6)
        return;
    // After the canvas's own step (it may centre its view after the fit).
    QMetaObject::invokeMethod(
        this,
        [this, group] {
            // Checked anew, because a fit or another hand zoom may have come in since this was
            // queued.
            const auto g = size_t(group);
            WndMgr* c = window_.canvas(group);
            if (c && fits_[g] == Fit::None && handRates_[g] && !byHand_[g])
                c->setDispRate(*handRates_[g]);
        },
        Qt::QueuedConnection);
}

void ZoomBar::storeZoom(int group) {
    const WndMgr* c = window_.canvas(group);
    if (!c)
        return;
    // Four decimals, so 0.75 is stored as "0.7500"; an active fit replaces the number with its
    // name.
    QString value = QString::number(c->dispRate(), 'f', 4);
    for (const auto& [fit, name] : kFitNames) {
        if (fits_[size_t(group)] == fit)
            value = QLatin1String(name);
    }
    EncryptIniFile& config = window_.context().config();
    // Called on every rate change of the current canvas, so an unchanged value is not written
    // again.
    if (config.readString(kZoomSection, zoomKey(group), QString()) != value)
        config.writeString(kZoomSection, zoomKey(group), value);
}

void ZoomBar::dispRateChanged() {
    const WndMgr* c = window_.currentCanvas();
    if (!c)
        return;
    // The fit ends only by a zoom of the operator's (zoomedByHand); a fit the canvas made
    // itself (after the walls were read) keeps it, so the next resize fits again.
    storeZoom(currentGroup());
    if (caption_)
        caption_->setText(zoomCaption(c->dispRate()));
    // setValue emits valueChanged, which leads to sliderMoved. Without the flag the timer would
    // start and set the rounded slider rate on the canvas, turning 0.5 into 0.4965 and ending the
    // fit.
    if (slider_ && !updating_) {
        updating_ = true;
        slider_->setValue(zoomPosition(c->dispRate(), slider_->maximum()));
        updating_ = false;
    }
}

void ZoomBar::fitCurrent(Fit fit) {
    WndMgr* c = window_.currentCanvas();
    if (!c)
        return;
    switch (fit) {
        case Fit::All:
            c->fitAll();
            break;
        case Fit::Width:
            c->fitWidth();
            break;
        case Fit::Height:
            c->fitHeight();
            break;
        case Fit::None:
            break;
    }
    // Recorded after the canvas has fitted. If the fit's own rate change made canvasRateChanged
    // queue a return to the old hand rate, that call now finds a fit and does nothing.
    fits_[size_t(currentGroup())] = fit;
    if (fit != Fit::None)
        handRates_[size_t(currentGroup())].reset();
    dispRateChanged();
}

void ZoomBar::zoomedByHand(int group) {
    fits_[size_t(group)] = Fit::None;
}

void ZoomBar::setRate(double rate) {
    zoomedByHand(currentGroup());
    if (WndMgr* c = window_.currentCanvas()) {
        // Set beforehand so that the change reported by setDispRate matches the hand rate and is
        // not undone; read back afterwards to keep the rate the canvas really took.
        handRates_[size_t(currentGroup())] = rate;
        c->setDispRate(rate);
        handRates_[size_t(currentGroup())] = c->dispRate();
    }
    // Stored here too, so that leaving a fit is saved even if the canvas reports no change of
    // rate.
    storeZoom(currentGroup());
}

// Steps multiply: from 0.5 one step up gives 0.55, and one step down returns to 0.5.
void ZoomBar::scaleBy(double factor) {
    if (WndMgr* c = window_.currentCanvas())
        setRate(c->dispRate() * factor);
}

void ZoomBar::sliderMoved() {
    if (updating_ || !timer_)
        return;
    // Each move restarts the single-shot timer, so a drag sets the rate only once the slider has
    // rested for the timer's interval.
    timer_->start();
}

void ZoomBar::timerTick() {
    timer_->stop();
    if (slider_)
        setRate(zoomRateOf(slider_->value(), slider_->maximum()));
}

// Watches the window and its canvases without consuming events: the base class returns false, so
// the canvas still handles them. The hand marks are therefore set before the canvas zooms and
// reports its new rate.
bool ZoomBar::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &window_ && event->type() == QEvent::Show && !shown_) {
        // The window fits the wall when it first shows; the fit then follows its size.
        shown_ = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (const Fit fit = this->fit(); fit != Fit::None)
                    fitCurrent(fit);
            },
            Qt::QueuedConnection);
    }
    // The wheel and a pinch zoom the canvas by hand.
    if (event->type() == QEvent::Wheel || event->type() == QEvent::TouchBegin) {
        for (int g = 0; g < MainContext::kGroupCount; ++g) {
            if (watched == window_.canvas(g)) {
                zoomedByHand(g);
                byHand_[size_t(g)] = true;
            }
        }
    }
    if (event->type() == QEvent::Resize && watched == window_.currentCanvas() &&
        fit() != Fit::None) {
        const Fit fit = this->fit();
        // After the canvas took its new size.
        QMetaObject::invokeMethod(
            this,
            [this, fit] {
                // Skipped if the fit changed or a hand zoom ended it in the meantime.
                if (this->fit() == fit)
                    fitCurrent(fit);
            },
            Qt::QueuedConnection);
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace vx
