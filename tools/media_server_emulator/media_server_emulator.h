#pragma once
// A stream media server and its MCU management port on loopback TCP: reads command frames
// (FF 05 ... on the command port, FF 04 ... on the management port), answers them from its
// state and a table of answers, and logs every frame received and sent. Fault switches:
// silence (no answer), a status byte to answer, a huge length field.

#include <QByteArray>
#include <QHostAddress>
#include <QMutex>
#include <QObject>
#include <QStringList>
#include <array>
#include <map>

class QTcpServer;
class QTcpSocket;

namespace vx::mediaemu {

// A camera a window of a server output shows since an accepted open-stream frame.
struct OpenedStream {
    QByteArray address;
    int sdkPort = 0;
    int channel = 0;
    int subChannel = 0;
};

struct MediaServerState {
    std::array<int, 8> channelModes{1, 1, 1, 1, 1, 1, 1, 1};
    int status = 0;              // status byte of open-stream and playback answers
    bool silent = false;         // read commands but answer nothing
    bool hugeLength = false;     // channel answers announce 0x7FFFFFFF bytes
    QList<QByteArray> mcus;      // 16-byte MCU address texts
    QByteArray lastOpenAddress;  // the address field of the last open-stream frame
    // Output index -> window -> what an accepted open-stream frame put there; the channel
    // answers report these windows in use (other windows keep the preset picture).
    std::map<int, std::map<int, OpenedStream>> opened;
};

class MediaServerEmulator : public QObject {
    Q_OBJECT
public:
    explicit MediaServerEmulator(QObject* parent = nullptr);
    ~MediaServerEmulator() override;

    // Listens on the command and management ports (0: the system chooses).
    bool listen(const QHostAddress& address, quint16 commandPort, quint16 mcuPort);
    // A server slow to accept: the connections its command port has not taken yet that the
    // system keeps for it (set before listen()), and whether it takes them. While it takes
    // none and that many wait, further connections wait in the caller's connect.
    int listenBacklog = 50;
    void setAccepting(bool accepting);
    quint16 commandPort() const;
    quint16 mcuPort() const;

    // Thread-safe views of the state and the frame log ("<- hex" received, "-> hex" sent).
    MediaServerState state() const;
    void setState(const MediaServerState& state);
    QStringList log() const;

    // The answer to one complete command frame (empty: none).
    QByteArray answer(const QByteArray& frame);
    // The 512-byte channel block of a channel.
    QByteArray channelBlock(int channelIndex) const;

private:
    void onConnection(QTcpServer* server);
    void onData(QTcpSocket* socket);

    QTcpServer* command_ = nullptr;
    QTcpServer* mcu_ = nullptr;
    mutable QMutex mutex_;
    MediaServerState state_;
    QStringList log_;
    std::map<QTcpSocket*, QByteArray> pending_;
};

}  // namespace vx::mediaemu
