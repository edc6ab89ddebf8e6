#include "main/connection/controller_connection.h"

#include "backup/hot_standby_watch.h"

#include "foundation/app/debug_log.h"
#include "foundation/config/hot_standby_config.h"
#include "foundation/device/blocking_read.h"
#include "foundation/device/controller_answers.h"
#include "foundation/device/controller_queries.h"
#include "foundation/device/device_jobs.h"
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

#include <QTimer>

namespace vx {

// --- The busy counter a sequence keeps ------------------------------------------------------

ConnectionBusy::ConnectionBusy(ControllerConnection& connection) : owner_(&connection) {
    connection.host().beginBusy();
}

ConnectionBusy::~ConnectionBusy() {
    release();
}

void ConnectionBusy::release() {
    if (ControllerConnection* owner = owner_.data()) {
        owner_ = nullptr;
        owner->host().endBusy();
    }
}

// --- One connection ---------------------------------------------------------------------------

// Kept by the sequences of one connection: ends (busy released, the next connection free to
// start) when the connection finishes or when its sequences are dropped unfinished.
struct ControllerConnection::Run {
    Run(ControllerConnection& c, Request r) : busy(c), owner(&c), request(std::move(r)) {}
    ~Run() {
        busy.release();
        if (!finished && owner)
            owner->runEnded();
    }
    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;

    ConnectionBusy busy;
    QPointer<ControllerConnection> owner;
    Request request;
    int result = 0;  // the card list read: > 0 slots read, 0 no controller
    bool finished = false;
};

// One pass of the card lists as the controller answered it (made on the worker).
struct ControllerConnection::CardPass {
    bool asked = false;  // the link was open and the lists were asked for
    int result = 0;      // > 0 slots read, 0 no answer, -1 a kind this console does not know
    std::optional<int> deviceKind;
    CardList cards;
    CardRanges cardRanges;
    QString id;  // the device id, read after a card list came
};

ControllerConnection::CardPass ControllerConnection::readCardPass(ControllerChannel& ch,
                                                                  CardPass pass) {
    ControllerQueries queries(ch);
    pass.asked = true;
    int kind = 0;
    int result = queries.readCardListV5(pass.cards, kind);
    if (result > 0) {
        if (kind == 1) {
            pass.deviceKind = 2;
        } else if (kind == 2) {
            pass.deviceKind = 3;
        } else {
            pass.result = -1;
            return pass;
        }
    } else if (result == -2) {
        // A controller of the first generations: the card ranges, then the codes per slot.
        pass.deviceKind = 1;
        result =
            queries.readCardListV1(pass.cardRanges) >= 0 ? queries.readCardListV3(pass.cards) : 0;
    }
    // Any failure counts as no answer (a failed second read too, which would otherwise
    // leave the loop neither online nor offline).
    pass.result = result > 0 ? result : 0;
    if (pass.result > 0)
        queries.readDeviceId(pass.id);
    return pass;
}

namespace {

struct FeaturesRead {
    int deviceVersion = -1;
    bool logoRead = false;
    bool logoOn = false;
    bool channelLogo = false;
    bool sceneFormatRead = false;
    bool sceneFormat2 = false;
};

struct StatusRead {
    bool outputMapRead = false;
    bool outputMap = false;
    bool inputStatusRead = false;
    bool inputStatus1 = false;
    QByteArray states;
};

}  // namespace

ControllerConnection::ControllerConnection(DeviceMagr& magr, ConnectionHost& host,
                                           ConnectionOptions options, QObject* parent)
    : QObject(parent),
      magr_(magr),
      host_(host),
      options_(options),
      standbyWatch_(new backup::HotStandbyWatch(steadyClock(), this)) {
    connect(standbyWatch_, &backup::HotStandbyWatch::changed, this,
            &ControllerConnection::showStandbyStatus);
    connect(&magr_, &DeviceMagr::controllerLinkRestored, this,
            &ControllerConnection::linkRestored);
    groupRetry_ = new QTimer(this);
    groupRetry_->setSingleShot(true);
    groupRetry_->setInterval(kGroupRetryMs);
    connect(groupRetry_, &QTimer::timeout, this, &ControllerConnection::retryGroupSetup);
    // The controller's answer to a read of its group set-up that came after the read's wait.
    connect(&magr_, &DeviceMagr::controllerAnswerLate, this,
            &ControllerConnection::groupSetupAnsweredLate);
}

void ControllerConnection::linkRestored() {
    // A controller that restarted may show other windows than the canvases do: they are read
    // again (a connection that runs reads them itself).
    if (running_ || magr_.offlineMode() || options_.channelVersion)
        return;
    host_.readWallsFromDevice({});
}

ControllerConnection::~ControllerConnection() {
    // A connection still running gives the busy counter back now; its completions are dropped.
    if (const RunPtr run = run_.lock())
        run->busy.release();
}

void ControllerConnection::openControllerLink(std::function<void(bool)> done) {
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
        done(magr_.connected());
        return;
    }
    QString message;
    if (magr_.openComPorts(&message)) {
        // The ports settle before the first frame; the window goes on meanwhile.
        QPointer<ControllerConnection> self(this);
        magr_.delayLater(200, [self, done = std::move(done)] {
            if (!self)
                return;
            self->magr_.setConnected(true);
            done(self->magr_.connected());
        });
        return;
    }
    showWarning(message);
    magr_.setConnected(false);
    if (!options_.channelVersion)
        host_.showIOSetting();
    // The card list read that follows decides whether a controller answers.
    magr_.setConnected(true);
    done(magr_.connected());
}

void ControllerConnection::enterDemoMode() {
    magr_.setOfflineMode(true);
    magr_.setDemoChosen(true);
}

void ControllerConnection::connectDevice(bool showSettings, std::function<void()> then) {
    if (running_) {
        // One connection at a time: this one runs when the running one ended.
        if (!queued_)
            queued_ = Request{};
        queued_->showSettings = queued_->showSettings || showSettings;
        if (then)
            queued_->then.push_back(std::move(then));
        debugLog(QStringLiteral("Connect"),
                 QStringLiteral("a connection was asked for while one runs: it runs next"));
        return;
    }
    Request request;
    request.showSettings = showSettings;
    if (then)
        request.then.push_back(std::move(then));
    start(std::move(request));
}

void ControllerConnection::start(Request request) {
    running_ = true;
    const RunPtr run = std::make_shared<Run>(*this, std::move(request));
    run_ = run;
    magr_.setActive(true);

    IniSetting& settings = getIniSetting();
    settings.readWallOptions(host_.mainConfig());
    const ControllerInfo previous = info_;
    info_ = ControllerInfo();
    info_.groups = previous.groups;
    info_.outputChannelMode = previous.outputChannelMode;
    // The cards of the controller this session knows stay until a controller answers with
    // its own: a connection nothing answers (demo mode) keeps the inputs and their names.
    info_.deviceKind = previous.deviceKind;
    info_.cards = previous.cards;
    info_.cardRanges = previous.cardRanges;
    info_.cardCount = previous.cardCount;
    info_.decoderInputsPresent = options_.supportLocPlay;
    info_.hasGroups = settings.supportGroup;
    info_.deviceGroupValid = settings.groupValid;
    // Another controller's groups say nothing of this one's: until it tells them, limits
    // count as at a first connection.
    if (answeredGroups_ && answeredGroups_->controller != controllerIdentity())
        answeredGroups_.reset();
    lateGroups_.reset();  // what a read before told late is the connection's to read again
    if (answeredGroups_) {
        // The groups the controller last told stay when it does not answer now.
        info_.hasGroups = answeredGroups_->hasGroups;
        info_.deviceGroupValid = answeredGroups_->valid;
    }
    // Until the controller tells its groups the limits count (what the connection restores
    // before, the current plan, is checked against them).
    info_.groupsUnread = !options_.channelVersion;

    if (options_.channelVersion) {
        openControllerLink([this, run](bool) { readGroups(run); });
        return;
    }
    startPass(run);
}

void ControllerConnection::startPass(const RunPtr& run) {
    if (!run->request.showSettings && magr_.offlineMode()) {
        readGroups(run);
        return;
    }
    magr_.setOfflineMode(false);
    magr_.setDemoChosen(false);
    // A frame still out on the link (the statuses a connection asked for last) gets its answer
    // before the link is opened again: a reopened link would not hear it.
    if (magr_.isBusy()) {
        QPointer<ControllerConnection> self(this);
        magr_.waitIdleLater(kLinkWaitMs, [self, run](bool) {
            if (self)
                self->readCardPassAfterOpen(run);
        });
        return;
    }
    readCardPassAfterOpen(run);
}

void ControllerConnection::readCardPassAfterOpen(const RunPtr& run) {
    openControllerLink([this, run](bool open) {
        if (!open) {
            passRead(run, CardPass{});
            return;
        }
        CardPass known;
        known.cards = info_.cards;
        known.cardRanges = info_.cardRanges;
        magr_.jobs().run(
            [known = std::move(known)](ControllerChannel& ch) { return readCardPass(ch, known); },
            [this, run](CardPass pass) { passRead(run, std::move(pass)); }, this);
    });
}

void ControllerConnection::passRead(const RunPtr& run, CardPass pass) {
    if (pass.asked) {
        info_.cards = std::move(pass.cards);
        info_.cardRanges = std::move(pass.cardRanges);
        if (pass.deviceKind)
            info_.deviceKind = *pass.deviceKind;
    }
    const bool showSettings = run->request.showSettings;
    int result = pass.result;
    if (result < 0) {
        showError(connection_text::unsupportedDevice());
        magr_.setOfflineMode(true);
        run->result = 0;
        readGroups(run);
        return;
    }
    run->result = result;
    if (result > 0) {
        info_.cardCount = result;
        // The id goes through the settings, which accept it as a folder name only in its
        // four-number form.
        setCurrentDeviceId(QString());
        setCurrentDeviceId(pass.id);
        host_.setStatusText(StatusPanel::DeviceId, deviceIdStatusText(pass.id));
        openDeviceData(host_, options_);
        // The codec card list is read on the device manager's worker; the connection goes on
        // once it is applied (nothing runs after this connection object is gone).
        QPointer<ControllerConnection> self(this);
        host_.readCodecCardsLater(info_, [self, run, result, showSettings] {
            if (self)
                self->passReadAfterCodecCards(run, result, showSettings);
        });
        return;
    }
    passReadAfterCodecCards(run, result, showSettings);
}

void ControllerConnection::passReadAfterCodecCards(const RunPtr& run, int result,
                                                   bool showSettings) {
    if (result == 0 && options_.supportLargeScrModeOnly) {
        WndMgr* canvas = host_.canvas(host_.currentGroup());
        if (canvas && canvas->channelMode()) {
            magr_.setOfflineMode(true);
            readGroups(run);
            return;
        }
    }
    if (options_.demoAllowed()) {
        magr_.setOfflineMode(result == 0);
        if (!(showSettings && magr_.offlineMode() && !options_.noHintIfConnectFailed)) {
            readGroups(run);
            return;
        }
        PromptRequest question;
        question.kind = PromptKind::Question;
        question.text = connection_text::readFailedOfferDemo();
        question.buttons = int(PromptButton::Ok) | int(PromptButton::Cancel);
        question.defaultButton = PromptButton::Ok;
        if (prompts().ask(question) != PromptButton::Ok || !host_.showIOSetting()) {
            enterDemoMode();
            readGroups(run);
            return;
        }
        startPass(run);
        return;
    }
    if (result == 0) {
        showError(connection_text::readFailed());
        if (host_.showIOSetting()) {
            startPass(run);
            return;
        }
        // The connection ends here without connected(); the busy counter goes back with it.
        host_.terminateProcess(2);
        return;
    }
    magr_.setOfflineMode(false);
    readGroups(run);
}

void ControllerConnection::readGroups(const RunPtr& run) {
    info_.readResult = run->result;
    host_.offlineModeChanged(magr_.offlineMode(), magr_.demoChosen());
    if (magr_.offlineMode() && run->result <= 0)
        host_.setStatusText(StatusPanel::DeviceId, connection_text::noController());
    openDeviceData(host_, options_);

    const bool offline = magr_.offlineMode();
    GroupsRead known;
    known.hasGroups = info_.hasGroups;
    known.valid = info_.deviceGroupValid;
    known.baseMaps = info_.baseMaps;
    const int kind = info_.deviceKind;
    magr_.jobs().run([known, offline, kind](
                         ControllerChannel& ch) { return readGroupSetup(ch, known, offline, kind); },
                     [this, run, offline](GroupsRead read) { groupsRead(run, read, offline); },
                     this);
}

ControllerConnection::GroupsRead ControllerConnection::readGroupSetup(ControllerChannel& ch,
                                                                      GroupsRead known,
                                                                      bool offline, int kind) {
    GroupsRead read = known;
    if (offline)
        return read;
    std::array<bool, kWallGroupCount> valid = known.valid;
    switch (ControllerQueries(ch).readGroupSetup(valid)) {
    case ControllerQueries::GroupSetup::Groups:
        read.hasGroups = true;
        read.valid = valid;
        break;
    case ControllerQueries::GroupSetup::NoGroups:
        read.hasGroups = false;
        break;
    case ControllerQueries::GroupSetup::NotRead:
        // The groups known before stay, and the limits keep counting.
        read.unread = true;
        break;
    }
    read.baseMaps = kind == 3 && LogoCommands(ch).hasBaseMaps();
    return read;
}

void ControllerConnection::groupsRead(const RunPtr& run, GroupsRead read, bool offline) {
    if (!offline)
        takeLateGroups(read);
    lateGroups_.reset();
    if (!offline && !read.unread)
        answeredGroups_ = AnsweredGroups{read.hasGroups, read.valid, controllerIdentity()};
    info_.hasGroups = read.hasGroups;
    info_.deviceGroupValid = read.valid;
    info_.baseMaps = read.baseMaps;
    setGroupsUnread(read.unread);
    host_.importSyncTextFiles();
    readWalls(run);
}

void ControllerConnection::takeLateGroups(GroupsRead& read) const {
    // The answer to an earlier read that came after its wait counts when this one got none.
    if (!read.unread || !lateGroups_)
        return;
    read.unread = false;
    read.hasGroups = true;
    read.valid = *lateGroups_;
}

void ControllerConnection::groupSetupAnsweredLate(const QByteArray& text) {
    if (!info_.groupsUnread || options_.channelVersion || magr_.offlineMode() ||
        controllerAnswerWord(text) != "RCNG")
        return;
    const std::optional<std::array<bool, kWallGroupCount>> valid = groupSetupOf(text);
    if (!valid)
        return;
    // A connection that runs takes it when its own read goes unanswered.
    lateGroups_ = *valid;
    if (running_)
        return;
    groupRetry_->stop();
    GroupsRead read;
    read.hasGroups = true;
    read.valid = *valid;
    read.baseMaps = info_.baseMaps;
    setUpGroupsAgain(read);
}

void ControllerConnection::setUpGroupsAgain(const GroupsRead& read) {
    // The controller told its groups again: its walls and features are read anew, as a
    // connection reads them after the card lists.
    running_ = true;
    const RunPtr again = std::make_shared<Run>(*this, Request{});
    again->result = info_.readResult;
    run_ = again;
    groupsRead(again, read, false);
}

QString ControllerConnection::controllerIdentity() const {
    const StandbyLinkSettings standby = magr_.settings().standby();
    if (standby.enabled)
        return QStringLiteral("standby %1 %2").arg(standby.masterIp, standby.slaveIp);
    const CtlSet ctl = magr_.settings().controller();
    if (ctl.netSelect)
        return QStringLiteral("%1 %2:%3")
            .arg(ctl.netUsetcp ? QStringLiteral("tcp") : QStringLiteral("udp"), ctl.netIP)
            .arg(ctl.remotePort);
    return QStringLiteral("serial %1").arg(ctl.comName);
}

void ControllerConnection::setGroupsUnread(bool unread) {
    info_.groupsUnread = unread;
    if (unread) {
        if (!groupsUnreadTold_)
            tellGroupsUnread();
        groupsUnreadTold_ = true;
        groupRetry_->start();
        return;
    }
    groupRetry_->stop();
    if (groupsUnreadTold_)
        host_.tellNotice(connection_text::groupSetupReadAgain());
    groupsUnreadTold_ = false;
}

void ControllerConnection::tellGroupsUnread() {
    // What the user logged in now is shown: the groups known so far, or no wall at all.
    bool anyWall = false;
    for (int g = 0; g < kWallGroupCount && !anyWall; ++g)
        anyWall = isGroupValid(g);
    host_.tellNotice(anyWall ? connection_text::groupSetupUnread()
                             : connection_text::groupSetupUnreadNoWall());
}

void ControllerConnection::userLoggedIn() {
    // The user before was told; the new one is told what he is shown.
    groupsUnreadTold_ = false;
    if (info_.groupsUnread && !running_) {
        tellGroupsUnread();
        groupsUnreadTold_ = true;
    }
}

void ControllerConnection::retryGroupSetup() {
    if (!info_.groupsUnread || options_.channelVersion)
        return;
    if (running_ || magr_.offlineMode()) {
        // A connection that runs reads the set-up itself; offline nothing answers.
        if (!magr_.offlineMode())
            groupRetry_->start();
        return;
    }
    GroupsRead known;
    known.hasGroups = info_.hasGroups;
    known.valid = info_.deviceGroupValid;
    known.baseMaps = info_.baseMaps;
    const int kind = info_.deviceKind;
    magr_.jobs().run(
        [known, kind](ControllerChannel& ch) { return readGroupSetup(ch, known, false, kind); },
        [this](GroupsRead read) {
            if (!info_.groupsUnread)
                return;
            takeLateGroups(read);
            if (read.unread || running_ || magr_.offlineMode()) {
                groupRetry_->start();
                return;
            }
            // What this read got is what the connection goes on with (asking again could
            // meet the silence again).
            setUpGroupsAgain(read);
        },
        this);
}

void ControllerConnection::readWalls(const RunPtr& run) {
    auto applyWalls = [this, run] { applyDeviceConfig([this, run](bool) { readFeatures(run); }); };
    if (!info_.hasGroups) {
        info_.yxMode = false;
        applyWalls();
        return;
    }
    const int wall = getDeviceGroupNo(0);
    magr_.jobs().run(
        [wall](ControllerChannel& ch) { return WallLayoutCommands(ch).hasYxCombination(wall) > 0; },
        [this, applyWalls](bool yx) {
            info_.yxMode = yx;
            applyWalls();
        },
        this);
}

void ControllerConnection::readFeatures(const RunPtr& run) {
    const bool offline = magr_.offlineMode();
    const bool channelVersion = options_.channelVersion;
    const bool logoSwitch = options_.supportChlFlag;
    const int kind = info_.deviceKind;
    magr_.jobs().run(
        [offline, channelVersion, logoSwitch, kind](ControllerChannel& ch) {
            FeaturesRead read;
            // Offline (demo mode may begin while a connection runs) no controller answers:
            // the version stays not read rather than waiting out a read that cannot come.
            if (kind == 3 && !offline)
                read.deviceVersion = ControllerQueries(ch).readDeviceVersion();
            if (!channelVersion && !offline) {
                LogoCommands logos(ch);
                read.logoRead = true;
                logos.readLogoEnable(read.logoOn);
                read.channelLogo = logoSwitch && logos.hasChannelLogo();
                read.sceneFormatRead = true;
                read.sceneFormat2 = sceneFormat2Of(kind, ch);
            }
            return read;
        },
        [this, run, offline](FeaturesRead read) {
            info_.deviceVersion = read.deviceVersion;
            if (!options_.channelVersion) {
                if (read.logoRead) {
                    host_.setLogoActionChecked(read.logoOn);
                    info_.channelLogoSupport = read.channelLogo;
                }
                if (!offline && read.sceneFormatRead)
                    info_.sceneFormat2 = read.sceneFormat2;
                host_.rebuildInputChannels(info_);
            }
            host_.reloadMatrixPortNames();
            host_.refreshInputPanels();
            readStatus(run);
        },
        this);
}

void ControllerConnection::readStatus(const RunPtr& run) {
    const bool offline = magr_.offlineMode();
    const bool channelVersion = options_.channelVersion;
    const bool inputStatus = options_.supportInputStatus;
    magr_.jobs().run(
        [offline, channelVersion, inputStatus](ControllerChannel& ch) {
            StatusRead read;
            if (!channelVersion && !offline) {
                WallAppearanceCommands wall(ch);
                read.outputMapRead = true;
                read.outputMap = wall.hasRotc() || wall.hasOutputMap();
            }
            if (inputStatus) {
                read.inputStatusRead = true;
                read.inputStatus1 = ControllerQueries(ch).readInputStatus1(read.states);
            }
            return read;
        },
        [this, run](StatusRead read) {
            if (read.outputMapRead)
                info_.outputMapSupport = read.outputMap;
            if (read.inputStatusRead) {
                info_.inputStatusPortCounts.clear();
                if (read.inputStatus1) {
                    info_.inputStatusMode = 2;
                    for (const char count : read.states)
                        info_.inputStatusPortCounts.append(quint8(count));
                    // The first statuses now, not only at the poll timer's next tick (queued).
                    ControllerQueries(magr_).queryInputStatus(0);
                } else if (ControllerQueries::supportsInputStatusV1()) {
                    info_.inputStatusMode = 1;
                }
            }
            finish(run);
        },
        this);
}

void ControllerConnection::finish(const RunPtr& run) {
    applySourceGroupWishes();
    host_.connectionFinished();
    statusTick();
    updateEncoderCardButton();
    Q_EMIT connected();
    run->finished = true;
    std::vector<std::function<void()>> then = std::move(run->request.then);
    run->busy.release();
    runEnded();
    for (const std::function<void()>& step : then) {
        if (step)
            step();
    }
}

void ControllerConnection::runEnded() {
    running_ = false;
    if (!queued_)
        return;
    // The connection asked for meanwhile starts on the next turn of the event loop.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (running_ || !queued_)
                return;
            Request next = std::move(*queued_);
            queued_.reset();
            start(std::move(next));
        },
        Qt::QueuedConnection);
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

void ControllerConnection::reconnectDevice(std::function<void()> then) {
    host_.setWallsRead(false);
    host_.resetPreviewCardCheck();
    connectDevice(true, [this, then = std::move(then)] { readWallsBack(then); });
}

void ControllerConnection::readWallsBack(std::function<void()> then) {
    if (magr_.offlineMode()) {
        if (then)
            then();
        return;
    }
    host_.setWallsRead(false);
    QPointer<ControllerConnection> self(this);
    host_.readWallsFromDevice([self, then = std::move(then)] {
        if (!self)
            return;
        self->host_.setWallsRead(true);
        if (then)
            then();
    });
}

void ControllerConnection::applyDeviceConfig(std::function<void(bool)> done) {
    auto busy = std::make_shared<ConnectionBusy>(*this);
    WallReadback(magr_, host_, options_, info_)
        .applyDeviceConfig(this, [busy, done = std::move(done)](bool applied) {
            busy->release();
            if (done)
                done(applied);
        });
}

void ControllerConnection::readLogoState(std::function<void()> done) {
    if (magr_.offlineMode() || options_.channelVersion) {
        if (done)
            done();
        return;
    }
    auto busy = std::make_shared<ConnectionBusy>(*this);
    const bool logoSwitch = options_.supportChlFlag;
    magr_.jobs().run(
        [logoSwitch](ControllerChannel& ch) {
            LogoCommands logos(ch);
            FeaturesRead read;
            logos.readLogoEnable(read.logoOn);
            read.channelLogo = logoSwitch && logos.hasChannelLogo();
            return read;
        },
        [this, busy, done = std::move(done)](FeaturesRead read) {
            host_.setLogoActionChecked(read.logoOn);
            info_.channelLogoSupport = read.channelLogo;
            busy->release();
            if (done)
                done();
        },
        this);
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
    host_.setStatusText(StatusPanel::HotStandby, standbyWatch_->statusText(getHotStandbyConfig()));
}

bool ControllerConnection::isGroupValid(int group) const {
    return vx::isGroupValid(group, info_, groupPermitFor(group, options_, host_.userGroupMask()));
}

int ControllerConnection::groupsPresent() const {
    int groups = 0;
    for (int g = 0; g < kWallGroupCount; ++g) {
        if (vx::isGroupValid(g, info_, GroupPermit{}))
            groups |= 1 << g;
    }
    return groups;
}

int ControllerConnection::getDeviceGroupNo(int group) const {
    return deviceGroupNo(group, info_.hasGroups);
}

}  // namespace vx
