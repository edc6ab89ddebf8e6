#pragma once
// Camera control of a wall window whose input a stream media server feeds: PTZ commands and
// recorded-video playback go to the server on a job thread, in the order given; the outcome
// comes back on the owner's thread.

#include <QObject>
#include <QString>
#include <functional>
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

private:
    int timeoutMs_;
    std::unique_ptr<JobThread> jobs_;
};

}  // namespace vx::codecs
