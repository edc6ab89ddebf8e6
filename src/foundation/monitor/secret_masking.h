#pragma once
// Passwords never reach the communications monitor, a saved monitor file or a log in the
// clear. maskSecrets() is the one place that knows what a secret looks like in a text; the
// monitor's record list, the debug log, the operation log and the message logs all pass their
// texts through it. Matrix log-in frames, whose password is known but not marked in the text,
// go through maskSecretBytes() as well.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace vx {

inline constexpr char kMaskText[] = "***";

// Every occurrence of the secret in the data becomes asterisks of the same length. When the
// secret is not empty but does not occur verbatim (a driver that codes it), every byte of the
// data becomes an asterisk. An empty secret leaves the data as it is.
QByteArray maskSecretBytes(QByteArrayView data, QByteArrayView secret);

// Every secret the text carries becomes "***", the rest of the text is kept character for
// character:
//   - the value of a JSON member whose name holds "pass", "pwd" or "secret" (any letter case),
//     also in text that is not complete JSON;
//   - the password of a URL's user part, anywhere in the text ("rtsp://admin:***@host/..."),
//     also with JSON-escaped slashes;
//   - the value of a name=value pair whose name holds one of those words ("Pass=...",
//     "?user=a&password=..."), and the content of such an XML element.
QString maskSecrets(const QString& text);
// The same on bytes of any code page (the patterns are ASCII; other bytes are kept).
QByteArray maskSecretsInBytes(QByteArrayView data);

// Only the JSON members of maskSecrets(); whether a text holds such a member.
QString maskJsonSecrets(const QString& text);
bool hasJsonSecrets(const QString& text);

// Only the URL passwords of maskSecrets().
QString maskUrlPassword(const QString& url);

}  // namespace vx
