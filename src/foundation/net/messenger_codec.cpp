/*
 * Converts between a list of name=value pairs and a messenger datagram. Encoding joins the pairs
 * into CRLF-ended lines, turns them into GBK, compresses them and passes the result through the
 * code map; decoding undoes these steps in reverse order, so a change to one side needs its match
 * on the other. Lists keep their order, and names are looked up without regard to letter case.
 */
#include "foundation/net/messenger_codec.h"

#include "foundation/config/code_map.h"
#include "foundation/text/gbk_codec.h"
#include "foundation/util/zlib_stream.h"

namespace vx {

int NameValueList::indexOf(const QString& name) const {
    for (size_t i = 0; i < pairs_.size(); ++i) {
        if (pairs_[i].first.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    }
    return -1;
}

QString NameValueList::value(const QString& name) const {
    const int i = indexOf(name);
    return i < 0 ? QString() : pairs_[size_t(i)].second;
}

bool NameValueList::contains(const QString& name) const {
    return indexOf(name) >= 0;
}

// An empty value removes the pair. An existing pair keeps its place and the spelling of its name.
void NameValueList::set(const QString& name, const QString& value) {
    const int i = indexOf(name);
    if (value.isEmpty()) {
        if (i >= 0)
            pairs_.erase(pairs_.begin() + i);
        return;
    }
    if (i >= 0)
        pairs_[size_t(i)].second = value;
    else
        pairs_.emplace_back(name, value);
}

// Adds without looking for the name, so duplicates and empty values are kept; value() then finds
// the first.
void NameValueList::append(const QString& name, const QString& value) {
    pairs_.emplace_back(name, value);
}

QStringList NameValueList::lines() const {
    QStringList out;
    for (const auto& [name, value] : pairs_)
        out.append(name + u'=' + value);
    return out;
}

std::optional<NameValueList> messengerList(const QString& command, const QStringList& names,
                                           const QStringList& values) {
    if (names.size() != values.size())
        return std::nullopt;
    NameValueList list;
    list.set(QString::fromLatin1(kMessengerCommandName), command);
    for (qsizetype i = 0; i < names.size(); ++i) {
        const QString& name = names[i];
        const QString& value = values[i];
        // "=" or a line break in a name, or a line break in a value, would be split differently on
        // decoding. "=" in a value is allowed, as decoding cuts at the first one.
        if (name.isEmpty() || name.contains(u'=') || name.contains(u'\r') || name.contains(u'\n') ||
            value.contains(u'\r') || value.contains(u'\n'))
            return std::nullopt;
        list.set(name, value);
    }
    return list;
}

std::optional<QByteArray> encodeMessengerDatagram(const NameValueList& list) {
    QString text;
    for (const QString& line : list.lines())
        text += line + QStringLiteral("\r\n");
    const QByteArray bytes = gbk::encode(text);
    // The limit applies to the GBK bytes before compression, not to the datagram's size.
    if (bytes.size() > kMaxMessengerText)
        return std::nullopt;
    const std::optional<QByteArray> stream = zlibCompress(bytes, 9);
    if (!stream)
        return std::nullopt;
    return messengerCodeMap().encode(*stream);
}

std::optional<MessengerMessage> decodeMessengerDatagram(QByteArrayView datagram) {
    if (datagram.isEmpty() || datagram.size() > kMaxMessengerDatagram)
        return std::nullopt;
    const std::optional<QByteArray> bytes =
        zlibInflate(messengerCodeMap().decode(datagram), kMaxMessengerInflated);
    if (!bytes)
        return std::nullopt;
    MessengerMessage message;
    QString text = gbk::decode(*bytes);
    // CRLF goes first, then a lone CR, so all three line endings split alike.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    for (const QString& line : text.split(u'\n', Qt::SkipEmptyParts)) {
        const qsizetype eq = line.indexOf(u'=');
        // Skips lines without "=" or without a name; "a=b=c" gives the name "a" and the value
        // "b=c".
        if (eq <= 0)
            continue;
        message.params.append(line.left(eq), line.mid(eq + 1));
    }
    // Empty when no such pair came; the message is returned all the same, so the caller has to
    // check.
    message.command = message.params.value(QString::fromLatin1(kMessengerCommandName));
    return message;
}

}  // namespace vx
