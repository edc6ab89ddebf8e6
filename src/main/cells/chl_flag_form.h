#pragma once
// "台标设置": one channel's logo with a live preview. The dialog works on a copy of the
// logo's settings: OK writes them back with the final rendering as the logo's mask;
// Cancel leaves the logo, its mask included, as it was. Without a controller (demo mode) the
// logo's switch was never read: the dialog shows the stored settings and their preview, says
// there is nothing to read, and neither the switch nor OK can be used.

#include "foundation/ui/cn_translate_form.h"
#include "main/cells/chl_flags.h"

#include <functional>

class QCheckBox;
class QComboBox;
class QFontComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace vx {

class VXChlFlagForm : public CnTranslateForm {
    Q_OBJECT
public:
    // `choosePicture` asks for a picture file ("" when cancelled).
    VXChlFlagForm(const ChlFlagItem& item, bool shown, QWidget* parent = nullptr,
                  std::function<QString()> choosePicture = {});

    QCheckBox* chkVisible = nullptr;
    QSpinBox* seX = nullptr;
    QSpinBox* seY = nullptr;
    QComboBox* cbbForeColor = nullptr;
    QCheckBox* chkBackColor = nullptr;
    QComboBox* cbbBackColor = nullptr;
    QRadioButton* rbText = nullptr;
    QFontComboBox* cbbFont = nullptr;
    QSpinBox* seFontSize = nullptr;
    QLineEdit* edtText = nullptr;
    QRadioButton* rbGraphic = nullptr;
    QPushButton* btnOpenPic = nullptr;
    QCheckBox* chkAutoSize = nullptr;
    QLabel* imgPreview = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;
    QLabel* lblNothingToRead = nullptr;

    // There is no controller to read the logo's switch from: says so; the settings can only
    // be looked at, the switch stays unticked and OK grey.
    void showNothingToRead();
    // The settings as the controls stand, with their rendering as the mask.
    ChlFlagItem edited() const;
    bool shown() const;
    const QImage& workingMask() const { return mask_; }
    void openPicture();
    void updatePreview();

private:
    void updateEnabling();
    QWidget* settingsGroup_ = nullptr;
    static void fillColors(QComboBox* box, bool withNone);
    static void selectColor(QComboBox* box, TColor color);
    static TColor colorOf(const QComboBox* box);

    ChlFlagItem work_;
    QImage mask_;
    std::function<QString()> choosePicture_;
};

// Shows the dialog for the item; on OK the item holds the new settings and mask and `shown`
// the display switch. True on OK.
bool showChlFlagForm(ChlFlagItem& item, bool& shown, QWidget* parent = nullptr);
// Shows the dialog modally with the stored settings and the switch not read (demo mode); only
// Cancel closes it.
void showChlFlagFormNothingRead(const ChlFlagItem& item, QWidget* parent = nullptr);

}  // namespace vx
