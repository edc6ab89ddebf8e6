/*
 * Gets camera catalogues from two kinds of HTTP platform and passes the records to callbacks in
 * the caller's sink. Every request goes through platformGet, which counts it against the limit and
 * throws PlatformFailure on trouble; fetchHarrowfen and fetchQuiltra catch that and turn it into a
 * code and an error text. The first fetch reads one page and reports nothing until the page has
 * been accepted. The second logs in for a token, then loads servers, walks the node tree and asks
 * for the channels of each node found, reporting as it goes, so its sink may have received records
 * before a failure.
 */
#include "codecs/platforms/platform_http.h"

#include "codecs/codec_http.h"
#include "codecs/decoder_texts.h"
#include "foundation/formats/bounded_xml.h"
#include "foundation/text/gbk_codec.h"

#include <QCryptographicHash>
#include <QRegularExpression>
#include <QSet>
#include <QUrl>
#include <QXmlStreamReader>
#include <variant>

namespace vx::codecs {

// The value is encoded from its UTF-8 bytes, so "a&b" becomes "a%26b" and cannot start a new query
// item. The result is pure ASCII, which makes the Latin-1 conversion lossless.
QString urlQueryValue(const QString& value) {
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

QString maskedUrl(const QString& url) {
    // A name has to stand whole between "?" or "&" and "=", and the value runs up to the next "&":
    // "?user=a&psw=12AB" turns into "?user=a&psw=***". This relies on passwords being
    // percent-encoded or hashed before they enter the URL, since a raw "&" would end the match
    // early.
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
    // Hashing GBK bytes matters for non-ASCII text, whose UTF-8 bytes would give another digest.
    // toHex() yields lower-case digits, hence the upper-casing.
    return QString::fromLatin1(
        QCryptographicHash::hash(gbk::encode(text), QCryptographicHash::Md5).toHex().toUpper());
}

HttpTextResult httpGetText(const QString& url, const PlatformLimits& limits,
                           const std::atomic<bool>* stop) {
    // A blocking socket of the worker the fetch runs on: no event loop, every wait bounded,
    // the stop flag looked at in each wait.
    HttpPostOptions o;
    o.connectTimeoutMs = limits.timeoutMs;
    o.readTimeoutMs = limits.timeoutMs;
    o.maxReplyBytes = limits.maxReplyBytes;
    o.stop = stop;
    const HttpPostResult reply = httpSend("GET", url, QByteArray(), QByteArray(), o);
    HttpTextResult r;
    if (!reply.ok) {
        // The size refusal is recognised by its exact message, so this literal has to stay equal
        // to the one httpSend returns; otherwise the text naming the limit is no longer produced.
        r.error = reply.error == QLatin1String("Reply too large.")
                      ? QStringLiteral("the reply is larger than %1 bytes").arg(limits.maxReplyBytes)
                      : reply.error;
    } else if (reply.body.isEmpty()) {
        // A reply without a body counts as a failure even though the transfer succeeded, because
        // there would be no XML to read.
        r.error = QStringLiteral("empty reply");
    } else {
        r.ok = true;
        // The body is decoded as UTF-8 whatever encoding its XML declaration names; the readers
        // below work on the decoded text.
        r.text = QString::fromUtf8(reply.body);
    }
    return r;
}


namespace {

// An error that ends a fetch with its code.
struct PlatformFailure {
    // Thrown by platformGet and by the steps of QuiltraFetch. A function that calls these has to
    // catch it, as the two fetch functions do, or it leaves the module as an exception.
    int code;
    QString message;
};

QString platformGet(const QString& url, const PlatformLink& link, int& requests, QStringList& log) {
    // The count goes up before anything is sent, so failed requests count too. With maxRequests at
    // 3, three requests go out and the fourth throws without touching the network.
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

// The camera-list page as it streams by: nodes and cameras are reported only below the
// response element and groups ("node"), each camera with its group's id (the response's
// own id at the top), each group with its parent group's id (empty at the top). What is
// found is reported once the whole page has been read.
class HarrowfenReader : public XmlVisitor {
public:
    bool start(const QXmlStreamReader& r, int depth) override {
        const QStringView name = r.qualifiedName();
        const QXmlStreamAttributes a = r.attributes();
        // The vectors serve as a stack indexed by level, with depth starting at 1. Shrinking to
        // the current depth drops what closed elements left behind, so no end-of-element handling
        // is needed: after a level 3 element, its parent's next sibling at level 2 cuts the stack
        // to two entries and overwrites the second.
        ids_.resize(std::size_t(depth));
        open_.resize(std::size_t(depth));
        ids_[std::size_t(depth - 1)] = a.value(QLatin1String("id")).toString();
        open_[std::size_t(depth - 1)] = false;
        if (depth == 1) {
            const QString code = a.value(QLatin1String("code")).toString();
            // The root decides whether the page is accepted: it must be named "response" and carry
            // code "200", compared as text. A missing code attribute is refused as well.
            if (name != u"response" || code != QLatin1String("200")) {
                rejection = QStringLiteral("the platform answered %1 code %2")
                                .arg(name.toString(), code);
                return false;
            }
            open_[0] = true;
            return true;
        }
        // An element below a closed one stays closed itself, so one unknown element silences its
        // whole subtree: a "node" inside response/other is not reported. The same holds for
        // whatever stands below a "cam".
        if (!open_[std::size_t(depth - 2)])
            return true;
        // The empty parent marks a top-level group; the catalogue builder recognises it and uses
        // that group as the server root.
        const QString parent = depth == 2 ? QString() : ids_[std::size_t(depth - 2)];
        if (name == u"node") {
            found_.push_back(HarrowfenNode{ids_[std::size_t(depth - 1)],
                                           a.value(QLatin1String("name")).toString(), parent});
            open_[std::size_t(depth - 1)] = true;
        } else if (name == u"cam") {
            found_.push_back(HarrowfenCam{ids_[std::size_t(depth - 2)],
                                          ids_[std::size_t(depth - 1)],
                                          a.value(QLatin1String("name")).toString(),
                                          a.value(QLatin1String("ip")).toString(),
                                          a.value(QLatin1String("port")).toString()});
        }
        return true;
    }

    // Replays the findings in document order, so a group reaches the sink before the groups and
    // cameras inside it. The receiver looks parents up by id and depends on that order. A callback
    // that is not set is skipped.
    void report(const HarrowfenSink& sink) const {
        for (const auto& f : found_) {
            if (const auto* n = std::get_if<HarrowfenNode>(&f)) {
                if (sink.onNode)
                    sink.onNode(*n);
            } else if (sink.onCam) {
                sink.onCam(std::get<HarrowfenCam>(f));
            }
        }
    }

private:
    std::vector<QString> ids_;  // of the open elements, by level
    std::vector<bool> open_;    // whether what is below an open element is reported
    // One list for both kinds keeps nodes and cameras in their common document order, which two
    // separate lists would lose.
    std::vector<std::variant<HarrowfenNode, HarrowfenCam>> found_;
};

}  // namespace

// The password travels as a digest, whose hexadecimal characters need no encoding; the user name
// can hold anything and is percent-encoded.
QString harrowfenListUrl(const PlatformLink& link) {
    return platformBaseUrl(link.host, kHarrowfenUrlFormat) +
           QStringLiteral("getdeccamlist.jsp?user=") + urlQueryValue(link.userName) +
           QStringLiteral("&psw=") + md5UpperHex(link.password);
}

int parseHarrowfenText(const QString& text, const PlatformLimits& limits,
                       const HarrowfenSink& sink, QString* error,
                       const std::atomic<bool>* stop) {
    HarrowfenReader reader;
    const XmlReadResult read = readBoundedXml(text, platformXmlBounds(limits, stop), reader);
    if (!read.ok()) {
        // The error pointer may be null. Excess depth gets its own text because the limit can be
        // named there in terms of groups; other refusals use the general description.
        if (error)
            *error = read.refusal == XmlRefusal::TooDeep
                         ? QStringLiteral("groups nested deeper than %1 levels").arg(limits.maxDepth)
                         : describeXmlRefusal(read);
        return kFetchFailed;
    }
    // Reached for an accepted page alone, so a refused or stopped read leaves the sink untouched.
    reader.report(sink);
    return kFetchOk;
}

// The masked URL is logged before the request, so it is present even if the request fails. The log
// is handed back and not printed here, unlike in fetchQuiltra.
HttpFetchResult fetchHarrowfen(const PlatformLink& link, const HarrowfenSink& sink) {
    HttpFetchResult r;
    const QString url = harrowfenListUrl(link);
    r.log << maskedUrl(url);
    try {
        int requests = 0;
        const QString text = platformGet(url, link, requests, r.log);
        r.code = parseHarrowfenText(text, link.limits, sink, &r.error, link.stop);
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

// The password is sent encoded but not hashed, so this URL must pass through maskedUrl before it
// is logged. The item name "userpwd" is one of those the mask knows; renaming it here means
// extending that pattern too.
QString quiltraLoginUrl(const PlatformLink& link) {
    return platformBaseUrl(link.host, kQuiltraUrlFormat) + QStringLiteral("Login?userid=") +
           urlQueryValue(link.userName) + QStringLiteral("&userpwd=") +
           urlQueryValue(link.password) + QStringLiteral("&Maptype=0");
}

namespace {

QString quiltraText(const XmlTree& doc, int e, const char* name) {
    return doc.childText(e, QString::fromLatin1(name));
}

// Text that is empty, not a whole number or outside the int range comes out as 0, so callers
// cannot tell it from a real 0. Surrounding blanks are ignored: " 8 " gives 8.
int quiltraInt(const XmlTree& doc, int e, const char* name) {
    return quiltraText(doc, e, name).trimmed().toInt();
}

// The number itself is not compared with the records present. A count of "5" above three entries
// still yields three; just a missing, blank or "0" count means there is no list to read.
bool quiltraHasCount(const XmlTree& doc, const char* name) {
    const int c = doc.firstChild(doc.root(), QString::fromLatin1(name));
    const QString t = doc.text(c).trimmed();
    return c >= 0 && !t.isEmpty() && t != QLatin1String("0");
}

// Reads a token API reply whose root holds a count and a list: the list element, -1 when the
// count is missing or 0; nullopt (with the reason) when the reply is refused.
std::optional<int> quiltraList(const QString& text, const PlatformLimits& limits,
                               const std::atomic<bool>* stop, const char* countName,
                               const char16_t* listName, XmlTree& doc, QString* error) {
    // The three results must stay apart: nullopt is a refused reply and becomes an error, a
    // negative index is a valid reply without records, and anything else is the list element to
    // walk.
    const XmlReadResult read = readBoundedXmlTree(text, platformXmlBounds(limits, stop), doc);
    if (!read.ok()) {
        if (error)
            *error = describeXmlRefusal(read);
        return std::nullopt;
    }
    if (!quiltraHasCount(doc, countName))
        return -1;
    return doc.firstChild(doc.root(), QStringView(listName));
}

}  // namespace

bool readQuiltraServers(const QString& text, const PlatformLimits& limits,
                        std::vector<QuiltraServer>& out, QString* error,
                        const std::atomic<bool>* stop) {
    XmlTree doc;
    const std::optional<int> found =
        quiltraList(text, limits, stop, "ServerNum", u"ServerInfo", doc, error);
    // This tests whether there is a result at all. An index of -1 passes here and is treated below
    // as an empty but successful reply.
    if (!found)
        return false;
    const int list = *found;
    if (list < 0)
        return true;
    // Each child of the list is taken as a server whatever its name, whereas the node and channel
    // readers check names. Records are appended, so earlier contents of the output vector stay.
    for (int e = doc.firstChild(list); e >= 0; e = doc.nextSibling(e)) {
        QuiltraServer s;
        s.serverId = quiltraInt(doc, e, "ServerId");
        s.serverIp = quiltraText(doc, e, "ServerIp");
        s.serverPort = quiltraInt(doc, e, "ServerPort");
        s.soapPort = quiltraInt(doc, e, "SoapPort");
        s.serverProtocol = quiltraText(doc, e, "ServerProtocol");
        s.fileSys = quiltraText(doc, e, "FileSys");
        s.directory = quiltraText(doc, e, "Directory");
        s.connlimit = quiltraInt(doc, e, "Connlimit");
        s.userName = quiltraText(doc, e, "UserName");
        s.userPwd = quiltraText(doc, e, "UserPwd");
        s.serverType = quiltraInt(doc, e, "ServerType");
        out.push_back(s);
    }
    return true;
}

bool readQuiltraNodes(const QString& text, const PlatformLimits& limits,
                      std::vector<QuiltraNodeRecord>& out, QString* error,
                      const std::atomic<bool>* stop) {
    XmlTree doc;
    const std::optional<int> found =
        quiltraList(text, limits, stop, "NodeNum", u"NodeInfo", doc, error);
    if (!found)
        return false;
    const int list = *found;
    if (list < 0)
        return true;
    for (int e = doc.firstChild(list); e >= 0; e = doc.nextSibling(e)) {
        // Both element names carry the same fields; the flag is what separates them.
        // QuiltraFetch::nodes descends into children only, so swapping the two would send it up
        // the tree.
        const bool child = doc.at(e).name == QLatin1String("NodeData");
        if (!child && doc.at(e).name != QLatin1String("ParentNodeData"))
            continue;
        QuiltraNode n;
        n.nodeId = quiltraInt(doc, e, "NodeId");
        n.nodeCode = quiltraText(doc, e, "NodeCode");
        n.nodeName = quiltraText(doc, e, "NodeName");
        n.parentNodeId = quiltraInt(doc, e, "ParentNodeId");
        n.parentNodeCode = quiltraText(doc, e, "ParentNodeCode");
        n.xpos = quiltraText(doc, e, "Xpos");
        n.ypos = quiltraText(doc, e, "Ypos");
        n.mapFile = quiltraText(doc, e, "MapFile");
        n.pointType = quiltraInt(doc, e, "PointType");
        out.push_back({n, child});
    }
    return true;
}

bool readQuiltraChannels(const QString& text, const QString& nodeCode,
                         const PlatformLimits& limits, std::vector<QuiltraChannel>& out,
                         QString* error, const std::atomic<bool>* stop) {
    XmlTree doc;
    const std::optional<int> found =
        quiltraList(text, limits, stop, "ChNum", u"ChInfo", doc, error);
    if (!found)
        return false;
    const int list = *found;
    if (list < 0)
        return true;
    for (int e = doc.firstChild(list, u"ChannelData"); e >= 0;
         e = doc.nextSibling(e, u"ChannelData")) {
        QuiltraChannel c;
        // The code comes from the request, not from the reply, and decides which group the channel
        // is filed under. The parent code in the reply is kept separately.
        c.nodeCode = nodeCode;
        c.cameraId = quiltraText(doc, e, "CameraId");
        c.channelId = quiltraText(doc, e, "ChannelId");
        c.useType = quiltraInt(doc, e, "UseType");
        c.channelName = quiltraText(doc, e, "ChannelName");
        c.encoderName = quiltraText(doc, e, "EncoderName");
        c.serverId = quiltraText(doc, e, "ServerId");
        c.dvsId = quiltraText(doc, e, "DvsId");
        c.dvsNo = quiltraText(doc, e, "DvsNo");
        c.dvsStmType = quiltraText(doc, e, "DvsStmType");
        c.prtNodeId = quiltraInt(doc, e, "PrtNodeId");
        c.prtNodeCode = quiltraText(doc, e, "PrtNodeCode");
        c.xpos = quiltraText(doc, e, "Xpos");
        c.ypos = quiltraText(doc, e, "Ypos");
        c.pointType = quiltraText(doc, e, "PointType");
        c.priv = quiltraText(doc, e, "Priv");
        c.mediaType = quiltraInt(doc, e, "MediaType");
        // A missing or unreadable number becomes 0 first and then an empty name.
        c.transName = quiltraTransName(quiltraInt(doc, e, "TransName"));
        out.push_back(c);
    }
    return true;
}

namespace {

// Holds the state of a single fetch: token, request count and what was found so far. Link, sink
// and result are references and must outlive the object.
class QuiltraFetch {
public:
    QuiltraFetch(const PlatformLink& link, const QuiltraSink& sink, HttpFetchResult& r)
        : link_(link), sink_(sink), r_(r), base_(platformBaseUrl(link.host, kQuiltraUrlFormat)) {}

    // The order is required. Login supplies the token in each later URL, the servers must be
    // loaded before channels are matched to them, and the node walk fills the list the last loop
    // runs over. The walk starts with an empty code. channels() must not add to nodes_, as that
    // would invalidate the loop.
    void run() {
        login();
        servers();
        nodes(QString(), 0);
        for (const QuiltraNode& n : nodes_)
            channels(n.nodeCode);
    }

private:
    // All steps share one request count. If the empty code yields A, and A yields B and C without
    // children, that takes login 1, servers 1, nodes 4 and channels 3, so 9 requests.
    QString get(const QString& url) { return platformGet(url, link_, requests_, r_.log); }

    void login() {
        const QString url = quiltraLoginUrl(link_);
        // The address carries the password: only its masked form is logged.
        r_.log << QStringLiteral("登录地址:::") + maskedUrl(url);
        const QString text = get(url);
        XmlTree doc;
        const XmlReadResult read =
            readBoundedXmlTree(text, platformXmlBounds(link_.limits, link_.stop), doc);
        // A stop is reported as such here. After other refusals the token check below decides.
        if (read.refusal == XmlRefusal::Stopped)
            throw PlatformFailure{kFetchFailed, read.reason};
        session_ = quiltraText(doc, doc.root(), "token");
        // A missing token has two meanings: the text "Error", in any case, says the login was
        // refused, while anything else is treated as not having reached a working platform. The
        // codes lead to different messages for the user.
        if (session_.isEmpty()) {
            if (quiltraText(doc, doc.root(), "text")
                    .compare(QLatin1String("Error"), Qt::CaseInsensitive) == 0)
                throw PlatformFailure{kFetchLoginFailed, QStringLiteral("login refused")};
            throw PlatformFailure{kFetchConnectFailed, QStringLiteral("no token in the reply")};
        }
    }

    QString session() const { return urlQueryValue(session_); }

    void servers() {
        QString why;
        if (!readQuiltraServers(get(base_ + QStringLiteral("GetServerInfo?SessionId=") + session()),
                                link_.limits, servers_, &why, link_.stop))
            throw PlatformFailure{kFetchFailed, why};
    }

    // Reports the new nodes of one reply, then descends into the children. The first call has
    // depth 0, so a maxDepth of 2 lets depths 0, 1 and 2 be asked. Going beyond is logged and
    // skipped, and the fetch goes on.
    void nodes(const QString& code, int depth) {
        // A node tree that names a node again, or runs deeper than any site, ends here.
        if (depth > link_.limits.maxDepth) {
            r_.log << QStringLiteral("node %1: deeper than %2 levels, not followed")
                          .arg(code)
                          .arg(link_.limits.maxDepth);
            return;
        }
        // Marked before the request, so a descendant that names this code again cannot start an
        // endless recursion.
        asked_.insert(code);
        std::vector<QuiltraNodeRecord> records;
        QString why;
        if (!readQuiltraNodes(get(base_ + QStringLiteral("GetNodeInfo?SessionId=") + session() +
                                  QStringLiteral("&NodeCode=") + urlQueryValue(code)),
                              link_.limits, records, &why, link_.stop))
            throw PlatformFailure{kFetchFailed, why};
        // Children are collected first and visited after the loop, so all new nodes of this reply
        // are reported before any deeper ones.
        QStringList next;
        for (const QuiltraNodeRecord& record : records) {
            const QuiltraNode& n = record.node;
            const bool child = record.child;
            if (seen_.contains(n.nodeCode))
                continue;  // reported already
            seen_.insert(n.nodeCode);
            // Checked before the node is stored: with maxRecords at 2, the third distinct node
            // throws.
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
            // The first call put the empty code in the set, so a child without a code is reported
            // but not followed back to the top.
            if (!asked_.contains(c))
                nodes(c, depth + 1);
        }
    }

    void channels(const QString& code) {
        std::vector<QuiltraChannel> found;
        QString why;
        if (!readQuiltraChannels(get(base_ + QStringLiteral("GetChannelInfo?SessionId=") +
                                     session() + QStringLiteral("&NodeCode=") + urlQueryValue(code)),
                                 code, link_.limits, found, &why, link_.stop))
            throw PlatformFailure{kFetchFailed, why};
        for (const QuiltraChannel& c : found) {
            // The count runs across all nodes, so a channel listed under two nodes counts twice.
            if (++channelCount_ > link_.limits.maxRecords)
                throw PlatformFailure{kFetchFailed, QStringLiteral("more than %1 channels")
                                                        .arg(link_.limits.maxRecords)};
            // The first server with a matching id wins. Without a match the sink gets null and has
            // to handle it. A non-null pointer refers into servers_, which no longer changes at
            // this stage but dies with the fetch, so a sink must copy what it wants to keep.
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
    // Codes whose children were requested; seen_ holds codes already reported. A node can be
    // reported without being asked for, for instance when it came as a parent.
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
    // Runs after success and failure alike, so the diagnostic lines of a failed fetch are not
    // lost.
    for (const QString& line : r.log)
        decoderDebugLog(line);
    return r;
}

}  // namespace vx::codecs
