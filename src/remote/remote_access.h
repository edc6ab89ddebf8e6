#pragma once
// Who may reach the remote-control service and the web control page, from section
// [RemoteAccess] of "Config/Setting.ini":
//
//   ListenAddresses  addresses the servers listen on, comma- or blank-separated; empty: only
//                    this computer (127.0.0.1). "0.0.0.0" listens on every IPv4 address. An
//                    entry that is no address ("all", a name) is ignored, and the dialog
//                    says so; when none is left, only this computer.
//   AllowedCallers   who may call without a key: addresses, ranges, networks and "localhost"
//                    (sender_allow_list.h); default "127.0.0.1, ::1". An entry that names
//                    none of them admits nobody, and the dialog names it.
//   AccessKey        the key other callers present, stored as a salted hash (a plain key
//                    written there by hand is taken and stored hashed by the dialog); empty:
//                    no key.
//   OpenAccess       1: every caller is let in (access control off); default 0.
//   User             the console account whose rights remote calls have; default "Admin".
//   ServicePort      the port of the web service; default 6060.
//
// A caller presents the key in the header "X-Access-Key" or as the password of HTTP basic
// authentication (any user name, the scheme's name in any case). Both travel in the clear:
// the service and the page are for a trusted network.

#include "foundation/net/sender_allow_list.h"

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QMutex>
#include <QSet>
#include <QString>
#include <QStringList>

namespace vx {
class EncryptIniFile;
}

namespace vx::remote {

struct AccessSettings {
    QString listenText;
    QString allowedText = QStringLiteral("127.0.0.1, ::1");
    QString key;  // the stored form: a hash, or a plain key
    bool openAccess = false;
    QString user = QStringLiteral("Admin");
    int servicePort = 6060;

    static AccessSettings load(const EncryptIniFile& file);
    void save(EncryptIniFile& file) const;
    // From the process-wide settings (Config/Setting.ini).
    static AccessSettings loadFromSettings();

    // The addresses to listen on (127.0.0.1 when none is named).
    QList<QHostAddress> listenAddresses() const;
    // The entries of listenText that name no address, as written.
    QStringList ignoredListenEntries() const;
    // Whether listenText names an address (else only this computer is listened on).
    bool namesListenAddress() const;
    SenderAllowList allowed() const { return SenderAllowList::parse(allowedText); }
    bool hasKey() const { return !key.isEmpty(); }
    // Stores a new key hashed; an empty key removes it.
    void setKey(const QString& plainKey);

    bool operator==(const AccessSettings&) const = default;
};

// The check each request passes, safe to use from the servers' threads.
class AccessGate {
public:
    explicit AccessGate(AccessSettings settings);

    // Whether a caller from `peer` with these request headers may call.
    bool admits(const QHostAddress& peer, const QByteArray& authorization,
                const QByteArray& keyHeader) const;
    // The same without the slow part: Admitted when the caller needs no key, KnownKey when
    // it presents a key that passed the salted check before, KeyToCheck when only that check
    // (admits()) can tell.
    enum class Verdict { Admitted, KnownKey, Refused, KeyToCheck };
    Verdict quickVerdict(const QHostAddress& peer, const QByteArray& authorization,
                         const QByteArray& keyHeader) const;
    const AccessSettings& settings() const { return settings_; }
    // Whether callers are told apart by address: access is not open to all and the allowed
    // callers are listed. Then knowsCaller() says whether `peer` is one of them (a caller from
    // elsewhere may still present the key).
    bool hasAllowList() const { return !settings_.openAccess && allowed_.isGiven(); }
    bool knowsCaller(const QHostAddress& peer) const { return allowed_.matches(peer); }

private:
    bool keyMatches(const QString& presented) const;

    AccessSettings settings_;
    SenderAllowList allowed_;
    mutable QMutex mutex_;
    mutable QSet<QByteArray> acceptedDigests_;  // digests of keys already checked
};

// The key of a basic-authentication header ("Basic base64(user:key)"); empty when none.
QString basicAuthPassword(const QByteArray& authorization);

}  // namespace vx::remote
