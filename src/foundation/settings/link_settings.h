#pragma once
// How the console reaches its devices: the console-wide controller link and, per device
// kind, the link of one matrix switcher (or the joystick) with its entry settings.

#include "foundation/delphi/number_text.h"

#include <QString>

namespace vx {

// The console-wide controller link (section CtlSet of Config/Setting.ini).
struct CtlSet {
    // The controller address used until the operator sets one: a private LAN address.
    static constexpr const char* kDefaultNetIP = "192.168.1.100";

    bool netSelect = true;   // network link rather than serial
    bool netUsetcp = false;  // TCP rather than UDP
    QString netIP = QString::fromLatin1(kDefaultNetIP);
    int localPort = 5000;
    int remotePort = 5000;
    int forwardPort = 5001;
    bool comSelect = false;
    QString comName = QStringLiteral("COM1");
    int comBaund = 9600;
};

// The ComType values of a device link.
namespace link_kind {
inline constexpr quint8 kControllerLoopOut = 1;  // the controller's serial loop-out port
inline constexpr quint8 kSerial = 2;             // a serial port of the console
inline constexpr quint8 kTcp = 3;
inline constexpr quint8 kUdp = 4;
}  // namespace link_kind

// How one device is linked. StopBits, DataBits and ParityBits are the ordinals of the
// serial port settings: stop bits 0 one, 1 one and a half, 2 two; data bits 0..3 for 5..8;
// parity 0 none, 1 odd, 2 even, 3 mark, 4 space.
struct MatrixComSet {
    quint8 comType = 0;
    QString comName = QStringLiteral("COM1");
    int comBaund = 9600;
    quint8 stopBits = 0;
    quint8 dataBits = 3;
    quint8 parityBits = 0;
    QString remoteIP;
    int remotePort = 5001;
    int delay = 0;
    QString user;
    QString pass;  // a device login; never logged
    int portStart = 0;
    bool tcpLongConn = false;

    friend bool operator==(const MatrixComSet&, const MatrixComSet&) = default;
};

// One device entry of the per-device settings.
struct MatrixSet {
    bool valid = false;
    int inCount = 8;
    int outCount = 8;
    QString factory;
    quint8 devAddr = 1;
    MatrixComSet comSet;
    QString link;           // comma text of n=m entries
    QString customeredCom;  // read only; a stored value is kept by the file

    friend bool operator==(const MatrixSet&, const MatrixSet&) = default;
};

// A one-line description of a link: "COM3,9600", "TCP,10.0.0.5:4001", "UDP,10.0.0.5:4001",
// or "控制器环出串口" for the controller's loop-out port (any other value).
QString matrixComSetToStr(const MatrixComSet& comSet);

// The integer value of text, def when it is not one.
inline int strToIntDefault(const QString& text, int def) {
    return strToIntDef(text, def);
}

}  // namespace vx
