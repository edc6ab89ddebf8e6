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

QList<QHostAddress> AccessSettings::listenAddresses() const {
    // Each address as written: "::" is every IPv6 address (not 0.0.0.0), "[::1]" is ::1.
    static const QRegularExpression separators(QStringLiteral("[,;\\s]+"));
    QList<QHostAddress> out;
    for (QString part : listenText.split(separators, Qt::SkipEmptyParts)) {
        if (part.startsWith(u'[') && part.endsWith(u']'))
            part = part.mid(1, part.size() - 2);
        QHostAddress a;
        if (!a.setAddress(part))
            continue;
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
    key = plainKey.isEmpty() ? QString() : hashPassword(plainKey);
}

AccessGate::AccessGate(AccessSettings settings)
    : settings_(std::move(settings)), allowed_(settings_.allowed()) {}

bool AccessGate::admits(const QHostAddress& peer, const QByteArray& authorization,
                        const QByteArray& keyHeader) const {
    if (settings_.openAccess)
        return true;
    if (!allowed_.isEmpty() && allowed_.allows(peer))
        return true;
    if (!settings_.hasKey())
        return false;
    QString presented = QString::fromUtf8(keyHeader);
    if (presented.isEmpty())
        presented = basicAuthPassword(authorization);
    return !presented.isEmpty() && keyMatches(presented);
}

AccessGate::Verdict AccessGate::quickVerdict(const QHostAddress& peer,
                                             const QByteArray& authorization,
                                             const QByteArray& keyHeader) const {
    if (settings_.openAccess || (!allowed_.isEmpty() && allowed_.allows(peer)))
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
    return acceptedDigests_.contains(digest) ? Verdict::Admitted : Verdict::KeyToCheck;
}

bool AccessGate::keyMatches(const QString& presented) const {
    // The salted hash is slow on purpose; a key that matched once is remembered by its
    // digest so that a busy caller does not pay for it on every request.
    const QByteArray digest =
        QCryptographicHash::hash(presented.toUtf8(), QCryptographicHash::Sha256);
    {
        QMutexLocker lock(&mutex_);
        if (acceptedDigests_.contains(digest))
            return true;
    }
    if (!verifyPassword(settings_.key, presented))
        return false;
    QMutexLocker lock(&mutex_);
    acceptedDigests_.insert(digest);
    return true;
}

QString basicAuthPassword(const QByteArray& authorization) {
    const QByteArray trimmed = authorization.trimmed();
    if (!trimmed.startsWith("Basic ") && !trimmed.startsWith("basic "))
        return {};
    const QByteArray decoded = QByteArray::fromBase64(trimmed.mid(6).trimmed());
    const qsizetype colon = decoded.indexOf(':');
    if (colon < 0)
        return {};
    return QString::fromUtf8(decoded.mid(colon + 1));
}

}  // namespace vx::remote
