#pragma once
// Test patterns on the outputs of one wall group: full-screen colours at a chosen brightness
// and four grids (halves, quarters and two grids whose counts are stored with the output
// timing). Every pattern goes to the controller at once; closing the dialog in any way takes
// the outputs out of test mode.

#include "foundation/ui/cn_translate_form.h"

#include <QList>
#include <array>
#include <functional>
#include <optional>
#include <utility>

class QGroupBox;
class QLabel;
class QPushButton;
class QSlider;
class QSpinBox;

namespace vx {

class ControllerChannel;
class CtrlLink;
class CtrlWriteWait;
class WallAppearanceCommands;
class LiveAdjust;
class ResolutionFiles;

struct ScreenTestModel {
    int width = 0;
    int height = 0;
    std::array<int, 3> color{255, 0, 0};
    int brightness = 100;  // percent
    int gridCounter = 0;

    // Each channel scaled by the brightness (whole percent, truncated).
    std::array<int, 3> scaledColor() const;
    // The grid of the next click (and the counter moves on): halves, quarters, then the two
    // stored grids.
    std::pair<int, int> nextGrid(const std::array<int, 4>& counts);
    // The first size that the grid counts do not divide: (size, count).
    std::optional<std::pair<int, int>> indivisible(const std::array<int, 4>& counts) const;
};

class FrmSTest : public CnTranslateForm {
    Q_OBJECT
public:
    // `groupNumber` ends every frame (0: none); `resolution` the refresh text of the group.
    FrmSTest(ControllerChannel& channel, int groupNumber, int width, int height,
             const QString& refresh, int wallGroup, ResolutionFiles* files,
             QWidget* parent = nullptr);
    ~FrmSTest() override;

    QList<QPushButton*> colorButtons;  // red, lime, blue, yellow, fuchsia, teal, white
    QSlider* tbBrightness = nullptr;   // position 0 is 100 %
    QLabel* lblPercent = nullptr;
    QPushButton* btnGrid = nullptr;
    QPushButton* btnAdvanced = nullptr;
    QGroupBox* gbGrid = nullptr;
    QSpinBox* edX1 = nullptr;
    QSpinBox* edY1 = nullptr;
    QSpinBox* edX2 = nullptr;
    QSpinBox* edY2 = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

    void clickColor(int index);
    void clickGrid();
    void sendColor();
    bool confirm();

protected:
    void done(int result) override;

private:
    std::array<int, 4> counts() const;
    // Queues a pattern frame; on the console's device manager its outcome is awaited (no
    // answer and a refusal are told), elsewhere it is queued unchecked.
    void send(const std::function<int(WallAppearanceCommands&)>& frame, const QString& word);

    ControllerChannel& ch_;
    CtrlLink* link_ = nullptr;
    CtrlWriteWait* writes_ = nullptr;
    int group_;
    int wallGroup_;
    QString refresh_;
    ResolutionFiles* files_;
    ScreenTestModel model_;
    LiveAdjust* adjust_ = nullptr;
    bool closed_ = false;
};

void showScreenTest(bool hasGroups, int height, int width, const QString& refresh, int group,
                    QWidget* parent = nullptr);

}  // namespace vx
