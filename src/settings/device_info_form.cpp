#include "settings/device_info_form.h"

#include "foundation/device/device_magr.h"
#include "foundation/ui/prompt.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace vx {

namespace {

void addRows(QTreeWidgetItem* parent, QTreeWidget* tree, const std::vector<DeviceInfoRow>& rows) {
    for (const DeviceInfoRow& row : rows) {
        auto* item = parent ? new QTreeWidgetItem(parent, row.columns)
                            : new QTreeWidgetItem(tree, row.columns);
        addRows(item, tree, row.children);
    }
}

// Re-enables the buttons and hides the bar however a refresh ends.
class RefreshScope {
public:
    explicit RefreshScope(VXDeviceInfoForm& form, bool& flag) : form_(form), flag_(flag) {
        flag_ = true;
        form_.btnClose->setEnabled(false);
        form_.btnRefresh->setEnabled(false);
        form_.pbProgress->setValue(0);
        form_.pbProgress->setVisible(true);
    }
    ~RefreshScope() {
        form_.btnClose->setEnabled(true);
        form_.btnRefresh->setEnabled(true);
        form_.pbProgress->setVisible(false);
        flag_ = false;
    }
    RefreshScope(const RefreshScope&) = delete;
    RefreshScope& operator=(const RefreshScope&) = delete;

private:
    VXDeviceInfoForm& form_;
    bool& flag_;
};

}  // namespace

VXDeviceInfoForm::VXDeviceInfoForm(DeviceInfoSource& source, DeviceInfoNames names, QWidget* parent)
    : CnTranslateForm(parent), source_(source), names_(std::move(names)) {
    setObjectName(QStringLiteral("VXDeviceInfoForm"));
    setWindowTitle(QStringLiteral("设备信息"));
    tlDevice = new QTreeWidget(this);
    tlDevice->setObjectName(QStringLiteral("tlDevice"));
    tlDevice->setHeaderLabels({QStringLiteral("类型名称"), QStringLiteral("硬件版本"),
                               QStringLiteral("主版本"), QStringLiteral("次版本"),
                               QStringLiteral("次版本2")});
    tlDevice->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    pbProgress = new QProgressBar(this);
    pbProgress->setObjectName(QStringLiteral("pbProgress"));
    pbProgress->setRange(0, 100);
    pbProgress->setVisible(false);
    btnRefresh = new QPushButton(QStringLiteral("刷新(&R)"), this);
    btnRefresh->setObjectName(QStringLiteral("btnRefresh"));
    btnClose = new QPushButton(QStringLiteral("关闭"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(pbProgress, 1);
    buttons->addWidget(btnRefresh);
    buttons->addWidget(btnClose);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tlDevice, 1);
    layout->addLayout(buttons);
    resize(640, 460);
    connect(btnRefresh, &QPushButton::clicked, this, &VXDeviceInfoForm::refresh);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    formCreated();
}

void VXDeviceInfoForm::showEvent(QShowEvent* event) {
    CnTranslateForm::showEvent(event);
    if (refreshedOnShow_)
        return;
    refreshedOnShow_ = true;
    // After the show has finished, so the dialog is on screen while it reads.
    QTimer::singleShot(0, this, [this] {
        if (!refreshing_)
            refresh();
    });
}

void VXDeviceInfoForm::refresh() {
    if (refreshing_)
        return;
    RefreshScope scope(*this, refreshing_);
    tlDevice->clear();
    DeviceInfoEvents events;
    events.progress = [this](int percent) { pbProgress->setValue(percent); };
    events.error = [this](const QString& text) { showError(text, this); };
    const std::vector<DeviceInfoRow> rows = buildDeviceInfoTree(source_, names_, events);
    addRows(nullptr, tlDevice, rows);
    tlDevice->expandAll();
}

void showDeviceInfo(QWidget* parent) {
    const std::unique_ptr<DeviceInfoSource> source = controllerDeviceInfoSource(getDeviceMagr());
    VXDeviceInfoForm form(*source, DeviceInfoNames::load(DeviceInfoNames::currentLanguageFile()),
                          parent);
    form.exec();
}

}  // namespace vx
