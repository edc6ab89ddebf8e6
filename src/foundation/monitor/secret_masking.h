#pragma once
// Passwords never reach the communications monitor or a log in the clear. Two kinds of
// frames carry them: matrix log-in commands (built by the matrix drivers from the link's
// user and password) and codec messages passed through the controller whose JSON holds
// account fields.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace vx {

inline constexpr char kMaskText[] = "***";

// Every occurrence of the secret in the data becomes asterisks of the same length. When the
// secret is not empty but does not occur verbatim (a driver that codes it), every byte of the
// data becomes an asterisk. An empty secret leaves the data as it is.
QByteArray maskSecretBytes(QByteArrayView data, QByteArrayView secret);

// In a JSON text, the value of every member whose name holds "pass", "pwd" or "secret"
// (letters in any case) becomes "***". Works on text that is not complete JSON too; the rest
// of the text is kept byte for byte.
QString maskJsonSecrets(const QString& text);
bool hasJsonSecrets(const QString& text);

// The password of a URL's user part ("rtsp://user:secret@host/...") becomes "***"; the
// rest of the text is kept.
QString maskUrlPassword(const QString& url);

}  // namespace vx
