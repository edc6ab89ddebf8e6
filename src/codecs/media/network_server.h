#pragma once
// Video-conference stream media servers on the local segment: found with one raw Ethernet
// broadcast (EtherType 09 09) whose replies (09 01) carry the server's address settings, its
// terminal streams and its MAC; re-addressed with another raw frame (09 08); their MCU lists
// managed over TCP port 17370. Frames are built and parsed by plain functions; the capture
// itself goes through libpcap.

#include <QObject>
#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>
#include <QStringList>
#include <array>
#include <atomic>
#include <memory>
#include <optional>
#include <vector>

namespace vx::codecs {

struct TermInfo {
    QString mcuIP;
    QString mcuPort;
    QString termIP;
    QString termPort;
    quint8 streamType = 0;  // 1 main stream, 2 sub stream, 3 audio
    // The stream's name as stored in the video-conference source list (the same in every
    // language: stored lists keep it).
    QString streamTypeName() const;
    // The stream's name as shown, in the current language.
    QString streamTypeCaption() const;
};

struct NetworkServer {
    QString ip;
    QString subMask;
    QString gateway;
    std::array<quint8, 6> mac{};
    std::vector<TermInfo> terms;
};

inline constexpr int kDiscoveryRequestSize = 16;
inline constexpr int kSettingsFrameSize = 85;  // sent bytes of the 86-byte layout
inline constexpr int kMaxTerminals = 255;

// The 16-byte discovery broadcast.
QByteArray discoveryRequest();
// A server from one captured frame; nullopt for frames of other devices and replies whose
// terminal count or length does not hold.
std::optional<NetworkServer> parseDiscoveryReply(const QByteArray& frame);
// The 85 bytes that change a server's address settings.
QByteArray serverSettingsFrame(const std::array<quint8, 6>& serverMac, const QString& currentIP,
                               const QString& newIP, const QString& newMask,
                               const QString& newGateway);
// Of a 16-byte address text only figures and dots, trimmed.
QString addressText(const QByteArray& field);

// MCU management frames (FF 04 00 <command> <length>).
QByteArray mcuListFrame();
QByteArray mcuAddFrame(const QString& mcuIP);
QByteArray mcuDeleteFrame(const QByteArray& mcuEntry);
// The 16-byte entries of an MCU list answer's body: a 16-bit big-endian count, then the
// entries; no more than the body holds.
QList<QByteArray> mcuListEntries(const QByteArray& body);

class NetworkServerHelper {
public:
    NetworkServerHelper();
    virtual ~NetworkServerHelper();

    QStringList adapterNames;
    QStringList adapterDescs;
    // Per adapter: whether it is a pseudo-device (such as "any", all interfaces at once) on
    // which nothing can be sent; empty when every adapter listed is a real one.
    QList<bool> adapterPseudo;
    QStringList ipAddresses;
    QStringList subMasks;
    QStringList broadcasts;
    QString mcuHost = QStringLiteral("127.0.0.1");
    int mcuPort = 17370;
    int timeoutMs = 10000;
    int captureTimeoutMs = 5000;  // one capture read
    // Once a server answered, a discovery ends after this long without another reply: every
    // server on the segment answers the one request at about the same time.
    int settleMs = 1000;

    QString lastError() const { return lastError_; }
    // The servers found (kept until the next search clears them).
    std::vector<NetworkServer>& servers() { return servers_; }

    virtual bool getAdapters();
    // The adapter a search starts on: the first real one, one whose description names a
    // dial-up link only when there is no other; -1 when none is listed.
    int preferredAdapter() const;
    // Fills the three address lists (10 slots, empty ones "0.0.0.0"); 10, or 0 on failure.
    virtual int getAdapterAddresses(const QString& adapterName);
    // Broadcasts the request and collects the replies of every server (each server once, by
    // its MAC and address) for at most timeoutMs, and no longer than one capture read time-out
    // (captureTimeoutMs) without a reply before the first and settleMs after the last; the
    // number of servers in the list, or -1 (lastError() says why) when the adapter could not
    // be opened or the request could not be sent. Blocking: run it off the window's thread.
    virtual int discoverServers(const QString& adapterName, int timeoutMs);
    // From another thread: ends a discovery in progress at once.
    void cancelDiscovery();
    // While set, a discovery ends at its next look.
    const std::atomic<bool>* stop = nullptr;
    // Reads replies from a capture savefile (frames as the adapter would give them).
    int collectFromSavefile(const QString& path);
    virtual bool setServerNetwork(const QString& adapterName,
                                  const std::array<quint8, 6>& serverMac, const QString& currentIP,
                                  const QString& newIP, const QString& newMask,
                                  const QString& newGateway);

    // MCU entries are the 16-byte texts as the server holds them. The commands run over
    // TCP without waiting (see McuCommand): `done` gets the outcome later on this thread
    // while `receiver` exists (deleting it ends the command); a failure also sets lastError.
    // The list: its entries (none on failure or an empty list).
    virtual void getMCUList(const QString& serverIP, QObject* receiver,
                            std::function<void(QList<QByteArray>)> done);
    virtual void addMCU(const QString& serverIP, const QString& mcuIP, QObject* receiver,
                        std::function<void(bool)> done);
    virtual void deleteMCU(const QString& serverIP, const QByteArray& mcuEntry, QObject* receiver,
                           std::function<void(bool)> done);

protected:
    QString lastError_;
    std::vector<NetworkServer> servers_;

private:
    struct Capture;
    std::atomic<bool> cancelled_{false};
    std::unique_ptr<Capture> openAdapter(const QString& adapterName);
    void takeFrame(const QByteArray& frame);
};

}  // namespace vx::codecs
