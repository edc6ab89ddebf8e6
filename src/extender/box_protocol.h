#pragma once
// The extender boxes' JSON-RPC 2.0 protocol as texts: every request is written member by
// member in the order the boxes expect ("jsonrpc", "method", "token", "params", "id", and the
// members of "params" in their fixed order), carried in one UDP datagram in the console's
// ANSI code page (GBK). Texts are escaped, so a name or password cannot break a request apart.
// Box texts that may hold any character ("alias") travel as Base64 of their GBK bytes with
// CR LF after every 76 characters, as boxes and older consoles write them. Replies are read
// without recursion, refused beyond 64 levels of nesting or 64 KiB; the reply readers check
// the members they read; a member of another type makes the reply unreadable instead of
// taking a default.

#include "foundation/text/bounded_json.h"
#include "extender/box_records.h"
#include "foundation/text/json_writer.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

namespace vx::extender {

inline constexpr int kBoxPort = 64999;
inline constexpr int kLocalPortBase = 65001;
inline constexpr int kLocalPortLast = 65535;
inline constexpr int kDiscoveryId = 874;
inline constexpr int kUpgradeId = 313;
inline constexpr char kJsonRpc[] = "2.0";

// A request: {"jsonrpc":"2.0","method":...[,"token":...][,"params":{...}],"id":...}, the token
// when not empty, "params" when not empty.
QByteArray buildRequest(const QString& method, const JsonMembers& params, const QString& token,
                        int id);
QByteArray discoveryRequest();

// Datagram bytes (GBK) to text and back.
QByteArray toWire(const QString& text);
QString fromWire(const QByteArray& bytes);

// Base64 of the GBK bytes with CR LF after every 76 characters (none at the end); decoding
// tolerates line breaks.
QString encodeAlias(const QString& text);
QString decodeAlias(const QString& base64);

// Lower-case hexadecimal MD5 of the text's GBK bytes.
QString md5Hex(const QString& text);
// The password login sends: md5(md5(salt + password) + pre_code).
QString loginPasswordHash(const QString& salt, const QString& password, const QString& preCode);
// The upgrade password: md5(token + md5(upgrade salt word)).
QString upgradePassword(const QString& token, const QString& saltWord);

// The message for a box error code ("未知错误!" for codes it does not know).
QString rpcErrorText(int code);

// A reply as the client accepts it: a JSON object with "jsonrpc".
struct Reply {
    QJsonObject object;
    bool hasResult() const { return object.contains(QStringLiteral("result")); }
    bool hasError() const { return object.contains(QStringLiteral("error")); }
    int errorCode() const;
    QString errorMessage() const;
};
// Limits of a reply text: its size and how deep arrays and objects nest.
inline constexpr qsizetype kMaxReplyChars = 64 * 1024;
inline constexpr int kMaxReplyDepth = kMaxJsonDepth;
// Parses a datagram text; nullopt when it is no JSON object with "jsonrpc", is longer than
// kMaxReplyChars or nests deeper than kMaxReplyDepth.
std::optional<Reply> parseReply(const QString& text);
// The reply's "id" as a number; nullopt when it has none or not a number.
std::optional<int> replyId(const QJsonObject& object);

// Whether "result" reads as success of a set or action request: null or an empty text.
bool isEmptyResult(const Reply& reply);

// Readers of the "result" members; nullopt when "result" is not an object or a member read
// has another type.
std::optional<PreLoginInfo> readPreLogin(const Reply& reply);
std::optional<LoginInfo> readLogin(const Reply& reply);
std::optional<GeneralConfig> readGeneralConfig(const Reply& reply);
std::optional<BusinessStatus> readBusinessStatus(const Reply& reply);
std::optional<QList<BoxUser>> readUserList(const Reply& reply);
std::optional<QString> readToken(const Reply& reply);
// An upgrade progress answer: "hardid" and "return".
struct UpgradeProgress {
    QString hardId;
    int code = -1;
};
std::optional<UpgradeProgress> readUpgradeProgress(const Reply& reply);

// Parameters of the set requests.
JsonMembers generalConfigParams(const GeneralConfig& config);  // alias given decoded
JsonMembers businessParams(const BusinessInfo& info);
JsonMembers netParams(const NetParam& param);

// A discovery answer as a box record (both USB pairs -1, link state -1, online); nullopt
// when the text is no answer or its first interface has no MAC.
std::optional<BoxRecord> parseDeviceInfo(const QString& text);
// Whether a datagram text is a discovery answer (it names "device_info" in any case).
bool isDiscoveryAnswer(const QString& text);

// Link state text of a TX row: 0 "连接正常", 1 "连接超时", 2 "用户名错误", 3 "密码错误",
// 4 "用户已满", other values `other`.
QString linkStateText(int state, const QString& other);

}  // namespace vx::extender
