/*
 * Shows the device information tree in a dialog and fills it by one of two routes, chosen by
 * whether link_ is set. Without a link, refresh() builds the tree directly on the window's thread;
 * with one, the build runs as a read of the CtrlLink, and its rows and errors are handed back to
 * the window together. Both routes go through beginRefresh, showRows and endRefresh, and
 * refreshing_ keeps a second refresh from starting in between.
 */
#include "settings/device_info_form.h"

#include "foundation/device/device_magr.h"
#include "foundation/ui/prompt.h"
#include "settings/ctrl_link.h"
#include "settings/form_parts.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace vx {

namespace {

// Recurses through the children, which hang under the item just made. A null parent marks the top
// level, where the items go into the tree itself; Qt's tree owns them in both cases.
void addRows(QTreeWidgetItem* parent, QTreeWidget* tree, const std::vector<DeviceInfoRow>& rows) {
    for (const DeviceInfoRow& row : rows) {
        auto* item = parent ? new QTreeWidgetItem(parent, row.columns)
                            : new QTreeWidgetItem(tree, row.columns);
        addRows(item, tree, row.children);
    }
}

}  // namespace

// Leaves link_ null, which selects the direct route in refresh(). The source is kept by pointer
// and must outlive the dialog.
VXDeviceInfoForm::VXDeviceInfoForm(DeviceInfoSource& source, DeviceInfoNames names, QWidget* parent)
    : CnTranslateForm(parent),
      source_(&source),
      names_(std::make_shared<const DeviceInfoNames>(std::move(names))) {
    build();
}

// Leaves source_ null; on this route each read makes its own source from the channel it is given.
VXDeviceInfoForm::VXDeviceInfoForm(ControllerChannel& channel, DeviceMagr* magr,
                                   DeviceInfoNames names, QWidget* parent)
    : CnTranslateForm(parent),
      link_(std::make_unique<CtrlLink>(channel, magr)),
      names_(std::make_shared<const DeviceInfoNames>(std::move(names))) {
    build();
}

VXDeviceInfoForm::~VXDeviceInfoForm() {
    if (link_)
        link_->cancelReads();  // a read still running ends without coming back here
}

void VXDeviceInfoForm::build() {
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
    lblBusy = form_parts::busyLine(this);
    lblNothingToRead = form_parts::nothingToReadNote(this);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(lblBusy);
    buttons->addWidget(pbProgress, 1);
    buttons->addWidget(btnRefresh);
    buttons->addWidget(btnClose);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tlDevice, 1);
    layout->addWidget(lblNothingToRead);
    layout->addLayout(buttons);
    resize(640, 460);
    connect(btnRefresh, &QPushButton::clicked, this, &VXDeviceInfoForm::refresh);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    // Comes last, when the widgets exist and carry their object names.
    formCreated();
}

void VXDeviceInfoForm::showEvent(QShowEvent* event) {
    CnTranslateForm::showEvent(event);
    if (refreshedOnShow_)
        return;
    // Set before the refresh starts, so a later show event, such as after hiding the dialog, does
    // not read again.
    refreshedOnShow_ = true;
    if (link_) {
        // The read runs on the link's worker: the dialog shows at once, busy from the start.
        refresh();
        return;
    }
    // After the show has finished, so the dialog is on screen while it reads.
    QTimer::singleShot(0, this, [this] {
        if (!refreshing_)
            refresh();
    });
}

// Pairs with endRefresh(), which must follow on each route or the buttons stay disabled and
// refreshing_ blocks further refreshes.
void VXDeviceInfoForm::beginRefresh() {
    refreshing_ = true;
    btnClose->setEnabled(false);
    btnRefresh->setEnabled(false);
    pbProgress->setValue(0);
    pbProgress->setVisible(true);
    // The busy line is for reads over the link; the direct route shows just the progress bar.
    lblBusy->setVisible(link_ != nullptr);
    tlDevice->clear();
}

void VXDeviceInfoForm::endRefresh() {
    btnClose->setEnabled(true);
    btnRefresh->setEnabled(true);
    pbProgress->setVisible(false);
    lblBusy->hide();
    refreshing_ = false;
}

// Adds to what the tree holds, so it relies on beginRefresh() having cleared it.
void VXDeviceInfoForm::showRows(const std::vector<DeviceInfoRow>& rows) {
    addRows(nullptr, tlDevice, rows);
    tlDevice->expandAll();
}

void VXDeviceInfoForm::refresh() {
    if (refreshing_)
        return;
    // Returns before beginRefresh(), so the buttons stay usable and a later refresh can try again.
    if (link_ && link_->offlineMode()) {
        tlDevice->clear();
        lblNothingToRead->show();
        return;
    }
    lblNothingToRead->hide();
    beginRefresh();
    if (!link_) {
        DeviceInfoEvents events;
        events.progress = [this](int percent) { pbProgress->setValue(percent); };
        events.error = [this](const QString& text) { showError(text, this); };
        const std::vector<DeviceInfoRow> rows = buildDeviceInfoTree(*source_, *names_, events);
        showRows(rows);
        endRefresh();
        return;
    }
    // Carries the result from the read to the window, so that no widget is touched while the tree
    // is being built.
    struct Read {
        std::vector<DeviceInfoRow> rows;
        QStringList errors;
    };
    // A plain pointer is enough, as the form owns the link and its destructor cancels the reads
    // first.
    CtrlLink* link = link_.get();
    link_->read(
        [link, names = names_, this](ControllerChannel& ch) {  // names shared: read-only
            Read out;
            const std::unique_ptr<DeviceInfoSource> source = controllerDeviceInfoSource(ch);
            DeviceInfoEvents events;
            // The bar moves on the window's thread; `this` is only touched there.
            events.progress = [link, this](int percent) {
                link->postFromRead([this, percent] { pbProgress->setValue(percent); });
            };
            // Errors are collected, since a message box belongs on the window's thread. Capturing
            // `out` by reference works because buildDeviceInfoTree returns before `out` does.
            events.error = [&out](const QString& text) { out.errors << text; };
            out.rows = buildDeviceInfoTree(*source, *names, events);
            return out;
        },
        [this](const Read& read) {
            // Rows read before a failure are shown too. The messages come after endRefresh(), when
            // the dialog is already usable again.
            showRows(read.rows);
            endRefresh();
            for (const QString& text : read.errors)
                showError(text, this);
        },
        this);
}

void showDeviceInfo(QWidget* parent) {
    DeviceMagr& magr = getDeviceMagr();
    // The names are loaded at each opening, so they follow the language current at that time. The
    // device manager serves as both channel and manager.
    VXDeviceInfoForm form(magr, &magr,
                          DeviceInfoNames::load(DeviceInfoNames::currentLanguageFile()), parent);
    form.exec();
}

}  // namespace vx
