#pragma once
// The records the extender tool passes between its parts: one discovered box, a box's
// general configuration, business status and link, users, network parameters, the RX login
// accounts an operator confirmed, and the reports box tasks send to the window.

#include <QList>
#include <QMetaType>
#include <QString>

namespace vx::extender {

// Device types of the boxes.
inline constexpr int kTxBox = 1;
inline constexpr int kRxBox = 2;

struct BoxInterface {
    QString name, ip, netmask, gateway, mac;
};

// One discovered box (also the data of a row of the management window).
struct BoxRecord {
    QList<BoxInterface> interfaces;  // only the first interface of an answer is kept
    QString jsonRpc, deviceId;
    int deviceType = 0;  // 1 TX, 2 RX
    QString softwareVer, hardwareVer, alias;
    int replyId = 0;
    QString rawText;
    QString relationIp;  // TX: the address of the RX it is linked to
    bool duplicate = false;
    QString mac;  // the first interface's MAC: the box's key everywhere in the window
    int usbD2Status = -1, usbD1Status = -1, usbH2Status = -1, usbH1Status = -1;
    bool online = true;
    int linkState = -1;
    QString bootVer, appVer;
    bool isNew = false, fromDiscovery = false;
    bool answerOnly = false;  // a box's answer with no values: only the row's mark changes

    QString address() const { return interfaces.isEmpty() ? QString() : interfaces.first().ip; }
};

struct PreLoginInfo {
    QString ver, salt, preCode;
    int code = -1;
    QString message;
};

struct LoginInfo {
    QString token;
    int expiresIn = -1;
    int code = -1;
    QString message;
};

struct GeneralConfig {
    int deviceType = 0;
    QString alias;  // decoded text
    int cmdPort = 0, expiresIn = 0, protocol = 0, udpPort = 0, tcpPort = 0, encryptMode = 0,
        authMode = 0;
};

struct BusinessItem {
    QString targetIp;
    int state = 0;
};

struct BusinessStatus {
    int deviceType = 0;
    QList<BusinessItem> businessList;
    int usbd1Status = -1, usbd2Status = -1, usbh1Status = -1, usbh2Status = -1;
};

struct BusinessInfo {
    QString targetDeviceSn, targetIp;
    int targetPort = 0, protocol = 0, encryptMode = 0, authMode = 0;
    QString username, password;
};

struct BoxUser {
    int userLevel = 0;
    QString username;
};

struct NetParam {
    QString name, ip, netmask, gateway;
};

// An RX login account an operator confirmed for a business link.
struct LoginAccount {
    QString ip, deviceId, userName, password;
};

// A box that did not answer a task's login.
struct OfflineBox {
    QString ip, mac;
    int deviceType = 0;
};

// A status update for one box row. origin: 0 from a status query, 1 after a business link.
struct BoxStatusReport {
    int usbD2Status = -1, usbD1Status = -1, usbH2Status = -1, usbH1Status = -1;
    QString relationIp;
    int linkState = -1;
    bool online = false;
    QString mac;
    int deviceType = 0;
    int origin = 0;
    bool answerOnly = false;  // the box answered a login: only its row's mark is cleared
};

}  // namespace vx::extender

Q_DECLARE_METATYPE(vx::extender::BoxRecord)
Q_DECLARE_METATYPE(vx::extender::OfflineBox)
Q_DECLARE_METATYPE(vx::extender::BoxStatusReport)
