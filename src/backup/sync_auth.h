#pragma once
// Proof of the shared sync secret between two consoles. Neither side sends the secret: each
// sends an HMAC-SHA256 over both sides' random nonces with its own label, and the data
// carries an HMAC over the nonces and its bytes, so a peer without the secret can neither
// fetch nor feed a package.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <functional>

class QObject;

namespace vx::backup {

// Packages larger than this are not synced.
inline constexpr qint64 kMaxSyncBytes = qint64{512} * 1024 * 1024;

// 16 random bytes as 32 lower-case hex digits.
QByteArray makeNonce();
// HMAC-SHA256 of `label` "|" `a` "|" `b` followed by `data`, as lower-case hex.
QByteArray syncMac(const QString& secret, QByteArrayView label, QByteArrayView a,
                   QByteArrayView b, QByteArrayView data = {});
// Compares two MACs in constant time.
bool sameMac(QByteArrayView a, QByteArrayView b);
// A nonce as makeNonce gives it: 16 to 64 hex digits.
bool isNonceText(QByteArrayView text);

// Checks a received package against the digest its sender gave (the MAC with `label`,
// `a` and `b`) and writes it to `target`, on a worker thread: a package of hundreds of
// megabytes does not hold the window. `done` runs later on the application's thread (not at
// all when `context` is gone), where `context` lives with an empty text on success, else the reason.
void checkAndStorePackage(QObject* context, const QString& secret, QByteArray label, QByteArray a,
                          QByteArray b, QByteArray data, QByteArray digest, QString target,
                          std::function<void(const QString& error)> done);

}  // namespace vx::backup
