#pragma once
// Dialogs of the main window's wall operations: a window's position and size, the crop of
// the source shown in a window (previewed on the wall while it is edited), the choice of an
// input port to reuse when every port of a kind shows windows, and the countdown shown while
// the display wall powers on or off with a delay.

#include "foundation/delphi/rect.h"
#include "foundation/ui/cn_translate_form.h"
#include "settings/source_crop.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QTimer;
class QTreeWidget;

namespace vx {

// --- Window property -----------------------------------------------------------------------

class FrmSProperty : public CnTranslateForm {
    Q_OBJECT
public:
    FrmSProperty(const QString& caption, const Rect& rect, QWidget* parent = nullptr);

    QLineEdit* edtCaption = nullptr;  // "标题:", read only
    QSpinBox* seX = nullptr;
    QSpinBox* seY = nullptr;
    QSpinBox* seW = nullptr;
    QSpinBox* seH = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

    // (X, Y, X + W, Y + H).
    Rect rect() const;
};

// Edits the rectangle in place; true on OK. The caption is shown, never changed.
bool editWindowProperty(const QString& caption, Rect& rect, QWidget* parent = nullptr);

// --- Source crop ---------------------------------------------------------------------------

class VXSubWinForm : public CnTranslateForm {
    Q_OBJECT
public:
    static constexpr int kMaxMargin = 2048;
    static constexpr int kPreviewDelayMs = 300;

    VXSubWinForm(const SourceCrop& crop, std::optional<CropPreviewTarget> target,
                 QWidget* parent = nullptr);

    QLineEdit* edtCaption = nullptr;  // "标题:"
    QSpinBox* seLeft = nullptr;       // "左边:"
    QSpinBox* seTop = nullptr;        // "上边:"
    QSpinBox* seRight = nullptr;      // "右边:"
    QSpinBox* seBottom = nullptr;     // "下边:"
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;
    QTimer* tmrPreview = nullptr;

    SourceCrop crop() const;
    // Puts the shown margins on the window (what the timer does).
    void previewNow();

    // A change still waiting for its pause is shown first.
    void accept() override;
    // The window gets its own crop back.
    void reject() override;

private:
    void marginChanged();

    std::optional<CropPreviewTarget> target_;
    bool clamping_ = false;
};

// Edits the crop in place; true on OK. With a target the crop is shown on the wall while it
// is edited and the window's own crop is put back on Cancel.
bool editSourceCrop(SourceCrop& crop, std::optional<CropPreviewTarget> target,
                    QWidget* parent = nullptr);

// --- Input choice --------------------------------------------------------------------------

struct InputPortChoice {
    QString name;
    int channel = 0;
    int subChannel = 0;
};

class VXSelectInputChlForm : public CnTranslateForm {
    Q_OBJECT
public:
    VXSelectInputChlForm(const QString& kindName, const QList<InputPortChoice>& ports,
                         QWidget* parent = nullptr);

    QLabel* lblPrompt = nullptr;
    QTreeWidget* lvPorts = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

    // The selected row, -1 when none.
    int selectedIndex() const;
};

// "%d.%d" with the sub-channel when it is not 0, else "%d".
QString channelIdText(int channel, int subChannel);

// The index of the chosen port, -1 when cancelled.
int selectInputChannel(const QString& kindName, const QList<InputPortChoice>& ports,
                       QWidget* parent = nullptr);

// --- Power countdown -----------------------------------------------------------------------

// Counts the seconds down while the display wall powers on or off; the main window is
// disabled meanwhile and enabled again however the countdown ends. The form deletes itself
// when it closes.
class VXScrOpenDelayForm : public CnTranslateForm {
    Q_OBJECT
public:
    VXScrOpenDelayForm(bool opening, int seconds, QWidget* mainWindow, QWidget* parent = nullptr);
    ~VXScrOpenDelayForm() override;

    QLabel* lblInfo = nullptr;
    QProgressBar* pbProgress = nullptr;
    QTimer* tmrTick = nullptr;

    void tick();
    int remaining() const { return remaining_; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void releaseMainWindow();

    bool opening_;
    int remaining_;
    QPointer<QWidget> mainWindow_;
    bool started_ = false;
};

// Shows the countdown without waiting; the form is returned for the caller to follow.
VXScrOpenDelayForm* showScrOpenDelay(bool opening, int seconds, QWidget* mainWindow);

}  // namespace vx
