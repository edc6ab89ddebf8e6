// The custom source tree's captions, images and renames from the live sources, and the tree
// of available sources.

#include "main/sources/input_src_sources.h"
#include "main/channels/channel_fixtures.h"
#include "main/sources/input_src_tree.h"

#include <gtest/gtest.h>

namespace vx {
namespace {

using vx::test::addEntry;

// Checks that tree leaves hold just a reference to a source, such as a channel, a matrix port or a
// client id, and get caption and image by asking callbacks. The fixture fills an InputSrcSources
// with a small channel list and lambdas over its own fields, then hooks it to the root. Leaves
// added to that root afterwards answer through those callbacks, and setting a leaf's caption
// travels the same way back to the source. The last test instead builds a separate tree of
// available sources from the list and a specification.
class InputSrcSourcesTest : public ::testing::Test {
protected:
    InputSrcSourcesTest() {
        addEntry(list, {0, 0});
        addEntry(list, {3, 0, SignalType::DVI});
        addEntry(list, {4, 0, SignalType::VNC});
        links = std::make_shared<InputSrcSources>();
        links->channels = &list;
        // Channel 3 alone has an image of its own; for channel 4 the -1 makes the leaf fall back
        // to image 3.
        links->channelImage = [](const ChannelData& e) { return e.channel == 3 ? 42 : -1; };
        links->lookups.supportVNC = true;
        // Other matrix kinds get an empty list, so no port of theirs has a valid caption.
        links->lookups.matrixInputNames = [](ComType kind) {
            return kind == ComType::ctMatrixVga
                       ? QStringList{QStringLiteral("Cam A"), QStringLiteral("Cam B")}
                       : QStringList();
        };
        links->lookups.vncClient =
            [this](const QString& id) -> std::optional<InputSrcLookups::Client> {
            if (id.compare(QStringLiteral("pc"), Qt::CaseInsensitive) != 0)
                return std::nullopt;
            // The client is made from the fixture's fields at each call, so a test can change its
            // state or name after the leaf exists.
            return InputSrcLookups::Client{0, clientOnline, clientName};
        };
        links->isMatrixPortListed = [](ComType kind, int port) {
            return kind == ComType::ctMatrixVga2 && port == 2;
        };
        links->renameVNCClient = [this](const QString&, const QString& text) { clientName = text; };
        hookInputSrcRoot(root, links);
    }
    // Appends a leaf to the hooked root. The meaning of a and b depends on the kind: channel and
    // subchannel for a controller, matrix kind number and port for a matrix. The two kinds with a
    // string id ignore both numbers.
    InputSrc& leaf(InputSrcKind kind, int a, int b = 0, const QString& id = {}) {
        InputSrc& n = root.add(kind);
        if (kind == InputSrcKind::Controller) {
            static_cast<InputController&>(n).channel = a;
            static_cast<InputController&>(n).subChannel = b;
        } else if (kind == InputSrcKind::Matrix) {
            static_cast<InputMatrix&>(n).matrix = ComType(a);
            static_cast<InputMatrix&>(n).channel = b;
        } else if (kind == InputSrcKind::VNC) {
            static_cast<InputVNC&>(n).idStr = id;
        } else if (kind == InputSrcKind::DecSource) {
            static_cast<InputDecSource&>(n).idStr = id;
        }
        return n;
    }

    ChannelList list;
    std::shared_ptr<InputSrcSources> links;
    InputRoot root;
    bool clientOnline = true;
    QString clientName = QStringLiteral("Lobby PC");
};

TEST_F(InputSrcSourcesTest, CaptionsAndImagesComeFromTheSources) {
    struct Case {
        const char* name;
        InputSrc* node;
        const char* caption;
        int image;
    };
    // Matrix ports count from 1: with two names, port 2 reads "Cam B", while 0 and 3 are invalid.
    // The braced rows are evaluated in order, so a row's index is also its leaf's position in the
    // root.
    const std::vector<Case> cases{
        {"Controller", &leaf(InputSrcKind::Controller, 3), "in3.0", 42},
        {"ControllerWithoutNodeImage", &leaf(InputSrcKind::Controller, 4), "in4.0", 3},
        {"MissingController", &leaf(InputSrcKind::Controller, 9), "无效输入", 3},
        {"MatrixPort", &leaf(InputSrcKind::Matrix, 1, 2), "Cam B", 20},
        {"MatrixPortNotListed", &leaf(InputSrcKind::Matrix, 1, 1), "Cam A", 4},
        {"MatrixPortBeyondItsInputs", &leaf(InputSrcKind::Matrix, 1, 3), "无效输入", 4},
        {"MatrixPortZero", &leaf(InputSrcKind::Matrix, 1, 0), "无效输入", 4},
        {"SecondLevelMatrix", &leaf(InputSrcKind::Matrix, 4, 1), "无效输入", 6},
        {"AudioMatrix", &leaf(InputSrcKind::Matrix, 11, 1), "无效输入", -1},
        {"Client", &leaf(InputSrcKind::VNC, 0, 0, QStringLiteral("PC")), "Lobby PC", 17},
        {"UnknownClient", &leaf(InputSrcKind::VNC, 0, 0, QStringLiteral("x")), "无效输入", 18},
        {"DecoderWithoutTheFeature", &leaf(InputSrcKind::DecSource, 0, 0, QStringLiteral("d")),
         "无效输入", 12},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.node->getCaption(), QString::fromUtf8(c.caption)) << c.name;
        EXPECT_EQ(c.node->getImageIndex(), c.image) << c.name;
    }
    EXPECT_EQ(root.add<InputGroup>().getImageIndex(), 18);
    clientOnline = false;
    // Item 9 is the "Client" row. Its image goes from 17 to 18 with no new hooking, so the state
    // is looked up on each request and not stored in the leaf; inserting a row above it would
    // shift this index.
    EXPECT_EQ(root.item(9)->getImageIndex(), 18);
}

TEST_F(InputSrcSourcesTest, RenamingALeafRenamesItsSource) {
    leaf(InputSrcKind::Controller, 3).setCaption(QStringLiteral("Lobby"));
    // The new name is read from the channel list itself, which shows that the rename went past the
    // leaf to its source.
    EXPECT_EQ(list.findChannel(3, 0)->getDisplayName(), QStringLiteral("Lobby"));
    leaf(InputSrcKind::VNC, 0, 0, QStringLiteral("pc")).setCaption(QStringLiteral("Hall PC"));
    EXPECT_EQ(clientName, QStringLiteral("Hall PC"));
    // Copies of the root keep the handlers.
    InputRoot copy;
    copy.assign(root);
    EXPECT_EQ(copy.item(0)->getCaption(), QStringLiteral("Lobby"));
}

TEST_F(InputSrcSourcesTest, TheAvailableTreeListsEverySourceByKind) {
    AvailableSources spec;
    // The last value is the number of inputs, which gives the matrix group its two leaves.
    spec.matrices.push_back({ComType::ctMatrixVga, QStringLiteral("VGA矩阵"), 2});
    spec.vncGroup = true;
    spec.vncIds = {QStringLiteral("pc")};
    InputRoot available;
    // This root is not hooked to any sources, so the checks below keep to group captions and child
    // counts.
    buildAvailableSources(available, list, spec);
    ASSERT_EQ(available.count(), 3);
    EXPECT_EQ(available.item(0)->getCaption(), QStringLiteral("控制器输入"));
    // The list has three entries, channels 0, 3 and 4; channel 0 is left out.
    EXPECT_EQ(static_cast<InputGroup*>(available.item(0))->count(), 2);  // not the placeholder
    EXPECT_EQ(static_cast<InputGroup*>(available.item(1))->count(), 2);
    EXPECT_EQ(available.item(2)->getCaption(), QStringLiteral("网络抓屏输入"));
}

}  // namespace
}  // namespace vx
