/*
 * Runs the two ends of the sync without any I/O: the owner feeds in one received line at a time
 * and carries out the step it gets back, so writing, sending the package and closing are the
 * owner's work. Each side keeps its place in one state value and both nonces in members, because
 * the proofs and the package digest are computed over the same nonce pair. The server answers a
 * misplaced line by falling back to its start state, while the client gives up at the first answer
 * that does not fit.
 */
#include "backup/tcp_sync_exchange.h"

#include "backup/package.h"
#include "backup/sync_auth.h"
#include "foundation/app/log_bytes.h"

namespace vx::backup {
namespace {

// How much of a peer's answer a message shows.
constexpr qsizetype kShownPeerBytes = 80;

QByteArray syncLine(const QByteArray& text) {
    return text + "\r\n";
}

// What the client tells of a service's "wait:<seconds>".
SyncText heldText(const QByteArray& line) {
    bool ok = false;
    // sizeof counts the terminating zero of the array, so one less is the length of the prefix:
    // "wait:30" leaves "30". The number comes from the peer, so anything but 1 to 86400 (a day) is
    // shown as "?".
    const qint64 seconds = line.mid(qsizetype(sizeof kSyncWait) - 1).toLongLong(&ok);
    return {"SSyncPeerHeld",
            {ok && seconds > 0 && seconds <= 86400 ? QString::number(seconds) : QStringLiteral("?")},
            {}};
}

}  // namespace

SyncServerExchange::SyncServerExchange(QString secret, QString fileName,
                                       std::function<std::optional<QByteArray>()> package,
                                       std::function<net::FailureThrottle::Hold()> heldFor)
    : secret_(std::move(secret)),
      fileName_(std::move(fileName)),
      packageOf_(std::move(package)),
      heldFor_(std::move(heldFor)) {}

// The returned step is empty, so the peer gets no answer and the connection stays open. The misfit
// line is used up here: a "syncdata" arriving in the middle of a pass ends that pass and has to be
// sent again.
SyncServerStep SyncServerExchange::restart() {
    // A word that does not fit ends the pass; the next line starts a new one.
    state_ = State::Start;
    // Lets go of the package bytes. The nonces may stay, since the Auth state overwrites both
    // before they are used again.
    data_.clear();
    return {};
}

SyncServerStep SyncServerExchange::holdOff(const net::FailureThrottle::Hold& held) {
    // A peer held off after wrong proofs is told how long it waits, and the connection ends.
    // The log says whose wrong proofs hold it: its own, or those of many addresses.
    SyncServerStep step;
    // Rounds up, so that a peer coming back after the told time is not early: 1500 ms becomes 2 s,
    // 1 ms becomes 1 s. Callers come here only with ms above 0, so "wait:0" is not sent.
    const QByteArray seconds = QByteArray::number((held.ms + 999) / 1000);
    step.write = syncLine(kSyncWait + seconds);
    step.log = held.everyone ? "SSyncHeldAll" : "SSyncHeld";
    step.logArg = QString::fromLatin1(seconds);
    step.close = true;
    state_ = State::Start;
    return step;
}

SyncServerStep SyncServerExchange::onLine(const QByteArray& line) {
    SyncServerStep step;
    switch (state_) {
    case State::Start:
        if (line.compare("syncdata", Qt::CaseInsensitive) != 0)
            return step;  // lines before "syncdata" are ignored one by one
        step.log = "SSyncRequest";
        step.write = syncLine("file");
        state_ = State::Auth;
        return step;
    case State::Auth: {
        const QByteArray nonce = line.startsWith("-auth:") ? line.mid(6) : QByteArray();
        // With an empty secret any caller could compute the proof, so the exchange goes no further
        // than this.
        if (!isNonceText(nonce) || secret_.isEmpty())
            return restart();
        if (const net::FailureThrottle::Hold held = heldFor_ ? heldFor_() : net::FailureThrottle::Hold{};
            held.ms > 0)
            return holdOff(held);  // no challenge, and the connection ends
        // The caller proves the secret first: the challenge is a random nonce, nothing
        // computed from the secret.
        clientNonce_ = nonce;
        serverNonce_ = makeNonce();
        step.write = syncLine(kSyncChallenge + serverNonce_);
        state_ = State::Proof;
        return step;
    }
    case State::Proof:
        // Challenges taken on several connections at once are answered one by one: once the
        // wrong ones hold the address off, the proofs still to come are not checked.
        if (const net::FailureThrottle::Hold held = heldFor_ ? heldFor_() : net::FailureThrottle::Hold{};
            held.ms > 0)
            return holdOff(held);
        // The word "client" goes into the MAC and the server's own proof uses "server", so neither
        // side's proof can be sent back as the other's. Both nonces are in it too, which ties the
        // proof to this one challenge.
        if (!line.startsWith("-proof:") ||
            !sameMac(line.mid(7), syncMac(secret_, "client", clientNonce_, serverNonce_))) {
            step.log = "SSyncAuthFailed";
            step.write = syncLine(kSyncDenied);
            // Wrong proofs are not counted here; the flag reports them to the owner, and a count
            // reaches this class only through heldFor_.
            step.failed = true;
            step.close = true;
            state_ = State::Start;
            return step;
        }
        step.write = syncLine(kSyncServerProof +
                              syncMac(secret_, "server", clientNonce_, serverNonce_));
        step.proved = true;
        state_ = State::Name;
        return step;
    case State::Name: {
        if (line != "-filename" || fileName_.isEmpty() || !packageOf_)
            return restart();
        // The package is fetched once per pass and kept, so the size, the bytes and the digest
        // told later all describe the same data even if the source changes meanwhile.
        const std::optional<QByteArray> bytes = packageOf_();
        if (!bytes)
            return restart();
        data_ = *bytes;
        // Keeps what follows the last slash: "a/b/c.dat" gives "c.dat", and a name without a slash
        // stays whole.
        const QString bare = fileName_.section(u'/', -1);
        step.write = syncLine("filename:" + bare.toUtf8());
        state_ = State::Size;
        return step;
    }
    case State::Size:
        if (line != "-size")
            return restart();
        step.write = syncLine(QByteArray::number(data_.size()));
        state_ = State::Ready;
        return step;
    case State::Ready:
        if (line != "-ready")
            return restart();
        // Nothing is written as a line here; the owner sends package() instead. It must do so
        // before passing on another line, because a restart empties those bytes.
        step.sendPackage = true;
        state_ = State::Digest;
        return step;
    case State::Digest:
        if (line != "-digest")
            return restart();
        step.write =
            syncLine("digest:" + syncMac(secret_, "data", clientNonce_, serverNonce_, data_));
        state_ = State::Ok;
        return step;
    case State::Ok:
        // Any line other than "-ok" counts as a failed transfer. The result of restart() is
        // dropped on purpose, as `step` carries the log name; the connection stays open for
        // another pass.
        step.log = line == "-ok" ? "SSyncSent" : "SSyncSendFailed";
        restart();
        return step;
    }
    return step;
}

SyncClientExchange::SyncClientExchange(QString secret) : secret_(std::move(secret)) {}

QByteArray SyncClientExchange::start() {
    step_ = Step::File;
    return syncLine("syncdata");
}

// Moving to Done makes the failure final: a line arriving afterwards fails again as unexpected.
SyncClientStep SyncClientExchange::fail(SyncText why) {
    step_ = Step::Done;
    SyncClientStep out;
    out.failed = true;
    out.error = std::move(why);
    return out;
}

SyncClientStep SyncClientExchange::onLine(const QByteArray& line) {
    SyncClientStep step;
    switch (step_) {
    case Step::File:
        if (line.compare("file", Qt::CaseInsensitive) != 0)
            return fail({"SSyncPeerRefused", {escapeLogBytes(line, kShownPeerBytes)}, {}});
        clientNonce_ = makeNonce();
        step.write = syncLine("-auth:" + clientNonce_);
        step_ = Step::Auth;
        return step;
    case Step::Auth: {
        // The prefix decides between the two kinds of service. After a challenge the client waits
        // for the server's proof in a state of its own; after "auth:" that proof is already in the
        // same line.
        if (line.startsWith(kSyncChallenge)) {
            // This version's service: the client proves the secret first.
            const QByteArray nonce = line.mid(qsizetype(sizeof kSyncChallenge) - 1);
            if (!isNonceText(nonce))
                return fail({"SSyncPeerRefused", {escapeLogBytes(line, kShownPeerBytes)}, {}});
            serverNonce_ = nonce;
            step.write = syncLine("-proof:" + syncMac(secret_, "client", clientNonce_, serverNonce_));
            step_ = Step::ServerProof;
            return step;
        }
        if (line.startsWith(kSyncWait))
            return fail(heldText(line));
        // A service of an older console proves the secret first.
        const QList<QByteArray> parts = line.split(':');
        // "auth:<nonce>:<proof>" splits into exactly three parts. The service's proof is checked
        // before the client's own is sent, so a service without the secret does not receive one.
        if (parts.size() != 3 || parts[0] != "auth" || !isNonceText(parts[1]) ||
            !sameMac(parts[2], syncMac(secret_, "server", clientNonce_, parts[1])))
            return fail({"SSyncPeerNoProof", {}, {}});
        serverNonce_ = parts[1];
        // Both lines go out together because this kind of service has already proved itself: the
        // next line expected is the file name, not an answer to the proof.
        step.write = syncLine("-proof:" + syncMac(secret_, "client", clientNonce_, serverNonce_)) +
                     syncLine("-filename");
        step_ = Step::Name;
        return step;
    }
    case Step::ServerProof:
        if (line == kSyncDenied)
            return fail({"SSyncSecretDenied", {}, {}});
        if (line.startsWith(kSyncWait))
            return fail(heldText(line));
        // The client asks for the file name only after this check, so a service that cannot prove
        // the secret gets no further request.
        if (!line.startsWith(kSyncServerProof) ||
            !sameMac(line.mid(qsizetype(sizeof kSyncServerProof) - 1),
                     syncMac(secret_, "server", clientNonce_, serverNonce_)))
            return fail({"SSyncPeerNoProof", {}, {}});
        step.write = syncLine("-filename");
        step_ = Step::Name;
        return step;
    case Step::Name: {
        if (!line.startsWith("filename"))
            return fail({"SSyncPeerRefused", {escapeLogBytes(line, kShownPeerBytes)}, {}});
        // Without a colon indexOf gives -1 and mid(0) keeps the whole line, which the check below
        // refuses and shows in the message.
        const QByteArray nameBytes = line.mid(line.indexOf(':') + 1);
        const QString name = QString::fromUtf8(nameBytes);
        if (!line.contains(':') || !isPackageBareName(name))
            return fail({"SSyncBadName", {escapeLogBytes(nameBytes, kShownPeerBytes)}, {}});
        step.log.plain = name;
        step.write = syncLine("-size");
        step_ = Step::Size;
        return step;
    }
    case Step::Size: {
        bool ok = false;
        const qint64 size = line.trimmed().toLongLong(&ok);
        // The bounds are checked before packageBytes is set, so the owner is not told to expect an
        // empty or oversized package.
        if (!ok || size <= 0 || size > kMaxSyncBytes)
            return fail({"SSyncBadSize", {escapeLogBytes(line, 40)}, {}});
        // The size is logged in units of 1024 bytes with two decimals: 1536 bytes show as "1.50".
        step.log = {"SSyncFileSize", {QString::number(double(size) / 1024.0, 'f', 2)}, {}};
        step.write = syncLine("-ready");
        // From here the peer sends raw bytes, not lines. The owner counts them and then calls
        // packageReceived(); a line passed to onLine() before that fails the fetch.
        step.packageBytes = size;
        step_ = Step::Data;
        return step;
    }
    case Step::Digest:
        if (!line.startsWith("digest:"))
            return fail({"SSyncDigestMismatch", {}, {}});
        digest_ = line.mid(7);
        // The digest is only stored here. The owner holds the bytes, so it calls matches() and
        // sends okLine() when that returns true.
        step.checkDigest = true;
        step_ = Step::Done;
        return step;
    case Step::Data:
    case Step::Done:
        break;
    }
    // A line while the package's bytes are due, or after the end, is no line of this exchange.
    return fail({"SSyncUnexpectedLine", {}, {}});
}

// Call this once all packageBytes have arrived; it moves the exchange from Data to Digest, where
// onLine() accepts lines again.
QByteArray SyncClientExchange::packageReceived() {
    step_ = Step::Digest;
    return syncLine("-digest");
}

// False while no digest has arrived. The MAC covers the nonces as well as the bytes, so a digest
// from another session does not match even for the same package.
bool SyncClientExchange::matches(const QByteArray& data) const {
    return !digest_.isEmpty() &&
           sameMac(digest_, syncMac(secret_, "data", clientNonce_, serverNonce_, data));
}

QByteArray SyncClientExchange::okLine() const {
    return syncLine("-ok");
}

}  // namespace vx::backup
