#pragma once
// The output timing editor: one output timing of a wall group with its porches, sync widths,
// totals, polarities and refresh rate, and the two values derived from them (horizontal scan
// rate and pixel clock). In new mode only the active size and the refresh rate are edited
// and the rest follows the reduced-blanking rules; in edit mode the size and refresh rate
// identify the timing and everything else is edited. The editor never talks to the
// controller; the combination dialogs store what it returns. A value of the timing its boxes
// cannot take (the controller reports up to 65535) is told and given back as it came while its
// box is left alone.

#include "foundation/settings/resolution.h"
#include "foundation/ui/cn_translate_form.h"
#include "settings/held_values.h"

#include <QString>
#include <optional>

class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QPushButton;
class QSpinBox;

namespace vx {

class ResolutionFiles;

namespace timing {

// Limits of the editor's boxes: what an output card can take. Nothing negative reaches the
// controller.
inline constexpr int kMaxActive = 8192;
inline constexpr int kMaxTotal = 16384;
inline constexpr int kMaxPorch = 4096;
inline constexpr double kMinRefresh = 1.0;
inline constexpr double kMaxRefresh = 480.0;

// The refresh rate of a VSYNC text ("59.94", "60RB"): the number without "RB"; nothing when it
// is none.
std::optional<double> refreshOf(const QString& vsync);
// Whether the text carries the reduced-blanking suffix.
bool isReducedBlanking(const QString& vsync);
// The VSYNC text of a refresh rate: the shortest decimal form, "RB" appended when asked.
QString vsyncText(double refresh, bool reducedBlanking);
// The whole refresh rate the controller's frames carry (halves to even).
int wireRefresh(const QString& vsync);

// "48.36k" for 60 Hz and 806 lines.
QString scanRateText(double refresh, int lineRate);
// "64.99584MHz" for 60 Hz, 806 lines and 1344 pixels.
QString pixelClockText(double refresh, int lineRate, int pixelRate);

// New-mode rules: the horizontal timing follows the active width, the vertical timing the
// active height (portrait walls take more vertical blanking).
void deriveHorizontal(Resulation& r);
void deriveVertical(Resulation& r);

}  // namespace timing

class FrmResolution : public CnTranslateForm {
    Q_OBJECT
public:
    // `files` (may be null) gives the standard timing the Default button restores.
    FrmResolution(int group, const Resulation& record, bool newMode, const ResolutionFiles* files,
                  QWidget* parent = nullptr);

    QSpinBox* seDE_Left = nullptr;     // horizontal front porch
    QSpinBox* seDE_Length = nullptr;   // active pixels
    QSpinBox* sePixelRate = nullptr;   // horizontal total
    QSpinBox* seHActive = nullptr;     // horizontal sync width
    QComboBox* cbHPolirity = nullptr;  // "+" / "-"
    QSpinBox* seDE_Top = nullptr;      // vertical front porch
    QSpinBox* seDE_Height = nullptr;   // active lines
    QSpinBox* seLineRate = nullptr;    // vertical total
    QSpinBox* seVActive = nullptr;     // vertical sync width
    QComboBox* cbVPolirity = nullptr;
    QDoubleSpinBox* seVsync = nullptr;  // refresh rate
    QLabel* lblScanRate = nullptr;
    QLabel* lblPixelClock = nullptr;
    QPushButton* btnDefault = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;
    // The values of the timing the boxes cannot show (hidden when none).
    QLabel* lblOutside = nullptr;

    // The record as the controls hold it (fields the editor does not show come from the
    // record passed in).
    Resulation edited() const;
    // Fills every control from the standard timing of the same size and refresh rate.
    void restoreDefault();
    // The stored refresh text was no number (the editor shows 60).
    bool badRefresh() const { return badRefresh_; }

private:
    void fill(const Resulation& r);
    void updateDerived();
    void onWidthChanged();
    void onHeightChanged();
    void showOutside();
    int polarity(const QComboBox* box, int held) const;

    HeldValues held_;
    int heldHPolarity_ = 0;
    int heldVPolarity_ = 0;
    int group_;
    Resulation original_;
    bool newMode_;
    const ResolutionFiles* files_;
    bool filling_ = false;
    bool badRefresh_ = false;
};

// Shows the editor; true on OK with `record` holding the edited timing (fields the editor does
// not show are kept), false with `record` unchanged.
bool editResolution(int group, Resulation& record, bool newMode, const ResolutionFiles* files,
                    QWidget* parent = nullptr);

}  // namespace vx
