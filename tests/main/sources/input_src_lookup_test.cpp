#include "main/sources/input_src_lookup.h"

#include "main/channels/channel_list.h"
#include "main/channels/free_input_search.h"
#include "main/sources/input_src_tree.h"

#include "main/channels/channel_fixtures.h"

#include <gtest/gtest.h>

using namespace vx;
using vx::test::addEntry;
using ST = SignalType;
using CT = ComType;

namespace {

class InputSrcLookupTest : public ::testing::Test {
protected:
    FreeInputSearch search() const {
        return FreeInputSearch(list_, wall_, matrices_, decoders_, meetings_, clients_, {});
    }
    InputController& controllerLeaf(InputGroup& g, int ch, int sub) {
        auto& c = g.add<InputController>();
        c.channel = ch;
        c.subChannel = sub;
        return c;
    }
    InputMatrix& matrixLeaf(InputGroup& g, CT kind, int port) {
        auto& m = g.add<InputMatrix>();
        m.matrix = kind;
        m.channel = port;
        return m;
    }

    ChannelList list_;
    vx::test::FakeWall wall_;
    vx::test::FakeMatrices matrices_;
    vx::test::FakeDecoderSources decoders_;
    vx::test::FakeMeetingSources meetings_;
    vx::test::FakeClients clients_;
    InputRoot tree_;
};

TEST_F(InputSrcLookupTest, NetworkInputsNameTheirSourceLeaf) {
    ChannelData& dec = addEntry(list_, {5, 0, ST::DECODER, 1});
    dec.setInMapIDStr(QStringLiteral("SRC-1"));
    ChannelData& vnc = addEntry(list_, {6, 0, ST::VNC, 1});
    vnc.setInMapIDStr(QStringLiteral("PC-9"));
    ChannelData& plain = addEntry(list_, {7, 0, ST::HDMI, 1});

    InputController& decLeaf = controllerLeaf(tree_, 5, 0);
    auto& group = tree_.add<InputGroup>();
    InputController& plainLeaf = controllerLeaf(group, 7, 0);
    auto& source = group.add<InputDecSource>();
    source.idStr = QStringLiteral("src-1");  // letter case ignored
    auto& client = tree_.add<InputVNC>();
    client.idStr = QStringLiteral("PC-9");

    const FreeInputSearch s = search();
    EXPECT_EQ(findInputSrcForChannel(tree_, &dec, s), &source);
    EXPECT_EQ(findInputSrcForChannel(tree_, &vnc, s), &client);
    EXPECT_EQ(findInputSrcForChannel(tree_, &plain, s), &plainLeaf);
    EXPECT_EQ(findInputSrcForChannel(tree_, nullptr, s), nullptr);

    // A source id the tree does not hold leaves the controller leaf.
    dec.setInMapIDStr(QStringLiteral("SRC-2"));
    EXPECT_EQ(findInputSrcForChannel(tree_, &dec, s), &decLeaf);

    // From leaf to input.
    EXPECT_EQ(findChannelForInputSrc(plainLeaf, s), &plain);
    EXPECT_EQ(findChannelForInputSrc(client, s), &vnc);
    EXPECT_EQ(findChannelForInputSrc(group, s), nullptr);
}

TEST_F(InputSrcLookupTest, MatrixFedInputsNameTheMatrixInput) {
    // Without configured links a VGA input is fed by the VGA matrix by type; its matrix
    // input 3 is carried over cascade link 3 from input 11 of the second-level matrix.
    ChannelData& vga = addEntry(list_, {1, 0, ST::VGA, 1});
    vga.inMapInput = 3;
    matrices_.links[CT::ctMatrixVga2] = {{3, 11, 0}, {4, 0, 0}};

    InputController& ctrl = controllerLeaf(tree_, 1, 0);
    const FreeInputSearch s = search();
    EXPECT_EQ(findInputSrcForChannel(tree_, &vga, s), &ctrl);

    InputMatrix& first = matrixLeaf(tree_, CT::ctMatrixVga, 3);
    EXPECT_EQ(findInputSrcForChannel(tree_, &vga, s), &first);
    InputMatrix& second = matrixLeaf(tree_, CT::ctMatrixVga2, 11);
    EXPECT_EQ(findInputSrcForChannel(tree_, &vga, s), &second);

    // With links configured, an input that is not linked to a matrix keeps its own leaf.
    list_.matrixLinkMode = true;
    EXPECT_EQ(findInputSrcForChannel(tree_, &vga, s), &ctrl);
    vga.inMapDev = 1;
    EXPECT_EQ(findInputSrcForChannel(tree_, &vga, s), &second);

    // A matrix leaf finds the input showing its matrix input.
    EXPECT_EQ(findChannelForInputSrc(first, s), &vga);
}

}  // namespace
