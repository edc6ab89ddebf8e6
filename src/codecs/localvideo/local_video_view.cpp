/*
 * Turns the operator's actions on the split video window into calls on one LocalPlayers object,
 * and the outcomes into status texts, message boxes and PTZ state signals. Menu entries, dropped
 * cameras and PTZ buttons name a pane by its index; the callbacks in LocalVideoPanes tell which
 * pane is active and carry out a change of split. A start may finish later, so dropCamera handles
 * immediate results and the signal handlers set up in the constructor handle the rest. Most
 * callbacks may be left unset, in which case pane 0 stands for the active one.
 */
#include "codecs/localvideo/local_video_view.h"

#include "codecs/localvideo/localvideo_texts.h"
#include "codecs/localvideo/ptz_control.h"
#include "codecs/localvideo/snapshot_names.h"
#include "foundation/delphi/format_text.h"
#include "foundation/plugins/plugin_interfaces.h"
#include "foundation/ui/prompt.h"

#include <QActionGroup>
#include <QDir>
#include <QFileInfo>
#include <QMenu>

namespace vx::codecs {
namespace {

// One split entry: its pane count, the object name of its action and the key of its text in the
// local video table.
struct SplitItem {
    int panes;
    const char* object;
    const char* text;
};
// The order matters: buildMenu adds one action per row, and retranslate and tickSplit pair
// splitItems_[i] with row i.
constexpr SplitItem kSplitItems[] = {
    {1, "MenuItemSplit1", "SLvSplit1"},    {4, "MenuItemSplit4", "SLvSplit4"},
    {9, "MenuItemSplit9", "SLvSplit9"},    {16, "MenuItemSplit16", "SLvSplit16"},
    {25, "MenuItemSplit25", "SLvSplit25"}, {36, "MenuItemSplit36", "SLvSplit36"},
    {49, "MenuItemSplit49", "SLvSplit49"},
};

}  // namespace

LocalVideoView::LocalVideoView(IxPluginsSrv* plugins, LocalVideoPanes panes, QObject* parent)
    : QObject(parent), panes_(std::move(panes)) {
    // Uses the member panes_, because the parameter `panes` has been moved from by now.
    players_ = std::make_unique<LocalPlayers>(plugins, panes_.paneAt);
    // Reached when a start that dropCamera saw as Pending fails later. The operator asked for this
    // camera, so the failure gets a message box as well as the status text.
    connect(players_.get(), &LocalPlayers::paneFailed, this,
            [this](int pane, const QString& address, const QString& why) {
                const QString text = delphiFormat(localVideoText("SLvStartFailed"), {address, why});
                Q_EMIT statusText(text);
                showInformation(text, dialogParent);
                if (panes_.activeIndex && panes_.activeIndex() == pane)
                    showPtzState(pane);
            });
    // A stream that broke off is told in the status bar (no box: nobody asked for anything),
    // and so is its return; a plug-in's stream too when its player tells how it goes.
    connect(players_.get(), &LocalPlayers::paneLost, this,
            [this](int, const QString& address, const QString&) {
                Q_EMIT statusText(delphiFormat(localVideoText("SLvStreamLost"), {address}));
            });
    connect(players_.get(), &LocalPlayers::pluginStreamDown, this,
            [this](int, const QString& address, bool failed, const QString& why) {
                Q_EMIT statusText(delphiFormat(
                    localVideoText(failed ? "SLvPluginStreamFailed" : "SLvPluginStreamStopped"),
                    {address, why.isEmpty() ? localVideoText("SLvNoReason") : why}));
            });
    // Serves both kinds of player: a stream of the console's own player and a plug-in stream that
    // was told down.
    connect(players_.get(), &LocalPlayers::paneResumed, this, [this](int, const QString& address) {
        Q_EMIT statusText(delphiFormat(localVideoText("SLvStreamBack"), {address}));
    });
    connect(players_.get(), &LocalPlayers::paneStarted, this, [this](int pane) {
        if (panes_.activeIndex && panes_.activeIndex() == pane)
            showPtzState(pane);
    });
    // Comes last because it ends in retranslate, which asks panes_ for the active pane.
    buildMenu();
}

// The menu was created without a parent, so nothing else deletes it; its actions and the split
// submenu go with it. players_ is still alive here and is destroyed after this body.
LocalVideoView::~LocalVideoView() {
    delete menu_;
}

// Creates every entry with an empty text and lets retranslate fill them in, so a change of
// language uses the same path as the first build.
void LocalVideoView::buildMenu() {
    menu_ = new QMenu;
    menu_->setObjectName(QStringLiteral("PopupMenu1"));
    caption_ = menu_->addAction(QString());
    caption_->setObjectName(QStringLiteral("currMenuItem"));
    splitMenu_ = menu_->addMenu(QString());
    auto* group = new QActionGroup(splitMenu_);
    for (const SplitItem& s : kSplitItems) {
        QAction* a = splitMenu_->addAction(QString());
        a->setObjectName(QString::fromLatin1(s.object));
        a->setCheckable(true);
        a->setChecked(s.panes == split_);
        a->setData(s.panes);
        group->addAction(a);
        const int panes = s.panes;
        // triggered is not emitted by setChecked, so ticks set by tickSplit do not come back here
        // and set the split again.
        connect(a, &QAction::triggered, this, [this, panes] { chooseSplit(panes); });
        splitItems_ << a;
    }
    captureTo_ = menu_->addAction(QString(), this, &LocalVideoView::captureToFile);
    captureTo_->setObjectName(QStringLiteral("C1"));
    captureSilent_ = menu_->addAction(QString(), this, &LocalVideoView::captureSilent);
    captureSilent_->setObjectName(QStringLiteral("N5"));
    closePane_ = menu_->addAction(QString(), this, &LocalVideoView::closeActivePane);
    closePane_->setObjectName(QStringLiteral("N3"));
    closeAll_ = menu_->addAction(QString(), this, &LocalVideoView::closeAllPanes);
    closeAll_->setObjectName(QStringLiteral("N4"));
    // Disabled until updateMenu, run by aboutToShow, finds something playing.
    for (QAction* a : {captureTo_, captureSilent_, closePane_, closeAll_})
        a->setEnabled(false);
    connect(menu_, &QMenu::aboutToShow, this, &LocalVideoView::updateMenu);
    retranslate();
}

void LocalVideoView::retranslate() {
    const int active = panes_.activeIndex ? panes_.activeIndex() : 0;
    // Panes count from 0 inside and from 1 for the operator: index 0 reads "Window Id: 1".
    caption_->setText(delphiFormat(localVideoText("SLvPaneCaption"), {active + 1}));
    splitMenu_->setTitle(localVideoText("SLvSplitMenu"));
    for (int i = 0; i < splitItems_.size(); ++i)
        splitItems_[i]->setText(localVideoText(kSplitItems[i].text));
    captureTo_->setText(localVideoText("SLvCaptureTo"));
    captureSilent_->setText(localVideoText("SLvCaptureSilent"));
    closePane_->setText(localVideoText("SLvClosePane"));
    closeAll_->setText(localVideoText("SLvCloseAll"));
}

void LocalVideoView::updateMenu() {
    const int active = panes_.activeIndex ? panes_.activeIndex() : 0;
    const bool playing = !players_->playerName(active).isEmpty();
    captureTo_->setEnabled(playing);
    captureSilent_->setEnabled(playing);
    closePane_->setEnabled(playing);
    // Asks about all 49 panes, not just those of the current split: with 4 panes shown, a camera
    // still playing in pane 20 keeps this entry enabled.
    closeAll_->setEnabled(playing || players_->anyPlaying(kMaxPanes));
    // The window's split may have been set elsewhere (the alarm configuration sets it).
    if (panes_.paneCount)
        tickSplit(panes_.paneCount());
}

void LocalVideoView::popupMenu(const QPoint& globalPos) {
    menu_->popup(globalPos);  // not exec: no loop inside the window's loop
}

// Does nothing on a pane that plays already or without a camera, so a drop never replaces a
// running player.
void LocalVideoView::dropCamera(int pane, const std::optional<CameraLogin>& camera) {
    if (!players_->playerName(pane).isEmpty() || !camera)
        return;
    QString error;
    switch (players_->play(pane, *camera, &error)) {
        case LocalPlayers::PlayResult::Unsupported:
            showInformation(localVideoText("SLvUnsupported"), dialogParent);
            return;
        case LocalPlayers::PlayResult::Failed: {
            const QString text = delphiFormat(localVideoText("SLvStartFailed"),
                                        {camera->address, localVideoText("SLvPlayFailed")});
            Q_EMIT statusText(text);
            showInformation(text, dialogParent);
            return;
        }
        case LocalPlayers::PlayResult::Busy:
            return;
        case LocalPlayers::PlayResult::Started:
        // A pending stream counts as a pane in use, so its PTZ state is shown without waiting for
        // paneStarted.
        case LocalPlayers::PlayResult::Pending:
            showPtzState(pane);
            return;
    }
}

// Takes the index from the caller rather than from activeIndex, so it does not depend on whether
// the window has already switched.
void LocalVideoView::paneSelected(int index) {
    caption_->setText(delphiFormat(localVideoText("SLvPaneCaption"), {index + 1}));
    showPtzState(index);
}

void LocalVideoView::showPtzState(int pane) {
    const std::optional<PtzState> s = players_->ptzStateOf(pane);
    if (!s)
        return;  // an idle pane leaves the panel as it is
    if (!s->supported) {
        Q_EMIT statusText(localVideoText("SLvNoPtz"));
        Q_EMIT ptzStateChanged(false, s->minSpeed, s->maxSpeed);
        return;
    }
    // Clears an earlier status text, such as the no-PTZ message of another pane.
    Q_EMIT statusText(QString());
    Q_EMIT ptzStateChanged(true, s->minSpeed, s->maxSpeed);
}

// A count that is no split, such as 5, leaves split_ and the ticks unchanged and gives false.
bool LocalVideoView::tickSplit(int panes) {
    for (int i = 0; i < splitItems_.size(); ++i) {
        if (kSplitItems[i].panes != panes)
            continue;
        split_ = panes;
        for (QAction* a : splitItems_)
            a->setChecked(a == splitItems_[i]);
        return true;
    }
    return false;
}

// Only a count from the table reaches the window. updateMenu calls tickSplit directly instead,
// since there the window has the split already.
void LocalVideoView::chooseSplit(int panes) {
    if (tickSplit(panes) && panes_.setSplit)
        panes_.setSplit(panes);
}

// The active pane is read on every call, so a release goes to whichever pane is active by then;
// ptzButtonOnPane keeps press and release on one pane.
bool LocalVideoView::ptzButton(int tag, bool press, int speed) {
    return ptzButtonOnPane(panes_.activeIndex ? panes_.activeIndex() : 0, tag, press, speed);
}

bool LocalVideoView::ptzButtonOnPane(int pane, int tag, bool press, int speed) {
    IxDevice* d = players_->deviceOf(pane);
    if (!d)
        return false;
    // std::clamp needs its lower bound first, so the player's limits are put in order. With limits
    // given as 8 and 1, a speed of 10 becomes 8 and a speed of 0 becomes 1.
    const int s = std::clamp(speed, std::min(d->getMinSpeed(), d->getMaxSpeed()),
                             std::max(d->getMinSpeed(), d->getMaxSpeed()));
    return runPtzButton(*d, tag, press, s);
}

// The active pane is read before the dialog opens, so the snapshot comes from that pane even if
// the selection changes meanwhile.
void LocalVideoView::captureToFile() {
    const int active = panes_.activeIndex ? panes_.activeIndex() : 0;
    if (players_->playerName(active).isEmpty() || !chooseSnapshotFile)
        return;
    const auto chosen = chooseSnapshotFile(dialogParent);
    if (!chosen)
        return;
    const SnapshotTarget target = snapshotTargetForFilter(chosen->first, chosen->second);
    if (target.fileName.isEmpty())
        return;
    QString error;
    const auto file = players_->capture(active, target.fileName, target.mode, target.mode,
                                        QDateTime::currentDateTime(), &error);
    // Without a reason from capture, the failure text names the chosen file instead.
    afterCapture(file, error.isEmpty() ? target.fileName : error);
}

void LocalVideoView::captureSilent() {
    const int active = panes_.activeIndex ? panes_.activeIndex() : 0;
    const SnapshotSettings settings = snapshotSettings ? snapshotSettings() : SnapshotSettings{};
    // Checked before the player, so a missing folder is told even on an idle pane. An unset
    // snapshotSettings gives an empty folder and ends here too.
    if (settings.folder.isEmpty() || !QFileInfo(settings.folder).isDir()) {
        showInformation(localVideoText("SLvNoSaveFolder"), dialogParent);
        return;
    }
    if (players_->playerName(active).isEmpty())
        return;
    QString error;
    // Mode -1 makes capture build the file name inside the folder; settings.mode then picks the
    // picture format.
    const auto file = players_->capture(active, settings.folder, -1, settings.mode,
                                        QDateTime::currentDateTime(), &error);
    afterCapture(file, error);
}

// Success is told in the status bar only; a failure also opens a box.
void LocalVideoView::afterCapture(const std::optional<QString>& file, const QString& error) {
    if (file) {
        Q_EMIT statusText(delphiFormat(localVideoText("SLvCaptureSaved"), {QDir::toNativeSeparators(*file)}));
        return;
    }
    const QString text = delphiFormat(localVideoText("SLvCaptureFailed"), {error});
    Q_EMIT statusText(text);
    showInformation(text, dialogParent);
}

void LocalVideoView::closeActivePane() {
    const int active = panes_.activeIndex ? panes_.activeIndex() : 0;
    players_->closePane(active);
}

void LocalVideoView::closeAllPanes() {
    players_->closeAll();
}

}  // namespace vx::codecs
