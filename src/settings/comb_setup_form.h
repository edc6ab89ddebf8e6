#pragma once
// The controller settings dialog of grid walls ("控制器设置"): one output page per wall group
// (or one without groups) and, for older controllers, the input card page. It opens at once;
// the controller is read from the event loop while the dialog shows its busy line. Without a
// controller (demo mode) nothing is read: the pages show the stored settings, without the
// layer mode and the input card page, and the dialog says there is nothing to read. OK and
// "应用(&A)" store the settings, queue the frames and wait for the controller's answers: a
// refused or lost frame is shown and OK stays open.

#include "foundation/ui/cn_translate_form.h"
#include "settings/comb_setup.h"
#include "settings/held_values.h"
#include "settings/snapshot_hooks.h"

#include <QList>
#include <array>
#include <memory>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSlider;
class QSpinBox;
class QTabWidget;

namespace vx {

class CtrlLink;
class CtrlWriteWait;
class IniSetting;

class ResolutionControls;

struct CombPage {
    QWidget* page = nullptr;
    ResolutionControls* resolution = nullptr;
    // The resolution controls' widgets.
    QSlider* tbResolution = nullptr;
    QLabel* lblResolution = nullptr;
    QComboBox* cbRefresh = nullptr;
    QLabel* lblLastMode = nullptr;
    QPushButton* btnAddRes = nullptr;
    QPushButton* btnDelRes = nullptr;
    QPushButton* btnAdvRes = nullptr;
    QLineEdit* edName = nullptr;
    QSpinBox* seScrLine = nullptr;
    QSpinBox* seScrColumn = nullptr;
    QLabel* lblLogical = nullptr;
    QSpinBox* seSubLine = nullptr;    // rows (LED mode: full height)
    QSpinBox* seSubColumn = nullptr;  // columns (LED mode: full width)
    QLabel* lblEdgeX = nullptr;
    QLabel* lblEdgeY = nullptr;
    QSpinBox* seEdgeX = nullptr;
    QSpinBox* seEdgeY = nullptr;
    QCheckBox* chkLed = nullptr;
    QCheckBox* chkFull = nullptr;
    QRadioButton* rbLayer4 = nullptr;
    QRadioButton* rbLayer8 = nullptr;
    QCheckBox* chkHideGroup = nullptr;
    // Why the page is not written as read: values outside the spin boxes, or nothing read.
    QLabel* lblNote = nullptr;
    // Edges X/Y, sub-screen rows/columns: what the spin boxes showed and what the wall holds
    // (they differ when the wall holds more than the boxes take); a value left as shown is
    // written back as held.
    std::array<int, 4> shown{};
    std::array<int, 4> held{};
};

class FrmCombSet : public CnTranslateForm {
    Q_OBJECT
public:
    // Reads the controller through `link` after the dialog was created (event loop).
    FrmCombSet(CombSetup& setup, CtrlLink& link, QWidget* parent = nullptr);
    ~FrmCombSet() override;

    QTabWidget* pages = nullptr;
    QComboBox* cbRotation = nullptr;  // "不旋转", "旋转90°", "旋转-90°"
    QCheckBox* chkBottomMonitor = nullptr;
    QSpinBox* seBottomCount = nullptr;
    QLabel* lblBusy = nullptr;
    QLabel* lblNothingToRead = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;
    QPushButton* btnApply = nullptr;
    // Input card page.
    QWidget* inputPage = nullptr;
    QLabel* lblDetected = nullptr;
    QLabel* lblConfigured = nullptr;
    QPushButton* btnDetect = nullptr;
    QPushButton* btnReadLast = nullptr;
    QComboBox* cbType = nullptr;
    QSpinBox* seStart = nullptr;
    QSpinBox* seCount = nullptr;
    QPushButton* btnConfigure = nullptr;

    CombPage& page(int index) { return pages_[index]; }
    int pageCount() const { return int(pages_.size()); }
    // The pages are built: after the controller was read, or at once without one.
    bool ready() const { return ready_; }
    // True after an OK or an "应用(&A)" whose writes the controller accepted.
    bool applied() const { return applied_; }
    // A write of the dialog went unanswered: the controller may have taken it.
    bool mayHaveChanged() const;
    const CtrlWriteWait& writes() const { return *writes_; }
    // The deadline of a write: its frames of the wall take up to ten seconds each.
    static constexpr int kWriteDeadlineMs = 11000;

    // Called after the controller accepted an OK or "应用(&A)".
    void setSnapshotHooks(SnapshotHooks hooks) { hooks_ = std::move(hooks); }
    // OK and "应用(&A)": false when the output channel check fails (nothing stored or sent).
    bool confirm(bool close);
    void moveTrackBar(int pageIndex, int position);
    void addResolution(int pageIndex);
    void advancedTiming(int pageIndex);
    void deleteResolution(int pageIndex);
    void detectCards();
    void readLastCards();
    void showLastCards();
    void chooseType(int index);
    void editRun();
    void sendRuns();

private:
    void build();
    void buildPage(int g);
    void fillResolution(int g);
    void applyLedMode(int g);
    void gather();
    void showRuns();
    void setBusy(bool busy);
    void onWritten();
    void showRead(int g);
    void showNote(int g);
    void showRotation();

    CombSetup& setup_;
    CtrlLink& link_;
    CtrlWriteWait* writes_ = nullptr;
    QList<CombPage> pages_;
    // The screens across and down (and the rotation) as read, where the boxes cannot show them.
    HeldValues held_;
    int rotationShown_ = 0;
    bool ready_ = false;
    bool applied_ = false;
    bool closeWhenSettled_ = false;
    bool editingRuns_ = false;
    SnapshotHooks hooks_;
};

// Shows the dialog; true when it closed with OK, or after an accepted "应用(&A)".
bool showCombSet(int controllerKind, int availableChannels, QWidget* parent = nullptr,
                 SnapshotHooks hooks = {});

// "拼接设置" of the edition without controller: the screens across and down of the first wall,
// stored in the settings on OK; nothing goes to a controller.
class FrmCombSet2 : public CnTranslateForm {
    Q_OBJECT
public:
    explicit FrmCombSet2(IniSetting& settings, QWidget* parent = nullptr);
    QSpinBox* seScrLine = nullptr;
    QSpinBox* seScrColumn = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

private:
    IniSetting& settings_;
};

bool showCombSet2(QWidget* parent = nullptr);

}  // namespace vx
