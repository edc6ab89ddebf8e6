/*
 * Turns a password into a salted PBKDF2 text and checks a typed password against such a text. The
 * stored text carries its own salt and iteration count, so a check repeats the derivation with
 * those values and compares the two results. Changing the cost of new hashes therefore leaves
 * existing ones valid.
 */
#include "foundation/users/password_hash.h"

#include <QCryptographicHash>
#include <QPasswordDigestor>
#include <QRandomGenerator>
#include <QStringList>

#include <atomic>

namespace vx {
namespace {

constexpr int kSaltBytes = 16;
constexpr int kHashBytes = 32;
// Bounds both the cost that can be set for new hashes and the count accepted from a stored text,
// which limits how long one check can take.
constexpr int kMaxIterations = 10'000'000;
std::atomic<int> newHashIterations{kPasswordHashIterations};

QByteArray derive(const QString& password, const QByteArray& salt, int iterations) {
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password.toUtf8(), salt,
                                              iterations, kHashBytes);
}

bool equalInConstantTime(const QByteArray& a, const QByteArray& b) {
    if (a.size() != b.size())
        return false;
    // Collects the differing bits of all bytes without leaving early, so the running time does not
    // tell where the first difference lies.
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

}  // namespace

int newPasswordHashIterations() {
    return newHashIterations.load();
}

void setNewPasswordHashIterations(int iterations) {
    newHashIterations.store(qBound(1, iterations, kMaxIterations));
}

QString hashPassword(const QString& password) {
    return hashPassword(password, newPasswordHashIterations());
}

// The count must lie in 1 to kMaxIterations; verifyPassword refuses a text with any other.
QString hashPassword(const QString& password, int iterations) {
    QByteArray salt(kSaltBytes, Qt::Uninitialized);
    // fillRange counts 32-bit words: 16 / 4 = 4 words fill the whole uninitialized salt.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(salt.data()), kSaltBytes / 4);
    return QLatin1String(kPasswordHashPrefix) + QString::number(iterations) + u'$' +
           QString::fromLatin1(salt.toBase64()) + u'$' +
           QString::fromLatin1(derive(password, salt, iterations).toBase64());
}

bool isPasswordHash(const QString& stored) {
    return stored.startsWith(QLatin1String(kPasswordHashPrefix));
}

bool verifyPassword(const QString& stored, const QString& typed) {
    if (!isPasswordHash(stored))
        return stored == typed;
    // The prefix array holds 16 chars with its ending null, so 15 are cut off. Base64 never
    // contains '$', so a well-formed text splits into exactly count, salt and hash.
    const QStringList parts =
        stored.mid(static_cast<qsizetype>(sizeof(kPasswordHashPrefix) - 1)).split(u'$');
    if (parts.size() != 3)
        return false;
    bool ok = false;
    const int iterations = parts[0].toInt(&ok);
    if (!ok || iterations <= 0 || iterations > kMaxIterations)
        return false;
    const QByteArray salt = QByteArray::fromBase64(parts[1].toLatin1());
    const QByteArray expected = QByteArray::fromBase64(parts[2].toLatin1());
    if (salt.isEmpty() || expected.size() != kHashBytes)
        return false;
    return equalInConstantTime(derive(typed, salt, iterations), expected);
}

}  // namespace vx
