#pragma once
// The console's side of the screen-capture messenger: the list of known clients, their
// registration by tick, going offline, and storage in the application's "Config.ini".
//
// Commands (words compared without regard to letter case; unknown ones are ignored):
//   "ClientTick"      IDStr, DispName, Type  registers or refreshes; answered "ControllerTick"
//   "ClientTick2"     IDStr, DispName, Type  the same, not answered
//   "ClientExit"      IDStr                  the client goes offline
//   "FindController"  / "FindController2"    answered "FindController"
//
// Guards: a tick without an id, or with an id that cannot be a stored key, is refused; an
// online client is never taken over by a tick or an exit from another address (a client
// that went offline may come back from a new one); and the file is written at most once per
// kSaveIntervalMs however fast clients tick.
//
// Room in the list (at most kMaxClients) is kept for real clients, so a sender of made-up ids
// cannot fill it for good:
//   - a client added by one tick is provisional until it ticks again; a provisional client
//     silent for more than kOfflineAfterMs expires (it leaves the list);
//   - one address holds at most kMaxProvisionalPerAddress provisional clients (a new one
//     takes the place of that address's oldest) and at most kMaxOnlinePerAddress automatic
//     clients that are online (further new ids from it are refused);
//   - when the list is full, a new client takes the place of the automatic client silent
//     longest (more than kOfflineAfterMs, or not heard since the list was loaded), else of the
//     provisional client heard longest ago. Fixed clients, clients an operator named and
//     clients an input shows are never replaced.
// A client that leaves the list moves the later ones up one place.

#include "main/capture/vnc_client.h"

#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>

namespace vx {

class EncryptIniFile;
class MonotonicClock;
class NameValueList;

class CaptureClients : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxClients = 256;
    static constexpr qint64 kOfflineAfterMs = 10000;
    static constexpr int kSaveIntervalMs = 1000;
    static constexpr int kMaxIdLength = 128;
    static constexpr int kMaxProvisionalPerAddress = 4;
    static constexpr int kMaxOnlinePerAddress = 16;

    // `config` is the application's "Config.ini"; both outlive this object.
    CaptureClients(EncryptIniFile& config, const MonotonicClock& clock, QObject* parent = nullptr);

    VNCClientMgr& clients() { return clients_; }
    const VNCClientMgr& clients() const { return clients_; }
    // The edition offers screen capture: without it nothing is loaded or saved.
    bool supportVNC = false;
    // Whether an input of the controller shows the client with that id (such a client keeps
    // its place); none: no client is in use.
    std::function<bool(const QString& id)> inUse;

    // Handles one received command; the word to answer with (empty: no answer).
    QString handleCommand(const QString& address, const QString& command,
                          const NameValueList& params);
    // Automatic clients silent for more than kOfflineAfterMs go offline; provisional ones
    // expire.
    void checkOnline();

    // Reads the list again (automatic clients start offline) and writes it back.
    void load();
    // Writes the list now.
    void saveNow();
    // Writes the list now, or once the save interval since the last write has passed.
    void requestSave();
    bool savePending() const { return saveTimer_.isActive(); }
    int saveCount() const { return saveCount_; }

Q_SIGNALS:
    // A new automatic client was appended at `position` (from 0).
    void clientAdded(int position);
    // A client's state or name changed (-1: all of them).
    void clientChanged(int position);
    // A client left the list (expired, or replaced by a newer one); `provisional`: it never
    // ticked twice, so nothing but its own tick added it anywhere.
    void clientRemoved(int position, const QString& id, bool provisional);
    // The list was read again.
    void reloaded();

private:
    QString registerTick(const QString& address, const NameValueList& params, bool answer);
    void exitClient(const QString& address, const QString& id);
    // Makes room for a new automatic client from `address`; false when there is none.
    bool makeRoomFor(const QString& address);
    // Removes provisional clients silent for more than kOfflineAfterMs.
    void expireProvisional();
    void removeClient(int position);
    bool replaceable(const VNCClient& c) const;
    // How long the client has been silent; "forever" when it was not heard since loading.
    qint64 silentMs(const VNCClient& c) const;

    EncryptIniFile& config_;
    const MonotonicClock& clock_;
    VNCClientMgr clients_;
    QTimer saveTimer_;
    qint64 lastSaveMs_ = -1;
    int saveCount_ = 0;
};

// An id that can be a stored key: not empty after trimming, at most kMaxIdLength long, and
// without control characters, "=", "[" or "]".
bool isUsableClientId(const QString& id);

}  // namespace vx
