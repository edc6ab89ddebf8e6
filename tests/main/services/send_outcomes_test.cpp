// What the console shows of a command to the display wall's panels is their answer, never the
// queueing: every way a panel command leaves the console (the remote service's and the web
// page's wall power, the wall's timer, the display-wall dock, the screen menu, display serial
// control, the custom command buttons, a plan's custom command and the protocol's wall
// actions) against the panel emulator over TCP while the panels answer, while they are
// stopped and answer late, once they are killed, and when nothing ever listened there. A
// command the panels answer is shown done only when they did, unanswered as possibly taking
// effect (and told again when the late answer comes), not reached as not done; bytes sent to
// panels that do not answer them are taken when they went out and told when they did not.

#include "drivers/matrix/custom_commands.h"
#include "drivers/matrix/matrix_console.h"
#include "drivers/panels/display_walls.h"
#include "drivers/panels/large_runtime.h"
#include "drivers/panels/wall_automation.h"
#include "foundation/config/oem_config.h"
#include "foundation/device/device_magr.h"
#include "foundation/settings/device_paths.h"
#include "foundation/settings/large_config.h"
#include "main/shell/wall_link_port.h"
#include "panel_emulator/panel_emulator.h"
#include "remote/web_page.h"
#include "settings/veltrix_form.h"
#include "testsupport/event_wait.h"
#include "testsupport/free_port.h"
#include "testsupport/recording_prompts.h"
#include "testsupport/temp_data_root.h"

#include <gtest/gtest.h>
#include <QTableWidget>

#include <functional>
#include <memory>
#include <optional>

namespace vx {
namespace {

// How the panels at the far end of the wall's TCP link behave.
enum class Panels {
    Answering,
    StoppedThenResumed,  // they take the command and answer after the console's wait
    Killed,              // they answered before and are gone now
    LinkRefused,         // nothing ever listened at the wall's address
};
const char* const kPanelsNames[] = {"answering", "stopped then resumed", "killed",
                                    "link refused"};

// What the operator (or a remote caller) was shown of one command.
struct Shown {
    std::optional<remote::WallPowerOutcome> remote;  // a remote caller's answer, when asked
    QStringList told;                                // notices, boxes and lines told
    QStringList logged;                              // operation log rows
};

class SendOutcomes : public ::testing::TestWithParam<Panels> {
public:  // the table's rows reach the console's parts through the fixture
    void SetUp() override {
        freeLargeConfigs();
        setCurrentDeviceId(QStringLiteral("11-22-33-44"));
        // The console waits 300 ms for a panel's answer.
        root.write(QStringLiteral("Config/Config2.ini"), "[Option]\r\nDelay=300\r\n");
        supportLargeScr_ = getOEMConfig().supportLargeScr;
        getOEMConfig().supportLargeScr = true;
        previous_ = setPromptService(prompts);
        LargeConfig* cfg = getLargeConfig(0, 0);
        // NEC panels answer every command sent to one of them: power goes panel by panel.
        cfg->factory = QStringLiteral("NEC");
        cfg->useCmdDelay = true;
        cfg->cmdDelay = 0;
        cfg->allowOpenCloseCell = true;
        cfg->openCloseType = OpenCloseType::octStep;
        cfg->connMode = ConnMode::cmTCP;
        cfg->remoteIP = QStringLiteral("127.0.0.1");
        if (GetParam() == Panels::LinkRefused) {
            cfg->remotePort = test::freeTcpPort();  // free: nothing listens there
        } else {
            emu::PanelEmulator::Options o;
            o.rows = 1;
            o.cols = 2;
            o.udpAddresses.clear();
            panels = std::make_unique<emu::PanelEmulator>(o);
            QString error;
            ASSERT_TRUE(panels->start(&error)) << error.toStdString();
            cfg->remotePort = panels->tcpPort();
        }
        setLargeControlFactory([](int kind, int group) -> std::unique_ptr<LargeControl> {
            LargeRuntime::Options ro;
            ro.relayBasePort = 0;
            ro.openFile = [](const QString&) {};
            return std::make_unique<LargeRuntime>(kind, group, ro);
        });
        DisplayWalls::Environment env;
        env.groupValid = [](int g) { return g == 0; };
        env.geometry = [](int kind, int) { return DisplayWalls::Geometry{1, 2, 1920, 1080, kind == 0}; };
        env.notice = [this](const QString& text) { shown.told << text; };
        env.log = [this](const QString& text) { shown.logged << text; };
        walls = std::make_unique<DisplayWalls>(env);
        walls->createAll();
        wall = dynamic_cast<LargeRuntime*>(walls->control(0, 0));
        ASSERT_NE(wall, nullptr);
        if (GetParam() == Panels::Killed) {
            // One answered command first: the link stood, then the panels went.
            ASSERT_TRUE(runToEnd([&](CellCommandDone d) {
                            return wall->openScreen(Rect(1, 1, 1, 1), false, d);
                        }).ok);
            panels.reset();
        }
        if (GetParam() == Panels::StoppedThenResumed)
            panels->wall().faults().replyDelayMs = 1500;
    }
    void TearDown() override {
        kept = {};
        walls.reset();
        panels.reset();
        setLargeControlFactory({});
        setPromptService(previous_);
        getOEMConfig().supportLargeScr = supportLargeScr_;
        freeLargeConfigs();
        setCurrentDeviceId(QString());
    }

    CellCommandResult runToEnd(const std::function<bool(CellCommandDone)>& start) {
        std::optional<CellCommandResult> end;
        EXPECT_TRUE(start([&end](const CellCommandResult& r) { end = r; }));
        EXPECT_TRUE(test::pumpUntil([&] { return end.has_value(); }, 30000));
        return end.value_or(CellCommandResult{});
    }
    // Everything told, by any way the console tells (the questions asked are no telling).
    QStringList allTold() const {
        QStringList all = shown.told;
        for (const PromptRequest& r : prompts->requests) {
            if (r.kind != PromptKind::Question)
                all << r.text;
        }
        return all;
    }

    struct Kept {
        std::unique_ptr<FrmVeltrix> form;
        std::unique_ptr<matrix::DeviceMagrMatrixPort> inner;
        std::unique_ptr<WallLinkPort> port;
        std::unique_ptr<matrix::CustomCommandRunner> runner;
    };

    test::TempDataRoot root;
    std::shared_ptr<test::RecordingPrompts> prompts = std::make_shared<test::RecordingPrompts>();
    std::unique_ptr<emu::PanelEmulator> panels;
    std::unique_ptr<DisplayWalls> walls;
    LargeRuntime* wall = nullptr;
    Shown shown;
    Kept kept;

private:
    std::shared_ptr<PromptService> previous_;
    bool supportLargeScr_ = false;
};

// The panels' power, asked for in every way the console asks for it: the outcome shown is
// the panels' answer.
TEST_P(SendOutcomes, ThePowerShownIsThePanelsAnswer) {
    const struct {
        const char* what;
        // Starts the power-on; true when the result comes through `remote`.
        std::function<void(SendOutcomes& t)> start;
        bool remote;
    } ways[] = {
        {"the remote service and the web page",
         [](SendOutcomes& t) {
             // As the console's remote side asks for it: silent, its outcome from the panels.
             t.walls->openCloseAll(0, true, 0, true, [&t](const CellCommandResult& r) {
                 QString why;
                 t.shown.remote = remote::wallPowerOutcomeOf(r, &why);
                 if (!why.isEmpty())
                     t.shown.told << remote::wallPowerOutcomeHtml(*t.shown.remote, why);
             });
         },
         true},
        {"the wall's timer",
         [](SendOutcomes& t) {
             LargeConfig* cfg = getLargeConfig(0, 0);
             cfg->autoOpen = true;
             cfg->openTime = 9.0 / 24;
             cfg->openCloseWeekDays = WeekSet(0x7F << 1);
             WallAutomation::Hooks hooks;
             hooks.openCloseAll = [&t](int kind, int group, bool open) {
                 return t.walls->openCloseAll(kind, open, group, true);
             };
             const QDate day(2027, 3, 1);
             WallAutomation timer(hooks, QDateTime(day, QTime(8, 59, 59)));
             timer.tick(QDateTime(day, QTime(9, 0, 0)));
         },
         false},
        {"the display-wall dock",
         [](SendOutcomes& t) { t.walls->openCloseAll(0, true, 0, false); }, false},
        {"the screen menu",
         [](SendOutcomes& t) { t.walls->openCloseCells(*t.wall, Rect(1, 1, 2, 1), true); },
         false},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(std::string(way.what) + ", panels " + kPanelsNames[int(GetParam())]);
        shown = {};
        prompts->requests.clear();
        for (int col = 1; col <= 2; ++col) {
            LargeCellInfo off = wall->readCellInfo(1, col);
            off.isOn = false;
            wall->writeCellInfo(1, col, off);
        }
        way.start(*this);
        ASSERT_TRUE(test::pumpUntil([&] { return !wall->isBusy(); }, 30000));
        if (way.remote) {
            ASSERT_TRUE(test::pumpUntil([&] { return shown.remote.has_value(); }, 30000));
        }
        switch (GetParam()) {
            case Panels::Answering:
                if (way.remote) {
                    EXPECT_EQ(shown.remote, remote::WallPowerOutcome::Done);
                }
                EXPECT_TRUE(allTold().isEmpty()) << allTold().join(u'\n').toStdString();
                EXPECT_TRUE(wall->readCellInfo(1, 2).isOn);
                EXPECT_FALSE(wall->readCellInfo(1, 2).powerSentOnly);
                break;
            case Panels::StoppedThenResumed: {
                // Unanswered: may still take effect, told as such, the cells kept as they were.
                const QString unconfirmed = DisplayWalls::unconfirmedText(QStringLiteral("1,2"));
                if (way.remote) {
                    EXPECT_EQ(shown.remote, remote::WallPowerOutcome::Unconfirmed);
                }
                EXPECT_TRUE(allTold().join(u'\n').contains(unconfirmed))
                    << allTold().join(u'\n').toStdString();
                EXPECT_TRUE(shown.logged.join(u'\n').contains(unconfirmed));
                EXPECT_FALSE(wall->readCellInfo(1, 2).isOn);
                // The late answers are told and the cells take the new state.
                EXPECT_TRUE(test::pumpUntil(
                    [&] { return wall->readCellInfo(1, 1).isOn && wall->readCellInfo(1, 2).isOn; },
                    30000));
                const auto told = [&](const char* ids) {
                    return shown.told.contains(DisplayWalls::lateAnswerText(QLatin1String(ids)));
                };
                EXPECT_TRUE(test::pumpUntil([&] { return told("1,2") || (told("1") && told("2")); },
                                            30000))
                    << shown.told.join(u'\n').toStdString();
                break;
            }
            case Panels::Killed:
            case Panels::LinkRefused: {
                const QString notDone = DisplayWalls::unansweredText(QStringLiteral("1,2"));
                if (way.remote) {
                    EXPECT_EQ(shown.remote, remote::WallPowerOutcome::Failed);
                }
                EXPECT_TRUE(allTold().join(u'\n').contains(notDone))
                    << allTold().join(u'\n').toStdString();
                EXPECT_TRUE(shown.logged.join(u'\n').contains(notDone));
                EXPECT_FALSE(wall->readCellInfo(1, 2).isOn);
                break;
            }
        }
    }
}

// Bytes the operator made for the panels: taken once they went out, told where they were asked
// when they did not. A plan's lines wait for the answer where the panels answer them (NEC
// panels answer every command): left unanswered by stopped panels, they are told too.
TEST_P(SendOutcomes, PanelBytesThatDidNotGoOutAreToldWhereTheyWereAsked) {
    const QString line = QStringLiteral("AA 11 01 01 01 14");
    const struct {
        const char* what;
        // Sends the line; `told` gets what the sender told of it.
        std::function<bool(SendOutcomes& t, QStringList& told)> send;
        std::function<QString()> says;  // what it tells of bytes that did not go out
        bool waitsForAnswer;            // counted only once the panels answered
    } senders[] = {
        {"display serial control",
         [](SendOutcomes& t, QStringList&) {
             VeltrixSet set;
             set.enabled = true;
             set.product = QStringLiteral("samsung");
             set.commands = {{QStringLiteral("On"), QStringLiteral("11"), QStringLiteral("11"),
                              QStringLiteral("01")}};
             t.kept.form = std::make_unique<FrmVeltrix>(set, 1, 1, veltrixWallSend(t.wall));
             t.kept.form->grid->setRangeSelected(QTableWidgetSelectionRange(0, 0, 0, 0), true);
             return t.kept.form->runCommand(0);
         },
         [] { return QStringLiteral("AA 11 01 01 01 14"); },
         false},
        {"a custom command button",
         [line](SendOutcomes& t, QStringList& told) {
             t.kept.inner = std::make_unique<matrix::DeviceMagrMatrixPort>(getDeviceMagr());
             t.kept.port = std::make_unique<WallLinkPort>(*t.kept.inner, [&t] { return t.wall; });
             t.kept.runner = std::make_unique<matrix::CustomCommandRunner>(*t.kept.port);
             t.kept.runner->setNotice([&told](const QString& text) { told << text; });
             CustomInfo on;
             on.caption = QStringLiteral("全部开屏");
             on.cmd = QStringLiteral("On");
             on.data = {line};
             return t.kept.runner->send(on);
         },
         [] { return matrix::customLineNotSentText(QStringLiteral("全部开屏"), 1); },
         false},
        {"a plan's custom command",
         [line](SendOutcomes& t, QStringList& told) {
             return t.wall->sendCmdLines({line}, [&told](bool sent) {
                 if (!sent)
                     told << QStringLiteral("not taken");
             });
         },
         [] { return QStringLiteral("not taken"); },
         true},
    };
    const bool goesOut = GetParam() == Panels::Answering || GetParam() == Panels::StoppedThenResumed;
    for (const auto& sender : senders) {
        const bool taken = GetParam() == Panels::Answering ||
                           (GetParam() == Panels::StoppedThenResumed && !sender.waitsForAnswer);
        SCOPED_TRACE(std::string(sender.what) + ", panels " + kPanelsNames[int(GetParam())]);
        prompts->requests.clear();
        const qsizetype logged = panels ? panels->log().size() : 0;
        QStringList told;
        ASSERT_TRUE(sender.send(*this, told));
        ASSERT_TRUE(test::pumpUntil([&] { return wall->isIdle(); }, 30000));
        const QStringList all = told + prompts->texts();
        if (taken) {
            EXPECT_TRUE(all.isEmpty()) << all.join(u'\n').toStdString();
        } else {
            EXPECT_EQ(all.filter(sender.says()).size(), 1) << all.join(u'\n').toStdString();
        }
        if (goesOut) {
            EXPECT_TRUE(test::pumpUntil(
                [&] {
                    return panels->log().mid(logged).join(u'\n').contains(
                        QStringLiteral("AA 11 01"), Qt::CaseInsensitive);
                },
                10000));
        }
        kept = {};
    }
}

std::string panelsName(const ::testing::TestParamInfo<Panels>& info) {
    const char* const names[] = {"Answering", "StoppedThenResumed", "Killed", "LinkRefused"};
    return names[int(info.param)];
}

INSTANTIATE_TEST_SUITE_P(EveryWayPanelsAnswer, SendOutcomes,
                         ::testing::Values(Panels::Answering, Panels::StoppedThenResumed,
                                           Panels::Killed, Panels::LinkRefused),
                         panelsName);

}  // namespace
}  // namespace vx
