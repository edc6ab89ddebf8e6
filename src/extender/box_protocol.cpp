/*
 * Turns requests into GBK datagrams and datagram texts back into records. On the way out, the
 * parameter builders nest JsonMembers objects that buildRequest() wraps and encodes. On the way
 * in, parseReply() bounds and parses the text, and the readers pick typed members out of "result".
 * A member that is missing or null takes a fallback, while a wrong type in most cases makes a
 * reader return nullopt. The functions share no mutable state, so the only order needed is that of
 * the data: decode, parse, then read.
 */
#include "extender/box_protocol.h"

#include "extender/extender_texts.h"
#include "foundation/text/gbk_codec.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>

namespace vx::extender {
namespace {

// Typed member readers: nullopt when the member is there with another type. A missing
// member gives the fallback.
std::optional<QString> textMember(const QJsonObject& o, const char* name, QString fallback = {}) {
    const QJsonValue v = o.value(QLatin1String(name));
    // Null counts as missing, so both give the fallback and only a real value of another type is
    // refused.
    if (v.isUndefined() || v.isNull())
        return fallback;
    if (!v.isString())
        return std::nullopt;
    return v.toString();
}

std::optional<int> intMember(const QJsonObject& o, const char* name, int fallback = 0) {
    const QJsonValue v = o.value(QLatin1String(name));
    if (v.isUndefined() || v.isNull())
        return fallback;
    if (v.isDouble()) {
        const double d = v.toDouble();
        // Checked before the cast, since converting a double outside the range of int is undefined
        // behaviour. A fraction is cut off: 12.9 reads as 12.
        if (d < -2147483648.0 || d > 2147483647.0)
            return std::nullopt;
        return int(d);
    }
    if (v.isString()) {  // boxes write some numbers in quotes
        bool ok = false;
        // " 7 " reads as 7; an empty text, "7a" or a number too large for int makes the member
        // unreadable instead of giving the fallback.
        const int n = v.toString().trimmed().toInt(&ok);
        return ok ? std::optional<int>(n) : std::nullopt;
    }
    return std::nullopt;
}

// A missing "result", a null one and one of another type all give nullopt, so an error reply
// without a result object is refused by each reader that starts here.
std::optional<QJsonObject> resultObject(const Reply& reply) {
    const QJsonValue v = reply.object.value(QStringLiteral("result"));
    if (!v.isObject())
        return std::nullopt;
    return v.toObject();
}

}  // namespace

QByteArray toWire(const QString& text) {
    return gbk::encode(text);
}

QString fromWire(const QByteArray& bytes) {
    return gbk::decode(bytes);
}

QByteArray buildRequest(const QString& method, const JsonMembers& params, const QString& token,
                        int id) {
    JsonMembers o;
    o.str("jsonrpc", QLatin1String(kJsonRpc)).str("method", method);
    if (!token.isEmpty())
        o.str("token", token);
    // `params` is already JSON text once object() has built it, so it goes in raw; str() would
    // turn it into a quoted text. A discovery request has neither token nor params and becomes
    // {"jsonrpc":"2.0","method":"device_discovery","id":874}.
    if (!params.isEmpty())
        o.raw("params", params.object());
    o.num("id", id);
    return toWire(o.object());
}

QByteArray discoveryRequest() {
    return buildRequest(QStringLiteral("device_discovery"), {}, {}, kDiscoveryId);
}

QString encodeAlias(const QString& text) {
    if (text.isEmpty())
        return {};
    const QString flat = QString::fromLatin1(gbk::encode(text).toBase64());
    QString wrapped;
    // Room for the text plus two characters per break. 60 GBK bytes give 80 Base64 characters: 80
    // + 1 * 2 = 82, a line of 76, CR LF and a line of 4.
    wrapped.reserve(flat.size() + flat.size() / 76 * 2);
    for (qsizetype at = 0; at < flat.size(); at += 76) {
        // The break goes before each line but the first, so none trails: 57 bytes give exactly 76
        // characters, and the loop ends after one line.
        if (at > 0)
            wrapped += QStringLiteral("\r\n");
        wrapped += flat.mid(at, 76);
    }
    return wrapped;
}

QString decodeAlias(const QString& base64) {
    if (base64.isEmpty())
        return {};
    // fromBase64() with its default options skips characters outside the alphabet, which is how
    // the CR LF breaks disappear. A damaged alias therefore yields some text, not a failure.
    return gbk::decode(QByteArray::fromBase64(base64.toLatin1()));
}

QString md5Hex(const QString& text) {
    return QString::fromLatin1(
        QCryptographicHash::hash(gbk::encode(text), QCryptographicHash::Md5).toHex());
}

QString loginPasswordHash(const QString& salt, const QString& password, const QString& preCode) {
    // The inner digest enters the outer one as its 32 lower-case hexadecimal characters, not as 16
    // raw bytes. Upper-case digits or another order of the parts would give a different hash.
    return md5Hex(md5Hex(salt + password) + preCode);
}

QString upgradePassword(const QString& token, const QString& saltWord) {
    // Here too the inner digest is joined as hexadecimal text, this time after the token.
    return md5Hex(token + md5Hex(saltWord));
}

QString rpcErrorText(int code) {
    static const char* const kNames[] = {"KmErrMsg2",  "KmErrMsg3",  "KmErrMsg4",  "KmErrMsg5",
                                         "KmErrMsg6",  "KmErrMsg7",  "KmErrMsg8",  "KmErrMsg9",
                                         "KmErrMsg10", "KmErrMsg11", "KmErrMsg12", "KmErrMsg13",
                                         "KmErrMsg14", "KmErrMsg15"};
    if (code == 0)
        return kmText("KmErrMsg1");
    // The bounds match the 14 entries of kNames, so a new code needs both changed together. Code
    // 1003 takes index 3, "KmErrMsg5"; the -1 of an unreadable error falls through to
    // "KmErrMsg16".
    if (code >= 1000 && code <= 1013)
        return kmText(kNames[code - 1000]);
    return kmText("KmErrMsg16");
}

int Reply::errorCode() const {
    const QJsonValue e = object.value(QStringLiteral("error"));
    if (!e.isObject())
        return -1;
    // -1 stands for no error object, no code and an unreadable code alike. A quoted "1003" still
    // reads as 1003.
    return intMember(e.toObject(), "code", -1).value_or(-1);
}

QString Reply::errorMessage() const {
    const QJsonValue e = object.value(QStringLiteral("error"));
    if (!e.isObject())
        return {};
    // A message of another type reads as empty, so the code can still be used when the message
    // cannot.
    return textMember(e.toObject(), "message").value_or(QString());
}

std::optional<Reply> parseReply(const QString& text) {
    // The JSON reader below recurses once per level: only texts of bounded size and nesting
    // reach it.
    if (text.size() > kMaxReplyChars || !jsonDepthWithin(text, kMaxReplyDepth))
        return std::nullopt;
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
    // An array at the top level parses without error but is refused here, since a reply has to be
    // an object.
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    Reply r{doc.object()};
    // Only the presence of the member is checked; its version is not compared.
    if (!r.object.contains(QStringLiteral("jsonrpc")))
        return std::nullopt;
    return r;
}

std::optional<int> replyId(const QJsonObject& object) {
    const QJsonValue v = object.value(QStringLiteral("id"));
    if (v.isDouble())
        return int(v.toDouble());
    // A quoted id is accepted as well, so "874" and 874 match the same request.
    if (v.isString()) {
        bool ok = false;
        const int n = v.toString().toInt(&ok);
        if (ok)
            return n;
    }
    return std::nullopt;
}

bool isEmptyResult(const Reply& reply) {
    // A missing result must not pass as success: value() would give undefined for it, and an error
    // reply normally has none. Results such as 0, false or {} do not count as success either.
    if (!reply.hasResult())
        return false;
    const QJsonValue v = reply.object.value(QStringLiteral("result"));
    return v.isNull() || (v.isString() && v.toString().isEmpty());
}

std::optional<PreLoginInfo> readPreLogin(const Reply& reply) {
    const auto r = resultObject(reply);
    if (!r)
        return std::nullopt;
    PreLoginInfo info;
    const auto ver = textMember(*r, "ver"), salt = textMember(*r, "salt"),
               pre = textMember(*r, "pre_code");
    if (!ver || !salt || !pre)
        return std::nullopt;
    info.ver = *ver;
    info.salt = *salt;
    info.preCode = *pre;
    // The record starts with code -1; 0 marks that the reply could be read.
    info.code = 0;
    return info;
}

std::optional<LoginInfo> readLogin(const Reply& reply) {
    const auto r = resultObject(reply);
    if (!r)
        return std::nullopt;
    // A missing token reads as an empty text and a missing "expires_in" as 0, so a returned record
    // does not prove that the box granted a token.
    const auto token = textMember(*r, "token");
    const auto expires = intMember(*r, "expires_in");
    if (!token || !expires)
        return std::nullopt;
    LoginInfo info;
    info.token = *token;
    info.expiresIn = *expires;
    info.code = 0;
    return info;
}

std::optional<QString> readToken(const Reply& reply) {
    const auto r = resultObject(reply);
    if (!r)
        return std::nullopt;
    // nullopt means an unreadable reply; a result object without the member gives an empty token
    // instead.
    return textMember(*r, "token");
}

std::optional<GeneralConfig> readGeneralConfig(const Reply& reply) {
    const auto r = resultObject(reply);
    if (!r)
        return std::nullopt;
    GeneralConfig c;
    const auto alias = textMember(*r, "alias");
    const auto type = intMember(*r, "device_type"), cmd = intMember(*r, "cmd_port"),
               exp = intMember(*r, "expires_in"), proto = intMember(*r, "protocol"),
               udp = intMember(*r, "udp_port"), tcp = intMember(*r, "tcp_port"),
               enc = intMember(*r, "encrypt_mode"), auth = intMember(*r, "auth_mode");
    // All or nothing: one member of another type refuses the whole configuration, while missing
    // numbers become 0 and a missing alias empty.
    if (!alias || !type || !cmd || !exp || !proto || !udp || !tcp || !enc || !auth)
        return std::nullopt;
    c.deviceType = *type;
    // The record holds the alias as plain text; generalConfigParams() encodes it again when it is
    // sent.
    c.alias = decodeAlias(*alias);
    c.cmdPort = *cmd;
    c.expiresIn = *exp;
    c.protocol = *proto;
    c.udpPort = *udp;
    c.tcpPort = *tcp;
    c.encryptMode = *enc;
    c.authMode = *auth;
    return c;
}

std::optional<BusinessStatus> readBusinessStatus(const Reply& reply) {
    const auto r = resultObject(reply);
    if (!r)
        return std::nullopt;
    BusinessStatus s;
    const QJsonValue bsValue = r->value(QStringLiteral("business_status"));
    // A result without a status is still a valid answer: the record goes back with device type 0,
    // no links and all four USB states at -1.
    if (bsValue.isUndefined() || bsValue.isNull())
        return s;
    if (!bsValue.isObject())
        return std::nullopt;
    const QJsonObject bs = bsValue.toObject();
    const auto type = intMember(bs, "device_type");
    if (!type)
        return std::nullopt;
    s.deviceType = *type;
    // Only the pair of the box's kind, and only when present (-1 stays otherwise).
    auto readUsb = [&bs](const char* name, int& target) {
        if (!bs.contains(QLatin1String(name)))
            return true;
        // Reached only when the member exists, but it may be null, which also reads as -1.
        const auto v = intMember(bs, name, -1);
        if (!v)
            return false;
        target = *v;
        return true;
    };
    // A box of another type skips both pairs, so its USB members are not even checked and stay at
    // -1.
    bool ok = true;
    if (s.deviceType == kTxBox)
        ok = readUsb("usbh1_status", s.usbh1Status) && readUsb("usbh2_status", s.usbh2Status);
    else if (s.deviceType == kRxBox)
        ok = readUsb("usbd1_status", s.usbd1Status) && readUsb("usbd2_status", s.usbd2Status);
    if (!ok)
        return std::nullopt;
    const QJsonValue list = bs.value(QStringLiteral("business_list"));
    if (list.isArray()) {
        for (const QJsonValue& e : list.toArray()) {
            if (!e.isObject())
                continue;  // an entry that cannot be read is skipped
            const auto ip = textMember(e.toObject(), "target_ip");
            const auto state = intMember(e.toObject(), "state");
            // Only a member of another type drops the entry; a missing address or state comes
            // through as an empty text or 0.
            if (!ip || !state)
                continue;
            s.businessList.append({*ip, *state});
        }
    } else if (!list.isUndefined() && !list.isNull()) {
        return std::nullopt;
    }
    return s;
}

std::optional<QList<BoxUser>> readUserList(const Reply& reply) {
    const auto r = resultObject(reply);
    if (!r)
        return std::nullopt;
    QList<BoxUser> users;
    const QJsonValue list = r->value(QStringLiteral("user_list"));
    // No list means no users, which callers can tell from the nullopt of an unreadable reply.
    if (list.isUndefined() || list.isNull())
        return users;
    if (!list.isArray())
        return std::nullopt;
    for (const QJsonValue& e : list.toArray()) {
        if (!e.isObject())
            return std::nullopt;
        const auto level = intMember(e.toObject(), "user_level");
        const auto name = textMember(e.toObject(), "username");
        // Stricter than the business list: one unreadable entry refuses the whole answer, so a
        // returned list has an entry for each one the box sent.
        if (!level || !name)
            return std::nullopt;
        users.append({*level, *name});
    }
    return users;
}

std::optional<UpgradeProgress> readUpgradeProgress(const Reply& reply) {
    const auto r = resultObject(reply);
    if (!r)
        return std::nullopt;
    const auto hard = textMember(*r, "hardid");
    // The fallback of -1 keeps an answer without "return" apart from one in which the box sent 0.
    const auto code = intMember(*r, "return", -1);
    if (!hard || !code)
        return std::nullopt;
    return UpgradeProgress{*hard, *code};
}

JsonMembers generalConfigParams(const GeneralConfig& c) {
    // The alias goes between quotes as encoded, its line breaks as the bytes CR LF: it holds
    // only the Base64 alphabet and CR LF, nothing that could end the text.
    JsonMembers g;
    // The chain order is the order on the wire, so new members must be placed with care. The
    // device type that readGeneralConfig() fills in is not sent back.
    g.raw("alias", u'"' + encodeAlias(c.alias) + u'"')
        .num("cmd_port", c.cmdPort)
        .num("expires_in", c.expiresIn)
        .num("protocol", c.protocol)
        .num("udp_port", c.udpPort)
        .num("tcp_port", c.tcpPort)
        .num("encrypt_mode", c.encryptMode)
        .num("auth_mode", c.authMode);
    return JsonMembers().raw("general_config", g.object());
}

JsonMembers businessParams(const BusinessInfo& b) {
    JsonMembers i;
    i.str("target_device_sn", b.targetDeviceSn)
        .str("target_ip", b.targetIp)
        .num("target_port", b.targetPort)
        .num("protocol", b.protocol)
        .num("encrypt_mode", b.encryptMode)
        .num("auth_mode", b.authMode)
        .str("username", b.username)
        .str("password", b.password);
    // The outer object has this single member, giving {"business_info":{...}} as the request's
    // params.
    return JsonMembers().raw("business_info", i.object());
}

JsonMembers netParams(const NetParam& p) {
    JsonMembers i;
    i.str("name", p.name).str("ip", p.ip).str("netmask", p.netmask).str("gateway", p.gateway);
    // A one-element array, giving {"net_param":{"if":[{"name":...}]}}; each level is finished JSON
    // text and is therefore added raw.
    const JsonMembers net = JsonMembers().raw("if", jsonArray({i.object()}));
    return JsonMembers().raw("net_param", net.object());
}

bool isDiscoveryAnswer(const QString& text) {
    // A search in the text, done without parsing, so true does not promise a record: "Device_Info"
    // passes here, but parseDeviceInfo() looks the name up in its exact case.
    return text.contains(QStringLiteral("device_info"), Qt::CaseInsensitive);
}

std::optional<BoxRecord> parseDeviceInfo(const QString& text) {
    const auto reply = parseReply(text);
    if (!reply)
        return std::nullopt;
    const auto result = resultObject(*reply);
    if (!result || !result->value(QStringLiteral("device_info")).isObject())
        return std::nullopt;
    const QJsonObject info = result->value(QStringLiteral("device_info")).toObject();
    const QJsonValue ifs = info.value(QStringLiteral("if"));
    // The first interface must be an object, as the MAC, the address and the USB states are read
    // from it; further interfaces are ignored.
    if (!ifs.isArray() || ifs.toArray().isEmpty() || !ifs.toArray().first().isObject())
        return std::nullopt;
    const QJsonObject first = ifs.toArray().first().toObject();
    BoxRecord box;
    BoxInterface itf;
    const auto name = textMember(first, "name"), ip = textMember(first, "ip"),
               mask = textMember(first, "netmask"), gw = textMember(first, "gateway"),
               mac = textMember(first, "mac");
    // The MAC is the box's key, so an empty one is refused, which covers a missing one as well
    // because its fallback is empty. The other four may be empty.
    if (!name || !ip || !mask || !gw || !mac || mac->isEmpty())
        return std::nullopt;
    itf = {*name, *ip, *mask, *gw, *mac};
    const auto id = textMember(info, "device_id"), sw = textMember(info, "software_ver"),
               hw = textMember(info, "hardware_ver"), app = textMember(info, "app_version"),
               boot = textMember(info, "boot_vesion"), alias = textMember(info, "alias");
    const auto type = intMember(info, "device_type");
    if (!id || !sw || !hw || !app || !boot || !alias || !type)
        return std::nullopt;
    box.jsonRpc = reply->object.value(QStringLiteral("jsonrpc")).toString();
    box.deviceId = *id;
    box.softwareVer = *sw;
    box.hardwareVer = *hw;
    box.appVer = *app;
    box.bootVer = *boot;
    box.deviceType = *type;
    box.alias = decodeAlias(*alias);
    // An answer without a readable id is kept with 0; the id does not decide whether the box is
    // accepted.
    box.replyId = replyId(reply->object).value_or(0);
    box.rawText = text;
    box.mac = *mac;
    box.interfaces.append(itf);
    // Read from the interface object, not from "device_info" itself. Unlike in
    // readBusinessStatus(), a value of another type becomes -1 and does not cost the whole record.
    auto usb = [&first](const char* n) { return intMember(first, n, -1).value_or(-1); };
    if (box.deviceType == kTxBox) {
        box.usbH1Status = usb("usbh1_status");
        box.usbH2Status = usb("usbh2_status");
    } else if (box.deviceType == kRxBox) {
        box.usbD1Status = usb("usbd1_status");
        box.usbD2Status = usb("usbd2_status");
    }
    // The answer itself shows that the box is reachable. It says nothing of a link, so the state
    // gets -1, which linkStateText() maps to the caller's own text.
    box.online = true;
    box.linkState = -1;
    return box;
}

QString linkStateText(int state, const QString& other) {
    switch (state) {
    case 0: return kmText("sConnectNormal");
    case 1: return kmText("sConnectionTimeout");
    case 2: return kmText("sUserNameWrong");
    case 3: return kmText("SUserPassErr");
    case 4: return kmText("SUserFull");
    default: return other;
    }
}

}  // namespace vx::extender
