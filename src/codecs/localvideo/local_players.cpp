/*
 * Plays cameras in the panes of a window, one player per pane, by one of two routes. play() uses a
 * plug-in's device when the login names a plug-in that is found, and otherwise opens the login's
 * URL with a StreamPlayer on its own view. pluginPanes_ and streamPanes_ record which route a pane
 * took, and the other methods pick their branch from them. Plug-in devices stay with their plug-in
 * and are found again by window handle, while a stream player belongs to its map entry. Later
 * changes reach the caller as pane signals.
 */
#include "codecs/localvideo/local_players.h"

#include "codecs/localvideo/localvideo_texts.h"
#include "foundation/delphi/format_text.h"

#include "codecs/localvideo/snapshot_names.h"
#include "codecs/localvideo/stream_player.h"
#include "codecs/localvideo/video_pane.h"
#include "codecs/sources/dec_source.h"
#include "foundation/plugins/play_state_watch.h"
#include "foundation/plugins/plugin_interfaces.h"
#include "foundation/plugins/player_use.h"

#include <QVBoxLayout>
#include <QWidget>

namespace vx::codecs {

std::u16string toWide(const QString& text) {
    return text.toStdU16String();
}

QString fromWide(const char16_t* text) {
    return text ? QString::fromUtf16(text) : QString();
}

// A missing factory or URL becomes an empty string: without a plug-in name play() goes by the URL,
// and without that too it answers Unsupported.
CameraLogin cameraLoginOf(const DecSource& source) {
    CameraLogin l;
    l.sdkName = source.factory ? source.factory->sdkName : QString();
    l.address = source.ip;
    l.port = QString::number(source.effectiveSdkPort());
    l.userName = source.effectiveUserName();
    l.password = source.effectivePassword();
    l.channel = source.channel;
    l.url = source.url().value_or(QString());
    return l;
}

LocalPlayers::LocalPlayers(IxPluginsSrv* plugins, std::function<QWidget*(int)> paneAt,
                           QObject* parent)
    : QObject(parent), plugins_(plugins), paneAt_(std::move(paneAt)),
      streams_(new PlayStateWatch(this)) {
    connect(streams_, &PlayStateWatch::streamDown, this,
            [this](IxDevice* device, bool failed, const QString& why) {
                // The watcher knows devices, not panes. A device whose pane was closed meanwhile
                // has no entry, and its report is dropped.
                const int pane = paneOfDevice(device);
                if (pane < 0)
                    return;
                pluginPanesDown_.insert(pane);
                Q_EMIT pluginStreamDown(pane, pluginPanes_[pane].login.address, failed, why);
            });
    connect(streams_, &PlayStateWatch::streamUp, this, [this](IxDevice* device) {
        const int pane = paneOfDevice(device);
        if (pane < 0)
            return;
        pluginPanesDown_.erase(pane);
        Q_EMIT paneResumed(pane, pluginPanes_[pane].login.address);
    });
}

int LocalPlayers::paneOfDevice(IxDevice* device) const {
    for (const auto& [pane, entry] : pluginPanes_) {
        if (entry.device == device)
            return pane;
    }
    return -1;
}

void LocalPlayers::forgetPluginPane(int pane) {
    auto it = pluginPanes_.find(pane);
    if (it == pluginPanes_.end())
        return;
    // The watcher lets go first, as the device is read from the entry erased next.
    streams_->forget(it->second.device);
    pluginPanes_.erase(it);
    pluginPanesDown_.erase(pane);
}

LocalPlayers::~LocalPlayers() {
    // Stream players end their threads before their views go; plug-in players stay with
    // their plug-ins (the host releases them).
    streamPanes_.clear();
}

IxPlugin* LocalPlayers::findPlugin(const QString& name) const {
    if (!plugins_ || name.isEmpty())
        return nullptr;
    const std::u16string wide = toWide(name);
    return plugins_->findPlugin(wide.c_str());
}

// Gives 0 for a pane without a widget. winId() makes Qt create a native window if the widget has
// none yet.
std::uintptr_t LocalPlayers::handleOf(int pane) const {
    QWidget* w = paneAt_ ? paneAt_(pane) : nullptr;
    return w ? static_cast<std::uintptr_t>(w->winId()) : 0;
}

LocalPlayers::Found LocalPlayers::findByWindow(std::uintptr_t handle) const {
    // Handle 0 must not be searched: play() sets the window of a failed player to 0, so one still
    // awaiting removal would match.
    if (!plugins_ || handle == 0)
        return {};
    for (int p = 0; p < plugins_->count(); ++p) {
        IxPlugin* plugin = plugins_->getPlugin(p);
        if (!plugin)
            continue;
        for (int i = plugin->playerCount() - 1; i >= 0; --i) {
            IxDevice* d = plugin->getPlayer(i);
            if (d && d->getPlayWindow() == handle)
                return {plugin, d, i};
        }
    }
    return {};
}

LocalPlayers::PlayResult LocalPlayers::play(int pane, const CameraLogin& login, QString* error) {
    QWidget* host = paneAt_ ? paneAt_(pane) : nullptr;
    // Busy also covers a pane without a widget; an occupied pane has to be closed first. The error
    // text is left untouched here.
    if (!host || !playerName(pane).isEmpty())
        return PlayResult::Busy;
    if (IxPlugin* plugin = findPlugin(login.sdkName)) {
        if (!plugin->isInitialized())
            plugin->initialize();
        IxDevice* d = plugin->createPlayer();
        if (!d) {
            if (error)
                *error = login.sdkName;
            return PlayResult::Failed;
        }
        // These locals keep the c_str() pointers valid through login() and startPlay().
        const std::u16string ip = toWide(login.address), port = toWide(login.port),
                             user = toWide(login.userName), pass = toWide(login.password);
        d->setIP(ip.c_str());
        d->setPort(port.c_str());
        d->setUserName(user.c_str());
        d->setPassword(pass.c_str());
        d->setChannel(login.channel);
        d->login();
        d->setPlayWindow(handleOf(pane));
        if (d->startPlay() < 0) {
            // The failed player goes at once: nothing may find it drawing into the pane.
            d->setPlayWindow(0);
            removePlayerWhenFree(plugin, d);
            if (error)
                *error = QStringLiteral("%1 %2").arg(login.sdkName, login.address);
            return PlayResult::Failed;
        }
        // Recorded only after a successful start, so a failed attempt leaves the pane free for the
        // next one.
        pluginPanes_[pane] = {login.sdkName, login, d};
        streams_->watch(plugin, d);
        return PlayResult::Started;
    }
    // A name whose plug-in is not found also lands here. A full URL goes on to the stream player,
    // while a bare address is Unsupported.
    if (!login.url.contains(QLatin1String("://")))
        return PlayResult::Unsupported;

    StreamEntry entry;
    auto* view = new VideoPane(pane, host);
    view->setAttribute(Qt::WA_TransparentForMouseEvents);
    if (!host->layout()) {
        auto* layout = new QVBoxLayout(host);
        layout->setContentsMargins(2, 2, 2, 2);
    }
    host->layout()->addWidget(view);
    view->show();
    entry.view = view;
    entry.login = login;
    entry.player = std::make_unique<StreamPlayer>(view, options_);
    StreamPlayer* player = entry.player.get();
    connect(player, &StreamPlayer::started, this, [this, pane] { Q_EMIT paneStarted(pane); });
    connect(player, &StreamPlayer::lost, this,
            [this, pane, address = login.address](const QString& why) {
                Q_EMIT paneLost(pane, address, why);
            });
    connect(player, &StreamPlayer::resumed, this,
            [this, pane, address = login.address] { Q_EMIT paneResumed(pane, address); });
    connect(player, &StreamPlayer::failed, this, [this, pane, address = login.address](
                                                     const QString& why) {
        // Removed later in this turn of the loop: the player is still raising its signal.
        QMetaObject::invokeMethod(
            this,
            [this, pane, address, why] {
                dropStream(pane);
                Q_EMIT paneFailed(pane, address, why);
            },
            Qt::QueuedConnection);
    });
    // Stored before start(), so the pane already counts as occupied if a signal comes during that
    // call.
    streamPanes_[pane] = std::move(entry);
    player->start(login.url);
    // The outcome is not known yet; paneStarted or paneFailed tells it.
    return PlayResult::Pending;
}

void LocalPlayers::dropStream(int pane) {
    auto it = streamPanes_.find(pane);
    if (it == streamPanes_.end())
        return;
    // Copied out because erasing the entry destroys the pointer it holds. It is null if the view
    // already went with its pane, and deleting null does nothing.
    QPointer<VideoPane> view = it->second.view;
    streamPanes_.erase(it);  // the player stops first
    delete view.data();
}

// Goes by the records, so a stream still connecting has a name too: it counts as playing in
// anyPlaying() and as busy in play().
QString LocalPlayers::playerName(int pane) const {
    if (auto it = pluginPanes_.find(pane); it != pluginPanes_.end())
        return it->second.name;
    if (streamPanes_.count(pane))
        return QString::fromLatin1(kStreamPlayerName);
    return {};
}

bool LocalPlayers::anyPlaying(int count) const {
    for (int i = 0; i < count; ++i) {
        if (!playerName(i).isEmpty())
            return true;
    }
    return false;
}

bool LocalPlayers::closePane(int pane) {
    if (streamPanes_.count(pane)) {
        dropStream(pane);
        return true;
    }
    if (!pluginPanes_.count(pane))
        return false;
    forgetPluginPane(pane);
    // Looked up again instead of using the recorded pointer, so a device its plug-in no longer
    // lists is not touched.
    const Found f = findByWindow(handleOf(pane));
    if (f.device) {
        f.device->stopPlay();
        deletePlayerWhenFree(f.plugin, f.index);
    }
    if (QWidget* w = paneAt_ ? paneAt_(pane) : nullptr)
        w->update();
    return true;
}

// Stops all players of all plug-ins, not just those recorded for a pane, then the streams. The
// watcher forgets the devices first, while their entries still exist.
void LocalPlayers::closeAll() {
    for (const auto& [pane, entry] : pluginPanes_)
        streams_->forget(entry.device);
    if (plugins_) {
        for (int p = 0; p < plugins_->count(); ++p) {
            IxPlugin* plugin = plugins_->getPlugin(p);
            if (!plugin)
                continue;
            // Counts down so that removing player i does not shift the indexes still to be
            // visited.
            for (int i = plugin->playerCount() - 1; i >= 0; --i) {
                if (IxDevice* d = plugin->getPlayer(i))
                    d->stopPlay();
                deletePlayerWhenFree(plugin, i);
            }
        }
    }
    std::vector<int> panes;
    for (const auto& [pane, entry] : pluginPanes_)
        panes.push_back(pane);
    pluginPanes_.clear();
    // dropStream() erases the entry, so begin() is read afresh each round until the map is empty.
    while (!streamPanes_.empty())
        dropStream(streamPanes_.begin()->first);
    for (int pane : panes) {
        if (QWidget* w = paneAt_ ? paneAt_(pane) : nullptr)
            w->update();
    }
}

IxDevice* LocalPlayers::deviceOf(int pane) const {
    if (!pluginPanes_.count(pane))
        return nullptr;
    return findByWindow(handleOf(pane)).device;
}

// No value means no player in the pane; for a plug-in player that cannot be steered, supported is
// false instead.
std::optional<PtzState> LocalPlayers::ptzStateOf(int pane) const {
    if (streamPanes_.count(pane))
        return PtzState{};  // the stream carries no camera control
    IxDevice* d = deviceOf(pane);
    if (!d)
        return std::nullopt;
    PtzState s;
    s.minSpeed = d->getMinSpeed();
    s.maxSpeed = d->getMaxSpeed();
    // A device reporting 10 to 1 is handed on as 1 to 10.
    if (s.maxSpeed < s.minSpeed)
        std::swap(s.minSpeed, s.maxSpeed);
    s.supported = d->checkPTZ() >= 0;
    return s;
}

std::optional<std::pair<QString, int>> LocalPlayers::cameraOf(int pane) const {
    if (auto it = streamPanes_.find(pane); it != streamPanes_.end())
        return std::make_pair(it->second.login.address, it->second.login.channel);
    if (IxDevice* d = deviceOf(pane))
        return std::make_pair(fromWide(d->getIP()), int(d->getChannel()));
    return std::nullopt;
}

bool LocalPlayers::pictureLive(int pane) const {
    if (auto it = streamPanes_.find(pane); it != streamPanes_.end())
        return it->second.player->pictureLive();
    // A pane without any player gives true as well, so callers settle that first, as capture()
    // does with cameraOf().
    return !pluginPanesDown_.contains(pane);
}

// Returns the file written. With mode -1 the target goes into silentSnapshotFile() to build the
// name, and silentMode is the picture mode; otherwise target is the file itself. On failure the
// error is empty for an empty pane, a message for a bad silent mode or a picture that is not live,
// and the file name when the capture itself fails.
std::optional<QString> LocalPlayers::capture(int pane, const QString& target, int mode,
                                             int silentMode, const QDateTime& now,
                                             QString* error) {
    const auto camera = cameraOf(pane);
    if (!camera) {
        if (error)
            error->clear();
        return std::nullopt;
    }
    QString file = target;
    int pictureMode = mode;
    if (mode == -1) {
        file = silentSnapshotFile(target, camera->first, camera->second, now, silentMode);
        pictureMode = silentMode;
        if (file.isEmpty()) {
            if (error)
                *error = delphiFormat(localVideoText("SLvCaptureBadMode"), {silentMode});
            return std::nullopt;
        }
    }
    // An old picture named with the time of now would pass for what the camera shows.
    if (!pictureLive(pane)) {
        // Panes count from 0 here but from 1 for the operator: pane 0 is named as 1.
        if (error)
            *error = delphiFormat(localVideoText("SLvCaptureNotLive"), {pane + 1});
        return std::nullopt;
    }
    bool ok = false;
    if (auto it = streamPanes_.find(pane); it != streamPanes_.end()) {
        ok = it->second.player->capture(file, pictureMode);
    } else if (IxDevice* d = deviceOf(pane)) {
        d->setCaptureMode(pictureMode);
        const std::u16string wide = toWide(file);
        ok = d->capture(wide.c_str());
    }
    if (!ok) {
        if (error)
            *error = file;
        return std::nullopt;
    }
    return file;
}

}  // namespace vx::codecs
