#pragma once
// The controller settings dialog of LED walls ("控制器设置", opened maximised): per wall group
// the output resolution and refresh rate, the logical sub-screens, the display name, "隐藏分组",
// the layer mode and the LED screens, laid out on a wall canvas in LED design mode with a
// property list. It opens at once; the controller is read from the event loop while the
// dialog shows its busy line. Without a controller (demo mode) nothing is read: the dialog
// shows the stored settings and says there is nothing to read. OK stores the settings, queues
// the frames and waits for the controller's answers: a refused or lost frame is shown and the
// dialog stays open.

#include "foundation/ui/cn_translate_form.h"
#include "settings/held_values.h"
#include "settings/led_setup.h"

#include <QList>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTableWidget;
class QTabWidget;

namespace vx {

class CtrlLink;
class CtrlWriteWait;
class ResolutionControls;
class WndMgr;

struct LedPage {
    QWidget* page = nullptr;
    ResolutionControls* resolution = nullptr;
    QLabel* lblName = nullptr;
    QLineEdit* edName = nullptr;
    QSpinBox* seSubRows = nullptr;
    QSpinBox* seSubColumns = nullptr;
    QCheckBox* chkHideGroup = nullptr;
    QRadioButton* rbLayer4 = nullptr;
    QRadioButton* rbLayer8 = nullptr;
    QGroupBox* propertyGroup = nullptr;
    QTableWidget* properties = nullptr;  // "属性" / "数值", seven rows
    WndMgr* canvas = nullptr;
    QSpinBox* seBlockRows = nullptr;
    QSpinBox* seBlockColumns = nullptr;
    QPushButton* btnAddBlock = nullptr;
    QPushButton* btnDeleteLed = nullptr;
    QPushButton* btnClear = nullptr;
    QLabel* lblUnwritable = nullptr;  // why the page is not written, when it is not
    // The values the controller holds that the page's boxes cannot show (written back as read
    // while left unchanged).
    QLabel* lblOutside = nullptr;
};

class FrmYxCombSet : public CnTranslateForm {
    Q_OBJECT
public:
    FrmYxCombSet(LedSetup& setup, CtrlLink& link, QWidget* parent = nullptr);
    ~FrmYxCombSet() override;

    QTabWidget* pages = nullptr;
    QLabel* lblBusy = nullptr;
    QLabel* lblNothingToRead = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

    LedPage& page(int index) { return pages_[index]; }
    int pageCount() const { return int(pages_.size()); }
    bool ready() const { return ready_; }

    // The LED screens selected on a page's canvas.
    std::vector<LEDScreen*> selection(int pageIndex) const;
    // "添加拼接模式(&A)": a block of the spin edits' rows x columns of the resolution's size.
    void addBlock(int pageIndex);
    // "删除(&L)" and "清空(&N)", after the question.
    void deleteSelected(int pageIndex);
    void clearScreens(int pageIndex);
    // A value typed into a property row of a page (what Enter in the list commits).
    void commitProperty(int pageIndex, int row, const QString& text);
    // OK: stores, queues and closes once the controller accepted every frame. A page whose
    // values were not read (or cannot be written back) refuses with its reason, writing nothing.
    bool confirm();
    // A write of the dialog went unanswered: the controller may have taken it.
    bool mayHaveChanged() const;
    // The write and its wait (tests look at its deadline and reread).
    const CtrlWriteWait& writes() const { return *writes_; }

private:
    void build();
    void buildPage(int g);
    void showProperties(int g);
    void afterLedChange(int g);
    void setBusy(bool busy);
    void onWritten();
    void showRead(int g);
    void showUnwritable(int g);
    void showOutside(int g);
    // The text that tells why page `g` cannot be written; empty when it can.
    QString unwritableText(int g) const;

    LedSetup& setup_;
    CtrlLink& link_;
    CtrlWriteWait* writes_ = nullptr;
    QList<LedPage> pages_;
    HeldValues held_;
    bool ready_ = false;
    bool showing_ = false;  // the property list is being filled
};

// Shows the dialog; true when it closed with OK.
bool showYxCombSet(QWidget* parent = nullptr);

}  // namespace vx
