#pragma once
// Both sides of the TCP data sync (tcp_sync.h) as state machines over whole lines, without
// sockets. The server's: for each line the peer sends, what to answer, whether the package's
// bytes follow, whether the connection ends and what to log about the peer. The client's: for
// each line the server sends, what to answer, how many package bytes follow, the digest to
// check them against, or why the fetch fails. Lines are at most kMaxSyncLine bytes, without
// their line end; the caller bounds how many a connection sends.

#include "foundation/net/failure_throttle.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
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
    QString logArg;             // a second argument of the log text (after the peer), or none
    // The peer's proof of the secret came with this line: right (proved) or wrong (failed).
    bool proved = false;
    bool failed = false;
};

class SyncServerExchange {
public:
    // `package` gives the bytes to hand out (nothing: none); asked when a peer that proved
    // the secret asks for the file name. `heldFor` (when set) tells, as a peer asks to prove
    // the secret, how many milliseconds it still waits after wrong proofs (its own, or those
    // of many addresses together): such a peer gets "wait:<seconds>" and the connection ends,
    // before it is given a challenge.
    SyncServerExchange(QString secret, QString fileName,
                       std::function<std::optional<QByteArray>()> package,
                       std::function<net::FailureThrottle::Hold()> heldFor = {});

    SyncServerStep onLine(const QByteArray& line);
    // Whether the peer was given a challenge and has not answered it (it left without a
    // proof when the connection ends now).
    bool awaitsProof() const { return state_ == State::Proof; }
    // The bytes of the package being handed out (after a step with sendPackage).
    const QByteArray& package() const { return data_; }

private:
    enum class State { Start, Auth, Proof, Name, Size, Ready, Digest, Ok };
    SyncServerStep restart();
    SyncServerStep holdOff(const net::FailureThrottle::Hold& held);

    QString secret_;
    QString fileName_;
    std::function<std::optional<QByteArray>()> packageOf_;
    std::function<net::FailureThrottle::Hold()> heldFor_;
    State state_ = State::Start;
    QByteArray clientNonce_, serverNonce_, data_;
};

// A text of the client's log or error: a registered text's name with its arguments (looked up
// where the language lives), else plain text.
struct SyncText {
    const char* name = nullptr;
    QStringList args;
    QString plain;
    bool isEmpty() const { return !name && plain.isEmpty(); }
};

struct SyncClientStep {
    QByteArray write;          // lines to send, each with CR LF
    qint64 packageBytes = 0;   // then this many bytes of the package follow
    bool checkDigest = false;  // the bytes are to be checked against digest(), then "-ok"
    bool failed = false;       // the fetch ends with `error`
    SyncText error;
    SyncText log;
};

// The first words of a service's answer to "-auth:": a challenge this version's services
// give, the proof they give once the caller proved the secret, the refusal of a wrong proof,
// the wait of a caller held off after wrong proofs; "auth:" is the answer of services of older
// consoles, which prove the secret first.
inline constexpr char kSyncChallenge[] = "challenge:";
inline constexpr char kSyncServerProof[] = "proof:";
inline constexpr char kSyncDenied[] = "denied";
inline constexpr char kSyncWait[] = "wait:";
inline constexpr char kSyncOlderAuth[] = "auth:";

class SyncClientExchange {
public:
    explicit SyncClientExchange(QString secret);

    // The first line to send.
    QByteArray start();
    SyncClientStep onLine(const QByteArray& line);
    // After the package's bytes arrived: the line asking for their digest.
    QByteArray packageReceived();
    // The digest to check and whether `data` matches it.
    bool matches(const QByteArray& data) const;
    QByteArray okLine() const;

private:
    enum class Step { File, Auth, ServerProof, Name, Size, Data, Digest, Done };
    SyncClientStep fail(SyncText why);

    QString secret_;
    Step step_ = Step::File;
    QByteArray clientNonce_, serverNonce_, digest_;
};

}  // namespace vx::backup
