#pragma once
// The two platforms that answer HTTP GET requests with XML: a camera-list page and a token
// API with servers, nodes and channels. Their getters block on the worker's own socket (no
// event loop); every reply is read in one streaming pass within the limits' XML bounds.

#include "codecs/platforms/platform_getters.h"

#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <vector>

namespace vx::codecs {

// ---- HTTP ----
// Percent-encodes a value for a URL query.
QString urlQueryValue(const QString& value);
// A URL with the value of every password-like query item replaced by "***".
QString maskedUrl(const QString& url);
// The platform's base URL: the text when it contains "http", else `format` filled with it;
// always ending in "/".
QString platformBaseUrl(const QString& address, const QString& format);
// The MD5 digest of the text's GBK bytes as 32 upper-case hexadecimal characters.
QString md5UpperHex(const QString& text);

// One blocking GET; the body or the reason it failed.
struct HttpTextResult {
    bool ok = false;
    QString text;
    QString error;
};
HttpTextResult httpGetText(const QString& url, const PlatformLimits& limits,
                           const std::atomic<bool>* stop);

// The camera-list page platform.
struct HarrowfenNode {
    QString id, name, parentId;
};
struct HarrowfenCam {
    QString parentId, id, name, ip, port;
};
struct HarrowfenSink {
    std::function<void(const HarrowfenNode&)> onNode;
    std::function<void(const HarrowfenCam&)> onCam;
};
inline const QString kHarrowfenUrlFormat = QStringLiteral("http://%1");
QString harrowfenListUrl(const PlatformLink& link);
struct HttpFetchResult {
    int code = kFetchFailed;
    QString error;
    QStringList log;  // diagnostic lines (URLs with passwords masked)
};
HttpFetchResult fetchHarrowfen(const PlatformLink& link, const HarrowfenSink& sink);
// Reads a reply text in one streaming pass within the limits' XML bounds (tests and the
// fetch); what it finds is reported once the whole text was read.
int parseHarrowfenText(const QString& text, const PlatformLimits& limits,
                       const HarrowfenSink& sink, QString* error = nullptr,
                       const std::atomic<bool>* stop = nullptr);

// The token API platform.
inline const QString kQuiltraUrlFormat = QStringLiteral("http://%1:8088/QuiltraWeb/");
struct QuiltraServer {
    int serverId = 0;
    QString serverIp;
    int serverPort = 0;
    int soapPort = 0;
    QString serverProtocol, fileSys, directory;
    int connlimit = 0;
    QString userName, userPwd;
    int serverType = 0;
};
struct QuiltraNode {
    int nodeId = 0;
    QString nodeCode, nodeName;
    int parentNodeId = 0;
    QString parentNodeCode, xpos, ypos, mapFile;
    int pointType = 0;
};
struct QuiltraChannel {
    QString cameraId, channelId;
    int useType = 0;
    QString channelName, encoderName, serverId, dvsId, dvsNo, dvsStmType;
    int prtNodeId = 0;
    QString prtNodeCode, xpos, ypos, pointType, priv;
    int mediaType = 0;
    QString transName;
    QString nodeCode;  // the node the channel was asked for
};
// 0 "", 1 "TransRaw", 2 "TransTs", 3 "TransHls", 4 "TransDec", others "".
QString quiltraTransName(int code);
struct QuiltraSink {
    std::function<void(const QuiltraNode&)> onNode;
    // Channels come after all servers are known.
    std::function<void(const QuiltraChannel&, const QuiltraServer*)> onChannel;
};
QString quiltraLoginUrl(const PlatformLink& link);
// The token API's replies read from their texts (the fetch and the fuzz target), each within
// the limits' XML bounds; false and the reason when a reply is refused. A reply without a
// count (or a count of 0) holds no records.
struct QuiltraNodeRecord {
    QuiltraNode node;
    bool child = false;  // a node below the one asked for ("NodeData"), not its parent
};
bool readQuiltraServers(const QString& text, const PlatformLimits& limits,
                        std::vector<QuiltraServer>& out, QString* error = nullptr,
                        const std::atomic<bool>* stop = nullptr);
bool readQuiltraNodes(const QString& text, const PlatformLimits& limits,
                      std::vector<QuiltraNodeRecord>& out, QString* error = nullptr,
                      const std::atomic<bool>* stop = nullptr);
bool readQuiltraChannels(const QString& text, const QString& nodeCode,
                         const PlatformLimits& limits, std::vector<QuiltraChannel>& out,
                         QString* error = nullptr, const std::atomic<bool>* stop = nullptr);
HttpFetchResult fetchQuiltra(const PlatformLink& link, const QuiltraSink& sink);

}  // namespace vx::codecs
