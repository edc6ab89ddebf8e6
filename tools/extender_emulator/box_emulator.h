#pragma once
// Keyboard-mouse extender boxes on loopback addresses: each box has its own UDP socket on its
// address and the box port and answers JSON-RPC 2.0 requests (discovery, prelogin and login
// with the salted hash, tokens, links, users, general and network settings, status, factory
// reset) and an upgrade that fetches the firmware by TFTP from the requester and reports its
// progress. A discovery request that reaches the hub address is answered by every box.
// Fault switches per box: late replies, silence, noise and short datagrams before the reply,
// replies with members of other types, error objects, replies from another address.
// Every datagram received and sent is logged.

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QUdpSocket;

namespace vx::tools {

enum class BoxFault {
    None,
    Late,          // every reply comes `faultParam` ms late
    Silent,        // requests get no reply (discovery still does)
    Unplugged,     // nothing gets a reply, discovery neither: the box is off the network
    Noise,         // a datagram of noise from the box before every reply
    Short,         // a datagram of 2 characters before every reply
    WrongTypes,    // "result" holds a text where an object is read, a text for set requests
                   // (the login steps answer normally)
    ErrorObject,   // every request but the login steps gets an error object `faultParam`
    OtherAddress,  // replies come from another address
    LateChange,    // replies to requests that change the box come `faultParam` ms late (the
                   // change is made at once); the others come at once
};

struct EmulatedLink {
    QString targetIp;
    int state = 0;
    QString targetSn{}, username{};  // empty in a link written as {address, state}
    int targetPort = 0;
};

struct EmulatedUser {
    QString name, password;
    int level = 1;
};

struct EmulatedBox {
    QString address;
    int deviceType = 1;  // 1 TX, 2 RX
    QString deviceId, mac, alias;
    QString netmask = QStringLiteral("255.0.0.0"), gateway = QStringLiteral("127.0.0.1");
    QString softwareVer = QStringLiteral("1.2.0"), hardwareVer = QStringLiteral("A1"),
            appVer = QStringLiteral("2.0.1"), bootVer = QStringLiteral("1.0.0");
    int usb1 = 2, usb2 = 1;  // TX: keyboard and mouse; RX: 1 and 1 (computer)
    int cmdPort = 64999, expiresIn = 30, udpPort = 65010, tcpPort = 65011, encryptMode = 3,
        authMode = 1;
    QList<EmulatedLink> links;
    QList<EmulatedUser> users;
    BoxFault fault = BoxFault::None;
    int faultParam = 0;
    // Upgrade: the last file fetched and its outcome.
    QString firmwareName;
    QByteArray firmware;
    int upgrades = 0;
    int requests = 0;
    QStringList methods;  // the method of each request counted in `requests`, in order
};

struct EmulatorOptions {
    QString firstAddress = QStringLiteral("127.0.0.2");
    int txCount = 2, rxCount = 2;
    int port = 64999;  // 0: the system chooses (one port for all boxes, taken from the first)
    QString hubAddress = QStringLiteral("127.0.0.1");  // empty: no hub
    QString user, password;                            // the boxes' login account
    QString upgradeSalt;
    int upgradeStepMs = 50;  // between the progress answers
    int fetchRetries = 6;    // a firmware fetch gives up after this many 500 ms silences
};

class BoxEmulator : public QObject {
    Q_OBJECT
public:
    explicit BoxEmulator(EmulatorOptions options, QObject* parent = nullptr);
    ~BoxEmulator() override;

    // Binds every box (and the hub); false with errorText() when one cannot.
    bool start();
    QString errorText() const { return error_; }
    int port() const { return port_; }

    int count() const { return int(boxes_.size()); }
    EmulatedBox& box(int index);
    // The box at an address; nullptr when there is none.
    EmulatedBox* boxAt(const QString& address);
    void setFault(int index, BoxFault fault, int param = 0);
    // A token of the box as a login gives it (tests that skip the login).
    QString issueToken(int index);

    // Every line logged ("<- 127.0.0.1:65001 {...}"); also written to the log function.
    void setLogFunction(std::function<void(const QString&)> log) { log_ = std::move(log); }
    const QStringList& logLines() const { return lines_; }

private:
    struct Slot;
    void onReadable(Slot* slot);
    void handle(int index, const QByteArray& bytes, const QHostAddress& from, quint16 port,
                bool viaHub);
    void reply(int index, const QByteArray& bytes, const QHostAddress& to, quint16 port);
    void sendNow(QUdpSocket* socket, const QByteArray& bytes, const QHostAddress& to,
                 quint16 port);
    QByteArray discoveryAnswer(const EmulatedBox& box) const;
    void startUpgrade(int index, QString serverIp, int serverPort, QString name, qint64 size,
                      QString crc, QString hardId, QHostAddress to, quint16 port, int id);
    void log(const QString& line);
    bool rebind(int index, const QString& address);

    EmulatorOptions options_;
    QList<EmulatedBox> boxes_;
    std::vector<std::unique_ptr<Slot>> slots_;  // one per box, then the hub
    std::unique_ptr<QUdpSocket> stranger_;
    QString error_;
    bool lateNow_ = false;  // the reply being handled is a late one (LateChange)
    int port_ = 0;
    QStringList lines_;
    std::function<void(const QString&)> log_;
    QHash<QString, QString> preCodes_;  // address + user -> pre_code
    QHash<QString, int> tokens_;        // token -> box index
    QHash<QString, int> upgradeTokens_;
    QHash<int, QString> salts_;
};

}  // namespace vx::tools
