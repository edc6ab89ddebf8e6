#pragma once
// The alarm video pop-up "报警图像": a small window of fixed size that stays above the main
// window (not above modal boxes opened after it) and plays the camera of
// the newest alarm through its maker's plug-in; "下一个 (&N)" drops the newest and plays the
// one queued before it, "退出 (&E)" hides the window (queue and picture stay).
//
// The queue is bounded: when it is full the oldest alarm leaves it, and the window says how
// many left that way, so nothing goes silently. Logged-in players are kept (a few, the most
// recent) and reused when the same camera pops up again, instead of logging in once more.

#include "alarms/alarm_config.h"

#include <QDialog>
#include <deque>

class QLabel;
class QPushButton;

namespace vx {
class IxPluginsSrv;
class IxDevice;
class IxPlugin;
}  // namespace vx

namespace vx::alarms {

class AlarmVideoPopup : public QDialog {
    Q_OBJECT
public:
    static constexpr int kMaxQueued = 64;
    static constexpr int kMaxKeptPlayers = 8;

    explicit AlarmVideoPopup(IxPluginsSrv* plugins, QWidget* parent = nullptr);
    ~AlarmVideoPopup() override;

    // Appends a camera, shows the window when hidden and plays the newest.
    void addAlarm(const IpcItem& camera);
    // "下一个 (&N)".
    void next();

    int queued() const { return int(queue_.size()); }
    int dropped() const { return dropped_; }
    QString deviceText() const { return device_; }
    QString hostText() const { return host_; }
    int remainCount() const { return remain_; }
    // The camera playing now (empty when none).
    QString playingAddress() const { return playing_; }
    // The native window the cameras are played into.
    quintptr paneHandle() const;

    void setRemainCount(int n);
    void setAlarmDevice(const QString& text);
    void setAlarmHost(const QString& text);

    void playAlarmVideo();
    void stopAlarmVideo();

private:
    struct Kept {
        IxPlugin* plugin = nullptr;
        IxDevice* player = nullptr;
        QString key;
    };
    void showCounts();
    int labelWidth() const;
    static QString keyOf(const IpcItem& c);

    IxPluginsSrv* plugins_;
    std::deque<IpcItem> queue_;  // the newest last
    int dropped_ = 0;
    int remain_ = 0;
    QString device_, host_, playing_;
    std::vector<Kept> kept_;  // the most recent last; the playing one among them
    QLabel* lbAlarmAddr_ = nullptr;
    QLabel* lbAlarmHost_ = nullptr;
    QLabel* lbCnt_ = nullptr;
    QWidget* pane_ = nullptr;
    QLabel* paneText_ = nullptr;
    QPushButton* btnNext_ = nullptr;
    QPushButton* btnCancel_ = nullptr;
};

}  // namespace vx::alarms
