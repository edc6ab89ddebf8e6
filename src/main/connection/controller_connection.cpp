#include "main/connection/controller_connection.h"

#include "backup/hot_standby_watch.h"

#include "foundation/app/debug_log.h"
#include "foundation/config/hot_standby_config.h"
#include "foundation/device/controller_queries.h"
#include "foundation/device/device_magr.h"
#include "foundation/device/logo_commands.h"
#include "foundation/device/monotonic_clock.h"
#include "foundation/device/wall_appearance_commands.h"
#include "foundation/device/wall_layout_commands.h"
#include "foundation/settings/device_paths.h"
#include "foundation/settings/ini_setting.h"
#include "foundation/ui/prompt.h"
#include "main/connection/connection_host.h"
#include "main/connection/connection_texts.h"
#include "main/connection/device_data.h"
#include "main/connection/wall_groups.h"
#include "main/connection/wall_readback.h"
#include "main/connection/window_readback.h"
#include "wall/wnd_mgr.h"

namespace vx {

ControllerConnection::ControllerConnection(DeviceMagr& magr, ConnectionHost& host,
                                           ConnectionOptions options, QObject* parent)
    : QObject(parent),
      magr_(magr),
      host_(host),
      options_(options),
      standbyWatch_(new backup::HotStandbyWatch(steadyClock(), this)) {
    connect(standbyWatch_, &backup::HotStandbyWatch::changed, this,
            &ControllerConnection::showStandbyStatus);
}

bool ControllerConnection::openControllerLink() {
    const auto ctl = magr_.settings().controller();
    if (ctl.netSelect) {
        const bool ok = magr_.connectNet(ctl.localPort, ctl.remotePort, ctl.forwardPort, ctl.netIP,
                                         ctl.netUsetcp);
        if (!ok) {
            // A link that cannot be opened is reported instead of surfacing later as a
            // controller that does not answer.
            if (ctl.netUsetcp) {
                debugLog(QStringLiteral("Connect"),
                         QStringLiteral("no TCP connection to the controller at %1:%2")
                             .arg(ctl.netIP)
                             .arg(ctl.remotePort));
            } else {
                debugLog(QStringLiteral("Connect"),
                         QStringLiteral("no local UDP port from %1 could be bound for the "
                                        "controller link")
                             .arg(ctl.localPort));
                showWarning(connection_text::localPortUnusable(ctl.localPort));
            }
        }
        magr_.setConnected(ok);
        return magr_.connected();
    }
    QString message;
    if (magr_.openComPorts(&message)) {
        magr_.delay(200);
        magr_.setConnected(true);
    } else {
        showWarning(message);
        magr_.setConnected(false);
        if (!options_.channelVersion)
            host_.showIOSetting();
        // The card list read that follows decides whether a controller answers.
        magr_.setConnected(true);
    }
    return magr_.connected();
}

int ControllerConnection::readCardLists() {
    if (!openControllerLink())
        return 0;
    ControllerQueries queries(magr_);
    int kind = 0;
    int result = queries.readCardListV5(info_.cards, kind);
    if (result > 0) {
        if (kind == 1) {
            info_.deviceKind = 2;
        } else if (kind == 2) {
            info_.deviceKind = 3;
        } else {
            return -1;  // a kind this console does not know
        }
    } else if (result == -2) {
        // A controller of the first generations: the card ranges, then the codes per slot.
        info_.deviceKind = 1;
        result =
            queries.readCardListV1(info_.cardRanges) >= 0 ? queries.readCardListV3(info_.cards) : 0;
    }
    // Any failure counts as no answer (a failed second read too, which would otherwise
    // leave the loop neither online nor offline).
    return result > 0 ? result : 0;
}

void ControllerConnection::identifyDevice() {
    // The id goes through the settings, which accept it as a folder name only in its
    // four-number form.
    setCurrentDeviceId(QString());
    QString id;
    ControllerQueries(magr_).readDeviceId(id);
    setCurrentDeviceId(id);
    host_.setStatusText(StatusPanel::DeviceId, deviceIdStatusText(id));
    openDeviceData(host_, options_);
    host_.readCodecCards(info_);
}

void ControllerConnection::enterDemoMode() {
    magr_.setOfflineMode(true);
    magr_.setDemoChosen(true);
}

void ControllerConnection::connectDevice(bool showSettings) {
    HostBusyScope busy(host_);
    magr_.setActive(true);

    IniSetting& settings = getIniSetting();
    settings.readWallOptions(host_.mainConfig());
    const ControllerInfo previous = info_;
    info_ = ControllerInfo();
    info_.groups = previous.groups;
    info_.outputChannelMode = previous.outputChannelMode;
    info_.decoderInputsPresent = options_.supportLocPlay;
    info_.hasGroups = settings.supportGroup;
    info_.deviceGroupValid = settings.groupValid;

    int result = 0;
    if (options_.channelVersion) {
        openControllerLink();
    } else {
        while (showSettings || !magr_.offlineMode()) {
            magr_.setOfflineMode(false);
            magr_.setDemoChosen(false);
            result = readCardLists();
            if (result < 0) {
                showError(connection_text::unsupportedDevice());
                magr_.setOfflineMode(true);
                result = 0;
                break;
            }
            if (result > 0) {
                info_.cardCount = result;
                identifyDevice();
            }
            if (result == 0 && options_.supportLargeScrModeOnly) {
                WndMgr* canvas = host_.canvas(host_.currentGroup());
                if (canvas && canvas->channelMode()) {
                    magr_.setOfflineMode(true);
                    break;
                }
            }
            if (options_.demoAllowed()) {
                magr_.setOfflineMode(result == 0);
                if (!(showSettings && magr_.offlineMode() && !options_.noHintIfConnectFailed))
                    break;
                PromptRequest question;
                question.kind = PromptKind::Question;
                question.text = connection_text::readFailedOfferDemo();
                question.buttons = int(PromptButton::Ok) | int(PromptButton::Cancel);
                question.defaultButton = PromptButton::Ok;
                if (prompts().ask(question) != PromptButton::Ok || !host_.showIOSetting()) {
                    enterDemoMode();
                    break;
                }
                continue;
            }
            if (result == 0) {
                showError(connection_text::readFailed());
                if (host_.showIOSetting())
                    continue;
                host_.terminateProcess(2);
                return;
            }
            magr_.setOfflineMode(false);
            break;
        }
    }
    info_.readResult = result;
    host_.offlineModeChanged(magr_.offlineMode(), magr_.demoChosen());

    openDeviceData(host_, options_);
    const bool offline = magr_.offlineMode();
    if (!offline) {
        std::array<bool, 4> valid = info_.deviceGroupValid;
        info_.hasGroups = ControllerQueries(magr_).readCtrlConfig(valid);
        info_.deviceGroupValid = valid;
        info_.baseMaps = info_.deviceKind == 3 && LogoCommands(magr_).hasBaseMaps();
    }
    host_.importSyncTextFiles();
    info_.yxMode =
        info_.hasGroups && WallLayoutCommands(magr_).hasYxCombination(getDeviceGroupNo(0)) > 0;
    applyDeviceConfig();
    info_.deviceVersion = info_.deviceKind == 3 ? ControllerQueries(magr_).readDeviceVersion() : -1;
    if (!options_.channelVersion) {
        readLogoState();
        if (!magr_.offlineMode())
            info_.sceneFormat2 = sceneFormat2Of(info_, magr_);
        host_.rebuildInputChannels(info_);
    }
    host_.reloadMatrixPortNames();
    host_.refreshInputPanels();
    if (!options_.channelVersion && !magr_.offlineMode()) {
        WallAppearanceCommands wall(magr_);
        info_.outputMapSupport = wall.hasRotc() || wall.hasOutputMap();
    }
    if (options_.supportInputStatus) {
        QByteArray states;
        info_.inputStatusPortCounts.clear();
        if (ControllerQueries(magr_).readInputStatus1(states)) {
            info_.inputStatusMode = 2;
            for (const char count : states)
                info_.inputStatusPortCounts.append(quint8(count));
            // The first statuses now, not only at the poll timer's next tick.
            ControllerQueries(magr_).queryInputStatus(0);
        } else if (ControllerQueries::supportsInputStatusV1())
            info_.inputStatusMode = 1;
    }
    applySourceGroupWishes();
    host_.connectionFinished();
    statusTick();
    updateEncoderCardButton();
    Q_EMIT connected();
}

void ControllerConnection::applySourceGroupWishes() {
    const SourcePanelFacts facts = host_.sourcePanelFacts();
    if (options_.supportVNC) {
        const bool vncInputs = facts.vncInputs && info_.deviceKind != 3;
        host_.setVncGroupWished(
            !facts.customSourceTreeInUse && vncInputs && !facts.restrictedNormalUser, vncInputs);
    }
    if (options_.supportDecoder) {
        host_.setDecoderGroupWished(!facts.customSourceTreeInUse && facts.decoderInputs &&
                                    !facts.restrictedNormalUser);
    }
}

void ControllerConnection::reconnectDevice() {
    host_.setWallsRead(false);
    host_.resetPreviewCardCheck();
    connectDevice(true);
    if (!magr_.offlineMode()) {
        host_.readWallsFromDevice();
        host_.setWallsRead(true);
    }
}

bool ControllerConnection::applyDeviceConfig() {
    return WallReadback(magr_, host_, options_, info_).applyDeviceConfig();
}

void ControllerConnection::readLogoState() {
    if (magr_.offlineMode() || options_.channelVersion)
        return;
    LogoCommands logos(magr_);
    bool on = false;
    logos.readLogoEnable(on);
    host_.setLogoActionChecked(on);
    info_.channelLogoSupport = options_.supportChlFlag && logos.hasChannelLogo();
}

void ControllerConnection::updateEncoderCardButton() {
    host_.setEncoderCardButtonVisible(info_.deviceKind > 2 && info_.ipEncoderCards);
}

void ControllerConnection::statusTick() {
    standbyWatch_->refresh(getHotStandbyConfig());
    showStandbyStatus();
}

void ControllerConnection::readStandbyNow() {
    standbyWatch_->readNow(getHotStandbyConfig());
    showStandbyStatus();
}

void ControllerConnection::showStandbyStatus() {
    host_.setStatusText(StatusPanel::HotStandby,
                        standbyWatch_->statusText(getHotStandbyConfig()));
}

bool ControllerConnection::isGroupValid(int group) const {
    return vx::isGroupValid(group, info_, groupPermitFor(group, options_, host_.userGroupMask()));
}

int ControllerConnection::getDeviceGroupNo(int group) const {
    return deviceGroupNo(group, info_.hasGroups);
}

}  // namespace vx
