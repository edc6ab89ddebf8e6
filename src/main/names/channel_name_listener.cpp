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
#include <algorithm>

namespace vx {
namespace {

// Larger datagrams are no list of names; they are dropped unread.
constexpr qint64 kMaxChannelNameDatagram = 65507;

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
    : QObject(parent), list_(list), saveAllNames_(std::move(saveAllNames)) {
    saveTimer_.setSingleShot(true);
    connect(&saveTimer_, &QTimer::timeout, this, &ChannelNameListener::flush);
}

ChannelNameListener::~ChannelNameListener() = default;

void ChannelNameListener::attach(QUdpSocket* socket) {
    drain_.attach(socket, kMaxChannelNameDatagram, [this](const QNetworkDatagram& d) {
        onDatagram(d.data(), d.senderAddress(), quint16(d.senderPort()));
    });
}

void ChannelNameListener::onDatagram(QByteArrayView data, const QHostAddress& sender,
                                     quint16 senderPort) {
    if (!allow_.allows(sender))
        return;
    addMonitorData(QStringLiteral("<-"), senderText(sender) + u':' + QString::number(senderPort),
                   data);
    if (applyChannelNames(list_, parseChannelNameDatagram(data)))
        scheduleSave();
}

void ChannelNameListener::scheduleSave() {
    if (!savePending_) {
        savePending_ = true;
        firstUnsaved_.start();
    }
    // Quiet for a moment after the last change, but never later than the longest wait after
    // the first unsaved one.
    const qint64 left = kSaveAtMostMs - firstUnsaved_.elapsed();
    saveTimer_.start(int(std::clamp<qint64>(std::min<qint64>(kSaveQuietMs, left), 0,
                                            kSaveQuietMs)));
}

void ChannelNameListener::flush() {
    saveTimer_.stop();
    if (!savePending_)
        return;
    savePending_ = false;
    if (saveAllNames_)
        saveAllNames_();
}

}  // namespace vx
