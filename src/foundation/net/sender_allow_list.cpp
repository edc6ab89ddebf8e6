/*
 * Turns an operator's text into address ranges and tests senders against them. parse() splits the
 * text and hands each entry to readEntry(), which tries the forms in turn: localhost, network,
 * range, wildcard, single address. Each readable form ends as one or more inclusive pairs of
 * 16-byte addresses in ranges_, with a readable version in accepted_. matches() converts the peer
 * with the same allowBytesOf(), so IPv4 and IPv6 need no separate comparison.
 */
#include "foundation/net/sender_allow_list.h"

#include <QRegularExpression>

#include <optional>

namespace vx {
namespace {

using AllowBytes = std::array<quint8, 16>;

// An address as 16 bytes in network order, an IPv4 address (or an IPv4-mapped one) as
// ::ffff:a.b.c.d, so that one comparison orders both families.
AllowBytes allowBytesOf(const QHostAddress& a) {
    AllowBytes out{};
    bool isV4 = false;
    const quint32 v4 = a.toIPv4Address(&isV4);
    if (isV4) {
        out[10] = out[11] = 0xFF;
        out[12] = quint8(v4 >> 24);
        out[13] = quint8(v4 >> 16);
        out[14] = quint8(v4 >> 8);
        out[15] = quint8(v4);
        return out;
    }
    const Q_IPV6ADDR v6 = a.toIPv6Address();
    for (int i = 0; i < 16; ++i)
        out[size_t(i)] = v6[i];
    return out;
}

// An IPv4 address written as four decimal parts (no shorter forms: "10.1" is no address an
// operator means).
std::optional<quint32> strictIPv4(const QString& text) {
    static const QRegularExpression quad(
        QStringLiteral("^(\\d{1,3})\\.(\\d{1,3})\\.(\\d{1,3})\\.(\\d{1,3})$"));
    const QRegularExpressionMatch m = quad.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    quint32 v = 0;
    for (int i = 1; i <= 4; ++i) {
        const int part = m.captured(i).toInt();
        if (part > 255)
            return std::nullopt;
        v = (v << 8) | quint32(part);
    }
    return v;
}

// One address of either family: a strict IPv4 address, or an IPv6 address (brackets allowed).
std::optional<QHostAddress> oneAddress(QString text) {
    if (const std::optional<quint32> v4 = strictIPv4(text))
        return QHostAddress(*v4);
    if (text.startsWith(u'[') && text.endsWith(u']'))
        text = text.mid(1, text.size() - 2);
    // Without a colon the text is refused here, because setAddress() would also accept short IPv4
    // forms such as "10.1".
    if (!text.contains(u':'))
        return std::nullopt;
    QHostAddress a;
    if (!a.setAddress(text) || a.protocol() != QAbstractSocket::IPv6Protocol)
        return std::nullopt;
    // Matching compares address bytes only, so the interface part of an entry like fe80::1%eth0 is
    // dropped from the shown text as well.
    a.setScopeId(QString());
    return a;
}

bool isIPv4(const QHostAddress& a) {
    return a.protocol() == QAbstractSocket::IPv4Protocol;
}

// The first and last addresses of the network of `a` with `bits` leading bits (of the
// address's own family).
std::pair<AllowBytes, AllowBytes> networkOf(const QHostAddress& a, int bits) {
    AllowBytes first = allowBytesOf(a);
    AllowBytes last = first;
    const int fixed = (isIPv4(a) ? 96 : 0) + bits;
    for (int bit = fixed; bit < 128; ++bit) {
        const quint8 m = quint8(0x80u >> (bit % 8));
        first[size_t(bit / 8)] &= quint8(~m);
        last[size_t(bit / 8)] |= m;
    }
    return {first, last};
}

// The prefix length of a contiguous IPv4 mask ("255.255.255.0" -> 24).
std::optional<int> maskBits(const QString& text) {
    const std::optional<quint32> mask = strictIPv4(text);
    if (!mask)
        return std::nullopt;
    int bits = 0;
    while (bits < 32 && (*mask & (0x80000000u >> bits)))
        ++bits;
    const quint32 contiguous = bits == 0 ? 0 : ~quint32(0) << (32 - bits);
    if (*mask != contiguous)
        return std::nullopt;
    return bits;
}

QString shownAddress(const QHostAddress& a) {
    return a.toString();
}

}  // namespace

SenderAllowList SenderAllowList::parse(const QString& text) {
    SenderAllowList list;
    // Blanks around a range's "-" or ".." belong to the range.
    static const QRegularExpression rangeBlanks(QStringLiteral("\\s*(-|\\.\\.)\\s*"));
    static const QRegularExpression separators(QStringLiteral("[,;\\s]+"));
    QString joined = text;
    joined.replace(rangeBlanks, QStringLiteral("\\1"));
    for (const QString& entry : joined.split(separators, Qt::SkipEmptyParts)) {
        // Set before the entry is read, so a text with nothing but unreadable entries still counts
        // as a list and allows() admits nobody.
        list.given_ = true;
        if (!list.readEntry(entry))
            list.refused_.append(entry);
    }
    return list;
}

bool SenderAllowList::readEntry(const QString& entry) {
    // Ranges are stored only once an entry has been read completely; a false return leaves ranges_
    // and accepted_ as they were.
    const auto add = [this](const AllowBytes& first, const AllowBytes& last, const QString& shown) {
        ranges_.append({first, last});
        accepted_.append(shown);
        return true;
    };
    if (entry.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0) {
        const AllowBytes v4 = allowBytesOf(QHostAddress(QHostAddress::LocalHost));
        const AllowBytes v6 = allowBytesOf(QHostAddress(QHostAddress::LocalHostIPv6));
        ranges_.append({v4, v4});
        ranges_.append({v6, v6});
        accepted_.append(QStringLiteral("localhost"));
        return true;
    }
    // A network: address/length or address/mask.
    if (const qsizetype slash = entry.indexOf(u'/'); slash > 0) {
        const std::optional<QHostAddress> net = oneAddress(entry.left(slash));
        const QString suffix = entry.mid(slash + 1);
        if (!net)
            return false;
        std::optional<int> bits;
        static const QRegularExpression digits(QStringLiteral("^\\d{1,3}$"));
        // A suffix of up to three digits is a prefix length; anything else can only be an IPv4
        // mask. An IPv6 network with a mask leaves `bits` empty and is refused, as is a length
        // beyond the family's, such as /33 for IPv4.
        if (digits.match(suffix).hasMatch())
            bits = suffix.toInt();
        else if (isIPv4(*net))
            bits = maskBits(suffix);
        if (!bits || *bits > (isIPv4(*net) ? 32 : 128))
            return false;
        const auto [first, last] = networkOf(*net, *bits);
        QHostAddress start;
        if (isIPv4(*net))
            start = QHostAddress((quint32(first[12]) << 24) | (quint32(first[13]) << 16) |
                                 (quint32(first[14]) << 8) | quint32(first[15]));
        else
            start = QHostAddress(first.data());
        return add(first, last, shownAddress(start) + u'/' + QString::number(*bits));
    }
    // A range: first-last or first..last, the last also as the last part of an IPv4 address.
    qsizetype cut = entry.indexOf(QLatin1String(".."));
    qsizetype cutSize = 2;
    if (cut < 0) {
        cut = entry.indexOf(u'-');
        cutSize = 1;
    }
    if (cut > 0) {
        const std::optional<QHostAddress> from = oneAddress(entry.left(cut));
        const QString to = entry.mid(cut + cutSize);
        if (!from)
            return false;
        std::optional<QHostAddress> until = oneAddress(to);
        static const QRegularExpression lastPart(QStringLiteral("^\\d{1,3}$"));
        if (!until && isIPv4(*from) && lastPart.match(to).hasMatch() && to.toInt() <= 255)
            until = QHostAddress((from->toIPv4Address() & 0xFFFFFF00u) | quint32(to.toInt()));
        // Both ends must be of one family, as written; a reversed range is refused below, not
        // swapped.
        if (!until || until->protocol() != from->protocol())
            return false;
        const AllowBytes first = allowBytesOf(*from);
        const AllowBytes last = allowBytesOf(*until);
        if (last < first)
            return false;
        return add(first, last, shownAddress(*from) + u'-' + shownAddress(*until));
    }
    // Every address of the leading parts: "192.168.1.*", "10.*", "10.*.*.*".
    static const QRegularExpression wildcard(
        QStringLiteral("^(\\d{1,3}(?:\\.\\d{1,3}){0,2})((?:\\.\\*){1,3})$"));
    // At least one leading number is required, so a bare "*" does not match here and is refused as
    // a single address further down.
    if (const QRegularExpressionMatch m = wildcard.match(entry); m.hasMatch()) {
        const QStringList parts = m.captured(1).split(u'.');
        const int stars = int(m.captured(2).count(u'*'));
        // Stars may be fewer than the missing parts but not more: "10.*" is fine, while
        // "10.1.2.*.*" makes five parts and is refused.
        if (parts.size() + stars > 4)
            return false;
        quint32 v = 0;
        for (int i = 0; i < 4; ++i) {
            const int part = i < parts.size() ? parts[i].toInt() : 0;
            if (part > 255)
                return false;
            v = (v << 8) | quint32(part);
        }
        const QHostAddress net(v);
        const int bits = int(parts.size()) * 8;
        const auto [first, last] = networkOf(net, bits);
        return add(first, last, shownAddress(net) + u'/' + QString::number(bits));
    }
    const std::optional<QHostAddress> one = oneAddress(entry);
    if (!one)
        return false;
    // A single address is a range whose two ends are equal.
    const AllowBytes b = allowBytesOf(*one);
    return add(b, b, shownAddress(*one));
}

bool SenderAllowList::matches(const QHostAddress& peer) const {
    if (ranges_.isEmpty() || peer.isNull())
        return false;
    const AllowBytes b = allowBytesOf(peer);
    for (const Range& r : ranges_) {
        // Both ends are inclusive. Ranges may overlap or repeat, since the first hit decides.
        if (!(b < r.first) && !(r.last < b))
            return true;
    }
    return false;
}

}  // namespace vx
