#pragma once
// The client of a stream media server's command protocol (TCP, port 17378 by default): open
// a camera stream on an output channel's window, set a channel's window mode, PTZ and
// recording playback, and read a channel's state. Each command uses a connection of its own.
// Frames start with FF 05, a class byte, a command byte and the payload length (32-bit
// big-endian).

#include <QByteArray>
#include <QString>
#include <array>
#include <atomic>
#include <optional>

namespace vx::codecs {

struct OpenStreamRequest {
    int channel = 0;  // the server's output channel, 0..7
    int window = 0;   // the window inside a split channel, from 0
    int factoryId = 0;
    int sourceChannel = 0;
    int sourceSubChannel = 0;
    QString address;  // IP or URL
    int sdkPort = 0;
    QString userName;
    QString password;
};

// The server's output channel for the server output that feeds an input: minus one when
// above 0, at most 7.
int strmChannelIndex(int serverOutput);

QByteArray openStreamFrame(const OpenStreamRequest& r);
QByteArray channelModeFrame(int channel, int mode);
QByteArray ptzFrame(int channel, int window, int code, int speed);
QByteArray playbackFrame(int channel, int window, int action);
QByteArray channelQueryFrame(int channelNumber);

// One window of a channel's state.
struct StrmChannelWindow {
    QString sourceIp;
    int channel = 0;
    int subChannel = 0;
    int port = 0;
    bool inUse = false;
};
struct StrmChannelInfo {
    int mode = 0;
    int width = 0;
    int height = 0;
    std::array<StrmChannelWindow, 9> windows;
};
inline constexpr int kStrmChannelBlockSize = 512;
// The fields of a 512-byte channel information block (16-bit fields little-endian).
StrmChannelInfo parseStrmChannelInfo(const QByteArray& block);

class StrmMediaServerHelper {
public:
    static constexpr int kLocalFailure = -22;
    // The command was written but the server gave no answer (it may be stopped and carry the
    // command out when it goes on); outside the range of the server's own status byte.
    static constexpr int kUnanswered = -1000;
    // Channel answers larger than this are refused.
    static constexpr quint32 kMaxChannelAnswer = 64 * 1024;

    // A client for one exchange with the server at host:port.
    static StrmMediaServerHelper at(const QString& host, int port, int timeoutMs,
                                    const std::atomic<bool>* stop = nullptr) {
        StrmMediaServerHelper h;
        h.host = host;
        h.port = port;
        h.timeoutMs = timeoutMs;
        h.stop = stop;
        return h;
    }

    QString host = QStringLiteral("127.0.0.1");
    int port = 17378;
    int timeoutMs = 10000;
    // While set, exchanges end early and fail.
    const std::atomic<bool>* stop = nullptr;

    // The server's status (0 success, negative failures); kLocalFailure when the exchange
    // failed here (lastError() says why), kUnanswered when the command went out and no answer
    // came.
    int openStream(const OpenStreamRequest& request);
    void setChannelMode(int channel, int mode);
    void ptzControl(int channel, int window, int code, int speed);
    int playbackControl(int channel, int window, int action);
    // The channel's 512-byte information block; the buffer is left alone on failure.
    bool queryChannelInfo(int channelNumber, QByteArray& block);

    QString lastError() const { return lastError_; }

private:
    int statusExchange(const QByteArray& frame);
    bool sendOnly(const QByteArray& frame);

    QString lastError_;
};

}  // namespace vx::codecs
