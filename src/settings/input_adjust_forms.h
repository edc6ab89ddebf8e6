#pragma once
// The live input adjustment dialogs: video inputs (FrmVideoP, FrmMonitorV, FrmMVideoQuad,
// FrmMonitorV3, by card kind) and VGA inputs (FrmVgaP, FrmVga2P, by board generation). Each
// keeps the values it was opened with and sends them back on Cancel.

#include "foundation/device/device_jobs.h"
#include "foundation/device/input_param_commands.h"
#include "foundation/ui/cn_translate_form.h"

#include <QList>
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
    // A read of the form is running.
    bool reading() const { return jobs_->busy(); }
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
        jobs_->run(std::move(sequence), std::move(apply), this);
    }

protected:
    AdjustForm(ControllerChannel& channel, const char* name, const QString& caption,
               QWidget* parent);
    QSlider* addSlider(QGridLayout* grid, int row, const char* caption, const char* name,
                       int min, int max, int value);
    // Sets a slider without its change being sent.
    void setQuietly(QSlider* slider, int min, int max, int value);
    void finishLayout(QVBoxLayout* layout, bool withDefault);
    virtual void confirm() = 0;
    virtual void restore() = 0;
    virtual void resetDefaults() {}
    // The values the form was waiting for are shown (the derived form filled its controls):
    // the controls come back and the value texts follow their sliders.
    void takeValues();
    // The form's own parts that follow whether values are shown.
    virtual void valuesShown(bool shown) { (void)shown; }

    InputParamCommands cmds_;
    bool filling_ = false;

private:
    void done(int result) override;
    void showBusy(bool busy);
    void showValues(bool shown);
    bool closing_ = false;
    bool hasValues_ = true;
    // The widgets above the button row, grey while there are no values.
    QList<QWidget*> body_;
    QList<std::pair<QSlider*, QLabel*>> valueTexts_;
    std::unique_ptr<DeviceJobs> jobs_;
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

private:
    void fill(const VideoParams& p);
    void sendCrop(int item);
    void sendHeight(int to);
    void confirm() override;
    void restore() override;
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

private:
    void send();
    void confirm() override;
    void restore() override;

    int input_;
    int sub_;
    ParamValues original_;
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

private:
    void confirm() override;
    void restore() override;

    int input_;
    int sub_;
    ParamValues single_;
    ParamValues quad_;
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

private:
    void fill(const MonitorVideo3Params& p);
    void valuesShown(bool shown) override;
    void send();
    void confirm() override;
    void restore() override;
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

private:
    void fill(const ParamValues& v);
    void valuesShown(bool shown) override;
    void confirm() override;
    void restore() override;
    void resetDefaults() override;

    int input_;
    ParamValues original_;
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

private:
    void setMode(bool manual);
    void valuesShown(bool shown) override;
    void sendWindow();
    void confirm() override;
    void restore() override;

    int input_;
    ParamValues original_;
    VgaColour colour_;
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
