// The preview set: managers from an address list or a preview server's configuration, one
// callback for all streams with new tiles at most every 50 ms, tiles found across streams.

#include "codecs/preview/preview_set.h"
#include "codecs/preview/fake_decoder.h"
#include "codecs/preview/mosaic_fixture.h"

#include <gtest/gtest.h>
#include <QHttpServer>
#include <QHttpServerResponse>
#include <QSignalSpy>
#include <QTcpServer>

namespace vx::codecs::test {
namespace {

// Tests how PreviewSet builds its managers and merges their signals into one callback. The first
// argument of start() picks the source: 0 uses the address list or the host, 1 asks a preview
// server over HTTP, and 7 is unknown and yields none. Fake decoders replace the real ones, so
// tests emit their signals directly and no stream is opened. Server answers arrive through the
// event loop, which is why those tests wait for configLoaded before looking at the managers.
std::unique_ptr<InputPreviewMgr> fakeManager() {
    return std::make_unique<InputPreviewMgr>([] { return std::make_unique<FakePreviewDecoder>(); });
}

// The cast holds only for managers made by fakeManager, whose decoders are FakePreviewDecoder
// objects.
FakePreviewDecoder& fakeOf(InputPreviewMgr& m) {
    return static_cast<FakePreviewDecoder&>(m.decoder());
}

TEST(PreviewSetList, OneManagerPerLineOrForTheHost) {
    struct Case {
        const char* name;
        QString host;
        QStringList urls;
        QStringList managerUrls;
        int factor;
        int frameDelay;
    };
    // The list wins over the host, and the "1=" in front of an address is cut off. Without a list
    // the host gives one manager, with factor 4 for an address but factor 1 and a 200 ms frame
    // delay for a .h264 file.
    const Case cases[] = {
        {"list", "10.0.0.1", {"1=rtsp://a/s", "2=/x/1.h264"}, {"rtsp://a/s", "/x/1.h264"}, 1, 0},
        {"host", "10.0.0.1", {}, {"10.0.0.1"}, 4, 0},
        {"test file", "/opt/console/1.h264", {}, {"/opt/console/1.h264"}, 1, 200},
    };
    for (const Case& c : cases) {
        PreviewSet set(fakeManager);
        set.start(0, c.host, c.urls, {});
        ASSERT_EQ(int(set.managers().size()), int(c.managerUrls.size())) << c.name;
        for (size_t i = 0; i < set.managers().size(); ++i) {
            EXPECT_EQ(set.managers()[i]->url(), c.managerUrls[int(i)]) << c.name;
            EXPECT_EQ(set.managers()[i]->reconnectFactor, c.factor) << c.name;
            EXPECT_EQ(set.managers()[i]->frameDelay, c.frameDelay) << c.name;
            EXPECT_FALSE(set.managers()[i]->active()) << c.name;  // not started
        }
    }
    PreviewSet set(fakeManager);
    set.start(7, QStringLiteral("h"), {}, {});
    EXPECT_TRUE(set.managers().empty());
}

TEST(PreviewSetList, SetActiveReachesEveryManager) {
    PreviewSet set(fakeManager);
    set.start(0, {}, {"1=a.h264", "2=b.h264"}, {});
    // start() only builds the managers; their decoders open when the set becomes active.
    set.setActive(true);
    for (auto& m : set.managers())
        EXPECT_EQ(fakeOf(*m).opened.size(), 1);
    set.setActive(false);
    for (auto& m : set.managers())
        EXPECT_FALSE(m->decoder().isRunning());
}

TEST(PreviewSetList, NewTilesAreToldAtMostEvery50Ms) {
    PreviewSet set(fakeManager);
    qint64 clock = 1000;
    // A clock advanced by hand makes the 50 ms limit exact, whatever the speed of the machine.
    set.setClock([&] { return clock; });
    QList<int> codes;
    set.start(0, {}, {"1=a.h264", "2=b.h264"}, [&](int code) { codes << code; });
    set.managers()[0]->setChannels({1});
    set.managers()[1]->setChannels({2});
    QImage pic(64, 64, QImage::Format_BGR888);
    pic.fill(Qt::red);
    // Two streams at 25 pictures a second for one second: 50 pictures, 40 ms apart per stream,
    // the second stream 20 ms behind.
    for (int i = 0; i < 25; ++i) {
        Q_EMIT fakeOf(*set.managers()[0]).frame(pic, i);
        clock += 20;
        Q_EMIT fakeOf(*set.managers()[1]).frame(pic, i);
        clock += 20;
    }
    // The pictures come at 1000, 1020 and so on to 1980. After a call at 1000 the next one allowed
    // is at 1060, then 1120, up to 1960: 17 calls. The limit is shared by both streams; one limit
    // per stream would give 13 each, 26 in all.
    EXPECT_EQ(codes.count(PreviewSet::NewTiles), 17);  // every third picture at 20 ms steps
    // Tiles are found in list order.
    EXPECT_EQ(set.findItem(2, 0, 0), set.managers()[1]->tiles()[0].get());
    // A channel that no manager carries gives a null pointer, so callers have to check the result.
    EXPECT_EQ(set.findItem(3, 0, 0), nullptr);
    Q_EMIT fakeOf(*set.managers()[0]).streamConnected();
    Q_EMIT fakeOf(*set.managers()[1]).streamDisconnected();
    // Connection changes are passed on at once and in order, outside the 50 ms limit for tiles.
    EXPECT_EQ(codes.mid(codes.size() - 2),
              (QList<int>{PreviewSet::Connected, PreviewSet::Disconnected}));
}

TEST(PreviewServerConfig, OnlyStreamsOfTheQualityWithChannels) {
    const QByteArray body = R"([
        {"url": "rtsp://s/1-low", "channels": [1, 2, 3]},
        {"url": "rtsp://s/1-normal", "channels": [1, 2, 3]},
        {"url": "rtsp://s/2-low", "channels": []},
        {"url": "rtsp://s/3-low"},
        {"url": "rtsp://s/4-low", "channels": [9]}
    ])";
    // The quality is matched against the end of the address. Of the four "-low" entries, the one
    // with an empty channel list and the one without a list are left out, as they have nothing to
    // show.
    const auto low = parsePreviewServerConfig(body, QStringLiteral("low"));
    ASSERT_TRUE(low);
    ASSERT_EQ(low->size(), 2u);
    EXPECT_EQ((*low)[0].url, QStringLiteral("rtsp://s/1-low"));
    EXPECT_EQ((*low)[0].channels, (QList<int>{1, 2, 3}));
    EXPECT_EQ((*low)[1].channels, QList<int>{9});
    const auto normal = parsePreviewServerConfig(body, QStringLiteral("normal"));
    ASSERT_EQ(normal->size(), 1u);
    // An object in place of the array, or text cut off in the middle, gives no result at all,
    // which differs from a valid answer without matching streams.
    EXPECT_FALSE(parsePreviewServerConfig("{\"url\": 1}", QStringLiteral("low")));
    EXPECT_FALSE(parsePreviewServerConfig("[1,", QStringLiteral("low")));
}

// A small HTTP server on the loopback address that answers with the configuration in body and
// counts the requests.
class PreviewServer : public ::testing::Test {
protected:
    void SetUp() override {
        // The handler reads body at each request, so a test can change the answer up to the moment
        // it calls start().
        server.route(QStringLiteral("/darwin/service/previewConfig/config"), [this] {
            ++requests;
            return QHttpServerResponse(QByteArrayLiteral("application/json"), body);
        });
        // Port 0 lets the system choose a free port, so parallel runs do not collide; a returned 0
        // means that listening failed.
        port = server.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0);
        ASSERT_NE(port, 0);
    }
    QHttpServer server;
    quint16 port = 0;
    int requests = 0;
    QByteArray body = R"([{"url": "rtsp://127.0.0.1/a-low", "channels": [1, 2]},
                          {"url": "rtsp://127.0.0.1/a-high", "channels": [1, 2]}])";
};

TEST_F(PreviewServer, ManagersFollowTheConfiguration) {
    PreviewSet set(fakeManager);
    set.serverPort = port;
    QSignalSpy loaded(&set, &PreviewSet::configLoaded);
    set.start(1, QStringLiteral("127.0.0.1"), {}, {});
    set.setActive(true);  // before the answer: the managers start when they are built
    ASSERT_TRUE(waitUntil([&] { return loaded.count() == 1; }));
    EXPECT_TRUE(loaded.at(0).at(0).toBool());
    EXPECT_EQ(requests, 1);
    ASSERT_EQ(set.managers().size(), 1u);
    // The quality was not set before this start(), so the stream picked here shows that low is the
    // default.
    EXPECT_EQ(set.managers()[0]->url(), QStringLiteral("rtsp://127.0.0.1/a-low"));
    EXPECT_EQ(set.managers()[0]->channels(), (QList<int>{1, 2}));
    EXPECT_TRUE(set.managers()[0]->active());
    // A changed quality takes effect with the next start(), which asks the server again and
    // replaces the managers.
    set.quality = QStringLiteral("high");
    set.start(1, QStringLiteral("127.0.0.1"), {}, {});
    ASSERT_TRUE(waitUntil([&] { return loaded.count() == 2; }));
    EXPECT_EQ(set.managers()[0]->url(), QStringLiteral("rtsp://127.0.0.1/a-high"));
}

TEST_F(PreviewServer, AMalformedConfigurationIsReported) {
    body = "<html>";
    PreviewSet set(fakeManager);
    set.serverPort = port;
    QSignalSpy loaded(&set, &PreviewSet::configLoaded);
    set.start(1, QStringLiteral("127.0.0.1"), {}, {});
    ASSERT_TRUE(waitUntil([&] { return loaded.count() == 1; }));
    // configLoaded is emitted on failure too, with false, so a caller waiting for it is not left
    // hanging.
    EXPECT_FALSE(loaded.at(0).at(0).toBool());
    EXPECT_TRUE(set.managers().empty());
}

TEST(PreviewServerWait, ASilentServerTimesOut) {
    // A listener that accepts and never answers.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0));
    PreviewSet set(fakeManager);
    set.serverPort = silent.serverPort();
    // Far below the 30 s the test is ready to wait, so the set's own timeout must end the request.
    set.configTimeoutMs = 300;
    QSignalSpy loaded(&set, &PreviewSet::configLoaded);
    QSignalSpy log(&set, &PreviewSet::log);
    set.start(1, QStringLiteral("127.0.0.1"), {}, {});
    ASSERT_TRUE(waitUntil([&] { return loaded.count() == 1; }, 30000));
    EXPECT_FALSE(loaded.at(0).at(0).toBool());
    // The timeout is logged once, and configLoaded also comes only once for it.
    EXPECT_EQ(log.count(), 1);
    EXPECT_TRUE(set.managers().empty());
}

}  // namespace
}  // namespace vx::codecs::test
