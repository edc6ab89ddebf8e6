#pragma once
// A main window stand-in for the controller connection (four canvases, the two
// configuration files, the busy counter, the status texts and a record of every step the
// connection asked of it), a scripted prompt service, and the controller emulator reached
// by a device manager over loopback.

#include "controller_emulator/controller_emulator.h"
#include "controller_emulator/state_preset.h"
#include "foundation/config/hot_standby_config.h"
#include "foundation/device/device_magr.h"
#include "foundation/device/link_settings.h"
#include "foundation/ini/encrypt_ini_file.h"
#include "foundation/settings/device_paths.h"
#include "foundation/settings/ini_setting.h"
#include "foundation/settings/large_config.h"
#include "foundation/ui/prompt.h"
#include "main/connection/connection_host.h"
#include "main/connection/controller_connection.h"
#include "main/connection/controller_info.h"
#include "main/connection/device_data.h"
#include "testsupport/temp_data_root.h"
#include "wall/wnd_mgr.h"

#include <gtest/gtest.h>
#include <QStringList>
#include <QTest>

#include <array>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace vx::test {

class FakeHost : public ConnectionHost {
public:
    explicit FakeHost(const QString& mainConfigFile) : mainConfig_(mainConfigFile, false) {
        for (auto& c : canvases)
            c = std::make_unique<WndMgr>();
    }

    WndMgr* canvas(int group) override {
        return group >= 0 && group < 4 ? canvases[size_t(group)].get() : nullptr;
    }
    int currentGroup() const override { return 0; }
    EncryptIniFile& mainConfig() override { return mainConfig_; }
    EncryptIniFile* deviceData() override { return deviceData_.get(); }
    EncryptIniFile& reopenDeviceData() override {
        deviceData_.reset();  // writes its changes first
        deviceData_ = std::make_unique<EncryptIniFile>(deviceDataFileName(), true);
        return *deviceData_;
    }
    void beginBusy() override { ++busy; }
    void endBusy() override { --busy; }
    bool isBusy() const override { return busy > 0; }
    void setStatusText(StatusPanel panel, const QString& text) override { status[panel] = text; }
    void setWallsRead(bool read) override { wallsRead = read; }
    void offlineModeChanged(bool offline, bool demo) override {
        offlineFlags.emplace_back(offline, demo);
    }
    bool isAdmin() const override { return admin; }
    int userGroupMask() const override { return groupMask; }

    bool showIOSetting() override {
        steps << QStringLiteral("showIOSetting");
        if (ioSettingAnswers.empty())
            return false;
        const bool a = ioSettingAnswers.front();
        ioSettingAnswers.pop_front();
        return a;
    }
    bool showHotStandbyConfig() override {
        steps << QStringLiteral("showHotStandbyConfig");
        return true;
    }
    bool showHotStandbySwitch() override {
        steps << QStringLiteral("showHotStandbySwitch");
        busyDuringSwitch = isBusy();
        if (duringSwitch)
            duringSwitch();
        return switchSucceeds;
    }
    void terminateProcess(int exitCode) override { exitCodes.push_back(exitCode); }

    void readCodecCards(ControllerInfo&) override { step("readCodecCards"); }
    void loadInputSources() override { step("loadInputSources"); }
    void initPlans() override { step("initPlans"); }
    void reloadDeviceFolderData() override { step("reloadDeviceFolderData"); }
    void importSyncTextFiles() override {
        step("importSyncTextFiles");
        if (duringSyncImport)
            duringSyncImport();
    }
    void wallOptionsRead() override {
        step("wallOptionsRead");
        const IniSetting& s = getIniSetting();
        exportedGeometry << QStringLiteral("%1x%2").arg(s.scrLine[0]).arg(s.scrColumn[0]);
    }
    void loadCellTitles(int group) override { step("loadCellTitles", group); }
    void setupLargeControls(int group) override { step("setupLargeControls", group); }
    void loadSceneList(int group) override { step("loadSceneList", group); }
    void updateGroupTabs() override { step("updateGroupTabs"); }
    void setLogoActionChecked(bool checked) override { logoChecked = checked; }
    void rebuildInputChannels(const ControllerInfo& info) override {
        step("rebuildInputChannels");
        rebuiltWithKind = info.deviceKind;
    }
    void reloadMatrixPortNames() override { step("reloadMatrixPortNames"); }
    void refreshInputPanels() override { step("refreshInputPanels"); }
    SourcePanelFacts sourcePanelFacts() const override { return facts; }
    void tellNotice(const QString& text) override { notices << text; }
    void setVncGroupWished(bool visible, bool timerRuns) override {
        vncWish = visible;
        vncTimer = timerRuns;
    }
    void setDecoderGroupWished(bool visible) override { decoderWish = visible; }
    void connectionFinished() override { step("connectionFinished"); }
    void setEncoderCardButtonVisible(bool visible) override { encoderButton = visible; }
    void resetPreviewCardCheck() override { step("resetPreviewCardCheck"); }
    void readWallsFromDevice(std::function<void()> done) override {
        step("readWallsFromDevice");
        if (wallReader) {
            wallReader(std::move(done));
            return;
        }
        if (done)
            done();
    }

    int count(const QString& name) const { return int(steps.count(name)); }

    std::array<std::unique_ptr<WndMgr>, 4> canvases;
    int busy = 0;
    std::map<StatusPanel, QString> status;
    QStringList notices;  // told without a box
    bool wallsRead = false;
    bool admin = true;
    int groupMask = 15;
    std::deque<bool> ioSettingAnswers;
    bool switchSucceeds = true;
    bool busyDuringSwitch = false;
    std::function<void()> duringSwitch;  // runs while the switch dialog would show
    // Reads the walls as the window does (unset: the step is only recorded).
    std::function<void(std::function<void()> done)> wallReader;
    // Runs at the step after the controller's groups were read, before its features are.
    std::function<void()> duringSyncImport;
    std::vector<int> exitCodes;
    QStringList steps;
    // The first group's screen rows and columns at each refresh of the exported link.
    QStringList exportedGeometry;
    std::vector<std::pair<bool, bool>> offlineFlags;
    bool logoChecked = false;
    int rebuiltWithKind = -1;
    SourcePanelFacts facts;
    std::optional<bool> vncWish;
    std::optional<bool> vncTimer;
    std::optional<bool> decoderWish;
    std::optional<bool> encoderButton;
    std::vector<bool> busyAtSteps;

private:
    void step(const char* name, int group = -1) {
        steps << (group < 0 ? QString::fromLatin1(name)
                            : QStringLiteral("%1(%2)").arg(QString::fromLatin1(name)).arg(group));
        busyAtSteps.push_back(isBusy());
    }

    EncryptIniFile mainConfig_;
    std::unique_ptr<EncryptIniFile> deviceData_;
};

// Answers prompts from a script (the default button once the script is used up) and keeps
// every request.
class ScriptedPrompts : public PromptService {
public:
    PromptButton ask(const PromptRequest& request) override {
        asked.push_back(request);
        if (answers.empty())
            return request.defaultButton;
        const PromptButton a = answers.front();
        answers.pop_front();
        return a;
    }
    // With `holdLater`, a question asked for later is kept open until the test answers it
    // through `held`.
    void askLater(const PromptRequest& request, std::function<void(PromptButton)> done) override {
        if (!holdLater) {
            done(ask(request));
            return;
        }
        asked.push_back(request);
        held.push_back(std::move(done));
        heldTexts.push_back(request.text);
    }
    // A question taken back goes away unanswered.
    void withdrawLater(const QString& text) override {
        withdrawn << text;
        for (size_t i = held.size(); i-- > 0;) {
            if (heldTexts[i] == text) {
                held.erase(held.begin() + std::ptrdiff_t(i));
                heldTexts.erase(heldTexts.begin() + std::ptrdiff_t(i));
            }
        }
    }
    QStringList texts() const {
        QStringList out;
        for (const PromptRequest& r : asked)
            out << r.text;
        return out;
    }

    std::deque<PromptButton> answers;
    std::vector<PromptRequest> asked;
    bool holdLater = false;
    std::vector<std::function<void(PromptButton)>> held;
    std::vector<QString> heldTexts;  // the text of each question in `held`
    QStringList withdrawn;           // the texts of the questions taken back
};

enum class Via { Udp, Tcp };

class ConnectionTest : public ::testing::Test {
protected:
    void SetUp() override {
        resetProcessState();
        promptsService = std::make_shared<ScriptedPrompts>();
        previousPrompts = setPromptService(promptsService);
        host = std::make_unique<FakeHost>(root.file(QStringLiteral("Config/Config.ini")));
    }

    void TearDown() override {
        connection.reset();
        magr.reset();
        emulator.reset();
        host.reset();
        setPromptService(previousPrompts);
        resetProcessState();
    }

    static void resetProcessState() {
        setCurrentDeviceId(QString());
        freeIniSetting();
        freeLargeConfigs();
        freeHotStandbyConfig();
    }

    // Starts the emulator with `state` and a device manager linked to it.
    void startEmulator(emu::ControllerState state, Via via = Via::Udp) {
        emulator = std::make_unique<emu::ControllerEmulator>(std::move(state));
        emu::EmulatorOptions o;
        o.udpPort = 0;
        o.tcpPort = 0;
        o.forwardPort = 0;
        QString error;
        ASSERT_TRUE(emulator->start(o, &error)) << error.toStdString();
        settings->ctl.netSelect = true;
        settings->ctl.netUsetcp = via == Via::Tcp;
        settings->ctl.netIP = QStringLiteral("127.0.0.1");
        settings->ctl.localPort = 0;
        settings->ctl.remotePort = via == Via::Tcp ? emulator->tcpPort() : emulator->udpPort();
        settings->ctl.forwardPort = emulator->forwardPort();
        makeConnection();
    }

    void makeConnection() {
        connection.reset();
        magr.reset();
        DeviceMagr::Options mo;
        mo.settings = settings;
        mo.deviceSocketBasePort = 0;
        magr = std::make_unique<DeviceMagr>(std::move(mo));
        connection = std::make_unique<ControllerConnection>(*magr, *host, options);
    }

    // Waits until the running connection ended (finished, or ended without connected() as
    // when the operator refused to set a link up) and the busy counter went back.
    void waitConnectionEnded() {
        ASSERT_TRUE(QTest::qWaitFor(
            [this] { return !connection->connecting() && host->busy == 0; }, 60000));
    }
    // Connects as the window does and waits for the end of the connection.
    void connectAndWait(bool showSettings) {
        connection->connectDevice(showSettings);
        waitConnectionEnded();
    }

    emu::ControllerState& state() { return emulator->state(); }
    const ControllerInfo& info() const { return connection->info(); }
    WndMgr& canvas(int g) { return *host->canvases[size_t(g)]; }
    QString mainConfigValue(const QString& section, const QString& key) {
        return host->mainConfig().readString(section, key, QStringLiteral("<none>"));
    }

    TempDataRoot root;
    std::shared_ptr<StaticLinkSettings> settings = std::make_shared<StaticLinkSettings>();
    ConnectionOptions options;
    std::unique_ptr<FakeHost> host;
    std::shared_ptr<ScriptedPrompts> promptsService;
    std::shared_ptr<PromptService> previousPrompts;
    std::unique_ptr<emu::ControllerEmulator> emulator;
    std::unique_ptr<DeviceMagr> magr;
    std::unique_ptr<ControllerConnection> connection;
};

}  // namespace vx::test
