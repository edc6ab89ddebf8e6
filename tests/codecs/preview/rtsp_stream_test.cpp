// A mosaic stream served over RTSP on loopback by GStreamer's RTSP server: the layout
// packets survive the trip and the tiles show their inputs.

#include "codecs/preview/input_preview_mgr.h"
#include "codecs/preview/mosaic_fixture.h"

#include <gtest/gtest.h>
#include <QFileInfo>
#include <QProcess>

#include <csignal>

namespace vx::codecs::test {
namespace {

// Runs an external RTSP server program on a generated four-input mosaic and checks how
// InputPreviewMgr turns the stream into tiles. SetUp makes the file, starts the server and reads
// the stream address from its output, and each test hands that address to a manager of its own.
// The tests then wait on signal counters and tile lists while the stream plays, after the server
// is killed, and while it is paused. A missing file, program or address skips the test instead of
// failing it.
QString rtspServeProgram() {
    QString dir = qEnvironmentVariable("VX_TOOLS_DIR");
    if (dir.isEmpty())
        dir = QCoreApplication::applicationDirPath() + QStringLiteral("/../tools");
    return dir + QStringLiteral("/rtsp-serve");
}

class RtspServe : public ::testing::Test {
protected:
    void SetUp() override {
        QString why;
        vx::tools::MosaicSpec spec = sixteenInputs();
        // Ids that start at 11 differ from cell positions, so a lookup by id cannot pass by
        // matching a position.
        spec.inputs = {11, 12, 13, 14};
        file_ = mosaicFile(QStringLiteral("rtsp"), spec, &why);
        if (file_.isEmpty())
            GTEST_SKIP() << why.toStdString();
        if (!QFileInfo(rtspServeProgram()).isExecutable())
            GTEST_SKIP() << "rtsp-serve is not built";
        // Port 0 lets the system pick a free port, so the address is known only from what the
        // server prints.
        server_.start(rtspServeProgram(), {file_, QStringLiteral("--port"), QStringLiteral("0")});
        QByteArray out;
        // Output can arrive in pieces, so it is gathered until a line ends or the process exits;
        // the search for "url=" then decides, also after a timeout.
        waitUntil(
            [&] {
                out += server_.readAllStandardOutput();
                return out.contains('\n') || server_.state() == QProcess::NotRunning;
            },
            10000);
        const qsizetype at = out.indexOf("url=");
        if (at < 0)
            GTEST_SKIP() << "the RTSP server did not start: "
                         << server_.readAllStandardError().toStdString();
        // Skips the four characters of "url=" and takes all that follows, less the line end.
        url_ = QString::fromLatin1(out.mid(at + 4).trimmed());
    }
    void TearDown() override {
        // Also runs after a skipped SetUp or a test that killed the server, when nothing is left
        // to stop.
        if (server_.state() != QProcess::NotRunning) {
            server_.terminate();
            if (!server_.waitForFinished(3000))
                server_.kill();
            server_.waitForFinished(3000);
        }
    }
    // Decoders that notice a lost stream and try again within a second or so.
    static std::unique_ptr<PreviewDecoder> quickDecoders() {
        FfmpegPreviewDecoder::Options o;
        o.retryDelayMs = 200;
        o.readTimeoutMs = 1000;
        o.openTimeoutMs = 1000;
        return std::make_unique<FfmpegPreviewDecoder>(o);
    }
    QString file_;
    QString url_;
    QProcess server_;
};

TEST_F(RtspServe, TilesFromTheServedStream) {
    InputPreviewMgr mgr;
    mgr.setUrl(url_);
    int pictures = 0;
    int connects = 0;
    QObject::connect(&mgr, &InputPreviewMgr::connected, [&] { ++connects; });
    // Adds 1 only for an update with exactly four tiles, so partial pictures do not count.
    QObject::connect(&mgr, &InputPreviewMgr::preview,
                     [&](const QList<InputPreviewItem*>& t) { pictures += t.size() == 4; });
    mgr.setActive(true);
    ASSERT_TRUE(waitUntil([&] { return pictures >= 5; }, 15000));
    EXPECT_EQ(connects, 1);
    EXPECT_TRUE(mgr.hasLayout() || mgr.oneShot());
    for (int i = 0; i < 4; ++i) {
        // Input 11 + i sits in cell i: id 13 must show the colour of cell 2.
        InputPreviewItem* t = mgr.findTile(11 + i, 0, 0);
        ASSERT_NE(t, nullptr) << i;
        EXPECT_TRUE(middleIs(t->bitmap, vx::tools::mosaicCellColour(i))) << i;
    }
    EXPECT_EQ(mgr.findTile(1, 0, 0), nullptr);
    mgr.setActive(false);
}

TEST_F(RtspServe, AStoppedServerIsRetriedAndTheTilesGo) {
    InputPreviewMgr mgr(quickDecoders);
    mgr.setUrl(url_);
    int disconnects = 0;
    QObject::connect(&mgr, &InputPreviewMgr::disconnected, [&] { ++disconnects; });
    mgr.setActive(true);
    ASSERT_TRUE(waitUntil([&] { return !mgr.tiles().empty(); }, 15000));
    server_.kill();
    server_.waitForFinished(3000);
    // The kill itself can account for one disconnect; waiting for a second shows that the manager
    // went on after it.
    ASSERT_TRUE(waitUntil([&] { return disconnects >= 2; }, 30000));
    EXPECT_TRUE(mgr.tiles().empty());
    EXPECT_TRUE(mgr.decoder().isRunning());  // still trying
    mgr.setActive(false);
}

// A server that stops answering without closing (SIGSTOP) loses its tiles once the read waits
// out, and the stream is taken up again when the server goes on.
TEST_F(RtspServe, AStalledServerLosesItsTilesAndIsReconnected) {
    InputPreviewMgr mgr(quickDecoders);
    mgr.setUrl(url_);
    int connects = 0;
    int disconnects = 0;
    QObject::connect(&mgr, &InputPreviewMgr::connected, [&] { ++connects; });
    QObject::connect(&mgr, &InputPreviewMgr::disconnected, [&] { ++disconnects; });
    mgr.setActive(true);
    ASSERT_TRUE(waitUntil([&] { return !mgr.tiles().empty(); }, 15000));
    ASSERT_EQ(connects, 1);
    const auto pid = pid_t(server_.processId());
    ::kill(pid, SIGSTOP);
    // Both outcomes are stored and asserted only after SIGCONT, because a failing ASSERT returns
    // at once and would leave the server paused.
    const bool lost = waitUntil([&] { return disconnects >= 1; }, 30000);
    const bool gone = mgr.tiles().empty();
    ::kill(pid, SIGCONT);
    ASSERT_TRUE(lost);
    EXPECT_TRUE(gone);
    // Tiles are awaited too, as a new connection alone does not show that pictures are back.
    ASSERT_TRUE(waitUntil([&] { return connects >= 2 && !mgr.tiles().empty(); }, 30000));
    EXPECT_NE(mgr.findTile(11, 0, 0), nullptr);
    mgr.setActive(false);
}

}  // namespace
}  // namespace vx::codecs::test
