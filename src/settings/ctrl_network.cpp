/*
 * Reads two kinds of text about controllers: the alias list, turned from file bytes into lines and
 * then into address and alias pairs, and the reply to a network read, turned into dotted addresses
 * and a MAC string. Alias parsing is lenient and skips what it cannot use, while one bad byte
 * refuses the whole network record.
 */
#include "settings/ctrl_network.h"

#include "foundation/app/file_io.h"
#include "foundation/text/gbk_codec.h"
#include "foundation/text/text_signature.h"

#include <array>

namespace vx {

// Splits at the first "=", so "a = b=c" gives address "a" and alias "b=c".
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
    // Pairs go first; otherwise each "\r\n" would become two line breaks.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    return parseCtrlAliases(text.split(u'\n'));
}

// With duplicate addresses the first entry wins. An empty result can also be an entry whose alias
// is empty.
QString aliasOf(const QList<AliasObj>& aliases, const QString& ip) {
    for (const AliasObj& a : aliases) {
        if (a.ip == ip)
            return a.alias;
    }
    return {};
}

namespace {

// A byte written as a plain decimal number 0..255 (blanks around it allowed).
std::optional<int> networkByte(const QString& item) {
    const QString t = item.trimmed();
    // Three digits at most, so toInt() cannot overflow: "1000" stops here, "256" at the range
    // check.
    if (t.isEmpty() || t.size() > 3)
        return std::nullopt;
    for (const QChar c : t) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
    }
    const int v = t.toInt();
    return v <= 255 ? std::optional<int>(v) : std::nullopt;
}

}  // namespace

std::optional<CtrlNetworkRecord> parseCtrlNetworkLine(const QString& line,
                                                      CtrlNetworkFault* why) {
    auto refuse = [why](CtrlNetworkFault fault) {
        if (why)
            *why = fault;
        return std::nullopt;
    };
    if (line.size() > kMaxCtrlNetworkLine)
        return refuse(CtrlNetworkFault::TooLong);
    const QStringList items = line.split(u',');
    // Item 0 is the reply word, so 18 values need at least 19 items.
    if (items.size() <= 18)
        return refuse(CtrlNetworkFault::TooFewItems);
    // Four address, four mask, four gateway and six MAC bytes, each a byte or no record.
    std::array<int, 18> bytes{};
    for (int i = 0; i < 18; ++i) {
        const std::optional<int> b = networkByte(items[i + 1]);
        if (!b)
            return refuse(i < 12 ? CtrlNetworkFault::AddressItem : CtrlNetworkFault::MacItem);
        bytes[size_t(i)] = *b;
    }
    auto address = [&bytes](int first) {
        return QStringLiteral("%1.%2.%3.%4")
            .arg(bytes[size_t(first)])
            .arg(bytes[size_t(first + 1)])
            .arg(bytes[size_t(first + 2)])
            .arg(bytes[size_t(first + 3)]);
    };
    CtrlNetworkRecord r;
    r.ip = address(0);
    r.mask = address(4);
    r.gateway = address(8);
    // Bytes 12 to 17, two digits each: 10 becomes "0A".
    QStringList mac;
    for (int i = 12; i < 18; ++i)
        mac << QStringLiteral("%1").arg(bytes[size_t(i)], 2, 16, QLatin1Char('0')).toUpper();
    r.mac = mac.join(u'-');
    return r;
}

}  // namespace vx
