#include "main/names/channel_name_datagram.h"

#include "foundation/delphi/number_text.h"
#include "foundation/text/clean_text.h"
#include "foundation/text/gbk_codec.h"
#include "main/channels/channel_data.h"
#include "main/channels/channel_list.h"
#include "main/channels/channel_names.h"

#include <limits>
#include <optional>

namespace vx {

std::vector<ChannelNameLine> parseChannelNameDatagram(QByteArrayView data) {
    // Senders that write C strings may end the datagram with NUL bytes.
    while (!data.isEmpty() && data.back() == '\0')
        data.chop(1);
    QString text = gbk::decode(data);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    std::vector<ChannelNameLine> out;
    for (const QString& line : text.split(u'\n')) {
        if (line.trimmed().isEmpty())
            continue;
        // Any line that is not "key=clean name" makes the whole datagram stray traffic: it
        // renames nothing, not even the channels of its well-formed lines.
        const qsizetype eq = line.indexOf(u'=');
        if (eq < 0)
            return {};
        // The key is a channel number or "channel.sub-channel", plain decimal numbers (no
        // blanks, signs, hexadecimal prefixes or stray bytes).
        const QStringView key = QStringView(line).left(eq);
        const qsizetype dot = key.indexOf(u'.');
        const std::optional<int> channel =
            plainDecimal(dot >= 0 ? key.left(dot) : key, std::numeric_limits<int>::max());
        // Nothing after the "." is sub-channel 0, as no "." is.
        const QStringView subText = dot >= 0 ? key.mid(dot + 1) : QStringView();
        const std::optional<int> sub =
            subText.isEmpty() ? std::optional<int>(0)
                              : plainDecimal(subText, std::numeric_limits<int>::max());
        const QStringView value = QStringView(line).mid(eq + 1);
        if (!channel || !sub || !isCleanText(value))
            return {};
        ChannelNameLine l;
        l.channel = *channel;
        l.subChannel = *sub;
        l.value = value.toString();
        out.push_back(std::move(l));
    }
    return out;
}

bool applyChannelNames(ChannelList& list, const std::vector<ChannelNameLine>& lines) {
    bool changed = false;
    for (const ChannelNameLine& l : lines) {
        ChannelData* e = list.findChannel(l.channel, l.subChannel);
        if (!e)
            continue;
        const QString wanted = cleanChannelName(l.value);
        // An empty name gives the default name back.
        const QString shown = wanted.isEmpty() ? e->getDefaultName() : wanted;
        if (e->getDisplayName() != shown) {
            e->setUserName(wanted);
            changed = true;
        }
    }
    return changed;
}

}  // namespace vx
