#pragma once
// The live input adjustment dialogs: video inputs (FrmVideoP, FrmMonitorV, FrmMVideoQuad,
// FrmMonitorV3, by card kind) and VGA inputs (FrmVgaP, FrmVga2P, by board generation). Each
// keeps the values it was opened with and sends them back on Cancel.
//
// Their frames go to the controller once each and are answered: OK writes the values shown
// and closes once the controller took them; Cancel puts the opening values back (when
// anything was sent) and closes once the controller took them. A refusal or no answer is told
// and the dialog stays: after no answer it shows what the input holds once the controller
// answers again; a second Cancel after a told one closes without sending again. A value the
// input holds that a slider cannot show is told, and written back as read while the slider is
// left alone.

#include "foundation/device/input_param_commands.h"
#include "foundation/ui/cn_translate_form.h"
#include "settings/ctrl_write_wait.h"
#include "settings/held_values.h"

#include <QList>
#include <QSet>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

class QCheckBox;
class QGridLayout;
class QLabel;
class QPushButton;
class QRadioButton;
class QSlider;
class QVBoxLayout;

namespace vx {

class ControllerChannel;
class LiveAdjust;

// Shared frame of the adjustment dialogs: slider rows with their value texts, OK, Cancel and
// an optional Default button. The form's reads (the opening values, Default) run on its own
// worker (the window's thread never waits): meanwhile OK and Default are grey and
// "正在与控制器通讯……" shows; Cancel stays, and closing the form stops the read and its
// completion never runs.
// A form opened before its values are read shows no values: its controls are grey, their
// value texts empty and their sliders hidden (their room kept) until the values come
// (takeValues), or for good when there is nothing to read (demo mode: the note says so).
// Such a form sends nothing on OK or Cancel.
class AdjustForm : public CnTranslateForm {
    Q_OBJECT
public:
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;
    QPushButton* btnDefault = nullptr;
    QLabel* lblBusy = nullptr;
    QLabel* lblNothingToRead = nullptr;
    // What tells the values the input holds that the sliders cannot show (hidden when none).
    QLabel* lblOutside = nullptr;
    // A read of the form is running.
    bool reading() const { return link_->busy(); }
    // The form shows values of the input (as read, or as it was opened with).
    bool hasValues() const { return hasValues_; }

    // The values are still to be read: controls grey, value texts empty, nothing sent.
    void awaitValues();
    // There is no controller to read from: the note shows and the form stays without values.
    void showNothingToRead();
    // Runs `sequence` (reads over the channel it is given, returning a value) on the form's
    // worker; `apply` gets the value here later unless the form closed first.
    template <typename Sequence, typename Apply>
    void readOnWorker(Sequence sequence, Apply apply) {
        link_->read(std::move(sequence), std::move(apply), this);
    }
    // How the form reads the input again after a write went unanswered (see CtrlWriteWait).
    void setReread(CtrlWriteWait::Reread reread) { writes_->setReread(std::move(reread)); }
    // A write of the form went unanswered: the input may hold it.
    bool mayHaveChanged() const { return writes_->unanswered(); }
    const CtrlWriteWait& writes() const { return *writes_; }

protected:
    AdjustForm(ControllerChannel& channel, const char* name, const QString& caption,
               QWidget* parent);
    QSlider* addSlider(QGridLayout* grid, int row, const char* caption, const char* name,
                       int min, int max, int value);
    // Sets a slider without its change being sent; a value outside the range is kept (held).
    void setQuietly(QSlider* slider, int min, int max, int value);
    void setQuietly(QSlider* slider, int value);
    // The value a slider stands for: as held while left alone, else the operator's.
    int valueOf(const QSlider* slider) const;
    // The slider shows 255 - the value the input holds (a card that keeps it inverted): its
    // note names the value as held.
    void showsInverted(QSlider* slider) { inverted_.insert(slider); }
    void finishLayout(QVBoxLayout* layout, bool withDefault);
    // Queue the frames of OK (the values shown) and of Cancel (the opening values); false
    // when a frame could not be queued.
    virtual bool confirm() = 0;
    virtual bool restore() = 0;
    // The word of the form's main frame, told when nothing could be sent.
    virtual QString word() const = 0;
    virtual void resetDefaults() {}
    // The values the form was waiting for are shown (the derived form filled its controls):
    // the controls come back and the value texts follow their sliders.
    void takeValues();
    // The form's own parts that follow whether values are shown.
    virtual void valuesShown(bool shown) { (void)shown; }

    std::unique_ptr<CtrlLink> link_;  // before cmds_: the commands go through it
    InputParamCommands cmds_;
    bool filling_ = false;

private:
    void done(int result) override;
    void showBusy(bool busy);
    void showValues(bool shown);
    void showOutside();
    void finish(int result);
    enum class Closing { None, Confirm, Restore };
    Closing closing_ = Closing::None;
    bool finished_ = false;
    bool restoreTold_ = false;  // a Cancel's write was told as failed: the next one closes
    bool hasValues_ = true;
    CtrlWriteWait* writes_ = nullptr;
    HeldValues held_;
    QList<std::pair<QSlider*, const char*>> captions_;
    QSet<const QSlider*> inverted_;
    // The widgets above the button row, grey while there are no values.
    QList<QWidget*> body_;
    QList<std::pair<QSlider*, QLabel*>> valueTexts_;
};

class FrmVideoP : public AdjustForm {
    Q_OBJECT
public:
    FrmVideoP(ControllerChannel& channel, int input, const VideoParams& params,
              QWidget* parent = nullptr);
    QSlider* tbBrightness = nullptr;
    QSlider* tbContrast = nullptr;
    std::array<QSlider*, 4> tbCrop{};  // horizontal start, width, vertical start, height
    VideoParams params() const;
    // The input's values, as read: the form opens on them.
    void takeOpening(const VideoParams& params);

    // The input's values read again: shown, the opening values kept for Cancel.
    void showHeld(const VideoParams& p) { fill(p); }

private:
    void fill(const VideoParams& p);
    void sendCrop(int item);
    bool sendHeight(int to);
    bool confirm() override;
    bool restore() override;
    QString word() const override { return QStringLiteral("wpm2"); }
    void resetDefaults() override;

    int input_;
    VideoParams original_;
    int lastHeight_ = 0;
    LiveAdjust* picture_ = nullptr;
    QWidget* cropBox_ = nullptr;
};

class FrmMonitorV : public AdjustForm {
    Q_OBJECT
public:
    // values: contrast, brightness (kept inverted), left, right, top, bottom, quad, motion.
    FrmMonitorV(ControllerChannel& channel, int input, int sub, const ParamValues& values,
                QWidget* parent = nullptr);
    QSlider* tbBrightness = nullptr;
    QSlider* tbContrast = nullptr;
    std::array<QSlider*, 4> tbEdges{};
    QCheckBox* chkQuad = nullptr;
    QCheckBox* chkMotion = nullptr;
    ParamValues values() const;
    void takeOpening(const ParamValues& values);
    void showHeld(const ParamValues& values);

private:
    bool send();
    bool confirm() override;
    bool restore() override;
    QString word() const override { return QStringLiteral("wpm3"); }

    int input_;
    int sub_;
    ParamValues original_;
    ParamValues shownValues_;  // as read last: the fields no control shows go back so
    LiveAdjust* adjust_ = nullptr;
};

class FrmMVideoQuad : public AdjustForm {
    Q_OBJECT
public:
    // single: contrast, brightness, left, right, top, bottom, motion; quad: left, right, top,
    // bottom, motion, quad on.
    FrmMVideoQuad(ControllerChannel& channel, int input, int sub, const ParamValues& single,
                  const ParamValues& quad, QWidget* parent = nullptr);
    QSlider* tbBrightness = nullptr;
    QSlider* tbContrast = nullptr;
    std::array<QSlider*, 4> tbEdges{};
    QCheckBox* chkMotion = nullptr;
    std::array<QSlider*, 4> tbQuadEdges{};
    QCheckBox* chkQuadMotion = nullptr;
    QCheckBox* chkQuadOn = nullptr;
    ParamValues single() const;
    ParamValues quad() const;
    void takeOpening(const ParamValues& single, const ParamValues& quad);
    void showHeld(const ParamValues& single, const ParamValues& quad);

private:
    bool confirm() override;
    bool restore() override;
    QString word() const override { return QStringLiteral("wpm5"); }

    int input_;
    int sub_;
    ParamValues single_;
    ParamValues quad_;
    ParamValues heldSingle_;  // as read last
    ParamValues heldQuad_;
    LiveAdjust* singleAdjust_ = nullptr;
    LiveAdjust* quadAdjust_ = nullptr;
};

class FrmMonitorV3 : public AdjustForm {
    Q_OBJECT
public:
    FrmMonitorV3(ControllerChannel& channel, int input, int sub, const MonitorVideo3Params& p,
                 QWidget* parent = nullptr);
    QSlider* tbBrightness = nullptr;
    QSlider* tbContrast = nullptr;
    std::array<QSlider*, 4> tbWindow{};  // left edge, horizontal width, top edge, vertical width
    QLabel* lblStandard = nullptr;
    MonitorVideo3Params params() const;
    void takeOpening(const MonitorVideo3Params& p);
    void showHeld(const MonitorVideo3Params& p) { fill(p); }

private:
    void fill(const MonitorVideo3Params& p);
    void valuesShown(bool shown) override;
    bool send();
    bool confirm() override;
    bool restore() override;
    QString word() const override { return QStringLiteral("wpm7"); }
    void resetDefaults() override;

    int input_;
    int sub_;
    MonitorVideo3Params original_;
    MonitorVideo3Params current_;
    LiveAdjust* adjust_ = nullptr;
};

struct VgaColour {
    quint32 value = 0;
    bool present = false;
};

class FrmVgaP : public AdjustForm {
    Q_OBJECT
public:
    // values: contrast, brightness (inverted), frequency, phase, left, right, top, bottom.
    FrmVgaP(ControllerChannel& channel, int input, const ParamValues& values, VgaColour colour,
            std::optional<bool> autoAdjust, QWidget* parent = nullptr);
    QSlider* tbLeft = nullptr;
    QSlider* tbTop = nullptr;
    QSlider* tbFrequency = nullptr;
    QSlider* tbWidth = nullptr;
    QSlider* tbHeight = nullptr;
    QSlider* tbBrightness = nullptr;
    QSlider* tbContrast = nullptr;
    QSlider* tbPhase = nullptr;
    std::array<QSlider*, 3> tbColour{};
    QCheckBox* chkAuto = nullptr;
    ParamValues values() const;
    quint32 colour() const;
    // "...": a typed value recentres its track bar (frequency ± 20, width ± 10, height ± 5).
    void typeValue(QSlider* slider, int spread);
    void takeOpening(const ParamValues& values, VgaColour colour, std::optional<bool> autoAdjust);
    void showHeld(const ParamValues& values, VgaColour colour, std::optional<bool> autoAdjust);

private:
    void fill(const ParamValues& v);
    void showColour(quint32 value);
    void valuesShown(bool shown) override;
    bool confirm() override;
    bool restore() override;
    QString word() const override { return QStringLiteral("wpm1"); }
    void resetDefaults() override;

    int input_;
    ParamValues original_;
    ParamValues shownValues_;  // as read last
    quint32 shownColour_ = 0;
    VgaColour colour_;
    std::optional<bool> auto_;
    LiveAdjust* params_ = nullptr;
    LiveAdjust* colourAdjust_ = nullptr;
    QWidget* colourBox_ = nullptr;
};

class FrmVga2P : public AdjustForm {
    Q_OBJECT
public:
    // values: brightness, contrast, phase; window: the ten values the card reports, nothing
    // when its read failed.
    FrmVga2P(ControllerChannel& channel, int input, const ParamValues& values, VgaColour colour,
             std::optional<ParamValues> window, QWidget* parent = nullptr);
    QSlider* tbBrightness = nullptr;
    QSlider* tbContrast = nullptr;
    QSlider* tbPhase = nullptr;
    std::array<QSlider*, 3> tbColour{};
    QRadioButton* rbAuto = nullptr;
    QRadioButton* rbManual = nullptr;
    std::array<QSlider*, 3> tbWindow{};  // left edge, top edge, sampling width
    ParamValues values() const;
    quint32 colour() const;
    ParamValues window() const { return window_; }
    void takeOpening(const ParamValues& values, VgaColour colour,
                     std::optional<ParamValues> window);
    void showHeld(const ParamValues& values, VgaColour colour, std::optional<ParamValues> window);

private:
    void setMode(bool manual);
    void valuesShown(bool shown) override;
    bool sendWindow();
    bool confirm() override;
    bool restore() override;
    QString word() const override { return QStringLiteral("wrv1"); }

    int input_;
    ParamValues original_;
    VgaColour colour_;
    ParamValues shownValues_;  // as read last
    bool windowRead_ = false;
    ParamValues window_;
    ParamValues windowOriginal_;
    LiveAdjust* params_ = nullptr;
    LiveAdjust* colourAdjust_ = nullptr;
    LiveAdjust* windowAdjust_ = nullptr;
    QWidget* colourBox_ = nullptr;
    QLabel* noWindow_ = nullptr;
};

// Opens the dialog of an input's signal type (1 VGA, 3 video, 7 and 8 the split video cards,
// 13 with a sub-channel; `vgaCardKind` 1 takes the second VGA board) at once, window-modal
// without waiting, and reads the input's values into it on the dialog's worker (busy
// meanwhile; closing the dialog ends the read). A failed read says so and closes the dialog,
// unless `openOnFailedRead` (developer mode): then the dialog shows what the failed read left.
// Without a controller (`channel` offline: demo mode) nothing is read and the dialog says
// there is nothing to read. False when the type has no dialog; else true, and `done` (when
// set) learns later whether the dialog was confirmed (false after a failed read).
bool editInputAdjust(ControllerChannel& channel, int signalType, int input, int sub,
                     int vgaCardKind, bool openOnFailedRead, QWidget* parent = nullptr,
                     std::function<void(bool accepted)> done = {});
bool hasInputAdjust(int signalType, int sub);

}  // namespace vx
