#pragma once
// The codec JSON client: one command at a time to a decoder or encoder card in the wall
// controller or to a stand-alone codec box, over the codec's web port (HTTP/1.0 POST of the
// JSON to the base URL) or through the controller's pass-through. Every message method builds
// its request, sends it once and checks the answer against the message catalogue.
//
// Return values: 0 done, -1 no matching answer (nothing came back, the answer was not a JSON
// object, it carried another "MsgType" or lacked its data), a positive code from the codec
// (decoderErrorText). A malformed answer is a failure value, never an exception.
//
// An instance is used by one thread at a time; it keeps no connection between calls.

#include "codecs/json_writer.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <atomic>
#include <functional>
#include <optional>

namespace vx::codecs {

class CodecPassThroughLink;
struct MessageRow;

inline constexpr int kCodecHttpPort = 8088;
inline constexpr char kDefaultBaseUrl[] = "http://192.168.1.100:8088";

// "http://<ip>:8088"
QString codecBaseUrl(const QString& ip, int port = kCodecHttpPort);

// One window of a decoder output.
struct ChannelEntry {
    int chnId = 1;
    int enable = 1;
    int connectType = 3;  // 0 private (stream media server), 1 onvif, 3 rtsp
    int netType = 0;      // 0 TCP, 1 UDP
    QString url;
    int serverPort = 0;
    int serverChn = 0;
    QString userName;
    QString password;
};
QString channelJson(const ChannelEntry& e);
// The window switched off.
QString disabledChannelJson(int chnId);
// Completes a channel list for an output of `count` windows: every window 1..count whose
// '"ChnId":<n>,' does not occur gets its switched-off entry appended, in increasing order; the
// list "-" (no window) is replaced by them.
QString completeChannelList(const QString& list, int count);

struct DeviceInfo {
    int devType = 0;
    QString typeText;
    QString devId;
    QString version;
};

struct LogQuery {
    int logType = 0;
    qint64 startTime = 0;  // local-time seconds since 1970
    qint64 endTime = 0;
    int startIndex = 0;
    int queryCnt = 0;
};

struct NetworkEntry {
    int ethId = 0;
    QString ip, subNetMask, gateWay, mac;
};

struct IpMask {
    QString ip, subMask;
};

struct MultiIpEdit {
    QString originalIp, subMask, destIp, destSubMask;
};

struct UserAccount {
    QString userName;  // plain text (the wire carries them coded)
    QString userPass;
};

struct VideoParam {
    int chnId = 1, streamId = 0, encodeMode = 0, picQuality = 0, bitRate = 0, bitRateType = 0,
        frameRate = 0, imageSize = 0, iFrameInterval = 0, profile = 0;
};

struct MultiCastEntry {
    int chnId = 1, streamId = 0;
    bool enable = false;
    QString addr;  // used when enabled
    int port = 0;
};

struct DecodeAbility {
    int total = 0, totalCur = 0, totalSet = 0, count = 0;
    QJsonArray channels;
};

class DecoderHelper {
public:
    DecoderHelper() = default;
    DecoderHelper(const DecoderHelper&) = delete;
    DecoderHelper& operator=(const DecoderHelper&) = delete;

    QString baseUrl = QString::fromLatin1(kDefaultBaseUrl);
    bool useHttp = true;
    int ctrlPort = 1;
    int cardSlot = 0;  // 0: the card is not addressed through the controller

    // The last failure ("<url> <- <reason>"); cleared by a request that gets an answer.
    QString lastError() const { return lastError_; }
    // The last request went nowhere: no connection to the codec could be made (refused, or
    // none in time), so it cannot take effect later.
    bool lastNotSent() const { return lastNotSent_; }
    bool busy() const { return busy_.load(); }

    // Observer of requests and replies (account fields masked).
    std::function<void(const QString& url, const QString& text)> onLog;

    void setPassThrough(CodecPassThroughLink* link) { passThrough_ = link; }
    // While the flag is set, waits end early and requests fail.
    void setStopFlag(const std::atomic<bool>* stop) { stop_ = stop; }
    // The next request goes through this gate once connected (see HttpPostOptions::sendGate).
    void setSendGate(std::function<qint64(qintptr, const QByteArray&)> gate) {
        sendGate_ = std::move(gate);
    }
    void setTimeouts(int connectMs, int readMs) {
        connectTimeoutMs_ = connectMs;
        readTimeoutMs_ = readMs;
    }

    // One request by the transport the fields select; the reply text, empty on failure.
    QString sendCommand(const QString& json);
    // The HTTP transport alone.
    QString postJson(const QString& json);

    // Device and maintenance
    std::optional<DeviceInfo> getDeviceInfo();
    int reboot();
    int restoreDefaults();
    int getPrefer();
    int setPrefer(int prefer);
    QString getBackColor();  // empty on failure
    int setBackColor(const QString& colorText);
    // The number of entries copied into logs; -1.
    int queryLogs(const LogQuery& q, int& totalCnt, QJsonArray& logs);

    // Network
    int getNetwork(const QList<int>& ethIds, QJsonArray& arr);
    int setNetwork(const QList<NetworkEntry>& entries);
    int getDns(QJsonObject& obj);
    int setDns(const QString& firstDns, const QString& secondDns);
    int getMultiIpList(QJsonArray& arr);
    int addMultiIp(const QList<IpMask>& entries);
    int editMultiIp(const QList<MultiIpEdit>& entries);
    int deleteMultiIp(const QList<IpMask>& entries);

    // User accounts
    int addUser(const QString& superUser, const QString& superPass, const QString& user,
                const QString& pass);
    int deleteUser(const QString& superUser, const QString& superPass, const QString& user);
    int changePassword(const QString& superUser, const QString& superPass, const QString& user,
                       const QString& pass, const QString& newPass);
    int getUserList(const QString& superUser, const QString& superPass, QList<UserAccount>& users);

    // Encoder streams
    int getVideoParam(const QList<int>& chnIds, int streamId, QJsonArray& arr);  // 0: none
    int setVideoParam(const QList<VideoParam>& params, int& errCount, QList<int>& errors);
    int getOsd(const QList<int>& chnIds, QJsonArray& arr);
    int setOsd(int chnId, const QString& chnName, const QString& osdColor, int positionX,
               int positionY, int showAble);
    int getMultiCast(const QList<int>& chnIds, int streamId, QJsonArray& arr);
    int setMultiCast(const QList<MultiCastEntry>& entries);

    // Decoder channels and decoding
    int getPreviewMode(const QList<int>& hdmiIds, QJsonArray& arr);  // 0: none
    int setPreviewMode(const QList<std::pair<int, int>>& hdmiModes);
    // 0 with the panes' channel objects; -1 when nothing usable came back, an empty list
    // included (the card has no source on the panes asked): `emptyList` tells that failure from
    // the others.
    int getChannelConfig(int hdmiId, const QList<int>& chnIds, QJsonArray& arr,
                         bool* emptyList = nullptr);
    // channelList: channel objects joined by commas.
    int setChannelConfig(int hdmiId, const QString& channelList);
    int preConnectChannels(int hdmiId, const QString& channelList);
    int applyPreConnect();
    int getDecodeAbility(int hdmiId, const QList<int>& chnIds, DecodeAbility& out);
    QString getConnStatusText(int hdmiId);
    int getConnState(int hdmiId, const QList<int>& chnIds);
    int clearVideoSource(int hdmiId, int clearType);
    int getChannelPrefer(int hdmiId, int chnId, QJsonArray& arr);
    int setChannelPrefer(int hdmiId, const QList<std::pair<int, int>>& chnPrefers);

    // The request text of a message: {"MsgType":n} or {"MsgType":n,"Param":param}.
    static QString request(int type, const QString& param = QString());

private:
    // The answer object when it is a JSON object whose "MsgType" is type + 1.
    std::optional<QJsonObject> exchange(int type, const QString& param);
    // Result-code messages: the code, or -1.
    int resultCommand(int type, const QString& param = QString());
    // "Param" when it is an object; a result code in its place is logged.
    std::optional<QJsonObject> objectCommand(int type, const QString& param = QString());
    // "Param" when it is a non-empty array.
    std::optional<QJsonArray> listCommand(int type, const QString& param);
    QString masked(const QString& text) const;
    void log(const QString& text);

    QString lastError_;
    bool lastNotSent_ = false;
    std::atomic<bool> busy_{false};
    CodecPassThroughLink* passThrough_ = nullptr;
    const std::atomic<bool>* stop_ = nullptr;
    const MessageRow* current_ = nullptr;
    int connectTimeoutMs_ = 5000;
    std::function<qint64(qintptr, const QByteArray&)> sendGate_;
    int readTimeoutMs_ = 3000;
};

}  // namespace vx::codecs
