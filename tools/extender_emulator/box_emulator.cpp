/*
 * Plays a set of TX and RX boxes that answer JSON-RPC requests over UDP, each on its own IPv4
 * address. The constructor fills the list of boxes and start() binds a socket for each; from then
 * on onReadable passes datagrams to handle, which changes the box's state and answers through
 * reply and sendNow. A box's fault is applied partly in handle (no answer, errors, wrong types)
 * and partly in reply (late, extra or misplaced datagrams). A client calls prelogin, then login,
 * and uses the token it gets for most other commands. Boxes are known by their index throughout,
 * so tokens and sockets stay with a box when its address changes.
 */
#include "extender_emulator/box_emulator.h"

#include "extender_emulator/tftp_fetch.h"
#include "foundation/text/gbk_codec.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkDatagram>
#include <QPointer>
#include <QRandomGenerator>
#include <QTimer>
#include <QUdpSocket>
#include <zlib.h>

namespace vx::tools {
namespace {

// Hashes the GBK bytes, so a non-ASCII password gives another digest than its UTF-8 form would.
// The result is lower-case hex text, and nested calls hash that text, not the raw digest.
QString md5(const QString& text) {
    return QString::fromLatin1(
        QCryptographicHash::hash(gbk::encode(text), QCryptographicHash::Md5).toHex());
}

// Gives two characters for each byte: 16 bytes make a text of 32.
QString randomHex(int bytes) {
    QByteArray b(bytes, '\0');
    for (char& c : b)
        c = char(QRandomGenerator::global()->bounded(256));
    return QString::fromLatin1(b.toHex());
}

// QJsonObject keeps its keys sorted, so an answer goes out as id, jsonrpc, result, whatever order
// the code inserts them in.
QByteArray wire(const QJsonObject& o) {
    return gbk::encode(QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact)));
}

// The id is passed as a JSON value, so a number or a text goes back in the type it came in.
QJsonObject resultOf(const QJsonValue& id, const QJsonValue& result) {
    return {{"jsonrpc", "2.0"}, {"id", id}, {"result", result}};
}

QJsonObject errorOf(const QJsonValue& id, int code, const QString& message) {
    return {{"jsonrpc", "2.0"},
            {"id", id},
            {"error", QJsonObject{{"code", code}, {"message", message}}}};
}

// Counts on the address as one 32-bit number, so a last part of 255 plus 1 becomes 0 and carries
// into the part before it.
QString nextAddress(const QString& first, int offset) {
    const QHostAddress a(first);
    return QHostAddress(a.toIPv4Address() + quint32(offset)).toString();
}

}  // namespace

// Ties a socket to its box. Slots live on the heap, so the pointers that the signal handlers keep
// stay valid while slots_ grows.
struct BoxEmulator::Slot {
    int index = -1;  // -1: the hub
    std::unique_ptr<QUdpSocket> socket;
};

BoxEmulator::BoxEmulator(EmulatorOptions options, QObject* parent)
    : QObject(parent), options_(std::move(options)) {
    const int total = options_.txCount + options_.rxCount;
    // TX boxes come first, RX boxes after them, each kind numbered from 1. With 2 TX and 3 RX
    // boxes, index 2 is the first RX box and gets the id KMRX0001.
    for (int i = 0; i < total; ++i) {
        EmulatedBox b;
        const bool tx = i < options_.txCount;
        b.deviceType = tx ? 1 : 2;
        b.address = nextAddress(options_.firstAddress, i);
        const int n = tx ? i + 1 : i - options_.txCount + 1;
        b.deviceId = QStringLiteral("KM%1%2").arg(tx ? "TX" : "RX").arg(n, 4, 10, QChar(u'0'));
        // The index fills the last three bytes, which keeps the addresses distinct: index 300 ends
        // in 01 and 2c. The leading 02 marks a locally administered address.
        b.mac = QStringLiteral("02:4b:4d:%1:%2:%3")
                    .arg((i >> 16) & 0xff, 2, 16, QChar(u'0'))
                    .arg((i >> 8) & 0xff, 2, 16, QChar(u'0'))
                    .arg(i & 0xff, 2, 16, QChar(u'0'));
        b.alias = tx ? QStringLiteral("坐席%1").arg(n) : QStringLiteral("主机%1").arg(n);
        b.usb1 = tx ? 2 : 1;
        b.usb2 = 1;
        b.users = {{options_.user, options_.password, 0},
                   {QStringLiteral("operator"), QStringLiteral("op123"), 1}};
        boxes_.append(b);
    }
}

BoxEmulator::~BoxEmulator() = default;

// The index is not checked; it must be below the number of boxes.
EmulatedBox& BoxEmulator::box(int index) {
    return boxes_[index];
}

// Compares the address as text and gives null when no box has it. The pointer leads into boxes_
// itself, so changes through it are changes to the box.
EmulatedBox* BoxEmulator::boxAt(const QString& address) {
    for (EmulatedBox& b : boxes_) {
        if (b.address == address)
            return &b;
    }
    return nullptr;
}

// What param means depends on the fault: the delay in milliseconds for Late and LateChange, the
// error code for ErrorObject.
void BoxEmulator::setFault(int index, BoxFault fault, int param) {
    boxes_[index].fault = fault;
    boxes_[index].faultParam = param;
}

// Gives a token without a login. It goes into the same map that login fills, so commands accept it
// alike.
QString BoxEmulator::issueToken(int index) {
    const QString t = randomHex(16);
    tokens_.insert(t, index);
    return t;
}

void BoxEmulator::log(const QString& line) {
    lines_.append(line);
    // Keeps the newest 5000 lines; one removal is enough, as each call adds one line.
    if (lines_.size() > 5000)
        lines_.removeFirst();
    if (log_)
        log_(line);
}

bool BoxEmulator::start() {
    port_ = options_.port;
    auto bindSlot = [this](int index, const QString& address) -> bool {
        auto slot = std::make_unique<Slot>();
        slot->index = index;
        slot->socket = std::make_unique<QUdpSocket>();
        if (!slot->socket->bind(QHostAddress(address), quint16(port_))) {
            error_ = QStringLiteral("cannot bind %1:%2: %3")
                         .arg(address)
                         .arg(port_)
                         .arg(slot->socket->errorString());
            return false;
        }
        // With port 0 the first socket gets a free port from the system, and all later ones bind
        // that same number on their own addresses, so one port reaches every box.
        if (port_ == 0)
            port_ = slot->socket->localPort();
        Slot* raw = slot.get();
        connect(raw->socket.get(), &QUdpSocket::readyRead, this, [this, raw] { onReadable(raw); });
        slots_.push_back(std::move(slot));
        return true;
    };
    for (int i = 0; i < boxes_.size(); ++i) {
        if (!bindSlot(i, boxes_[i].address))
            return false;
    }
    // The hub gets a socket only if its address is set and no box has it already; that address and
    // port would be taken.
    if (!options_.hubAddress.isEmpty() && !boxAt(options_.hubAddress) &&
        !bindSlot(-1, options_.hubAddress))
        return false;
    // A socket that belongs to no box, on loopback with a port of the system's choice. The
    // OtherAddress fault answers from it.
    stranger_ = std::make_unique<QUdpSocket>();
    stranger_->bind(QHostAddress(QStringLiteral("127.0.0.1")), 0);
    return true;
}

bool BoxEmulator::rebind(int index, const QString& address) {
    for (auto& slot : slots_) {
        if (slot->index != index)
            continue;
        // The new socket is bound before the old one is touched, so a box that cannot move stays
        // reachable where it was.
        auto socket = std::make_unique<QUdpSocket>();
        if (!socket->bind(QHostAddress(address), quint16(port_))) {
            log(QStringLiteral("box %1 cannot move to %2: %3")
                    .arg(boxes_[index].deviceId, address, socket->errorString()));
            return false;
        }
        Slot* raw = slot.get();
        connect(socket.get(), &QUdpSocket::readyRead, this, [this, raw] { onReadable(raw); });
        // This can run inside the old socket's own readyRead, when set_net_param came in through
        // it. So Qt deletes it later, and the release keeps the unique_ptr from deleting it now.
        slot->socket->deleteLater();
        (void)slot->socket.release();
        slot->socket = std::move(socket);
        return true;
    }
    return false;
}

void BoxEmulator::onReadable(Slot* slot) {
    // The socket is looked up through the slot on each pass, because handling a request may
    // replace it.
    while (slot->socket->hasPendingDatagrams()) {
        const QNetworkDatagram d = slot->socket->receiveDatagram();
        // Reduces the sender to plain IPv4, also when Qt reports it as an IPv4-mapped IPv6
        // address.
        const QHostAddress from(d.senderAddress().toIPv4Address());
        log(QStringLiteral("<- %1:%2 %3 %4")
                .arg(from.toString())
                .arg(d.senderPort())
                .arg(slot->index >= 0 ? boxes_[slot->index].address : QStringLiteral("hub"))
                .arg(gbk::decode(d.data())));
        if (slot->index < 0) {
            // Boxes on a network answer a broadcast one after the other, not all at once.
            for (int i = 0; i < boxes_.size(); ++i) {
                const QByteArray data = d.data();
                const quint16 port = quint16(d.senderPort());
                // Boxes 0 to 7 answer at once, 8 to 15 after 1 ms, and so on. The datagram is gone
                // by then, so its data and port are captured as copies.
                QTimer::singleShot(i / 8, this, [this, i, data, from, port] {
                    if (i < boxes_.size())
                        handle(i, data, from, port, true);
                });
            }
        } else {
            handle(slot->index, d.data(), from, d.senderPort(), false);
        }
    }
}

// The last step of every answer; the log line names the address of the socket really used, which
// may be the stranger's.
void BoxEmulator::sendNow(QUdpSocket* socket, const QByteArray& bytes, const QHostAddress& to,
                          quint16 port) {
    log(QStringLiteral("-> %1:%2 from %3 %4")
            .arg(to.toString())
            .arg(port)
            .arg(socket->localAddress().toString())
            .arg(gbk::decode(bytes)));
    socket->writeDatagram(bytes, to, port);
}

// Sends a box's answer with its fault applied. The socket is found by index, so this also works
// after the box moved to another address.
void BoxEmulator::reply(int index, const QByteArray& bytes, const QHostAddress& to, quint16 port) {
    QUdpSocket* socket = nullptr;
    for (auto& slot : slots_) {
        if (slot->index == index)
            socket = slot->socket.get();
    }
    if (!socket)
        return;
    const EmulatedBox& b = boxes_[index];
    // lateNow_ makes this one answer late although the box's own fault is LateChange; the delay
    // comes from faultParam either way.
    switch (lateNow_ ? BoxFault::Late : b.fault) {
    case BoxFault::Late: {
        // A move can delete the socket before the timer fires; the QPointer is null then and
        // nothing is sent.
        QPointer<QUdpSocket> s(socket);
        QTimer::singleShot(b.faultParam, this, [this, s, bytes, to, port] {
            if (s)
                sendNow(s, bytes, to, port);
        });
        return;
    }
    // Noise and Short send their junk first and then go on to the real answer, so a client has to
    // skip the junk and keep waiting.
    case BoxFault::Noise:
        sendNow(socket, QByteArray("\x01\x02 noise \xff\xfe not json"), to, port);
        break;
    case BoxFault::Short:
        sendNow(socket, QByteArray("{}"), to, port);
        break;
    // Returns here, as the real answer has already gone out, only from the wrong sender.
    case BoxFault::OtherAddress:
        sendNow(stranger_.get(), bytes, to, port);
        return;
    default:
        break;
    }
    sendNow(socket, bytes, to, port);
}

QByteArray BoxEmulator::discoveryAnswer(const EmulatedBox& b) const {
    QJsonObject itf{{"name", "e0"},          {"ip", b.address}, {"netmask", b.netmask},
                    {"gateway", b.gateway}, {"mac", b.mac}};
    // The two kinds report their USB ports under different keys: usbh for TX boxes, usbd for RX
    // boxes.
    if (b.deviceType == 1) {
        itf.insert("usbh1_status", b.usb1);
        itf.insert("usbh2_status", b.usb2);
    } else {
        itf.insert("usbd1_status", b.usb1);
        itf.insert("usbd2_status", b.usb2);
    }
    // The alias is GBK text in Base64, which keeps the JSON plain ASCII.
    QJsonObject info{{"device_id", b.deviceId},
                     {"software_ver", b.softwareVer},
                     {"hardware_ver", b.hardwareVer},
                     {"app_version", b.appVer},
                     {"boot_vesion", b.bootVer},
                     {"device_type", b.deviceType},
                     {"alias", QString::fromLatin1(gbk::encode(b.alias).toBase64())},
                     {"if", QJsonArray{itf}}};
    return wire(resultOf(874, QJsonObject{{"device_info", info}}));
}

// Works through a fixed row of checks before it looks at the command: readable JSON, unplugged,
// discovery, hub, silent, member order, error fault. Their order decides what a faulty box still
// does, so a new check has to be placed with care.
void BoxEmulator::handle(int index, const QByteArray& bytes, const QHostAddress& from,
                         quint16 port, bool viaHub) {
    EmulatedBox& b = boxes_[index];
    QString text = gbk::decode(bytes);
    // A box reads its requests by position: "jsonrpc" first, then "method".
    const bool inOrder = text.startsWith(QLatin1String(R"({"jsonrpc":"2.0","method":")"));
    // The line breaks of a Base64 alias come as the bytes CR LF inside the text.
    text.remove(QStringLiteral("\r\n"));
    // Qt parses JSON from UTF-8 only, hence the way from GBK through QString. What is no JSON
    // object is dropped without an answer.
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
    if (!doc.isObject())
        return;
    const QJsonObject req = doc.object();
    const QString method = req.value("method").toString();
    const QJsonValue id = req.value("id");
    const QJsonObject params = req.value("params").toObject();
    const QString token = req.value("token").toString();
    // Stands before discovery, so an unplugged box is not even found, while a silent one is found
    // but answers nothing else.
    if (b.fault == BoxFault::Unplugged)
        return;
    if (method == QLatin1String("device_discovery")) {
        // Discovery answers go out straight, whatever other fault the box has.
        for (auto& slot : slots_) {
            // Uses sendNow, since reply would apply the box's fault.
            if (slot->index == index)
                sendNow(slot->socket.get(), discoveryAnswer(b), from, port);
        }
        return;
    }
    // A broadcast only serves discovery; otherwise one command would run on every box.
    if (viaHub)
        return;
    // Counts what was sent to this box itself, including requests that get no answer or an error;
    // discovery is left out.
    ++b.requests;
    b.methods << method;
    if (b.fault == BoxFault::Silent)
        return;
    // Replies of this request only: cleared whatever way the handling ends.
    static const QStringList kChanges{"factory_reset", "set_general_config", "config_business",
                                      "cancel_business", "set_net_param", "modify_user"};
    // LateChange delays only the commands listed above, so get_user_list, for example, is answered
    // at once. reply reads the flag during the call, before it is cleared.
    lateNow_ = b.fault == BoxFault::LateChange && kChanges.contains(method);
    struct LateReset {
        bool& flag;
        ~LateReset() { flag = false; }
    } lateReset{lateNow_};
    auto send = [&](const QJsonObject& o) { reply(index, wire(o), from, port); };
    auto ok = [&](const QJsonValue& result) { send(resultOf(id, result)); };
    auto fail = [&](int code, const QString& message) { send(errorOf(id, code, message)); };
    if (!inOrder) {
        fail(1001, QStringLiteral("members out of order"));
        return;
    }
    // The login steps are spared these two faults, so a client can get its token and reach the
    // commands that fail.
    const bool loginStep = method == QLatin1String("prelogin") || method == QLatin1String("login");
    if (b.fault == BoxFault::ErrorObject && !loginStep) {
        // A faultParam of 0 stands for the default code 1000.
        fail(b.faultParam ? b.faultParam : 1000, QStringLiteral("emulated error"));
        return;
    }
    const bool wrongTypes = b.fault == BoxFault::WrongTypes && !loginStep;
    // A token counts only for the box that issued it. An unknown one gives -1, which is no box's
    // index. The error is sent from here, so the caller just returns.
    auto needToken = [&]() -> bool {
        if (tokens_.value(token, -1) == index)
            return true;
        fail(1004, QStringLiteral("invalid token"));
        return false;
    };
    // The usual answer to a change is null; under WrongTypes it is a text instead.
    auto done = [&] {
        if (wrongTypes)
            ok(QStringLiteral("refused"));
        else
            ok(QJsonValue::Null);
    };

    if (method == QLatin1String("prelogin")) {
        const QString user = params.value("username").toString();
        bool known = false;
        // An empty name is never known, even if an account had one.
        for (const EmulatedUser& u : b.users)
            known = known || (u.name == user && !user.isEmpty());
        if (!known) {
            fail(1010, QStringLiteral("invalid user"));
            return;
        }
        // The salt is made at the first prelogin and kept for the box, while the pre code is new
        // each time.
        if (!salts_.contains(index))
            salts_.insert(index, randomHex(4));
        const QString pre = randomHex(8);
        // One pre code per address and user: a second prelogin replaces the first code.
        preCodes_.insert(b.address + u'\n' + user, pre);
        if (wrongTypes)
            ok(QStringLiteral("prelogin"));
        else
            ok(QJsonObject{{"ver", "1.0"}, {"salt", salts_.value(index)}, {"pre_code", pre}});
    } else if (method == QLatin1String("login")) {
        const QString user = params.value("username").toString();
        // Takes the code out of the map, so it serves a single login attempt, right or wrong; the
        // next one needs a new prelogin.
        const QString pre = preCodes_.take(b.address + u'\n' + user);
        for (const EmulatedUser& u : b.users) {
            if (u.name != user || pre.isEmpty() || params.value("pre_code").toString() != pre)
                continue;
            // The client sends md5(md5(salt + password) + pre code), where the inner digest goes
            // in as hex text. An unknown user, a wrong code and a wrong password all end in the
            // same error 1011.
            if (md5(md5(salts_.value(index) + u.password) + pre) !=
                params.value("password").toString())
                break;
            const QString t = randomHex(16);
            tokens_.insert(t, index);
            ok(QJsonObject{{"token", t}, {"expires_in", b.expiresIn}});
            return;
        }
        fail(1011, QStringLiteral("invalid password"));
    } else if (method == QLatin1String("logout")) {
        if (needToken()) {
            // Ends only this token; others issued for the box stay valid.
            tokens_.remove(token);
            ok(QJsonValue::Null);
        }
    } else if (method == QLatin1String("get_token")) {
        // Needs no login. The token goes into a map of its own, which only upgrade reads, so it
        // does not open the other commands.
        const QString t = randomHex(16);
        upgradeTokens_.insert(t, index);
        ok(QJsonObject{{"token", t}});
    } else if (method == QLatin1String("factory_reset")) {
        if (!needToken())
            return;
        // Only the alias and the links are reset; address, accounts and tokens stay.
        b.alias.clear();
        b.links.clear();
        done();
    } else if (method == QLatin1String("get_business_status")) {
        if (!needToken())
            return;
        if (wrongTypes) {
            ok(QStringLiteral("status"));
            return;
        }
        QJsonArray list;
        // Links are stored only in TX boxes. An RX box finds its own by searching all boxes for
        // links to its address, so two TX boxes linked to it give two entries.
        if (b.deviceType == 1) {
            for (const EmulatedLink& l : b.links)
                list.append(QJsonObject{{"target_ip", l.targetIp}, {"state", l.state}});
        } else {
            for (const EmulatedBox& other : boxes_) {
                for (const EmulatedLink& l : other.links) {
                    if (l.targetIp == b.address)
                        list.append(QJsonObject{{"target_ip", other.address}, {"state", l.state}});
                }
            }
        }
        QJsonObject s{{"device_type", b.deviceType}, {"business_list", list}};
        s.insert(b.deviceType == 1 ? "usbh1_status" : "usbd1_status", b.usb1);
        s.insert(b.deviceType == 1 ? "usbh2_status" : "usbd2_status", b.usb2);
        ok(QJsonObject{{"business_status", s}});
    } else if (method == QLatin1String("get_general_config")) {
        if (!needToken())
            return;
        if (wrongTypes) {
            // Swaps the types: a text where the number belongs and a number where the text
            // belongs.
            ok(QJsonObject{{"device_type", "one"}, {"alias", 5}});
            return;
        }
        ok(QJsonObject{{"device_type", b.deviceType},
                       {"alias", QString::fromLatin1(gbk::encode(b.alias).toBase64())},
                       {"cmd_port", b.cmdPort},
                       {"expires_in", b.expiresIn},
                       {"protocol", 0},
                       {"udp_port", b.udpPort},
                       {"tcp_port", b.tcpPort},
                       {"encrypt_mode", b.encryptMode},
                       {"auth_mode", b.authMode}});
    } else if (method == QLatin1String("set_general_config")) {
        if (!needToken())
            return;
        const QJsonObject g = params.value("general_config").toObject();
        const QString alias = gbk::decode(QByteArray::fromBase64(g.value("alias").toString().toLatin1()));
        if (!wrongTypes) {
            // A number that is missing or of another type keeps its present value. A new cmd_port
            // is only stored: the sockets stay on the port they were bound to.
            b.alias = alias;
            b.cmdPort = g.value("cmd_port").toInt(b.cmdPort);
            b.expiresIn = g.value("expires_in").toInt(b.expiresIn);
            b.udpPort = g.value("udp_port").toInt(b.udpPort);
        }
        done();
    } else if (method == QLatin1String("config_business")) {
        if (!needToken())
            return;
        const QJsonObject i = params.value("business_info").toObject();
        // Only a TX box can start a link, and it has to name a target.
        if (b.deviceType != 1 || i.value("target_ip").toString().isEmpty()) {
            fail(1003, QStringLiteral("not a TX box or no target"));
            return;
        }
        EmulatedLink l;
        l.targetIp = i.value("target_ip").toString();
        l.targetSn = i.value("target_device_sn").toString();
        l.targetPort = i.value("target_port").toInt();
        l.username = i.value("username").toString();
        // The RX box checks the account the TX box brings.
        l.state = 1;
        // The state stays 1 if no box has the target address. If one has, it is 2 when the account
        // is unknown there, 3 when the password differs and 0 when both match.
        if (EmulatedBox* rx = boxAt(l.targetIp)) {
            l.state = 2;
            for (const EmulatedUser& u : rx->users) {
                if (u.name == l.username)
                    l.state = u.password == i.value("password").toString() ? 0 : 3;
            }
        }
        // The new link replaces the old one, so a box has one target at a time.
        if (!wrongTypes)
            b.links = {l};
        done();
    } else if (method == QLatin1String("cancel_business")) {
        if (!needToken())
            return;
        if (!wrongTypes)
            b.links.clear();
        done();
    } else if (method == QLatin1String("set_net_param")) {
        if (!needToken())
            return;
        const QJsonArray ifs = params.value("net_param").toObject().value("if").toArray();
        const QJsonObject i = ifs.isEmpty() ? QJsonObject() : ifs.first().toObject();
        const QString ip = i.value("ip").toString();
        if (QHostAddress(ip).isNull()) {
            fail(1003, QStringLiteral("bad address"));
            return;
        }
        // Answered before the move, because rebind swaps the socket and the client expects the
        // answer from the address it asked.
        done();
        if (wrongTypes)
            return;
        b.netmask = i.value("netmask").toString();
        b.gateway = i.value("gateway").toString();
        // The address changes only once the new socket is bound, so the list and the socket agree.
        // The same address is skipped, as the box's own socket holds it already.
        if (ip != b.address && rebind(index, ip))
            b.address = ip;
    } else if (method == QLatin1String("get_user_list")) {
        if (!needToken())
            return;
        QJsonArray list;
        // Lists names and levels only, without the passwords.
        for (const EmulatedUser& u : b.users)
            list.append(QJsonObject{{"user_level", u.level}, {"username", u.name}});
        ok(QJsonObject{{"user_list", list}});
    } else if (method == QLatin1String("modify_user")) {
        if (!needToken())
            return;
        for (EmulatedUser& u : b.users) {
            if (u.name != params.value("oldusername").toString())
                continue;
            // The old password is checked before anything changes; name and password are then
            // replaced together.
            if (u.password != params.value("oldpassword").toString()) {
                fail(1011, QStringLiteral("invalid password"));
                return;
            }
            u.name = params.value("username").toString();
            u.password = params.value("password").toString();
            done();
            return;
        }
        fail(1010, QStringLiteral("invalid user"));
    } else if (method == QLatin1String("upgrade")) {
        // The request carries only md5(token + md5(salt)), not the token, so each upgrade token of
        // this box is hashed the same way and compared.
        const int tokenBox = [&] {
            for (auto it = upgradeTokens_.cbegin(); it != upgradeTokens_.cend(); ++it) {
                if (it.value() == index &&
                    md5(it.key() + md5(options_.upgradeSalt)) == params.value("passwd").toString())
                    return index;
            }
            return -1;
        }();
        const QString hardId = params.value("hardid").toString();
        // Without a salt in the options every upgrade is refused. A refusal is a normal result
        // with return 0, not an error object.
        if (tokenBox < 0 || options_.upgradeSalt.isEmpty()) {
            ok(QJsonObject{{"hardid", hardId}, {"return", 0}});
            return;
        }
        // The first of two answers with the same id: 1 means accepted, and startUpgrade later
        // sends 2 for success or 0 for failure.
        ok(QJsonObject{{"hardid", hardId}, {"return", 1}});
        QString server = params.value("serverip").toString();
        // Without a server address the file is fetched from whoever sent the request.
        if (server.isEmpty())
            server = from.toString();
        // Port and size are read as texts; a plain JSON number would come out as 0.
        startUpgrade(index, server, params.value("serverport").toString().toInt(),
                     params.value("upgradename").toString(),
                     params.value("filesize").toString().toLongLong(),
                     params.value("filecrc").toString(), hardId, from, port, id.toInt());
    } else {
        fail(1001, QStringLiteral("unknown method"));
    }
}

// Fetches the firmware and reports the outcome later, long after handle has returned. That is why
// the callback holds copies of all it needs and finds the box again by index.
void BoxEmulator::startUpgrade(int index, QString serverIp, int serverPort, QString name,
                               qint64 size, QString crc, QString hardId, QHostAddress to,
                               quint16 port, int id) {
    auto* fetch = new TftpFetch(
        QHostAddress(serverIp), serverPort, name,
        [this, index, name, size, crc, hardId, to, port, id](bool ok, const QByteArray& data,
                                                              const QString& error) {
            EmulatedBox& b = boxes_[index];
            // Stays 0 through a failed fetch as well as a wrong size or checksum.
            int code = 0;
            if (!ok) {
                log(QStringLiteral("box %1: firmware fetch failed: %2").arg(b.deviceId, error));
            } else {
                const quint32 c = quint32(::crc32(0L, reinterpret_cast<const Bytef*>(data.constData()),
                                                  uInt(data.size())));
                // Eight upper-case digits with leading zeros: 0xab12 becomes 0000AB12. The
                // comparison is exact, so the request has to write it the same way.
                const QString got = QStringLiteral("%1").arg(c, 8, 16, QChar(u'0')).toUpper();
                if (data.size() == size && got == crc) {
                    code = 2;
                    b.firmwareName = name;
                    b.firmware = data;
                    ++b.upgrades;
                    // The version is text in the 32 bytes at offset 1024, cut at the first control
                    // byte: "1.2" followed by zeros gives "1.2". An image that ends before the
                    // offset gives an empty version.
                    QByteArray version = data.mid(1024, 32);
                    for (qsizetype i = 0; i < version.size(); ++i) {
                        if (uchar(version[i]) < 0x20) {
                            version.truncate(i);
                            break;
                        }
                    }
                    b.appVer = QString::fromLatin1(version).trimmed();
                } else {
                    log(QStringLiteral("box %1: firmware size %2/%3 crc %4/%5")
                            .arg(b.deviceId)
                            .arg(data.size())
                            .arg(size)
                            .arg(got, crc));
                }
            }
            // The final answer waits upgradeStepMs, whether the upgrade worked or not, and goes
            // through reply, so a fault such as Late or Noise applies to it too.
            QTimer::singleShot(options_.upgradeStepMs, this, [this, index, hardId, to, port, id, code] {
                reply(index, wire(resultOf(id, QJsonObject{{"hardid", hardId}, {"return", code}})),
                      to, port);
            });
        },
        this);
    fetch->setRetries(options_.fetchRetries);
    fetch->start();
}

}  // namespace vx::tools
