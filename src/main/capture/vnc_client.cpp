/*
 * Holds the ordered client list, derives the names shown for a client, and converts the list to
 * and from its ini sections. item() and removeAt() check their range, so the -1 of a failed
 * indexOfName can be passed straight on. The first section maps list numbers to ids; the others
 * use the id itself as key.
 */
#include "main/capture/vnc_client.h"

#include "foundation/ini/encrypt_ini_file.h"
#include "foundation/lang/resource_texts.h"

namespace vx {
namespace {

const QString kSection = QStringLiteral("VNC");
const QString kIPSection = QStringLiteral("VNC\\IP");
const QString kPortSection = QStringLiteral("VNC\\Port");
const QString kNameSection = QStringLiteral("VNC\\Name");
const QString kDispNameSection = QStringLiteral("VNC\\DispName");
const QString kTypeSection = QStringLiteral("VNC\\VNCType");

}  // namespace

bool VNCClient::isFixed() const {
    return idStr.startsWith(QLatin1String(kFixedClientPrefix), Qt::CaseSensitive);
}

QString VNCClient::defaultName() const {
    return isFixed() ? ip : name;
}

QString VNCClient::displayName() const {
    return dispName.isEmpty() ? defaultName() : dispName;
}

void VNCClient::setDisplayName(const QString& text) {
    // An automatic client announced as PC1 and given the text PC1 keeps no name of its own, so a
    // later announcement as PC2 shows at once. Given the text Hall, it stays Hall.
    dispName = text == defaultName() ? QString() : text;
}

QString clientPropertiesText(const VNCClient& client) {
    return resText("SVNCInfo").arg(client.name, client.ip, client.displayName());
}

void VNCClientMgr::removeAt(int index) {
    if (index >= 0 && index < count())
        items_.erase(items_.begin() + index);
}

int VNCClientMgr::indexOfName(const QString& id) const {
    for (size_t i = 0; i < items_.size(); ++i) {
        if (items_[i].idStr.compare(id, Qt::CaseInsensitive) == 0)
            return int(i);
    }
    return -1;
}

VNCClient* VNCClientMgr::findByName(const QString& id) {
    return item(indexOfName(id));
}

const VNCClient* VNCClientMgr::findByName(const QString& id) const {
    return item(indexOfName(id));
}

// The pointer holds only until the list next changes through append, removeAt or clear.
VNCClient* VNCClientMgr::item(int index) {
    return index >= 0 && index < count() ? &items_[size_t(index)] : nullptr;
}

const VNCClient* VNCClientMgr::item(int index) const {
    return index >= 0 && index < count() ? &items_[size_t(index)] : nullptr;
}

void loadVNCClients(const EncryptIniFile& ini, VNCClientMgr& clients, int maxClients) {
    clients.clear();
    const int count = ini.readInteger(kSection, QStringLiteral("Count"), 0);
    // The limit counts clients really loaded, so skipped ids use up no place. A Count of zero or
    // below reads nothing.
    for (int i = 0; i < count && clients.count() < maxClients; ++i) {
        const QString id = ini.readString(kSection, QString::number(i)).trimmed();
        if (id.isEmpty())
            continue;
        VNCClient c;
        c.idStr = id;
        c.online = c.isFixed();
        c.ip = ini.readString(kIPSection, id);
        c.port = ini.readInteger(kPortSection, id, kDefaultVNCPort);
        c.name = ini.readString(kNameSection, id);
        // Must follow the id, address and name, since setDisplayName compares the text with the
        // default name built from them.
        c.setDisplayName(ini.readString(kDispNameSection, id));
        // A stored value other than 1 reads as vtVNC.
        c.vncType = ini.readInteger(kTypeSection, id, 0) == 1 ? VNCType::vtQXDE : VNCType::vtVNC;
        clients.append(std::move(c));
    }
}

void saveVNCClients(EncryptIniFile& ini, const VNCClientMgr& clients) {
    // Erasing first keeps entries of departed clients, and numbers beyond the new count, from
    // staying in the file.
    for (const QString& s :
         {kSection, kIPSection, kPortSection, kNameSection, kDispNameSection, kTypeSection})
        ini.eraseSection(s);
    ini.writeInteger(kSection, QStringLiteral("Count"), clients.count());
    int i = 0;
    for (const VNCClient& c : clients.items()) {
        ini.writeString(kSection, QString::number(i++), c.idStr);
        ini.writeString(kIPSection, c.idStr, c.ip);
        ini.writeInteger(kPortSection, c.idStr, c.port);
        ini.writeString(kNameSection, c.idStr, c.name);
        // The raw field and not displayName(), so a client without a user's name goes on following
        // its default name after a reload.
        ini.writeString(kDispNameSection, c.idStr, c.dispName);
        ini.writeInteger(kTypeSection, c.idStr, c.vncType == VNCType::vtQXDE ? 1 : 0);
    }
}

}  // namespace vx
