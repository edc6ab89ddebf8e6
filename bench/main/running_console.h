// The console as it runs, for the benchmarks that measure what the operator meets: a data
// root of its own, a controller emulator on loopback with one wall of rows x columns full-HD
// screens, a device manager linked to it, and the main window with every part the program
// wires into it (ComposedConsole), shown, its connection made and an administrator logged
// in.
#pragma once

#include "controller_emulator/controller_emulator.h"
#include "controller_emulator/state_preset.h"
#include "foundation/config/oem_config.h"
#include "foundation/device/device_magr.h"
#include "foundation/device/link_settings.h"
#include "foundation/ini/encrypt_ini_file.h"
#include "foundation/settings/device_paths.h"
#include "foundation/users/user_mgr.h"
#include "main/connection/connection_options.h"
#include "main/services/alarm_service.h"
#include "main/services/catalogue_sources.h"
#include "main/services/meeting_service.h"
#include "main/services/package_backup.h"
#include "main/services/picture_map_service.h"
#include "main/services/preview_service.h"
#include "main/services/remote_console.h"
#include "main/services/settings_dialogs.h"
#include "main/services/web_map_service.h"
#include "main/shell/main_window.h"
#include "main/startup/composed_console.h"
#include "main/support/process_state.h"
#include "stall_probe.h"
#include "testsupport/loopback_links.h"
#include "testsupport/temp_data_root.h"
#include "wall/wnd_mgr.h"

#include <QString>

#include <memory>
#include <string>

namespace vx::bench {

class RunningConsole {
public:
    RunningConsole(int rows, int columns) : rows_(rows), columns_(columns) {
        test::freeProcessState();
        test::writeEdition(root_, [](OEMConfig& e) { e.supportVNC = false; });
        {
            // The channel-name listener's fixed port stays untouched.
            EncryptIniFile c(root_.file(QStringLiteral("Config/Config.ini")), false);
            c.writeBool(QStringLiteral("NCSE"), QStringLiteral("UdpSwicth"), false);
            c.updateFile();
        }
        setCurrentDeviceId(QString());
        emu::ControllerState state = emu::defaultState();
        state.walls[0].combination.scrColumn = rows;
        state.walls[0].combination.scrLine = columns;
        state.walls[0].windows.clear();
        emulator_ = std::make_unique<emu::ControllerEmulator>(std::move(state));
        emu::EmulatorOptions o;
        o.udpPort = 0;
        o.forwardPort = 0;
        if (!emulator_->start(o, &why_))
            return;
        test::linkControllerOnLoopback(*settings_, emulator_->udpPort(), emulator_->forwardPort());
        DeviceMagr::Options mo;
        mo.settings = settings_;
        mo.deviceSocketBasePort = 0;
        magr_ = std::make_unique<DeviceMagr>(std::move(mo));
        magr_->setActive(true);
        userMgr().CurrentUser = QStringLiteral("Admin");
        userMgr().CurrentUserMode = 0;

        // The services the program gives its window.
        MainServices services;
        addSettingsDialogs(services);
        addDecoderCatalogue(services);
        addPreviewService(services);
        ComposedConsole::Parts parts;
        parts.remoteControl = addRemoteControl(services);
        addPackageBackup(services);
        addPictureMapService(services);
        completeWithUnavailable(services);
        parts.meetings = addMeetingService(services);
        parts.alarms = addAlarmService(services, nullptr);
        parts.webMaps = addWebMapService(services, nullptr);
        alarms_ = parts.alarms;
        console_ = std::make_unique<ComposedConsole>(
            std::move(services), *magr_, connectionOptions(getOEMConfig(), false), parts);
        window().resize(1366, 768);
        window().show();
    }
    ~RunningConsole() {
        if (alarms_)
            alarms_->shutdown();
        console_.reset();
        magr_.reset();
        emulator_.reset();
        setCurrentDeviceId(QString());
        test::freeProcessState();
    }
    RunningConsole(const RunningConsole&) = delete;
    RunningConsole& operator=(const RunningConsole&) = delete;

    // Turns the loop until the window connected and read its walls back, its wall of the
    // emulator's size; why not, empty when it did.
    std::string waitConnected() {
        if (!why_.isEmpty())
            return why_.toStdString();
        const bool ready = turnUntil(
            [this] {
                const WndMgr* c = window().canvas(0);
                return !window().isBusy() && c && c->rowCount() == rows_ &&
                       c->colCount() == columns_;
            },
            120000);
        // Its first idle updates and paints.
        turnFor(500);
        return ready ? std::string() : "the console did not connect to the emulator";
    }

    MainWindow& window() { return console_->window(); }
    ComposedConsole& console() { return *console_; }
    DeviceMagr& magr() { return *magr_; }
    emu::ControllerEmulator& emulator() { return *emulator_; }

private:
    int rows_;
    int columns_;
    QString why_;
    test::TempDataRoot root_;
    std::shared_ptr<StaticLinkSettings> settings_ = std::make_shared<StaticLinkSettings>();
    std::unique_ptr<emu::ControllerEmulator> emulator_;
    std::unique_ptr<DeviceMagr> magr_;
    MainAlarms* alarms_ = nullptr;
    std::unique_ptr<ComposedConsole> console_;
};

}  // namespace vx::bench
