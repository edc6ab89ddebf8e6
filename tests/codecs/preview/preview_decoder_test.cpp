// The preview decoder on FFmpeg: layout packets found in the stream, pictures decoded on the
// decode thread and delivered in order, files replayed, the backlog rules, close and reconnect.

#include "codecs/preview/preview_decoder.h"
#include "codecs/preview/mosaic_fixture.h"

#include <gtest/gtest.h>
#include <QSignalSpy>

namespace vx::codecs::test {
namespace {

// Tests the path from an H.264 byte stream to delivered pictures. The first tests search
// hand-built streams for layout packets, the NAL units that describe the mosaic. The others open a
// generated file or an unreachable address with FfmpegPreviewDecoder and watch its signals while
// waitUntil keeps the event loop running. Options shorten the retry delays or switch off file
// pacing to keep the runs brief. Handlers and spies are connected before open(), so the first
// signals are not missed.
QByteArray bytes(std::initializer_list<int> list) {
    QByteArray out;
    for (int b : list)
        out.append(char(b));
    return out;
}

TEST(LayoutPackets, FoundBetweenOtherNalUnits) {
    const QByteArray layout = vx::tools::mosaicLayout(sixteenInputs());
    // A four-byte start code and the NAL type byte 0x0d go in front of the layout; a found packet
    // is expected to include these five bytes.
    const QByteArray nal = bytes({0, 0, 0, 1, 0x0d}) + layout;
    struct Case {
        const char* name;
        QByteArray stream;
        int expected;
    };
    const QByteArray slice = bytes({0, 0, 0, 1, 0x65, 0x88, 0x84, 0x21});
    const QByteArray aud = bytes({0, 0, 0, 1, 0x09, 0xf0});
    // The layout itself ends in a zero. Followed by the three-byte start code 00 00 01 it reads 00
    // 00 00 01, so taking that as a four-byte start code would cut the packet one byte short.
    const Case cases[] = {
        {"alone", nal, 1},
        {"between delimiter and slice", aud + nal + slice, 1},
        {"three-byte start code after it", aud + nal + bytes({0, 0, 1, 0x65, 0x88}), 1},
        {"none", aud + slice, 0},
        {"two", nal + slice + nal + slice, 2},
    };
    for (const Case& c : cases) {
        const auto found = layoutPacketsOf(c.stream);
        ASSERT_EQ(int(found.size()), c.expected) << c.name;
        for (const QByteArray& p : found) {
            EXPECT_EQ(p.size(), kLayoutPacketSize) << c.name;
            EXPECT_EQ(p, nal) << c.name;
        }
    }
}

TEST(LayoutPackets, LostTrailingZerosArePutBack) {
    // The last pair (16, 0) ends in a zero a packetizer may drop.
    const QByteArray layout = vx::tools::mosaicLayout(sixteenInputs());
    ASSERT_EQ(layout.back(), '\0');
    // The layout is 34 bytes long, so 33 leaves out just the final zero. The search has to fill
    // the packet up to its fixed size again.
    const QByteArray cut = bytes({0, 0, 0, 1, 0x0d}) + layout.left(33);
    const QByteArray stream = cut + bytes({0, 0, 0, 1, 0x65, 0x88});
    const auto found = layoutPacketsOf(stream);
    ASSERT_EQ(found.size(), 1u);
    // Skips the start code and the type byte to compare the layout alone.
    EXPECT_EQ(found[0].mid(5), layout);
}

// Gives each test the same sixteen-input file of 25 pictures, or skips the test when the file
// cannot be made.
class DecoderOnFile : public ::testing::Test {
protected:
    void SetUp() override {
        QString why;
        // mosaicFile remembers files by name and not by spec, so another spec needs another name
        // or it would get this file back.
        file_ = mosaicFile(QStringLiteral("decoder"), sixteenInputs(), &why);
        if (file_.isEmpty())
            GTEST_SKIP() << why.toStdString();
    }
    QString file_;
};

TEST_F(DecoderOnFile, DeliversLayoutPacketsAndPicturesInOrder) {
    FfmpegPreviewDecoder decoder;
    // Without this flag the decoder hands on packets but decodes no pictures, so it is set before
    // the stream opens.
    decoder.decodeFlag = true;
    // One list takes both signals, because the test is about their order relative to each other.
    QStringList order;
    QList<int> frameNos;
    QImage last;
    QObject::connect(&decoder, &PreviewDecoder::infoPacket,
                     [&](const QByteArray& d) { order << QStringLiteral("info%1").arg(d.size()); });
    QObject::connect(&decoder, &PreviewDecoder::frame, [&](const QImage& img, int no) {
        order << QStringLiteral("frame");
        frameNos << no;
        last = img;
    });
    QSignalSpy connected(&decoder, &PreviewDecoder::streamConnected);
    decoder.open(file_);
    EXPECT_TRUE(decoder.isRunning());
    // Ten pictures are fewer than the 25 in the file, so the first round is enough to reach them.
    ASSERT_TRUE(waitUntil([&] { return frameNos.size() >= 10; }));
    EXPECT_TRUE(decoder.isConnected());
    EXPECT_EQ(connected.count(), 1);
    // Every picture has its layout packet in front.
    ASSERT_GE(order.size(), 2);
    // 39 bytes: the five of start code and type, then the 34 of the layout.
    EXPECT_EQ(order.first(), QStringLiteral("info39"));
    for (int i = 0; i + 1 < order.size(); ++i) {
        if (order[i + 1] == QStringLiteral("frame")) {
            EXPECT_EQ(order[i], QStringLiteral("info39")) << i;
        }
    }
    // Pictures arrive in decoding order; a loaded machine may drop some from a backlog.
    for (int i = 1; i < frameNos.size(); ++i)
        EXPECT_GT(frameNos[i], frameNos[i - 1]);
    EXPECT_EQ(last.size(), QSize(640, 360));
    EXPECT_EQ(last.format(), QImage::Format_BGR888);
    // Sixteen inputs make a 4x4 grid, so a cell of the 640x360 picture is 160x90. The copy leaves
    // 2 pixels at each edge, giving 156x86, to stay clear of colours blurred across cell borders
    // by the coding.
    EXPECT_TRUE(middleIs(last.copy(2, 2, 156, 86), vx::tools::mosaicCellColour(0)));
    // Cell 15 is the last one, in column 3 and row 3: 3 * 160 = 480 and 3 * 90 = 270.
    EXPECT_TRUE(middleIs(last.copy(480 + 2, 270 + 2, 156, 86), vx::tools::mosaicCellColour(15)));
    decoder.close();
    EXPECT_FALSE(decoder.isRunning());
    EXPECT_FALSE(decoder.isConnected());
}

TEST_F(DecoderOnFile, AFileIsPlayedAgainAfterItsEnd) {
    FfmpegPreviewDecoder::Options o;
    // Without pacing the file is read as fast as it decodes, so several rounds fit into the wait.
    o.paceFiles = false;
    FfmpegPreviewDecoder decoder(o);
    decoder.decodeFlag = true;
    int frames = 0;
    QObject::connect(&decoder, &PreviewDecoder::frame, [&](const QImage&, int) { ++frames; });
    QSignalSpy connected(&decoder, &PreviewDecoder::streamConnected);
    QSignalSpy disconnected(&decoder, &PreviewDecoder::streamDisconnected);
    decoder.open(file_);
    // 25 pictures a round: the third round shows that the file started over twice.
    ASSERT_TRUE(waitUntil([&] { return decoder.frameCount() > 60; }));
    // Two rounds end at picture 50, so a count above 60 means the file has ended and been reopened
    // twice.
    EXPECT_GE(connected.count(), 2);
    EXPECT_GE(disconnected.count(), 2);
    decoder.close();
}

TEST_F(DecoderOnFile, PacketsOnlyWithoutTheDecodeFlag) {
    FfmpegPreviewDecoder decoder;
    int packets = 0;
    int frames = 0;
    QObject::connect(&decoder, &PreviewDecoder::packet, [&](const QByteArray&) { ++packets; });
    QObject::connect(&decoder, &PreviewDecoder::frame, [&](const QImage&, int) { ++frames; });
    decoder.open(file_);
    // Waiting for five packets first proves that the stream is running, so the zero counts below
    // are not just a slow start.
    ASSERT_TRUE(waitUntil([&] { return packets >= 5; }));
    EXPECT_EQ(frames, 0);
    EXPECT_EQ(decoder.frameCount(), 0);
}

TEST_F(DecoderOnFile, FrameDelaySlowsThePictures) {
    FfmpegPreviewDecoder::Options o;
    o.paceFiles = false;
    FfmpegPreviewDecoder decoder(o);
    decoder.decodeFlag = true;
    decoder.setFrameDelay(100);
    decoder.open(file_);
    // From the first picture on, each further one waits for the delay: three more take at
    // least 300 ms (without the delay the file's pictures come within a few milliseconds).
    ASSERT_TRUE(waitUntil([&] { return decoder.frameCount() >= 1; }));
    QElapsedTimer t;
    t.start();
    // The count is read again, as more pictures may have come since the wait ended; the three
    // further ones are counted from here.
    const int first = decoder.frameCount();
    ASSERT_TRUE(waitUntil([&] { return decoder.frameCount() >= first + 3; }));
    // Below the nominal 300 ms because the clock starts when the wait notices a picture, with part
    // of the next delay perhaps already gone.
    EXPECT_GE(t.elapsed(), 250);
}

TEST(PreviewDecoder, AMissingFileIsRetriedWithBackOff) {
    FfmpegPreviewDecoder::Options o;
    o.fileRetryMinMs = 20;
    o.fileRetryMaxMs = 200;
    FfmpegPreviewDecoder decoder(o);
    QSignalSpy disconnected(&decoder, &PreviewDecoder::streamDisconnected);
    QSignalSpy connected(&decoder, &PreviewDecoder::streamConnected);
    decoder.open(QStringLiteral("/nonexistent/preview/1.h264"));
    waitUntil([] { return false; }, 700);
    // 20 + 40 + 80 + 160 + 200 ...: a handful of attempts, not a busy loop.
    EXPECT_GE(disconnected.count(), 3);
    // With those delays the attempts fall at about 0, 20, 60, 140, 300, 500 and 700 ms, so six or
    // seven fit into the wait; a fixed 20 ms delay would give some 35.
    EXPECT_LE(disconnected.count(), 8);
    EXPECT_EQ(connected.count(), 0);
    // Failed attempts do not end the decoder; it goes on trying until close().
    EXPECT_TRUE(decoder.isRunning());
    decoder.close();
}

TEST(PreviewDecoder, AnUnreachableStreamIsRetriedAfterItsDelay) {
    FfmpegPreviewDecoder::Options o;
    o.retryDelayMs = 300;
    o.openTimeoutMs = 500;
    FfmpegPreviewDecoder decoder(o);
    QSignalSpy disconnected(&decoder, &PreviewDecoder::streamDisconnected);
    // Nothing listens on this loopback port.
    decoder.open(QStringLiteral("rtsp://127.0.0.1:9/stream.h264"));
    waitUntil([] { return false; }, 1000);
    // When the port refuses at once, attempts come at about 0, 300, 600 and 900 ms. The range
    // leaves room for a slower or faster machine.
    EXPECT_GE(disconnected.count(), 2);
    EXPECT_LE(disconnected.count(), 5);
    decoder.close();
}

TEST(PreviewDecoder, ReconnectWithoutAStreamOnlyLogs) {
    FfmpegPreviewDecoder decoder;
    QSignalSpy log(&decoder, &PreviewDecoder::log);
    // reconnect() takes no address and relies on the one from an earlier open(); with none it must
    // not start the decoder.
    decoder.reconnect();
    ASSERT_EQ(log.count(), 1);
    EXPECT_EQ(log.at(0).at(0).toString(), QStringLiteral("TPVHelper.Reconnect"));
    EXPECT_FALSE(decoder.isRunning());
}

TEST_F(DecoderOnFile, ReconnectStartsTheStreamOver) {
    FfmpegPreviewDecoder decoder;
    decoder.decodeFlag = true;
    QSignalSpy connected(&decoder, &PreviewDecoder::streamConnected);
    decoder.open(file_);
    ASSERT_TRUE(waitUntil([&] { return connected.count() == 1; }));
    decoder.reconnect();
    ASSERT_TRUE(waitUntil([&] { return connected.count() == 2; }));
}

TEST_F(DecoderOnFile, CloseWhileDecodingStopsDeliveries) {
    FfmpegPreviewDecoder::Options o;
    o.paceFiles = false;
    FfmpegPreviewDecoder decoder(o);
    decoder.decodeFlag = true;
    int frames = 0;
    QObject::connect(&decoder, &PreviewDecoder::frame, [&](const QImage&, int) { ++frames; });
    decoder.open(file_);
    // At least one picture must have arrived, so that close() interrupts running work and not a
    // decoder still opening its file.
    ASSERT_TRUE(waitUntil([&] { return frames > 0; }));
    decoder.close();
    const int atClose = frames;
    // Runs the event loop for another 200 ms, so that a delivery still pending after close() would
    // show up in the count.
    waitUntil([] { return false; }, 200);
    EXPECT_EQ(frames, atClose);
    // close() also empties the ready queue, so a later open() does not begin with old pictures.
    EXPECT_EQ(decoder.queue().readyCount(), 0);
}

}  // namespace
}  // namespace vx::codecs::test
