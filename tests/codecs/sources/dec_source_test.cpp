// Decoder sources: effective values through vendor profiles, URL templates, type names and
// the identifier index of a list.

#include "codecs/sources/dec_source.h"

#include <gtest/gtest.h>

namespace vx::codecs {
namespace {

DecSrcFactory profile(int port = 0, const QString& urlFmt = {}) {
    DecSrcFactory f;
    f.id = QStringLiteral("HIK");
    f.type = 4;
    f.port = port;
    f.urlFmt = urlFmt;
    f.userName = QStringLiteral("puser");
    f.password = QStringLiteral("ppass");
    f.protocol = 1;
    f.sdkPort = 8000;
    return f;
}

TEST(DecSource, ANewSourceHasItsDefaults) {
    DecSource s;
    s.ip = QStringLiteral("10.0.0.7");
    EXPECT_EQ(s.idStr().size(), 38);
    EXPECT_TRUE(s.idStr().startsWith(u'{'));
    EXPECT_EQ(s.idStr(), s.idStr().toUpper());
    EXPECT_EQ(s.sourceType(), 1);
    EXPECT_EQ(s.effectivePort(), 554);
    EXPECT_EQ(s.effectiveProtocol(), 2);
    EXPECT_EQ(s.effectiveSdkPort(), 554);
    EXPECT_EQ(s.url(), QStringLiteral("10.0.0.7"));
    EXPECT_EQ(s.channel, 1);
    EXPECT_EQ(s.subChannel, 0);
    EXPECT_NE(DecSource().idStr(), s.idStr());
}

TEST(DecSource, EffectivePortsFollowProfileAndType) {
    const DecSrcFactory p0 = profile(0);
    const DecSrcFactory p80 = profile(80);
    const struct {
        const char* name;
        const DecSrcFactory* factory;
        int type;
        int port;
        int expected;
    } cases[] = {
        {"conference terminal, port 0", nullptr, 11, 0, 17370},
        {"conference terminal, own port", nullptr, 11, 8000, 8000},
        {"profile port 0, own port 0", &p0, 1, 0, 554},
        {"profile port 80, own port 0", &p80, 1, 0, 80},
        {"own port wins over the profile", &p80, 1, 9000, 9000},
        {"own type 0 reads as RTSP", nullptr, 0, 0, 554},
    };
    for (const auto& c : cases) {
        DecSource s;
        s.factory = c.factory;
        s.type = c.type;
        s.port = c.port;
        EXPECT_EQ(s.effectivePort(), c.expected) << c.name;
    }
}

TEST(DecSource, ProfileFillsWhatTheSourceLeavesEmpty) {
    const DecSrcFactory p = profile(0);
    DecSource s;
    s.factory = &p;
    EXPECT_EQ(s.sourceType(), 4);
    EXPECT_EQ(s.effectiveUserName(), QStringLiteral("puser"));
    EXPECT_EQ(s.effectivePassword(), QStringLiteral("ppass"));
    EXPECT_EQ(s.effectiveProtocol(), 1);
    EXPECT_EQ(s.effectiveSdkPort(), 8000);
    s.userName = QStringLiteral("own");
    s.protocol = 2;
    s.sdkPort = 37777;
    EXPECT_EQ(s.effectiveUserName(), QStringLiteral("own"));
    EXPECT_EQ(s.effectiveProtocol(), 2);
    EXPECT_EQ(s.effectiveSdkPort(), 37777);
    DecSrcFactory unknownType = p;
    unknownType.type = 0;
    s.factory = &unknownType;
    EXPECT_EQ(s.sourceType(), 0);  // a profile's type stands, 0 included
}

TEST(DecSource, UrlTemplates) {
    const struct {
        const char* name;
        QString fmt;
        int channel;
        int sub;
        std::optional<QString> url;
    } cases[] = {
        {"channel + 1 and sub-channel", "rtsp://%s:$Port$/ch$Channel1$/$SubChannel$", 0, 1,
         QStringLiteral("rtsp://10.1.2.3:554/ch1/1")},
        {"placeholders ignore case", "rtsp://%s/$CHANNEL$/$channel$", 5, 0,
         QStringLiteral("rtsp://10.1.2.3/5/5")},
        {"credentials from the profile", "rtsp://$UserName$:$Password$@%s:$SDKPort$", 1, 0,
         QStringLiteral("rtsp://puser:ppass@10.1.2.3:8000")},
        {"percent sign", "http://%s/a%%20b", 1, 0, QStringLiteral("http://10.1.2.3/a%20b")},
        {"no address", "rtsp://fixed/$Channel$", 2, 0, QStringLiteral("rtsp://fixed/2")},
        {"a number placeholder cannot take the address", "rtsp://%d/", 1, 0, std::nullopt},
        {"two addresses", "rtsp://%s/%s", 1, 0, std::nullopt},
    };
    for (const auto& c : cases) {
        const DecSrcFactory p = profile(0, c.fmt);
        DecSource s;
        s.factory = &p;
        s.ip = QStringLiteral("10.1.2.3");
        s.channel = c.channel;
        s.subChannel = c.sub;
        QString error;
        EXPECT_EQ(s.url(&error), c.url) << c.name;
        EXPECT_EQ(error.isEmpty(), c.url.has_value()) << c.name;
    }
}

TEST(DecSource, NamesThatRepeatTheIdentifierAreNotKept) {
    DecSource s(QStringLiteral("{ABC}"));
    s.ip = QStringLiteral("10.0.0.1");
    s.setDispName(QStringLiteral("{ABC}"));
    EXPECT_EQ(s.storedName(), QString());
    EXPECT_EQ(s.dispName(), QStringLiteral("10.0.0.1"));
    s.setDispName(QStringLiteral("Gate"));
    EXPECT_EQ(s.dispName(), QStringLiteral("Gate"));
}

TEST(DecSourceTypes, NamesToCodes) {
    EXPECT_EQ(decSrcTypeFromText("rtsp"), 0);  // exact case only
    EXPECT_EQ(decSrcTypeFromText("RTSP"), 1);
    EXPECT_EQ(decSrcTypeFromText("Santachi"), 2);
    EXPECT_EQ(decSrcTypeFromText("Santachi IP Camera"), 2);
    EXPECT_EQ(decSrcTypeFromText("StreamServer"), 14);
    EXPECT_EQ(decSrcTypeName(2), QStringLiteral("Santachi IP Camera"));
    EXPECT_EQ(decSrcTypeSdkName(2), QStringLiteral("Santachi"));
    EXPECT_EQ(decSrcProtocolFromText("TCP"), 2);
    EXPECT_EQ(decSrcProtocolFromText("tcp"), 0);
    EXPECT_EQ(decSrcQualityFromText("CIF"), 3);
    EXPECT_EQ(decSrcQualityName(1), QStringLiteral("720P"));
}

TEST(DecSourceList, TheIndexStaysRightThroughEveryChange) {
    DecSourceList list;
    QStringList ids;
    for (int i = 0; i < 5; ++i)
        ids << list.add(std::make_unique<DecSource>())->idStr();
    auto check = [&](const char* step) {
        for (int i = 0; i < list.count(); ++i) {
            EXPECT_EQ(list.indexOfIdStr(list.at(i)->idStr().toLower()), i) << step;
        }
    };
    check("added");
    list.move(0, 3);
    check("moved");
    list.removeAt(1);
    check("removed");
    EXPECT_EQ(list.indexOfIdStr(ids[2]), -1);
    list.insert(0, std::make_unique<DecSource>(QStringLiteral("{NEW}")));
    check("inserted");
    EXPECT_EQ(list.findByIdStr("{new}")->idStr(), QStringLiteral("{NEW}"));
    list.clear();
    EXPECT_EQ(list.indexOfIdStr(ids[0]), -1);
    // A list refilled with as many sources as before finds the new ones.
    for (int i = 0; i < 5; ++i)
        list.add(std::make_unique<DecSource>(QStringLiteral("{S%1}").arg(i)));
    EXPECT_EQ(list.indexOfIdStr("{s3}"), 3);
}

TEST(DecSourceMgr, RemovingASourceTakesItOutOfEveryGroup) {
    DecSourceMgr mgr;
    DecSource* a = mgr.localSources.add(std::make_unique<DecSource>());
    DecSource* b = mgr.localSources.add(std::make_unique<DecSource>());
    DecSourceNode* g = mgr.localNode.addChild();
    g->sources = {a, b};
    mgr.localNode.sources = {a};
    mgr.removeLocalSource(0);
    EXPECT_TRUE(mgr.localNode.sources.empty());
    EXPECT_EQ(g->sources, std::vector<DecSource*>{b});
    mgr.serverMode = true;
    EXPECT_EQ(&mgr.activeList(), &mgr.serverSources);
    EXPECT_EQ(mgr.serverNode.name, QStringLiteral("ROOT"));
}

}  // namespace
}  // namespace vx::codecs
