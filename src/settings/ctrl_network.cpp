#include "settings/ctrl_network.h"

#include "foundation/app/file_io.h"
#include "foundation/text/gbk_codec.h"
#include "foundation/text/text_signature.h"

namespace vx {

QList<AliasObj> parseCtrlAliases(const QStringList& lines) {
    QList<AliasObj> out;
    for (const QString& line : lines) {
        const qsizetype eq = line.indexOf(u'=');
        if (eq < 0)
            continue;
        out.append({line.left(eq).trimmed(), line.mid(eq + 1).trimmed()});
    }
    return out;
}

QList<AliasObj> loadCtrlAliases(const QString& path) {
    // A few thousand controllers at most; a larger file is no alias list.
    const std::optional<QByteArray> bytes = readWholeFile(path, 4 * 1024 * 1024);
    if (!bytes)
        return {};
    QString text = decodeSignedText(*bytes).value_or(gbk::decode(*bytes));
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    return parseCtrlAliases(text.split(u'\n'));
}

QString aliasOf(const QList<AliasObj>& aliases, const QString& ip) {
    for (const AliasObj& a : aliases) {
        if (a.ip == ip)
            return a.alias;
    }
    return {};
}

std::optional<CtrlNetworkRecord> parseCtrlNetworkLine(const QString& line) {
    const QStringList items = line.split(u',');
    if (items.size() <= 18)
        return std::nullopt;
    auto address = [&items](int first) {
        return QStringLiteral("%1.%2.%3.%4")
            .arg(items[first], items[first + 1], items[first + 2], items[first + 3]);
    };
    CtrlNetworkRecord r;
    r.ip = address(1);
    r.mask = address(5);
    r.gateway = address(9);
    QStringList mac;
    for (int i = 13; i <= 18; ++i)
        mac << QStringLiteral("%1")
                   .arg(items[i].trimmed().toInt() & 0xFF, 2, 16, QLatin1Char('0'))
                   .toUpper();
    r.mac = mac.join(u'-');
    return r;
}

}  // namespace vx
