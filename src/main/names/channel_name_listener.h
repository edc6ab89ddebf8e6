#pragma once
// The channel-name listener: another system renames the console's input channels by sending
// UDP datagrams of lines "channel=name" or "channel.sub=name" (system code page; lines end
// with CR LF, CR or LF). Nothing is ever sent back.
//
// The lines are read by parseChannelNameDatagram (channel_name_datagram.h): a datagram that
// is not such lines of clean text is refused whole. Channels that do not exist are skipped. Names change at once;
// the name lists are saved once per burst: kSaveQuietMs after the last datagram that changed
// a name, and at least every kSaveAtMostMs while renames keep coming, so a sender that renames
// one channel per datagram, hundreds a second, costs one save instead of one per datagram.
//
// The socket is read on a thread of the listener's own, until it is empty on every
// notification; a socket error does not stop the reading. That thread checks the sender,
// records the datagram for the communications monitor and splits its lines; the window's
// thread gets only the lines, merged (per channel the last name sent since it last looked),
// and applies at most kApplyPerTurn of them per turn of its event loop. So a flood of large
// junk costs the window next to nothing: it may slow the listener, it never silences it.
//
// When an allow-list is configured ([NCSE] AllowedSenders of "Config.ini"), datagrams of
// other senders are dropped before anything else happens.

#include "foundation/net/datagram_drain.h"
#include "main/names/channel_name_datagram.h"
#include "foundation/net/sender_allow_list.h"

#include <QByteArrayView>
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <functional>
#include <memory>
#include <vector>

class QHostAddress;
class QThread;
class QUdpSocket;

namespace vx {

class ChannelList;

class ChannelNameListener : public QObject {
    Q_OBJECT
public:
    static constexpr int kSaveQuietMs = 300;
    static constexpr int kSaveAtMostMs = 2000;
    // Lines the window's thread applies per turn of its event loop.
    static constexpr int kApplyPerTurn = 256;
    // Channels named and not yet applied; names for further channels wait for room (they are
    // dropped, and logged, only while this many are pending).
    static constexpr int kMaxPendingChannels = 16384;
    static constexpr int kStopWaitMs = 2000;

    // `saveAllNames` stores every name and refreshes what shows them.
    ChannelNameListener(ChannelList& list, std::function<void()> saveAllNames,
                        QObject* parent = nullptr);
    // A save still pending is dropped: the owner calls flush() while the names' owner lives.
    // The reading threads end; as the listener goes only when the console's window does, it
    // waits for them (each ends after the datagram it reads, within kStopWaitMs), so that
    // nothing it started outlives it.
    ~ChannelNameListener() override;

    void setAllowList(SenderAllowList list);
    // Reads the datagrams of the bound `socket` (not owned) from now on, on the listener's
    // reading thread (through a copy of its descriptor), until the socket is closed or goes,
    // or another socket is attached.
    void attach(QUdpSocket* socket);
    // Whether a reading thread is attached.
    bool reading() const { return !reader_.isNull(); }

    // One datagram: recorded for the communications monitor, then applied at once.
    void onDatagram(QByteArrayView data, const QHostAddress& sender, quint16 senderPort);

    // Renames not saved yet are saved now.
    void flush();
    bool savePending() const { return savePending_; }

    // What the reading thread and the window's thread share.
    struct Inbox;

private:
    void stopReading();
    // On the window's thread: applies the next lines the reading thread merged.
    void takeNames();
    void scheduleSave();

    ChannelList& list_;
    std::function<void()> saveAllNames_;
    std::shared_ptr<Inbox> inbox_;
    QPointer<QThread> reader_;
    // Every reading thread started and not yet gone (each deletes itself when it ends).
    std::vector<QPointer<QThread>> started_;
    QPointer<QObject> socket_;  // as a QObject: its closing is also told while it is destroyed
    QTimer saveTimer_;
    QElapsedTimer firstUnsaved_;
    bool savePending_ = false;
};

}  // namespace vx
