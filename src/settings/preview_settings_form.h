#pragma once
// "输入预监设置": the network settings of the input preview cards (address, mask and gateway
// per card channel) and how previews are shown (refresh rate, bandwidth or quality, the
// preview on the virtual wall and the hint in the input list). Ctrl+1 shows a button whose
// menu opens the codec dialogs of the shown card. With no card the card's fields are grey and
// OK takes how previews are shown alone; without a controller (demo mode) the dialog says
// there was nothing to read the cards from.

#include "foundation/device/preview_card_commands.h"
#include "foundation/ui/cn_translate_form.h"

#include <QList>
#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QSlider;
class QSpinBox;

namespace vx {

struct PreviewDisplayValues {
    int refreshRate = 1;                        // 1..20
    QString bandwidth = QStringLiteral("low");  // "low" or "normal"
    int quality = 1;                            // 1..5
    int hintAlpha = 10;                         // 10..100
    int hintSize = 0;                           // 0..100
    bool showInScreen = false;
    bool showInInput = false;
};

// The codec dialogs the advanced menu opens for a card's address.
struct PreviewCodecDialogs {
    std::function<void(const QString& ip, int subChannel)> videoParams;
    std::function<void(const QString& ip, int channel, int functionArg)> functionParams;
};

class VXPreviewCfgForm2 : public CnTranslateForm {
    Q_OBJECT
public:
    // The cards are sorted by channel number.
    VXPreviewCfgForm2(QList<PreviewRecord> cards, bool streamMode, int functionArg,
                      const PreviewDisplayValues& values, PreviewCodecDialogs codecDialogs,
                      QWidget* parent = nullptr);

    QComboBox* cbChannel = nullptr;  // "预监卡通道号:"
    QLineEdit* edtIP = nullptr;
    QLineEdit* edtMask = nullptr;
    QLineEdit* edtGateway = nullptr;
    QComboBox* cbBandwidth = nullptr;   // "图像带宽:"
    QSlider* tbQuality = nullptr;       // "图像质量:"
    QSpinBox* seRefreshRate = nullptr;  // "刷新速率:"
    QCheckBox* chkShowInScreen = nullptr;
    QCheckBox* chkShowInInput = nullptr;
    QSlider* tbHintSize = nullptr;
    QSlider* tbHintAlpha = nullptr;
    QPushButton* btnAdvanced = nullptr;  // "高级(&A)", hidden until Ctrl+1
    QMenu* pmAdvanced = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;
    QLabel* lblNothingToRead = nullptr;

    // Shows that there is no controller to read the cards from (demo mode).
    void showNothingToRead();
    const QList<PreviewRecord>& cards() const { return cards_; }
    PreviewDisplayValues values() const;
    void confirm();

private:
    void showCard(int index);
    void storeCard(int index);
    void applyHintChoice();
    void openVideoParams(int subChannel);
    void openFunctionParams();

    QList<PreviewRecord> cards_;
    bool streamMode_;
    int functionArg_;
    PreviewCodecDialogs codecDialogs_;
    int shown_ = -1;
};

// True on OK with the cards' addresses and the display values edited. `withoutController`:
// the cards could not be read, as there is no controller (demo mode); the dialog says so.
bool editPreviewSettings(QList<PreviewRecord>& cards, bool streamMode, int functionArg,
                         PreviewDisplayValues& values, const PreviewCodecDialogs& codecDialogs,
                         bool withoutController, QWidget* parent = nullptr);

}  // namespace vx
