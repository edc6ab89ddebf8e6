// Cutting a byte stream into frames.

#include "controller_emulator/frame_splitter.h"

#include <gtest/gtest.h>

namespace vx::emu {
namespace {

TEST(FrameSplitter, CutsFramesOutOfChunks) {
    struct Case {
        const char* name;
        std::vector<QByteArray> chunks;
        QList<QByteArray> frames;
        QByteArray stray;
    };
    // Bytes outside a frame are handed back as stray, but those of a frame cut off by a second "<"
    // are not: "<abc<def>" yields "def" and no stray bytes.
    const Case cases[] = {
        {"one frame", {"<REID>"}, {"REID"}, ""},
        {"two frames in one chunk", {"<REID><rdvs>"}, {"REID", "rdvs"}, ""},
        {"frame over three chunks", {"<op", "en,1,2", ">"}, {"open,1,2"}, ""},
        {"bytes between frames", {"\x01\x02<a>\x03", "<b>"}, {"a", "b"}, "\x01\x02\x03"},
        {"a second start restarts", {"<abc<def>"}, {"def"}, ""},
        {"a close without a start", {"x>y"}, {}, "x>y"},
        {"empty frame", {"<>"}, {""}, ""},
        {"unfinished frame", {"<REI"}, {}, ""},
    };
    for (const Case& c : cases) {
        // One splitter takes all chunks of a row, so "<op", "en,1,2" and ">" must join to
        // "open,1,2" across three calls.
        FrameSplitter s;
        QList<QByteArray> frames;
        QByteArray stray;
        for (const QByteArray& chunk : c.chunks) {
            const auto r = s.feed(chunk);
            frames << r.frames;
            stray += r.stray;
        }
        EXPECT_EQ(frames, c.frames) << c.name;
        EXPECT_EQ(stray, c.stray) << c.name;
    }
}

TEST(FrameSplitter, OversizedFrameIsDropped) {
    FrameSplitter s;
    s.feed("<");
    // One byte over the limit makes the splitter give up the frame at once, without waiting for
    // its end.
    s.feed(QByteArray(FrameSplitter::kMaxFrame + 1, 'a'));
    EXPECT_FALSE(s.inFrame());
    // The "b>" left over from the dropped frame now lies outside any frame, and the next "<"
    // starts afresh.
    const auto r = s.feed("b><ok>");
    EXPECT_EQ(r.frames, QList<QByteArray>{"ok"});
}

}  // namespace
}  // namespace vx::emu
