#pragma once
// The cameras playing in the panes of the local video window. A pane plays a camera through
// the camera plug-in its vendor profile names (the plug-in's player draws into the pane's
// native window) or, when no such plug-in is loaded and the camera has a stream address,
// through the console's own stream player (pictures drawn by a video pane laid over the pane).
// Panes are the window's widgets, found by their index; the window itself (splits, menus)
// belongs to the caller.
//
// A start that fails removes its player again, so a failed pane holds nothing that later
// actions could find.
//
// A plug-in player that tells how its stream goes (plugin_interfaces.h, IxPlayState) is read
// about once a second while it plays (play_state_watch.h): a stream that stops or fails is
// signalled once, its return too. Players without it are shown as they draw.

#include "codecs/preview/preview_decoder.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>

class QWidget;

namespace vx {
class IxDevice;
class IxPlugin;
class IxPluginsSrv;
class PlayStateWatch;
}  // namespace vx

namespace vx::codecs {

class DecSource;
class StreamPlayer;
class VideoPane;

// What a player needs to reach a camera.
struct CameraLogin {
    QString sdkName;  // the vendor profile's plug-in name; empty without one
    QString address;
    QString port;     // the effective SDK port as text
    QString userName;
    QString password;
    int channel = 0;
    QString url;      // the stream address for the console's own player
};

// The effective login values of a decoder source.
CameraLogin cameraLoginOf(const DecSource& source);

// The plug-in player range of PTZ speeds and whether the camera takes PTZ commands.
struct PtzState {
    bool supported = false;
    int minSpeed = 1;
    int maxSpeed = 8;
};

class LocalPlayers : public QObject {
    Q_OBJECT
public:
    // The pane kind of a camera played by the console's own stream player.
    static constexpr char kStreamPlayerName[] = "RTSP";

    // `plugins` may be null (no plug-in host); `paneAt` gives the pane widget of an index
    // (null outside the window).
    LocalPlayers(IxPluginsSrv* plugins, std::function<QWidget*(int)> paneAt,
                 QObject* parent = nullptr);
    ~LocalPlayers() override;

    void setStreamOptions(const FfmpegPreviewDecoder::Options& options) { options_ = options; }

    enum class PlayResult {
        Started,      // a plug-in player plays
        Pending,      // the stream player connects; paneStarted or paneFailed follows
        Busy,         // the pane plays already: nothing was done
        Unsupported,  // neither a plug-in nor a stream address
        Failed        // the plug-in player did not start (error says why); it was removed
    };
    PlayResult play(int pane, const CameraLogin& login, QString* error = nullptr);

    // The pane's player kind: the plug-in name, kStreamPlayerName, or empty when idle.
    QString playerName(int pane) const;
    // Whether any of the first `count` panes plays.
    bool anyPlaying(int count) const;

    // Stops the pane's player and removes it; false when the pane was idle.
    bool closePane(int pane);
    // Stops and removes every player of every plug-in (also those drawing into other windows
    // or none) and every stream player; every pane is idle afterwards.
    void closeAll();

    // The reading of the plug-in players that tell how their stream goes.
    PlayStateWatch* streamWatch() const { return streams_; }

    // The plug-in player drawing into the pane, or null.
    IxDevice* deviceOf(int pane) const;
    // The pane's PTZ state; nullopt when the pane is idle.
    std::optional<PtzState> ptzStateOf(int pane) const;
    // The pane's camera address and channel; nullopt when idle.
    std::optional<std::pair<QString, int>> cameraOf(int pane) const;

    // A snapshot of the pane's camera. Mode -1: a silent snapshot into the folder `target`
    // named after the camera and `now`, in `silentMode` (0 BMP, 1 JPEG); modes 0 and 1: into
    // the file `target`. The written file, or nullopt (error says why). A pane whose stream
    // broke off, stalled or is told down by its plug-in gives none: its picture is old.
    std::optional<QString> capture(int pane, const QString& target, int mode, int silentMode,
                                   const QDateTime& now, QString* error = nullptr);

Q_SIGNALS:
    void paneStarted(int pane);
    // A stream player's start failed; the player is gone and the pane idle again.
    void paneFailed(int pane, const QString& address, const QString& why);
    // A stream that played broke off (told once; the pane is marked until it plays again),
    // and plays again.
    void paneLost(int pane, const QString& address, const QString& why);
    void paneResumed(int pane, const QString& address);
    // A plug-in player's stream stopped (failed false) or could not be played (failed true),
    // with the plug-in's reason (may be empty); paneResumed when it plays again.
    void pluginStreamDown(int pane, const QString& address, bool failed, const QString& why);

private:
    struct StreamEntry {
        std::unique_ptr<StreamPlayer> player;
        QPointer<VideoPane> view;
        CameraLogin login;
    };
    struct PluginEntry {
        QString name;
        CameraLogin login;
        IxDevice* device = nullptr;  // watched for its stream's state, when it tells it
    };
    IxPlugin* findPlugin(const QString& name) const;
    // The first player of any plug-in (plug-ins in order, players from the last) drawing into
    // the window; with its plug-in and index.
    struct Found {
        IxPlugin* plugin = nullptr;
        IxDevice* device = nullptr;
        int index = -1;
    };
    Found findByWindow(std::uintptr_t handle) const;
    std::uintptr_t handleOf(int pane) const;
    void dropStream(int pane);
    void forgetPluginPane(int pane);
    int paneOfDevice(IxDevice* device) const;
    // Whether the pane shows its camera now (see capture()).
    bool pictureLive(int pane) const;

    IxPluginsSrv* plugins_;
    std::function<QWidget*(int)> paneAt_;
    FfmpegPreviewDecoder::Options options_;
    std::map<int, PluginEntry> pluginPanes_;
    std::map<int, StreamEntry> streamPanes_;
    PlayStateWatch* streams_;
    std::set<int> pluginPanesDown_;  // plug-in panes whose stream is told down
};

// Text conversions at the plug-in boundary.
std::u16string toWide(const QString& text);
QString fromWide(const char16_t* text);

}  // namespace vx::codecs
