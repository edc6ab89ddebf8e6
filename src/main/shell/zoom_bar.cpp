#include "main/shell/zoom_bar.h"

#include "foundation/delphi/rounding.h"
#include "main/shell/action_set.h"
#include "main/shell/main_window.h"
#include "wall/wnd_mgr.h"

#include <QAction>
#include <QEvent>
#include <QSlider>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

namespace vx {

namespace {
const char* const kRateActions[] = {"actRate100", "actRate75", "actRate50", "actRate30"};
constexpr double kRates[] = {1.0, 0.75, 0.5, 0.3};
constexpr double kMinRate = 0.05;
constexpr double kStep = 1.1;
}  // namespace

QString zoomCaption(double dispRate) {
    return QString::asprintf("%05.1f%%", dispRate * 100.0);
}

int zoomPosition(double dispRate, int maximum) {
    return int(delphiRound((dispRate - kMinRate) * maximum / (1.0 - kMinRate)));
}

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
            connect(c, &WndMgr::dispRateChange, this, [this, c] {
                if (c == window_.currentCanvas())
                    dispRateChanged();
            });
            c->installEventFilter(this);
        }
    }
    window.installEventFilter(this);
    if (QTabWidget* tabs = window.wallTabs())
        connect(tabs, &QTabWidget::currentChanged, this, &ZoomBar::dispRateChanged);
    dispRateChanged();
}

ZoomBar::~ZoomBar() {
    for (const char* name :
         {"btnDispRate", "actFitAll", "actFitWidth", "actFitHeight", "btnRateInc", "btnRateDec"})
        window_.actions().setHandler(QString::fromLatin1(name), {});
    for (const char* name : kRateActions)
        window_.actions().setHandler(QString::fromLatin1(name), {});
}

void ZoomBar::dispRateChanged() {
    const WndMgr* c = window_.currentCanvas();
    if (!c)
        return;
    // A zoom that no fit of ours made (the wheel, a pinch, a fixed rate) ends the fit; the
    // canvas telling the same rate again (as it does when it is resized) does not.
    if (!fitting_ && c->dispRate() != fittedRate_)
        fit_ = Fit::None;
    if (caption_)
        caption_->setText(zoomCaption(c->dispRate()));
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
    fitting_ = true;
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
    fitting_ = false;
    fit_ = fit;
    fittedRate_ = c->dispRate();
    dispRateChanged();
}

void ZoomBar::setRate(double rate) {
    if (WndMgr* c = window_.currentCanvas())
        c->setDispRate(rate);
}

void ZoomBar::scaleBy(double factor) {
    if (WndMgr* c = window_.currentCanvas())
        c->setDispRate(c->dispRate() * factor);
}

void ZoomBar::sliderMoved() {
    if (updating_ || !timer_)
        return;
    timer_->start();
}

void ZoomBar::timerTick() {
    timer_->stop();
    if (slider_)
        setRate(zoomRateOf(slider_->value(), slider_->maximum()));
}

bool ZoomBar::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &window_ && event->type() == QEvent::Show && !shown_) {
        // The window fits the wall when it first shows; the fit then follows its size.
        shown_ = true;
        QMetaObject::invokeMethod(
            this, [this] { fitCurrent(Fit::All); }, Qt::QueuedConnection);
    }
    if (event->type() == QEvent::Resize && fit_ != Fit::None &&
        watched == window_.currentCanvas()) {
        const Fit fit = fit_;
        // After the canvas took its new size.
        QMetaObject::invokeMethod(
            this,
            [this, fit] {
                if (fit_ == fit)
                    fitCurrent(fit);
            },
            Qt::QueuedConnection);
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace vx
