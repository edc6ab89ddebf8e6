#pragma once
// The zoom bar of the status bar ("缩放"): the percentage button (its drop-down fits or
// sets fixed rates), the "-" and "+" buttons and the track bar, kept in step with the
// current canvas's zoom whichever way it changed (these controls, the mouse wheel, a pinch,
// a fit). The track bar applies its position 750 ms after it stopped moving. A canvas that
// was fitted to the window fits again when the window is resized, until the operator zooms
// by hand.

#include <QObject>
#include <QString>
#include <array>
#include <optional>

class QAction;
class QSlider;
class QTimer;

namespace vx {

class MainWindow;
class WndMgr;

// "%.1f%%" of the rate x 100.
QString zoomCaption(double dispRate);
// Track bar position (0..maximum) of a rate, rounded to the nearest integer; and back.
int zoomPosition(double dispRate, int maximum);
double zoomRateOf(int position, int maximum);

class ZoomBar : public QObject {
    Q_OBJECT
public:
    enum class Fit { None, All, Width, Height };

    explicit ZoomBar(MainWindow& window);
    ~ZoomBar() override;

    QSlider* slider() const { return slider_; }
    QTimer* rateTimer() const { return timer_; }
    // The current group's fit.
    Fit fit() const;
    // Updates the caption and the track bar from the current canvas (also after the current
    // group changed).
    void dispRateChanged();
    // Fits the current canvas and remembers the fit.
    void fitCurrent(Fit fit);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setRate(double rate);
    void scaleBy(double factor);
    void sliderMoved();
    void timerTick();
    int currentGroup() const;
    void groupChanged();
    // The group's zoom in the main configuration ([Zoom] Group<n>: "All", "Width", "Height"
    // or a rate), so it is there again after a restart.
    void restoreZoom(int group);
    void storeZoom(int group);
    // A zoom of the operator's (buttons, track bar, wheel, pinch) ends the group's fit.
    void zoomedByHand(int group);
    // A group's canvas changed its zoom: by the operator's wheel or pinch it is the group's
    // zoom from now on; by the canvas itself (a fit after the walls were read, the first
    // show) while the group keeps a zoom of the operator's, that zoom is set again.
    void canvasRateChanged(int group);

    MainWindow& window_;
    QSlider* slider_ = nullptr;
    QTimer* timer_ = nullptr;
    QAction* caption_ = nullptr;
    // Every group fits its wall until its zoom is set otherwise.
    std::array<Fit, 4> fits_{Fit::All, Fit::All, Fit::All, Fit::All};
    // The operator's zoom of a group that is not fitted (stored, or set by hand).
    std::array<std::optional<double>, 4> handRates_{};
    // The next change of the group's canvas comes from the wheel or a pinch.
    std::array<bool, 4> byHand_{};
    bool updating_ = false;  // the bar moves the track bar itself
    bool shown_ = false;
};

}  // namespace vx
