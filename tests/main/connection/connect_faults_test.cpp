// A controller that stays silent, refuses, reports an unknown kind or a hostile id, and the
// offline and demo modes the connection falls back to.

#include "connection_fixture.h"
#include "foundation/monitor/monitor_data_list.h"

#include <QDirIterator>
#include <QUdpSocket>

using namespace vx;
using namespace vx::test;

namespace {

// Shown when no demo mode is on offer. The tests compare whole texts, so a change of wording has
// to be made here as well.
const QString kReadFailed = QStringLiteral("从设备中读取信息失败，请检查设备状态和通讯设置！");
// Shown instead when demo mode is available: Ok opens the connection settings and Cancel enters
// demo mode.
const QString kOfferDemo = QStringLiteral(
    "从设备中读取信息失败，请检查设备状态和通讯设置！\r\n\r\n点击“确定”打开通讯设置。\r\n点击“取消”"
    "进入演示模式。");
const QString kUnsupported =
    QStringLiteral("不支持的设备类型，请升级您的软件或联系厂家处理！\r\n软件进入演示模式。");

// With no demo to fall back on, refusing the settings dialog leaves nothing to run. The user sees
// one error and one dialog, then the program is asked to exit with code 2.
TEST_F(ConnectionTest, SilentControllerWithoutDemoEndsTheProgramWhenSettingsAreRefused) {
    startEmulator(emu::defaultState());
    emulator->faults().setGlobal(emu::FaultRule::silent());
    host->ioSettingAnswers = {false};

    connectAndWait(true);

    EXPECT_EQ(promptsService->texts(), QStringList{kReadFailed});
    EXPECT_EQ(promptsService->asked[0].kind, PromptKind::Error);
    EXPECT_EQ(host->count(QStringLiteral("showIOSetting")), 1);
    EXPECT_EQ(host->exitCodes, std::vector<int>{2});
    // The busy state must be balanced on this path too; a count left above zero would mean that a
    // begin had no matching end.
    EXPECT_EQ(host->busy, 0);
}

TEST_F(ConnectionTest, ConfirmedSettingsTryAgainUntilTheControllerAnswers) {
    startEmulator(emu::defaultState());
    // The first card list is refused and the older lists fail too: no answer.
    emulator->faults().setFor(QStringLiteral("rcn5"), emu::FaultRule::refused(1));
    // Both refusals hold for one request only. The first attempt therefore fails on the new list
    // and on the older one, and the second attempt is answered normally.
    emulator->faults().setFor(QStringLiteral("rcn1"), emu::FaultRule::refused(1));
    host->ioSettingAnswers = {true};

    connectAndWait(false);  // the settings are offered without a demo anyway

    EXPECT_EQ(promptsService->texts(), QStringList{kReadFailed});
    EXPECT_TRUE(host->exitCodes.empty());
    EXPECT_FALSE(magr->offlineMode());
    EXPECT_EQ(info().deviceKind, 2);
    // One request per attempt: the refused one and the one after the settings were confirmed. The
    // older code list is never reached, because the first attempt already ended at rcn1.
    EXPECT_EQ(emulator->frameCount(QStringLiteral("rcn5")), 2);
    EXPECT_EQ(emulator->frameCount(QStringLiteral("rcn3")), 0);
}

TEST_F(ConnectionTest, FirstGenerationControllerUsesTheOlderCardLists) {
    emu::ControllerState s = emu::defaultState();
    startEmulator(s);
    // This refusal has no limit, unlike refused(1), so the console has to go on to the older
    // lists. Their success is what makes the controller device kind 1.
    emulator->faults().setFor(QStringLiteral("rcn5"), emu::FaultRule::refused());

    connectAndWait(true);

    EXPECT_TRUE(promptsService->asked.empty());
    EXPECT_FALSE(magr->offlineMode());
    EXPECT_EQ(info().deviceKind, 1);
    EXPECT_EQ(info().cardCount, int(state().cards.size()));
    EXPECT_FALSE(info().cardRanges.triples.isEmpty());
    EXPECT_EQ(currentDeviceId(), QStringLiteral("12-34-56-78"));
}

// The older route needs more than one list. Here rcn1 is answered and rcn3 is refused, and that
// half success must be treated like silence, not as a controller with partial card data.
TEST_F(ConnectionTest, FailedOlderCodeListCountsAsNoAnswer) {
    startEmulator(emu::defaultState());
    options.supportDemo = true;
    // Changed options have to be in place before the connection is made, so they are set first.
    makeConnection();
    emulator->faults().setFor(QStringLiteral("rcn5"), emu::FaultRule::refused());
    emulator->faults().setFor(QStringLiteral("rcn3"), emu::FaultRule::refused());
    promptsService->answers = {PromptButton::Cancel};

    connectAndWait(true);

    EXPECT_EQ(promptsService->texts(), QStringList{kOfferDemo});
    EXPECT_TRUE(magr->offlineMode());
    EXPECT_EQ(info().readResult, 0);
}

TEST_F(ConnectionTest, UnknownDeviceKindGoesOfflineEvenWithoutDemo) {
    emu::ControllerState s = emu::defaultState();
    // A reported kind of 2 is device kind 3, as a later test shows; 3 is a value the console does
    // not support.
    s.reportedKind = 3;
    startEmulator(s);

    connectAndWait(true);

    EXPECT_EQ(promptsService->texts(), QStringList{kUnsupported});
    EXPECT_EQ(promptsService->asked[0].kind, PromptKind::Error);
    EXPECT_TRUE(magr->offlineMode());
    // Offline mode here is forced by the console, not picked by the user, so the two flags differ.
    // New settings would not help either, so that dialog is not offered.
    EXPECT_FALSE(magr->demoChosen());
    EXPECT_EQ(host->count(QStringLiteral("showIOSetting")), 0);
    EXPECT_TRUE(host->exitCodes.empty());
    EXPECT_EQ(emulator->frameCount(QStringLiteral("REID")), 0);
    EXPECT_EQ(emulator->frameCount(QStringLiteral("rcn2")), 0);  // nothing read offline
}

// One path through the demo question: how the connection is started, what the user answers in
// turn, and how many questions and settings dialogs must result.
struct DemoCase {
    const char* name;
    bool showSettings;
    bool noHint;
    std::vector<PromptButton> answers;
    std::vector<bool> settingsAnswers;
    int questions;
    int settingsShown;
    bool demoChosen;
};

class DemoChoice : public ConnectionTest, public ::testing::WithParamInterface<DemoCase> {};

TEST_P(DemoChoice, NoAnswerOffersDemoMode) {
    const DemoCase& c = GetParam();
    startEmulator(emu::defaultState());
    // Either this switch or supportDemo, used in other tests, is enough to have the demo offered.
    options.demoSwitch = true;
    options.noHintIfConnectFailed = c.noHint;
    makeConnection();
    // No answer to the card lists; refusals keep the test quick.
    emulator->faults().setFor(QStringLiteral("rcn5"), emu::FaultRule::refused());
    emulator->faults().setFor(QStringLiteral("rcn1"), emu::FaultRule::refused());
    // Answers are used up in order. For "ConfirmedSettingsTryAgain", Ok opens the settings, their
    // confirmation starts a second attempt, that fails as well, and Cancel then enters demo mode:
    // two questions and one dialog.
    promptsService->answers.assign(c.answers.begin(), c.answers.end());
    host->ioSettingAnswers.assign(c.settingsAnswers.begin(), c.settingsAnswers.end());

    connectAndWait(c.showSettings);

    EXPECT_EQ(int(promptsService->asked.size()), c.questions);
    for (const PromptRequest& r : promptsService->asked) {
        EXPECT_EQ(r.text, kOfferDemo);
        EXPECT_EQ(r.kind, PromptKind::Question);
        EXPECT_EQ(r.buttons, int(PromptButton::Ok) | int(PromptButton::Cancel));
    }
    EXPECT_EQ(host->count(QStringLiteral("showIOSetting")), c.settingsShown);
    EXPECT_TRUE(magr->offlineMode());
    EXPECT_EQ(magr->demoChosen(), c.demoChosen);
    // The window learns the flags before the steps that depend on them.
    ASSERT_EQ(host->offlineFlags.size(), 1u);
    EXPECT_EQ(host->offlineFlags[0], std::make_pair(true, c.demoChosen));
    EXPECT_TRUE(host->exitCodes.empty());
    // Each failed attempt that may ask ends in one question, so questions and card list requests
    // are equal in number. Without questions there is still the one attempt.
    EXPECT_EQ(emulator->frameCount(QStringLiteral("rcn5")), c.questions > 0 ? c.questions : 1);
}

// Refusing the settings enters demo mode here, where the same refusal without a demo ends the
// program. The two rows without a question also go offline, but with demoChosen false because
// nobody chose it. The lambda names the cases, and GoogleTest accepts only letters, digits and
// underscores there.
INSTANTIATE_TEST_SUITE_P(
    Cases, DemoChoice,
    ::testing::Values(
        DemoCase{"CancelEntersDemo", true, false, {PromptButton::Cancel}, {}, 1, 0, true},
        DemoCase{
            "SettingsCancelledEntersDemo", true, false, {PromptButton::Ok}, {false}, 1, 1, true},
        DemoCase{"ConfirmedSettingsTryAgain",
                 true,
                 false,
                 {PromptButton::Ok, PromptButton::Cancel},
                 {true},
                 2,
                 1,
                 true},
        DemoCase{"NoQuestionWithoutSettings", false, false, {}, {}, 0, 0, false},
        DemoCase{"NoQuestionInQuietEditions", true, true, {}, {}, 0, 0, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ConnectionTest, SilentControllerWithDemoGoesOffline) {
    startEmulator(emu::defaultState());
    options.supportDemo = true;
    makeConnection();
    emulator->faults().setGlobal(emu::FaultRule::silent());
    promptsService->answers = {PromptButton::Cancel};

    connectAndWait(true);
    EXPECT_TRUE(magr->offlineMode());
    EXPECT_TRUE(magr->demoChosen());
    // Offline, the device folder stays the one of the last id (none yet).
    EXPECT_TRUE(host->deviceData()->fileName().endsWith(QStringLiteral("00-00-00-00/Config.ini")));
    EXPECT_EQ(host->busy, 0);

    // A reconnect without the settings dialog leaves the console offline and asks nothing.
    emulator->faults().clear();
    // The controller would answer from here on. With the counters back at zero, the count below
    // shows whether the second connection asked at all.
    emulator->resetCounters();
    connectAndWait(false);
    EXPECT_TRUE(magr->offlineMode());
    EXPECT_EQ(emulator->frameCount(QStringLiteral("rcn5")), 0);
    EXPECT_EQ(promptsService->asked.size(), 1u);

    // With the settings allowed the console tries again and comes online.
    connectAndWait(true);
    // A successful attempt has to drop both flags; a leftover demo flag would contradict the live
    // connection.
    EXPECT_FALSE(magr->offlineMode());
    EXPECT_FALSE(magr->demoChosen());
}

// Demo mode can begin while a connection runs (the link check's question is answered with
// demo mode after the controller's card list came): the rest of the connection asks the
// controller nothing, the version of a kind 3 controller included, which stays not read.
TEST_F(ConnectionTest, DemoModeBegunDuringTheConnectionAsksTheControllerNoVersion) {
    emu::ControllerState s = emu::defaultState();
    s.reportedKind = 2;  // device kind 3
    s.version = 7;
    startEmulator(s);
    // The hook runs inside the connection, after the card list has given the device kind and
    // before the version would be read.
    host->duringSyncImport = [this] {
        magr->setOfflineMode(true);
        magr->setDemoChosen(true);
    };
    // The record list is reached through a global function and can hold records of earlier
    // connections, which would spoil the search for the version request.
    monitorDataList().clear();

    connectAndWait(true);
    EXPECT_EQ(info().deviceKind, 3);
    // -1 means not read. The emulator holds version 7, so any other value would show that it was
    // asked after demo mode began.
    EXPECT_EQ(info().deviceVersion, -1);
    EXPECT_TRUE(host->steps.contains(QStringLiteral("connectionFinished")));
    // The monitor records what the console sends, also in demo mode where it is not written.
    QStringList sent;
    for (const MonitorRecord& r : monitorDataList().records())
        sent << QString::fromLatin1(r.data);
    // In demo mode the request would not reach the emulator, so a frame count there could not
    // reveal it. The monitor records would.
    EXPECT_TRUE(sent.filter(QStringLiteral("rdvs")).isEmpty()) << sent.join(u' ').toStdString();
}

TEST_F(ConnectionTest, ChannelModeOnlyEditionGoesOfflineQuietly) {
    startEmulator(emu::defaultState());
    options.supportLargeScrModeOnly = true;
    makeConnection();
    // The edition option is combined with a canvas already in channel mode. The connection then
    // fails without a question or dialog, although the call allows the settings.
    canvas(0).setChannelMode(true);
    emulator->faults().setFor(QStringLiteral("rcn5"), emu::FaultRule::refused());
    emulator->faults().setFor(QStringLiteral("rcn1"), emu::FaultRule::refused());

    connectAndWait(true);
    EXPECT_TRUE(magr->offlineMode());
    EXPECT_TRUE(promptsService->asked.empty());
    EXPECT_EQ(host->count(QStringLiteral("showIOSetting")), 0);
}

TEST_F(ConnectionTest, HostileControllerIdNeverBecomesAPath) {
    emu::ControllerState s = emu::defaultState();
    // Joined to the Config folder as a path, this id would climb out of it: the two bare ".."
    // parts undo "1-2-3-.." and Config.
    s.id = QStringLiteral("1-2-3-../../../ESCAPED");
    startEmulator(s);

    connectAndWait(true);

    EXPECT_FALSE(magr->offlineMode());
    // The id itself is kept exactly as reported; only the folder name derived from it falls back
    // to the zero id.
    EXPECT_EQ(currentDeviceId(), QStringLiteral("1-2-3-../../../ESCAPED"));
    EXPECT_EQ(QFileInfo(getDeviceConfigPath()).fileName(), QStringLiteral("00-00-00-00"));
    EXPECT_EQ(
        QFileInfo(host->deviceData()->fileName()).absoluteFilePath(),
        QFileInfo(root.file(QStringLiteral("Config/00-00-00-00/Config.ini"))).absoluteFilePath());
    // Nothing named after the id inside the data root, nor beside it where the id points.
    int found = 0;
    // The search is recursive, so a file or folder carrying the name is found at any depth.
    QDirIterator inside(root.path(), QDirIterator::Subdirectories);
    while (inside.hasNext())
        found += inside.next().contains(QStringLiteral("ESCAPED"));
    EXPECT_EQ(found, 0);
    EXPECT_FALSE(
        QFileInfo::exists(QFileInfo(root.path()).absolutePath() + QStringLiteral("/ESCAPED")));
    host->deviceData()->writeString(QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("z"));
    // The value is written out before the check, which shows that saving still works and lands in
    // the fallback folder.
    host->deviceData()->updateFile();
    EXPECT_TRUE(QFile::exists(root.file(QStringLiteral("Config/00-00-00-00/Config.ini"))));
}

TEST_F(ConnectionTest, UnusableLocalPortIsReported) {
    // The only port the controller link may take is held by another socket.
    QUdpSocket blocker;
    // DontShareAddress keeps the link from binding the same port beside this socket. If another
    // program holds the port already, the setup cannot be made and the test is skipped instead of
    // failing.
    if (!blocker.bind(QHostAddress::LocalHost, 65535, QAbstractSocket::DontShareAddress))
        GTEST_SKIP() << "port 65535 is in use";
    startEmulator(emu::defaultState());
    // 65535 is the highest UDP port number, so there is no port above it to move on to.
    settings->ctl.localPort = 65535;
    host->ioSettingAnswers = {false};

    connectAndWait(true);

    // The port warning has to come before the general read error, so the user learns the cause
    // first. Refusing the settings then ends the program as it does with a silent controller.
    ASSERT_GE(promptsService->asked.size(), 2u);
    EXPECT_EQ(promptsService->asked[0].kind, PromptKind::Warning);
    EXPECT_TRUE(promptsService->asked[0].text.contains(QStringLiteral("65535")));
    EXPECT_EQ(promptsService->asked[1].text, kReadFailed);
    EXPECT_FALSE(magr->connected());
    EXPECT_EQ(host->exitCodes, std::vector<int>{2});
    // Without a local port nothing can be sent, so the emulator must not have seen a single frame.
    EXPECT_EQ(emulator->totalFrames(), 0);
}

TEST_F(ConnectionTest, ChannelEditionOnlyOpensTheLink) {
    startEmulator(emu::defaultState());
    options.channelVersion = true;
    makeConnection();

    connectAndWait(true);
    EXPECT_TRUE(promptsService->asked.empty());
    // The kind stays at 0 because no card list is requested, and the input channels are not
    // rebuilt. The finishing step still runs, so code waiting for it is not left hanging.
    EXPECT_EQ(info().deviceKind, 0);
    EXPECT_EQ(emulator->frameCount(QStringLiteral("rcn5")), 0);
    EXPECT_EQ(emulator->frameCount(QStringLiteral("rcn2")), 0);
    EXPECT_FALSE(host->steps.contains(QStringLiteral("rebuildInputChannels")));
    EXPECT_TRUE(host->steps.contains(QStringLiteral("connectionFinished")));
}

}  // namespace
