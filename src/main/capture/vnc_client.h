#pragma once
// Screen-capture clients: PCs whose screen the wall shows through a capture input of the
// controller. Automatic clients announce themselves over the messenger and stay online by
// ticking; fixed clients are entered by an administrator (ids beginning with "_VFX_") and
// are always online. The list's order is the display order: plans and switching address a
// client by its 1-based position.
//
// The list is stored in the application's "Config/Config.ini" in six sections:
//   [VNC]          Count, then "0".."Count-1" = id, in list order
//   [VNC\IP]       id = dotted IPv4 address
//   [VNC\Port]     id = capture port (5900 when missing)
//   [VNC\Name]     id = the name the client announced
//   [VNC\DispName] id = the user's display name, empty when it equals the default name
//   [VNC\VNCType]  id = 0 plain VNC server, 1 streaming capture client (0 when missing)

#include "main/channels/channel_data.h"

#include <QString>
#include <vector>

namespace vx {

class EncryptIniFile;

inline constexpr const char* kFixedClientPrefix = "_VFX_";
inline constexpr int kDefaultVNCPort = 5900;

struct VNCClient {
    QString dispName;  // empty when the user's name equals the default name
    QString idStr;
    QString ip;
    qint64 lastTick = 0;  // monotonic milliseconds of the last tick
    QString name;         // as the client announced it
    bool online = false;
    int port = 0;
    VNCType vncType = VNCType::vtVNC;
    // Not stored. A client that a single tick added stays provisional until it ticks again
    // (a live client ticks every few seconds); loaded and hand-made clients never are.
    bool provisional = false;
    // Not stored: ticks heard since the client was added or loaded.
    int ticksHeard = 0;

    // The id begins with "_VFX_" (letter case counts).
    bool isFixed() const;
    // The address for fixed clients, the announced name for automatic ones.
    QString defaultName() const;
    // The user's name when there is one, else the default name.
    QString displayName() const;
    // Keeps the text as the user's name, or none when it equals the default name exactly.
    void setDisplayName(const QString& text);
};

// The text of the client's information box ("属性"): its announced name, address and
// display name.
QString clientPropertiesText(const VNCClient& client);

class VNCClientMgr {
public:
    int count() const { return int(items_.size()); }
    bool isEmpty() const { return items_.empty(); }
    // Position of the first client with that id (letter case ignored), -1 for none.
    int indexOfName(const QString& id) const;
    VNCClient* findByName(const QString& id);
    const VNCClient* findByName(const QString& id) const;
    // The client at a position; null outside the list.
    VNCClient* item(int index);
    const VNCClient* item(int index) const;
    const std::vector<VNCClient>& items() const { return items_; }

    void append(VNCClient client) { items_.push_back(std::move(client)); }
    // Removes the client at a position (nothing outside the list).
    void removeAt(int index);
    void clear() { items_.clear(); }

private:
    std::vector<VNCClient> items_;
};

// Clears the list and reads it. Ids that are empty after trimming are skipped; fixed clients
// start online, automatic ones offline. At most `maxClients` are read.
void loadVNCClients(const EncryptIniFile& ini, VNCClientMgr& clients, int maxClients);
// Erases the six sections and writes them anew in list order.
void saveVNCClients(EncryptIniFile& ini, const VNCClientMgr& clients);

}  // namespace vx
