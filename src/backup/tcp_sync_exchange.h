#pragma once
// The server's side of the TCP data sync (tcp_sync.h) as a state machine over whole lines,
// without sockets: for each line the peer sends, what to answer, whether the package's bytes
// follow, whether the connection ends and what to log about the peer. Lines are at most
// kMaxSyncLine bytes, without their line end; the caller bounds how many a connection sends.

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>

namespace vx::backup {

// Protocol lines are short; a longer one is not this protocol.
inline constexpr qsizetype kMaxSyncLine = 1024;

struct SyncServerStep {
    QByteArray write;          // lines to send, each with CR LF
    bool sendPackage = false;  // then the package's bytes (package())
    bool close = false;        // end the connection once written
    const char* log = nullptr;  // a text name about the peer ("SSyncRequest" ...), or none
};

class SyncServerExchange {
public:
    // `package` gives the bytes to hand out (nothing: none); asked when a peer that proved
    // the secret asks for the file name.
    SyncServerExchange(QString secret, QString fileName,
                       std::function<std::optional<QByteArray>()> package);

    SyncServerStep onLine(const QByteArray& line);
    // The bytes of the package being handed out (after a step with sendPackage).
    const QByteArray& package() const { return data_; }

private:
    enum class State { Start, Auth, Proof, Name, Size, Ready, Digest, Ok };
    SyncServerStep restart();

    QString secret_;
    QString fileName_;
    std::function<std::optional<QByteArray>()> packageOf_;
    State state_ = State::Start;
    QByteArray clientNonce_, serverNonce_, data_;
};

}  // namespace vx::backup
