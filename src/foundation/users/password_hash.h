#pragma once
// Salted password hashes for the account file: PBKDF2-HMAC-SHA256 kept in the account's text
// field as "$pbkdf2-sha256$<iterations>$<salt, base64>$<hash, base64>". A stored text
// without that prefix is a password from an older file, compared as typed.

#include <QString>

namespace vx {

inline constexpr char kPasswordHashPrefix[] = "$pbkdf2-sha256$";
inline constexpr int kPasswordHashIterations = 60000;

// A new hash at the cost newPasswordHashIterations() gives.
QString hashPassword(const QString& password);
QString hashPassword(const QString& password, int iterations);
// The cost of new hashes: kPasswordHashIterations in the console. A test program lowers it, as
// each temporary data root hashes its first accounts afresh; stored hashes keep their own cost.
int newPasswordHashIterations();
void setNewPasswordHashIterations(int iterations);
bool isPasswordHash(const QString& stored);
// True when `typed` matches: the hash's password, or a plain stored text exactly (letter
// case significant).
bool verifyPassword(const QString& stored, const QString& typed);

}  // namespace vx
