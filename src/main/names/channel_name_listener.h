#pragma once
// The channel-name listener: another system renames the console's input channels by sending
// UDP datagrams of lines "channel=name" or "channel.sub=name" (system code page; lines end
// with CR LF, CR or LF). Nothing is ever sent back.
//
// A key part that is not a number counts as 0, a key without "." names sub-channel 0, the
// value is everything after the first "=" (it may be empty, which gives the default name
// back), lines without "=" and channels that do not exist are skipped. When any name
// changed, every name list is saved once for the whole datagram.
//
// When an allow-list is configured ([NCSE] AllowedSenders of "Config.ini"), datagrams of
// other senders are dropped before anything else happens.

#include "foundation/net/sender_allow_list.h"

#include <QByteArrayView>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <vector>

class QHostAddress;
class QUdpSocket;

namespace vx {

class ChannelList;

struct ChannelNameLine {
    int channel = 0;
    int subChannel = 0;
    QString value;

    bool operator==(const ChannelNameLine&) const = default;
};

// The lines of a datagram's bytes, in order.
std::vector<ChannelNameLine> parseChannelNameDatagram(QByteArrayView data);

// Gives each named channel the line's name; true when some channel's shown name changed.
bool applyChannelNames(ChannelList& list, const std::vector<ChannelNameLine>& lines);

class ChannelNameListener : public QObject {
    Q_OBJECT
public:
    // `saveAllNames` stores every name and refreshes what shows them.
    ChannelNameListener(ChannelList& list, std::function<void()> saveAllNames,
                        QObject* parent = nullptr);

    void setAllowList(SenderAllowList list) { allow_ = std::move(list); }
    // Reads the datagrams of `socket` (not owned) from now on.
    void attach(QUdpSocket* socket);

    // One datagram: recorded for the communications monitor, then applied.
    void onDatagram(QByteArrayView data, const QHostAddress& sender, quint16 senderPort);

private:
    void readPending();

    ChannelList& list_;
    std::function<void()> saveAllNames_;
    SenderAllowList allow_;
    QPointer<QUdpSocket> socket_;  // not owned; may go first
};

}  // namespace vx
