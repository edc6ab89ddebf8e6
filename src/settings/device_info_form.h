#pragma once
// "设备信息": the device information tree of the wall controller. It refreshes once when it
// is first shown and again on "刷新(&R)", never merely because it became the active window,
// so an error box it shows cannot bring it back into another refresh.

#include "foundation/ui/cn_translate_form.h"
#include "settings/device_info.h"

class QProgressBar;
class QPushButton;
class QTreeWidget;

namespace vx {

class VXDeviceInfoForm : public CnTranslateForm {
    Q_OBJECT
public:
    VXDeviceInfoForm(DeviceInfoSource& source, DeviceInfoNames names, QWidget* parent = nullptr);

    QTreeWidget* tlDevice = nullptr;
    QProgressBar* pbProgress = nullptr;
    QPushButton* btnRefresh = nullptr;
    QPushButton* btnClose = nullptr;

    void refresh();
    bool refreshing() const { return refreshing_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    DeviceInfoSource& source_;
    DeviceInfoNames names_;
    bool refreshing_ = false;
    bool refreshedOnShow_ = false;
};

// Shows the dialog modally, reading from the process-wide device manager.
void showDeviceInfo(QWidget* parent = nullptr);

}  // namespace vx
