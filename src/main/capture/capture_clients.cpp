/*
 * Keeps the client list in step with received commands: a tick adds or refreshes a client, an exit
 * or a long silence takes it offline. registerTick drops expired provisional clients, then has
 * makeRoomFor find a place before it appends. Silence is measured by the given clock against
 * lastTick. checkOnline has no timer of its own and must be called regularly for silent clients to
 * go offline. A removal shifts the later clients, so a position or pointer taken before it must
 * not be used after it.
 */
#include "main/capture/capture_clients.h"

#include "foundation/device/monotonic_clock.h"
#include "foundation/ini/encrypt_ini_file.h"
#include "foundation/net/messenger_codec.h"
#include "main/channels/channel_names.h"

#include <limits>
#include <utility>

namespace vx {
namespace {

bool sameWord(const QString& a, const char* b) {
    return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

}  // namespace

bool isUsableClientId(const QString& id) {
    if (id.trimmed().isEmpty() || id.size() > CaptureClients::kMaxIdLength)
        return false;
    for (QChar c : id) {
        // Line breaks and tabs fall under the control category; the two Unicode separators have
        // categories of their own and are therefore named.
        if (c.category() == QChar::Other_Control || c == u'=' || c == u'[' || c == u']' ||
            c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            return false;
    }
    return true;
}

CaptureClients::CaptureClients(EncryptIniFile& config, const MonotonicClock& clock, QObject* parent)
    : QObject(parent), config_(config), clock_(clock) {
    saveTimer_.setSingleShot(true);
    connect(&saveTimer_, &QTimer::timeout, this, &CaptureClients::saveNow);
}

QString CaptureClients::handleCommand(const QString& address, const QString& command,
                                      const NameValueList& params) {
    if (sameWord(command, "ClientTick"))
        return registerTick(address, params, true);
    if (sameWord(command, "ClientTick2")) {
        registerTick(address, params, false);
        return {};
    }
    if (sameWord(command, "ClientExit")) {
        exitClient(address, params.value(QStringLiteral("IDStr")).trimmed());
        return {};
    }
    if (sameWord(command, "FindController") || sameWord(command, "FindController2"))
        return QStringLiteral("FindController");
    return {};
}

QString CaptureClients::registerTick(const QString& address, const NameValueList& params,
                                     bool answer) {
    // Stored ids are trimmed, so a padded id finds its client instead of adding another.
    const QString id = params.value(QStringLiteral("IDStr")).trimmed();
    if (!isUsableClientId(id))
        return {};
    const QString name = cleanChannelName(params.value(QStringLiteral("DispName")));
    const VNCType kind =
        params.value(QStringLiteral("Type")).compare(QLatin1String("QXDE"), Qt::CaseInsensitive) ==
                0
            ? VNCType::vtQXDE
            : VNCType::vtVNC;

    // Must come before the lookup, because a removal shifts positions. A provisional client that
    // expires here is then added again as a new one by its own late tick.
    expireProvisional();
    int position = clients_.indexOfName(id);
    bool changed = false;
    if (position >= 0) {
        VNCClient& c = *clients_.item(position);
        // An online client stays with the address it ticks from.
        if (c.online && c.ip != address)
            return {};
        // A client that comes back from a new address while provisional stays so until it ticks
        // there once more.
        changed = !c.online || c.ip != address || c.name != name || c.vncType != kind;
        // Heard again from where it ticked before: a live client.
        if (c.provisional && c.ip == address)
            c.provisional = false;
    } else {
        if (!makeRoomFor(address))
            return {};
        VNCClient c;
        c.idStr = id;
        c.vncType = kind;
        c.name = name;
        c.ip = address;
        c.provisional = true;
        clients_.append(std::move(c));
        position = clients_.count() - 1;
        changed = true;
        // Listeners see the new client still offline with no tick counted; clientChanged below
        // follows with its final state.
        Q_EMIT clientAdded(position);
    }
    // Looked up again by position, since append may have moved the clients in memory.
    VNCClient& c = *clients_.item(position);
    c.lastTick = clock_.nowMs();
    ++c.ticksHeard;
    // A tick that brings nothing new only updates lastTick and ticksHeard, so steady ticking
    // causes neither a save nor a signal.
    if (changed) {
        c.online = true;
        c.ip = address;
        c.name = name;
        c.vncType = kind;
        requestSave();
        Q_EMIT clientChanged(position);
    }
    return answer ? QStringLiteral("ControllerTick") : QString();
}

qint64 CaptureClients::silentMs(const VNCClient& c) const {
    // lastTick is still 0 for a client not heard since loading and says nothing about its age, so
    // it ranks as silent longest.
    if (c.ticksHeard == 0)
        return std::numeric_limits<qint64>::max();
    return clock_.nowMs() - c.lastTick;
}

bool CaptureClients::replaceable(const VNCClient& c) const {
    if (c.isFixed() || !c.dispName.isEmpty() || (inUse && inUse(c.idStr)))
        return false;
    return c.provisional || silentMs(c) > kOfflineAfterMs;
}

// Applies the limits per address first, then the total. With four provisional clients at an
// address, a fifth id removes the oldest replaceable one, and that frees the place without looking
// at the total. With sixteen online and none of them provisional, there is nothing to give up and
// the new id is refused.
bool CaptureClients::makeRoomFor(const QString& address) {
    // What this address holds already.
    int oldestOwn = -1;
    int provisional = 0;
    int online = 0;
    for (int i = 0; i < clients_.count(); ++i) {
        const VNCClient& c = *clients_.item(i);
        if (c.isFixed() || c.ip != address)
            continue;
        if (c.provisional) {
            ++provisional;
            if (replaceable(c) &&
                (oldestOwn < 0 || c.lastTick < clients_.item(oldestOwn)->lastTick))
                oldestOwn = i;
        }
        if (c.online && silentMs(c) <= kOfflineAfterMs)
            ++online;
    }
    if (provisional >= kMaxProvisionalPerAddress || online >= kMaxOnlinePerAddress) {
        if (oldestOwn < 0)
            return false;
        removeClient(oldestOwn);
        return true;
    }
    if (clients_.count() < kMaxClients)
        return true;
    // Full: the client silent longest (more than kOfflineAfterMs), else the provisional client
    // heard longest ago.
    int victim = -1;
    // Pairs compare by their first member, so a client silent too long outranks a provisional one
    // still being heard. Silence of 12000 ms gives (1, 12000). Provisional clients heard at 5000
    // and 8000 give (0, -5000) and (0, -8000), so the one heard at 5000 goes first.
    auto rank = [this](const VNCClient& c) {
        const qint64 silent = silentMs(c);
        return silent > kOfflineAfterMs ? std::pair<int, qint64>(1, silent)
                                        : std::pair<int, qint64>(0, -c.lastTick);
    };
    for (int i = 0; i < clients_.count(); ++i) {
        const VNCClient& c = *clients_.item(i);
        if (replaceable(c) && (victim < 0 || rank(c) > rank(*clients_.item(victim))))
            victim = i;
    }
    if (victim < 0)
        return false;
    removeClient(victim);
    return true;
}

void CaptureClients::expireProvisional() {
    // Runs backwards, because a forward loop would skip the client that slides into a removed
    // place.
    for (int i = clients_.count() - 1; i >= 0; --i) {
        const VNCClient& c = *clients_.item(i);
        if (c.provisional && silentMs(c) > kOfflineAfterMs && replaceable(c))
            removeClient(i);
    }
}

void CaptureClients::removeClient(int position) {
    const VNCClient* c = clients_.item(position);
    if (!c)
        return;
    // Copied before removeAt destroys the client; the signal goes out last, when the list is
    // already shorter.
    const QString id = c->idStr;
    const bool provisional = c->provisional;
    clients_.removeAt(position);
    requestSave();
    Q_EMIT clientRemoved(position, id, provisional);
}

void CaptureClients::exitClient(const QString& address, const QString& id) {
    const int position = clients_.indexOfName(id);
    VNCClient* c = clients_.item(position);
    if (!c || c->isFixed() || c->ip != address)
        return;
    // The online state is not stored, so no save is requested.
    if (c->online) {
        c->online = false;
        Q_EMIT clientChanged(position);
    }
}

void CaptureClients::checkOnline() {
    // Expiry goes first, so a client about to leave the list is not announced as offline
    // beforehand.
    expireProvisional();
    const qint64 now = clock_.nowMs();
    for (int i = 0; i < clients_.count(); ++i) {
        VNCClient& c = *clients_.item(i);
        if (c.online && !c.isFixed() && now - c.lastTick > kOfflineAfterMs) {
            c.online = false;
            Q_EMIT clientChanged(i);
        }
    }
}

void CaptureClients::load() {
    if (!supportVNC)
        return;
    loadVNCClients(config_, clients_, kMaxClients);
    // Writing back renumbers the ids without the empty ones that were skipped, and starts the save
    // interval.
    saveNow();
    Q_EMIT reloaded();
}

void CaptureClients::saveNow() {
    // This write covers whatever a waiting save would have written.
    saveTimer_.stop();
    if (!supportVNC)
        return;
    saveVNCClients(config_, clients_);
    lastSaveMs_ = clock_.nowMs();
    ++saveCount_;
}

void CaptureClients::requestSave() {
    // A save already waiting writes the list as it stands when the timer fires, so later requests
    // need nothing more.
    if (saveTimer_.isActive())
        return;
    // Before the first write the interval counts as passed. A request 300 ms after a write waits
    // the remaining 700 ms.
    const qint64 since = lastSaveMs_ < 0 ? kSaveIntervalMs : clock_.nowMs() - lastSaveMs_;
    if (since >= kSaveIntervalMs)
        saveNow();
    else
        saveTimer_.start(int(kSaveIntervalMs - since));
}

}  // namespace vx
