#include "foundation/monitor/secret_masking.h"

#include <QRegularExpression>

namespace vx {

namespace {

const QRegularExpression& secretMemberPattern() {
    // "name": "value" or "name": number, where name holds pass/pwd/secret.
    static const QRegularExpression re(
        QStringLiteral(
            R"(("[^"]*(?:pass|pwd|secret)[^"]*"\s*:\s*)("(?:[^"\\]|\\.)*"|-?[0-9][0-9.eE+-]*))"),
        QRegularExpression::CaseInsensitiveOption);
    return re;
}

}  // namespace

QByteArray maskSecretBytes(QByteArrayView data, QByteArrayView secret) {
    if (secret.isEmpty())
        return data.toByteArray();
    QByteArray out = data.toByteArray();
    bool found = false;
    for (qsizetype at = out.indexOf(secret); at >= 0; at = out.indexOf(secret, at + 1)) {
        found = true;
        for (qsizetype i = 0; i < secret.size(); ++i)
            out[at + i] = '*';
    }
    if (!found)
        out.fill('*');
    return out;
}

QString maskJsonSecrets(const QString& text) {
    QString out = text;
    out.replace(secretMemberPattern(), QStringLiteral("\\1\"***\""));
    return out;
}

bool hasJsonSecrets(const QString& text) {
    return secretMemberPattern().match(text).hasMatch();
}

QString maskUrlPassword(const QString& url) {
    // scheme://user:password@ -- the user part ends at the first '/', the password at the
    // last '@' before it.
    static const QRegularExpression re(
        QStringLiteral(R"(^([A-Za-z][A-Za-z0-9+.-]*://[^/:@]*):[^/]*@)"));
    QString out = url;
    out.replace(re, QStringLiteral("\\1:") + QLatin1String(kMaskText) + u'@');
    return out;
}

}  // namespace vx
