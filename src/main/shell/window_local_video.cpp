/*
 * Switches the main window between the wall view and the local live view, and steers cameras from
 * the panel buttons, the playback buttons and the joystick. The mode decides where a button goes:
 * in the local view to the active pane's camera, otherwise to the input behind the selected wall
 * window. A press passes through ptzButton to pressPtz, which sends it and returns a closure that
 * sends the matching release; the closure waits in held_ until the button comes up. Joystick
 * frames take another path, through a queue to runJoystick, and name their own window. Outcomes of
 * wall and joystick commands meet on one status bar field, cleared by a timer.
 */
#include "main/shell/window_local_video.h"

#include "alarms/alarm_config.h"
#include "alarms/alarm_runtime.h"
#include "codecs/localvideo/local_video_view.h"
#include "codecs/localvideo/localvideo_texts.h"
#include "codecs/localvideo/ptz_control.h"
#include "codecs/localvideo/ptz_panel.h"
#include "codecs/localvideo/wall_camera_control.h"
#include "codecs/panel/decoder_source_panel.h"
#include "codecs/sources/dec_source.h"
#include "foundation/delphi/format_text.h"
#include "foundation/device/device_magr.h"
#include "foundation/device/input_card_blocks.h"
#include "foundation/device/queued_outcome.h"
#include "foundation/lang/lang_mgr.h"
#include "foundation/plugins/frame_service.h"
#include "foundation/ui/prompt.h"
#include "main/channels/channel_data.h"
#include "main/channels/channel_list.h"
#include "main/channels/free_input_search.h"
#include "main/channels/source_captions.h"
#include "main/joystick/joystick_reader.h"
#include "main/services/alarm_service.h"
#include "main/services/catalogue_sources.h"
#include "main/services/main_services.h"
#include "main/shell/action_set.h"
#include "main/shell/main_window.h"
#include "main/shell/nav_bar_widget.h"
#include "main/shell/nav_group_table.h"
#include "main/shell/ribbon_widget.h"
#include "main/shell/window_decoders.h"
#include "main/shell/window_periphery.h"
#include "main/video/mz_video_window.h"
#include "main/wallops/wall_operations.h"
#include "wall/wall_items.h"
#include "wall/wnd_mgr.h"

#include <QTimer>
#include <QAction>
#include <QFileDialog>
#include <QLayout>
#include <QMenu>
#include <QProgressBar>
#include <QToolBar>
#include <QSplitter>
#include <QTabWidget>
#include <QTreeWidget>

namespace vx {
namespace {

// The split style of a pane count.
std::optional<PaneStyle> styleOf(int panes) {
    // Tries styles 0 to 6 and takes the first whose pane count matches exactly. There is no
    // rounding to a near count: one that no style has gives nullopt, and the setSplit callback
    // then leaves the current split as it is.
    for (int i = 0; i <= 6; ++i) {
        if (MZVideoWindow::paneCount(PaneStyle(i)) == panes)
            return PaneStyle(i);
    }
    return std::nullopt;
}

}  // namespace

// The order of the steps matters. The view must exist before wirePanes hangs callbacks on it, and
// the panels must have had their chance to be made before setMainWorkMode, which adjusts the PTZ
// panel.
WindowLocalVideo::WindowLocalVideo(MainWindow& window, DeviceMagr& magr, MZVideoWindow& video,
                                   WallOperations& wallOps, WindowDecoders& decoders,
                                   WindowPeriphery& periphery)
    : window_(window),
      magr_(magr),
      video_(video),
      wallOps_(wallOps),
      decoders_(decoders) {
    // The host can be null. The view is then built with a null plug-in server, and runJoystick
    // reports an error text instead of reaching a camera.
    FrameService* host = pluginHost();
    codecs::LocalVideoPanes panes;
    MZVideoWindow* v = &video_;
    panes.paneAt = [v](int i) -> QWidget* { return v->getPanel(i); };
    // A negative index, which means no pane is selected, counts as pane 0. The same clamp is used
    // wherever this class asks for the active pane, so view and buttons agree on the target.
    panes.activeIndex = [v] { return std::max(0, v->activeIndex()); };
    panes.paneCount = [v] { return v->getPaneCount(); };
    panes.setSplit = [v](int count) {
        if (const auto style = styleOf(count))
            v->setSplitStyle(*style);
    };
    view_ = std::make_unique<codecs::LocalVideoView>(host ? &host->pluginsSrv() : nullptr,
                                                     std::move(panes));
    view_->dialogParent = &window_;
    view_->chooseSnapshotFile = [](QWidget* parent) -> std::optional<std::pair<QString, int>> {
        QFileDialog dialog(parent, codecs::localVideoText("SLvSaveTo"));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        const QStringList filters{QStringLiteral("Bitmaps (*.bmp)"),
                                  QStringLiteral("JPEG Image File (*.jpg)")};
        dialog.setNameFilters(filters);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return std::nullopt;
        // The second value is the 1-based position of the chosen filter: 1 for bitmap, 2 for JPEG.
        // It follows the order of the filters list above, so a new format has to be appended there
        // to keep these numbers.
        return std::make_pair(dialog.selectedFiles().first(),
                              int(filters.indexOf(dialog.selectedNameFilter())) + 1);
    };
    MainServices* services = &window_.context().services();
    // Runs whenever the view asks, so a changed alarm configuration counts from the next snapshot
    // on. If the alarm service is not a MainAlarms, the view gets default-constructed settings.
    view_->snapshotSettings = [services] {
        codecs::SnapshotSettings s;
        if (auto* alarms = dynamic_cast<MainAlarms*>(services->alarms.get())) {
            const alarms::AlarmConfig c = alarms->runtime().config();
            s.folder = c.localSavePath;
            s.mode = c.capturePictureMode;
        }
        return s;
    };
    connect(view_.get(), &codecs::LocalVideoView::statusText, this,
            [this](const QString& t) { setStatus(t); });
    // Connected before placePanels creates the PTZ panel, and the panel may never be created if
    // its navigation group is missing, hence the null check inside.
    connect(view_.get(), &codecs::LocalVideoView::ptzStateChanged, this,
            [this](bool enabled, int minSpeed, int maxSpeed) {
                if (!ptz_)
                    return;
                ptz_->setSpeedRange(minSpeed, maxSpeed);
                ptz_->setEnabled(enabled);
            });
    wallControl_ = std::make_unique<codecs::WallCameraControl>();
    // The queue hands each action back through this callback, so joystickFrame only posts and the
    // camera work happens in runJoystick.
    joystick_ = std::make_unique<codecs::JoystickQueue>(
        [this](const codecs::JoystickAction& a) { runJoystick(a); });

    wirePanes();
    placePanels();

    ActionSet& actions = window_.actions();
    actions.setHandler(QStringLiteral("actMSCControl"), [this] { setMainWorkMode(0); });
    actions.setHandler(QStringLiteral("actLocPlay"), [this] { setMainWorkMode(1); });
    // setMainWorkMode marks the current view by checking one of these two actions, which needs
    // them to be checkable first.
    for (const char* name : {"actMSCControl", "actLocPlay"}) {
        if (QAction* a = window_.action(QString::fromLatin1(name)))
            a->setCheckable(true);
    }
    // Without a joystick reader nothing is connected and the queue simply stays unused.
    if (JoystickReader* reader = periphery.joystick()) {
        connect(reader, &JoystickReader::frameReceived, this,
                [this](const JoystickFrame& f) { joystickFrame(f); });
    }
    connect(&getLangManager(), &LangMgr::languageChanged, this, [this] {
        view_->retranslate();
        if (ptz_)
            ptz_->retranslate();
        if (playback_)
            playback_->retranslate();
    });
    // mode_ is already 0 here, so this call neither saves nor restores the scale and progress
    // bars. It brings tabs, video window, check marks and PTZ range into the starting state.
    setMainWorkMode(0);
}

// The actions belong to the main window and their handlers capture this object. Empty handlers
// take their place so that a later trigger cannot call into a destroyed object.
WindowLocalVideo::~WindowLocalVideo() {
    window_.actions().setHandler(QStringLiteral("actMSCControl"), {});
    window_.actions().setHandler(QStringLiteral("actLocPlay"), {});
}

// Joins the split window, the decoder panel and the pane menu to the view. Needs view_ to be set,
// and takes the decoder panel's double-click only if that panel exists by now.
void WindowLocalVideo::wirePanes() {
    video_.setSplitStyle(PaneStyle::Pane4);
    video_.setPanelColor(10526880);
    video_.setShowWindowCaption(false);
    codecs::LocalVideoView* view = view_.get();
    video_.onSelected = [view](VPanel*, int index) { view->paneSelected(index); };
    // Decides whether a drag may be dropped on a pane. The reported source can be a child of the
    // tree, such as its viewport, so the parent chain is climbed until the decoder tree or
    // tvMeeting is met. Both are looked up at each drag, so one created later is still recognised.
    video_.onGetDropSrc = [this](VPanel*, QObject* source) {
        codecs::DecoderSourcePanel* panel = decoders_.panel();
        QObject* tree = panel ? panel->DecTreeList : nullptr;
        QObject* meeting = window_.findChild<QObject*>(QStringLiteral("tvMeeting"));
        for (QObject* o = source; o; o = o->parent()) {
            if ((tree && o == tree) || (meeting && o == meeting))
                return true;
        }
        return false;
    };
    // The camera comes from the decoder panel's current selection, not from the drag itself. With
    // nothing selected the view still gets the call, with nullopt, and decides what to do.
    video_.onVWDragDrop = [this](VPanel*, int index) {
        codecs::DecoderSourcePanel* panel = decoders_.panel();
        const codecs::DecSource* source = panel ? panel->selectedSource() : nullptr;
        view_->dropCamera(index, source ? std::make_optional(codecs::cameraLoginOf(*source))
                                        : std::nullopt);
    };
    // A double-click on a camera opens it in the selected pane, as a drop there does.
    if (codecs::DecoderSourcePanel* panel = decoders_.panel())
        connect(panel, &codecs::DecoderSourcePanel::activated, this, [this, panel] {
            const codecs::DecSource* source = panel->selectedSource();
            // The panel also serves the wall view, where a double-click must not open a camera in
            // the hidden split window.
            if (mode_ != 1 || !source)
                return;
            view_->dropCamera(std::max(0, video_.activeIndex()), codecs::cameraLoginOf(*source));
        });
    // The pane menu, with the alarm actions of the main window around the window's own.
    QMenu* menu = view_->menu();
    // The linkage action goes directly after N5. With N5 at index 4 of ten items, at becomes 5 and
    // the action is inserted before item 5. If N5 is the last item, the null argument makes
    // insertAction append; if N5 is not found, indexOf gives -1, at is 0 and the action goes to
    // the top.
    QAction* silent = menu->findChild<QAction*>(QStringLiteral("N5"));
    const QList<QAction*> items = menu->actions();
    const int at = int(items.indexOf(silent)) + 1;
    if (QAction* linkage = window_.action(QStringLiteral("actSetupAlarmHost")))
        menu->insertAction(at < items.size() ? items[at] : nullptr, linkage);
    menu->addSeparator();
    for (const char* name : {"actSetupAlarmChan", "ActCloseAlarmChan", "actAlarmHostClearAlarm"}) {
        if (QAction* a = window_.action(QString::fromLatin1(name)))
            menu->addAction(a);
    }
    // Qt emits customContextMenuRequested only under this policy. The signal carries widget
    // coordinates, while a popup needs global ones, hence mapToGlobal.
    video_.setContextMenuPolicy(Qt::CustomContextMenu);
    connect(&video_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { view_->popupMenu(video_.mapToGlobal(p)); });
}

// Creates each panel inside its navigation group, whose content widget becomes the parent and
// owner. If the bar or a group is missing, the pointer stays null, which is why ptz_ and playback_
// are tested before use elsewhere.
void WindowLocalVideo::placePanels() {
    NavBarWidget* nav = window_.navBar();
    if (!nav)
        return;
    if (QWidget* box = nav->content(nav_group::kPTZ)) {
        ptz_ = new codecs::PtzPanel(box);
        if (box->layout())
            box->layout()->addWidget(ptz_);
        // Both signals carry the same button tag, which is the key that pairs a release with its
        // press in held_.
        connect(ptz_, &codecs::PtzPanel::pressed, this, [this](int t) { ptzButton(t, true); });
        connect(ptz_, &codecs::PtzPanel::released, this, [this](int t) { ptzButton(t, false); });
    }
    if (QWidget* box = nav->content(nav_group::kDVRPlay)) {
        playback_ = new codecs::PlaybackPanel(box);
        if (box->layout())
            box->layout()->addWidget(playback_);
        connect(playback_, &codecs::PlaybackPanel::actionClicked, this,
                [this](int a) { playbackAction(a); });
    }
}

// Any value but 1 means the wall view. Calling it again with the current mode is allowed: the bar
// state is saved and restored only on a real change, while the rest is just set once more.
void WindowLocalVideo::setMainWorkMode(int mode) {
    const int before = mode_;
    mode_ = mode == 1 ? 1 : 0;
    // The scale and progress bars belong to the wall view: hidden in the local view, back as
    // they were after it.
    QWidget* bars[] = {window_.findChild<QToolBar*>(QStringLiteral("barScale")),
                       window_.findChild<QProgressBar*>(QStringLiteral("pbProgress"))};
    // Saving only on the step from 0 to 1 matters: a repeated call in the local view would record
    // the bars as hidden, and they would not come back afterwards.
    if (before == 0 && mode_ == 1) {
        for (int i = 0; i < 2; ++i) {
            // isHidden tells whether the bar itself was hidden, whereas isVisible would also be
            // false while the main window is not yet on screen.
            wallBarsShown_[i] = bars[i] && !bars[i]->isHidden();
            if (bars[i])
                bars[i]->hide();
        }
    } else if (before == 1 && mode_ == 0) {
        for (int i = 0; i < 2; ++i) {
            if (bars[i])
                bars[i]->setVisible(wallBarsShown_[i]);
        }
    }
    // So are the wall's ribbon bars.
    if (RibbonWidget* ribbon = window_.ribbon()) {
        static const QStringList wallBars{QStringLiteral("barWindow"), QStringLiteral("barWndOp"),
                                          QStringLiteral("barScreen"), QStringLiteral("barSmallScr"),
                                          QStringLiteral("barScene")};
        // The list replaces the former one, so an empty list in the wall view lifts the hiding
        // again.
        ribbon->setHiddenBars(mode_ == 1 ? wallBars : QStringList());
    }
    QTabWidget* tabs = window_.wallTabs();
    // Happens once, on the first entry into the local view. The video window is inserted at the
    // tabs' index; the tabs stay in the splitter, and from then on switching only changes which of
    // the two is visible.
    if (mode_ == 1 && tabs) {
        // The split window takes the wall tabs' place in the main area.
        if (auto* split = qobject_cast<QSplitter*>(tabs->parentWidget());
            split && video_.parentWidget() != split)
            split->insertWidget(split->indexOf(tabs), &video_);
    }
    if (tabs)
        tabs->setVisible(mode_ == 0);
    video_.setVisible(mode_ == 1);
    if (QAction* a = window_.action(QStringLiteral("actMSCControl")))
        a->setChecked(mode_ == 0);
    if (QAction* a = window_.action(QStringLiteral("actLocPlay")))
        a->setChecked(mode_ == 1);
    if (mode_ == 1) {
        // The camera control of the panes' cameras.
        window_.setNavBarGroupVisible(nav_group::kPTZ, true, false);
        // Runs the same path as a click on the pane, so the view deals with the camera there even
        // though the operator has selected nothing new.
        view_->paneSelected(std::max(0, video_.activeIndex()));
    } else {
        // What the local view told about its cameras goes with it.
        if (before == 1)
            setStatus(QString());
        // In the local view ptzStateChanged may have disabled the panel or given it a camera's own
        // speed range. The wall view needs it enabled and on the device range.
        if (ptz_) {
            ptz_->setEnabled(true);
            ptz_->setSpeedRange(codecs::kDevicePtzMinSpeed, codecs::kDevicePtzMaxSpeed);
        }
    }
}

void WindowLocalVideo::setStatus(const QString& text) {
    window_.setStatusText(1, text);
}

// Shows a camera command's outcome and starts the timer that removes it. The text is kept in
// ptzText_ as well, so the timer can tell whether it is still the latest one.
void WindowLocalVideo::tellPtz(const QString& text) {
    setStatus(text);
    // The outcome of one camera command: it goes after a while, not at the next command.
    ptzText_ = text;
    // The text is removed only if no newer outcome and no other status text has replaced it. With
    // the default 10 seconds, A told at 0 s and B at 6 s: the timer of A finds B at 10 s and
    // leaves it, and B goes at 16 s. Passing this as context cancels the timer when the object
    // dies.
    QTimer::singleShot(ptzTextMs_, this, [this, text] {
        if (ptzText_ == text && window_.statusText(1) == text)
            setStatus(QString());
    });
}

// Keeps at most one pending release per button tag.
void WindowLocalVideo::ptzButton(int tag, bool press) {
    if (!press) {
        // take removes the entry and returns it, or an empty function if there is none, so each
        // stored release runs once and an unmatched one does nothing.
        const std::function<void()> release = held_.take(tag);
        if (release)
            release();
        return;
    }
    // A second press of a held button first ends the first.
    if (const std::function<void()> earlier = held_.take(tag))
        earlier();
    // The speed is read at the press and captured in the closure, so moving the slider while the
    // button is held does not alter the release.
    const int speed = ptz_ ? ptz_->speed() : codecs::kDevicePtzMinSpeed;
    // An empty result means the press reached no camera; storing nothing makes the later release
    // silent too.
    if (std::function<void()> release = pressPtz(tag, speed))
        held_.insert(tag, std::move(release));
}

// Tries the targets in a fixed order: the active pane in the local view, then a stream media
// server, then a GB28181 input through the controller. The returned closure captures its target by
// value, so a change of mode, selection or channel list in between does not redirect the release.
std::function<void()> WindowLocalVideo::pressPtz(int tag, int speed) {
    if (mode_ == 1) {
        const int pane = std::max(0, video_.activeIndex());
        if (!view_->ptzButtonOnPane(pane, tag, true, speed))
            return {};
        return [this, pane, tag, speed] { view_->ptzButtonOnPane(pane, tag, false, speed); };
    }
    WndObj* wnd = wallOps_.selectedWnd();
    if (!wnd)
        return {};
    const ChannelList& channels = window_.context().channels();
    // Sub-channel 0 is the channel's main record, which carries the stream media mapping. A
    // missing or placeholder record ends the press without a message.
    const ChannelData* main = channels.findChannel(wnd->channel, 0);
    if (!main || main->isPlaceholder())
        return {};
    // Maps the slider value from the panel's range onto the device range that both wall paths use.
    // Without a panel, ptzButton has already passed the device minimum, so the value is used as it
    // is.
    const int serverSpeed = ptz_ ? codecs::scaleSpeed(speed, ptz_->minSpeed(), ptz_->maxSpeed(),
                                                      codecs::kDevicePtzMinSpeed,
                                                      codecs::kDevicePtzMaxSpeed)
                                 : speed;
    if (main->isStrmMediaMapped()) {
        StrmServerSources* servers = streamServerList(window_.context().services());
        // The camera is found from the server and port in the main record plus the window's active
        // sub-stream. No server list and no match both end as nullopt and are reported alike.
        const auto target =
            servers ? codecs::strmCameraTarget(servers->servers(), main->inMapStrmMediaServer,
                                               main->inMapPort, wnd->activeSub)
                    : std::nullopt;
        if (!target) {
            tellPtz(codecs::localVideoText("SLvPbNoServer"));
            return {};
        }
        const QString where = QStringLiteral("%1:%2").arg(target->host).arg(target->port);
        auto send = [this, where, target = *target, tag, serverSpeed](bool press) {
            // The completion arrives later, and an empty error means success. Press and release
            // each report, so the status bar ends up with the outcome of whichever completed last.
            wallControl_->sendPtz(target, tag, press, serverSpeed, [this, where](const QString& error) {
                if (error.isEmpty())
                    tellPtz(delphiFormat(codecs::localVideoText("SLvPtzSent"), {where}));
                else
                    tellPtz(delphiFormat(codecs::localVideoText("SLvPtzFailed"), {error}));
            });
        };
        // The closure is returned without waiting for the outcome, so a release is sent even if
        // the press turns out to have failed.
        send(true);
        return [send] { send(false); };
    }
    // Here the window's own sub-channel is looked up, unlike the stream media path, which works
    // from the main record. Only the numbers go into the closure, not the pointers, as the list
    // may change while the button is held.
    const ChannelData* input = channels.findChannel(wnd->channel, wnd->subChannel);
    const QString sourceId = input ? input->getInMapIDStr() : QString();
    if (!sourceId.isEmpty() && isGB28181CSSource(wallOps_.search(), sourceId)) {
        const int channel = wnd->channel;
        const int sub = wnd->subChannel;
        auto send = [this, channel, sub, tag, serverSpeed](bool press) {
            // An empty block ends the attempt at once: nothing is queued and nothing is told.
            const QByteArray block = codecs::gbPtzBlock(sub, tag, press, serverSpeed);
            if (block.isEmpty())
                return;
            // The controller's answer is told: taken, refused, not sent, not answered.
            const std::optional<QByteArray> frame = inputCardBlockFrame(channel, 8, block);
            // Used both as the queue's callback and for a frame that never got queued, so the
            // operator reads about either on the status bar.
            auto tellOutcome = [this, channel](FrameOutcome outcome) {
                const char* name = frameTaken(outcome)                 ? "SLvPtzCtrlTaken"
                                   : outcome == FrameOutcome::Refused  ? "SLvPtzCtrlRefused"
                                   : outcome == FrameOutcome::TimedOut ? "SLvPtzCtrlUnanswered"
                                                                       : "SLvPtzCtrlNotSent";
                tellPtz(delphiFormat(codecs::localVideoText(name), {channel}));
            };
            // The frame is tested first, so an absent one is never dereferenced. A missing frame
            // and a refused queueing both count as Dropped, which falls through to the "not sent"
            // text.
            if (!frame || !queueWithOutcome(magr_, *frame, kGbPtzTimeoutMs, this, tellOutcome))
                tellOutcome(FrameOutcome::Dropped);
        };
        send(true);
        return [send] { send(false); };
    }
    // Other inputs have no camera to steer.
    return {};
}

// Playback works only for a selected wall window whose channel is mapped to a stream media server.
// Otherwise the operator gets a message box and no request is made.
void WindowLocalVideo::playbackAction(int action) {
    if (mode_ == 1) {
        showInformation(codecs::localVideoText("SLvPbLocalView"), &window_);
        return;
    }
    WndObj* wnd = wallOps_.selectedWnd();
    const ChannelData* main =
        wnd ? window_.context().channels().findChannel(wnd->channel, 0) : nullptr;
    StrmServerSources* servers = streamServerList(window_.context().services());
    // Any gap in the chain, be it no window, no main record, a placeholder, another kind of input
    // or no server list, yields nullopt and so the same message.
    const auto target = main && !main->isPlaceholder() && main->isStrmMediaMapped() && servers
                            ? codecs::strmCameraTarget(servers->servers(),
                                                       main->inMapStrmMediaServer,
                                                       main->inMapPort, wnd->activeSub)
                            : std::nullopt;
    if (!target) {
        showInformation(codecs::localVideoText("SLvPbNoServer"), &window_);
        return;
    }
    // The outcome comes from the media server's completion: told in a box that does not
    // stop the window's thread.
    wallControl_->playback(*target, action, [this](const QString& text) {
        // An empty text means there is nothing to tell, so no box appears.
        if (text.isEmpty())
            return;
        PromptRequest request;
        request.kind = PromptKind::Information;
        request.text = text;
        request.parent = &window_;
        prompts().askLater(request, [](PromptButton) {});
    });
}

void WindowLocalVideo::joystickFrame(const JoystickFrame& frame) {
    // Frames with action 0 carry no command and never reach the queue.
    if (frame.action == 0)
        return;
    joystick_->post({frame.address, frame.action, frame.value, frame.stopFrame});
}

// Called by the joystick queue. The action carries a window id, looked up on the current canvas
// only, and the camera is then found through the decoder catalogue by the input's id.
void WindowLocalVideo::runJoystick(const codecs::JoystickAction& action) {
    // The window is looked up without selecting it: the operator's selection stays.
    WndMgr* canvas = window_.currentCanvas();
    WndObj* wnd = canvas ? canvas->findWnd(action.windowId) : nullptr;
    const ChannelList& channels = window_.context().channels();
    const ChannelData* input = wnd ? channels.findChannel(wnd->channel, wnd->subChannel) : nullptr;
    const ChannelData* main = wnd ? channels.findChannel(wnd->channel, 0) : nullptr;
    CatalogueSources* catalogue = decoderCatalogue(window_.context().services());
    // Needs the window, both channel records, a decoder as the main record and the catalogue. If
    // one is missing, source is null and the operator is told that there is no source.
    const codecs::DecSource* source =
        input && main && main->isDecoder() && catalogue
            ? catalogue->catalogue().activeList().findByIdStr(input->getInMapIDStr())
            : nullptr;
    if (!source) {
        tellPtz(codecs::localVideoText("SLvNoSource"));
        return;
    }
    FrameService* host = pluginHost();
    // Unlike the panel buttons, a successful joystick command says nothing; only a non-empty error
    // is shown.
    const QString error =
        host ? codecs::runJoystickOnCamera(host->pluginsSrv(), codecs::cameraLoginOf(*source),
                                           action)
             : QStringLiteral("no camera plug-ins");
    if (!error.isEmpty())
        tellPtz(delphiFormat(codecs::localVideoText("SLvPtzFailed"), {error}));
}

}  // namespace vx
