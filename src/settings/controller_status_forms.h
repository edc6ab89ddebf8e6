#pragma once
// Small dialogs that read or set one controller feature each: the DDR3 error counters of
// input and output channels, the no-signal background colour of inputs, the network
// background picture of the wall and the EDID file for an input.

#include "foundation/delphi/color.h"
#include "foundation/delphi/rect.h"
#include "foundation/device/input_param_commands.h"
#include "foundation/ui/cn_translate_form.h"

#include <QList>
#include <QString>
#include <memory>
#include <optional>

class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTableWidget;

namespace vx {

class ControllerChannel;
class CtrlLink;
class CtrlWriteWait;
class DeviceMagr;

// --- DDR3 counters -------------------------------------------------------------------------

// One row of the DDR3 table: its type ("in", "out" or empty) and channel (0: none).
struct Ddr3Row {
    QString type;
    int channel = 0;
};

// The row "增加" appends to `rows`: with fewer than three rows (the new one counted) channel
// 1 and no type; otherwise the type of the row before it and a channel that continues the
// step from the nearest earlier row of that type (1 when there is none).
Ddr3Row nextDdr3Row(const QList<Ddr3Row>& rows);

// "读取" reads the counters while "正在与控制器通讯……" shows; without a controller (demo mode)
// nothing is read and the dialog says there is nothing to read.
class FrmReadDDR3Status : public CnTranslateForm {
    Q_OBJECT
public:
    FrmReadDDR3Status(DeviceMagr& magr, QWidget* parent = nullptr);
    ~FrmReadDDR3Status() override;

    QTableWidget* tvParams = nullptr;  // "参数"
    QPushButton* btnAdd = nullptr;
    QPushButton* btnDelete = nullptr;
    QPushButton* btnRead = nullptr;
    QPushButton* btnClose = nullptr;
    QLabel* lblBusy = nullptr;
    QLabel* lblNothingToRead = nullptr;

    void addRow();
    void deleteRow();
    // Reads the counters of the rows on the link's worker; they show when it is done.
    void readCounters();
    bool reading() const;
    QList<Ddr3Row> rows() const;
    void setRow(int row, const Ddr3Row& values);

private:
    DeviceMagr& magr_;
    std::unique_ptr<CtrlLink> link_;
};

void showDDR3Status(QWidget* parent = nullptr);

// --- No-signal background colour -----------------------------------------------------------

// The current colour shows once it was read ("正在与控制器通讯……" meanwhile, and OK grey:
// it would send a colour the operator never chose); without a controller (demo mode) nothing is read and the dialog says there is nothing to read.
class FrmSetupBackground : public CnTranslateForm {
    Q_OBJECT
public:
    FrmSetupBackground(ControllerChannel& channel, int inputChannel, QWidget* parent = nullptr);
    ~FrmSetupBackground() override;

    QLabel* lblCurrent = nullptr;        // "当前颜色", no colour until read
    QPushButton* btnNewColor = nullptr;  // "新选颜色"
    QRadioButton* rbCurrent = nullptr;   // "当前通道"
    QRadioButton* rbAll = nullptr;       // "所有通道"
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;
    QLabel* lblBusy = nullptr;
    QLabel* lblNothingToRead = nullptr;

    TColor chosenColor() const { return chosen_; }
    void setChosenColor(TColor color);
    // Reads the channel's colour (once, when first shown) on the link's worker.
    void readCurrent();
    bool reading() const;
    // The channel's colour as read; nothing until then.
    std::optional<TColor> currentColor() const { return current_; }
    // Writes the chosen colour and closes once the controller took it; nothing while a read
    // or write runs, after a failed read, or before a colour was read or chosen. A refusal
    // or no answer is told and the dialog stays.
    void confirm();
    // A write went unanswered: the controller may hold it.
    bool mayHaveChanged() const;
    const CtrlWriteWait& writes() const { return *writes_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool mayWrite() const;
    void updateOk();
    static std::optional<TColor> readColor(ControllerChannel& ch, int input);
    void showRead(TColor color);

    std::unique_ptr<CtrlLink> link_;
    CtrlWriteWait* writes_ = nullptr;
    int inputChannel_;
    TColor chosen_ = colors::clWhite;
    std::optional<TColor> current_;
    bool read_ = false;
    bool readFailed_ = false;
    bool chosenByOperator_ = false;
};

bool setupWallBackgroundColor(int inputChannel, QWidget* parent = nullptr);

// --- Network background picture ------------------------------------------------------------

struct NetBackgroundValues {
    bool useBackground = false;
    Rect rect;  // left, top, right, bottom
    bool fromSDCard = false;
    int seconds = 0;
    int minutes = 0;
    int indexEnd = 0;
    int indexBegin = 0;
    int index = 0;
    bool cycle = false;
};

// The values of an input's network background as the controller reported them. Without them
// (no controller to read them from: demo mode) the dialog says there is nothing to read, its
// controls are grey and empty, and only Cancel closes it.
class FrmNetBackground : public CnTranslateForm {
    Q_OBJECT
public:
    FrmNetBackground(const std::optional<NetBackgroundValues>& read, QWidget* parent = nullptr);

    QCheckBox* chkUse = nullptr;  // "使用底图"
    QSpinBox* seX = nullptr;
    QSpinBox* seY = nullptr;
    QSpinBox* seW = nullptr;
    QSpinBox* seH = nullptr;
    QRadioButton* rbNetwork = nullptr;  // "网络底图"
    QRadioButton* rbCycle = nullptr;    // "SD卡轮巡"
    QRadioButton* rbPicture = nullptr;  // "SD卡指定图片"
    QSpinBox* seBegin = nullptr;
    QSpinBox* seEnd = nullptr;
    QSpinBox* seMinutes = nullptr;
    QSpinBox* seSeconds = nullptr;
    QSpinBox* seIndex = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;
    QLabel* lblNothingToRead = nullptr;

    NetBackgroundValues values() const;

private:
    void applyUse();
};

// True with the edited values on OK; never with nothing read.
bool editNetBackground(std::optional<NetBackgroundValues>& values, QWidget* parent = nullptr);

// The eight bytes of an input's network background record: the source (0 network picture, 1 SD
// card), the cycle interval's seconds and minutes, the last and the first SD card index, the single
// picture's index, cycling (1) or one picture (0), and a byte the console carries unchanged.
NetBackgroundValues netBackgroundFromRecord(const NetBackgroundRecord& record);
// The record holding `values`; the carried byte is taken from `previous`. Values beyond a
// byte are clamped to 0..255.
NetBackgroundRecord netBackgroundToRecord(const NetBackgroundValues& values,
                                          const NetBackgroundRecord& previous);

// --- EDID file -----------------------------------------------------------------------------

class FrmEDIDModify : public CnTranslateForm {
    Q_OBJECT
public:
    explicit FrmEDIDModify(QWidget* parent = nullptr);

    QLineEdit* edtFile = nullptr;  // "选择EDID文件(*.DAT):"
    QPushButton* btnBrowse = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

    void browse();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// True and the chosen file on OK; false and an empty name otherwise.
bool selectEDIDFile(QString& fileName, QWidget* parent = nullptr);

}  // namespace vx
