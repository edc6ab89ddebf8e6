#include "codecs/decoder_texts.h"
#include "codecs/platforms/platform_getters.h"
#include "foundation/text/gbk_codec.h"

#include <QCryptographicHash>
#include <QDomDocument>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QSet>
#include <QTimer>
#include <QUrl>

namespace vx::codecs {

QString urlQueryValue(const QString& value) {
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

QString maskedUrl(const QString& url) {
    static const QRegularExpression re(
        QStringLiteral("([?&](?:psw|pwd|pass|password|userpwd)=)[^&]*"),
        QRegularExpression::CaseInsensitiveOption);
    QString out = url;
    out.replace(re, QStringLiteral("\\1***"));
    return out;
}

QString platformBaseUrl(const QString& address, const QString& format) {
    QString url = address.contains(QLatin1String("http")) ? address : format.arg(address);
    if (!url.endsWith(u'/'))
        url += u'/';
    return url;
}

QString md5UpperHex(const QString& text) {
    return QString::fromLatin1(
        QCryptographicHash::hash(gbk::encode(text), QCryptographicHash::Md5).toHex().toUpper());
}

HttpTextResult httpGetText(const QString& url, const PlatformLimits& limits,
                           const std::atomic<bool>* stop) {
    HttpTextResult r;
    QNetworkAccessManager net;
    QNetworkRequest request{QUrl(url)};
    request.setTransferTimeout(limits.timeoutMs);
    QNetworkReply* reply = net.get(request);
    QEventLoop loop;
    bool tooLarge = false;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QObject::connect(reply, &QNetworkReply::downloadProgress, &loop,
                     [&](qint64 received, qint64 total) {
                         if (received > limits.maxReplyBytes || total > limits.maxReplyBytes) {
                             tooLarge = true;
                             reply->abort();
                         }
                     });
    // The whole request is bounded as well, and a stop ends it early.
    QTimer watch;
    QElapsedTimer started;
    started.start();
    QObject::connect(&watch, &QTimer::timeout, &loop, [&] {
        if ((stop && stop->load()) || started.elapsed() > qint64(limits.timeoutMs) * 3)
            reply->abort();
    });
    watch.start(50);
    if (!reply->isFinished())
        loop.exec();
    watch.stop();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (tooLarge) {
        r.error = QStringLiteral("the reply is larger than %1 bytes").arg(limits.maxReplyBytes);
    } else if (reply->error() != QNetworkReply::NoError) {
        r.error = reply->errorString();
    } else if (status >= 400) {
        r.error = QStringLiteral("HTTP %1").arg(status);
    } else {
        const QByteArray body = reply->readAll();
        if (body.isEmpty())
            r.error = QStringLiteral("empty reply");
        else {
            r.ok = true;
            r.text = QString::fromUtf8(body);
        }
    }
    delete reply;
    return r;
}

namespace {

// An error that ends a fetch with its code.
struct PlatformFailure {
    int code;
    QString message;
};

QString platformGet(const QString& url, const PlatformLink& link, int& requests, QStringList& log) {
    if (++requests > link.limits.maxRequests)
        throw PlatformFailure{kFetchFailed,
                              QStringLiteral("more than %1 requests").arg(link.limits.maxRequests)};
    const HttpTextResult r = httpGetText(url, link.limits, link.stop);
    if (!r.ok) {
        log << QStringLiteral("%1: %2").arg(maskedUrl(url), r.error);
        throw PlatformFailure{kFetchConnectFailed, r.error};
    }
    return r.text;
}

QDomElement platformXmlRoot(const QString& text, QDomDocument& doc) {
    QString why;
    int line = 0;
    if (!doc.setContent(text, &why, &line))
        throw PlatformFailure{kFetchFailed, QStringLiteral("line %1: %2").arg(line).arg(why)};
    return doc.documentElement();
}

struct HarrowfenWalk {
    const HarrowfenSink& sink;
    int maxDepth;
    bool tooDeep = false;

    void walk(const QDomElement& n, const QDomElement* parent, int depth) {
        if (depth > maxDepth) {
            tooDeep = true;
            return;
        }
        for (QDomElement c = n.firstChildElement(); !c.isNull(); c = c.nextSiblingElement()) {
            if (c.tagName() == QLatin1String("node")) {
                if (sink.onNode)
                    sink.onNode({c.attribute(QStringLiteral("id")),
                                 c.attribute(QStringLiteral("name")),
                                 parent ? parent->attribute(QStringLiteral("id")) : QString()});
                walk(c, &c, depth + 1);
            } else if (c.tagName() == QLatin1String("cam")) {
                if (sink.onCam)
                    sink.onCam({(parent ? *parent : n).attribute(QStringLiteral("id")),
                                c.attribute(QStringLiteral("id")),
                                c.attribute(QStringLiteral("name")),
                                c.attribute(QStringLiteral("ip")),
                                c.attribute(QStringLiteral("port"))});
            }
        }
    }
};

}  // namespace

QString harrowfenListUrl(const PlatformLink& link) {
    return platformBaseUrl(link.host, kHarrowfenUrlFormat) +
           QStringLiteral("getdeccamlist.jsp?user=") + urlQueryValue(link.userName) +
           QStringLiteral("&psw=") + md5UpperHex(link.password);
}

int parseHarrowfenText(const QString& text, int maxDepth, const HarrowfenSink& sink,
                       QString* error) {
    QDomDocument doc;
    QString why;
    int line = 0;
    if (!doc.setContent(text, &why, &line)) {
        if (error)
            *error = QStringLiteral("line %1: %2").arg(line).arg(why);
        return kFetchFailed;
    }
    const QDomElement root = doc.documentElement();
    if (root.tagName() != QLatin1String("response") ||
        root.attribute(QStringLiteral("code")) != QLatin1String("200")) {
        if (error)
            *error = QStringLiteral("the platform answered %1 code %2")
                         .arg(root.tagName(), root.attribute(QStringLiteral("code")));
        return kFetchFailed;
    }
    HarrowfenWalk w{sink, maxDepth};
    w.walk(root, nullptr, 0);
    if (w.tooDeep) {
        if (error)
            *error = QStringLiteral("groups nested deeper than %1 levels").arg(maxDepth);
        return kFetchFailed;
    }
    return kFetchOk;
}

HttpFetchResult fetchHarrowfen(const PlatformLink& link, const HarrowfenSink& sink) {
    HttpFetchResult r;
    const QString url = harrowfenListUrl(link);
    r.log << maskedUrl(url);
    try {
        int requests = 0;
        const QString text = platformGet(url, link, requests, r.log);
        r.code = parseHarrowfenText(text, link.limits.maxDepth, sink, &r.error);
    } catch (const PlatformFailure& f) {
        r.code = f.code;
        r.error = f.message;
    }
    return r;
}

// ---- Token API ----

QString quiltraTransName(int code) {
    switch (code) {
        case 1:
            return QStringLiteral("TransRaw");
        case 2:
            return QStringLiteral("TransTs");
        case 3:
            return QStringLiteral("TransHls");
        case 4:
            return QStringLiteral("TransDec");
        default:
            return {};
    }
}

QString quiltraLoginUrl(const PlatformLink& link) {
    return platformBaseUrl(link.host, kQuiltraUrlFormat) + QStringLiteral("Login?userid=") +
           urlQueryValue(link.userName) + QStringLiteral("&userpwd=") +
           urlQueryValue(link.password) + QStringLiteral("&Maptype=0");
}

namespace {

QString quiltraText(const QDomElement& e, const char* name) {
    return e.firstChildElement(QString::fromLatin1(name)).text();
}

int quiltraInt(const QDomElement& e, const char* name) {
    return quiltraText(e, name).trimmed().toInt();
}

bool quiltraHasCount(const QDomElement& root, const char* name) {
    const QDomElement c = root.firstChildElement(QString::fromLatin1(name));
    const QString t = c.text().trimmed();
    return !c.isNull() && !t.isEmpty() && t != QLatin1String("0");
}

class QuiltraFetch {
public:
    QuiltraFetch(const PlatformLink& link, const QuiltraSink& sink, HttpFetchResult& r)
        : link_(link), sink_(sink), r_(r), base_(platformBaseUrl(link.host, kQuiltraUrlFormat)) {}

    void run() {
        login();
        servers();
        nodes(QString(), 0);
        for (const QuiltraNode& n : nodes_)
            channels(n.nodeCode);
    }

private:
    QString get(const QString& url) { return platformGet(url, link_, requests_, r_.log); }

    void login() {
        const QString url = quiltraLoginUrl(link_);
        // The address carries the password: only its masked form is logged.
        r_.log << QStringLiteral("登录地址:::") + maskedUrl(url);
        const QString text = get(url);
        QDomDocument doc;
        QDomElement root;
        QString why;
        if (doc.setContent(text, &why))
            root = doc.documentElement();
        session_ = quiltraText(root, "token");
        if (session_.isEmpty()) {
            if (quiltraText(root, "text").compare(QLatin1String("Error"), Qt::CaseInsensitive) == 0)
                throw PlatformFailure{kFetchLoginFailed, QStringLiteral("login refused")};
            throw PlatformFailure{kFetchConnectFailed, QStringLiteral("no token in the reply")};
        }
    }

    QString session() const { return urlQueryValue(session_); }

    void servers() {
        QDomDocument doc;
        const QDomElement root =
            platformXmlRoot(get(base_ + QStringLiteral("GetServerInfo?SessionId=") + session()), doc);
        if (!quiltraHasCount(root, "ServerNum"))
            return;
        const QDomElement list = root.firstChildElement(QStringLiteral("ServerInfo"));
        for (QDomElement e = list.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
            QuiltraServer s;
            s.serverId = quiltraInt(e, "ServerId");
            s.serverIp = quiltraText(e, "ServerIp");
            s.serverPort = quiltraInt(e, "ServerPort");
            s.soapPort = quiltraInt(e, "SoapPort");
            s.serverProtocol = quiltraText(e, "ServerProtocol");
            s.fileSys = quiltraText(e, "FileSys");
            s.directory = quiltraText(e, "Directory");
            s.connlimit = quiltraInt(e, "Connlimit");
            s.userName = quiltraText(e, "UserName");
            s.userPwd = quiltraText(e, "UserPwd");
            s.serverType = quiltraInt(e, "ServerType");
            servers_.push_back(s);
        }
    }

    void nodes(const QString& code, int depth) {
        // A node tree that names a node again, or runs deeper than any site, ends here.
        if (depth > link_.limits.maxDepth) {
            r_.log << QStringLiteral("node %1: deeper than %2 levels, not followed")
                          .arg(code)
                          .arg(link_.limits.maxDepth);
            return;
        }
        asked_.insert(code);
        QDomDocument doc;
        const QDomElement root = platformXmlRoot(
            get(base_ + QStringLiteral("GetNodeInfo?SessionId=") + session() +
                QStringLiteral("&NodeCode=") + urlQueryValue(code)),
            doc);
        if (!quiltraHasCount(root, "NodeNum"))
            return;
        QStringList next;
        const QDomElement list = root.firstChildElement(QStringLiteral("NodeInfo"));
        for (QDomElement e = list.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
            const bool child = e.tagName() == QLatin1String("NodeData");
            if (!child && e.tagName() != QLatin1String("ParentNodeData"))
                continue;
            QuiltraNode n;
            n.nodeId = quiltraInt(e, "NodeId");
            n.nodeCode = quiltraText(e, "NodeCode");
            n.nodeName = quiltraText(e, "NodeName");
            n.parentNodeId = quiltraInt(e, "ParentNodeId");
            n.parentNodeCode = quiltraText(e, "ParentNodeCode");
            n.xpos = quiltraText(e, "Xpos");
            n.ypos = quiltraText(e, "Ypos");
            n.mapFile = quiltraText(e, "MapFile");
            n.pointType = quiltraInt(e, "PointType");
            if (seen_.contains(n.nodeCode))
                continue;  // reported already
            seen_.insert(n.nodeCode);
            if (int(nodes_.size()) >= link_.limits.maxRecords)
                throw PlatformFailure{kFetchFailed, QStringLiteral("more than %1 nodes")
                                                        .arg(link_.limits.maxRecords)};
            nodes_.push_back(n);
            if (sink_.onNode)
                sink_.onNode(n);
            if (child)
                next << n.nodeCode;
        }
        for (const QString& c : next) {
            if (!asked_.contains(c))
                nodes(c, depth + 1);
        }
    }

    void channels(const QString& code) {
        QDomDocument doc;
        const QDomElement root = platformXmlRoot(
            get(base_ + QStringLiteral("GetChannelInfo?SessionId=") + session() +
                QStringLiteral("&NodeCode=") + urlQueryValue(code)),
            doc);
        if (!quiltraHasCount(root, "ChNum"))
            return;
        const QDomElement list = root.firstChildElement(QStringLiteral("ChInfo"));
        for (QDomElement e = list.firstChildElement(QStringLiteral("ChannelData")); !e.isNull();
             e = e.nextSiblingElement(QStringLiteral("ChannelData"))) {
            if (++channelCount_ > link_.limits.maxRecords)
                throw PlatformFailure{kFetchFailed, QStringLiteral("more than %1 channels")
                                                        .arg(link_.limits.maxRecords)};
            QuiltraChannel c;
            c.nodeCode = code;
            c.cameraId = quiltraText(e, "CameraId");
            c.channelId = quiltraText(e, "ChannelId");
            c.useType = quiltraInt(e, "UseType");
            c.channelName = quiltraText(e, "ChannelName");
            c.encoderName = quiltraText(e, "EncoderName");
            c.serverId = quiltraText(e, "ServerId");
            c.dvsId = quiltraText(e, "DvsId");
            c.dvsNo = quiltraText(e, "DvsNo");
            c.dvsStmType = quiltraText(e, "DvsStmType");
            c.prtNodeId = quiltraInt(e, "PrtNodeId");
            c.prtNodeCode = quiltraText(e, "PrtNodeCode");
            c.xpos = quiltraText(e, "Xpos");
            c.ypos = quiltraText(e, "Ypos");
            c.pointType = quiltraText(e, "PointType");
            c.priv = quiltraText(e, "Priv");
            c.mediaType = quiltraInt(e, "MediaType");
            c.transName = quiltraTransName(quiltraInt(e, "TransName"));
            const QuiltraServer* server = nullptr;
            const int id = c.serverId.trimmed().toInt();
            for (const QuiltraServer& s : servers_) {
                if (s.serverId == id) {
                    server = &s;
                    break;
                }
            }
            if (sink_.onChannel)
                sink_.onChannel(c, server);
        }
    }

    const PlatformLink& link_;
    const QuiltraSink& sink_;
    HttpFetchResult& r_;
    QString base_;
    QString session_;
    int requests_ = 0;
    int channelCount_ = 0;
    std::vector<QuiltraServer> servers_;
    std::vector<QuiltraNode> nodes_;
    QSet<QString> asked_;
    QSet<QString> seen_;
};

}  // namespace

HttpFetchResult fetchQuiltra(const PlatformLink& link, const QuiltraSink& sink) {
    HttpFetchResult r;
    try {
        QuiltraFetch(link, sink, r).run();
        r.code = kFetchOk;
    } catch (const PlatformFailure& f) {
        r.code = f.code;
        r.error = f.message;
    }
    for (const QString& line : r.log)
        decoderDebugLog(line);
    return r;
}

}  // namespace vx::codecs
