// Cutting mosaic pictures into input tiles, sub-tiles of split inputs, the silence watch,
// and a manager running a real stream from a file.

#include "codecs/preview/input_preview_mgr.h"
#include "codecs/preview/fake_decoder.h"
#include "codecs/preview/mosaic_fixture.h"

#include <gtest/gtest.h>
#include <QSignalSpy>

namespace vx::codecs::test {
namespace {

// A cell is a quarter of the picture each way, less a margin of 2 on every side. For 1920x1088 the
// height counts as 1080, so a cell is 480x270 and its tile 476x266. Index 5 is column 1, row 1: x
// = 480 + 2, y = 270 + 2.
TEST(MosaicCells, GridCellsWithoutTheirMargin) {
    struct Case {
        int w, h, index;
        MosaicCell expected;
    };
    // Cells are numbered row by row, four to a row, so index 6 of 640x360 is column 2, row 1: 2 *
    // 160 + 2 = 322 and 90 + 2 = 92. In the 10x12 row a cell is 2x3; taking 4 off each side length
    // would go below zero, so both sizes are held at 0 while x and y are still computed.
    const Case cases[] = {
        {1920, 1088, 0, {2, 2, 476, 266}},  // height counted up to 1080
        {1920, 1088, 5, {482, 272, 476, 266}},
        {1920, 1080, 15, {1442, 812, 476, 266}},
        {640, 360, 6, {322, 92, 156, 86}},
        {10, 12, 3, {8, 2, 0, 0}},  // too small: empty, never negative
        {0, 0, 0, {2, 2, 0, 0}},
    };
    for (const Case& c : cases) {
        const MosaicCell got = mosaicCell(c.w, c.h, c.index);
        EXPECT_EQ(got.x, c.expected.x) << c.w << "x" << c.h << " #" << c.index;
        EXPECT_EQ(got.y, c.expected.y) << c.w << "x" << c.h << " #" << c.index;
        EXPECT_EQ(got.width, c.expected.width) << c.w << "x" << c.h << " #" << c.index;
        EXPECT_EQ(got.height, c.expected.height) << c.w << "x" << c.h << " #" << c.index;
    }
}

// Parts are numbered from 1, row by row, while mosaic cells are numbered from 0. A split in 2
// stacks two full-width halves with no margin; splits in 4, 9 and 16 take 1 off each side of a
// part.
TEST(MosaicCells, SubTilesOfSplitInputs) {
    struct Case {
        int w, h, split, sub;
        MosaicCell expected;
    };
    // Positions and sizes round differently. For 9/5 the offset 158.67 rounds up to 159, but the
    // width drops to 158 before the margin of 2 comes off, giving 156. In the last row a 3x3
    // picture leaves parts of 1x1, which the margin reduces to an empty size.
    const Case cases[] = {
        {476, 266, 2, 1, {0, 0, 476, 133}},
        {476, 266, 2, 2, {0, 133, 476, 133}},
        {476, 266, 4, 3, {1, 134, 236, 131}},     // lower left quarter
        {476, 266, 9, 5, {160, 90, 156, 86}},     // 476/3*1 = 158.67 -> 159, +1
        {476, 266, 16, 16, {358, 201, 117, 64}},  // 357 + 1, 199.5 -> 200 (even), +1
        {476, 266, 3, 1, {0, 0, 476, 266}},       // any other count: the whole picture
        {3, 3, 9, 1, {1, 1, 0, 0}},
    };
    for (const Case& c : cases) {
        const MosaicCell got = subTileRect(c.w, c.h, c.split, c.sub);
        EXPECT_EQ(got.x, c.expected.x) << c.split << "/" << c.sub;
        EXPECT_EQ(got.y, c.expected.y) << c.split << "/" << c.sub;
        EXPECT_EQ(got.width, c.expected.width) << c.split << "/" << c.sub;
        EXPECT_EQ(got.height, c.expected.height) << c.split << "/" << c.sub;
    }
}

// Only a bare host is expanded, gaining the scheme, port 554 and the stream path. A path starting
// with a slash or an address that already has a scheme comes back unchanged, letter case included.
TEST(MosaicCells, StreamAddressOfAHostFileOrUrl) {
    const std::pair<QString, QString> cases[] = {
        {"192.168.1.9", "rtsp://192.168.1.9:554/stream.h264"},
        {"/data/1.H264", "/data/1.H264"},
        {"rtsp://10.0.0.2/live", "rtsp://10.0.0.2/live"},
        {"file:///tmp/x.mp4", "file:///tmp/x.mp4"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(previewStreamUrl(in), out) << in.toStdString();
}

// A mosaic picture whose cell i is filled with grey level 10 * (i + 1).
QImage greyMosaic(int w, int h) {
    QImage img(w, h, QImage::Format_BGR888);
    for (int i = 0; i < 16; ++i) {
        // Uses the same 1080 limit as the tile cutting, so the grey areas line up with the cells:
        // a 1088-line picture gets rows of 270, and its last 8 lines are left unfilled.
        const int c = w / 4, r = std::min(h, 1080) / 4;
        const int g = 10 * (i + 1);
        for (int y = (i / 4) * r; y < (i / 4 + 1) * r && y < h; ++y)
            for (int x = (i % 4) * c; x < (i % 4 + 1) * c; ++x)
                img.setPixelColor(x, y, QColor(g, g, g));
    }
    return img;
}

// Builds a 39-byte packet: a 5-byte header, then 34 bytes holding the one-shot flag, the pair
// count and room for 16 pairs of input and part (2 + 2 * 16). Unused pairs stay zero. The count
// byte gives the full number of pairs even when more than 16 are passed, though only 16 are
// written.
QByteArray layoutPacket(bool oneShot, QList<std::pair<int, int>> pairs) {
    // The length is given explicitly because the literal starts with zero bytes, at which a plain
    // C string would end.
    QByteArray p("\x00\x00\x00\x01\x0d", 5);
    QByteArray layout(34, '\0');
    layout[0] = char(oneShot);
    layout[1] = char(pairs.size());
    for (int i = 0; i < pairs.size() && i < 16; ++i) {
        layout[2 + 2 * i] = char(pairs[i].first);
        layout[3 + 2 * i] = char(pairs[i].second);
    }
    return p + layout;
}

// Drives a manager through a fake decoder and a clock set by hand, so no test here needs a stream
// or real waiting. Tests raise the decoder's signals themselves and read the tiles straight
// afterwards.
class MosaicManager : public ::testing::Test {
protected:
    // The factory hands the decoder over to the manager and keeps only a raw pointer, which is
    // valid no longer than the manager keeps that decoder.
    MosaicManager()
        : mgr([this] {
              auto d = std::make_unique<FakePreviewDecoder>();
              decoder = d.get();
              return d;
          }) {
        mgr.setClock([this] { return clock; });
    }
    qint64 clock = 100000;
    // Must stay declared before mgr. The factory fills it in while mgr is being constructed, and a
    // later declaration would then reset it to null.
    FakePreviewDecoder* decoder = nullptr;
    InputPreviewMgr mgr;
};

TEST_F(MosaicManager, StartsOnTheStreamAddressAndStops) {
    mgr.frameDelay = 200;
    // An address set while inactive is only remembered; the decoder is opened by setActive, which
    // also hands it the frame delay chosen above.
    mgr.setUrl(QStringLiteral("10.1.1.5"));
    EXPECT_TRUE(decoder->opened.isEmpty());
    mgr.setActive(true);
    EXPECT_EQ(decoder->opened, QStringList{"rtsp://10.1.1.5:554/stream.h264"});
    EXPECT_TRUE(decoder->decodeFlag);
    EXPECT_EQ(decoder->frameDelay(), 200);
    EXPECT_TRUE(mgr.reconnectTimer().isActive());
    mgr.setUrl(QStringLiteral("10.1.1.5"));  // unchanged: nothing
    EXPECT_EQ(decoder->opened.size(), 1);
    mgr.setUrl(QStringLiteral("/x/1.h264"));  // running: restarted
    EXPECT_EQ(decoder->opened.size(), 2);
    mgr.setActive(false);
    EXPECT_FALSE(mgr.reconnectTimer().isActive());
    EXPECT_FALSE(decoder->isRunning());
}

TEST_F(MosaicManager, LayoutPacketsOfOtherSizesOnlyCountAsActivity) {
    mgr.setActive(true);
    // One byte too many, 40 instead of 39, is enough for the layout to be ignored.
    Q_EMIT decoder->infoPacket(layoutPacket(true, {{3, 0}}) + "x");
    EXPECT_FALSE(mgr.hasLayout());
    Q_EMIT decoder->infoPacket(layoutPacket(false, {{3, 0}}));
    EXPECT_TRUE(mgr.hasLayout());
    EXPECT_FALSE(mgr.oneShot());
    // The stored layout is the 34 bytes without the header.
    EXPECT_EQ(mgr.layout().size(), 34);
}

TEST_F(MosaicManager, TilesFromTheLayoutOncePerPacket) {
    QSignalSpy spy(&mgr, &InputPreviewMgr::preview);
    const QImage pic = greyMosaic(1920, 1088);
    Q_EMIT decoder->frame(pic, 1);  // no layout yet: nothing
    EXPECT_EQ(spy.count(), 0);
    // Cells 0..2 show inputs 7, none (0), and part 2 of input 9.
    Q_EMIT decoder->infoPacket(layoutPacket(true, {{7, 0}, {0, 0}, {9, 2}}));
    Q_EMIT decoder->frame(pic, 2);
    ASSERT_EQ(spy.count(), 1);
    ASSERT_EQ(mgr.tiles().size(), 2u);
    // The tile list has no gaps for cells showing nothing: input 7 comes from cell 0, and the
    // second tile comes from cell 2, hence its grey of 10 * (2 + 1) = 30.
    const InputPreviewItem& t7 = *mgr.tiles()[0];
    EXPECT_EQ(t7.input, 7);
    EXPECT_EQ(t7.bitmap.size(), QSize(476, 266));
    EXPECT_EQ(t7.bitmap.pixelColor(0, 0), QColor(10, 10, 10));
    EXPECT_EQ(t7.frameNo, 2);
    EXPECT_EQ(t7.tick, clock);
    EXPECT_EQ(mgr.tiles()[1]->subIndex, 2);
    EXPECT_EQ(mgr.tiles()[1]->bitmap.pixelColor(0, 0), QColor(30, 30, 30));
    // One-shot: the next picture needs a new layout.
    Q_EMIT decoder->frame(pic, 3);
    EXPECT_EQ(spy.count(), 1);
    // This layout is not one-shot, so both pictures that follow raise the signal, taking the count
    // from 1 to 3. The tile for part 2 of input 9 stays listed although the new layout no longer
    // names it.
    Q_EMIT decoder->infoPacket(layoutPacket(false, {{7, 0}}));
    Q_EMIT decoder->frame(pic, 4);
    Q_EMIT decoder->frame(pic, 5);
    EXPECT_EQ(spy.count(), 3);
    EXPECT_EQ(mgr.tiles().size(), 2u);  // tile 7 renewed in place
}

TEST_F(MosaicManager, ChannelsMakeTilesWithoutALayout) {
    // The position in the list is the cell number. The -1 makes no tile but still takes up cell 1,
    // so input 12 is cut from cell 2.
    mgr.setChannels({4, -1, 12});
    QSignalSpy spy(&mgr, &InputPreviewMgr::preview);
    Q_EMIT decoder->frame(greyMosaic(640, 360), 0);
    ASSERT_EQ(spy.count(), 1);
    ASSERT_EQ(mgr.tiles().size(), 2u);
    EXPECT_EQ(mgr.tiles()[1]->input, 12);
    EXPECT_EQ(mgr.tiles()[1]->bitmap.pixelColor(0, 0), QColor(30, 30, 30));
}

// Seventeen channels are one more than the grid has cells; the whole list is then refused, not cut
// down to the first sixteen.
TEST_F(MosaicManager, MoreThanSixteenTilesMakeNone) {
    QList<int> many;
    for (int i = 1; i <= 17; ++i)
        many << i;
    mgr.setChannels(many);
    Q_EMIT decoder->frame(greyMosaic(640, 360), 0);
    EXPECT_TRUE(mgr.tiles().empty());
}

TEST_F(MosaicManager, TinyPicturesGiveEmptyTiles) {
    mgr.setChannels({1});
    // Cells of 12 / 4 = 3 are smaller than the margins. The tile is still listed, with a null
    // bitmap, so callers must check the bitmap as well as the pointer.
    Q_EMIT decoder->frame(QImage(12, 12, QImage::Format_BGR888), 0);
    ASSERT_EQ(mgr.tiles().size(), 1u);
    EXPECT_TRUE(mgr.tiles()[0]->bitmap.isNull());
    // Sub-tiles of an empty tile are empty too.
    InputPreviewItem* sub = mgr.findTile(1, 1, 4);
    ASSERT_NE(sub, nullptr);
    EXPECT_TRUE(sub->bitmap.isNull());
}

TEST_F(MosaicManager, SubTilesFollowTheAskedSplit) {
    mgr.setChannels({5});
    Q_EMIT decoder->frame(greyMosaic(1920, 1080), 1);
    // The arguments are input, part and split. The part is cut on request from the whole tile: 476
    // / 2 - 2 = 236 and 266 / 2 - 2 = 131.
    InputPreviewItem* quarter = mgr.findTile(5, 3, 4);
    ASSERT_NE(quarter, nullptr);
    EXPECT_EQ(quarter->parent, mgr.tiles()[0].get());
    EXPECT_EQ(quarter->bitmap.size(), QSize(236, 131));
    EXPECT_EQ(mgr.tiles()[0]->split, 4);
    EXPECT_EQ(mgr.findTile(5, 3, 4), quarter);  // found again, not made again
    EXPECT_EQ(mgr.findTile(5, 5, 4), nullptr);  // part above the split count
    // A whole tile has parts of one split at a time. Asking for another split removes the earlier
    // parts from the list, so the quarter pointer must not be used from here on.
    InputPreviewItem* ninth = mgr.findTile(5, 3, 9);
    ASSERT_NE(ninth, nullptr);
    EXPECT_EQ(ninth->split, 9);
    EXPECT_EQ(ninth->bitmap.size(), QSize(156, 86));
    EXPECT_EQ(mgr.tiles().size(), 2u);          // the 4-split part was dropped
    EXPECT_EQ(mgr.findTile(6, 1, 4), nullptr);  // no whole tile for input 6
    // Part 0 with split 0 asks for the whole tile.
    EXPECT_EQ(mgr.findTile(5, 0, 0), mgr.tiles()[0].get());
}

TEST_F(MosaicManager, ASubTileIsRefreshedFromANewerPicture) {
    mgr.setChannels({5});
    Q_EMIT decoder->frame(greyMosaic(640, 360), 1);
    InputPreviewItem* part = mgr.findTile(5, 1, 2);
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(part->frameNo, 1);
    QImage brighter(640, 360, QImage::Format_BGR888);
    brighter.fill(QColor(200, 200, 200));
    Q_EMIT decoder->frame(brighter, 2);
    // The part is asked for again before it is read; the same object comes back, now holding the
    // newer picture.
    EXPECT_EQ(mgr.findTile(5, 1, 2), part);
    EXPECT_EQ(part->frameNo, 2);
    EXPECT_EQ(part->bitmap.pixelColor(0, 0), QColor(200, 200, 200));
}

TEST_F(MosaicManager, ADisconnectDropsEveryTile) {
    mgr.setChannels({1, 2});
    Q_EMIT decoder->frame(greyMosaic(640, 360), 0);
    Q_EMIT decoder->infoPacket(layoutPacket(false, {{1, 0}}));
    QSignalSpy spy(&mgr, &InputPreviewMgr::disconnected);
    Q_EMIT decoder->streamDisconnected();
    EXPECT_EQ(spy.count(), 1);
    EXPECT_TRUE(mgr.tiles().empty());
    EXPECT_FALSE(mgr.hasLayout());
}

TEST_F(MosaicManager, SilenceBeyondTheLimitReconnects) {
    struct Case {
        int factor;
        qint64 quiet;
        int reconnects;
    };
    // The limit is 5000 ms times the factor and must be exceeded: exactly 5000 does nothing, 5001
    // reconnects. With factor 4, 19000 is still within the limit and 20001 is past 20000.
    const Case cases[] = {{1, 5000, 0}, {1, 5001, 1}, {4, 19000, 0}, {4, 20001, 1}};
    for (const Case& c : cases) {
        mgr.reconnectFactor = c.factor;
        mgr.setActive(true);
        decoder->reconnects = 0;
        // The clock runs on from case to case and is not reset.
        clock += c.quiet;
        mgr.checkSilence();
        EXPECT_EQ(decoder->reconnects, c.reconnects) << c.factor << " " << c.quiet;
        // Runs at the same clock time, so a second reconnect would show that the first had not
        // restarted the silence count.
        mgr.checkSilence();  // activity was renewed
        EXPECT_EQ(decoder->reconnects, c.reconnects);
    }
    // Packets count as activity.
    mgr.setActive(true);
    decoder->reconnects = 0;
    mgr.reconnectFactor = 1;
    // 8000 ms pass in total, beyond the limit of 5000, but the packet in the middle leaves only
    // 4000 of silence.
    clock += 4000;
    Q_EMIT decoder->packet("x");
    clock += 4000;
    mgr.checkSilence();
    EXPECT_EQ(decoder->reconnects, 0);
    // An inactive manager does not reconnect, however long the silence.
    mgr.setActive(false);
    clock += 60000;
    mgr.checkSilence();
    EXPECT_EQ(decoder->reconnects, 0);
}

TEST(MosaicOnAStream, TilesShowTheirCellsColours) {
    QString why;
    vx::tools::MosaicSpec spec = sixteenInputs();
    // Cell i shows input i + 1, which is why the colour check below passes input - 1.
    spec.inputs = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    const QString file = mosaicFile(QStringLiteral("decoder"), spec, &why);
    // Without a stream file the test is skipped with the reason, not failed.
    if (file.isEmpty())
        GTEST_SKIP() << why.toStdString();
    InputPreviewMgr mgr;
    mgr.setUrl(file);
    int pictures = 0;
    // Counts only pictures that delivered all sixteen tiles, so the wait below ends once three
    // complete sets have arrived.
    QObject::connect(&mgr, &InputPreviewMgr::preview,
                     [&](const QList<InputPreviewItem*>& t) { pictures += t.size() == 16; });
    mgr.setActive(true);
    ASSERT_TRUE(waitUntil([&] { return pictures >= 3; }));
    for (int input = 1; input <= 16; ++input) {
        InputPreviewItem* t = mgr.findTile(input, 0, 0);
        ASSERT_NE(t, nullptr) << input;
        EXPECT_EQ(t->bitmap.size(), QSize(156, 86));
        // The moving square lies in the lower half; the upper quarter shows the cell colour.
        EXPECT_TRUE(middleIs(t->bitmap, vx::tools::mosaicCellColour(input - 1))) << input;
    }
    mgr.setActive(false);
}

}  // namespace
}  // namespace vx::codecs::test
