#include "main/names/channel_name_listener.h"

#include "foundation/app/debug_log.h"
#include "foundation/monitor/monitor_data_list.h"
#include "main/channels/channel_list.h"

#include <QDeadlineTimer>
#include <QHash>
#include <QHostAddress>
#include <QMutex>
#include <QMutexLocker>
#include <QNetworkDatagram>
#include <QThread>
#include <QUdpSocket>
#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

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

struct ChannelNameListener::Inbox {
    QMutex mutex;
    SenderAllowList allow;
    // The last name sent per channel and sub-channel, not applied yet.
    QHash<std::pair<int, int>, QString> names;
    // Where the merged names go (the listener, on the window's thread); null once it goes.
    ChannelNameListener* receiver = nullptr;
    bool takePosted = false;
    int refusedLines = 0;  // lines dropped for want of room, not yet logged

    bool allows(const QHostAddress& sender) {
        const QMutexLocker lock(&mutex);
        return allow.allows(sender);
    }

    // On the reading thread: one datagram checked, recorded and merged.
    void read(const QNetworkDatagram& d) {
        const QHostAddress sender = d.senderAddress();
        if (!allows(sender))
            return;
        const QByteArray data = d.data();
        addMonitorData(QStringLiteral("<-"),
                       senderText(sender) + u':' + QString::number(quint16(d.senderPort())), data);
        std::vector<ChannelNameLine> lines = parseChannelNameDatagram(data);
        if (lines.empty())
            return;
        const QMutexLocker lock(&mutex);
        for (ChannelNameLine& l : lines) {
            const std::pair<int, int> key{l.channel, l.subChannel};
            const auto at = names.find(key);
            if (at != names.end())
                *at = std::move(l.value);
            else if (names.size() < kMaxPendingChannels)
                names.insert(key, std::move(l.value));
            else
                ++refusedLines;
        }
        postTake();
    }

    // With the mutex held: asks the window's thread once to take what is pending.
    void postTake() {
        if (takePosted || !receiver || names.isEmpty())
            return;
        takePosted = true;
        ChannelNameListener* to = receiver;
        QMetaObject::invokeMethod(to, [to] { to->takeNames(); }, Qt::QueuedConnection);
    }
};

ChannelNameListener::ChannelNameListener(ChannelList& list, std::function<void()> saveAllNames,
                                         QObject* parent)
    : QObject(parent),
      list_(list),
      saveAllNames_(std::move(saveAllNames)),
      inbox_(std::make_shared<Inbox>()) {
    inbox_->receiver = this;
    saveTimer_.setSingleShot(true);
    connect(&saveTimer_, &QTimer::timeout, this, &ChannelNameListener::flush);
}

ChannelNameListener::~ChannelNameListener() {
    {
        // The reading thread posts nothing to this object from now on.
        const QMutexLocker lock(&inbox_->mutex);
        inbox_->receiver = nullptr;
    }
    stopReading();
    for (const QPointer<QThread>& t : started_) {
        if (t && t->wait(QDeadlineTimer(kStopWaitMs)))
            delete t.data();
    }
}

void ChannelNameListener::setAllowList(SenderAllowList list) {
    const QMutexLocker lock(&inbox_->mutex);
    inbox_->allow = std::move(list);
}

void ChannelNameListener::attach(QUdpSocket* socket) {
    stopReading();
    if (!socket || socket->state() != QAbstractSocket::BoundState)
        return;
    // The reading thread reads through a socket of its own over a copy of the descriptor; the
    // given socket stays the window's to close, and its closing ends the reading.
    const int fd = ::fcntl(int(socket->socketDescriptor()), F_DUPFD_CLOEXEC, 0);
    if (fd < 0) {
        debugLog(QStringLiteral("Names"),
                 QStringLiteral("The channel-name socket cannot be read: ") +
                     QString::fromLocal8Bit(std::strerror(errno)));
        return;
    }
    socket_ = socket;
    // A bound socket is not open as a device: its closing shows as the end of its bound state.
    connect(socket, &QAbstractSocket::stateChanged, this, [this](QAbstractSocket::SocketState s) {
        if (s != QAbstractSocket::BoundState)
            stopReading();
    });
    connect(socket, &QObject::destroyed, this, &ChannelNameListener::stopReading);

    auto* thread = new QThread;
    thread->setObjectName(QStringLiteral("ChannelNames"));
    auto* home = new QObject;  // the reading thread's objects, deleted when it ends
    home->moveToThread(thread);
    const std::shared_ptr<Inbox> inbox = inbox_;
    connect(thread, &QThread::started, home, [home, fd, inbox] {
        auto* reading = new QUdpSocket(home);
        if (!reading->setSocketDescriptor(fd, QAbstractSocket::BoundState, QIODevice::ReadOnly)) {
            ::close(fd);
            debugLog(QStringLiteral("Names"),
                     QStringLiteral("The channel-name socket cannot be read: ") +
                         reading->errorString());
            return;
        }
        auto* drain = new DatagramDrain(home);
        drain->attach(reading, kMaxChannelNameDatagram,
                      [inbox](const QNetworkDatagram& d) { inbox->read(d); });
    });
    connect(thread, &QThread::finished, home, &QObject::deleteLater);
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    reader_ = thread;
    started_.erase(std::remove(started_.begin(), started_.end(), nullptr), started_.end());
    started_.emplace_back(thread);
    thread->start();
}

void ChannelNameListener::stopReading() {
    if (socket_)
        disconnect(socket_.data(), nullptr, this, nullptr);
    socket_.clear();
    // The thread ends by itself (its socket and the descriptor copy go with it); nobody waits.
    if (reader_)
        reader_->quit();
    reader_.clear();
}

void ChannelNameListener::takeNames() {
    std::vector<ChannelNameLine> lines;
    int refused = 0;
    {
        const QMutexLocker lock(&inbox_->mutex);
        inbox_->takePosted = false;
        auto it = inbox_->names.begin();
        while (it != inbox_->names.end() && int(lines.size()) < kApplyPerTurn) {
            lines.push_back({it.key().first, it.key().second, std::move(it.value())});
            it = inbox_->names.erase(it);
        }
        refused = std::exchange(inbox_->refusedLines, 0);
        inbox_->postTake();  // the rest in the next turn
    }
    if (refused > 0) {
        debugLog(QStringLiteral("Names"),
                 QStringLiteral("%1 channel names dropped: more than %2 channels named at once")
                     .arg(refused)
                     .arg(kMaxPendingChannels));
    }
    if (applyChannelNames(list_, lines))
        scheduleSave();
}

void ChannelNameListener::onDatagram(QByteArrayView data, const QHostAddress& sender,
                                     quint16 senderPort) {
    if (!inbox_->allows(sender))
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
