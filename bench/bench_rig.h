// The rig the benchmarks drive the console's parts on: a controller emulator on loopback with
// a device manager linked to it, the window's scene side over one wall canvas, and the
// toolkit's start-up as the console's main window makes it.
#pragma once

#include "controller_emulator/controller_emulator.h"
#include "foundation/device/device_magr.h"
#include "foundation/device/link_settings.h"
#include "foundation/ini/encrypt_ini_file.h"
#include "foundation/lang/screen_dpi.h"
#include "foundation/ui/cn_translate_form.h"
#include "foundation/users/user_mgr.h"
#include "scenes/scene_operations.h"
#include "wall/wnd_mgr.h"
#include "toolkit_start.h"

#include <QFont>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHeaderView>
#include <QHostAddress>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTreeView>
#include <QString>

#include <memory>
#include <optional>
#include <utility>

namespace vx::bench {

// A wall of rows x columns full-HD cells on `canvas`: the wall every benchmark drives.
inline void setUpFullHdWall(WndMgr& canvas, int rows, int columns) {
    WallSetup s;
    s.rowCount = rows;
    s.colCount = columns;
    s.combWidth = 1920;
    s.combHeight = 1080;
    canvas.setupWall(s);
}

// Puts into the controller's scene `scene` of wall 0 one window a full-HD cell of a wall
// `columns` cells across: window i + 1 shows input i % 16 + 1 on cell i.
inline void addGridScene(emu::ControllerState& state, int scene, int windows, int columns) {
    for (int i = 0; i < windows; ++i) {
        emu::Window w;
        w.id = i + 1;
        w.channel = i % 16 + 1;
        const int x = i % columns;
        const int y = i / columns;
        w.rect = Rect(x * 1920, y * 1080, (x + 1) * 1920, (y + 1) * 1080);
        state.scenes[{0, scene}].windows.push_back(w);
    }
}

// A controller emulator on 127.0.0.1 (UDP port chosen by the system) and a device manager
// whose controller link goes to it over the network.
class ControllerRig {
public:
    explicit ControllerRig(emu::ControllerState state) : emulator(std::move(state)) {}
    ~ControllerRig() { magr.reset(); }  // the link goes before the emulator
    ControllerRig(const ControllerRig&) = delete;
    ControllerRig& operator=(const ControllerRig&) = delete;

    // Starts the emulator, then links the device manager to it; what failed, empty when both
    // worked.
    QString start() {
        emu::EmulatorOptions o;
        o.udpPort = 0;
        if (!emulator.start(o))
            return QStringLiteral("emulator did not start");
        settings->ctl.netIP = QStringLiteral("127.0.0.1");
        settings->ctl.remotePort = emulator.udpPort();
        DeviceMagr::Options mo;
        mo.settings = settings;
        mo.deviceSocketBasePort = 0;
        magr = std::make_unique<DeviceMagr>(std::move(mo));
        magr->setActive(true);
        if (!magr->connectNet(0, emulator.udpPort(), 0, QStringLiteral("127.0.0.1"), false))
            return QStringLiteral("no link to the emulator");
        return {};
    }

    emu::ControllerEmulator emulator;
    std::shared_ptr<StaticLinkSettings> settings = std::make_shared<StaticLinkSettings>();
    std::unique_ptr<DeviceMagr> magr;
};

// The window's scene side: one wall of full-HD cells, controller generation 1, no boxes (a
// scene preview is confirmed), the accounts of the data root's user file.
class WallSceneHost final : public SceneHost {
public:
    WallSceneHost(const QString& root, int rows, int columns)
        : users_(root + QStringLiteral("/UserData.vdt"), {}) {
        setUpFullHdWall(canvas_, rows, columns);
    }
    WndMgr* canvas(int group) const override {
        return group == 0 ? const_cast<WndMgr*>(&canvas_) : nullptr;
    }
    int currentGroup() const override { return 0; }
    bool isGroupValid(int group) const override { return group == 0; }
    int deviceGroupNo(int) const override { return 0; }
    bool isBusy() const override { return busy_ > 0; }
    void beginBusy() override { ++busy_; }
    void endBusy() override { --busy_; }
    int controllerGeneration() const override { return 1; }
    std::optional<bool> sceneFormat2() const override { return false; }
    std::optional<SignalType> channelSignalType(int) const override { return SignalType::HDMI; }
    void updateWndCaption(WndObj&) override {}
    void addOperationLog(const QString&, const QString&) override {}
    SceneFingerprint fingerprint(int) const override { return {}; }
    EncryptIniFile* deviceData() const override { return &ini_; }
    const UserMgr& users() const override { return users_; }
    void closeAllWindows(int) override { canvas_.clearWnds(); }
    void sceneListChanged(int, int) override {}
    bool saveSceneAsPlan(int, int, const QString&) override { return false; }
    bool confirmScenePreview(int, int) override { return true; }

private:
    WndMgr canvas_;
    mutable EncryptIniFile ini_{QString(), false};
    UserMgr users_;
    int busy_ = 0;
};

}  // namespace vx::bench
