/*
 * Turns a platform choice into a fetched camera catalogue and merges that into the live one.
 * fetchServerSources runs the chosen getter and lets a FetchBuilder fill a separate DecSourceMgr,
 * so a failed fetch leaves the live catalogue alone. Merging has three steps: copyLocalList notes
 * the identifiers and the revision, mergeServerFetch works out replacements and additions from
 * that copy, and applyMergedFetch puts the result in place if the revision still matches.
 * applyServerFetch does all three in one call.
 */
#include "codecs/platforms/platform_proxies.h"

#include "codecs/decoder_texts.h"
#include "codecs/sources/source_texts.h"
#include "foundation/text/gbk_codec.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

namespace vx::codecs {

namespace {

// The values are positions in decSrcProxies(): findDecSrcProxy returns an index and
// fetchServerSources switches on it. A new platform has to be added at the same place in both.
enum ProxyKind { kDornel, kHarrowfen, kPellan, kQuiltra };

}  // namespace

const std::vector<DecSrcProxyInfo>& decSrcProxies() {
    static const std::vector<DecSrcProxyInfo> list{
        {QStringLiteral("Dornel"), QStringLiteral("Dornel项目定制")},
        {QStringLiteral("Harrowfen"), QStringLiteral("Harrowfen")},
        {QStringLiteral("Pellan"), QStringLiteral("Pellan某项目定制")},
        {QStringLiteral("Quiltra"), QStringLiteral("Quiltra")},
    };
    return list;
}

QString defaultDecSrcProxyName() {
    return QStringLiteral("Quiltra");
}

// Case is ignored, so "QUILTRA" gives 3. An empty name stands for the default platform, and an
// unknown one gives -1.
int findDecSrcProxy(const QString& name) {
    const QString n = name.isEmpty() ? defaultDecSrcProxyName() : name;
    const auto& list = decSrcProxies();
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (list[i].displayName.compare(n, Qt::CaseInsensitive) == 0)
            return int(i);
    }
    return -1;
}

// Apart from a refused login, every failure shares the connection text; the exact reason travels
// separately in the outcome's detail.
QString fetchFailureText(int code) {
    switch (code) {
        case kFetchOk:
            return {};
        case kFetchLoginFailed:
            return srcText("SQVLoginFail");
        default:
            return srcText("SQVConnectFail");
    }
}

// Depth-first: a child's whole subtree is searched before its next sibling. The root's own name is
// not tested, and null means no match.
DecSourceNode* findDecSourceNode(DecSourceNode& root, const QString& name) {
    for (const auto& child : root.nodes) {
        if (child->name == name)
            return child.get();
        if (DecSourceNode* deeper = findDecSourceNode(*child, name))
            return deeper;
    }
    return nullptr;
}

namespace {

// Builds the fetched catalogue; group lookups by name go through an index (the first group
// of a name wins, as a depth-first search finds it for the unique names platforms send).
class FetchBuilder {
public:
    FetchBuilder(const ServerFetchRequest& req, DecSourceMgr& out) : req_(req), out_(out) {}

    DecSourceNode* find(const QString& name) {
        return name.isEmpty() ? nullptr : groups_.value(name, nullptr);
    }

    // A record whose group is unknown lands in the root. Lookups see just the groups added so far,
    // so a parent has to arrive before its members; one that comes later does not pull them in.
    DecSourceNode& groupOrRoot(const QString& name) {
        DecSourceNode* g = find(name);
        return g ? *g : out_.serverNode;
    }

    // A repeated name still gets its own node in the tree, but lookups stay with the first. The
    // index keeps plain pointers; nodes hold their children through pointers, so adding siblings
    // does not move them.
    void addGroup(DecSourceNode& parent, const QString& name, const QString& title) {
        DecSourceNode* g = parent.addChild();
        g->name = name;
        g->title = title;
        if (!name.isEmpty() && !groups_.contains(name))
            groups_.insert(name, g);
    }

    // The list takes ownership and the group gets a plain pointer. Callers must go on with the
    // returned pointer, since their own has been moved from.
    DecSource* addServer(std::unique_ptr<DecSource> s, DecSourceNode* group) {
        DecSource* raw = out_.serverSources.add(std::move(s));
        if (group)
            group->sources.push_back(raw);
        return raw;
    }

    // The local list gets an object of its own, so the server list can be replaced later without
    // touching it.
    void addLocalCopy(const DecSource& s) {
        if (!req_.addToLocalList)
            return;
        DecSource* copy = out_.localSources.add(std::make_unique<DecSource>(s));
        out_.localNode.sources.push_back(copy);
    }

    const DecSrcFactory* profile(const char* name) const {
        return req_.factories ? req_.factories->findByName(QString::fromLatin1(name)) : nullptr;
    }

    // Quiltra and Harrowfen -------------------------------------------------------------
    void quiltraNode(const QuiltraNode& n) {
        // The platform's root renames the existing server node and is not put in the index.
        // Children that name "ROOT" as parent are then not found there, and groupOrRoot gives them
        // the server node, which is the right place.
        if (n.nodeCode == QLatin1String("ROOT")) {
            out_.serverNode.name = n.nodeCode;
            out_.serverNode.title = n.nodeName;
            return;
        }
        addGroup(groupOrRoot(n.parentNodeCode), n.nodeCode, n.nodeName);
    }

    void quiltraChannel(const QuiltraChannel& c, const QuiltraServer* server) {
        if (!server)
            return;  // a channel of a server the platform did not list
        // The address field packs four parts joined by "!": server, directory, encoder and
        // transport name, as in "S!D!E!TransTs". An empty part keeps its separator, so the
        // positions stay fixed.
        const QString ip = server->serverIp + u'!' + server->directory + u'!' + c.encoderName +
                           u'!' + c.transName;
        // The identifier depends on the address text and port and not on the channel name, so a
        // renamed channel keeps its identifier at the next fetch.
        auto s = std::make_unique<DecSource>(md5UpperHex(ip + QString::number(server->serverPort)));
        s->ip = ip;
        s->port = server->serverPort;
        s->type = 3;
        s->quality = 3;
        s->protocol = 1;
        s->userName = server->userName;
        s->password = server->userPwd;
        s->setDispName(c.channelName);
        addServer(std::move(s), &groupOrRoot(c.nodeCode));
    }

    void harrowfenNode(const HarrowfenNode& n) {
        // A top-level group takes over the server node and is not indexed; its members reach that
        // node through the fallback in groupOrRoot.
        if (n.parentId.isEmpty() || n.parentId == QLatin1String("ROOT")) {
            out_.serverNode.name = n.id;
            out_.serverNode.title = n.name;
            return;
        }
        addGroup(groupOrRoot(n.parentId), n.id, n.name);
    }

    void harrowfenCam(const HarrowfenCam& c) {
        auto s = std::make_unique<DecSource>(md5UpperHex(c.id + c.ip + c.port));
        s->ip = c.ip;
        bool ok = false;
        const int port = c.port.trimmed().toInt(&ok);
        // The fallback applies to text that is not a number, including an empty one. " 554 " is
        // trimmed and gives 554.
        s->port = ok ? port : 3000;
        s->type = 6;
        s->quality = 3;
        s->protocol = 1;
        s->setDispName(c.name);
        addServer(std::move(s), &groupOrRoot(c.parentId));
    }

    // Dornel and Pellan -------------------------------------------------------------------
    void dornelCamera(const DornelCamera& c) {
        const QString address = c.address.trimmed();
        // One identifier per camera, the same at every fetch, so the local copies are updated
        // rather than added again: the record's three texts identify the camera (cameras of one
        // platform may share an address text), and a record repeated within one list counts
        // its repeats so that none replaces another.
        QString key = QStringLiteral("Dornel|%1|%2|%3").arg(address, c.name.trimmed(),
                                                             c.third.trimmed());
        // The old count is returned, so the first record keeps its plain key, the second gets "#1"
        // and the third "#2". The suffixes follow the order in which the platform lists the
        // repeats.
        const int seen = dornelKeys_[key]++;
        if (seen > 0)
            key += u'#' + QString::number(seen);
        auto s = std::make_unique<DecSource>(md5UpperHex(key));
        s->ip = address;
        s->factory = profile("GB28181CS");
        s->port = 0;
        s->type = 12;
        s->quality = 3;
        s->protocol = 0;
        s->setDispName(c.name.trimmed());
        s->server28181Ip = req_.serverUrl;
        s->server28181Port = kDornelPort;
        // Members of the server root, so the list shows them while it is the active one.
        DecSource* raw = addServer(std::move(s), &out_.serverNode);
        addLocalCopy(*raw);
    }

    void pellanDevice(const PellanDevice& d) {
        bool ok = false;
        int channels = d.svrchns.trimmed().toInt(&ok);
        if (!ok)
            channels = 1;
        // An unreadable count was set to 1 above. Of the readable ones, 0 and negative values
        // yield no source and 500 is cut to 256.
        channels = std::clamp(channels, 0, 256);
        // From here on the flag speaks for the port, no longer for the channel count; the loop
        // reads it for each source.
        const int port = d.streamport.trimmed().toInt(&ok);
        for (int i = 0; i < channels; ++i) {
            // The limit covers the whole server list, not one device. Reaching it ends the
            // additions quietly, and the fetch still counts as successful.
            if (out_.serverSources.count() >= req_.limits.maxRecords)
                return;
            auto s = std::make_unique<DecSource>(md5UpperHex(
                QStringLiteral("Pellan|%1|%2|%3|%4").arg(d.svrip, d.svrname, d.depart).arg(i)));
            s->ip = d.svrip.trimmed();
            s->factory = profile("StreamServer");
            s->port = ok ? port : 600;
            s->type = 14;
            s->quality = 3;
            s->protocol = 0;
            s->userName = d.svrname;
            // Names count from 1 and the stored number from 0: three channels are shown as _chn1
            // to _chn3 and carry 0 to 2.
            s->setDispName(d.depart + QStringLiteral("_chn") + QString::number(i + 1));
            s->server28181Port = i;
            DecSource* raw = addServer(std::move(s), &out_.serverNode);
            addLocalCopy(*raw);
        }
    }

private:
    const ServerFetchRequest& req_;
    DecSourceMgr& out_;
    QHash<QString, int> dornelKeys_;  // records of each camera key in this list
    // Non-owning; the nodes belong to the catalogue being built, which must outlive the builder.
    QHash<QString, DecSourceNode*> groups_;
};

QString keepMalformedList(const QString& folder, const QString& raw) {
    // The folder is created first, because opening a file for writing does not create missing
    // folders.
    QDir().mkpath(folder);
    const QString path = QDir(folder).filePath(
        QStringLiteral("ErrXML%1.xml")
            .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmss"))));
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(raw.toUtf8());
    return path;
}

}  // namespace

// Copies the settings, so that the fetch need not read the catalogue. The factories are shared by
// pointer and must outlive the request. Fields not set here keep their defaults for the caller to
// fill in.
ServerFetchRequest fetchRequestFor(const DecSourceMgr& catalogue) {
    ServerFetchRequest r;
    r.proxyName = catalogue.decSrcFactory;
    r.serverUrl = catalogue.serverUrl;
    r.userName = catalogue.userName;
    r.password = catalogue.password;
    r.addToLocalList = catalogue.addToLocalList;
    r.factories = catalogue.factories;
    return r;
}

ServerFetchOutcome fetchServerSources(const ServerFetchRequest& req) {
    ServerFetchOutcome out;
    out.fetched = std::make_unique<DecSourceMgr>();
    out.fetched->factories = req.factories;
    FetchBuilder b(req, *out.fetched);
    PlatformLink link;
    link.host = req.serverUrl.trimmed();
    link.userName = req.userName;
    link.password = req.password;
    link.limits = req.limits;
    link.stop = req.stop;
    int kind = findDecSrcProxy(req.proxyName);
    // An unknown platform name falls back to the default one, so the switch below sees a valid
    // index.
    if (kind < 0)
        kind = findDecSrcProxy(QString());
    switch (kind) {
        case kQuiltra: {
            QuiltraSink sink;
            sink.onNode = [&](const QuiltraNode& n) { b.quiltraNode(n); };
            sink.onChannel = [&](const QuiltraChannel& c, const QuiltraServer* s) {
                b.quiltraChannel(c, s);
            };
            const HttpFetchResult r = fetchQuiltra(link, sink);
            out.code = r.code;
            out.detail = r.error;
            break;
        }
        case kHarrowfen: {
            HarrowfenSink sink;
            sink.onNode = [&](const HarrowfenNode& n) { b.harrowfenNode(n); };
            sink.onCam = [&](const HarrowfenCam& c) { b.harrowfenCam(c); };
            const HttpFetchResult r = fetchHarrowfen(link, sink);
            // fetchHarrowfen just returns its lines, so they are printed here; fetchQuiltra has
            // already printed its own.
            for (const QString& line : r.log)
                decoderDebugLog(line);
            out.code = r.code;
            out.detail = r.error;
            break;
        }
        case kDornel: {
            const DornelResult r =
                fetchDornel(link, [&](const DornelCamera& c) { b.dornelCamera(c); });
            out.code = r.code;
            out.detail = r.error;
            break;
        }
        // Serves kPellan, the one index without a case of its own. Without a settings file the
        // default column names apply.
        default: {
            const PellanColumns columns = req.interfaceIni.isEmpty()
                                              ? PellanColumns{}
                                              : loadPellanColumns(req.interfaceIni);
            const PellanResult r =
                fetchPellan(link, columns, [&](const PellanDevice& d) { b.pellanDevice(d); });
            out.code = r.code;
            out.detail = r.error;
            // A malformed list does not fail the fetch: the records read from it stay, the raw
            // text is saved, and the notice tells the user where.
            if (r.code == kFetchOk && r.malformed) {
                const QString kept = keepMalformedList(
                    req.keepFolder.isEmpty() ? QDir::tempPath() : req.keepFolder, r.rawText);
                // The marker is replaced as plain text without printf formatting, so a percent
                // sign in the path does no harm.
                out.notice = QString(srcText("SPlatformXmlKept")).replace(QLatin1String("%s"),
                                                                         kept);
            }
            break;
        }
    }
    // A getter may have delivered records before it failed. Dropping the catalogue here keeps such
    // a partial list from being applied.
    if (out.code != kFetchOk) {
        out.errorText = fetchFailureText(out.code);
        if (out.errorText.isEmpty())
            out.errorText = QStringLiteral("Failed to get.");
        decoderDebugLog(QStringLiteral("%1: %2").arg(out.errorText, out.detail));
        out.fetched.reset();
    }
    return out;
}

// Identifiers and revision must come from the same state of the list, so it must not change during
// the copy. The merge needs nothing else from the live catalogue.
LocalListCopy copyLocalList(const DecSourceMgr& catalogue) {
    LocalListCopy copy;
    const DecSourceList& list = catalogue.localSources;
    copy.ids.reserve(std::size_t(list.count()));
    for (int i = 0; i < list.count(); ++i)
        copy.ids.push_back(list.at(i)->idStr());
    copy.revision = list.revision();
    return copy;
}

// Positions below n refer to the local list, and n + k refers to added[k]. With local A and B and
// fetched b, C and c: b replaces position 1, C is added at position 2, and c then overwrites
// added[0].
MergedFetch mergeServerFetch(const LocalListCopy& local, const DecSourceMgr& fetched) {
    MergedFetch m;
    m.revision = local.revision;
    const int n = int(local.ids.size());
    // The first source of an identifier (ignoring case) is the one a lookup finds, as in the
    // list's own index.
    m.index.reserve(n + fetched.localSources.count());
    for (int i = 0; i < n; ++i) {
        const QString key = local.ids[std::size_t(i)].toUpper();
        if (!m.index.contains(key))
            m.index.insert(key, i);
    }
    for (int i = 0; i < fetched.localSources.count(); ++i) {
        const DecSource& copy = *fetched.localSources.at(i);
        const QString key = copy.idStr().toUpper();
        const auto there = m.index.constFind(key);
        if (there == m.index.constEnd()) {
            m.index.insert(key, n + int(m.added.size()));
            m.added.push_back(std::make_unique<DecSource>(copy));
        } else if (*there >= n) {
            *m.added[std::size_t(*there - n)] = copy;  // repeated within the fetched list
        } else {
            // An identifier fetched twice leaves two entries for one position. They are applied in
            // order, so the last one stays, as with additions.
            m.replaced.emplace_back(*there, copy);
        }
    }
    return m;
}

bool applyMergedFetch(DecSourceMgr& catalogue, MergedFetch& merged, ServerFetchOutcome& outcome) {
    // The positions and the index hold just for the list they were computed from. On a changed
    // revision nothing is touched, and the caller has to merge again from a fresh copy.
    if (outcome.code != kFetchOk || !outcome.fetched ||
        catalogue.localSources.revision() != merged.revision)
        return false;
    DecSourceMgr& f = *outcome.fetched;
    // List and tree are swapped together because the tree points into the list. The former pair
    // moves into the outcome and lives until that is released.
    std::swap(catalogue.serverSources, f.serverSources);
    std::swap(catalogue.serverNode, f.serverNode);
    // Contents are exchanged while the objects stay where they are, so pointers to local sources
    // held by the tree remain valid.
    for (auto& [pos, value] : merged.replaced)
        std::swap(*catalogue.localSources.at(pos), value);
    std::vector<DecSource*>& root = catalogue.localNode.sources;
    // The plain pointers must be collected before the next step gives the vector away. The objects
    // themselves do not move when their ownership passes to the list.
    root.reserve(root.size() + merged.added.size());
    for (const auto& s : merged.added)
        root.push_back(s.get());
    catalogue.localSources.appendIndexed(std::move(merged.added), std::move(merged.index));
    merged.added.clear();
    // Appending may have changed the revision, so the merge result is brought in line with the
    // list as it now stands.
    merged.revision = catalogue.localSources.revision();
    return true;
}

bool applyServerFetch(DecSourceMgr& catalogue, ServerFetchOutcome& outcome) {
    if (outcome.code != kFetchOk || !outcome.fetched)
        return false;
    // Copy, merge and apply run back to back, which suits callers that need not keep the merge
    // away from the live catalogue.
    MergedFetch merged = mergeServerFetch(copyLocalList(catalogue), *outcome.fetched);
    if (!applyMergedFetch(catalogue, merged, outcome))
        return false;
    // This destroys the former server list and tree, so pointers into them must not be used
    // afterwards.
    outcome.fetched.reset();
    return true;
}

}  // namespace vx::codecs
