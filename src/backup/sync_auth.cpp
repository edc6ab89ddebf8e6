/*
 * Makes and checks the keyed digests that two syncing consoles exchange, and stores a received
 * package once its digest matches. syncMac binds a label, two nonces and optional data to the
 * secret; checkAndStorePackage recomputes that MAC on a pool thread, compares it with sameMac and
 * posts the outcome back to the application's thread.
 */
#include "backup/sync_auth.h"

#include "backup/backup_texts.h"
#include "foundation/app/file_io.h"

#include <QCoreApplication>
#include <QMessageAuthenticationCode>
#include <QPointer>
#include <QThreadPool>
#include <QRandomGenerator>

namespace vx::backup {

QByteArray makeNonce() {
    QByteArray b(16, 0);
    // The generator fills whole 32-bit words, so the buffer length must stay a multiple of four;
    // 16 bytes are four words.
    QRandomGenerator::system()->generate(reinterpret_cast<quint32*>(b.data()),
                                         reinterpret_cast<quint32*>(b.data() + b.size()));
    return b.toHex();
}

QByteArray syncMac(const QString& secret, QByteArrayView label, QByteArrayView a,
                   QByteArrayView b, QByteArrayView data) {
    QMessageAuthenticationCode mac(QCryptographicHash::Sha256, secret.toUtf8());
    mac.addData(label.data(), label.size());
    mac.addData("|", 1);
    mac.addData(a.data(), a.size());
    mac.addData("|", 1);
    mac.addData(b.data(), b.size());
    // No separator stands before the data, so empty data gives the same MAC as none.
    if (!data.isEmpty())
        mac.addData(data.data(), data.size());
    return mac.result().toHex();
}

bool sameMac(QByteArrayView a, QByteArrayView b) {
    if (a.size() != b.size())
        return false;
    // Differences are gathered over the whole length instead of stopping at the first, so the time
    // taken does not tell where the MACs part.
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

bool isNonceText(QByteArrayView text) {
    if (text.size() < 16 || text.size() > 64)
        return false;
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')))
            return false;
    return true;
}

void checkAndStorePackage(QObject* context, const QString& secret, QByteArray label, QByteArray a,
                          QByteArray b, QByteArray data, QByteArray digest, QString target,
                          std::function<void(const QString& error)> done) {
    // The context may be destroyed while the worker runs, so the result is posted to the
    // application object and the guard is tested there.
    QPointer<QObject> guard(context);
    QThreadPool::globalInstance()->start([=, done = std::move(done)] {
        QString error;
        if (!sameMac(digest, syncMac(secret, label, a, b, data)))
            error = text("SSyncDigestMismatch");
        else if (!writeFileAtomic(target, data))
            error = textf("SRestoreCannotWrite", {target});
        // Back on the application's thread (the clients' thread), where `context` is checked.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [guard, done, error] {
                if (guard)
                    done(error);
            },
            Qt::QueuedConnection);
    });
}

}  // namespace vx::backup
