#pragma once
// The monitor dialogs. "监视器配置" switches each monitor group of the first wall on or off
// and sets its size, and for the four sides whether the monitors are controlled over a link
// ("支持通讯控制", with "通讯设置" opening that side's display-wall link settings).
// "独立监视器定制" (from "高级设置") lays out the custom and splicing-output monitors on a copy
// of the wall: dragged from the list onto the wall, aligned, spaced and sized, with title,
// colours, linked matrix, output port and port filter per monitor. Both work on a copy of the
// groups in an INI text; OK copies the result back. No controller command is sent.

#include "foundation/ini/ini_file.h"
#include "foundation/ui/cn_translate_form.h"
#include "settings/held_values.h"
#include "settings/monitor_setup.h"

#include <QList>
#include <array>
#include <functional>
#include <memory>
#include <vector>

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;

namespace vx {

class SmallScr;
class WndMgr;

class FrmSmallScrCustom : public CnTranslateForm {
    Q_OBJECT
public:
    // Edits the groups in `ini` (read and, on OK, written) on a copy of `wall`'s geometry.
    FrmSmallScrCustom(IniFile& ini, const WndMgr& wall, QWidget* parent = nullptr);
    ~FrmSmallScrCustom() override;

    WndMgr* canvas = nullptr;
    QListWidget* lbMonitors = nullptr;
    QLabel* lblSelected = nullptr;
    QLineEdit* edTitle = nullptr;
    QSpinBox* seOutPort = nullptr;
    QComboBox* cbBackColor = nullptr;
    QComboBox* cbTitleColor = nullptr;
    QComboBox* cbTextColor = nullptr;
    QComboBox* cbMatrix = nullptr;  // "VGA", "DVI", "VIDEO", "HDMI", "SDI"
    QLineEdit* edFilter = nullptr;
    QSpinBox* seWidth = nullptr;
    QSpinBox* seHeight = nullptr;
    QAction* actZoomIn = nullptr;
    QAction* actZoomOut = nullptr;
    QAction* actFitAll = nullptr;
    QAction* actDelete = nullptr;
    QAction* actGrow = nullptr;
    QAction* actShrink = nullptr;
    QAction* actAlignH = nullptr;
    QAction* actAlignV = nullptr;
    QAction* actSameSize = nullptr;
    QAction* actSpaceH = nullptr;
    QAction* actSpaceV = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

    // The monitors selected on the canvas.
    std::vector<SmallScr*> selection() const;
    // The unplaced monitors the list shows, in its order.
    const std::vector<SmallScr*>& listed() const { return listed_; }
    // Drops the selected list items at a point of the canvas (client pixels).
    void dropAt(QPoint client);
    // Refreshes the list, the actions and the property panel after any change.
    void refresh();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refreshList();
    void refreshActions();
    void refreshProperties();
    void editProperty(QObject* control);
    void changed();

    IniFile& ini_;
    std::vector<SmallScr*> listed_;
    bool refreshing_ = false;
};

bool showSmallScrCustom(IniFile& ini, const WndMgr& wall, QWidget* parent = nullptr);

class FrmSmallScr : public CnTranslateForm {
    Q_OBJECT
public:
    // The link settings of one side (1 left, 2 right, 3 top, 4 bottom) with its rows and
    // columns.
    using LinkSettings = std::function<void(int linkKind, int rows, int cols, QWidget* parent)>;

    // Edits `wall`'s monitor groups; OK puts the result into `wall`.
    FrmSmallScr(WndMgr& wall, LinkSettings linkSettings, QWidget* parent = nullptr);
    ~FrmSmallScr() override;

    struct Side {
        QCheckBox* chkActive = nullptr;
        QSpinBox* seRows = nullptr;
        QSpinBox* seColumns = nullptr;
        QCheckBox* chkConn = nullptr;
        QPushButton* btnLink = nullptr;
    };
    std::array<Side, 4> sides;
    QCheckBox* chkCustom = nullptr;
    QSpinBox* seCustomCount = nullptr;
    QCheckBox* chkOutput = nullptr;  // not shown
    QSpinBox* seOutputCount = nullptr;
    QPushButton* btnAdvanced = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

    // The private copy of the groups.
    WndMgr& privateCanvas() { return *private_; }
    IniFile& ini() { return ini_; }
    // The controls into the private canvas and the INI text.
    void applyChoices();
    // "高级设置" with the editor's answer given (tests) or asked (nothing given).
    void advanced(std::function<bool(IniFile&, const WndMgr&)> editor = {});
    bool confirm();

private:
    void updateEnabling();

    WndMgr& wall_;
    LinkSettings linkSettings_;
    IniFile ini_;
    std::unique_ptr<WndMgr> private_;
    // The free groups (custom, splicing output) as they were when the dialog opened.
    std::array<monitors::GroupChoice, 2> readFree_{};
    HeldValues held_;
};

// Shows the dialog for a wall canvas; true on OK (the canvas then holds the new groups).
bool showSmallScrForm(WndMgr& wall, QWidget* parent = nullptr);

}  // namespace vx
