// Window captions made from the input a window shows, with the split mode and type.

#include "main/wallops/window_captions.h"
#include "main/channels/channel_fixtures.h"
#include "main/channels/free_input_search.h"
#include "wall/wall_items.h"

#include <gtest/gtest.h>
#include <functional>

namespace vx {
namespace {

using test::addEntry;

// Checks how applyWndCaption derives a window's caption, split mode and type from the input entry
// it shows. Each table row names an input type and may alter the entry and the window through its
// setup, and check() builds a new channel list and window for every row. The names of sources,
// clients and matrix inputs come from fakes filled once in the fixture's constructor and reached
// through a FreeInputSearch. Windows start with the caption "old", so a kept caption can be told
// from a written one.
struct CaptionCase {
    const char* name;
    SignalType type;
    int sub = 0;
    bool matrixLinkMode = false;
    // May be empty, as for the decoder without a source, so check() tests it before calling.
    std::function<void(ChannelData&, WndObj&)> setup;
    QString caption;
    // Rows that leave this out expect the window to end up unsplit.
    WndMode mode = WndMode::wmSingle;
};

class WindowCaptions : public ::testing::Test {
protected:
    // These entries are what the rows refer to: "cam-1" and "pc-9" are looked up by key, matrix
    // inputs by a number from 1, so input 2 is PC2. The key "gone" is deliberately in none of
    // them.
    WindowCaptions() {
        decoders.sources.insert(QStringLiteral("cam-1"),
                                {QStringLiteral("cam-1"), 0, QStringLiteral("大门"), -1});
        clients.clients.insert(QStringLiteral("pc-9"), {VNCType::vtVNC, QStringLiteral("值班机")});
        matrices.names[ComType::ctMatrixVga] = {QStringLiteral("PC1"), QStringLiteral("PC2")};
        options.supportDecoder = true;
        options.supportVNC = true;
    }

    void check(const CaptionCase& c) {
        ChannelList list;
        list.matrixLinkMode = c.matrixLinkMode;
        // A pane is listed after the main entry of its channel, so a row with a sub channel needs
        // sub channel 0 added first.
        if (c.sub != 0)
            addEntry(list, {5, 0, c.type});
        ChannelData& e = addEntry(list, {5, c.sub, c.type, 1});
        WndObj w;
        w.channel = 5;
        w.subChannel = std::uint8_t(c.sub);
        w.caption = QStringLiteral("old");
        // Setup runs after the defaults, so a row can override them, and before the search is
        // built, so the search starts from the entry as the row left it.
        if (c.setup)
            c.setup(e, w);
        const FreeInputSearch search(list, wall, matrices, decoders, meetings, clients, options);
        applyWndCaption(w, e, search);
        EXPECT_EQ(w.caption, c.caption) << c.name;
        EXPECT_EQ(w.mode, c.mode) << c.name;
        // No setup touches wndType, so a match shows that the type was taken from the entry.
        EXPECT_EQ(w.wndType, c.type) << c.name;
    }

    test::FakeWall wall;
    test::FakeMatrices matrices;
    test::FakeDecoderSources decoders;
    test::FakeMeetingSources meetings;
    test::FakeClients clients;
    ChannelSearchOptions options;
};

TEST_F(WindowCaptions, ByKindOfInput) {
    // No row sets a default name, so this is the name the entry already has after addEntry.
    // Expected captions build on it unless the caption is kept or a user name replaces it.
    const QString in = QStringLiteral("in5.0");
    const CaptionCase cases[] = {
        {"multi-input CVBS takes its split mode, keeps the caption", SignalType::CVBS8, 0, false,
         [](ChannelData& e, WndObj&) { e.setCVBSMode(WndMode::wmSub4); }, QStringLiteral("old"),
         WndMode::wmSub4},
        {"a CVBS pane keeps no split mode", SignalType::CVBS16, 2, false,
         [](ChannelData& e, WndObj&) { e.setCVBSMode(WndMode::wmSub4); }, QStringLiteral("old"),
         WndMode::wmSingle},
        {"network decoder in a split mode: its name alone", SignalType::DECODER2, 0, false,
         [](ChannelData& e, WndObj&) {
             // A source is assigned, yet in a split mode the caption must not name it. The unsplit
             // decoder in the next row does name its source.
             e.setDecoderMode(WndMode::wmSub9);
             e.inMapIDStr[3] = QStringLiteral("cam-1");
         },
         in, WndMode::wmSub9},
        {"network decoder with one source: name and source", SignalType::IPH2, 0, false,
         [](ChannelData& e, WndObj&) { e.inMapIDStr[0] = QStringLiteral("cam-1"); },
         in + QStringLiteral("(大门)")},
        {"decoder without a source", SignalType::DECODER, 0, false, {}, in},
        {"older decoder keeps the window's split mode", SignalType::DECODER, 0, false,
         [](ChannelData& e, WndObj& w) {
             // The split mode is set on the window and not on the entry, so it must survive the
             // call, and the source is left out of the caption because of it.
             e.inMapIDStr[0] = QStringLiteral("cam-1");
             w.mode = WndMode::wmSub4;
         },
         in, WndMode::wmSub4},
        {"input fed by a stream media server counts as a network decoder", SignalType::VGA, 0,
         false,
         [](ChannelData& e, WndObj&) {
             // The type is VGA, as in the matrix rows, but the stream server makes the caption
             // come from the decoder sources. Server index 0 already counts as assigned.
             e.inMapDev = 2;
             e.inMapStrmMediaServer = 0;
             e.inMapIDStr[0] = QStringLiteral("cam-1");
         },
         in + QStringLiteral("(大门)")},
        {"capture input: name and client", SignalType::VNC, 0, false,
         [](ChannelData& e, WndObj&) { e.inMapIDStr[0] = QStringLiteral("pc-9"); },
         in + QStringLiteral("(值班机)")},
        {"capture input with an unknown client", SignalType::VNC2, 0, false,
         [](ChannelData& e, WndObj&) { e.inMapIDStr[0] = QStringLiteral("gone"); }, in},
        {"matrix by signal type: the matrix input's name", SignalType::VGA, 0, false,
         [](ChannelData& e, WndObj&) { e.inMapInput = 2; }, in + QStringLiteral("(PC2)")},
        {"matrix by signal type with a crop", SignalType::VGA, 0, false,
         [](ChannelData& e, WndObj& w) {
             // The window's crop equals the one stored on the entry, so its name follows the
             // matrix name: input 1 gives "(PC1)", then " - " and the crop name.
             e.inMapInput = 1;
             e.addSubWin(QStringLiteral("左半"), Rect(0, 0, 960, 1080));
             w.subValid = true;
             w.subRect = Rect(0, 0, 960, 1080);
         },
         in + QStringLiteral("(PC1) - 左半")},
        {"a crop that matches none adds nothing", SignalType::DVI, 0, false,
         [](ChannelData& e, WndObj& w) {
             // The entry's crop is 960 by 1080 and the window's 100 by 100, so there is no name to
             // add even though the window's crop is valid.
             e.addSubWin(QStringLiteral("左半"), Rect(0, 0, 960, 1080));
             w.subValid = true;
             w.subRect = Rect(0, 0, 100, 100);
         },
         in},
        {"configured links: a linked input names its matrix input", SignalType::VGA, 0, true,
         [](ChannelData& e, WndObj&) {
             // With configured links the input number is not enough: inMapDev has to be set as
             // well before the matrix input is named.
             e.inMapDev = 1;
             e.inMapInput = 1;
         },
         in + QStringLiteral("(PC1)")},
        {"configured links: an unlinked input shows its name alone", SignalType::VGA, 0, true,
         [](ChannelData& e, WndObj& w) {
             // Without inMapDev the matrix name is dropped, and so is the crop name, although the
             // window's crop matches the stored one exactly.
             e.inMapInput = 1;
             e.addSubWin(QStringLiteral("左半"), Rect(0, 0, 960, 1080));
             w.subValid = true;
             w.subRect = Rect(0, 0, 960, 1080);
         },
         in},
        {"the user's name comes first", SignalType::HDMI, 0, false,
         [](ChannelData& e, WndObj&) { e.setUserName(QStringLiteral("会议室")); },
         QStringLiteral("会议室")},
    };
    for (const CaptionCase& c : cases)
        check(c);
}

}  // namespace
}  // namespace vx
