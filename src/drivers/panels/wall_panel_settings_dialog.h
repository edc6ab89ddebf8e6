#pragma once
// The display wall's panel settings ("大屏幕设置"): the panel protocol, the functions the
// operator may use (power, single cells, lamps, adjustment, colour), the power order and
// countdown, the panel numbering, the inputs offered with their tiling, matrix links and
// names, and the custom protocol's power command lines.

#include "foundation/settings/large_config.h"
#include "foundation/ui/cn_translate_form.h"

#include <functional>
#include <vector>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTableWidget;

namespace vx {

struct LargeScrClass;

class WallPanelSettingsDialog : public CnTranslateForm {
    Q_OBJECT
public:
    // filter: the protocol filter (empty: every protocol).
    WallPanelSettingsDialog(LargeConfig& config, int rows, int cols, const QString& filter,
                            QWidget* parent = nullptr);

    // The protocols offered, in registration order (the "无" item not counted).
    const std::vector<const LargeScrClass*>& offered() const { return offered_; }
    // Selects a protocol by id (empty: none).
    void selectProtocol(const QString& id);
    const LargeScrClass* selected() const;
    // Checks and stores everything; false (with the error shown) when a matrix-fed input
    // has no port links.
    bool store();
    // Opens the port link editor of an input row (only for a matrix-fed input): every
    // panel's number as the dialog numbers them now, with the row's links; true on OK.
    bool editPortLinks(int row);
    // The panel numbers of all cells in row order, by the numbering chosen in the dialog.
    QStringList cellIds() const;
    // The link editor (the "通道连接设置" dialog unless a test gives another).
    using LinkEditor =
        std::function<bool(const QStringList& ids, QStringList& values, QWidget* parent)>;
    void setLinkEditor(LinkEditor editor) { editLinks_ = std::move(editor); }

    QButtonGroup* rgType = nullptr;
    // Why the chosen protocol cannot address every panel of this wall; hidden when it can.
    QLabel* lblAddressProblem = nullptr;
    QCheckBox* chkUseCmdDelay = nullptr;
    QSpinBox* seCmdDelay = nullptr;
    QCheckBox* chkAllowOpenClose = nullptr;
    QCheckBox* chkAllowOpenCloseCell = nullptr;
    QCheckBox* chkOpenCloseDelay = nullptr;
    QSpinBox* seOpenCloseDelay = nullptr;
    QCheckBox* chkAllowChangeLamp = nullptr;
    QCheckBox* chkAllowAutoAdjust = nullptr;
    QCheckBox* chkAllowAutoColor = nullptr;
    QComboBox* cbbOpenCloseType = nullptr;
    QButtonGroup* rgID = nullptr;
    QLabel* lblIdPattern = nullptr;
    QPushButton* btnIdCustom = nullptr;
    QTableWidget* lstInput = nullptr;
    QComboBox* cbbCtrlChannel = nullptr;
    QGroupBox* grpCustom = nullptr;
    QPlainTextEdit* memOpen = nullptr;
    QPlainTextEdit* memClose = nullptr;

    // Columns of lstInput.
    enum Column { ColName, ColSwitch, ColMerge, ColMatrix, ColPorts, ColShownName };

protected:
    QString translationName() const override { return QStringLiteral("TLargeScrCfgForm"); }

private:
    void protocolChanged();
    void updateEnabled();
    void idModeChanged();
    LargeChannelArray rowChannels_;
    LargeConfig& config_;
    int rows_;
    int cols_;
    QStringList idCustom_;
    LinkEditor editLinks_;
    std::vector<const LargeScrClass*> offered_;
};

bool showLargeScrCfg(LargeConfig& config, int rows, int cols, const QString& filter,
                     QWidget* parent = nullptr);

}  // namespace vx
