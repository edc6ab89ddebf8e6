#include "foundation/monitor/secret_masking.h"

#include <QRegularExpression>

namespace vx {

namespace {

const QString& mask() {
    static const QString m = QString::fromLatin1(kMaskText);
    return m;
}

const QRegularExpression& secretMemberPattern() {
    // "name": "value" or "name": number, where name holds pass/pwd/secret.
    static const QRegularExpression re(
        QStringLiteral(
            R"(("[^"]*(?:pass|pwd|secret)[^"]*"\s*:\s*)("(?:[^"\\]|\\.)*"|-?[0-9][0-9.eE+-]*))"),
        QRegularExpression::CaseInsensitiveOption);
    return re;
}

const QRegularExpression& urlPasswordPattern() {
    // scheme://user:password@ -- the user part ends at the first '/', the password at the
    // last '@' before it; "\/" is a JSON-escaped slash.
    static const QRegularExpression re(QStringLiteral(
        R"(([A-Za-z][A-Za-z0-9+.-]*:(?:\\?/){2}[^\s/\\:@"'<>]*):[^\s/\\"'<>]*@)"));
    return re;
}

const QRegularExpression& namedValuePattern() {
    // name=value after the start, a blank or a separator of query strings and lists.
    static const QRegularExpression re(
        QStringLiteral(R"((^|[\s?&;,])([\w.-]*(?:pass|pwd|secret)[\w.-]*\s*=)([^\s&;,"]*))"),
        QRegularExpression::CaseInsensitiveOption);
    return re;
}

const QRegularExpression& xmlElementPattern() {
    static const QRegularExpression re(
        QStringLiteral(R"((<([\w:.-]*(?:pass|pwd|secret)[\w.-]*)(?:\s[^>]*)?>)[^<]*(</\2\s*>))"),
        QRegularExpression::CaseInsensitiveOption);
    return re;
}

// Whether the text can hold a secret at all: a quick test before the patterns run.
bool mayHoldSecret(const QString& text) {
    return text.contains(QLatin1String("://")) || text.contains(QLatin1String(":\\/\\/")) ||
           text.contains(QLatin1String("pass"), Qt::CaseInsensitive) ||
           text.contains(QLatin1String("pwd"), Qt::CaseInsensitive) ||
           text.contains(QLatin1String("secret"), Qt::CaseInsensitive);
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

QString maskSecrets(const QString& text) {
    if (!mayHoldSecret(text))
        return text;
    QString out = maskJsonSecrets(text);
    out = maskUrlPassword(out);
    out.replace(namedValuePattern(), QStringLiteral("\\1\\2") + mask());
    out.replace(xmlElementPattern(), QStringLiteral("\\1") + mask() + QStringLiteral("\\3"));
    return out;
}

QByteArray maskSecretsInBytes(QByteArrayView data) {
    // Latin-1 maps every byte to one character and back, so bytes of other code pages and
    // binary frames come back as they were.
    const QString text = QString::fromLatin1(data);
    if (!mayHoldSecret(text))
        return data.toByteArray();
    return maskSecrets(text).toLatin1();
}

QString maskJsonSecrets(const QString& text) {
    QString out = text;
    out.replace(secretMemberPattern(), QStringLiteral("\\1\"") + mask() + u'"');
    return out;
}

bool hasJsonSecrets(const QString& text) {
    return secretMemberPattern().match(text).hasMatch();
}

QString maskUrlPassword(const QString& url) {
    QString out = url;
    out.replace(urlPasswordPattern(), QStringLiteral("\\1:") + mask() + u'@');
    return out;
}

}  // namespace vx
