#pragma once
// "通讯监视": the communications monitor window. It shows the record list live (newest
// first, in hex or as text), saves it to a file, copies a record's data, clears the list,
// and sends a hand-typed frame to any link kind. One window at a time; closing it destroys
// it. The steps behind the buttons are public so tests drive them without a screen.

#include "foundation/monitor/monitor_options.h"
#include "foundation/monitor/monitor_send_route.h"
#include "foundation/ui/cn_translate_form.h"

#include <functional>

class QCheckBox;
class QComboBox;
class QPushButton;
class QTableView;

namespace vx {

class EncryptIniFile;
class MonitorTableModel;

class ComMonitorForm : public CnTranslateForm {
    Q_OBJECT
public:
    // `settings` is the main window's settings file (none: nothing is stored).
    ComMonitorForm(MonitorSendRoute route, EncryptIniFile* settings, QWidget* parent = nullptr);
    ~ComMonitorForm() override;

    QTableView* lstData = nullptr;
    QCheckBox* chkAscData = nullptr;
    QCheckBox* chkAscSend = nullptr;
    QCheckBox* chkLock = nullptr;
    QCheckBox* chkStopTimer = nullptr;
    QComboBox* cbbType = nullptr;
    QComboBox* cbbData = nullptr;
    QPushButton* btnSend = nullptr;
    QPushButton* btnSave = nullptr;
    QPushButton* btnClear = nullptr;
    QPushButton* btnCopy = nullptr;

    MonitorTableModel& model() { return *model_; }

    // Picks the file to save to; the default shows the save-file dialog.
    std::function<QString()> chooseSaveFile;

    // The steps of the buttons. sendTyped: true when the frame went out or is under way; a
    // frame that could not go out (at once or later) shows on the list with the reason.
    bool sendTyped();
    bool saveRecords();
    void clearRecords();
    void copySelected();

Q_SIGNALS:
    // "停止查询" changed: the main window stops or restarts its input-status poll.
    void stopTimerChanged(bool stopped);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void loadSettings();
    void onCheckChanged();
    void onStopTimerChanged();

    MonitorSendRoute route_;
    EncryptIniFile* settings_;
    MonitorTableModel* model_;  // child
    bool loading_ = false;
    bool loaded_ = false;
};

// The open monitor window, or none.
ComMonitorForm* comMonitorForm();
// Creates the window when there is none (not modal, owned by the application) and shows it.
ComMonitorForm* showComMonitor(MonitorSendRoute route, EncryptIniFile* settings,
                               std::function<void(bool stopped)> onStopTimer = {});

}  // namespace vx
