/*
 * Reads and writes the remote access settings and decides from them whether a request is let in.
 * AccessSettings is a plain value whose listen methods all cut listenText the same way. An
 * AccessGate is built from one such value and tests open access, then the caller's address, then
 * the key. admits() gives the final answer; quickVerdict() stops before the salted check and reads
 * the digests that admits() has gathered under the mutex.
 */
#include "remote/remote_access.h"

#include "foundation/settings/ini_setting.h"
#include "foundation/ini/encrypt_ini_file.h"
#include "foundation/users/password_hash.h"

#include <QCryptographicHash>
#include <QMutexLocker>
#include <QRegularExpression>

namespace vx::remote {
namespace {

const QString kSection = QStringLiteral("RemoteAccess");

}  // namespace

// The member defaults serve as fallbacks, so a missing ServicePort gives 6060 and a missing
// OpenAccess leaves access control on.
AccessSettings AccessSettings::load(const EncryptIniFile& f) {
    AccessSettings s;
    s.listenText = f.readString(kSection, QStringLiteral("ListenAddresses"), s.listenText);
    s.allowedText = f.readString(kSection, QStringLiteral("AllowedCallers"), s.allowedText);
    s.key = f.readString(kSection, QStringLiteral("AccessKey"));
    s.openAccess = f.readBool(kSection, QStringLiteral("OpenAccess"), false);
    s.user = f.readString(kSection, QStringLiteral("User"), s.user);
    s.servicePort = f.readInteger(kSection, QStringLiteral("ServicePort"), s.servicePort);
    return s;
}

void AccessSettings::save(EncryptIniFile& f) const {
    f.writeString(kSection, QStringLiteral("ListenAddresses"), listenText);
    f.writeString(kSection, QStringLiteral("AllowedCallers"), allowedText);
    f.writeString(kSection, QStringLiteral("AccessKey"), key);
    f.writeBool(kSection, QStringLiteral("OpenAccess"), openAccess);
    f.writeString(kSection, QStringLiteral("User"), user);
    f.writeInteger(kSection, QStringLiteral("ServicePort"), servicePort);
}

AccessSettings AccessSettings::loadFromSettings() {
    return load(getIniSetting().settingFile());
}

namespace {

// The address an entry of ListenAddresses names; none for an entry that names no address.
std::optional<QHostAddress> listenAddressOf(QString part) {
    // "[::1]" is cut to "::1", the form setAddress() parses. No name is looked up, so "myhost"
    // yields nullopt.
    if (part.startsWith(u'[') && part.endsWith(u']'))
        part = part.mid(1, part.size() - 2);
    QHostAddress a;
    if (!a.setAddress(part))
        return std::nullopt;
    return a;
}

const QRegularExpression& listenSeparators() {
    static const QRegularExpression separators(QStringLiteral("[,;\\s]+"));
    return separators;
}

}  // namespace

QStringList AccessSettings::ignoredListenEntries() const {
    QStringList out;
    for (const QString& part : listenText.split(listenSeparators(), Qt::SkipEmptyParts)) {
        if (!listenAddressOf(part))
            out.append(part);
    }
    return out;
}

bool AccessSettings::namesListenAddress() const {
    for (const QString& part : listenText.split(listenSeparators(), Qt::SkipEmptyParts)) {
        if (listenAddressOf(part))
            return true;
    }
    return false;
}

QList<QHostAddress> AccessSettings::listenAddresses() const {
    // Each address as written: "::" is every IPv6 address (not 0.0.0.0), "[::1]" is ::1.
    QList<QHostAddress> out;
    for (const QString& part : listenText.split(listenSeparators(), Qt::SkipEmptyParts)) {
        const std::optional<QHostAddress> named = listenAddressOf(part);
        if (!named)
            continue;
        QHostAddress a = *named;
        if (a.protocol() == QAbstractSocket::IPv6Protocol) {
            bool mapped = false;
            const quint32 v4 = a.toIPv4Address(&mapped);
            if (mapped && a != QHostAddress(QHostAddress::AnyIPv6))
                a = QHostAddress(v4);  // ::ffff:a.b.c.d is a.b.c.d
        }
        if (!out.contains(a))
            out.append(a);
    }
    if (out.isEmpty())
        out.append(QHostAddress(QHostAddress::LocalHost));
    return out;
}

void AccessSettings::setKey(const QString& plainKey) {
    // An empty key must stay empty, or hasKey() would report one. Pass a plain key only: a stored
    // hash would be hashed again.
    key = plainKey.isEmpty() ? QString() : hashPassword(plainKey);
}

// allowed_ is parsed from the settings_ member, not the moved-from parameter, so settings_ must
// stay declared before it.
AccessGate::AccessGate(AccessSettings settings)
    : settings_(std::move(settings)), allowed_(settings_.allowed()) {}

bool AccessGate::admits(const QHostAddress& peer, const QByteArray& authorization,
                        const QByteArray& keyHeader) const {
    if (settings_.openAccess)
        return true;
    if (allowed_.matches(peer))
        return true;
    if (!settings_.hasKey())
        return false;
    // A non-empty key header wins: the basic authentication password is then ignored, even if the
    // header's key is wrong.
    QString presented = QString::fromUtf8(keyHeader);
    if (presented.isEmpty())
        presented = basicAuthPassword(authorization);
    return !presented.isEmpty() && keyMatches(presented);
}

// Repeats the tests of admits() in the same order, so change both together. A wrong key gives
// KeyToCheck, not Refused, since only the salted check can tell it is wrong.
AccessGate::Verdict AccessGate::quickVerdict(const QHostAddress& peer,
                                             const QByteArray& authorization,
                                             const QByteArray& keyHeader) const {
    if (settings_.openAccess || allowed_.matches(peer))
        return Verdict::Admitted;
    if (!settings_.hasKey())
        return Verdict::Refused;
    QString presented = QString::fromUtf8(keyHeader);
    if (presented.isEmpty())
        presented = basicAuthPassword(authorization);
    if (presented.isEmpty())
        return Verdict::Refused;
    const QByteArray digest =
        QCryptographicHash::hash(presented.toUtf8(), QCryptographicHash::Sha256);
    QMutexLocker lock(&mutex_);
    return acceptedDigests_.contains(digest) ? Verdict::KnownKey : Verdict::KeyToCheck;
}

bool AccessGate::keyMatches(const QString& presented) const {
    // The salted hash is slow on purpose; a key that matched once is remembered by its
    // digest so that a busy caller does not pay for it on every request.
    const QByteArray digest =
        QCryptographicHash::hash(presented.toUtf8(), QCryptographicHash::Sha256);
    {
        // The lock is released before verifyPassword(), so a slow check does not hold up other
        // threads. Two threads may check the same new key at once; the set still keeps one digest.
        QMutexLocker lock(&mutex_);
        if (acceptedDigests_.contains(digest))
            return true;
    }
    if (!verifyPassword(settings_.key, presented))
        return false;
    QMutexLocker lock(&mutex_);
    // Only a key that matched gets here, so wrong guesses do not grow the set.
    acceptedDigests_.insert(digest);
    return true;
}

QString basicAuthPassword(const QByteArray& authorization) {
    // The scheme's name is compared without case ("Basic", "BASIC", "basic").
    const QByteArray trimmed = authorization.trimmed();
    // The length test comes first so that trimmed[5] exists; a bare "Basic" has only five
    // characters.
    if (trimmed.size() < 6 || trimmed.left(5).toLower() != "basic" ||
        (trimmed[5] != ' ' && trimmed[5] != '\t'))
        return {};
    const QByteArray decoded = QByteArray::fromBase64(trimmed.mid(6).trimmed());
    const qsizetype colon = decoded.indexOf(':');
    if (colon < 0)
        return {};
    // The first colon ends the user name, so "bob:a:b" gives the key "a:b".
    return QString::fromUtf8(decoded.mid(colon + 1));
}

}  // namespace vx::remote
