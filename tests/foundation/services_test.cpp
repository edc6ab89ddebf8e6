#include "foundation/services/large_control.h"
#include "foundation/services/protocol_class_registry.h"

#include <gtest/gtest.h>
#include <vector>

using namespace vx;

namespace {

class ListRegistry : public ProtocolClassRegistry {
public:
    explicit ListRegistry(std::vector<ProtocolClassInfo> list) : list_(std::move(list)) {}
    int count() const override { return static_cast<int>(list_.size()); }
    std::optional<ProtocolClassInfo> classAt(int i) const override {
        if (i < 0 || i >= count())
            return std::nullopt;
        return list_[static_cast<size_t>(i)];
    }

private:
    std::vector<ProtocolClassInfo> list_;
};

}  // namespace

TEST(ProtocolClassRegistry, EmptyUntilADriverFamilyInstallsOne) {
    EXPECT_EQ(matrixClassCount(), 0);
    EXPECT_EQ(largeScrClassCount(), 0);
    EXPECT_TRUE(matrixClassId(0).isEmpty());

    setMatrixClassRegistry(std::make_shared<ListRegistry>(
        std::vector<ProtocolClassInfo>{{"Korvane", "Korvane"}, {"Other", "Other matrix"}}));
    EXPECT_EQ(matrixClassCount(), 2);
    EXPECT_EQ(matrixClassId(1), "Other");
    EXPECT_EQ(matrixClassName(1), "Other matrix");
    EXPECT_TRUE(matrixClassName(2).isEmpty());
    EXPECT_TRUE(matrixClassId(-1).isEmpty());
    EXPECT_EQ(largeScrClassCount(), 0);
    setMatrixClassRegistry(nullptr);
    EXPECT_EQ(matrixClassCount(), 0);
}

TEST(LargeControl, NullRuntimeReportsNothingDone) {
    auto wall = createLargeControl(0, 2);
    ASSERT_TRUE(wall);
    EXPECT_EQ(wall->group(), 2);
    EXPECT_EQ(wall->protocol(), nullptr);
    EXPECT_FALSE(wall->hasLink());
    EXPECT_FALSE(wall->hasPanelCtrl());
    EXPECT_FALSE(wall->openScreen(Rect(1, 1, 2, 2), true));
    EXPECT_FALSE(wall->switchChannel(Rect(1, 1, 1, 1), 5, false));
    CmdList commands;
    commands.add(QByteArray("x"));
    EXPECT_FALSE(wall->sendCmdList(Rect(), true, commands));
    EXPECT_EQ(wall->sendRaw(Rect(), true, QByteArray("\x01", 1)), 0);
    const LargeCellInfo cell = wall->readCellInfo(2, 3);
    EXPECT_EQ(cell.channel, 30);
    EXPECT_EQ(cell.r.left, 3);
    EXPECT_EQ(cell.r.top, 2);
    EXPECT_FALSE(wall->isChannelMode());
    wall->setChannelMode(true);
    EXPECT_TRUE(wall->isChannelMode());
    EXPECT_TRUE(createLargeControl(1, 0)->isChannelMode());  // side walls

    setLargeControlFactory([](int kind, int group) {
        auto w = std::make_unique<NullLargeControl>(kind, group);
        w->setRows(4);
        return w;
    });
    EXPECT_EQ(createLargeControl(0, 0)->rows(), 4);
    setLargeControlFactory({});
    EXPECT_EQ(createLargeControl(0, 0)->rows(), 0);
}
