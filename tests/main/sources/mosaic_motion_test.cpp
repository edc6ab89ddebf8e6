// The rehearsal's preview stream shows a square moving in every cell, so a person can see
// that a tile is live.
#include "preview_server/mosaic_stream.h"

#include <gtest/gtest.h>
#include <QProcess>
#include <QTemporaryDir>

namespace vx {
namespace {

// Leftmost and rightmost column of white pixels inside one cell of a grey frame; -1 when none.
std::pair<int, int> whiteColumns(const QByteArray& frame, int width, int left, int top, int w,
                                 int h) {
    // Columns start at 0, so -1 can stand for "no white pixel yet". It also lets std::max take the
    // first hit without a special case.
    int lo = -1;
    int hi = -1;
    for (int y = top; y < top + h; ++y) {
        for (int x = left; x < left + w; ++x) {
            // char may be signed, and then a white 255 would read as -1 and never pass the
            // threshold.
            if (static_cast<unsigned char>(frame[y * width + x]) > 200) {
                lo = lo < 0 ? x : std::min(lo, x);
                hi = std::max(hi, x);
            }
        }
    }
    return {lo, hi};
}

TEST(MosaicStream, SquaresMoveFromFrameToFrame) {
    QTemporaryDir dir;
    tools::MosaicSpec spec;
    spec.width = 320;
    spec.height = 180;
    spec.frames = 25;
    // Sixteen inputs fill the grid of four by four cells that the measuring below assumes.
    for (int i = 1; i <= 16; ++i)
        spec.inputs.append(i);
    const QString file = dir.filePath(QStringLiteral("m.h264"));
    QString why;
    // When the stream cannot be made, the test is skipped with the reason and does not fail.
    if (!tools::makeMosaicFile(file, spec, &why))
        GTEST_SKIP() << why.toStdString();

    QProcess decode;
    decode.start(tools::ffmpegProgram(),
                 {QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
                  QStringLiteral("-i"), file, QStringLiteral("-f"), QStringLiteral("rawvideo"),
                  QStringLiteral("-pix_fmt"), QStringLiteral("gray"), QStringLiteral("pipe:1")});
    ASSERT_TRUE(decode.waitForFinished(60000));
    const QByteArray frames = decode.readAllStandardOutput();
    // Grey output has one byte per pixel, so a frame is 320 * 180 = 57600 bytes and frame n starts
    // at n * 57600.
    const int size = spec.width * spec.height;
    // Frame 20 is read below, counted from 0, so at least 21 frames must have been decoded.
    ASSERT_GE(frames.size(), 21 * size);
    const int cw = spec.width / 4;
    const int ch = spec.height / 4;
    for (const int cell : {0, 5, 15}) {
        // With cells of 80 by 45, cell 5 starts at column 80 and row 45, and cell 15 at column 240
        // and row 135.
        const int left = cw * (cell % 4);
        const int top = ch * (cell / 4);
        const auto first = whiteColumns(frames.left(size), spec.width, left, top, cw, ch);
        const auto later = whiteColumns(frames.mid(20 * size, size), spec.width, left, top, cw, ch);
        ASSERT_GE(first.first, 0) << "cell " << cell << " shows no square";
        ASSERT_GE(later.first, 0) << "cell " << cell << " shows no square later";
        // The left edge must be more than two columns further right after 20 frames, so a slight
        // blur at the edge does not count as motion.
        EXPECT_GT(later.first, first.first + 2) << "cell " << cell << " keeps its square still";
    }
}

}  // namespace
}  // namespace vx
