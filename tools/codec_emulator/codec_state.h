#pragma once
// The state of one emulated codec (a decoder card or a codec box): what the codec messages
// read and change. Account names and passwords are held in plain text; the wire carries them
// coded.

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <map>
#include <utility>

namespace vx::codecemu {

struct CodecFaults {
    int errorCode = 0;          // > 0: every message is answered with this code as "Param"
    bool wrongMsgType = false;  // answers carry another "MsgType"
    bool noParam = false;       // answers lack "Param"
    bool nonObject = false;     // answers are a JSON array, not an object
    bool garbage = false;       // answers are not JSON at all
    bool silent = false;        // nothing is answered (the connection stays open)
    int delayMs = 0;            // answers wait this long
    int trickleMs = 0;          // > 0: HTTP answers go out one byte every this many ms
    // HTTP answers are sent in this charset and declare it (empty: GB2312, the codecs' own).
    QByteArray charset = {};
};

struct CodecState {
    int devType = 101;
    QString devId = QStringLiteral("DEC-0001");
    QString version = QStringLiteral("V2.1.0");
    QString ip = QStringLiteral("127.0.0.1");
    QString subNetMask = QStringLiteral("255.0.0.0");
    QString gateWay = QStringLiteral("127.0.0.254");
    QString mac = QStringLiteral("00-1A-2B-3C-4D-5E");
    QString firstDns = QStringLiteral("8.8.8.8");
    QString secondDns = QStringLiteral("8.8.4.4");
    QList<std::pair<QString, QString>> multiIps;  // address, mask
    std::map<QString, QString> users = {{QStringLiteral("admin"), QStringLiteral("admin")}};
    QString superUser = QStringLiteral("admin");
    int prefer = 0;
    qint64 backColor = 33554431;
    std::map<std::pair<int, int>, QJsonObject> videoParams;  // (channel, stream)
    std::map<int, QJsonObject> osd;                          // per channel
    std::map<std::pair<int, int>, QJsonObject> multiCast;    // (channel, stream)
    std::map<int, int> previewMode = {{1, 1}, {2, 1}};       // per output
    std::map<int, std::map<int, QJsonObject>> channels;      // output -> window -> entry
    std::map<int, std::map<int, QJsonObject>> preConnected;  // output -> window -> entry
    int applyCount = 0;
    int rebootCount = 0;
    // A reboot, a factory restore or a firmware upgrade keeps the codec silent this long.
    int rebootSilenceMs = 0;
    qint64 silentUntilMs = 0;  // steady clock
    int upgradeCount = 0;
    std::map<std::pair<int, int>, int> channelPrefer;  // (output, window)
    QJsonArray logs;                                   // {"LogType","LogTime","LogInfo"}
    int decodeTotal = 16;

    // A state with 45 log records and default stream, OSD and multicast settings.
    static CodecState withDefaults(const QString& ip);
    // Makes it an encoder card of the wall controller: its device type, an "ENC-" id and
    // picture sizes an encoder offers (1920*1080 on the main stream, D1 on the sub stream).
    void becomeEncoder();
    // Starts a restart: silent for rebootSilenceMs from now.
    void restart();
    bool restarting() const;
};

}  // namespace vx::codecemu
