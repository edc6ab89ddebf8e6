/*
 * Holds the rules behind the alarm records: which types start linkage, how a scene packs into one
 * integer, how recipients convert between text and list, and which events merge. Scene encoding
 * and decoding mirror each other, so they must change together. Nothing here takes a lock.
 */
#include "alarms/alarm_config.h"

#include <algorithm>

namespace vx::alarms {

bool triggersLinkage(int alarmType) {
    return alarmType == alarm_type::kCidZone || alarmType == alarm_type::kSwitchShort ||
           alarmType == alarm_type::kSwitchOpen;
}

void AlarmCfgItem::assign(const AlarmCfgItem& other) {
    // The struct copy overwrites the alarm state too, so it is saved first and put back.
    const int keep = alarmType;
    *this = other;
    alarmType = keep;
}

int encodeSceneId(int group, int sceneId) {
    if (group < 0 || group > 3 || sceneId < 1 || sceneId > kMaxLinkScene)
        return 0;
    // Group 3 scene 99 gives 399, group 0 scene 100 gives 1100, so the two forms never overlap.
    return sceneId < 100 ? group * 100 + sceneId : (group + 1) * 1000 + sceneId;
}

bool decodeSceneId(int stored, int* group, int* sceneId) {
    int g = 0, id = 0;
    if (stored >= 1000) {
        g = stored / 1000 - 1;
        id = stored % 1000;
        // 1050 is refused, since group 0 scene 50 is stored as 50.
        if (id < 100)
            return false;
    } else {
        g = stored / 100;
        id = stored % 100;
    }
    // Also catches 0, negatives and 400 to 999; the outputs stay untouched on failure.
    if (g < 0 || g > 3 || id < 1 || id > kMaxLinkScene)
        return false;
    *group = g;
    *sceneId = id;
    return true;
}

QString AlarmConfig::recipientsText() const {
    return recipients.join(QStringLiteral("\r\n"));
}

void AlarmConfig::setRecipientsText(const QString& text) {
    QString t = text;
    // CR LF goes first, or the lone CR step would make two breaks of it.
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(u'\r', u'\n');
    recipients = t.split(u'\n');
    if (t.endsWith(u'\n'))
        recipients.removeLast();
    // Splitting empty text yields one empty string, not an empty list.
    if (t.isEmpty())
        recipients.clear();
}

bool AlarmConfig::mailComplete() const {
    return !smtp.isEmpty() && !userName.isEmpty() && !password.isEmpty() &&
           !recipientsText().isEmpty() && !sFrom.isEmpty() && port >= 1;
}

// The first match wins; the pointer aims into hosts, so changing that vector can invalidate it.
const HostInfo* AlarmConfig::hostByAddress(const QString& address) const {
    for (const HostInfo& h : hosts) {
        if (h.host == address)
            return &h;
    }
    return nullptr;
}

const HostInfo* AlarmConfig::hostByName(const QString& name) const {
    for (const HostInfo& h : hosts) {
        if (h.hostName == name)
            return &h;
    }
    return nullptr;
}

int AlarmConfig::removeItemsOfHost(const QString& hostName) {
    const auto before = items.size();
    std::erase_if(items, [&](const AlarmCfgItem& i) { return i.alarmHostName == hostName; });
    return int(before - items.size());
}

bool AlarmEvent::duplicate(const AlarmEvent& other, bool processing) const {
    return !processing && canMerge && other.canMerge && caption == other.caption &&
           hostName == other.hostName && host == other.host &&
           alarmInPortNum == other.alarmInPortNum;
}

QString AlarmEvent::info() const {
    QString s = QStringLiteral("Caption=") + caption + QStringLiteral(";HostName=") + hostName +
                QStringLiteral(";Host=") + host + QStringLiteral(";AlarmInPortNum=") +
                QString::number(alarmInPortNum);
    if (canMerge)
        s += QStringLiteral(";Can Merge");
    return s;
}

}  // namespace vx::alarms
