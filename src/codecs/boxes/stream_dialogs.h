#pragma once
// The encoder channel dialogs: "视频设置" (the encoding of the main or sub stream), "字符叠加"
// (the on-screen name: colour, position, on/off, placed by dragging a sample over a preview
// area) and "组播参数" (the multicast address, port and switch of a stream). Each reads the
// channel when it opens and sends on its OK button; the result shows before the dialog
// closes, and a failure keeps it open.

#include "codecs/boxes/box_worker.h"

#include <QDialog>
#include <QJsonArray>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QSlider;

namespace vx::codecs {

inline constexpr int kIpCvbs16DeviceType = 34;

// The picture sizes a stream offers: (text, "ImageSize" code).
QList<std::pair<QString, int>> videoImageSizes(int streamId, int deviceType);
// The bit rates a stream offers, and whether the list may be changed.
QList<int> videoBitRates(int streamId, int deviceKind, int deviceType, bool* editable = nullptr);
// The highest frame rate: "MaxFrameRate" when given and not 0, else 10 for MJPEG, else 30
// (the main stream of a kind-2 device ignores the encode mode).
int videoMaxFrameRate(int maxFrameRate, int encodeMode, int streamId, int deviceKind);

class VideoParamDlg : public QDialog {
    Q_OBJECT
public:
    VideoParamDlg(const QString& ip, int chnId, int deviceKind, int deviceType, BoxEnv env,
                  QWidget* parent = nullptr);
    BoxWorker& worker() { return *worker_; }
    void load(int streamId);
    // Checks the choices, sends them and closes on success.
    void send();
    // The element as sent, from the controls.
    VideoParam current() const;

    QComboBox* cbbStreamId = nullptr;
    QComboBox* cbb_EncodeMode = nullptr;
    QComboBox* cbbImageSize = nullptr;
    QComboBox* cbbBitRate = nullptr;
    QComboBox* cbbBitRateType = nullptr;
    QComboBox* cbbFrameRate = nullptr;
    QComboBox* cbbFrameNum = nullptr;
    QSlider* cxtrckbr1 = nullptr;
    QComboBox* cbbProfile = nullptr;

Q_SIGNALS:
    void loaded(bool ok);
    void sent(int result);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void fill(const QJsonArray& list, int streamId);
    void fillLists(int streamId, int encodeMode, int maxFrameRate);

    int chnId_;
    int deviceKind_;
    int deviceType_;
    bool filling_ = false;
    bool loadedOnce_ = false;
    BoxTarget target_;
    BoxWorker* worker_ = nullptr;
};

// The OSD position: a typed offset kept inside the preview ( 0 .. extent - label size ).
int clampOsdOffset(int offset, int extent, int labelSize);

class OsdParamDlg : public QDialog {
    Q_OBJECT
public:
    OsdParamDlg(const QString& ip, int chnId, BoxEnv env, QWidget* parent = nullptr);
    BoxWorker& worker() { return *worker_; }
    void load();
    void send();
    // Moves the sample label to the offsets and rewrites the fields with where it went.
    void placeLabel(int x, int y);

    QWidget* img1 = nullptr;
    QLabel* lbl_Move = nullptr;
    QLineEdit* cxtxtdt1 = nullptr;
    QComboBox* cxccbOsdColor = nullptr;
    QLineEdit* edtX = nullptr;
    QLineEdit* edtY = nullptr;
    QCheckBox* cbbShowAble = nullptr;

Q_SIGNALS:
    void loaded(bool ok);
    void sent(int result);

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setColor(const QColor& c);
    void enableFields(bool on);

    int chnId_;
    bool loadedOnce_ = false;
    QPoint dragFrom_;
    BoxTarget target_;
    BoxWorker* worker_ = nullptr;
};

// Why a multicast setting is refused ("" when it passes): the address must be a dotted
// address in 224.0.0.0 .. 239.255.255.255, the port 1 .. 65535.
QString multicastRefusal(const QString& address, const QString& port);

class MultiCastDlg : public QDialog {
    Q_OBJECT
public:
    MultiCastDlg(const BoxTarget& target, int chnId, BoxEnv env, QWidget* parent = nullptr);
    BoxWorker& worker() { return *worker_; }
    void load(int streamId);
    void send();

    QComboBox* cbbStreamId = nullptr;
    QLineEdit* mskedt_ip = nullptr;
    QLineEdit* edt_port = nullptr;
    QCheckBox* cbb_Enable = nullptr;

Q_SIGNALS:
    void loaded(bool ok);
    void sent(int result);

protected:
    void showEvent(QShowEvent* event) override;

private:
    int chnId_;
    bool loadedOnce_ = false;
    BoxTarget target_;
    BoxWorker* worker_ = nullptr;
};

bool showVideoParamDlg(const QString& ip, int chnId, int deviceKind, int deviceType,
                       const BoxEnv& env, const BoxDialogHooks& hooks, QWidget* parent = nullptr);
bool showOsdParamDlg(const QString& ip, int chnId, const BoxEnv& env, const BoxDialogHooks& hooks,
                     QWidget* parent = nullptr);
bool showMultiCastDlg(const BoxTarget& target, int chnId, const BoxEnv& env,
                      const BoxDialogHooks& hooks, QWidget* parent = nullptr);

}  // namespace vx::codecs
