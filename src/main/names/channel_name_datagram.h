#pragma once
// The datagrams of the channel-name listener: lines "channel=name" or "channel.sub=name" in
// the system code page (lines end with CR LF, CR or LF; blank lines are passed over, NUL bytes
// at the end dropped). The key is a plain decimal channel number or "channel.sub-channel" (a
// key without "." or with nothing after it names sub-channel 0); the value is everything
// after the first "=" (it may be empty, which gives the default name back).
//
// A datagram that is not such lines of clean text (bytes that are no GBK, a line without "=",
// a key that is no plain number, a name with control, format or other invisible characters,
// see clean_text.h) is refused whole: stray or hostile traffic renames nothing.

#include <QByteArrayView>
#include <QString>
#include <vector>

namespace vx {

class ChannelList;

struct ChannelNameLine {
    int channel = 0;
    int subChannel = 0;
    QString value;

    bool operator==(const ChannelNameLine&) const = default;
};

// The lines of a datagram's bytes, in order; none when the datagram is refused.
std::vector<ChannelNameLine> parseChannelNameDatagram(QByteArrayView data);

// Gives each named channel the line's name; true when some channel's shown name changed.
bool applyChannelNames(ChannelList& list, const std::vector<ChannelNameLine>& lines);

}  // namespace vx
