// The console's own camera player and its panes: a served RTSP camera plays into a pane and
// gives snapshots; a camera that cannot be reached is a failed start.

#include "codecs/localvideo/localvideo_texts.h"
#include "codecs/localvideo/snapshot_names.h"
#include "codecs/localvideo/stream_player.h"
#include "codecs/localvideo/video_pane.h"
#include "codecs/localvideo/rtsp_source_fixture.h"
#include "foundation/app/file_io.h"
#include "testsupport/free_port.h"

#include <gtest/gtest.h>
#include <QImageReader>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <cerrno>

namespace vx::codecs::test {
namespace {

FfmpegPreviewDecoder::Options quickOptions() {
    FfmpegPreviewDecoder::Options o;
    o.openTimeoutMs = 3000;
    o.readTimeoutMs = 3000;
    o.retryDelayMs = 200;
    return o;
}

TEST(StreamPlayer, PlaysAServedCameraIntoItsPaneAndSavesSnapshots) {
    RtspCamera camera;
    QString why;
    if (!camera.start(&why))
        GTEST_SKIP() << why.toStdString();
    VideoPane pane(0);
    pane.resize(160, 90);
    StreamPlayer player(&pane, quickOptions());
    QSignalSpy started(&player, &StreamPlayer::started);
    QSignalSpy failed(&player, &StreamPlayer::failed);
    EXPECT_FALSE(player.capture(QStringLiteral("/tmp/never.bmp"), 0));  // nothing shown yet
    player.start(camera.url());
    EXPECT_EQ(player.state(), StreamPlayer::State::Starting);
    ASSERT_TRUE(waitUntil([&] { return pane.pictureCount() >= 3; }, 20000));
    EXPECT_EQ(started.count(), 1);
    EXPECT_EQ(failed.count(), 0);
    EXPECT_EQ(player.state(), StreamPlayer::State::Playing);
    EXPECT_EQ(pane.picture().size(), QSize(320, 180));

    QTemporaryDir dir;
    struct Case {
        int mode;
        const char* name;
        const char* format;
    };
    for (const Case& c : {Case{0, "a.bmp", "bmp"}, Case{1, "a.jpg", "jpeg"}}) {
        const QString file = dir.filePath(QString::fromLatin1(c.name));
        ASSERT_TRUE(player.capture(file, c.mode)) << c.name;
        QImageReader reader(file);
        EXPECT_EQ(reader.format(), QByteArray(c.format)) << c.name;
        EXPECT_EQ(reader.size(), QSize(320, 180)) << c.name;
    }
    // Only the two picture kinds exist; a folder that is not there is a failure.
    EXPECT_FALSE(player.capture(dir.filePath(QStringLiteral("b.png")), 2));
    EXPECT_FALSE(player.capture(dir.filePath(QStringLiteral("none/c.bmp")), 0));

    player.stop();
    EXPECT_EQ(player.state(), StreamPlayer::State::Idle);
    EXPECT_FALSE(pane.hasPicture());
}

// A camera that takes the connection and never answers did not answer in time: said so in
// the console's own words, not as whatever the cut-off read reported.
TEST(StreamPlayer, ASilentCameraDidNotAnswerInTime) {
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    QList<QTcpSocket*> held;
    QObject::connect(&silent, &QTcpServer::newConnection, [&] {
        while (QTcpSocket* s = silent.nextPendingConnection())
            held << s;  // read nothing, answer nothing
    });
    VideoPane pane(0);
    StreamPlayer player(&pane, quickOptions());
    QSignalSpy failed(&player, &StreamPlayer::failed);
    player.start(QStringLiteral("rtsp://127.0.0.1:%1/stream.h264").arg(silent.serverPort()));
    ASSERT_TRUE(waitUntil([&] { return failed.count() > 0; }, 20000));
    EXPECT_EQ(player.lastError(), localVideoText("SLvNoAnswer"));
    EXPECT_EQ(failed.at(0).at(0).toString(), localVideoText("SLvNoAnswer"));
}

TEST(StreamPlayer, AStreamThatBreaksOffIsMarkedLostOnceAndClearedWhenItPlaysAgain) {
    RtspCamera camera;
    QString why;
    if (!camera.start(&why))
        GTEST_SKIP() << why.toStdString();
    VideoPane pane(0);
    pane.resize(160, 90);
    StreamPlayer player(&pane, quickOptions());
    QSignalSpy lost(&player, &StreamPlayer::lost);
    QSignalSpy resumed(&player, &StreamPlayer::resumed);
    QSignalSpy failed(&player, &StreamPlayer::failed);
    player.start(camera.url());
    ASSERT_TRUE(waitUntil([&] { return pane.pictureCount() >= 3; }, 20000));
    EXPECT_FALSE(pane.isLost());

    camera.stop();
    ASSERT_TRUE(waitUntil([&] { return lost.count() > 0; }, 20000));
    EXPECT_EQ(player.state(), StreamPlayer::State::Lost);
    EXPECT_TRUE(player.isActive());  // the decoder takes it up again
    EXPECT_TRUE(pane.isLost());
    // Told once, however often the decoder tries again meanwhile.
    waitUntil([] { return false; }, 1500);
    EXPECT_EQ(lost.count(), 1);
    EXPECT_EQ(failed.count(), 0);
    EXPECT_EQ(resumed.count(), 0);

    if (!camera.restart(&why))
        GTEST_SKIP() << "the stream cannot be served again at its address: "
                     << why.toStdString();
    ASSERT_TRUE(waitUntil([&] { return resumed.count() > 0; }, 30000));
    EXPECT_EQ(player.state(), StreamPlayer::State::Playing);
    EXPECT_FALSE(pane.isLost());
    EXPECT_EQ(lost.count(), 1);

    player.stop();
    EXPECT_FALSE(pane.isLost());
}

TEST(StreamPlayer, AStartThatReachesNoStreamFailsOnceAndStops) {
    // A port that refuses.
    const quint16 port = vx::test::freeTcpPort();
    ASSERT_NE(port, 0);
    struct Case {
        QString url;
    };
    for (const Case& c : {Case{QStringLiteral("rtsp://admin:secret@127.0.0.1:%1/stream.h264")
                                   .arg(port)},
                          Case{QString()}, Case{QStringLiteral("   ")}}) {
        VideoPane pane(0);
        StreamPlayer player(&pane, quickOptions());
        QSignalSpy failed(&player, &StreamPlayer::failed);
        player.start(c.url);
        ASSERT_TRUE(waitUntil([&] { return failed.count() > 0; }, 15000)) << c.url.toStdString();
        EXPECT_EQ(player.state(), StreamPlayer::State::Failed);
        EXPECT_FALSE(player.isActive());
        EXPECT_FALSE(player.lastError().contains(QLatin1String("secret")))
            << player.lastError().toStdString();
        // No further attempts follow a failed start.
        waitUntil([] { return false; }, 600);
        EXPECT_EQ(failed.count(), 1);
        EXPECT_FALSE(pane.hasPicture());
    }
}

// A snapshot that cannot be written whole (a full disk) leaves nothing under its name: no
// cut picture, and no earlier one damaged.
TEST(StreamPlayer, ASnapshotOnAFullDiskLeavesNoCutFile) {
    QTemporaryDir dir;
    QImage picture(64, 36, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    const QString kept = dir.filePath(QStringLiteral("kept.jpg"));
    ASSERT_TRUE(savePicture(picture, kept, 1));
    QFile keptFile(kept);
    ASSERT_TRUE(keptFile.open(QIODevice::ReadOnly));
    const QByteArray before = keptFile.readAll();
    keptFile.close();

    injectWriteFailureForTests(dir.path(), ENOSPC);
    for (const int mode : {0, 1}) {
        const QString fresh = dir.filePath(QStringLiteral("fresh%1").arg(mode));
        EXPECT_FALSE(savePicture(picture, fresh, mode));
        EXPECT_FALSE(QFile::exists(fresh));
    }
    picture.fill(Qt::red);
    EXPECT_FALSE(savePicture(picture, kept, 1));
    injectWriteFailureForTests(dir.path(), 0);
    ASSERT_TRUE(keptFile.open(QIODevice::ReadOnly));
    EXPECT_EQ(keptFile.readAll(), before);
    // Nothing else was left behind in the folder.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("kept.jpg")});
}

TEST(SnapshotNames, SilentNamesKeepThePictureInsideTheFolder) {
    const QDateTime when(QDate(2026, 3, 4), QTime(5, 6, 7));
    struct Case {
        QString folder;
        QString address;
        int channel;
        int mode;
        QString expected;
    };
    const Case cases[] = {
        {"/shots", "192.168.1.64", 1, 0, "/shots/IPC_192.168.1.64_Channel_1_20260304050607.BMP"},
        {"/shots/", "192.168.1.64", 2, 1, "/shots/IPC_192.168.1.64_Channel_2_20260304050607.JPG"},
        {"/shots", "../../etc/x", 1, 1, "/shots/IPC_etc_x_Channel_1_20260304050607.JPG"},
        {"/shots", "a\\b:c*d?e\"f<g>h|i\nj", 0, 0,
         "/shots/IPC_a_b_c_d_e_f_g_h_i_j_Channel_0_20260304050607.BMP"},
        // An address that is a stream's URL keeps its parts apart, and no password.
        {"/shots", "rtsp://admin:secret@10.0.0.5:554/live/ch1", 1, 1,
         "/shots/IPC_rtsp_10.0.0.5_554_live_ch1_Channel_1_20260304050607.JPG"},
        {"/shots", "1.2.3.4", 1, 2, ""},
        {"/shots", "1.2.3.4", 1, -1, ""},
        {"", "1.2.3.4", 1, 0, ""},
    };
    for (const Case& c : cases) {
        const QString got = silentSnapshotFile(c.folder, c.address, c.channel, when, c.mode);
        EXPECT_EQ(got, c.expected) << c.address.toStdString();
        if (!got.isEmpty()) {
            EXPECT_TRUE(got.startsWith(c.folder)) << got.toStdString();
        }
    }
    EXPECT_EQ(fileNamePart(QStringLiteral("..hidden")), QStringLiteral("hidden"));
    EXPECT_EQ(fileNamePart(QStringLiteral("//a::b//")), QStringLiteral("a_b"));
}

TEST(SnapshotNames, TheChosenFileTypeSetsExtensionAndMode) {
    struct Case {
        QString chosen;
        int filter;
        QString file;
        int mode;
    };
    const Case cases[] = {
        {"/p/shot.jpg", 1, "/p/shot.BMP", 0},
        {"/p/shot", 2, "/p/shot.JPG", 1},
        {"/p/shot.v1.bmp", 2, "/p/shot.v1.JPG", 1},
        {"/p/shot.bmp", 3, "", -1},
        {"", 1, "", -1},
    };
    for (const Case& c : cases) {
        const SnapshotTarget t = snapshotTargetForFilter(c.chosen, c.filter);
        EXPECT_EQ(t.fileName, c.file) << c.chosen.toStdString();
        EXPECT_EQ(t.mode, c.mode) << c.chosen.toStdString();
    }
}

}  // namespace
}  // namespace vx::codecs::test
