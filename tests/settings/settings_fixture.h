#pragma once
// Settings dialog tests: a temporary data root with its own settings files, a controller
// emulator on loopback, and a device manager that reads its links from the console's
// settings (so what a dialog stores is what the link uses). Broadcasts stay on loopback.
// Every message box is recorded and answered.

#include "controller_emulator/controller_emulator.h"
#include "controller_emulator/state_preset.h"
#include "foundation/config/hot_standby_config.h"
#include "foundation/config/oem_config.h"
#include "foundation/device/device_magr.h"
#include "foundation/device/link_settings.h"
#include "foundation/settings/device_paths.h"
#include "foundation/settings/ini_setting.h"
#include "foundation/settings/large_config.h"
#include "foundation/ui/prompt.h"
#include "testsupport/event_wait.h"
#include "testsupport/temp_data_root.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QThread>
#include <QStringList>

#include <memory>

namespace vx::test {

inline void freeSettingsState() {
    setCurrentDeviceId(QString());
    freeOEMConfig();
    freeIniSetting();
    freeLargeConfigs();
    freeHotStandbyConfig();
}

// Records the boxes as "E:text", "I:text", "Q:text", "W:text" and answers with `answer`.
class RecordedPrompts {
public:
    RecordedPrompts() {
        previous_ = setPromptService(
            std::make_shared<FunctionPromptService>([this](const PromptRequest& r) {
                const char* kind = r.kind == PromptKind::Error         ? "E:"
                                   : r.kind == PromptKind::Warning     ? "W:"
                                   : r.kind == PromptKind::Information ? "I:"
                                                                       : "Q:";
                shown << QString::fromLatin1(kind) + r.text;
                return answer;
            }));
    }
    ~RecordedPrompts() { setPromptService(previous_); }
    RecordedPrompts(const RecordedPrompts&) = delete;
    RecordedPrompts& operator=(const RecordedPrompts&) = delete;

    QStringList shown;
    PromptButton answer = PromptButton::Yes;

private:
    std::shared_ptr<PromptService> previous_;
};

class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        freeSettingsState();
        startEmulator(emu::defaultState());
    }

    void TearDown() override {
        magr.reset();
        emulator.reset();
        freeSettingsState();
    }

    void startEmulator(emu::ControllerState state, bool pty = false) {
        magr.reset();
        emulator = std::make_unique<emu::ControllerEmulator>(std::move(state));
        emu::EmulatorOptions o;
        o.udpPort = 0;
        o.forwardPort = 0;
        o.pty = pty;
        QString error;
        ASSERT_TRUE(emulator->start(o, &error)) << error.toStdString();
        CtlSet& ctl = getIniSetting().ctlSet;
        ctl.netSelect = true;
        ctl.netUsetcp = false;
        ctl.netIP = QStringLiteral("127.0.0.1");
        ctl.localPort = 0;
        ctl.remotePort = emulator->udpPort();
        ctl.forwardPort = emulator->forwardPort();
        ctl.comSelect = false;
        ctl.comName = emulator->ptyPath();
        ctl.comBaund = 115200;

        DeviceMagr::Options mo;
        mo.settings = std::make_shared<ConsoleLinkSettings>();
        mo.deviceSocketBasePort = 0;
        mo.net.broadcastBasePort = 0;
        mo.net.adapters = [] {
            const QHostAddress loopback(QStringLiteral("127.0.0.1"));
            return QList<BroadcastAdapter>{{loopback, loopback}};
        };
        mo.net.limitedBroadcast = QHostAddress(QStringLiteral("127.0.0.1"));
        magr = std::make_unique<DeviceMagr>(std::move(mo));
        magr->setActive(true);
        ASSERT_TRUE(magr->connectNet(0, ctl.remotePort, ctl.forwardPort, ctl.netIP, false));
    }

    emu::ControllerState& state() { return emulator->state(); }

    TempDataRoot root;
    RecordedPrompts prompts;
    std::unique_ptr<emu::ControllerEmulator> emulator;
    std::unique_ptr<DeviceMagr> magr;
};

}  // namespace vx::test
