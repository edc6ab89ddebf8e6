/*
 * Turns codec commands into JSON messages, sends each one once over HTTP or the controller's
 * pass-through, and reduces the answer to a result code, a list or an object. The message methods
 * build a Param text and hand it to exchange(), which accepts only an answer numbered one above
 * its request; resultCommand, listCommand and objectCommand then judge its Param. getChannelConfig
 * alone repeats these steps itself, to leave its own error texts. The calls share lastError_, the
 * busy flag and current_, the catalogue row that steers log masking, so they must not overlap.
 * Transport fields, time-outs and the send gate have to be set before the call they are meant for.
 */
#include "codecs/decoder_helper.h"

#include "foundation/text/bounded_json.h"

#include "codecs/boxes/box_texts.h"
#include "codecs/codec_http.h"
#include "codecs/codec_transport.h"
#include "codecs/decoder_texts.h"
#include "codecs/message_catalogue.h"
#include "foundation/monitor/secret_masking.h"
#include "foundation/text/gbk_codec.h"
#include "foundation/util/base64_variant.h"

#include <QJsonDocument>
#include <QRegularExpression>
#include <utility>

namespace vx::codecs {

namespace {

// Account members of the user messages: their values (coded names and passwords) are kept
// out of logs.
const QRegularExpression& accountMember() {
    // Group 1 holds the member name and colon so that masking can put them back. The value part
    // steps over escaped characters, so a password containing \" is matched to its real closing
    // quote instead of leaving its tail in the log.
    static const QRegularExpression re(QStringLiteral(
        R"RE(("(?:SuperUserName|SuperUserPass|UserName|UserPass|NewUserPass)"\s*:\s*)"(?:[^"\\]|\\.)*")RE"));
    return re;
}

// Keeps the flag raised for the length of a scope, so that each return path lowers it again. It is
// a signal for observers and no lock: a second scope on the same flag would not wait, and the
// first to end would lower it.
class BusyScope {
public:
    explicit BusyScope(std::atomic<bool>& flag) : flag_(flag) { flag_.store(true); }
    ~BusyScope() { flag_.store(false); }

private:
    std::atomic<bool>& flag_;
};

// Qt holds JSON numbers as doubles. Testing the type first matters because toInt() gives 0 for a
// missing or quoted value, and 0 as a result code means done.
bool isNumber(const QJsonValue& v) {
    return v.isDouble();
}

// A JSON array with one object per element, written by `member`.
template <typename T, typename F>
QString objectArray(const QList<T>& values, F member) {
    QStringList items;
    for (const T& v : values)
        items << member(v).object();
    return jsonArray(items);
}

// The account a message acts with, coded as the codecs expect names and passwords.
JsonMembers accountMembers(const QString& superUser, const QString& superPass) {
    // The members are returned still open, so a caller chains its own after the super user's pair
    // and closes the object itself.
    JsonMembers m;
    m.str("SuperUserName", encodeString2(superUser)).str("SuperUserPass", encodeString2(superPass));
    return m;
}

// A list answer copied out: its element count, or `failure`.
int takeList(const std::optional<QJsonArray>& list, QJsonArray& arr, int failure) {
    // On failure the caller's array keeps its content. listCommand has already turned an empty
    // list into a failure, so a count from here is at least 1 and cannot be confused with a
    // `failure` of 0 or -1.
    if (!list)
        return failure;
    arr = *list;
    return static_cast<int>(arr.size());
}

}  // namespace

QString codecBaseUrl(const QString& ip, int port) {
    return QStringLiteral("http://%1:%2").arg(ip).arg(port);
}

QString channelJson(const ChannelEntry& e) {
    // ChnId has to be followed by another member: completeChannelList recognises a window by the
    // text '"ChnId":<n>,' with its comma.
    return JsonMembers()
        .num("ChnId", e.chnId)
        .num("ChnEnable", e.enable)
        .num("ConnectType", e.connectType)
        .num("NetType", e.netType)
        .str("Url", e.url)
        .num("ServerPort", e.serverPort)
        .num("ServerChn", e.serverChn)
        .str("UserName", e.userName)
        .str("Password", e.password)
        .object();
}

QString disabledChannelJson(int chnId) {
    // Members not set here keep the ChannelEntry defaults: server port and channel 0, no user name
    // and no password.
    ChannelEntry e;
    e.chnId = chnId;
    e.enable = 0;
    e.connectType = 3;
    e.netType = 0;
    e.url = QStringLiteral("rtsp://0.0.0.0");
    return channelJson(e);
}

QString completeChannelList(const QString& list, int count) {
    QString out = list;
    for (int i = 1; i <= count; ++i) {
        // The comma in the search text keeps window 1 from being found in "ChnId":10. With count 3
        // and a list holding only window 2, windows 1 and 3 are appended, giving the order 2, 1,
        // 3; existing entries are neither moved nor changed.
        if (out.contains(QStringLiteral("\"ChnId\":%1,").arg(i)))
            continue;
        // True only for the first missing window of the list "-": its entry replaces the dash, and
        // the following ones are joined with commas.
        if (out == u"-")
            out = disabledChannelJson(i);
        else
            out += u',' + disabledChannelJson(i);
    }
    return out;
}

QString DecoderHelper::request(int type, const QString& param) {
    JsonMembers m;
    m.num("MsgType", type);
    // Null, not empty, is the test: the default QString() leaves "Param" out.
    if (!param.isNull())
        m.raw("Param", param);
    return m.object();
}

QString DecoderHelper::masked(const QString& text) const {
    QString t = maskJsonSecrets(text);
    // current_ is set only while a message is being exchanged, so account values are hidden in the
    // request and the reply alike, and only for messages whose catalogue row has accountFields.
    if (current_ && current_->accountFields)
        t.replace(accountMember(), QStringLiteral("\\1\"***\""));
    return t;
}

void DecoderHelper::log(const QString& text) {
    if (onLog)
        onLog(baseUrl, text);
}

QString DecoderHelper::sendCommand(const QString& json) {
    BusyScope busy(busy_);
    // Without a slot there is nothing to address through the controller, so HTTP is used even when
    // useHttp is off.
    if (useHttp || cardSlot <= 0)
        return postJson(json);
    if (!passThrough_) {
        lastError_ = QStringLiteral("The controller pass-through is not available.");
        decoderDebugLog(lastError_);
        return QString();
    }
    // The link reports any failure as an empty answer, which does not tell whether the request
    // went out. It therefore never counts as not sent, and a caller must reckon with it still
    // taking effect.
    lastNotSent_ = false;
    // Messages travel as GBK bytes in both directions. The mask keeps the low byte of the slot, so
    // 257 would address slot 1.
    const QByteArray answer = passThrough_->sendTMsg(gbk::encode(json), cardSlot & 0xFF, ctrlPort);
    if (!answer.isEmpty())
        lastError_.clear();
    return gbk::decode(answer);
}

QString DecoderHelper::postJson(const QString& json) {
    // Only the log texts are masked; the request sent below is the unmasked json.
    const QString shown = masked(json);
    log(shown);
    decoderDebugLog(QStringLiteral("%1  ->  %2 ").arg(baseUrl, shown));
    HttpPostOptions options;
    options.connectTimeoutMs = connectTimeoutMs_;
    options.readTimeoutMs = readTimeoutMs_;
    options.clientTime = dateTimeToUnixSecs(QDateTime::currentDateTime());
    options.stop = stop_;
    // Moves the gate out and leaves sendGate_ empty, so it serves exactly one request. Were it
    // kept, the next command would be held at a start meant for this one.
    options.sendGate = std::exchange(sendGate_, {});
    const HttpPostResult r = httpPost(baseUrl, gbk::encode(json), options);
    // Both conditions are needed: a time-out after the connection stood is a failure too, but the
    // codec may already have the request and act on it.
    lastNotSent_ = !r.ok && !r.reachedPeer;
    if (!r.ok) {
        lastError_ = baseUrl + QStringLiteral(" <- ") + r.error;
        decoderDebugLog(lastError_);
        return QString();
    }
    lastError_.clear();
    // The reply is decoded by the charset it declares, independent of the GBK used for the
    // request.
    const QString reply = decodeReplyText(r.body, r.charset);
    // Relies on current_ still being set, which is why callers reset it only after sendCommand has
    // returned.
    const QString shownReply = masked(reply);
    decoderDebugLog(QStringLiteral("%1  <-  %2 ").arg(baseUrl, shownReply));
    log(shownReply);
    return reply;
}

std::optional<QJsonObject> DecoderHelper::exchange(int type, const QString& param) {
    // Must come before the send, as postJson masks its log lines by this row, and is reset right
    // afterwards so that a later direct sendCommand does not inherit it.
    current_ = findMessage(type);
    const QString reply = sendCommand(request(type, param));
    current_ = nullptr;
    if (reply.trimmed().isEmpty())
        return std::nullopt;
    QString why;
    // The reply is already decoded text, so it is encoded again as UTF-8, the encoding JSON
    // parsing works on, whatever charset the codec used.
    const std::optional<QJsonDocument> doc = readBoundedJson(reply.toUtf8(), {}, &why);
    if (!doc || !doc->isObject()) {
        decoderDebugLog(QStringLiteral("%1: %2").arg(type).arg(
            doc ? QStringLiteral("not a JSON object") : why));
        return std::nullopt;
    }
    const QJsonObject o = doc->object();
    const QJsonValue t = o.value(QStringLiteral("MsgType"));
    // An answer carries the request's number plus one: 100 is answered by 101. Any other number,
    // or one in quotes, is dropped as if nothing had come back.
    if (!isNumber(t) || t.toInt() != type + 1)
        return std::nullopt;
    return o;
}

int DecoderHelper::resultCommand(int type, const QString& param) {
    const auto o = exchange(type, param);
    if (!o)
        return -1;
    const QJsonValue p = o->value(QStringLiteral("Param"));
    // An answer without a numeric Param is a failure, so an incomplete reply is not taken for code
    // 0.
    if (!isNumber(p))
        return -1;
    const int code = p.toInt();
    // Only positive codes are looked up for the log; the code itself is returned unchanged,
    // negative ones included.
    if (code > 0)
        decoderDebugLog(decoderErrorText(code));
    return code;
}

std::optional<QJsonArray> DecoderHelper::listCommand(int type, const QString& param) {
    const auto o = exchange(type, param);
    if (!o)
        return std::nullopt;
    const QJsonValue p = o->value(QStringLiteral("Param"));
    // A codec that refuses sends its error code where the list should be. It is logged here, then
    // the array test below turns it into the same failure as a missing list.
    if (isNumber(p) && p.toInt() > 0)
        decoderDebugLog(decoderErrorText(p.toInt()));
    // An empty array counts as no answer, so callers may use the first element without checking.
    // Messages where an empty list is a valid result call exchange() directly.
    if (!p.isArray() || p.toArray().isEmpty())
        return std::nullopt;
    return p.toArray();
}

std::optional<QJsonObject> DecoderHelper::objectCommand(int type, const QString& param) {
    const auto o = exchange(type, param);
    if (!o)
        return std::nullopt;
    const QJsonValue p = o->value(QStringLiteral("Param"));
    if (p.isObject())
        return p.toObject();
    // A number in place of the object is logged whatever its value, but the caller sees only that
    // no object came.
    if (isNumber(p))
        decoderDebugLog(decoderErrorText(p.toInt()));
    return std::nullopt;
}

// ---- Device and maintenance ----

std::optional<DeviceInfo> DecoderHelper::getDeviceInfo() {
    const auto o = exchange(100, QString());
    // Only the presence of the Param object is required; a missing DevType reads as 0 and missing
    // texts as empty strings.
    if (!o || !o->value(QStringLiteral("Param")).isObject())
        return std::nullopt;
    const QJsonObject p = o->value(QStringLiteral("Param")).toObject();
    DeviceInfo info;
    info.devType = p.value(QStringLiteral("DevType")).toInt();
    info.typeText = decoderDeviceTypeText(info.devType);
    info.devId = p.value(QStringLiteral("DevId")).toString();
    info.version = p.value(QStringLiteral("Version")).toString();
    return info;
}

int DecoderHelper::reboot() {
    return resultCommand(102);
}

int DecoderHelper::restoreDefaults() {
    return resultCommand(124);
}

int DecoderHelper::getPrefer() {
    const auto p = objectCommand(146);
    if (!p || !isNumber(p->value(QStringLiteral("Prefer"))))
        return -1;
    return p->value(QStringLiteral("Prefer")).toInt();
}

int DecoderHelper::setPrefer(int prefer) {
    return resultCommand(148, JsonMembers().num("Prefer", prefer).object());
}

QString DecoderHelper::getBackColor() {
    const auto p = objectCommand(186);
    if (!p)
        return QString();
    const QJsonValue c = p->value(QStringLiteral("VideoBackColor"));
    // Goes through double because toInt() returns 0 for numbers beyond the int range: 4294967295
    // comes out as "4294967295", not "0". A colour sent as a string is passed on as it is.
    if (isNumber(c))
        return QString::number(static_cast<qint64>(c.toDouble()));
    return c.toString();
}

int DecoderHelper::setBackColor(const QString& colorText) {
    bool ok = false;
    // Surrounding blanks are allowed: " 255 " is sent as 255, while "red" or an empty text returns
    // -1 without a request.
    const qint64 value = colorText.trimmed().toLongLong(&ok);
    if (!ok)
        return -1;  // a colour is a number; nothing else goes into the message
    return resultCommand(188, JsonMembers().num("VideoBackColor", value).object());
}

int DecoderHelper::queryLogs(const LogQuery& q, int& totalCnt, QJsonArray& logs) {
    // Reset before the exchange, so a failed query leaves 0 and not the total of an earlier one.
    totalCnt = 0;
    const auto o = exchange(140, JsonMembers()
                                     .num("LogType", q.logType)
                                     .num("StartTime", q.startTime)
                                     .num("EndTime", q.endTime)
                                     .num("StartIndex", q.startIndex)
                                     .num("QueryCnt", q.queryCnt)
                                     .object());
    if (!o)
        return -1;
    const QJsonValue p = o->value(QStringLiteral("Param"));
    if (!p.isObject())
        return -1;
    const QJsonObject po = p.toObject();
    // Both members are checked before anything is copied, so a failure leaves logs untouched.
    if (!isNumber(po.value(QStringLiteral("TotalCnt"))) ||
        !po.value(QStringLiteral("Logs")).isArray())
        return -1;
    totalCnt = po.value(QStringLiteral("TotalCnt")).toInt();
    const QJsonArray got = po.value(QStringLiteral("Logs")).toArray();
    // Entries are appended and logs is not cleared, which lets a caller collect several pages in
    // one array. With 20 entries present and 5 received, logs holds 25 and the return value is 5.
    for (const QJsonValue& v : got)
        logs.append(v);
    return static_cast<int>(got.size());
}

// ---- Network ----

int DecoderHelper::getNetwork(const QList<int>& ethIds, QJsonArray& arr) {
    return takeList(listCommand(116, JsonMembers().numbers("EthId", ethIds).object()), arr, -1);
}

int DecoderHelper::setNetwork(const QList<NetworkEntry>& entries) {
    return resultCommand(118, objectArray(entries, [](const NetworkEntry& e) {
                             return JsonMembers()
                                 .num("EthId", e.ethId)
                                 .str("IP", e.ip)
                                 .str("SubNetMask", e.subNetMask)
                                 .str("GateWay", e.gateWay)
                                 .str("Mac", e.mac);
                         }));
}

int DecoderHelper::getDns(QJsonObject& obj) {
    const auto p = objectCommand(136);
    if (!p)
        return -1;
    // Inserted into the caller's object, whose other members stay. An address missing from the
    // answer becomes an empty string and the call still returns 0.
    obj.insert(QStringLiteral("FirstDns"), p->value(QStringLiteral("FirstDns")).toString());
    obj.insert(QStringLiteral("SecondDns"), p->value(QStringLiteral("SecondDns")).toString());
    return 0;
}

int DecoderHelper::setDns(const QString& firstDns, const QString& secondDns) {
    return resultCommand(
        138, JsonMembers().str("FirstDns", firstDns).str("SecondDns", secondDns).object());
}

int DecoderHelper::getMultiIpList(QJsonArray& arr) {
    const auto o = exchange(198, QString());
    if (!o)
        return -1;
    const QJsonValue p = o->value(QStringLiteral("Param"));
    // A number instead of the object is logged and reported as zero addresses, not as a failure;
    // arr keeps what it held.
    if (isNumber(p)) {
        decoderDebugLog(decoderErrorText(p.toInt()));
        return 0;
    }
    if (!p.isObject() || !isNumber(p.toObject().value(QStringLiteral("MultiIpListCnt"))))
        return -1;
    // The value returned is the codec's own MultiIpListCnt, not the length of arr. At 0 or below,
    // arr is not written.
    const int count = p.toObject().value(QStringLiteral("MultiIpListCnt")).toInt();
    if (count > 0)
        arr = p.toObject().value(QStringLiteral("MultiIpList")).toArray();
    return count;
}

namespace {

// Shared by adding and deleting, which send the same entry shape and differ only in the message
// number.
QString ipMaskList(const QList<IpMask>& entries) {
    return objectArray(entries, [](const IpMask& e) {
        return JsonMembers().str("IP", e.ip).str("SubMask", e.subMask);
    });
}

}  // namespace

int DecoderHelper::addMultiIp(const QList<IpMask>& entries) {
    return resultCommand(200, ipMaskList(entries));
}

int DecoderHelper::editMultiIp(const QList<MultiIpEdit>& entries) {
    return resultCommand(202, objectArray(entries, [](const MultiIpEdit& e) {
                             // Each entry names the address to change by its present value and
                             // carries its replacement beside it, so no separate index is needed.
                             return JsonMembers()
                                 .str("OriginalIp", e.originalIp)
                                 .str("SubMask", e.subMask)
                                 .str("DestIp", e.destIp)
                                 .str("DestSubMask", e.destSubMask);
                         }));
}

int DecoderHelper::deleteMultiIp(const QList<IpMask>& entries) {
    return resultCommand(204, ipMaskList(entries));
}

// ---- User accounts ----

int DecoderHelper::addUser(const QString& superUser, const QString& superPass, const QString& user,
                           const QString& pass) {
    return resultCommand(170, accountMembers(superUser, superPass)
                                  .str("UserName", encodeString2(user))
                                  .str("UserPass", encodeString2(pass))
                                  .object());
}

int DecoderHelper::deleteUser(const QString& superUser, const QString& superPass,
                              const QString& user) {
    return resultCommand(
        172, accountMembers(superUser, superPass).str("UserName", encodeString2(user)).object());
}

int DecoderHelper::changePassword(const QString& superUser, const QString& superPass,
                                  const QString& user, const QString& pass,
                                  const QString& newPass) {
    // These member names are also listed in accountMember(). A further name or password added here
    // belongs there too, or the account masking will not cover it.
    return resultCommand(174, accountMembers(superUser, superPass)
                                  .str("UserName", encodeString2(user))
                                  .str("UserPass", encodeString2(pass))
                                  .str("NewUserPass", encodeString2(newPass))
                                  .object());
}

int DecoderHelper::getUserList(const QString& superUser, const QString& superPass,
                               QList<UserAccount>& users) {
    const auto list = listCommand(176, accountMembers(superUser, superPass).object());
    if (!list)
        return -1;
    // Cleared only once a list has arrived, so a failed call leaves the caller's accounts as they
    // were.
    users.clear();
    for (const QJsonValue& v : *list) {
        const QJsonObject u = v.toObject();
        users.append({decodeString2(u.value(QStringLiteral("UserName")).toString()),
                      decodeString2(u.value(QStringLiteral("UserPass")).toString())});
    }
    return static_cast<int>(users.size());
}

// ---- Encoder streams ----

int DecoderHelper::getVideoParam(const QList<int>& chnIds, int streamId, QJsonArray& arr) {
    // Calls exchange() directly because an empty array is accepted here. No answer, an error code
    // and an empty list all return 0, and an error code is not logged.
    const auto o =
        exchange(108, JsonMembers().numbers("ChnId", chnIds).num("StreamId", streamId).object());
    if (!o)
        return 0;
    const QJsonValue p = o->value(QStringLiteral("Param"));
    if (!p.isArray())
        return 0;
    arr = p.toArray();
    return static_cast<int>(arr.size());
}

int DecoderHelper::setVideoParam(const QList<VideoParam>& params, int& errCount,
                                 QList<int>& errors) {
    errCount = 0;
    errors.clear();
    // resultCommand would pass on only Param; this message also needs the ErrorNo array that
    // stands beside it in the answer.
    const auto o = exchange(110, objectArray(params, [](const VideoParam& v) {
                                return JsonMembers()
                                    .num("ChnId", v.chnId)
                                    .num("StreamId", v.streamId)
                                    .num("EncodeMode", v.encodeMode)
                                    .num("PicQuality", v.picQuality)
                                    .num("BitRate", v.bitRate)
                                    .num("BitRateType", v.bitRateType)
                                    .num("FrameRate", v.frameRate)
                                    .num("ImageSize", v.imageSize)
                                    .num("IFrameInterval", v.iFrameInterval)
                                    .num("Profile", v.profile);
                            }));
    if (!o || !isNumber(o->value(QStringLiteral("Param"))))
        return -1;
    const int code = o->value(QStringLiteral("Param")).toInt();
    if (code > 0)
        decoderDebugLog(decoderErrorText(code));
    // ErrorNo is read only with a negative code. Param -2 with ErrorNo [3,5] returns -2 with
    // errors {3,5} and errCount 2; a -1 with errCount 0 can also mean that no matching answer
    // came.
    if (code < 0 && o->value(QStringLiteral("ErrorNo")).isArray()) {
        for (const QJsonValue& e : o->value(QStringLiteral("ErrorNo")).toArray())
            errors.append(e.toInt());
        errCount = static_cast<int>(errors.size());
    }
    return code;
}

int DecoderHelper::getOsd(const QList<int>& chnIds, QJsonArray& arr) {
    return takeList(listCommand(154, JsonMembers().numbers("ChnId", chnIds).object()), arr, -1);
}

int DecoderHelper::setOsd(int chnId, const QString& chnName, const QString& osdColor, int positionX,
                          int positionY, int showAble) {
    bool ok = false;
    const qint64 color = osdColor.trimmed().toLongLong(&ok);
    // The colour is parsed before the message is built, so an invalid one returns -1 with nothing
    // sent.
    if (!ok)
        return -1;
    // The message takes a list of channels, so the single one is wrapped in an array.
    return resultCommand(156, jsonArray({JsonMembers()
                                             .num("ChnId", chnId)
                                             .num("ShowAble", showAble)
                                             .str("ChnName", chnName)
                                             .num("OsdColor", color)
                                             .num("PositionX", positionX)
                                             .num("PositionY", positionY)
                                             .object()}));
}

int DecoderHelper::getMultiCast(const QList<int>& chnIds, int streamId, QJsonArray& arr) {
    return takeList(
        listCommand(244, JsonMembers().numbers("ChnId", chnIds).num("StreamId", streamId).object()),
        arr, -1);
}

int DecoderHelper::setMultiCast(const QList<MultiCastEntry>& entries) {
    return resultCommand(246, objectArray(entries, [](const MultiCastEntry& e) {
                             JsonMembers m;
                             m.num("ChnId", e.chnId).num("StreamId", e.streamId);
                             // Address and port are written only for an enabled stream. A disabled
                             // one goes out with ChnId, StreamId and Enable 0, and whatever the
                             // entry holds in addr and port is ignored.
                             if (e.enable)
                                 m.str("MultiCastAddr", e.addr).num("Port", e.port);
                             m.num("Enable", e.enable ? 1 : 0);
                             return m;
                         }));
}

// ---- Decoder channels and decoding ----

int DecoderHelper::getPreviewMode(const QList<int>& hdmiIds, QJsonArray& arr) {
    // Failure is 0 here and not -1, so no answer and no modes look the same to the caller.
    return takeList(listCommand(112, JsonMembers().numbers("HdmiId", hdmiIds).object()), arr, 0);
}

int DecoderHelper::setPreviewMode(const QList<std::pair<int, int>>& hdmiModes) {
    return resultCommand(
        114, objectArray(hdmiModes, [](const std::pair<int, int>& e) {
            // The first of the pair is the output's id, the second its mode.
            return JsonMembers().num("HdmiId", e.first).num("PreviewMode", e.second);
        }));
}

int DecoderHelper::getChannelConfig(int hdmiId, const QList<int>& chnIds, QJsonArray& arr,
                                    bool* emptyList) {
    // Both outputs are reset before the request, so each early return leaves an empty array and a
    // false flag instead of an earlier result.
    arr = QJsonArray();
    if (emptyList)
        *emptyList = false;
    // Follows the steps of exchange() by hand, since exchange() would not tell a missing reply
    // from an empty list, and the two get different error texts here.
    current_ = findMessage(126);
    const QString json =
        request(126, JsonMembers().num("HdmiId", hdmiId).numbers("ChnId", chnIds).object());
    const QString reply = sendCommand(json);
    current_ = nullptr;
    if (reply.trimmed().isEmpty()) {
        // The transport's own reason, such as a refused connection, is kept; this text only fills
        // in when none was recorded.
        if (lastError_.isEmpty())
            lastError_ = QStringLiteral("The return value is null. ");
        return -1;
    }
    const std::optional<QJsonDocument> doc = readBoundedJson(reply.toUtf8());
    if (!doc || !doc->isObject())
        return -1;
    const QJsonObject o = doc->object();
    const QJsonValue p = o.value(QStringLiteral("Param"));
    // The same rule as in exchange(): 126 is answered by 127.
    if (!isNumber(o.value(QStringLiteral("MsgType"))) ||
        o.value(QStringLiteral("MsgType")).toInt() != 127 || !p.isArray())
        return -1;
    // A list answer counts only with elements, as for every list message; a card without a
    // source on the panes asked answers with an empty one.
    if (p.toArray().isEmpty()) {
        lastError_ = QStringLiteral("The return value is an empty list. ");
        if (emptyList)
            *emptyList = true;
        return -1;
    }
    // Success is 0 and not the number of panes; callers take that from arr.
    arr = p.toArray();
    return 0;
}

namespace {

QString channelConfigParam(int hdmiId, const QString& channelList) {
    // The list arrives without brackets and is inserted as raw JSON, so it must be valid as it
    // stands. The "-" of an empty list would go out as [-], which is not JSON; completeChannelList
    // has to replace it first.
    return JsonMembers().num("HdmiId", hdmiId).raw("SubParam", u'[' + channelList + u']').object();
}

}  // namespace

int DecoderHelper::setChannelConfig(int hdmiId, const QString& channelList) {
    return resultCommand(128, channelConfigParam(hdmiId, channelList));
}

int DecoderHelper::preConnectChannels(int hdmiId, const QString& channelList) {
    // Sends the same Param as message 128; only the number tells the codec which of the two is
    // meant.
    return resultCommand(132, channelConfigParam(hdmiId, channelList));
}

int DecoderHelper::applyPreConnect() {
    return resultCommand(134);
}

int DecoderHelper::getDecodeAbility(int hdmiId, const QList<int>& chnIds, DecodeAbility& out) {
    out = DecodeAbility();
    const auto o =
        exchange(210, JsonMembers().num("HdmiId", hdmiId).numbers("ChnId", chnIds).object());
    if (!o)
        return -1;
    // This answer keeps its data under "Params", with the channel list as a "Param" inside it, so
    // the common readers of "Param" do not fit.
    const QJsonValue ps = o->value(QStringLiteral("Params"));
    if (!ps.isObject())
        return -1;
    const QJsonObject p = ps.toObject();
    // All four numbers are checked before the first is stored, so a -1 leaves `out` at its
    // defaults.
    for (const char* key : {"Total", "TotalCur", "TotalSet", "Result"}) {
        if (!isNumber(p.value(QLatin1String(key))))
            return -1;
    }
    out.total = p.value(QStringLiteral("Total")).toInt();
    out.totalCur = p.value(QStringLiteral("TotalCur")).toInt();
    out.totalSet = p.value(QStringLiteral("TotalSet")).toInt();
    // The channel list is optional: without it count stays 0 and the totals remain valid.
    if (p.value(QStringLiteral("Param")).isArray()) {
        out.channels = p.value(QStringLiteral("Param")).toArray();
        out.count = static_cast<int>(out.channels.size());
    }
    // The codec's own Result is returned, so `out` can be filled although the code is not 0.
    return p.value(QStringLiteral("Result")).toInt();
}

QString DecoderHelper::getConnStatusText(int hdmiId) {
    // Asks with the single channel id 0 and then formats each entry that comes back, whatever its
    // id.
    const auto list =
        listCommand(212, JsonMembers().num("HdmiId", hdmiId).numbers("ChnId", {0}).object());
    if (!list)
        return QString();
    QString text;
    for (const QJsonValue& v : *list) {
        const QJsonObject e = v.toObject();
        const QJsonValue id = e.value(QStringLiteral("ChnId"));
        const QJsonValue stateValue = e.value(QStringLiteral("State"));
        // An entry without its channel or state is no answer: nothing is shown as known.
        if (!isNumber(stateValue) || !(isNumber(id) || id.isString()))
            return QString();
        // The channel id is accepted as a number or as text, so both 3 and "3" give "Channel3".
        const QString chn = isNumber(id) ? QString::number(id.toInt()) : id.toString();
        // States 0 and 1 have texts of their own; any other value is read as an error code, whose
        // text is put before the channel name.
        const int state = stateValue.toInt();
        const QString name = QStringLiteral("Channel") + chn;
        if (state == 0)
            text += boxText("SCardChlDisconnected", {name});
        else if (state == 1)
            text += boxText("SCardChlConnected", {name});
        else
            text += decoderErrorText(state) + u' ' + name;
        // Ends each entry, the last one included, so a caller splitting the text gets an empty
        // final piece.
        text += u'\r';
    }
    return text;
}

int DecoderHelper::getConnState(int hdmiId, const QList<int>& chnIds) {
    const auto list =
        listCommand(212, JsonMembers().num("HdmiId", hdmiId).numbers("ChnId", chnIds).object());
    if (!list)
        return -1;
    // Only the first entry is read, so the result speaks for one channel even if several were
    // asked. listCommand has ruled out an empty list, which first() requires.
    const QJsonValue s = list->first().toObject().value(QStringLiteral("State"));
    return isNumber(s) ? s.toInt() : -1;
}

int DecoderHelper::clearVideoSource(int hdmiId, int clearType) {
    return resultCommand(226,
                         JsonMembers().num("HdmiId", hdmiId).num("ClearType", clearType).object());
}

int DecoderHelper::getChannelPrefer(int hdmiId, int chnId, QJsonArray& arr) {
    arr = QJsonArray();
    const auto o =
        exchange(228, JsonMembers().num("HdmiId", hdmiId).numbers("ChnId", {chnId}).object());
    // Unlike the list messages, an empty array is a valid answer here and returns 0; -1 means that
    // no array came.
    if (!o || !o->value(QStringLiteral("Param")).isArray())
        return -1;
    arr = o->value(QStringLiteral("Param")).toArray();
    return static_cast<int>(arr.size());
}

int DecoderHelper::setChannelPrefer(int hdmiId, const QList<std::pair<int, int>>& chnPrefers) {
    // Each pair is a channel and its preference: {3, 1} becomes an object with ChnId 3 and Prefer
    // 1. The finished array goes in raw below, as str() would make it a quoted text.
    const QString items = objectArray(chnPrefers, [](const std::pair<int, int>& e) {
        return JsonMembers().num("ChnId", e.first).num("Prefer", e.second);
    });
    return resultCommand(230, JsonMembers().num("HdmiId", hdmiId).raw("SubParam", items).object());
}

}  // namespace vx::codecs
