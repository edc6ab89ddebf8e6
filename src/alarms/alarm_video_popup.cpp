#include "alarms/alarm_video_popup.h"

#include "alarms/alarm_texts.h"
#include "alarms/wide_text.h"
#include "foundation/lang/lang_mgr.h"
#include "foundation/plugins/plugin_interfaces.h"
#include "foundation/plugins/player_use.h"
#include "foundation/ui/user_switch_marks.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace vx::alarms {
namespace {

// A label that never widens the window: its text is cut to the width it has, with the whole
// text in its tip.
void setPopupLabel(QLabel* label, const QString& text, int width) {
    label->setToolTip(text);
    label->setText(label->fontMetrics().elidedText(text, Qt::ElideRight, width));
}

}  // namespace

// The pop-up belongs to the window it is made for (the main window with the wall): it stays
// above that window, but modal boxes and dialogs opened later go above it, so "请先撤防！" or
// the configuration dialog is never hidden behind it. It keeps one size whatever its texts.
AlarmVideoPopup::AlarmVideoPopup(IxPluginsSrv* plugins, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      plugins_(plugins) {
    registerAlarmTexts();
    setObjectName(QStringLiteral("FrmAlarmVideoShow"));
    setWindowTitle(alarmText("sAlarmPop_Caption"));
    setModal(false);
    // An alarm is for whoever is on duty: the pop-up stays across a user switch.
    markOutlivesUserSwitch(*this);
    auto* layout = new QVBoxLayout(this);
    lbAlarmAddr_ = new QLabel(alarmText("sAlarmPop_DeviceDefault"), this);
    lbAlarmAddr_->setObjectName(QStringLiteral("lb_alarmAddr"));
    lbAlarmHost_ = new QLabel(alarmText("sAlarmPop_HostDefault"), this);
    lbAlarmHost_->setObjectName(QStringLiteral("lb_alarmHost"));
    lbCnt_ = new QLabel(alarmFormat("sAlarm_AlarmCount", {0}), this);
    lbCnt_->setObjectName(QStringLiteral("lb_cnt"));
    layout->addWidget(lbAlarmAddr_);
    layout->addWidget(lbAlarmHost_);
    // The pane: a native window of its own, so a plug-in can draw into it; grey with a
    // red border as the active pane of the video window.
    pane_ = new QWidget(this);
    pane_->setObjectName(QStringLiteral("MZVideoWindow1"));
    pane_->setAttribute(Qt::WA_NativeWindow);
    pane_->setFixedSize(480, 360);
    pane_->setAutoFillBackground(true);
    pane_->setStyleSheet(QStringLiteral("#MZVideoWindow1 { background: #A0A0A0; border: 2px solid red; }"));
    auto* paneLayout = new QVBoxLayout(pane_);
    paneText_ = new QLabel(pane_);
    paneText_->setAlignment(Qt::AlignCenter);
    paneText_->setWordWrap(true);
    paneLayout->addWidget(paneText_);
    layout->addWidget(pane_);
    auto* row = new QHBoxLayout;
    row->addWidget(lbCnt_, 1);
    btnNext_ = new QPushButton(alarmText("sAlarmPop_Next"), this);
    btnNext_->setObjectName(QStringLiteral("btnNext"));
    btnCancel_ = new QPushButton(alarmText("sAlarmPop_Exit"), this);
    btnCancel_->setObjectName(QStringLiteral("btnCancel"));
    row->addWidget(btnNext_);
    row->addWidget(btnCancel_);
    layout->addLayout(row);
    connect(btnNext_, &QPushButton::clicked, this, &AlarmVideoPopup::next);
    connect(btnCancel_, &QPushButton::clicked, this, &QDialog::hide);
    for (QLabel* label : {lbAlarmAddr_, lbAlarmHost_, lbCnt_})
        label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // An alarm that pops up while the operator types elsewhere does not take the keyboard.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFixedSize(sizeHint());
    if (parent)
        move(parent->geometry().center() - rect().center());
    // The count as every alarm shows it (its whole text also as the tip).
    showCounts();
    // Open while the console's language changes, every text of the pop-up follows it.
    connect(&getLangManager(), &LangMgr::languageChanged, this, [this] {
        setWindowTitle(alarmText("sAlarmPop_Caption"));
        btnNext_->setText(alarmText("sAlarmPop_Next"));
        btnCancel_->setText(alarmText("sAlarmPop_Exit"));
        if (device_.isNull())
            lbAlarmAddr_->setText(alarmText("sAlarmPop_DeviceDefault"));
        else
            setAlarmDevice(device_);
        if (host_.isNull())
            lbAlarmHost_->setText(alarmText("sAlarmPop_HostDefault"));
        else
            setAlarmHost(host_);
        showCounts();
        const QByteArray paneName = paneText_->property("vxTextName").toByteArray();
        if (!paneText_->text().isEmpty() && !paneName.isEmpty())
            paneText_->setText(alarmFormat(paneName.constData(),
                                           {paneText_->property("vxTextArg").toString()}));
    });
}

int AlarmVideoPopup::labelWidth() const {
    return pane_->width();
}

AlarmVideoPopup::~AlarmVideoPopup() {
    stopAlarmVideo();
    queue_.clear();
    for (const Kept& k : kept_) {
        k.player->stopPlay();
        removePlayerWhenFree(k.plugin, k.player);
    }
    kept_.clear();
}

quintptr AlarmVideoPopup::paneHandle() const {
    return quintptr(pane_->winId());
}

QString AlarmVideoPopup::keyOf(const IpcItem& c) {
    return QStringList{c.factory, c.ip, QString::number(c.port), c.userName, c.password,
                       QString::number(c.channel)}
        .join(QChar(0));
}

void AlarmVideoPopup::setRemainCount(int n) {
    remain_ = n;
    showCounts();
}

void AlarmVideoPopup::showCounts() {
    QString text = alarmFormat("sAlarm_AlarmCount", {remain_});
    if (dropped_ > 0)
        text += alarmFormat("sAlarm_PopupDropped", {dropped_});
    setPopupLabel(lbCnt_, text, labelWidth() - btnNext_->sizeHint().width() -
                                    btnCancel_->sizeHint().width());
}

void AlarmVideoPopup::setAlarmDevice(const QString& text) {
    device_ = text;
    setPopupLabel(lbAlarmAddr_, alarmFormat("sAlarm_DeviceName", {text}), labelWidth());
}

void AlarmVideoPopup::setAlarmHost(const QString& text) {
    host_ = text;
    setPopupLabel(lbAlarmHost_, alarmFormat("sAlarm_NetDevice", {text}), labelWidth());
}

void AlarmVideoPopup::addAlarm(const IpcItem& camera) {
    queue_.push_back(camera);
    if (int(queue_.size()) > kMaxQueued) {
        queue_.pop_front();
        ++dropped_;
    }
    if (isHidden()) {
        show();
        // A modal box open now stays above the pop-up.
        if (QWidget* modal = QApplication::activeModalWidget(); modal && modal != this)
            modal->raise();
    }
    setAlarmDevice(camera.ipcName);
    setAlarmHost(camera.host);
    setRemainCount(int(queue_.size()) - 1);
    playAlarmVideo();
}

void AlarmVideoPopup::next() {
    setAlarmHost(QStringLiteral("?"));
    setAlarmDevice(QStringLiteral("?"));
    if (!queue_.empty()) {
        stopAlarmVideo();
        queue_.pop_back();
        if (!queue_.empty()) {
            setAlarmHost(queue_.back().host);
            setAlarmDevice(queue_.back().ipcName);
            playAlarmVideo();
        }
    }
    setRemainCount(queue_.empty() ? 0 : int(queue_.size()) - 1);
}

void AlarmVideoPopup::stopAlarmVideo() {
    const std::uintptr_t pane = paneHandle();
    for (const Kept& k : kept_) {
        if (k.player->getPlayWindow() == pane) {
            k.player->stopPlay();
            k.player->setPlayWindow(0);
        }
    }
    playing_.clear();
    paneText_->clear();
}

void AlarmVideoPopup::playAlarmVideo() {
    if (!plugins_ || queue_.empty())
        return;
    stopAlarmVideo();
    const IpcItem& camera = queue_.back();
    const std::u16string factory = toWide(camera.factory);
    IxPlugin* plugin = camera.factory.isEmpty() ? nullptr : plugins_->findPlugin(factory.c_str());
    if (!plugin) {
        paneText_->setText(alarmFormat("sAlarmPop_NoPlugin", {camera.factory}));
        paneText_->setProperty("vxTextName", QByteArray("sAlarmPop_NoPlugin"));
        paneText_->setProperty("vxTextArg", camera.factory);
        return;
    }
    if (!plugin->isInitialized())
        plugin->initialize();
    const QString key = keyOf(camera);
    auto found = std::find_if(kept_.begin(), kept_.end(), [&](const Kept& k) {
        return k.key == key && k.plugin == plugin;
    });
    IxDevice* player = nullptr;
    if (found != kept_.end() && found->player->getLoginHandle() >= 0) {
        player = found->player;
        Kept k = *found;
        kept_.erase(found);
        kept_.push_back(k);  // the most recent last
    } else {
        if (found != kept_.end()) {
            removePlayerWhenFree(found->plugin, found->player);
            kept_.erase(found);
        }
        player = plugin->createPlayer();
        if (!player)
            return;
        player->setIP(toWide(camera.ip).c_str());
        player->setPort(toWide(QString::number(camera.port)).c_str());
        player->setUserName(toWide(camera.userName).c_str());
        player->setPassword(toWide(camera.password).c_str());
        player->setChannel(camera.channel);
        const int handle = player->login();
        player->setLoginHandle(handle);
        if (handle < 0) {
            removePlayerWhenFree(plugin, player);
            paneText_->setText(alarmText("sAlarm_LonginErr"));
            paneText_->setProperty("vxTextName", QByteArray("sAlarm_LonginErr"));
            return;
        }
        kept_.push_back({plugin, player, key});
        while (int(kept_.size()) > kMaxKeptPlayers) {
            kept_.front().player->stopPlay();
            removePlayerWhenFree(kept_.front().plugin, kept_.front().player);
            kept_.erase(kept_.begin());
        }
    }
    player->setPlayWindow(paneHandle());
    if (player->startPlay() >= 0)
        playing_ = camera.ip;
}

}  // namespace vx::alarms
