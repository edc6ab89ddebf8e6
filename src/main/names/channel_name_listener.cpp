#include "main/names/channel_name_listener.h"

#include "foundation/delphi/number_text.h"
#include "foundation/monitor/monitor_data_list.h"
#include "foundation/text/gbk_codec.h"
#include "main/channels/channel_data.h"
#include "main/channels/channel_list.h"
#include "main/channels/channel_names.h"

#include <QHostAddress>
#include <QNetworkDatagram>
#include <QUdpSocket>

namespace vx {
namespace {

// Datagrams handled per wake-up at most; the rest wait for the next turn of the loop.
constexpr int kMaxDatagramsPerRead = 64;

QString senderText(const QHostAddress& a) {
    bool isV4 = false;
    const quint32 v4 = a.toIPv4Address(&isV4);
    return isV4 ? QHostAddress(v4).toString() : a.toString();
}

}  // namespace

std::vector<ChannelNameLine> parseChannelNameDatagram(QByteArrayView data) {
    QString text = gbk::decode(data);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    std::vector<ChannelNameLine> out;
    for (const QString& line : text.split(u'\n')) {
        const qsizetype eq = line.indexOf(u'=');
        if (eq < 0)
            continue;
        const QStringView key = QStringView(line).left(eq);
        ChannelNameLine l;
        const qsizetype dot = key.indexOf(u'.');
        if (dot >= 0) {
            l.channel = strToIntDef(key.left(dot), 0);
            l.subChannel = strToIntDef(key.mid(dot + 1), 0);
        } else {
            l.channel = strToIntDef(key, 0);
        }
        l.value = line.mid(eq + 1);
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

ChannelNameListener::ChannelNameListener(ChannelList& list, std::function<void()> saveAllNames,
                                         QObject* parent)
    : QObject(parent), list_(list), saveAllNames_(std::move(saveAllNames)) {}

void ChannelNameListener::attach(QUdpSocket* socket) {
    if (socket_)
        disconnect(socket_.data(), nullptr, this, nullptr);
    socket_ = socket;
    if (!socket_)
        return;
    connect(socket_.data(), &QUdpSocket::readyRead, this, &ChannelNameListener::readPending);
    // A socket that announced datagrams nobody read announces no more until one is read:
    // what came before this listener is read now, or the socket would stay silent.
    if (socket_->state() == QAbstractSocket::BoundState && socket_->hasPendingDatagrams())
        QMetaObject::invokeMethod(this, &ChannelNameListener::readPending, Qt::QueuedConnection);
}

void ChannelNameListener::readPending() {
    if (!socket_ || socket_->state() != QAbstractSocket::BoundState)
        return;  // gone or closed (a queued read may come after)
    for (int n = 0; n < kMaxDatagramsPerRead && socket_ && socket_->hasPendingDatagrams(); ++n) {
        const QNetworkDatagram d = socket_->receiveDatagram();
        if (d.isValid())
            onDatagram(d.data(), d.senderAddress(), quint16(d.senderPort()));
    }
    if (socket_ && socket_->hasPendingDatagrams())
        QMetaObject::invokeMethod(this, &ChannelNameListener::readPending, Qt::QueuedConnection);
}

void ChannelNameListener::onDatagram(QByteArrayView data, const QHostAddress& sender,
                                     quint16 senderPort) {
    if (!allow_.allows(sender))
        return;
    addMonitorData(QStringLiteral("<-"), senderText(sender) + u':' + QString::number(senderPort),
                   data);
    if (applyChannelNames(list_, parseChannelNameDatagram(data)) && saveAllNames_)
        saveAllNames_();
}

}  // namespace vx
