// Matrix inputs on display-wall panels: which panel input a matrix feeds (the first of the
// wall's inputs, in code order, of the matrix's signal family), and a switch of selected
// panels on a 2 x 2 wall whose runtime sends over a recorded link: the wired panels' outputs
// in cell order, the input each panel records, the panels told about, the panel input chosen
// on the panels, and a switch the matrix refuses changing nothing.

#include "main/wallops/panel_matrix_inputs.h"

#include "drivers/panels/display_walls.h"
#include "drivers/panels/large_runtime.h"
#include "foundation/delphi/format_text.h"
#include "foundation/delphi/rect.h"
#include "foundation/settings/device_paths.h"
#include "foundation/settings/large_config.h"
#include "foundation/ui/prompt.h"
#include "main/look/shell_texts.h"
#include "testsupport/temp_data_root.h"

#include <gtest/gtest.h>
#include <QTest>

#include <memory>
#include <vector>

namespace vx {
namespace {

TEST(PanelInputForMatrix, FirstInputOfTheMatrixFamilyInCodeOrder) {
    using L = LargeChannel;
    struct Case {
        ComType kind;
        LargeChannelSet channels;
        std::optional<LargeChannel> chosen;
    };
    const Case cases[] = {
        // RGB comes before VGA2 in code order.
        {ComType::ctMatrixVga, {L::lcVGA2, L::lcRGB}, L::lcRGB},
        // A front matrix feeds the family of the matrix it is cascaded with.
        {ComType::ctMatrixVga2, {L::lcDVI, L::lcBNC}, L::lcBNC},
        {ComType::ctMatrixVideo, {L::lcComponent, L::lcAV2, L::lcVGA}, L::lcAV2},
        {ComType::ctMatrixDVI, {L::lcVGA, L::lcHDMI}, std::nullopt},
        {ComType::ctMatrixDVI2, {L::lcDVI3, L::lcDVI2}, L::lcDVI2},
        {ComType::ctMatrixHDMI, {L::lcHDMI2, L::lcYUV}, L::lcHDMI2},
        {ComType::ctMatrixSDI, {L::lcSDI4, L::lcSDI3}, L::lcSDI3},
        // The audio matrix takes an input of no signal family, none included.
        {ComType::ctMatrixAudio, {L::lcNone, L::lcVGA}, L::lcNone},
        {ComType::ctMatrixAudio, {L::lcVGA, L::lcTTL, L::lcUser1}, L::lcUser1},
        {ComType::ctMatrixAudio, {L::lcVGA, L::lcDVI}, std::nullopt},
        {ComType::ctMatrixVga, {}, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(panelInputForMatrix(c.kind, c.channels), c.chosen)
            << int(c.kind) << " / " << c.channels.bits();
}

class PanelRangeTest : public ::testing::Test {
protected:
    void SetUp() override {
        freeLargeConfigs();
        setCurrentDeviceId(QStringLiteral("11-22-33-44"));
        config = getLargeConfig(0, 0);
        ASSERT_NE(config, nullptr);
        config->factory = QStringLiteral("Korvane");
        config->connMode = ConnMode::cmCOM;
        config->useCmdDelay = true;
        config->cmdDelay = 0;
        config->channels = {LargeChannel::lcDVI, LargeChannel::lcVGA};
        // VGA of panels 1, 2 and 3 on matrix outputs 5, 6 and 7; panel 4 has none.
        config->channelMaps = {QStringLiteral("VGA=1=5,2=6,3=7,4=0")};
        LargeRuntime::Options o;
        o.deviceSend = [this](const QByteArray& bytes, ComType) {
            panelFrames << bytes;
            return true;
        };
        o.deviceRead = [](ComType) -> std::optional<QByteArray> { return std::nullopt; };
        o.relayBasePort = 0;
        wall = std::make_unique<LargeRuntime>(0, 0, o);
        wall->setRows(2);
        wall->setCols(2);
        wall->openCellFile();
        wall->updateProtocol();
        ASSERT_TRUE(wall->canSwitchChannel());
        hooks.send = [this](std::span<const int> in, std::span<const int> out) {
            inputs.assign(in.begin(), in.end());
            outputs.assign(out.begin(), out.end());
            return matrixTakes;
        };
        hooks.showError = [this](const QString& t) { told << QStringLiteral("E:") + t; };
        hooks.showWarning = [this](const QString& t) { told << QStringLiteral("W:") + t; };
    }
    void TearDown() override {
        wall.reset();
        freeLargeConfigs();
        setCurrentDeviceId(QString());
    }

    int recorded(int row, int col) const {
        return DisplayWalls::cellMatrixPort(wall->readCellInfo(row, col), int(LargeChannel::lcVGA));
    }

    test::TempDataRoot root;
    LargeConfig* config = nullptr;
    std::unique_ptr<LargeRuntime> wall;
    PanelSwitchHooks hooks;
    QList<QByteArray> panelFrames;
    std::vector<int> inputs;
    std::vector<int> outputs;
    bool matrixTakes = true;
    QStringList told;
};

const QString kIncompletePanels =
    QStringLiteral("E:部分屏幕的矩阵连接参数未正确配置，请联系工程人员配置矩阵连接参数！");

TEST_F(PanelRangeTest, WiredPanelsTakeTheInputAndShowTheirMatrixPanelInput) {
    // The whole wall: panels 1, 2 and 3 in cell order; panel 4 is not wired.
    EXPECT_EQ(switchPanelRange(*wall, *config, Rect(1, 1, 2, 2), ComType::ctMatrixVga, 9, hooks),
              PanelSwitchResult::Sent);
    EXPECT_EQ(outputs, (std::vector<int>{5, 6, 7}));
    EXPECT_EQ(inputs, (std::vector<int>{9, 9, 9}));
    EXPECT_EQ(recorded(1, 1), 9);
    EXPECT_EQ(recorded(1, 2), 9);
    EXPECT_EQ(recorded(2, 1), 9);
    EXPECT_EQ(recorded(2, 2), 0);
    EXPECT_EQ(told, QStringList{kIncompletePanels});
    // Every panel of the range now shows its VGA input, sent over the wall's link.
    EXPECT_FALSE(panelFrames.isEmpty());
    for (int row = 1; row <= 2; ++row)
        for (int col = 1; col <= 2; ++col)
            EXPECT_EQ(wall->readCellInfo(row, col).channel, int(LargeChannel::lcVGA));

    // One panel again: only its output, and the others keep what they recorded.
    told.clear();
    EXPECT_EQ(switchPanelRange(*wall, *config, Rect(2, 1, 2, 1), ComType::ctMatrixVga, 4, hooks),
              PanelSwitchResult::Sent);
    EXPECT_EQ(outputs, (std::vector<int>{6}));
    EXPECT_EQ(recorded(1, 2), 4);
    EXPECT_EQ(recorded(1, 1), 9);
    EXPECT_TRUE(told.isEmpty());
}

// Screens that are off when the matrix switched (direct mode): the warning says that the
// matrix switched and which screens did not take its input, not that nothing took effect;
// when nothing went to the matrix, the screens' own warning stands alone.
TEST_F(PanelRangeTest, ScreensThatAreOffAreToldApartFromTheMatrixThatSwitched) {
    wall->setMinOffTimeCheck(true);
    for (int row = 1; row <= 2; ++row) {
        for (int col = 1; col <= 2; ++col) {
            LargeCellInfo info = wall->readCellInfo(row, col);
            info.isOn = row == 1 && col == 1;  // only panel 1 is on
            wall->writeCellInfo(row, col, info);
        }
    }
    const struct {
        const char* what;
        Rect cells;
        PanelSwitchResult result;
        QString warning;
    } cases[] = {
        {"wired panels", Rect(1, 1, 2, 1), PanelSwitchResult::Sent,
         QStringLiteral("W:矩阵已切换；屏幕 [2] 处于关机或散热状态，没有切换到矩阵的输入。")},
        {"no panel wired", Rect(2, 2, 2, 2), PanelSwitchResult::NoneWired,
         QStringLiteral("W:") + DisplayWalls::screenOffText(QStringLiteral("4"))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        told.clear();
        EXPECT_EQ(switchPanelRange(*wall, *config, c.cells, ComType::ctMatrixVga, 9, hooks), c.result);
        ASSERT_TRUE(QTest::qWaitFor([&] { return told.contains(c.warning); }, 10000))
            << told.join(u'\n').toStdString();
    }
}

// Panels whose commands are answered (NEC) and did not answer in time after the matrix
// switched: the commands went out, so the panels may still switch; the warning says so (it
// said nothing). Without a warning of the caller's, the console tells it in a wall notice that
// does not stop the operator: the panels' outcome comes from a completion.
TEST_F(PanelRangeTest, PanelsThatDidNotAnswerAfterTheMatrixSwitchedAreTold) {
    root.write(QStringLiteral("Config/Config2.ini"), "[Option]\r\nDelay=100\r\n");
    config->factory = QStringLiteral("NEC");
    wall->updateProtocol();
    const QString warning =
        delphiFormat(shellText("SPanelMatrixSwitchedScreensUnconfirmed"), {QStringLiteral("1,2")});
    EXPECT_EQ(switchPanelRange(*wall, *config, Rect(1, 1, 2, 1), ComType::ctMatrixVga, 9, hooks),
              PanelSwitchResult::Sent);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !wall->isBusy(); }, 10000));
    EXPECT_EQ(told, QStringList{QStringLiteral("W:") + warning});

    struct Later : PromptService {
        PromptButton ask(const PromptRequest& r) override {
            modal << r.text;
            return r.defaultButton;
        }
        void askLater(const PromptRequest& r, std::function<void(PromptButton)>) override {
            later << r.text;
        }
        QStringList modal;
        QStringList later;
    };
    auto boxes = std::make_shared<Later>();
    const std::shared_ptr<PromptService> previous = setPromptService(boxes);
    hooks.showWarning = {};
    EXPECT_EQ(switchPanelRange(*wall, *config, Rect(1, 1, 2, 1), ComType::ctMatrixVga, 8, hooks),
              PanelSwitchResult::Sent);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !wall->isBusy(); }, 10000));
    setPromptService(previous);
    EXPECT_EQ(boxes->later, QStringList{warning});
    EXPECT_TRUE(boxes->modal.isEmpty());
}

TEST_F(PanelRangeTest, ARefusedSwitchOrAMissingPanelInputChangesNothing) {
    matrixTakes = false;
    EXPECT_EQ(switchPanelRange(*wall, *config, Rect(1, 1, 2, 1), ComType::ctMatrixVga, 3, hooks),
              PanelSwitchResult::NotSent);
    EXPECT_EQ(outputs, (std::vector<int>{5, 6}));
    EXPECT_EQ(recorded(1, 1), 0);
    EXPECT_TRUE(panelFrames.isEmpty());
    EXPECT_NE(wall->readCellInfo(1, 1).channel, int(LargeChannel::lcVGA));

    // The wall has no HDMI input: nothing goes to the matrix or the panels.
    matrixTakes = true;
    outputs.clear();
    EXPECT_EQ(switchPanelRange(*wall, *config, Rect(1, 1, 2, 1), ComType::ctMatrixHDMI, 3, hooks),
              PanelSwitchResult::NoPanelInput);
    EXPECT_TRUE(outputs.empty());
    EXPECT_TRUE(panelFrames.isEmpty());
    EXPECT_EQ(told, QStringList{QStringLiteral(
                        "E:没有找到与矩阵对应的通道，请联系工程人员配置矩阵连接参数！")});

    // No panel of the range is wired: nothing is switched on the matrix, the panels still
    // show the matrix's panel input.
    told.clear();
    EXPECT_EQ(switchPanelRange(*wall, *config, Rect(2, 2, 2, 2), ComType::ctMatrixVga, 3, hooks),
              PanelSwitchResult::NoneWired);
    EXPECT_TRUE(outputs.empty());
    EXPECT_EQ(told, QStringList{kIncompletePanels});
    EXPECT_EQ(wall->readCellInfo(2, 2).channel, int(LargeChannel::lcVGA));
}

}  // namespace
}  // namespace vx
