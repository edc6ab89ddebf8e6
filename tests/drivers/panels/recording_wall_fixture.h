#pragma once
// A main wall of 2 x 2 Korvane panels (HDMI and DVI inputs, HDMI merged) whose runtime
// records every command as hex instead of sending it, with prompts that answer "yes".

#include "drivers/panels/display_walls.h"
#include "drivers/panels/large_runtime.h"
#include "foundation/ui/prompt.h"

#include "panel_fixture.h"

#include <QStringList>
#include <memory>

namespace vx::test {

// Korvane panels with HDMI and DVI inputs (HDMI merged), cells switched one by one, no
// pause between commands.
inline void setUpKorvanePanels(LargeConfig& c) {
    c.factory = QStringLiteral("Korvane");
    c.useCmdDelay = true;
    c.cmdDelay = 0;
    c.allowOpenCloseCell = true;
    c.channels = {LargeChannel::lcHDMI, LargeChannel::lcDVI};
    c.channelMerges = {LargeChannel::lcHDMI};
}

class RecordingWallTest : public PanelTest {
protected:
    void SetUp() override {
        PanelTest::SetUp();
        setUpKorvanePanels(*getLargeConfig(0, 0));
        setLargeControlFactory([this](int kind, int group) -> std::unique_ptr<LargeControl> {
            LargeRuntime::Options o;
            o.relayBasePort = 0;
            o.deviceSend = [this](const QByteArray& b, ComType) {
                sent << hex(b);
                return true;
            };
            return std::make_unique<LargeRuntime>(kind, group, o);
        });
        previous = setPromptService(std::make_shared<FunctionPromptService>(
            [](const PromptRequest&) { return PromptButton::Yes; }));
        env.geometry = [](int kind, int) { return DisplayWalls::Geometry{2, 2, 0, 0, kind == 0}; };
    }
    void TearDown() override {
        setPromptService(previous);
        setLargeControlFactory({});
        PanelTest::TearDown();
    }

    QStringList sent;
    std::shared_ptr<PromptService> previous;
    DisplayWalls::Environment env;
};

}  // namespace vx::test
