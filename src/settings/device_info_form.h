#pragma once
// "设备信息": the device information tree of the wall controller. It refreshes once when it
// is first shown and again on "刷新(&R)", never merely because it became the active window,
// so an error box it shows cannot bring it back into another refresh. While the controller is
// read "正在与控制器通讯……" shows; without a controller (demo mode) nothing is read and the
// dialog says there is nothing to read.

#include "foundation/ui/cn_translate_form.h"
#include "settings/device_info.h"

#include <memory>

class QLabel;
class QProgressBar;
class QPushButton;
class QTreeWidget;

namespace vx {

class ControllerChannel;
class CtrlLink;
class DeviceMagr;

class VXDeviceInfoForm : public CnTranslateForm {
    Q_OBJECT
public:
    // Reads from `source` on the window's thread (a source that never waits).
    VXDeviceInfoForm(DeviceInfoSource& source, DeviceInfoNames names, QWidget* parent = nullptr);
    // Reads from the controller over `channel` on a worker; closing the dialog stops the read.
    VXDeviceInfoForm(ControllerChannel& channel, DeviceMagr* magr, DeviceInfoNames names,
                     QWidget* parent = nullptr);
    ~VXDeviceInfoForm() override;

    QTreeWidget* tlDevice = nullptr;
    QProgressBar* pbProgress = nullptr;
    QPushButton* btnRefresh = nullptr;
    QPushButton* btnClose = nullptr;
    QLabel* lblBusy = nullptr;
    QLabel* lblNothingToRead = nullptr;

    void refresh();
    bool refreshing() const { return refreshing_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void build();
    void beginRefresh();
    void endRefresh();
    void showRows(const std::vector<DeviceInfoRow>& rows);

    DeviceInfoSource* source_ = nullptr;
    std::unique_ptr<CtrlLink> link_;
    std::shared_ptr<const DeviceInfoNames> names_;  // shared with a read on the worker
    bool refreshing_ = false;
    bool refreshedOnShow_ = false;
};

// Shows the dialog modally, reading from the process-wide device manager.
void showDeviceInfo(QWidget* parent = nullptr);

}  // namespace vx
