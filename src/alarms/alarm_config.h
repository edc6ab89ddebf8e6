#pragma once
// The alarm configuration: network alarm hosts, linkage entries (what one host input
// triggers) and the linkage parameters (pictures, mail, sound, local video split), as the
// alarm database stores them; plus one alarm event as the alarm pool carries it.
//
// Entries are plain values. The live configuration belongs to the alarm runtime, which
// guards it with its own lock (AlarmRuntime); the configuration dialog edits copies.

#include <QString>
#include <QStringList>
#include <vector>

namespace vx::alarms {

// The alarm types of the host SDKs that drive linkage.
namespace alarm_type {
inline constexpr int kHostFault = 1024;
inline constexpr int kCidReport = 1026;
inline constexpr int kCidZone = 1027;
inline constexpr int kCidCleared = 1028;
inline constexpr int kSwitchNormal = 2000;
inline constexpr int kSwitchShort = 2001;
inline constexpr int kSwitchOpen = 2002;
}  // namespace alarm_type

// True for the types that start linkage (1027, 2001, 2002).
bool triggersLinkage(int alarmType);

struct HostInfo {
    QString hostName;  // the operator's name; the key linkage entries refer to
    QString host;      // IP address; callbacks name the host by it
    QString userName;
    QString password;
    int port = 8000;
    QString factory = QStringLiteral("HKNETSDK");
    int alarmInPortNum = 0;
    int alarmOutPortNum = 0;
    int loginHandle = -1;  // run time only
    int setupAlarmHandle = -1;
    QString remark;
    bool operator==(const HostInfo&) const = default;
};

inline constexpr char kSourceIpc[] = "IPC";
inline constexpr char kSourceInput[] = "INPUT";

struct AlarmCfgItem {
    int rowId = 0;  // neither stored nor used
    QString alarmHostName;
    int alarmInPortNum = 0;  // 0-based
    int screenId = 0;        // 0: none
    int sceneId = 0;         // group * 100 + scene id; 0: none
    QString vxProjectId;     // plan Guid; empty: none
    QString sourceType;      // "IPC", "INPUT" or empty
    QString inputSrc;        // "INPUT": "InCard_%d.%d"
    QString deviceName;      // not stored
    QString deviceIP;
    QString deviceUserName;
    QString devicePassword;
    int devicePort = 0;
    int deviceChannel = 0;
    QString sdkName;
    int popVideo = 0, lumora = 0, sendSms = 0, recordVideo = 0, callVxProject = 0;
    int playVoice = 0, sendEmail = 0, capturePicture = 0;
    int alarmType = 0;  // run time: 0 idle, else the type that put the entry into alarm
    QString remark;

    // Copies every value except the run-time alarm state, which the target keeps.
    void assign(const AlarmCfgItem& other);
    bool isIpc() const { return sourceType == QLatin1String(kSourceIpc); }
    bool isInput() const { return sourceType == QLatin1String(kSourceInput); }
};

// Scenes of linkage entries. Stored values are group * 100 + id (as older consoles write),
// which reaches scenes 1..99 only; scenes 100..255 are stored as (group + 1) * 1000 + id, a
// range the older form never uses.
inline constexpr int kMaxLinkScene = 255;
// The stored value of a scene (1..255) of a wall group (0..3); 0 for anything else.
int encodeSceneId(int group, int sceneId);
// The group and scene id of a stored value; false for 0 or a value no encoding gives.
bool decodeSceneId(int stored, int* group, int* sceneId);

struct AlarmConfig {
    std::vector<AlarmCfgItem> items;
    std::vector<HostInfo> hosts;
    int capturePictureMode = 1;  // 0 BMP, 1 JPEG
    QString localSavePath;
    int aLogSaveMode = 7, oLogSaveMode = 7, sLogSaveMode = 7;
    int splitStyle = 4;
    QString smtp;
    int port = 25;
    QString userName;
    QString password;
    QStringList recipients;
    QString sFrom;
    QString alarmVoice;

    // The recipients' text: the lines joined by CR LF, as stored and sent.
    QString recipientsText() const;
    void setRecipientsText(const QString& text);
    // The parameters a mail needs are all there.
    bool mailComplete() const;

    // The host with that address, or null.
    const HostInfo* hostByAddress(const QString& address) const;
    const HostInfo* hostByName(const QString& name) const;
    // Removes the entries that name the host; returns how many went.
    int removeItemsOfHost(const QString& hostName);
};

// One alarm event as the pool carries it.
struct AlarmEvent {
    QString caption;  // the plug-in's message
    bool canMerge = false;
    QString hostName;  // events are made with it empty
    QString host;      // the address the callback reported
    int alarmInPortNum = 0;
    int alarmType = 0;

    // True only when neither is being processed, both may merge and caption, host name,
    // host and input are equal (the type is not compared).
    bool duplicate(const AlarmEvent& other, bool processing) const;
    // "Caption=...;HostName=...;Host=...;AlarmInPortNum=n" and ";Can Merge" when it may.
    QString info() const;
};

// A candidate record of the dialogs' lists (devices, plans) and the web map's engines.
struct KeyNameValueItem {
    QString foreText, backText, keyName;
    QString keyValue, keyValue1, keyValue2, keyValue3, keyValue4, keyValue5;
    QString remark;
};

// A camera placed on the web map.
struct GisIpcItem {
    QString ip, addrDec, lng, lat, factory, port, userName, password, engine;
    int channel = 0;
    QString city;
    int loginHandle = -1;
};

// A camera queued for the alarm video pop-up.
struct IpcItem {
    QString hostName;
    QString host;
    QString ipcName;
    QString ip;
    QString userName;
    QString password;
    int port = 0;
    int channel = 0;
    QString factory;
    int alarmInPortNum = 0;
    int loginHandle = -1;
    QString remark;
};

}  // namespace vx::alarms
