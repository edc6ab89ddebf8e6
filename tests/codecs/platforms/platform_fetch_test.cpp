#include "codecs/platforms/platform_proxies.h"
#include "codecs/sources/source_texts.h"
#include "platform_emulator/platform_emulator.h"
#include "testsupport/event_wait.h"

#include <QHostAddress>
#include <QSet>
#include <QTemporaryDir>
#include <functional>
#include <future>
#include <gtest/gtest.h>

namespace vx::codecs {
namespace {

using platformemu::Fault;
using platformemu::PlatformEmulator;

// A fetch runs on its own thread (it blocks) while this thread serves the emulator.
template <typename Fn>
auto onWorker(Fn fn) {
    auto future = std::async(std::launch::async, std::move(fn));
    vx::test::pumpUntil(
        [&] { return future.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready; },
        30000);
    return future.get();
}

class PlatformFetch : public ::testing::Test {
protected:
    void SetUp() override {
        emu.cameras = 6;
        ASSERT_TRUE(emu.listen(QHostAddress::LocalHost, 0, 0, 0));
        for (const auto& [type, name, id] :
             {std::tuple{12, "GB28181CS", "P12"}, std::tuple{14, "StreamServer", "P14"}}) {
            DecSrcFactory f;
            f.type = type;
            f.factory = QString::fromLatin1(name);
            f.id = QString::fromLatin1(id);
            profiles.add(f);
        }
    }

    ServerFetchRequest request(const QString& proxy) {
        ServerFetchRequest r;
        r.proxyName = proxy;
        const QString host = QStringLiteral("127.0.0.1");
        if (proxy == QLatin1String("Quiltra"))
            r.serverUrl = QStringLiteral("http://%1:%2/QuiltraWeb/").arg(host).arg(emu.httpPort());
        else if (proxy == QLatin1String("Harrowfen"))
            r.serverUrl = QStringLiteral("http://%1:%2/").arg(host).arg(emu.httpPort());
        else if (proxy == QLatin1String("Dornel"))
            r.serverUrl = QStringLiteral("%1:%2").arg(host).arg(emu.dornelPort());
        else
            r.serverUrl = QStringLiteral("%1:%2").arg(host).arg(emu.pellanPort());
        r.userName = emu.userName;
        r.password = emu.password;
        r.factories = &profiles;
        r.addToLocalList = true;
        r.limits.timeoutMs = 600;
        r.interfaceIni = dir.filePath(QStringLiteral("InterfaceCFG.ini"));
        r.keepFolder = dir.path();
        return r;
    }

    ServerFetchOutcome fetch(const ServerFetchRequest& r) {
        return onWorker([r] { return fetchServerSources(r); });
    }

    static QStringList names(const DecSourceList& list) {
        QStringList out;
        for (int i = 0; i < list.count(); ++i)
            out << list.at(i)->dispName();
        return out;
    }

    PlatformEmulator emu;
    DecSrcFactoryMgr profiles;
    QTemporaryDir dir;
};

TEST_F(PlatformFetch, EveryPlatformFillsTheServerTreeWithStableIdentifiers) {
    struct Case {
        const char* proxy;
        int sources;
        int groups;     // below the server root
        int localCopies;
        int type;
        QString firstName;
    };
    const Case cases[] = {
        {"Quiltra", 6, 2, 0, 3, QStringLiteral("Cam 1")},
        {"Harrowfen", 6, 2, 0, 6, QStringLiteral("Cam 1")},
        {"Dornel", 6, 0, 6, 12, QStringLiteral("大厅ACam 1")},
        {"Pellan", 6, 0, 6, 14, QStringLiteral("大厅A_chn1")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.proxy);
        DecSourceMgr catalogue;
        catalogue.factories = &profiles;
        for (int round = 0; round < 2; ++round) {
            ServerFetchOutcome out = fetch(request(QString::fromLatin1(c.proxy)));
            ASSERT_EQ(out.code, kFetchOk) << out.detail.toStdString();
            QStringList before;
            for (int i = 0; i < catalogue.serverSources.count(); ++i)
                before << catalogue.serverSources.at(i)->idStr();
            ASSERT_TRUE(applyServerFetch(catalogue, out));
            EXPECT_EQ(catalogue.serverSources.count(), c.sources);
            EXPECT_EQ(catalogue.serverNode.countGroups() - 1, c.groups);
            // Every fetched source shows in the server tree.
            std::size_t members = catalogue.serverNode.sources.size();
            for (const auto& g : catalogue.serverNode.nodes)
                members += g->sources.size();
            EXPECT_EQ(members, std::size_t(c.sources));
            // A second fetch names every source as the first did, and the local copies are
            // not doubled.
            EXPECT_EQ(catalogue.localSources.count(), c.localCopies);
            if (round == 1) {
                QStringList after;
                for (int i = 0; i < catalogue.serverSources.count(); ++i)
                    after << catalogue.serverSources.at(i)->idStr();
                EXPECT_EQ(before, after);
            }
        }
        EXPECT_EQ(catalogue.serverSources.at(0)->type, c.type);
        EXPECT_EQ(catalogue.serverSources.at(0)->dispName(), c.firstName);
    }
}

TEST_F(PlatformFetch, CamerasSharingAnAddressTextKeepIdentifiersOfTheirOwn) {
    emu.cameras = 120;
    emu.sharedDornelAddress = true;
    DecSourceMgr catalogue;
    catalogue.factories = &profiles;
    ServerFetchRequest r = request(QStringLiteral("Dornel"));
    r.limits.timeoutMs = 30000;  // a list of 120 on a busy machine
    for (int round = 0; round < 2; ++round) {
        ServerFetchOutcome out = fetch(r);
        ASSERT_EQ(out.code, kFetchOk) << out.detail.toStdString();
        ASSERT_TRUE(applyServerFetch(catalogue, out));
        // Every camera is there under its own name, at every fetch, and the local copies are
        // neither merged into one another nor doubled.
        QSet<QString> ids, names;
        for (int i = 0; i < catalogue.localSources.count(); ++i) {
            ids.insert(catalogue.localSources.at(i)->idStr());
            names.insert(catalogue.localSources.at(i)->dispName());
        }
        EXPECT_EQ(catalogue.serverSources.count(), 120);
        EXPECT_EQ(catalogue.localSources.count(), 120);
        EXPECT_EQ(ids.size(), 120);
        EXPECT_EQ(names.size(), 120);
    }
}

TEST(DecSourceListIndex, LookupsAfterAppendsInsertsAndMovesFindTheFirstOfAnIdentifier) {
    DecSourceList list;
    const auto add = [&](const char* id, const char* name) {
        auto s = std::make_unique<DecSource>(QString::fromLatin1(id));
        s->setDispName(QString::fromLatin1(name));
        return list.add(std::move(s));
    };
    EXPECT_EQ(list.findByIdStr("A"), nullptr);  // built once, then kept up by the appends
    add("A", "first a");
    add("b", "b");
    add("a", "second a");  // the same identifier in another case: the first stays found
    EXPECT_EQ(list.findByIdStr("a")->dispName(), "first a");
    EXPECT_EQ(list.indexOfIdStr("B"), 1);
    list.insert(0, std::make_unique<DecSource>(QStringLiteral("c")));
    EXPECT_EQ(list.indexOfIdStr("b"), 2);
    list.move(3, 0);  // "second a" now comes first
    EXPECT_EQ(list.findByIdStr("A")->dispName(), "second a");
    list.removeAt(0);
    EXPECT_EQ(list.findByIdStr("A")->dispName(), "first a");
    add("d", "d");
    EXPECT_EQ(list.indexOfIdStr("D"), 3);
    list.clear();
    add("e", "e");
    EXPECT_EQ(list.indexOfIdStr("e"), 0);
    EXPECT_EQ(list.indexOfIdStr("a"), -1);
}

TEST_F(PlatformFetch, SourcesCarryThePlatformsFields) {
    DecSourceMgr catalogue;
    ServerFetchOutcome out = fetch(request(QStringLiteral("Quiltra")));
    ASSERT_TRUE(applyServerFetch(catalogue, out));
    const DecSource& q = *catalogue.serverSources.at(0);
    EXPECT_EQ(q.ip, QStringLiteral("127.0.0.31!live!enc1!TransRaw"));
    EXPECT_EQ(q.idStr(), md5UpperHex(q.ip + QStringLiteral("5060")));
    EXPECT_EQ(q.userName, QStringLiteral("viewer"));
    EXPECT_EQ(q.password, QStringLiteral("view1"));
    EXPECT_EQ(catalogue.serverNode.name, QStringLiteral("ROOT"));
    EXPECT_EQ(catalogue.serverNode.nodes[0]->title, QStringLiteral("大厅A"));
    EXPECT_EQ(catalogue.serverNode.nodes[0]->sources.size(), 3u);

    out = fetch(request(QStringLiteral("Pellan")));
    ASSERT_TRUE(applyServerFetch(catalogue, out));
    EXPECT_EQ(names(catalogue.serverSources),
              (QStringList{"大厅A_chn1", "大厅A_chn2", "大厅A_chn3", "大厅B_chn1", "大厅B_chn2",
                           "大厅B_chn3"}));
    EXPECT_EQ(catalogue.serverSources.at(2)->server28181Port, 2);
    EXPECT_EQ(catalogue.serverSources.at(3)->port, 601);
    ASSERT_NE(catalogue.serverSources.at(0)->factory, nullptr);
    EXPECT_EQ(catalogue.serverSources.at(0)->factory->id, QStringLiteral("P14"));
    EXPECT_EQ(catalogue.serverSources.at(0)->userName, QStringLiteral("srv-a"));
    EXPECT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("InterfaceCFG.ini"))));

    out = fetch(request(QStringLiteral("Harrowfen")));
    ASSERT_TRUE(applyServerFetch(catalogue, out));
    EXPECT_EQ(catalogue.serverNode.name, QStringLiteral("1000"));
    EXPECT_EQ(catalogue.serverSources.at(0)->ip, QStringLiteral("192.168.10.1"));
    EXPECT_EQ(catalogue.serverSources.at(0)->port, 3000);
}

TEST_F(PlatformFetch, FaultsFailTheFetchAndLeaveTheActiveListAlone) {
    struct Case {
        Fault fault;
        const char* proxy;
        int code;
    };
    const Case cases[] = {
        {Fault::Silence, "Pellan", kFetchFailed},
        {Fault::Silence, "Dornel", kFetchFailed},
        {Fault::Silence, "Quiltra", kFetchConnectFailed},
        {Fault::Silence, "Harrowfen", kFetchConnectFailed},
        {Fault::Short, "Pellan", kFetchFailed},
        {Fault::Short, "Dornel", kFetchFailed},
        {Fault::Short, "Harrowfen", kFetchConnectFailed},
        {Fault::BelowHeader, "Pellan", kFetchFailed},
        {Fault::BelowHeader, "Dornel", kFetchNothing},
        {Fault::HugeLength, "Pellan", kFetchFailed},
        {Fault::HugeLength, "Dornel", kFetchFailed},
        {Fault::BadXml, "Pellan", kFetchFailed},
        {Fault::BadXml, "Harrowfen", kFetchFailed},
        {Fault::BadXml, "Quiltra", kFetchConnectFailed},
        {Fault::Http500, "Quiltra", kFetchConnectFailed},
        {Fault::Http500, "Harrowfen", kFetchConnectFailed},
        {Fault::Slow, "Pellan", kFetchFailed},
        {Fault::Slow, "Quiltra", kFetchConnectFailed},
    };
    emu.slowMs = 1500;
    DecSourceMgr catalogue;
    catalogue.serverSources.add(std::make_unique<DecSource>(QStringLiteral("KEEP")));
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.proxy) + " fault " + std::to_string(int(c.fault)));
        emu.fault = c.fault;
        // A length refused before anything waits for it ends the fetch long before a read
        // time-out made ample for the case.
        const bool refusedAtOnce =
            c.fault == Fault::HugeLength && QLatin1String(c.proxy) == QLatin1String("Pellan");
        ServerFetchRequest r = request(QString::fromLatin1(c.proxy));
        if (refusedAtOnce)
            r.limits.timeoutMs = 20000;
        QElapsedTimer t;
        t.start();
        ServerFetchOutcome out = fetch(r);
        EXPECT_EQ(out.code, c.code) << out.detail.toStdString();
        EXPECT_EQ(out.errorText, srcText("SQVConnectFail"));
        EXPECT_FALSE(applyServerFetch(catalogue, out));
        ASSERT_EQ(catalogue.serverSources.count(), 1);
        EXPECT_EQ(catalogue.serverSources.at(0)->idStr(), QStringLiteral("KEEP"));
        if (refusedAtOnce) {
            EXPECT_LT(t.elapsed(), r.limits.timeoutMs / 2);
        }
    }
}

TEST_F(PlatformFetch, LoginRefusalAndPasswordsInUrls) {
    ServerFetchRequest r = request(QStringLiteral("Quiltra"));
    r.password = QStringLiteral("wrong & pass");
    const ServerFetchOutcome out = fetch(r);
    EXPECT_EQ(out.code, kFetchLoginFailed);
    EXPECT_EQ(out.errorText, srcText("SQVLoginFail"));
    // The login URL carries user and password encoded; its logged form hides the password.
    PlatformLink link;
    link.host = QStringLiteral("10.0.0.1");
    link.userName = QStringLiteral("a b&c");
    link.password = QStringLiteral("p&w=d");
    const QString url = quiltraLoginUrl(link);
    EXPECT_EQ(url, QStringLiteral("http://10.0.0.1:8088/QuiltraWeb/Login?userid=a%20b%26c&"
                                  "userpwd=p%26w%3Dd&Maptype=0"));
    EXPECT_EQ(maskedUrl(url), QStringLiteral("http://10.0.0.1:8088/QuiltraWeb/Login?userid=a%20b"
                                             "%26c&userpwd=***&Maptype=0"));
    EXPECT_FALSE(harrowfenListUrl(link).contains(QLatin1String("p&w")));
    EXPECT_TRUE(harrowfenListUrl(link).endsWith(md5UpperHex(link.password)));
    // The fetch's own diagnostics show the login address masked.
    PlatformLink refused;
    refused.host = r.serverUrl;
    refused.userName = r.userName;
    refused.password = r.password;
    const HttpFetchResult direct = onWorker([refused] { return fetchQuiltra(refused, {}); });
    ASSERT_FALSE(direct.log.isEmpty());
    EXPECT_TRUE(direct.log.join(u'\n').contains(QLatin1String("userpwd=***")));
    for (const QString& line : direct.log)
        EXPECT_FALSE(line.contains(QLatin1String("wrong"))) << line.toStdString();
}

TEST_F(PlatformFetch, SelfReferencingNodeTreeEnds) {
    emu.selfReferencingNodes = true;
    DecSourceMgr catalogue;
    ServerFetchOutcome out = fetch(request(QStringLiteral("Quiltra")));
    ASSERT_EQ(out.code, kFetchOk) << out.detail.toStdString();
    ASSERT_TRUE(applyServerFetch(catalogue, out));
    EXPECT_EQ(catalogue.serverNode.countGroups() - 1, 2);
    EXPECT_EQ(catalogue.serverSources.count(), 6);
    EXPECT_EQ(emu.requests(QStringLiteral("/QuiltraWeb/GetNodeInfo")), 4);
}

TEST(PlatformProxies, RegistryAndFailureTexts) {
    QStringList order;
    for (const DecSrcProxyInfo& p : decSrcProxies())
        order << p.displayName;
    EXPECT_EQ(order, (QStringList{"Dornel", "Harrowfen", "Pellan", "Quiltra"}));
    EXPECT_EQ(findDecSrcProxy(QStringLiteral("quiltra")), 3);
    EXPECT_EQ(findDecSrcProxy(QString()), 3);
    EXPECT_EQ(findDecSrcProxy(QStringLiteral("Nobody")), -1);
    EXPECT_EQ(fetchFailureText(kFetchNothing), srcText("SQVConnectFail"));
    EXPECT_EQ(fetchFailureText(kFetchLoginFailed), srcText("SQVLoginFail"));
    EXPECT_TRUE(fetchFailureText(kFetchOk).isEmpty());
}

TEST(PlatformGetters, AddressesAndRequests) {
    struct Url {
        const char* address;
        QString format;
        const char* expected;
    };
    const Url urls[] = {
        {"10.1.2.3", kHarrowfenUrlFormat, "http://10.1.2.3/"},
        {"10.1.2.3", kQuiltraUrlFormat, "http://10.1.2.3:8088/QuiltraWeb/"},
        {"http://h:81/x", kQuiltraUrlFormat, "http://h:81/x/"},
        {"https://h/y/", kHarrowfenUrlFormat, "https://h/y/"},
    };
    for (const Url& u : urls)
        EXPECT_EQ(platformBaseUrl(QString::fromLatin1(u.address), u.format),
                  QString::fromLatin1(u.expected));
    QString host;
    int port = 0;
    splitHostPort(QStringLiteral(" 10.0.0.9:1234 "), 600, host, port);
    EXPECT_EQ(host, QStringLiteral("10.0.0.9"));
    EXPECT_EQ(port, 1234);
    splitHostPort(QStringLiteral("10.0.0.9"), 600, host, port);
    EXPECT_EQ(port, 600);
    splitHostPort(QStringLiteral("fe80::1"), 600, host, port);
    EXPECT_EQ(host, QStringLiteral("fe80::1"));

    const QByteArray req = dornelRequest(QDateTime(QDate(2017, 9, 29), QTime(14, 5, 7)));
    ASSERT_EQ(req.size(), 36);
    EXPECT_EQ(req.left(8), QByteArray::fromHex("ff0400040000001c"));
    EXPECT_EQ(req.mid(8, 6), QByteArray::fromHex("11091d0e0507"));
    const QByteArray pellan = pellanRequest();
    ASSERT_EQ(pellan.size(), 54);
    EXPECT_EQ(pellan.left(8), QByteArray::fromHex("3600000000090900"));
    EXPECT_EQ(pellan.mid(28), QByteArray("<TYPE>GetDeviceList</TYPE>"));
    const DornelCamera cam = decodeDornelRecord(encodeDornelRecord(
        {QStringLiteral("123456789012345678901"), QStringLiteral("东门"), QStringLiteral("t")}));
    EXPECT_EQ(cam.address, QStringLiteral("123456789012345678901"));  // a field without a zero
    EXPECT_EQ(cam.name, QStringLiteral("东门"));
}

// A record cut short is read as far as it goes, never beyond its bytes.
TEST(PlatformGetters, ShortCameraRecordsGiveTheFieldsTheyHold) {
    const QByteArray whole = encodeDornelRecord(
        {QStringLiteral("34020000001320000001"), QStringLiteral("东门"), QStringLiteral("third")});
    struct Case {
        qsizetype size;
        const char* address;
        QString name;
        const char* third;
    };
    const Case cases[] = {
        {0, "", QString(), ""},
        {1, "3", QString(), ""},
        {21, "34020000001320000001", QString(), ""},
        {23, "34020000001320000001", QStringLiteral("东"), ""},
        {72, "34020000001320000001", QStringLiteral("东门"), ""},
        {75, "34020000001320000001", QStringLiteral("东门"), "thi"},
        {99, "34020000001320000001", QStringLiteral("东门"), "third"},
        {100, "34020000001320000001", QStringLiteral("东门"), "third"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        // Bytes that are no part of the record follow it, as in a longer reply buffer.
        const QByteArray buffer = whole.left(c.size) + QByteArray(200, 'X');
        const DornelCamera cam = decodeDornelRecord(QByteArrayView(buffer).first(c.size));
        EXPECT_EQ(cam.address, QString::fromLatin1(c.address));
        EXPECT_EQ(cam.name, c.name);
        EXPECT_EQ(cam.third, QString::fromLatin1(c.third));
    }
}

TEST(PlatformGetters, ReplyTextsWalkedAsThePlatformsSendThem) {
    PlatformLimits eight;
    eight.maxDepth = 8;
    std::vector<QString> seen;
    const auto device = [&](const PellanDevice& d) { seen.push_back(d.svrname); };
    PellanResult r = parsePellanText(
        QStringLiteral("<?xml version=\"1.0\" encoding=\"GB2312\"?><Root><device depart=\"a\" "
                       "svrname=\"p\" NetE=\"\"><device svrname=\"c\"/></device><x><device "
                       "svrname=\"hidden\"/></x></Root>"),
        QStringLiteral("h"), {}, eight, device);
    EXPECT_EQ(r.code, kFetchOk);
    EXPECT_EQ(seen, (std::vector<QString>{QStringLiteral("p"), QStringLiteral("c")}));
    seen.clear();
    r = parsePellanText(QStringLiteral("<Root><device depart=\"a\"/></Root>"), QStringLiteral("h"),
                        {}, eight, device);
    EXPECT_EQ(r.code, kFetchOk);
    EXPECT_TRUE(r.malformed);
    EXPECT_EQ(parsePellanText(QStringLiteral("<Other/>"), {}, {}, eight, device).code, kFetchFailed);
    QString deep = QStringLiteral("<Root>");
    for (int i = 0; i < 20; ++i)
        deep += QStringLiteral("<device svrname=\"d\">");
    for (int i = 0; i < 20; ++i)
        deep += QStringLiteral("</device>");
    EXPECT_EQ(parsePellanText(deep + QStringLiteral("</Root>"), {}, {}, eight, device).code,
              kFetchFailed);

    std::vector<QString> cams;
    HarrowfenSink sink;
    sink.onNode = [&](const HarrowfenNode& n) { cams.push_back(n.id + u'<' + n.parentId); };
    sink.onCam = [&](const HarrowfenCam& c) { cams.push_back(c.id + u'@' + c.parentId); };
    EXPECT_EQ(parseHarrowfenText(QStringLiteral("<response code=\"200\" id=\"R\"><cam id=\"c0\"/>"
                                                "<node id=\"a\"><node id=\"b\"><cam id=\"c1\"/>"
                                                "</node></node></response>"),
                                 eight, sink),
              kFetchOk);
    EXPECT_EQ(cams, (std::vector<QString>{QStringLiteral("c0@R"), QStringLiteral("a<"),
                                          QStringLiteral("b<a"), QStringLiteral("c1@b")}));
    EXPECT_EQ(parseHarrowfenText(QStringLiteral("<response code=\"500\"/>"), eight, sink),
              kFetchFailed);
    EXPECT_EQ(quiltraTransName(3), QStringLiteral("TransHls"));
    EXPECT_EQ(quiltraTransName(9), QString());
}


// Replies nested far deeper than any site's groups, as a hostile platform sends them.
QString deepPlatformReply(const char* root, const char* element, int levels) {
    const QString open = QStringLiteral("<%1 svrname=\"d\" id=\"n\">").arg(QLatin1String(element));
    const QString close = QStringLiteral("</%1>").arg(QLatin1String(element));
    return QStringLiteral("<%1 code=\"200\">").arg(QLatin1String(root)) + open.repeated(levels) +
           close.repeated(levels) + QStringLiteral("</%1>").arg(QLatin1String(root));
}

TEST(PlatformGetters, DeepRepliesRefusedAndAStopEndsTheReading) {
    const PlatformLimits limits;
    int reported = 0;
    const auto device = [&](const PellanDevice&) { ++reported; };
    HarrowfenSink sink;
    sink.onNode = [&](const HarrowfenNode&) { ++reported; };
    sink.onCam = [&](const HarrowfenCam&) { ++reported; };
    struct Case {
        const char* what;
        std::function<std::pair<int, QString>(const std::atomic<bool>*)> parse;
    };
    const QString deepPellan = deepPlatformReply("Root", "device", 200000);
    const QString deepHarrowfen = deepPlatformReply("response", "node", 200000);
    QString flat = QStringLiteral("<Root>");
    for (int i = 0; i < 5000; ++i)
        flat += QStringLiteral("<device svrname=\"s%1\"/>").arg(i);
    flat += QStringLiteral("</Root>");
    const auto pellan = [&](const QString& text) {
        return [&, text](const std::atomic<bool>* stop) {
            const PellanResult r = parsePellanText(text, {}, {}, limits, device, stop);
            return std::pair{r.code, r.error};
        };
    };
    const auto harrowfen = [&](const QString& text) {
        return [&, text](const std::atomic<bool>* stop) {
            QString error;
            const int code = parseHarrowfenText(text, limits, sink, &error, stop);
            return std::pair{code, error};
        };
    };
    const Case deep[] = {{"device list, 200,000 levels", pellan(deepPellan)},
                         {"camera-list page, 200,000 levels", harrowfen(deepHarrowfen)}};
    for (const Case& c : deep) {
        SCOPED_TRACE(c.what);
        reported = 0;
        const auto [code, error] = c.parse(nullptr);
        EXPECT_EQ(code, kFetchFailed);
        EXPECT_TRUE(error.contains(QLatin1String("deeper than 64 levels"))) << error.toStdString();
        EXPECT_EQ(reported, 0);
    }
    // A stop set while the worker reads a long list ends the reading; nothing is reported.
    std::atomic<bool> stop{true};
    reported = 0;
    const auto [code, error] = pellan(flat)(&stop);
    EXPECT_EQ(code, kFetchFailed);
    EXPECT_TRUE(error.endsWith(QLatin1String("stopped"))) << error.toStdString();
    EXPECT_EQ(reported, 0);
    stop = false;
    EXPECT_EQ(pellan(flat)(&stop).first, kFetchOk);
    EXPECT_EQ(reported, 5000);
    // Bounds beside the reader: a reply above the size or element bound is refused.
    PlatformLimits small;
    small.maxElements = 1000;
    reported = 0;
    EXPECT_EQ(parsePellanText(flat, {}, {}, small, device).code, kFetchFailed);
    small = PlatformLimits();
    small.maxReplyBytes = 1000;
    EXPECT_EQ(parsePellanText(flat, {}, {}, small, device).code, kFetchFailed);
    EXPECT_EQ(reported, 0);
}

TEST_F(PlatformFetch, MalformedDeviceListIsKeptAndAnnounced) {
    // A device without a server name stops the walk; the text is kept for the installer.
    emu.fault = Fault::None;
    ServerFetchRequest r = request(QStringLiteral("Pellan"));
    QFile ini(r.interfaceIni);
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[TPellanDec]\r\nCol2=nosuchattribute\r\n");
    ini.close();
    const ServerFetchOutcome out = fetch(r);
    EXPECT_EQ(out.code, kFetchOk);
    EXPECT_TRUE(out.notice.contains(dir.path())) << out.notice.toStdString();
    EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("ErrXML*.xml")}).size(), 1);
}

}  // namespace
}  // namespace vx::codecs
