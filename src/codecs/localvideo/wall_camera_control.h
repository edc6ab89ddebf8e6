#pragma once
// Camera control of a wall window whose input a stream media server feeds: PTZ commands and
// recorded-video playback go to the server each on a job thread of its own, one at a time;
// the outcome comes back on the owner's thread. PTZ never waits behind playback (whose
// answer may take up to the time-out).
//
// PTZ commands go out in the order given and are never merged across codes: a press always
// reaches the server before its release, and the release is never replaced by the next
// button's command (the camera would move on for ever). Only a command the same as the last
// one still waiting for that target (the same code) takes its place. At most kMaxWaitingPtz
// commands wait per target; a press beyond them is not sent and told, a release always waits.
//
// A silent server holds each playback command up to the time-out, so playback commands do not
// pile up behind it: at most one waits per target (a newer one replaces it, and the replaced
// one is not sent and not answered), and a Stop goes before every other waiting one. When the
// server fails (no connection, no answer) the failure is told once: commands to that server
// that were already given when it was told are still sent, but their own failure is not told
// again.

#include <QObject>
#include <QString>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace vx::codecs {

class JobThread;
class StrmMediaSrvMgr;

// The server, its output channel (0..7) and the window inside the output.
struct StrmCameraTarget {
    QString host;
    int port = 0;
    int channel = 0;
    int window = 0;
};

// The target of an input fed by the server at `serverIndex` through its 1-based output
// `serverOutput`, for the window's decoder sub-window (1-based; 0 none); nullopt when the list
// has no such server.
std::optional<StrmCameraTarget> strmCameraTarget(const StrmMediaSrvMgr& servers, int serverIndex,
                                                 int serverOutput, int subWindow);

class WallCameraControl : public QObject {
    Q_OBJECT
public:
    explicit WallCameraControl(int timeoutMs = 10000, QObject* parent = nullptr);
    ~WallCameraControl() override;

    // A PTZ button's press or release with a speed of the server's range (1..8); `done` gets
    // an empty text when the command went out, else why not.
    void sendPtz(const StrmCameraTarget& target, int tag, bool press, int speed,
                 std::function<void(const QString& error)> done);
    // A playback action 0..7; `done` gets the operator's text of the server's answer (empty
    // for success).
    void playback(const StrmCameraTarget& target, int action,
                  std::function<void(const QString& text)> done);
    bool busy() const;

    static constexpr int kPlaybackStop = 7;
    static constexpr int kMaxWaitingPtz = 64;

private:
    struct Command {
        bool playback = false;
        StrmCameraTarget target;
        int code = 0;  // PTZ code or playback action
        int speed = 0;
        std::function<void(const QString&)> done;
        quint64 serial = 0;
    };
    // One line of commands to the servers: its own thread, one command at a time.
    struct Lane {
        std::unique_ptr<JobThread> jobs;
        std::deque<Command> waiting;
        bool running = false;
        QString runningServer;  // "host:port" of the command running
    };
    void submit(Command command);
    void startNext(Lane& lane);
    void finished(const Command& command, const QString& text, bool serverFailed);
    Lane& laneOf(bool playback) { return playback ? playback_ : ptz_; }

    int timeoutMs_;
    Lane ptz_;
    Lane playback_;
    quint64 serial_ = 0;
    // Per server ("host:port"): the last serial given when its failure was told.
    std::map<QString, quint64> toldThrough_;
};

}  // namespace vx::codecs
